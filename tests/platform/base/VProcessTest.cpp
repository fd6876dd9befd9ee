/*
 * Runs a process object through its main loop, its product name and folders, its files by kind and
 * its logger. The tests run in the main task: other tasks reach it by messages or ask it to quit,
 * and Run hands back the exit status. Environment variables belong to the whole test run, so a
 * test that changes one saves its value first and puts it back at the end. Folders made on disk
 * are temporary and removed by the test that made them.
 */
#include "TaskTestSupport.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VMessage.h"
#include "platform/base/VProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <mutex>
#include <unistd.h>

using namespace ulmo;
using namespace ulmo::test;
namespace fs = std::filesystem;

namespace {

// Makes quitting countable: DoQuit is expected once after a normal run and not at all when Run
// refuses.
class TestProcess : public VProcess {
public:
	int fQuitCalls = 0;

protected:
	void DoQuit() override { ++fQuitCalls; }
};

} // namespace

TEST(VProcess, RunLoopServesMessagesAndFibersUntilQuit)
{
	TestProcess process;
	EXPECT_EQ(VProcess::Get(), &process);
	std::vector<std::string> record;
	// The loop has to give fibers their turn as well as serve messages, or this entry would be
	// missing.
	auto fiber = StartTask(eTaskStyleFiber, [&](VTask*) {
		record.push_back("fiber");
		return 0;
	});
	// A thread asks the main task to record, then to quit with a status.
	auto thread = StartTask(eTaskStylePreemptive, [&](VTask*) {
		// The lambda runs in the main task; this thread only waits for its answer.
		auto note = VRefPtr<VMessage>(new VFunctionMessage([&] { record.push_back("message"); }), false);
		VError err = note->SendTo(VTask::GetMain(), kLongWait);
		// Set before the quit is asked for, because Run may return with the status as soon as it
		// sees the request.
		process.SetExitStatus(3);
		process.QuitAsynchronously();
		return err == VE_OK ? 1 : 0;
	});
	EXPECT_EQ(process.Run(), 3);
	EXPECT_TRUE(process.IsQuitting());
	EXPECT_EQ(process.fQuitCalls, 1);
	// Awaited only after Run, since the thread's send needs the loop to answer it.
	ASSERT_TRUE(thread->WaitForDeath(kLongWait));
	EXPECT_EQ(thread->GetExitCode(), 1);
	ASSERT_TRUE(fiber->WaitForDeath(kLongWait));
	EXPECT_EQ(record.size(), 2u);
	// Nothing fixes the order of the fiber and the message, so each entry is searched for instead
	// of comparing the whole record.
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
	// Run answers -1 outside the main task and returns at once, without calling DoQuit.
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
	// No name has been set yet, so the product name comes from the executable's path.
	EXPECT_TRUE(exe.EndsWith(product, true)) << "the executable's name until set";
	process.SetProductName("Qz");
	EXPECT_EQ(process.GetProductName(), VString("Qz"));
	EXPECT_EQ(process.GetSystemID(), sLONG(getpid()));

	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	EXPECT_FALSE(resources.IsEmpty());
}

// The folder is found once and kept while $QZ_SHARE_DIR stays the same; a change of the
// variable, or dropping the kept one, looks again; a named folder still missing is not kept.
TEST(VProcess, ResourcesFolderIsKeptWhileTheEnvironmentStays)
{
	const char* previous = getenv("QZ_SHARE_DIR");
	// The text is copied because later setenv calls may invalidate the pointer from getenv.
	// Afterwards the pointer serves only to tell whether the variable was set.
	const std::string kept = previous ? previous : "";
	std::string pattern = (fs::temp_directory_path() / "qz-share-XXXXXX").string();
	// mkdtemp replaces the X characters in place, so the root path can be built only after this
	// call.
	ASSERT_NE(mkdtemp(pattern.data()), nullptr);
	const fs::path root(pattern);
	const fs::path first = root / "first", second = root / "second", later = root / "later";
	fs::create_directories(first);
	fs::create_directories(second);
	auto current = [] {
		VString path;
		VProcess::GetResourcesFolderPath(path);
		return path.ToUTF8();
	};
	unsetenv("QZ_SHARE_DIR");
	// Drops a path kept by earlier tests, so that the fallback is really the answer for an unset
	// variable.
	VProcess::ForgetResourcesFolderPath();
	const std::string fallback = current();

	setenv("QZ_SHARE_DIR", first.c_str(), 1);
	EXPECT_EQ(current(), first.string());
	// With the folder gone, a new search could not find it; getting the same path again proves
	// that the kept one was used.
	fs::remove(first);
	EXPECT_EQ(current(), first.string()) << "kept while the variable stays";
	VProcess::ForgetResourcesFolderPath();
	EXPECT_EQ(current(), fallback) << "looked for again once dropped";
	setenv("QZ_SHARE_DIR", second.c_str(), 1);
	EXPECT_EQ(current(), second.string()) << "a changed variable is followed";
	setenv("QZ_SHARE_DIR", later.c_str(), 1);
	// The variable names a missing folder, so the fallback is given. It must not be kept for this
	// value, or the folder made next would go unnoticed.
	EXPECT_EQ(current(), fallback);
	fs::create_directories(later);
	EXPECT_EQ(current(), later.string()) << "a folder named before it existed is found once made";

	// A variable that was unset is unset again, which is not the same as setting it to an empty
	// text.
	if (previous)
		setenv("QZ_SHARE_DIR", kept.c_str(), 1);
	else
		unsetenv("QZ_SHARE_DIR");
	// Later tests must not be given a path inside the root that is removed below.
	VProcess::ForgetResourcesFolderPath();
	std::error_code ec;
	// The form with an error code does not throw, so a failed cleanup does not fail the test.
	fs::remove_all(root, ec);
}

