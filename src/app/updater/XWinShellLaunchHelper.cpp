#include "app/updater/XWinShellLaunchHelper.h"

#include "platform/link/VProcessLauncher.h"

using namespace ulmo;

void XWinShellLaunchHelper::AddArgument(const VString& inOption, const VString& inValue)
{
	fArguments.push_back(inOption.ToUTF8());
	fArguments.push_back(inValue.ToUTF8());
}

std::unique_ptr<VProcessLauncher> XWinShellLaunchHelper::MakeProcessLauncher() const
{
	if (fProgram.empty() || fLaunchMode != 0)
		return nullptr;
	std::vector<std::string> line{ fProgram };
	line.insert(line.end(), fArguments.begin(), fArguments.end());
	auto launcher = std::make_unique<VProcessLauncher>();
	launcher->SetArguments(std::move(line));
	launcher->SetDefaultDirectory(fDirectory);
	launcher->SetWaitClosingChildProcess(fWait ? VProcessLauncher::kWaitWithoutLimit : 0);
	return launcher;
}

bool XWinShellLaunchHelper::Start()
{
	std::unique_ptr<VProcessLauncher> launcher = MakeProcessLauncher();
	if (!launcher || launcher->Start() != 0)
		return false;
	return launcher->Shutdown() == 0;
}
