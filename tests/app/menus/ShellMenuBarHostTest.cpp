// The shell's answer to the menus about processes: one that runs is not ending; once its
// method has returned and its windows close it is, and so is one that is gone.

#include "app/menus/TaskMenuStandIns.h"
#include "app/scheduler/VQzScheduler.h"
#include "app/scheduler/VSystemEventSource.h"
#include "forms/menus/IQzMenuBarHost.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// The placeholder shell, asking the menus' host while a process's windows close.
class AskingShell : public VPlaceholderProcessShell {
public:
	void CloseProcessWindows(VQzTask* inProcess) override
	{
		if (IQzMenuBarHost* host = GetMenuBarHost())
			fWhileClosing.push_back(host->IsProcessEnding(inProcess->GetNumber()));
		VPlaceholderProcessShell::CloseProcessWindows(inProcess);
	}
	std::vector<bool> fWhileClosing;
};

} // namespace

TEST(ShellMenuBarHost, AProcessEndsOnceItsMethodReturned)
{
	VRefPtr<VHeadlessEventSource> events(new VHeadlessEventSource, false);
	ASSERT_TRUE(VQzScheduler::InstallMainTaskScheduler(events.Get()));
	VQzTaskManager manager;
	VQzTaskManager::Set(&manager);
	(void)TaskMenuSelection::Get(); // installs the shell's host
	IQzMenuBarHost* host = GetMenuBarHost();
	ASSERT_NE(host, nullptr);
	AskingShell shell;
	IProcessShell* previous = ProcessShellSlot().Install(&shell);

	bool whileRunning = true;
	const sLONG number = NewLanguageProcess([&](VQzTask* inProcess, IRefCountable*) { whileRunning = host->IsProcessEnding(inProcess->GetNumber()); }, 0, VString("Ends"), kNewProcessType, 0, nullptr);
	ASSERT_GT(number, 0);
	VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
	EXPECT_FALSE(whileRunning);
	EXPECT_EQ(shell.fWhileClosing, std::vector<bool>{ true });
	EXPECT_TRUE(host->IsProcessEnding(number)) << "gone";

	ProcessShellSlot().Install(previous);
	VQzScheduler::RemoveMainTaskScheduler();
	VQzTaskManager::Set(nullptr);
}
