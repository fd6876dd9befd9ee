// qzapp run as a user runs it: a new structure, resources put, read back, listed, renamed
// and removed across separate runs, and the file checked by sqlite3.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using qztest::Quote;
using qztest::RunCommand;

// Runs the qzapp program through the shell, one process per call, so a change reaches the next
// call only through the structure file in the test's temporary folder. Each test gets a new
// fixture and hence its own folder.
class QzAppTest : public ::testing::Test {
protected:
	QzAppTest()
		: fFolder("qz-qzapp")
	{}

	// Standard error is dropped, so fOutput can be compared exactly with what the tool prints as
	// its result. The arguments reach the shell as they are, so callers quote paths themselves.
	qztest::CommandResult Run(const std::string& inArguments) { return RunCommand(std::string(QZ_QZAPP_PATH) + " " + inArguments + " 2>/dev/null"); }
	std::string App() const { return Quote(fFolder.Path("App.QzB")); }

	qztest::TempFolder fFolder;
};

TEST_F(QzAppTest, PutGetListRenameAndRemoveAcrossRuns)
{
	ASSERT_EQ(Run("new " + App()).fStatus, 0);
	EXPECT_NE(Run("new " + App()).fStatus, 0) << "an existing file is never replaced";
	// The explicit length is needed because the data starts with a zero byte, at which a plain C
	// string would end.
	std::string bytes("\x00\x01binary\xff\n", 10);
	{
		std::ofstream out(fFolder.Path("data.bin"), std::ios::binary);
		out << bytes;
	}
	ASSERT_EQ(Run("res put " + App() + " TEST 5 " + Quote(fFolder.Path("data.bin")) + " 'The name'").fStatus, 0);
	ASSERT_EQ(Run("res put " + App() + " TEST 6 " + Quote(fFolder.Path("data.bin"))).fStatus, 0);

	qztest::CommandResult got = Run("res get " + App() + " TEST 5");
	EXPECT_EQ(got.fStatus, 0);
	EXPECT_EQ(got.fOutput, bytes);

	qztest::CommandResult list = Run("res list " + App());
	EXPECT_EQ(list.fStatus, 0);
	// The fourth column is the counter's value when the entry last changed: the two puts gave 1
	// and 2.
	EXPECT_EQ(list.fOutput, "TEST\t5\t10\t1\tThe name\nTEST\t6\t10\t2\t\ncounter\t2\nresman_stamp\t2\n");

	ASSERT_EQ(Run("res rename " + App() + " TEST 6 Six").fStatus, 0);
	ASSERT_EQ(Run("res rm " + App() + " TEST 5").fStatus, 0);
	EXPECT_NE(Run("res rm " + App() + " TEST 5").fStatus, 0);
	EXPECT_NE(Run("res get " + App() + " TEST 5").fStatus, 0);
	// The rename took the counter to 3, which entry 6 now carries, and the removal took it to 4.
	// The failed second removal added nothing.
	EXPECT_EQ(Run("res list " + App()).fOutput, "TEST\t6\t10\t3\tSix\ncounter\t4\nresman_stamp\t4\n");

	// The store is rows of the structure file, readable and sound for SQLite itself.
	EXPECT_EQ(qztest::RunSQLite3(fFolder.Path("App.QzB"), "SELECT f1, f2, f7, length(f3) FROM t1 WHERE f1 > 1;"), "1413829460|6|Six|10\n");
	EXPECT_EQ(qztest::RunSQLite3(fFolder.Path("App.QzB"), "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(QzAppTest, RefusesBadArgumentsAndFiles)
{
	struct Case {
		std::string fArguments;
		// The exit code itself: 2 for arguments that cannot be used, 1 when the file or resource
		// fails.
		int fStatus;
	};
	ASSERT_EQ(Run("new " + App()).fStatus, 0);
	{
		std::ofstream out(fFolder.Path("junk.QzB"), std::ios::binary);
		out << "not a structure";
	}
	const Case cases[] = {
		{ "", 2 },
		{ "res", 2 },
		{ "res list", 2 },
		{ "res get " + App() + " TOOLONG 5", 2 },
		{ "res get " + App() + " TEST five", 2 },
		{ "res get " + App() + " TEST 40000", 2 },
		{ "res put " + App() + " TEST 1 " + Quote(fFolder.Path("missing.bin")), 1 },
		{ "res list " + Quote(fFolder.Path("missing.QzB")), 1 },
		{ "res list " + Quote(fFolder.Path("junk.QzB")), 1 },
		{ "res get " + App() + " TEST 1", 1 },
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.fArguments);
		qztest::CommandResult result = Run(testCase.fArguments);
		// fStatus is a wait status, so the exit code must be extracted, and that is valid only
		// after a normal exit.
		ASSERT_TRUE(WIFEXITED(result.fStatus));
		EXPECT_EQ(WEXITSTATUS(result.fStatus), testCase.fStatus);
	}
	// Listing a missing structure must not create it.
	EXPECT_FALSE(std::filesystem::exists(fFolder.Path("missing.QzB")));
}

} // namespace
