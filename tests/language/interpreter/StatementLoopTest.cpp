// The statement loop in-process: the errors of malformed or ill-typed control statements,
// the SQL block, stop requests and aborts.

#include "InterpretedHarness.h"

#include "language/interpreter/Evaluate.h"
#include "language/interpreter/StatementLoop.h"
#include "language/interpreter/calcblock.h"
#include "platform/base/VTask.h"

#include <string>

using ulmo::VString;

namespace {

class StatementLoopTest : public InterpretedTest {};

} // namespace

TEST_F(StatementLoopTest, ControlStatementErrorsStopTheRunOnTheirLine)
{
	struct Case {
		const char* fText;
		int16_t fError;
	};
	// $before is set by the line before the failing statement, $after never.
	const Case cases[] = {
		{ "$before:=1\nFor (1;1;2)\n$after:=1\nEnd for", kErrorNotAssignable },
		{ "$before:=1\nFor each ($v)\n$after:=1\nEnd for each", kErrorNotAssignable },
		{ "$before:=1\nFor each (1;object_new())\n$after:=1\nEnd for each", kErrorNotAssignable },
		{ "$before:=1\n$x:=5\nFor each ($v;$x)\n$after:=1\nEnd for each", kErrorNotIterable },
		{ "$before:=1\nFor each ($v;object_new(\"a\";1))\n$after:=1", kErrorNoEndForEach },
		{ "$before:=1\nFor ($i;1;2)\n$after:=1", kErrorNoEndFor },
		{ "$before:=1\nIf (1)\n$after:=1\nEnd if", kErrorBooleanExpected },
		{ "$before:=1\nWhile (\"yes\")\n$after:=1\nEnd while\n$after:=1", kErrorBooleanExpected },
		{ "$before:=1\nCase of\n: (2)\n$after:=1\nEnd case", kErrorBooleanExpected },
		{ "$before:=1\nRepeat\nUntil (3)\n$after:=1", kErrorBooleanExpected },
		{ "$before:=1\nFor each ($v;object_new(\"a\";1)) While (7)\n$after:=1\nEnd for each", kErrorBooleanExpected },
		{ "$before:=1\nFor each ($v;object_new(\"a\";1;\"b\";2)) Until (7)\nEnd for each\n$after:=1", kErrorBooleanExpected },
		{ "$before:=1\nEnd use\n$after:=1", kErrorEndUseWithoutUse },
		{ "$before:=1\nUse (object_new())\n$after:=1\nEnd use", kErrorNotShared },
		// For headers with no meaning.
		{ "$before:=1\nFor\n$after:=1\nEnd for", kErrorNotAssignable },
		{ "$before:=1\nFor ($i)\n$after:=1\nEnd for", kErrorNotAssignable },
		{ "$before:=1\nFor ($i>\n$after:=1\nEnd for", kErrorNotAssignable },
		{ "$before:=1\nFor ($i;1)\n$after:=1\nEnd for", kErrorNotAssignable },
		{ "$before:=1\nFor ($i;1;3;1;9)\n$after:=1\nEnd for", kErrorNotAssignable },
		{ "$before:=1\nFor ($i;;1;$1)\n$after:=1\nEnd for", kErrorNumberExpected },
		{ "$before:=1\nFor ($j;$i;2)\n$after:=1\nEnd for", kErrorNumberExpected },
		{ "$before:=1\nFor ($i;u;3)\n$after:=1\nEnd for", kErrorNumberExpected },
		{ "$before:=1\nFor ($i;\"1\";3)\n$after:=1\nEnd for", kErrorNumberExpected },
		{ "$before:=1\nFor ($i;1;\"3\")\n$after:=1\nEnd for", kErrorNumberExpected },
		{ "$before:=1\nFor ($i;1;3;)\n$after:=1\nEnd for", kErrorNumberExpected },
		// A Repeat without its Until, as a For without its End for.
		{ "$before:=1\nRepeat\n$after:=1", kErrorNoUntil },
		{ "$before:=1\nRepeat\n$after:=1\nEnd for", kErrorNoUntil },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(Run(c.fText), c.fError);
		EXPECT_EQ(Local("before"), "1");
		EXPECT_EQ(Local("after"), "<none>");
	}
}

