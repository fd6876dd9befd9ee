/*
 * Runs VSplitableLogFile against real files in a temporary folder and checks names, contents and
 * the current number. The caller drives splitting: CheckLogSize goes before a write and answers
 * true when it has moved on to the next number, which is the moment to repeat a header. The tests
 * also cover trimming old files, the choice of file in Open, and the errors of a log that is
 * closed or cannot be opened.
 */
#include "platform/base/VSplitableLogFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

class VSplitableLogFileTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Process id and test name keep tests running at the same time out of each other's folder.
		fFolder = fs::temp_directory_path() / ("qz_splitlog_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		// Only clears leftovers and does not create the folder, so a test can see Open make it.
		fs::remove_all(fFolder);
	}
	void TearDown() override { fs::remove_all(fFolder); }

	std::string Read(const std::string& inName) const
	{
		std::ifstream in(fFolder / inName);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	bool Exists(const std::string& inName) const { return fs::exists(fFolder / inName); }
	VString Folder() const { return VString(fFolder.string()); }

	fs::path fFolder;
};

} // namespace

TEST_F(VSplitableLogFileTest, SplitsAtTheSizeLimitAndReportsTheNewFile)
{
	VSplitableLogFile log(Folder(), "QzRequestsLog", 5);
	log.SetSizeLimit(35);
	ASSERT_EQ(log.Open(true), VE_OK);
	EXPECT_TRUE(Exists("QzRequestsLog_5.txt")) << "the folder is made and the file named after base and number";
	int headers = 0;
	for (int i = 0; i < 10; ++i) {
		// Open made the first file without a CheckLogSize answer, so i == 0 stands in for it.
		// Later headers follow the splits at i = 4 and i = 8, where the file holds exactly 35
		// bytes: reaching the limit is enough.
		if (log.CheckLogSize() || i == 0) {
			EXPECT_EQ(log.Write("header\n"), VE_OK);
			++headers;
		}
		ASSERT_EQ(log.Write(VString::Printf("line %d\n", i)), VE_OK);
	}
	log.Close();
	// 7 bytes a line: a file that holds the header and four lines has reached the limit.
	EXPECT_EQ(Read("QzRequestsLog_5.txt"), "header\nline 0\nline 1\nline 2\nline 3\n");
	EXPECT_EQ(Read("QzRequestsLog_6.txt"), "header\nline 4\nline 5\nline 6\nline 7\n");
	EXPECT_EQ(Read("QzRequestsLog_7.txt"), "header\nline 8\nline 9\n");
	EXPECT_EQ(headers, 3);
	// The number stays readable after Close and is that of the last file written.
	EXPECT_EQ(log.GetNumber(), 7);
	VString name;
	log.GetFileName(7, name);
	EXPECT_EQ(name, VString("QzRequestsLog_7.txt"));
}

TEST_F(VSplitableLogFileTest, KeepsOnlyTheNewestFilesOfItsOwnLog)
{
	fs::create_directories(fFolder);
	// Both names share the log's prefix, but what follows it is not just a number, so trimming
	// must leave them alone.
	std::ofstream(fFolder / "QzRequestsLog_ProcessInfo_1.txt") << "other log";
	std::ofstream(fFolder / "QzRequestsLog_notes.txt") << "not numbered";
	VSplitableLogFile log(Folder(), "QzRequestsLog", 1);
	// With a limit of 1 byte, one "x\n" fills a file. The first check finds file 1 empty and
	// stays; the next four each move on, ending at number 5 with only 4 and 5 kept.
	log.SetSizeLimit(1);
	log.SetMaxFilesToKeep(2);
	ASSERT_EQ(log.Open(true), VE_OK);
	for (int i = 0; i < 5; ++i) {
		log.CheckLogSize();
		EXPECT_EQ(log.Write("x\n"), VE_OK);
	}
	log.Close();
	EXPECT_EQ(log.GetNumber(), 5);
	for (int n = 1; n <= 3; ++n)
		EXPECT_FALSE(Exists("QzRequestsLog_" + std::to_string(n) + ".txt")) << n;
	EXPECT_TRUE(Exists("QzRequestsLog_4.txt"));
	EXPECT_TRUE(Exists("QzRequestsLog_5.txt"));
	EXPECT_TRUE(Exists("QzRequestsLog_ProcessInfo_1.txt"));
	EXPECT_TRUE(Exists("QzRequestsLog_notes.txt"));
}

TEST_F(VSplitableLogFileTest, OpeningNeverWritesOverAnOldLogUnlessAsked)
{
	struct Case {
		bool fStartNew;
		bool fOverwrite;
		sLONG fNumber;
		std::string fFirst; // content of file 1 afterwards
	};
	const Case cases[] = {
		{ true, false, 2, "old\n" }, // a new file: number 1 holds something, so 2
		{ false, false, 1, "old\nnew\n" }, // appends to the current number
		{ true, true, 1, "new\n" }, // asked to start over
	};
	for (const Case& c : cases) {
		// Each case needs the old file afresh, since the one before may have appended to it or
		// replaced it.
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
		std::ofstream(fFolder / "QzDebugLog_1.txt") << "old\n";
		VSplitableLogFile log(Folder(), "QzDebugLog", 1);
		ASSERT_EQ(log.Open(c.fStartNew, c.fOverwrite), VE_OK);
		EXPECT_EQ(log.Write("new\n"), VE_OK);
		log.Close();
		EXPECT_EQ(log.GetNumber(), c.fNumber) << c.fStartNew << c.fOverwrite;
		// In the first case "new" went to file 2, so file 1 must still hold only the old line.
		EXPECT_EQ(Read("QzDebugLog_1.txt"), c.fFirst) << c.fStartNew << c.fOverwrite;
	}
}

TEST_F(VSplitableLogFileTest, WritingClosedOrUnopenableFails)
{
	VSplitableLogFile log(Folder(), "Log", 1);
	// Constructing the log opens nothing, so until Open succeeds a write is refused, no split
	// happens and there is no file.
	EXPECT_EQ(log.Write("x"), VE_LOG_NOT_OPENED);
	EXPECT_FALSE(log.CheckLogSize());
	EXPECT_EQ(log.GetFile(), nullptr);
	// A plain file where the folder should be.
	std::ofstream(fFolder.string()) << "in the way";
	EXPECT_EQ(log.Open(true), VE_LOG_CANNOT_OPEN);
	EXPECT_FALSE(log.IsOpened());
	fs::remove(fFolder);
}