TEST(VProcess, FoldersAndFilesByKind)
{
	TestProcess process;
	VRefPtr<VFolder> exec(process.RetainFolder(MakeOsType("EXEC")), false);
	ASSERT_TRUE(exec);
	EXPECT_TRUE(exec->Exists());
	VString exe;
	VProcess::GetExecutableFilePath(exe);
	// The product name is still the executable's own, so it serves as the file name to look up.
	VRefPtr<VFile> self(process.RetainFile(MakeOsType("EXEC"), process.GetProductName()), false);
	ASSERT_TRUE(self);
	EXPECT_TRUE(self->Exists());
	VString selfPath;
	self->GetPath(selfPath);
	EXPECT_EQ(selfPath, exe);
	EXPECT_EQ(process.RetainFolder(MakeOsType("none")), nullptr);
	EXPECT_EQ(process.RetainFile(MakeOsType("none"), "x.txt"), nullptr);
	// A name cannot climb out of its folder.
	EXPECT_EQ(process.RetainFile(MakeOsType("EXEC"), "../escape.txt"), nullptr);

	// An override folder's copy wins when it has the file.
	class OverridingProcess : public TestProcess {
	public:
		fs::path fOverride;
		// Returns a new reference, which the caller has to release, like the other Retain methods.
		// Kinds other than OVRD go on to the base class.
		VFolder* RetainFolder(OsType inKind) const override
		{
			if (inKind == MakeOsType("OVRD"))
				return new VFolder(VString(fOverride.string() + "/"), FPS_POSIX);
			return TestProcess::RetainFolder(inKind);
		}
	};
	OverridingProcess overriding;
	// The process number in the name keeps test runs at the same time apart.
	overriding.fOverride = fs::temp_directory_path() / ("qz_override_" + std::to_string(getpid()));
	fs::create_directories(overriding.fOverride);
	std::string name = process.GetProductName().ToUTF8();
	// The override folder exists but is still empty, so the lookup has to fall back to the first
	// kind.
	VRefPtr<VFile> beforeCopy(overriding.RetainFile(MakeOsType("EXEC"), VString(name), MakeOsType("OVRD")), false);
	ASSERT_TRUE(beforeCopy);
	beforeCopy->GetPath(selfPath);
	EXPECT_EQ(selfPath, exe) << "no copy: the folder's own file";
	// The temporary stream is closed at the end of the statement, so the copy is complete before
	// the next lookup.
	std::ofstream(overriding.fOverride / name) << "copy";
	VRefPtr<VFile> copy(overriding.RetainFile(MakeOsType("EXEC"), VString(name), MakeOsType("OVRD")), false);
	ASSERT_TRUE(copy);
	copy->GetPath(selfPath);
	EXPECT_EQ(selfPath.ToUTF8(), (overriding.fOverride / name).string());
	fs::remove_all(overriding.fOverride);
}

TEST(VProcess, ProductSystemFoldersStayInsideTheSystemFolder)
{
	TestProcess process;
	process.SetProductName("Qz");
	fs::path home = fs::temp_directory_path() / ("qz_process_" + std::to_string(getpid()));
	const char* oldConfig = getenv("XDG_CONFIG_HOME");
	std::string saved = oldConfig ? oldConfig : "";
	setenv("XDG_CONFIG_HOME", home.c_str(), 1);
	// True asks for the folder to be created. The test has not made the home folder itself, so
	// that is created along with it.
	VRefPtr<VFolder> folder(process.RetainProductSystemFolder(eFK_UserPreferences, true), false);
	ASSERT_TRUE(folder);
	EXPECT_TRUE(folder->Exists());
	EXPECT_EQ(folder->GetPath().GetNativePath(), (home / "Qz").string() + "/");
	// Each name would leave the system folder, nest below it or name the folder itself. The folder
	// given instead must still lie directly in it; false leaves it uncreated, as only its path
	// matters.
	for (const char* name : { "..", "../../etc", "a/b", "." }) {
		process.SetProductFolderName(name);
		VRefPtr<VFolder> other(process.RetainProductSystemFolder(eFK_UserPreferences, false), false);
		ASSERT_TRUE(other) << name;
		VFilePath parent;
		ASSERT_TRUE(other->GetPath().GetParent(parent));
		EXPECT_EQ(parent.GetNativePath(), home.string() + "/") << name;
	}
	if (oldConfig)
		setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
	else
		unsetenv("XDG_CONFIG_HOME");
	fs::remove_all(home);
}

namespace {

// Keeps what it is given, above a level.
class RecordingLogger : public ILogger {
public:
	explicit RecordingLogger(sLONG inMinimum)
		: fMinimum(inMinimum)
	{}
	bool ShouldLog(sLONG inLevel) const override { return inLevel >= fMinimum; }
	void Log(const VValueBag& inEntry) override
	{
		// Three threads log at the same time below, and growing the vector is not safe without the
		// lock.
		std::lock_guard<std::mutex> lock(fMutex);
		// The entry belongs to the caller, so a clone is kept for the checks made later.
		fEntries.emplace_back(inEntry.Clone(), false);
	}
	std::mutex fMutex;
	std::vector<VRefPtr<VValueBag>> fEntries;

private:
	sLONG fMinimum;
};

} // namespace

TEST(VProcess, LoggerTakesEntriesOfTheLevelsItWants)
{
	TestProcess process;
	EXPECT_FALSE(process.GetLogger());
	VRefPtr<RecordingLogger> logger(new RecordingLogger(EML_Warning), false);
	process.SetLogger(logger.Get());
	ASSERT_EQ(process.GetLogger().Get(), logger.Get());

	// Debug lies below the logger's minimum of Warning, so this entry never reaches Log.
	process.GetLogger()->LogMessage(EML_Debug, "dropped");
	process.GetLogger()->LogMessage(EML_Error, "Qz server stopped", MakeOsType("APPL"), MakeVError(MakeOsType("srvr"), 10));
	std::vector<VRefPtr<VTask>> tasks;
	for (int t = 0; t < 3; ++t)
		tasks.push_back(StartTask(eTaskStylePreemptive, [&](VTask*) {
			for (int i = 0; i < 50; ++i)
				process.GetLogger()->LogMessage(EML_Warning, "busy");
			return 0;
		}));
	for (auto& task : tasks)
		ASSERT_TRUE(task->WaitForDeath(kLongWait));

	// One error and 3 times 50 warnings make 151. The threads are dead by now, so the entries are
	// read without the lock.
	ASSERT_EQ(logger->fEntries.size(), 151u);
	// The error was logged before the threads started, so it is the first entry.
	const VValueBag& first = *logger->fEntries[0];
	EXPECT_EQ(first.GetStringOrDefault(ILoggerBagKeys::message, ""), VString("Qz server stopped"));
	EXPECT_EQ(first.GetLongOrDefault(ILoggerBagKeys::level, 0), EML_Error);
	EXPECT_EQ(first.GetStringOrDefault(ILoggerBagKeys::component_signature, ""), VString("APPL"));
	EXPECT_EQ(first.GetLong8OrDefault(ILoggerBagKeys::error_code, 0), sLONG8(MakeVError(MakeOsType("srvr"), 10)));
	EXPECT_EQ(first.GetLongOrDefault(ILoggerBagKeys::task_id, 0), VTask::GetCurrentID());
	// Every entry has its own number of the one sequence.
	std::vector<sLONG8> numbers;
	for (auto& entry : logger->fEntries)
		numbers.push_back(entry->GetLong8OrDefault(ILoggerBagKeys::sequence_number, 0));
	// Sorting brings equal numbers side by side, where adjacent_find would find them; reaching the
	// end means that no number was given twice.
	std::sort(numbers.begin(), numbers.end());
	EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
	EXPECT_GT(numbers.front(), 0);
	process.SetLogger(nullptr);
	EXPECT_FALSE(process.GetLogger());
}
