// qzlang run as a user runs it.

#include "CodeTestSupport.h"
#include "support/ShellRun.h"

#include <fstream>
#include <memory>

namespace {

using RunResult = qztest::CommandResult;

RunResult RunQzlang(const std::string& inArguments)
{
	// Standard error is folded into standard output, so fOutput also holds the messages that the
	// failure and warning tests search for.
	return qztest::RunCommand(qztest::Quote(QZ_QZLANG_PATH) + " " + inArguments + " 2>&1");
}

std::string Fixture(const std::string& inPath)
{
	// The single quotes keep a path with blanks as one shell argument; a path containing a single
	// quote would end the quoting early.
	return "'" + (FixturesDir() / inPath).string() + "'";
}

} // namespace

TEST(Qzlang, TokenizeDumpsEachStatement)
{
	std::string path = ::testing::TempDir() + "qzlang_tokenize.txt";
	// Binary mode keeps "\r\n" and "\n" exactly as written, so one input mixes both. The stream is
	// a temporary, destroyed at the end of the statement, which closes the file before qzlang
	// opens it.
	std::ofstream(path, std::ios::binary) << "a:=1.5\r\n// note\nalert_show(\"hi\")\n";
	RunResult r = RunQzlang("tokenize '" + path + "'");
	EXPECT_EQ(r.fStatus, 0);
	EXPECT_EQ(r.fOutput,
		"statement 1\n"
		"  ProcessVariable flags 0 \"a\"\n"
		"  Assign flags 0\n"
		"  Literal flags 0 real format 0 1.5\n"
		"statement 2\n"
		"  Comment flags 0 bytes 0000 \" note\"\n"
		"statement 3\n"
		"  Command flags 0 41\n"
		"  OpenParen flags 0\n"
		"  Literal flags 0 text format 0 \"hi\"\n"
		"  CloseParen flags 0\n");
}

TEST(Qzlang, RenderGivesTheNormalisedText)
{
	// Rendering must be a fixed point: the first output is saved and rendered again, and the
	// second output has to match it byte for byte. This holds for each method fixture without
	// listing expected texts.
	for (const std::string& name : MethodFixtureNames()) {
		RunResult first = RunQzlang("--names " + Fixture("language/test_catalog.txt") + " render " + Fixture("methods/" + name));
		ASSERT_EQ(first.fStatus, 0) << name << first.fOutput;
		std::string path = ::testing::TempDir() + "qzlang_" + name;
		std::ofstream(path, std::ios::binary) << first.fOutput;
		RunResult second = RunQzlang("--names " + Fixture("language/test_catalog.txt") + " render '" + path + "'");
		EXPECT_EQ(second.fOutput, first.fOutput) << name;
	}
	RunResult r = RunQzlang("--names " + Fixture("language/test_catalog.txt") + " render " + Fixture("methods/control.txt"));
	EXPECT_NE(r.fOutput.find("If ($a=1)\nalert_show(\"one\")\nElse \n"), std::string::npos) << r.fOutput;
}

TEST(Qzlang, Failures)
{
	// No command at all and an unknown command must both fail by exit status; only the unreadable
	// file is also checked for its message.
	EXPECT_NE(RunQzlang("").fStatus, 0);
	EXPECT_NE(RunQzlang("explode x").fStatus, 0);
	RunResult missing = RunQzlang("render /nonexistent/file.txt");
	EXPECT_NE(missing.fStatus, 0);
	EXPECT_NE(missing.fOutput.find("cannot read"), std::string::npos);
}

TEST(Qzlang, EveryCommandReadsLFCRAndCRLFLineEndsAlike)
{
	// The same two statements and a blank line, with each kind of line end and with or
	// without a final one: rendered and run, the same lines.
	const struct {
		const char* fName;
		const char* fEnd;
		bool fFinalEnd;
	} cases[] = {
		{ "lf", "\n", true },
		{ "cr", "\r", true },
		{ "crlf", "\r\n", true },
		{ "lf_open", "\n", false },
		{ "cr_open", "\r", false },
		{ "crlf_open", "\r\n", false },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		std::string path = ::testing::TempDir() + "qzlang_ends_" + c.fName + ".txt";
		// With "\r\n" and a final end this builds "$a:=1\r\n\r\n$b:=$a+1\r\n". The doubled end is
		// the blank line, which would show up as two if CR and LF were counted apart.
		std::string text = std::string("$a:=1") + c.fEnd + c.fEnd + "$b:=$a+1";
		if (c.fFinalEnd)
			text += c.fEnd;
		std::ofstream(path, std::ios::binary) << text;
		RunResult render = RunQzlang("render '" + path + "'");
		EXPECT_EQ(render.fStatus, 0);
		// Output uses LF and ends with one whatever the input had, so a single expected string
		// serves all six cases.
		EXPECT_EQ(render.fOutput, "$a:=1\n\n$b:=$a+1\n");
		RunResult run = RunQzlang("run '" + path + "'");
		EXPECT_EQ(run.fStatus, 0);
		EXPECT_EQ(run.fOutput, "$a=1\n$b=2\n");
	}
}

// Without --dot a name that only object notation reads as such is a variable's: run says so on
// the line it is on; with --dot nothing is said.
TEST(Qzlang, RunWarnsOfWhatOnlyObjectNotationReads)
{
	std::string path = ::testing::TempDir() + "qzlang_dotted.txt";
	// Only the second line has the bracketed name. The third is ordinary, so a warning with a
	// wrong line number or one too many would show as ":3:".
	std::ofstream(path, std::ios::binary) << "$w:=1\n$x:=$w[1]\n$n:=2\n";
	RunResult plain = RunQzlang("run '" + path + "'");
	EXPECT_NE(plain.fOutput.find("qzlang_dotted.txt:2: $w[1] is read as a variable's name"), std::string::npos) << plain.fOutput;
	EXPECT_EQ(plain.fOutput.find(":3:"), std::string::npos) << plain.fOutput;
	RunResult dotted = RunQzlang("--dot run '" + path + "'");
	EXPECT_EQ(dotted.fOutput.find("warning"), std::string::npos) << dotted.fOutput;
}
