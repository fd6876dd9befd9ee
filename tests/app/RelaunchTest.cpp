// The relaunch: a launcher prepared during the run starts only as the application object ends,
// and the launcher of this program carries its own command line, argument for argument.

#include "support/TempFolder.h"

#include "app/application/VQzApplication.h"
#include "platform/link/VProcessLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

TEST(Relaunch, APreparedLauncherStartsOnlyAsTheApplicationEnds)
{
	qztest::TempFolder folder{ "qz-relaunch" };
	fs::path mark = folder.GetPath() / "relaunched file";
	{
		const char* args[] = { "qz" };
		VQzApplication application(1, args);
		EXPECT_FALSE(application.IsRelaunchPrepared());
		auto launcher = std::make_unique<VProcessLauncher>();
		launcher->SetArguments({ "touch", mark.string() });
		application.PrepareRelaunch(std::move(launcher));
		EXPECT_TRUE(application.IsRelaunchPrepared());
		application.QuitAndReopen(nullptr);
		EXPECT_EQ(application.GetPendingStartup(), nullptr);
		EXPECT_FALSE(fs::exists(mark)) << "started before the end";
	}
	// The quit asked above is the process's: the tests run after this one start without it.
	VQzCoreApplication::ResetQuitFlags();
	// The new program is not waited for: give it a moment to leave its mark.
	for (int i = 0; i < 500 && !fs::exists(mark); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	EXPECT_TRUE(fs::exists(mark));
}

TEST(Relaunch, TheLauncherOfThisProgramKeepsItsArgumentsAsGiven)
{
	const char* args[] = { "qz", "-s", "/a b/App.QzB", "--data=x;y", "$HOME" };
	VQzApplication application(5, args);
	auto launcher = application.MakeRelaunchLauncher();
	ASSERT_TRUE(launcher);
	std::vector<std::string> expected{ fs::read_symlink("/proc/self/exe").string(), "-s", "/a b/App.QzB", "--data=x;y", "$HOME" };
	EXPECT_EQ(launcher->GetArguments(), expected);
}

} // namespace
