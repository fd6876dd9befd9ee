// qzlang eval run as a user runs it: the value of an expression, or "error N".

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

using qztest::Quote;

struct EvalRun {
	int fStatus = -1;
	std::string fOutput;
};

EvalRun RunEval(const std::string& inExpression, const std::string& inOptions = "", const std::string& inPrefix = "")
{
	EvalRun run;
	std::string command = inPrefix + "'" + QZ_QZLANG_PATH + "' " + inOptions + " eval " + Quote(inExpression) + " 2>&1";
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

}	// namespace

TEST(EvalTool, ExpressionsAndTheirValues)
{
	struct Case {
		const char* fExpression;
		const char* fOutput;
	};
	const Case cases[] = {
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
	};
	for (const Case& c : cases) {
		EvalRun run = RunEval(c.fExpression);
		EXPECT_EQ(run.fStatus, 0) << c.fExpression;
		EXPECT_EQ(run.fOutput, c.fOutput) << c.fExpression;
	}
}

TEST(EvalTool, ErrorsAreReportedWithTheirNumber)
{
	struct Case {
		const char* fExpression;
		const char* fOutput;
	};
	const Case cases[] = {
		{ "\"a\" = 1", "error 15" },
		{ "1 + + 2", "error 50" },
		{ "\"abc\"[[4]]", "error 53" },
		{ "\"abc\"[[0]]", "error 53" },
		{ "(1 + 2) := 3", "error 49" },
		{ "boolean_true + 1", "error 15" },
	};
	for (const Case& c : cases) {
		EvalRun run = RunEval(c.fExpression);
		EXPECT_NE(run.fStatus, 0) << c.fExpression;
		EXPECT_EQ(run.fOutput, c.fOutput) << c.fExpression;
	}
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
	EXPECT_EQ(run.fOutput, "error -9996");
	EXPECT_EQ(RunEval("((((1))))").fOutput, "1");
}
