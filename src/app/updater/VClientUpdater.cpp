// The updater a client's upgrade from its server starts, installed when the library loads.

#include "app/updater/VUpdaterToolUtils.h"
#include "network/client/ClientUpgrade.h"

using namespace ulmo;

namespace {

class VClientUpdater final : public IClientUpdater {
public:
	sLONG PrepareUpdater() override { return VUpdaterToolUtils::PrepareUpdater(); }

	bool LaunchUpdater(const VFilePath& inClientFolder, const VFilePath& inInfoFile) override
	{
		std::unique_ptr<XWinShellLaunchHelper> launch = VUpdaterToolUtils::MakeUpdaterLauncher(VUpdaterToolUtils::GetApplicationBundleFolder(), inClientFolder, inInfoFile);
		return launch && launch->Start();
	}
};

[[maybe_unused]] const bool sClientUpdaterInstalled = [] {
	static VClientUpdater sUpdater;
	ClientUpdaterSlot().Install(&sUpdater);
	return true;
}();

} // namespace
