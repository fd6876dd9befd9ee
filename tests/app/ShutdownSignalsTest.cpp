// The program's entry under signals: a fatal signal writes a crash report, and SIGTERM during
// the shutdown's wind-down ends the wait for a task that never ends.

#include "app/ProgramEntry.h"
#include "app/application/VQzApplication.h"
#include "app/application/VQzCoreApplication.h"
#include "platform/base/VTask.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

int RunEntry()
{
	char name[] = "qz";
	char* argv[] = { name, nullptr };
	return ReadDebugIniAndStart(1, argv);
}

// Returns once the task runs: a task killed before its routine starts never runs it.
void StartNeverEndingTask()
{
	static std::atomic<bool> sRunning{ false };
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [](VTask*) -> sLONG {
		sRunning.store(true);
		for (;;)
			usleep(10000); // deaf to kills
		return 0;
	}),
		false);
	task->SetName(VString("Never ending"));
	task->Run();
	while (!sRunning.load())
		usleep(1000);
}

// The death tests re-execute the test program, which runs the test body again up to the
// statement: the child takes the folder its parent made from the environment, and keeps the
// program's XDG folders there.
class ShutdownSignals : public ::testing::Test {
protected:
	static constexpr const char* kInheritedHome = "QZ_TEST_PARENT_HOME";

	void SetUp() override
	{
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		if (const char* inherited = getenv(kInheritedHome)) {
			fHomePath = inherited;
		} else {
			fHome.emplace("qz-home");
			fHomePath = fHome->GetPath();
			setenv(kInheritedHome, fHomePath.c_str(), 1);
		}
	}
	void TearDown() override { unsetenv(kInheritedHome); }

	std::optional<qztest::TempFolder> fHome;
	fs::path fHomePath;
};

TEST_F(ShutdownSignals, AFatalSignalWritesACrashReport)
{
	EXPECT_EXIT(
		{
			qztest::UseFolderHome(fHomePath);
			struct Crash : VNoApplicationRunHooks {
				void AfterInit() override { raise(SIGSEGV); }
			};
			static Crash sCrash;
			ApplicationRunHooksSlot().Install(&sCrash);
			RunEntry();
		},
		::testing::KilledBySignal(SIGSEGV), "fatal signal SIGSEGV; crash report written to .*/qz/crash-");
	int reports = 0;
	for (const fs::directory_entry& entry : fs::directory_iterator(fHomePath / "state" / "qz")) {
		++reports;
		struct stat info {};
		ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0600u);
		std::ifstream in(entry.path());
		std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_NE(text.find("fatal signal 11 (SIGSEGV)"), std::string::npos) << text;
	}
	EXPECT_EQ(reports, 1);
}

TEST_F(ShutdownSignals, TermDuringTheWindDownEndsItNamingTheTask)
{
	EXPECT_EXIT(
		{
			qztest::UseFolderHome(fHomePath);
			struct TermDuringWindDown : IApplicationRunHooks {
				void AfterInit() override { StartNeverEndingTask(); }
				void WindDownStarted() override { raise(SIGTERM); }
			};
			static TermDuringWindDown sHooks;
			ApplicationRunHooksSlot().Install(&sHooks);
			RunEntry();
		},
		::testing::ExitedWithCode(kQzExitTasksPending), "qz: Task \"Never ending\" is still running.\nqz: quitting without waiting for them");
}

} // namespace
