#include "TaskTestSupport.h"

#include "platform/base/VMessage.h"
#include "platform/base/VProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

using namespace ulmo;
using namespace ulmo::test;
namespace fs = std::filesystem;

namespace {

class TestProcess : public VProcess {
public:
	int fQuitCalls = 0;

protected:
	void DoQuit() override { ++fQuitCalls; }
};

}	// namespace

TEST(VProcess, RunLoopServesMessagesAndFibersUntilQuit)
{
	TestProcess process;
	EXPECT_EQ(VProcess::Get(), &process);
	std::vector<std::string> record;
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask*) {
		record.push_back("fiber");
		return 0;
	});
	// A thread asks the main task to record, then to quit with a status.
	auto thread = StartTask(eTaskStylePreemptive, [&](VTask*) {
		auto note = VRefPtr<VMessage>(new VFunctionMessage([&] { record.push_back("message"); }), false);
		VError err = note->SendTo(VTask::GetMain(), kLongWait);
		process.SetExitStatus(3);
		process.QuitAsynchronously();
		return err == VE_OK ? 1 : 0;
	});
	EXPECT_EQ(process.Run(), 3);
	EXPECT_TRUE(process.IsQuitting());
	EXPECT_EQ(process.fQuitCalls, 1);
	ASSERT_TRUE(thread->WaitForDeath(kLongWait));
	EXPECT_EQ(thread->GetExitCode(), 1);
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_EQ(record.size(), 2u);
	EXPECT_NE(std::find(record.begin(), record.end(), "fiber"), record.end());
	EXPECT_NE(std::find(record.begin(), record.end(), "message"), record.end());
}

TEST(VProcess, RunIsForTheMainTaskOnly)
{
	TestProcess process;
	std::atomic<sLONG> result{ 0 };
	auto thread = StartTask(eTaskStylePreemptive, [&](VTask*) {
		result = process.Run();
		return 0;
	});
	ASSERT_TRUE(thread->WaitForDeath(kLongWait));
	EXPECT_EQ(result.load(), -1);
	EXPECT_EQ(process.fQuitCalls, 0);
}

TEST(VProcess, ExecutableProductAndFolders)
{
	TestProcess process;
	VString exe, folder, product;
	VProcess::GetExecutableFilePath(exe);
	VProcess::GetExecutableFolderPath(folder);
	EXPECT_TRUE(fs::exists(exe.ToUTF8()));
	EXPECT_TRUE(exe.BeginsWith(folder, true));
	process.GetProductName(product);
	EXPECT_TRUE(exe.EndsWith(product, true)) << "the executable's name until set";
	process.SetProductName("Qz");
	EXPECT_EQ(process.GetProductName(), VString("Qz"));
	EXPECT_EQ(process.GetSystemID(), sLONG(getpid()));

	// Product folders land under the XDG folders; a name cannot climb out of them.
	fs::path home = fs::temp_directory_path() / ("qz_process_" + std::to_string(getpid()));
	const char* oldConfig = getenv("XDG_CONFIG_HOME");
	std::string saved = oldConfig ? oldConfig : "";
	setenv("XDG_CONFIG_HOME", home.c_str(), 1);
	VString path;
	ASSERT_TRUE(process.GetProductSystemFolderPath(5, true, path));
	EXPECT_EQ(path.ToUTF8(), (home / "Qz").string());
	EXPECT_TRUE(fs::is_directory(path.ToUTF8()));
	for (const char* name : { "..", "../../etc", "a/b" }) {
		process.SetProductFolderName(name);
		ASSERT_TRUE(process.GetProductSystemFolderPath(5, false, path));
		EXPECT_EQ(fs::path(path.ToUTF8()).parent_path(), home) << name;
	}
	EXPECT_FALSE(process.GetProductSystemFolderPath(99, false, path));
	if (oldConfig)
		setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
	else
		unsetenv("XDG_CONFIG_HOME");
	fs::remove_all(home);

	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	EXPECT_FALSE(resources.IsEmpty());
}
