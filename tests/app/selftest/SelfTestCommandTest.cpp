// "_Qz Run Tests": the arguments handed to googletest, and the built-in suite run from a method
// with its report read back by xmllint.

#include "app/selftest/SelfTestCommand.h"

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// The path given is either resolved against the bin folder or, when absolute, kept as it is, after
// an "xml:" prefix in any letter case has been taken off. Nothing left after that gives nullopt.
// The length limit counts the finished path: "/tmp/" and 507 letters make 512 characters and pass,
// one letter more is refused.
TEST(SelfTestCommand, TheReportPathAsGoogletestIsToldIt)
{
	const fs::path bin = "/opt/qz/bin";
	const std::string longName(600, 'a');
	const struct {
		std::string fGiven;
		std::optional<std::string> fPath;
	} cases[] = {
		{ "selftest.xml", "/opt/qz/bin/selftest.xml" },
		{ "XML:selftest.xml", "/opt/qz/bin/selftest.xml" },
		{ "xMl:/tmp/r.xml", "/tmp/r.xml" },
		{ "/tmp/reports/r.xml", "/tmp/reports/r.xml" },
		{ "", std::nullopt },
		{ "xml:", std::nullopt },
		{ "/tmp/" + longName, std::nullopt },
		{ "/tmp/" + std::string(507, 'b'), "/tmp/" + std::string(507, 'b') },
		{ "/tmp/" + std::string(508, 'b'), std::nullopt },
	};
	for (const auto& one : cases)
		EXPECT_EQ(MakeSelfTestOutputPath(one.fGiven, bin), one.fPath) << one.fGiven.substr(0, 40);
}

TEST(SelfTestCommand, FiltersJoinedAndTooLongOnesRefused)
{
	// No filters still give the bare flag rather than nullopt, which is kept for a filter that is
	// too long.
	EXPECT_EQ(MakeSelfTestFilter({}), "--gtest_filter=");
	EXPECT_EQ(MakeSelfTestFilter({ "Share*" }), "--gtest_filter=Share*");
	// An empty entry is dropped together with its separator, so no "::" appears between A.* and
	// B.x.
	EXPECT_EQ(MakeSelfTestFilter({ "A.*", "", "B.x" }), "--gtest_filter=A.*:B.x");
	// The limit is on the joined filters alone: 511 letters pass although the argument with its
	// 15-character flag is 526 long.
	EXPECT_EQ(MakeSelfTestFilter({ std::string(511, 'f') }), "--gtest_filter=" + std::string(511, 'f'));
	EXPECT_EQ(MakeSelfTestFilter({ "A", std::string(512, 'f') }), std::nullopt);
}

TEST(SelfTestCommand, TheSuiteRunsFromAMethodAndWritesItsReport)
{
	qztest::TempFolder folder("qz-selftest");
	const fs::path report = folder.GetPath() / "selftest.xml";
	// A name of 520 letters passes the 512 limit wherever the temporary folder lies.
	const fs::path refused = folder.GetPath() / std::string(520, 'r');
	qztest::WriteFile(folder.GetPath() / "run.qz",
		"$all:=_Qz Run Tests(\"" + report.string() + "\";\"Share*\")\n$empty:=_Qz Run Tests(\"\")\n$long:=_Qz Run Tests(\"" + refused.string() + "\")\n"
		"$filter:=_Qz Run Tests(\"" + (folder.GetPath() / "other.xml").string() + "\";\"" + std::string(600, 'f') + "\")\n");
	// The newline put in front lets the first line of the output match the search for a whole line
	// below.
	std::string output = "\n" + qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run " + Quote((folder.GetPath() / "run.qz").string()) + " 2>&1").fOutput;
	for (const char* line : { "$all=True", "$empty=False", "$long=False", "$filter=False" })
		EXPECT_NE(output.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in" << output;
	qztest::CommandResult count = qztest::RunCommand("xmllint --xpath 'count(//testcase)' " + Quote(report.string()) + " 2>&1");
	// The 5 is the number of tests that "Share*" selects, so it changes when a built-in test
	// matching that filter is added or removed.
	EXPECT_EQ(count.fOutput, "5\n") << count.fOutput;
	EXPECT_FALSE(fs::exists(folder.GetPath() / "other.xml"));
	// Only the report was written.
	size_t files = 0;
	for (const auto& entry : fs::directory_iterator(folder.GetPath()))
		files += entry.is_regular_file() ? 1 : 0;
	// The two are run.qz and selftest.xml.
	EXPECT_EQ(files, 2u);
}

} // namespace
