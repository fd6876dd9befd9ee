// The program's entry under signals: a fatal signal writes a crash report, and SIGTERM during
// the shutdown's wind-down ends the wait for a task that never ends.

#include "app/ProgramEntry.h"
#include "app/application/VQzApplication.h"
#include "app/application/VQzCoreApplication.h"
#include "platform/base/VTask.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace ulmo;

namespace {

namespace fs = std::filesystem;

int RunEntry()
{
	char name[] = "qz";
	char* argv[] = { name, nullptr };
	return QzProgramEntry(1, argv);
}

void StartNeverEndingTask()
{
	VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [](VTask*) -> sLONG {
		for (;;)
			usleep(10000);	// deaf to kills
		return 0;
	}), false);
	task->SetName(VString("Never ending"));
	task->Run();
}

class ShutdownSignals : public ::testing::Test {
protected:
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
	qztest::TempFolder fState{ "qz-state" };
};

TEST_F(ShutdownSignals, AFatalSignalWritesACrashReport)
{
	std::string state = fState.GetPath().string();
	EXPECT_EXIT(
		{
			setenv("XDG_STATE_HOME", state.c_str(), 1);
			VQzApplication::SetAfterInitHook([] { raise(SIGSEGV); });
			RunEntry();
		},
		testing::KilledBySignal(SIGSEGV), "fatal signal SIGSEGV; crash report written to .*/qz/crash-");
	int reports = 0;
	for (const fs::directory_entry& entry : fs::directory_iterator(fState.GetPath() / "qz")) {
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
	std::string state = fState.GetPath().string();
	EXPECT_EXIT(
		{
			setenv("XDG_STATE_HOME", state.c_str(), 1);
			VQzApplication::SetAfterInitHook(StartNeverEndingTask);
			VQzCoreApplication::SetWindDownHook([] { raise(SIGTERM); });
			RunEntry();
		},
		testing::ExitedWithCode(kQzExitTasksPending), "qz: Task \"Never ending\" is still running.\nqz: quitting without waiting for them");
}

}	// namespace