TEST_F(StatementLoopTest, LoopEndsOfAnotherKindFailAfterOnePass)
{
	// Going back to a loop of another kind would open it again on every turn.
	const char* const texts[] = {
		"$n:=0\nRepeat\n$n:=$n+1\nEnd for\nUntil ($n>3)",
		"$n:=0\nRepeat\n$n:=$n+1\nEnd while\nUntil ($n>3)",
		"$n:=0\nWhile ($n<3)\n$n:=$n+1\nUntil (1=1)\nEnd while",
		"$n:=0\nWhile ($n<3)\n$n:=$n+1\nEnd for each\nEnd while",
		"$n:=0\nFor ($i;1;3)\n$n:=$n+1\nEnd while\nEnd for",
		"$n:=0\nFor each ($v;object_new(\"a\";1;\"b\";2))\n$n:=$n+1\nEnd for\nEnd for each",
	};
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		EXPECT_EQ(Run(text), kErrorLoopEndMismatch);
		EXPECT_EQ(Local("n"), "1");
	}
	// The body made the loop variable something that cannot be stepped.
	EXPECT_EQ(Run("$n:=0\nFor ($i;1;3)\n$n:=$n+1\n$i:=\"x\"\nEnd for"), kErrorWrongKind);
	EXPECT_EQ(Local("n"), "1");
}

TEST_F(StatementLoopTest, BlockEndsWithoutTheirOpeningEndTheRunQuietly)
{
	// An end statement at depth 0, and a false If whose End if is missing.
	const char* const texts[] = {
		"$before:=1\nEnd while\n$after:=1",
		"$before:=1\nUntil (1=1)\n$after:=1",
		"$before:=1\nEnd for\n$after:=1",
		"$before:=1\nEnd for each\n$after:=1",
		"$before:=1\nIf (1=0)\n$after:=1",
	};
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		EXPECT_EQ(Run(text), 0);
		EXPECT_EQ(Local("before"), "1");
		EXPECT_EQ(Local("after"), "<none>");
	}
}

TEST_F(StatementLoopTest, ForBoundsAndSteps)
{
	struct Case {
		const char* fHeader;
		const char* fRuns;
		const char* fLast;
	};
	const Case cases[] = {
		{ "($i;1;3)", "3", "4" },
		{ "($i;1;1.0000001)", "1", "2" },
		{ "($i;3;1;0-1)", "3", "0" },
		{ "($i;1;0)", "0", "1" },
		{ "($i;0;1;0.25)", "5", "1.25" },
		{ "($i;1;3.0000005)", "3", "4" },
		// A long loop variable stops at the largest long rather than wrapping below the end.
		{ "($i;0x7FFFFFFD;0x7FFFFFFF)", "3", "2147483647" },
		{ "($i;0x7FFFFFFD;0x7FFFFFFF;2)", "2", "2147483647" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fHeader);
		std::string text = std::string("$runs:=0\nFor ") + c.fHeader + "\n$runs:=$runs+1\nEnd for";
		EXPECT_EQ(Run(text), 0);
		EXPECT_EQ(Local("runs"), c.fRuns);
		EXPECT_EQ(Local("i"), c.fLast);
	}
	// Step 0, or a step a long variable rounds to 0: the loop runs until the body moves the
	// variable past the end.
	EXPECT_EQ(Run("$runs:=0\nFor ($i;1;3;0)\n$runs:=$runs+1\nIf ($runs=4)\n$i:=10\nEnd if\nEnd for"), 0);
	EXPECT_EQ(Local("runs"), "4");
	EXPECT_EQ(Run("$runs:=0\nFor ($i;0x1;0x3;0.4)\n$runs:=$runs+1\nIf ($runs=2)\n$i:=$i+5\nEnd if\nEnd for"), 0);
	EXPECT_EQ(Local("runs"), "2");
}

TEST_F(StatementLoopTest, CaseOfTakesTheFirstTrueBranchOnly)
{
	const char* text =
		"$x:=2\n$taken:=0\n"
		"Case of\n"
		": ($x=1)\n$taken:=1\n"
		": ($x=2)\n$taken:=2\n"
		"Case of\n: (1=1)\n$inner:=1\nEnd case\n"
		": ($x>1)\n$taken:=3\n"
		"Else\n$taken:=4\n"
		"End case\n$after:=1";
	EXPECT_EQ(Run(text), 0);
	EXPECT_EQ(Local("taken"), "2");
	EXPECT_EQ(Local("inner"), "1");
	EXPECT_EQ(Local("after"), "1");
}

TEST_F(StatementLoopTest, SqlBlockTextReachesTheCommandAsOneText)
{
	// The text lines are passed as a text, never run as code: the quotes, the "+" and the
	// variable name stay as they are.
	const char* text =
		"$name:=\"not this\"\n"
		"sql_block_begin\n"
		"SELECT a FROM t\n"
		"WHERE b = \"x\" + $name\n"
		"sql_block_end\n"
		"$after:=1";
	EXPECT_EQ(Run(text), 0);
	EXPECT_EQ(sSqlBegins, 1);
	EXPECT_EQ(sSqlEnds, 1);
	ASSERT_EQ(sSqlTexts.size(), 1u);
	EXPECT_EQ(sSqlTexts[0], "SELECT a FROM t\rWHERE b = \"x\" + $name");
	EXPECT_EQ(Local("after"), "1");
}

