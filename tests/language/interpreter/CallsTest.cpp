// Command and project method calls from interpreted code: argument matching against the
// syntax, the errors with the item codes tried, and method arguments and results.

#include "EvalHarness.h"

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/calculLink.h"
#include "language/tokens/TokenFormat.h"
#include "language/values/LanguageConversions.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

struct Calls : ::testing::Test {
	EvalHarness fHarness;
	void SetUp() override
	{
		fHarness.SetLong("count", 4);
		fHarness.SetText("word", "hello");
	}
};

}	// namespace

TEST_F(Calls, ArgumentsMatchTheSyntaxNodes)
{
	struct CallCase {
		const char* fLine;
		std::vector<int> fKinds;	// what the command received (256 + kind for a reference)
	};
	const CallCase cases[] = {
		{ "test_sum(1; 2)", { lkReal, lkReal } },
		{ "test_sum(count)", { lkLongInteger } },
		{ "test_show(\"a\" + word)", { lkUnicodeText } },
		{ "test_echo(count > 2)", { lkBoolean } },
		{ "test_var(count; 1 + 1)", { 256 + 9, lkReal } },
		{ "test_var(word)", { 256 + 9 } },
		{ "test_none", {} },
		{ "test_compare(1; >; 2)", { lkReal, 256 + 0, lkReal } },
		{ "test_compare(1; <; 2)", { lkReal, 256 + 0, lkReal } },
		{ "test_list(1; \"a\"; \"b\"; \"c\")", { lkReal, lkUnicodeText, lkUnicodeText, lkUnicodeText } },
		{ "test_list(1)", { lkReal } },
		{ "test_bare", {} },
		{ "test_bare()", {} },
		{ "test_raw(1 + (2; 3))", { 256 + 34 } },
	};
	for (const CallCase& c : cases) {
		fHarness.fCalls.clear();
		EXPECT_EQ(fHarness.Execute(c.fLine), 0) << c.fLine;
		ASSERT_EQ(fHarness.fCalls.size(), 1u) << c.fLine;
		EXPECT_EQ(fHarness.fCalls[0].fKinds, c.fKinds) << c.fLine;
	}
}

TEST_F(Calls, MismatchesRaiseTheirErrorAndTheCommandDoesNotRun)
{
	struct ErrorCase {
		const char* fLine;
		int16_t fError;
		std::vector<uBYTE> fTried;	// item codes carried by error 59
	};
	const ErrorCase cases[] = {
		{ "test_show(1)", kErrorArgumentMismatch, { 3 } },
		{ "test_sum(\"a\")", kErrorArgumentMismatch, { 1 } },
		{ "test_compare(1; =; 2)", kErrorArgumentMismatch, { 24, 25 } },
		{ "test_var(1)", kErrorArgumentMismatch, { 14 } },
		{ "test_date(\"x\")", kErrorArgumentMismatch, { 5, 6 } },
		{ "test_show", kErrorNoParenthesis, {} },
		{ "test_sum(1; 2; 3)", kErrorTooManyArguments, {} },
		{ "test_bare(1)", kErrorTooManyArguments, {} },
		{ "test_none(1)", kErrorArgumentMismatch, { 0 } },
		{ "test_var(count; 1 +)", kErrorArgumentMismatch, { 10 } },	// "e" wants an expression that ends on an operand
	};
	for (const ErrorCase& c : cases) {
		fHarness.fCalls.clear();
		EXPECT_EQ(fHarness.Execute(c.fLine), c.fError) << c.fLine;
		EXPECT_TRUE(fHarness.fCalls.empty()) << c.fLine;
		if (c.fError == kErrorArgumentMismatch) {
			EXPECT_EQ(fHarness.fLastItemsTried, c.fTried) << c.fLine;
		}
	}
}

