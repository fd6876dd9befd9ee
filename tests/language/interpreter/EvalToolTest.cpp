// qzlang eval run as a user runs it: the value of an expression, or "error N" (its text on
// standard error before it); the tables evaluate every row in one qzlang eval --each.

#include "support/MethodCases.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qztest::Quote;

struct EvalRun {
	int fStatus = -1;
	std::string fOutput;
};

EvalRun RunEval(const std::string& inExpression, const std::string& inOptions = "", const std::string& inPrefix = "", const std::string& inEvalOptions = "")
{
	EvalRun run;
	std::string command = inPrefix + "'" + QZ_QZLANG_PATH + "' " + inOptions + " eval " + inEvalOptions + Quote(inExpression) + " 2>&1";
	qztest::UseProcessFolderHomeWhereUnset();
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe)
		return run;
	std::array<char, 4096> buffer;
	size_t n = 0;
	while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
		run.fOutput.append(buffer.data(), n);
	run.fStatus = pclose(pipe);
	if (!run.fOutput.empty() && run.fOutput.back() == '\n')
		run.fOutput.pop_back();
	return run;
}

struct EvalCase {
	const char* fExpression;
	const char* fOutput;
};

// Every row's expression in one qzlang eval --each; each row's status must be 0 or not as
// inSucceeds says.
void ExpectEvalCases(const std::vector<EvalCase>& inCases, bool inSucceeds)
{
	qztest::TempFolder folder("qz-eval");
	std::ofstream lines(folder.Path("expressions"));
	for (const EvalCase& c : inCases)
		lines << c.fExpression << "\n";
	lines.close();
	EvalRun all = RunEval(folder.Path("expressions"), "", "", "--each ");
	std::vector<qztest::EachRun> runs = qztest::SplitEachRuns(all.fOutput + "\n");
	ASSERT_EQ(runs.size(), inCases.size()) << all.fOutput;
	for (size_t i = 0; i < inCases.size(); ++i) {
		const EvalCase& c = inCases[i];
		EXPECT_EQ(runs[i].fStatus == 0, inSucceeds) << c.fExpression << ": status " << runs[i].fStatus;
		std::string output = runs[i].fOutput;
		if (!output.empty() && output.back() == '\n')
			output.pop_back();
		EXPECT_EQ(output, c.fOutput) << c.fExpression;
	}
	EXPECT_EQ(all.fStatus == 0, inSucceeds);
}

} // namespace

TEST(EvalTool, ExpressionsAndTheirValues)
{
	ExpectEvalCases({
						// Left to right, no precedence.
						{ "2 + 3 * 4", "20" },
						{ "2 * (3 + 4)", "14" },
						{ "-5 + 2", "-3" },
						{ "2 * - 3", "-6" },
						{ "3 - -2", "5" },
						// Real and integer division, modulo.
						{ "7 / 2", "3.5" },
						{ "7 \\ 2", "3" },
						{ "7 % 3", "1" },
						{ "0.1 + 0.2", "0.3" },
						{ "0.1 + 0.2 = 0.3", "True" },
						{ "-2147483648 / -1", "2147483648" },
						{ "-2147483648 \\ -1", "2147483648" },
						{ "-2147483648 % -1", "0" },
						// Dates across leap days and from the first day of 1904.
						{ "!2024-02-28! + 1", "2024-02-29" },
						{ "!2024-02-28! + 2", "2024-03-01" },
						{ "!2023-02-28! + 1", "2023-03-01" },
						{ "!2024-03-01! - !2024-02-28!", "2" },
						{ "!1904-01-01! + 1", "1904-01-02" },
						{ "!1904-01-02! - !1904-01-01!", "1" },
						{ "!2024-02-29! + 365", "2025-02-28" },
						// Texts.
						{ "\"ab\" + \"cd\"", "abcd" },
						{ "\"abc\"[[2]]", "b" },
						{ "\"ab\" * 3", "ababab" },
						// Null.
						{ "value_null = value_null", "True" },
						{ "value_null # 1", "True" },
						{ "value_null = 1", "False" },
						// Comparisons of each kind pair.
						{ "1 < 2", "True" },
						{ "2.5 >= 2.5", "True" },
						{ "\"ab\" < \"b\"", "True" },
						{ "\"a\" = \"A\"", "True" },
						{ "!2024-01-01! < !2024-01-02!", "True" },
						{ "?01:00:00? > ?00:59:59?", "True" },
						{ "boolean_true = boolean_false", "False" },
						{ "boolean_not(boolean_false)", "True" },
						{ "", "" },
					},
		true);
	// One run as a user runs it.
	EvalRun run = RunEval("2 + 3 * 4");
	EXPECT_EQ(run.fStatus, 0);
	EXPECT_EQ(run.fOutput, "20");
}

TEST(EvalTool, ErrorsAreReportedWithTheirNumber)
{
	ExpectEvalCases({
						{ "\"a\" = 1", "qzlang: error 15: The value cannot be converted.\nerror 15" },
						{ "1 + + 2", "qzlang: error 50: Two operators follow each other: a value is missing between them.\nerror 50" },
						{ "\"abc\"[[4]]", "qzlang: error 53: The index is out of range.\nerror 53" },
						{ "\"abc\"[[0]]", "qzlang: error 53: The index is out of range.\nerror 53" },
						{ "(1 + 2) := 3", "qzlang: error 49: An assignment (:=) cannot be used inside an expression.\nerror 49" },
						{ "boolean_true + 1", "qzlang: error 15: The value cannot be converted.\nerror 15" },
					},
		false);
	EvalRun run = RunEval("1 + + 2");
	EXPECT_NE(run.fStatus, 0);
	EXPECT_EQ(run.fOutput, "qzlang: error 50: Two operators follow each other: a value is missing between them.\nerror 50");
}

TEST(EvalTool, MacTextsAreCutAtTheTextHandleLimit)
{
	EvalRun run = RunEval("(\"a\" * 31999) + \"bcd\"", "--mac");
	EXPECT_EQ(run.fStatus, 0);
	EXPECT_EQ(run.fOutput.size(), 32000u);
	EXPECT_EQ(run.fOutput.substr(run.fOutput.size() - 3), "aab");
	run = RunEval("(\"a\" * 31999) + \"bcd\"");
	EXPECT_EQ(run.fOutput.size(), 32002u) << "Unicode texts have no such limit";
}

TEST(EvalTool, DeepNestingEndsInTheStackError)
{
	std::string nested = std::string(8000, '(') + "1" + std::string(8000, ')');
	// A small stack, so that the check is reached long before the tokens' size limit.
	EvalRun run = RunEval(nested, "", "ulimit -s 1024; ");
	EXPECT_NE(run.fStatus, 0);
	EXPECT_EQ(run.fOutput, "qzlang: error -9996: The stack is full: methods call each other too deeply. Look for a method that calls itself without end.\nerror -9996");
	EXPECT_EQ(RunEval("((((1))))").fOutput, "1");
}