TEST_F(StatementLoopTest, StopRequestAndAbortEndTheRunAfterTheStatement)
{
	sHook = [](CommandCallBlock& ioBlock) { ioBlock.frame->SetStopRequested(true); };
	EXPECT_EQ(Run("$before:=1\nalert_show(\"stop\")\n$after:=1"), kErrorStopRequested);
	EXPECT_EQ(Local("before"), "1");
	EXPECT_EQ(Local("after"), "<none>");

	// Inside a loop too: the condition line checks after its evaluation.
	sHook = [this](CommandCallBlock&) { fContext->BeginAbort(false); };
	EXPECT_EQ(Run("$n:=0\nWhile (1=1)\n$n:=$n+1\nalert_show(\"abort\")\nEnd while"), kErrorAborted);
	EXPECT_EQ(Local("n"), "1");
	fContext->EndAbort();
}

TEST_F(StatementLoopTest, ForEachIteratesObjectValuesAndChecksUntilAfterEachStep)
{
	const char* text =
		"$o:=object_new(\"a\";1;\"b\";2;\"c\";3)\n$sum:=0\n$steps:=0\n"
		"For each ($v;$o) Until ($steps>=0)\n$steps:=$steps+1\n$sum:=$sum+$v\nEnd for each";
	// The Until condition is already true before the first step, yet one step runs.
	EXPECT_EQ(Run(text), 0);
	EXPECT_EQ(Local("steps"), "1");
	EXPECT_EQ(Local("sum"), "1");

	EXPECT_EQ(Run("$o:=object_new(\"a\";1;\"b\";2;\"c\";3)\n$sum:=0\nFor each ($v;$o;1)\n$sum:=$sum*10+$v\nEnd for each"), 0);
	EXPECT_EQ(Local("sum"), "23");
}

TEST_F(StatementLoopTest, ForBoundsMayHoldCallsWithSeveralParameters)
{
	// The separators inside the call's parentheses do not end the bound.
	fDatabase.AddMethod(VString("Add"));
	fDb.AddMethodText("Add", "$0:=$1+$2");
	EXPECT_EQ(Run("$runs:=0\nFor ($i;Add(0;1);Add(1;2);Add(1;0))\n$runs:=$runs+1\nEnd for"), 0);
	EXPECT_EQ(Local("runs"), "3");
}

TEST_F(StatementLoopTest, DeepRecursionEndsWithTheStackErrorOnTheSmallestStacks)
{
	// Recursion through an expression, through a statement line and under an error method,
	// each in a fiber with the smallest stack a task can have and a few larger ones: the
	// stack check ends it with its error, never by running off the stack.
	fDatabase.AddMethod(VString("Deeper"));
	fDb.AddMethodText("Deeper", "<>depth:=$1\n$0:=Deeper($1+1)");
	fDatabase.AddMethod(VString("Down"));
	fDb.AddMethodText("Down", "<>depth:=<>depth+1\nIf (<>depth>0)\nDown\nEnd if");
	fDatabase.AddMethod(VString("Caught"));
	fDb.AddMethodText("Caught", "<>caught:=<>caught+1");
	struct Case {
		const char* fText;
		bool fCaught;
	};
	const Case cases[] = {
		{ "<>depth:=0\n$r:=Deeper(1)", false },
		{ "<>depth:=0\nDown", false },
		{ "<>depth:=0\n<>caught:=0\n$r:=Deeper(1)", true },
	};
	for (ulmo::VSize stack : { ulmo::VSize(0), ulmo::VSize(32 * 1024), ulmo::VSize(64 * 1024), ulmo::VSize(256 * 1024) }) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::to_string(stack) + " bytes: " + c.fText);
			int16_t code = 0;
			fContext->SetErrorMethodName(VString(c.fCaught ? "Caught" : ""));
			fContext->SetCatchErrors(c.fCaught ? 1 : 0);
			ulmo::VRefPtr<ulmo::VTask> fiber(new ulmo::VTask(stack, ulmo::eTaskStyleFiber, [&](ulmo::VTask*) -> ulmo::sLONG {
				code = Run(c.fText);
				return 0;
			}),
				false);
			ASSERT_TRUE(fiber->Run());
			ASSERT_TRUE(fiber->WaitForDeath(60000));
			// Under an error method the failing level's line is skipped and the callers go on.
			EXPECT_EQ(code, c.fCaught ? 0 : kErrorStackOverflow);
		}
	}
	fContext->SetCatchErrors(0);
}