TEST_F(Calls, AtMost128ArgumentsAreCollected)
{
	std::string many = "test_list(0";
	for (int i = 0; i < 127; ++i)
		many += "; \"a\"";
	EXPECT_EQ(fHarness.Execute(many + ")"), 0);
	ASSERT_EQ(fHarness.fCalls.size(), 1u);
	EXPECT_EQ(fHarness.fCalls[0].fKinds.size(), 128u);
	fHarness.fCalls.clear();
	EXPECT_NE(fHarness.Execute(many + "; \"b\")"), 0) << "the 129th matches no node";
	EXPECT_TRUE(fHarness.fCalls.empty());
}

TEST_F(Calls, CommandResultsAreOperands)
{
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate("test_sum(2; 3) * 2", *value), 0);
	EXPECT_DOUBLE_EQ(CellReal(*value), 10);
	EXPECT_EQ(fHarness.Evaluate("test_echo(word)[[2]]", *value), 0);
	EXPECT_EQ(CellText(*value), "e");
}

TEST_F(Calls, RangeCheckingOffSkipsTheCheckingCommand)
{
	fHarness.Context()->SetRangeChecking(0);
	EXPECT_EQ(fHarness.Execute("test_show(1)"), kErrorArgumentMismatch) << "other commands still run";
	fHarness.ClearError();
	// 1129 is the checking command: with range checking off its line is dropped unread.
	MemHandle tokens = fHarness.Tokens("test_sum(\"never evaluated\"; 1; 2; 3)");
	calcblock frame(fHarness.Context(), nullptr);
	calculLink cursor(frame, tokens);
	cursor.NextToken();
	StLanguageValue result;
	fHarness.fCalls.clear();
	EXPECT_EQ(CallCommandWithTokens(1129, *result, frame, cursor), 0);
	EXPECT_EQ(cursor.NextToken()[0], TokenEnd);
	EXPECT_TRUE(fHarness.fCalls.empty());
}

TEST_F(Calls, ProjectMethodsReceiveEveryArgumentAndGiveTheirResult)
{
	std::vector<double> received;
	fHarness.fMethods["sum_all"] = [&](int32_t inCount, LanguageValue* ioCells) -> int16_t {
		received.clear();
		double sum = 0;
		for (int32_t i = 1; i <= inCount; ++i) {
			received.push_back(CellReal(ioCells[i]));
			sum += CellReal(ioCells[i]);
		}
		ioCells[0].fKind = lkReal;
		CellSet<double>(&ioCells[0], 2, sum);
		return 0;
	};
	std::string call = "sum_all(1";
	for (int i = 2; i <= 25; ++i)
		call += "; " + std::to_string(i);
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate(call + ")", *value), 0);
	EXPECT_EQ(received.size(), 25u);
	EXPECT_DOUBLE_EQ(received.back(), 25);
	EXPECT_DOUBLE_EQ(CellReal(*value), 325);

	fHarness.fMethods["no_result"] = [&](int32_t, LanguageValue*) -> int16_t { return 0; };
	EXPECT_EQ(fHarness.Evaluate("no_result", *value), 0);
	EXPECT_EQ(value->fKind, lkUndefined);

	fHarness.fMethods["fails"] = [&](int32_t, LanguageValue* ioCells) -> int16_t {
		ioCells[0].fKind = lkLongInteger;
		CellSet<int32_t>(&ioCells[0], 2, 5);
		return 17;
	};
	EXPECT_EQ(fHarness.Evaluate("fails + 1", *value), 17) << "the method's code becomes the error code";

	EXPECT_EQ(fHarness.Evaluate("twice(1)", *value), kErrorNoMethod) << "a method the database does not have";
}

TEST_F(Calls, NullArgumentsOfMethodsAreRefused)
{
	LanguageValue null;
	null.fKind = lkNull;
	null.fUnused = 0;
	fHarness.SetCell("nothing", null);
	int runs = 0;
	fHarness.fMethods["twice"] = [&](int32_t, LanguageValue*) -> int16_t {
		++runs;
		return 0;
	};
	StLanguageValue value;
	EXPECT_EQ(fHarness.Evaluate("twice(nothing)", *value), kErrorNoValue);
	EXPECT_EQ(runs, 0);
}
