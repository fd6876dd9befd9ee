// qz run as a user runs it: the version, the help, no application, a command-line error,
// the debug settings' stop, and parallel runs.

#include "app/ProgramEntry.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Runs qz (or the given copy of it) with the user's folders inside a temporary folder.
struct QzRun {
	// Stays -1 unless the process exits by itself, a value WEXITSTATUS cannot give, so a killed
	// run matches no real exit code.
	int fExitCode = -1;
	std::string fOut;
	std::string fErr;
};

class QzCommand : public ::testing::Test {
protected:
	QzRun Run(const std::string& inArguments, const std::string& inExecutable = QZ_QZ_PATH)
	{
		std::string errPath = fHome.Path("stderr.txt");
		// inArguments goes into the shell command as it is, so callers quote their own paths.
		// Error output goes to a file to keep it apart from fOut; each run overwrites that file.
		std::string command = qztest::FolderHomePrefix(fHome.GetPath()) + qztest::Quote(inExecutable) + " " + inArguments + " 2>" + qztest::Quote(errPath);
		qztest::CommandResult result = qztest::RunCommand(command);
		QzRun run;
		run.fOut = result.fOutput;
		run.fErr = qztest::ReadFile(errPath);
		// fStatus has the form wait() gives: on Linux an exit code of 2 arrives as 512, and
		// WEXITSTATUS turns it back into 2.
		if (result.fStatus != -1 && WIFEXITED(result.fStatus))
			run.fExitCode = WEXITSTATUS(result.fStatus);
		return run;
	}

	qztest::TempFolder fHome{ "qz-home" };
};

const std::string kVersionLine = GetVersionLine();

TEST_F(QzCommand, VersionHelpAndCommandLineErrors)
{
	QzRun version = Run("--version");
	EXPECT_EQ(version.fExitCode, 0);
	EXPECT_TRUE(std::regex_match(version.fOut, std::regex("Qz Marrowin [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << version.fOut;
	EXPECT_EQ(version.fErr, "");

	QzRun help = Run("--help");
	EXPECT_EQ(help.fExitCode, 0);
	EXPECT_NE(help.fOut.find("-s, --structure PATH"), std::string::npos) << help.fOut;
	EXPECT_NE(help.fOut.find("-d, --data PATH"), std::string::npos);
	EXPECT_NE(help.fOut.find("[structure [data]]"), std::string::npos);

	QzRun wrong = Run("--no-such-option");
	EXPECT_EQ(wrong.fExitCode, kQzExitUsage);
	EXPECT_NE(wrong.fErr.find("unknown option \"--no-such-option\""), std::string::npos) << wrong.fErr;
	EXPECT_EQ(wrong.fOut, "");
}

TEST_F(QzCommand, NothingToOpenEndsWithTheUsage)
{
	QzRun run = Run("");
	EXPECT_EQ(run.fExitCode, kQzExitUsage);
	EXPECT_EQ(run.fOut, "");
	// The whole text is compared, so the version line, the cause and the usage must come in this
	// order with nothing between them.
	EXPECT_EQ(run.fErr, kVersionLine + "qz: no application to open\nusage: qz [options] [structure [data]]\n");

	QzRun path = Run(qztest::Quote(fHome.Path("app.qzbase")));
	EXPECT_EQ(path.fExitCode, kQzExitUsage);
	EXPECT_NE(path.fErr.find("app.qzbase\": it does not exist"), std::string::npos) << path.fErr;
}

TEST_F(QzCommand, TwoRunsStartedTogetherBothRunToTheirEnd)
{
	std::string qz = qztest::Quote(QZ_QZ_PATH);
	// The export reaches both background runs. $? holds only the last wait's result, so the first
	// is kept in x before b is waited for; each run ends with 2, hence "2 2".
	std::string script = "export " + qztest::FolderHomePrefix(fHome.GetPath()) + "; " + qz + " 2>/dev/null & a=$!; " + qz + " 2>/dev/null & b=$!; wait $a; x=$?; wait $b; echo $x $?";
	qztest::CommandResult result = qztest::RunCommand("sh -c " + qztest::Quote(script));
	EXPECT_EQ(result.fOutput, "2 2\n");
}

TEST_F(QzCommand, ImmediateStopWritesAnOwnerOnlyCrashReport)
{
	// A copy of qz with its debug settings beside it.
	fs::path copy = fHome.GetPath() / "bin" / "qz";
	// The settings go beside a copy, so the qz that the other tests run does not find them there.
	fs::create_directories(copy.parent_path());
	fs::copy_file(QZ_QZ_PATH, copy);
	// The unnamed stream closes at the end of this statement, so the settings are written out
	// before qz starts.
	std::ofstream(copy.parent_path() / "QzDEBUG.INI") << "[TESTING]\nIMMEDIAT_STOP=1\n";

	QzRun run = Run("--version", copy.string());
	EXPECT_EQ(run.fExitCode, kQzExitFailure);
	EXPECT_EQ(run.fOut, "") << "stopped before the application started";
	std::smatch match;
	// An assertion, because match[1] is read next; the dot stops at the line's end, so the group
	// is the path alone.
	ASSERT_TRUE(std::regex_search(run.fErr, match, std::regex("crash report written to (.*)\n"))) << run.fErr;
	fs::path report = match[1].str();
	EXPECT_EQ(report.parent_path(), fs::path(fHome.Path("state")) / "qz");
	struct stat info {};
	ASSERT_EQ(stat(report.c_str(), &info), 0);
	// The mask drops the file type bits: a regular file's 0100600 becomes 0600.
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	std::string text = qztest::ReadFile(report);
	EXPECT_NE(text.find("stopped: IMMEDIAT_STOP is set in QzDEBUG.INI"), std::string::npos) << text;
	EXPECT_NE(text.find("backtrace:"), std::string::npos);
	ASSERT_EQ(stat(report.parent_path().c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace
