// The compiled runner goes on past the lines that do nothing (comments, End if, End case, an
// Else's jump, a Case branch reached after the branch before it ran): what it runs, the line
// an error is noted at, where a stop is seen and how often it yields stay the walk's.

#include "InterpretedHarness.h"
#include "LookingScheduler.h"
#include "WalkAgreement.h"

#include "language/interpreter/compiled/CompiledMethod.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "platform/base/IFiberScheduler.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Nested blocks whose bodies are empty or end in lines that do nothing, in loops of each kind:
// the values, and the errors of the lines reached past them noted with their line.
TEST(CompiledLineFollow, BlocksEndingInLinesThatDoNothing)
{
	qztest::ExpectWalkAndCompiledAgree("qz_line_follow_blocks", {
		// If/Else, both bodies ending in a nested block's end, the loop's first line a comment.
		{ "$s:=0\nFor ($i;1;6)\n// first\nIf ($i%2=0)\nIf ($i>3)\n$s:=$s+100\nEnd if\nElse\nCase of\n: ($i=1)\n$s:=$s+1\n: ($i=3)\nElse\n$s:=$s+10\nEnd case\nEnd if\n// last\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=211" } },
		// Empty bodies everywhere: only the conditions and the loop run.
		{ "$n:=0\n$i:=0\nWhile ($i<5)\n$i:=$i+1\nIf ($i=2)\nElse\nEnd if\nCase of\n: ($i=1)\n: ($i=2)\nElse\nEnd case\nIf ($i>10)\nEnd if\nEnd while\n<>lines:=<>lines+value_to_text($i)", { "<>lines=5" } },
		// A Case whose last branch body is empty, with no Else: the branch before it jumps past.
		{ "$t:=\"\"\nRepeat\n$t:=$t+\"x\"\nCase of\n: (text_length($t)=1)\n$t:=$t+\"a\"\n: (text_length($t)=3)\nEnd case\n// after\nUntil (text_length($t)>5)\n<>lines:=<>lines+$t", { "<>lines=xaxxxx" } },
		// A taken branch's last line then the next branch, End case and End if before End for.
		{ "$s:=0\nFor ($i;1;4)\nIf ($i#0)\nCase of\n: ($i=1)\n$s:=$s+1\n: ($i=2)\n$s:=$s+2\nEnd case\nEnd if\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=3" } },
		// An error on the line reached past End case and End if, noted at its own line (the
		// harness puts two lines first).
		{ "$s:=0\nFor ($i;1;3)\nIf ($i>1)\nCase of\n: ($i=2)\n$s:=$s+1\nElse\n$s:=$s+2\nEnd case\nEnd if\n// then\n$s:=$s+$undefined\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=14:15 14:15 14:15 3", "Error line=14" } },
		// An error on the line an Else's jump lands on.
		{ "$s:=0\nFor ($i;1;2)\nIf ($i=1)\n$s:=$s+1\nElse\n$s:=$s+2\nEnd if\n\n$y:=$s+$undefined\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=11:15 11:15 3" } },
		// The error in a branch's condition: the Case of goes on at its next branch, whose body
		// is empty, and on past End case.
		{ "$s:=0\nFor ($i;1;3)\nCase of\n: ($i=$undefined)\n$s:=$s+100\n: ($i=2)\n: ($i>0)\n$s:=$s+1\nEnd case\n// end\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=6:15 6:15 6:15 2", "Error formula=: ($i=$undefined)" } },
		// A line whose operand changes kind between its runs, reached past an End if.
		{ "$v:=0\n$t:=\"\"\nFor ($i;1;4)\nIf ($i%2=0)\n$v:=\"a\"\nElse\n$v:=$i\nEnd if\n// either\n$t:=$t+value_to_text($v+$v)\nEnd for\n<>lines:=<>lines+$t", { "<>lines=2aa6aa" } },
		// The method's first lines and last lines do nothing.
		{ "// begins\n\n$s:=1\nIf ($s=1)\n$s:=2\nEnd if\n<>lines:=<>lines+value_to_text($s)\n// ends\nEnd if", { "<>lines=2" } },
	});
}

// While loops of comparisons, which their End while tests again itself: the turns, the exits
// (at once, nested, after a jump past lines that do nothing), and the conditions the numbers do
// not answer there (a variable become a text, an element past the array's end, a real within
// the precision) left to the While's own line, its errors noted there as in the walk.
TEST(CompiledLineFollow, WhileLoopsTestedAtTheirEnd)
{
	qztest::ExpectWalkAndCompiledAgree("qz_line_follow_while", {
		// An insertion sort: an element compared with a variable, and a variable with a constant.
		{ "array_declare_long($a;12)\nFor ($i;1;12)\n$a{$i}:=($i*7919)%23\nEnd for\nFor ($i;2;12)\n$v:=$a{$i}\n$j:=$i-1\nWhile ($j>0) & ($a{$j}>$v)\n$a{$j+1}:=$a{$j}\n$j:=$j-1\nEnd while\n$a{$j+1}:=$v\nEnd for\n$t:=\"\"\nFor ($i;1;12)\n$t:=$t+value_to_text($a{$i})+\",\"\nEnd for\n<>lines:=<>lines+$t", { "<>lines=1,3,5,7,8,10,12,14,15,17,19,21," } },
		// Nested loops, the inner one false at once on some turns, one body ending in an End if.
		{ "$n:=0\n$i:=0\nWhile ($i<4)\n$i:=$i+1\n$j:=$i\nWhile ($j<3) | ($j=5)\n$j:=$j+1\n$n:=$n+1\nIf ($j>100)\nEnd if\nEnd while\nEnd while\n$k:=9\nWhile ($k<5)\n$n:=$n+100\nEnd while\n<>lines:=<>lines+value_to_text($n)+\" \"+value_to_text($j)", { "<>lines=3 4" } },
		// The variable becomes a text in the loop: the While's line compares it, and raises there.
		{ "$x:=0\n$n:=0\nWhile ($x<3)\n$n:=$n+1\n$x:=$x+1\nIf ($x=2)\n$x:=\"a\"\nEnd if\nEnd while\n<>lines:=<>lines+value_to_text($n)" },
		// An element past the array's end.
		{ "array_declare_long($a;3)\n$a{1}:=5\n$a{2}:=6\n$a{3}:=7\n$j:=1\nWhile ($a{$j}>0)\n$j:=$j+1\nEnd while\n<>lines:=<>lines+value_to_text($j)" },
		// Reals compared within the precision: a tenth added ten times equals 1.
		{ "$r:=0\n$n:=0\nWhile ($r#1) & ($n<20)\n$r:=$r+0.1\n$n:=$n+1\nEnd while\n<>lines:=<>lines+value_to_text($n)", { "<>lines=10" } },
	});
}

// Without an error method the first error ends the run on its line, past lines that do nothing.
TEST(CompiledLineFollow, AnErrorPastLinesThatDoNothingEndsTheRun)
{
	qztest::ExpectSameListingBothWays("qz_line_follow_bare", "b", {
		"$s:=0\nFor ($i;1;3)\nCase of\n: ($i=1)\n$s:=$s+1\n: ($i=2)\n$s:=$s+2\nEnd case\n// next\n$s:=$s/($i-2)\nEnd for",
		"$s:=0\nIf ($s=0)\nElse\nEnd if\n\n$s:=$undefined\n$s:=5",
	});
}

// A For whose bounds are no numbers hands the run over to the walk: the lines after it, past
// lines that do nothing, are the walk's, errors noted at their lines.
TEST(CompiledLineFollow, LinesAfterAHandOverToTheWalk)
{
	qztest::ExpectWalkAndCompiledAgree("qz_line_follow_handover", {
		{ "$e:=\"3\"\n$s:=0\nFor ($i;1;$e)\n$s:=$s+$i\nIf ($s>0)\nEnd if\nEnd for\n// then\n$s:=$s+$undefined\n<>lines:=<>lines+value_to_text($s)", {} },
		{ "$s:=0\nFor ($k;1;2)\nFor ($i;1;True)\n$s:=$s+1\nIf ($s>5)\n$s:=$undefined\nEnd if\nEnd for\n\nEnd for\n// after\n<>lines:=<>lines+value_to_text($s)", {} },
	});
}

namespace {

class CompiledLineFollowTest : public InterpretedTest {
protected:
	void SetUp() override
	{
		InterpretedTest::SetUp();
		fPrevious = ulmo::VRefPtr<ulmo::IFiberScheduler>(ulmo::VTaskMgr::Get()->RetainFiberScheduler(), false);
		fScheduler = ulmo::VRefPtr<qztest::LookingScheduler>(new qztest::LookingScheduler, false);
		ASSERT_TRUE(ulmo::VTaskMgr::Get()->SetFiberScheduler(fScheduler.Get()));
	}
	void TearDown() override
	{
		ulmo::VTaskMgr::Get()->SetFiberScheduler(fPrevious.Get());
		sHook = nullptr;
		SetMethodCompilationEnabled(true);
		InterpretedTest::TearDown();
	}
	// The run's code and named locals, walked then compiled, each after inPrepare.
	std::vector<std::string> WalkedAndCompiled(const std::string& inText, const std::vector<std::string>& inLocals, const std::function<void()>& inPrepare)
	{
		std::vector<std::string> outcomes;
		for (bool compiledRun : { false, true }) {
			SetMethodCompilationEnabled(compiledRun);
			inPrepare();
			std::string outcome = std::to_string(Run(inText));
			for (const std::string& name : inLocals)
				outcome += " " + name + "=" + Local(name);
			outcomes.push_back(outcome);
			if (fContext->IsAborting())
				fContext->EndAbort();
			if (fContext->IsAborting())
				fContext->ResetProcessState();
		}
		EXPECT_EQ(outcomes[1], outcomes[0]);
		return outcomes;
	}
	// The yields of the walked run and of the compiled run, each yielding at every chance it
	// takes, checked against the lines a run goes through: at least one a pacer budget of lines
	// (a yield may come a few passed lines late).
	void ExpectYieldsEvery(const std::string& inText, const std::string& inLocal, int inLines)
	{
		std::vector<int> yields;
		int runs = 0;
		WalkedAndCompiled(inText, { inLocal }, [&] {
			if (runs++ > 0)
				yields.push_back(fScheduler->fYields);
			fScheduler->fEvery = 1;
			fScheduler->fYields = 0;
		});
		yields.push_back(fScheduler->fYields);
		for (int count : yields)
			EXPECT_GE(count, inLines / (ulmo::VYieldPacer::kStepsPerYield + 4)) << yields[0] << " " << yields[1];
	}

	ulmo::VRefPtr<ulmo::IFiberScheduler> fPrevious;
	ulmo::VRefPtr<qztest::LookingScheduler> fScheduler;
};

} // namespace

// A stop asked by a command is seen after the command's line, though lines that do nothing
// follow it; one asked before the run (a latched abort) after its first line that looks,
// past those that do nothing.
TEST_F(CompiledLineFollowTest, StopsAreSeenAfterTheLineThatAsked)
{
	struct Case {
		const char* fText;
		bool fLatched; // a latched abort before the run, else a stop asked by the hook's command
		const char* fOutcome; // the walk's
	};
	const Case cases[] = {
		{ "$n:=0\n$m:=0\nFor ($i;1;3)\nIf ($i=2)\nalert_show(\"x\")\nEnd if\n// c\n$n:=$n+1\nEnd for\n$m:=1", false, " n=1 m=0" },
		{ "$n:=0\n$m:=0\nFor ($i;1;3)\nCase of\n: ($i=2)\nalert_show(\"x\")\n: ($i=3)\n$n:=$n+10\nEnd case\n$n:=$n+1\nEnd for\n$m:=1", false, " n=1 m=0" },
		{ "// first\n$n:=1\n$m:=2", true, " n=1 m=<none>" },
		{ "\nIf (True)\nEnd if\n$n:=1\n$m:=2", true, " n=<none> m=<none>" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		const std::vector<std::string> outcomes = WalkedAndCompiled(c.fText, { "n", "m" }, [&] {
			sHook = [](CommandCallBlock& ioBlock) { ioBlock.frame->SetStopRequested(true); };
			if (c.fLatched) {
				fContext->BeginAbort(true);
				fContext->EndAbort();
			}
		});
		EXPECT_NE(outcomes[0].substr(0, 2), "0 ");
		EXPECT_EQ(outcomes[0].substr(outcomes[0].find(' ')), c.fOutcome);
	}
}

// A While tested again at its End while counts as the line it is toward the yields.
TEST_F(CompiledLineFollowTest, WhileLinesTestedAtTheirEndCountTowardTheYields)
{
	const int turns = 6000;
	const int linesATurn = 3; // the While, the assignment, the End while
	const std::string text = "$i:=0\nWhile ($i<" + std::to_string(turns) + ")\n$i:=$i+1\nEnd while";
	ExpectYieldsEvery(text, "i", turns * linesATurn);
}

// The lines passed count toward the yields as the lines they are: a loop whose body is mostly
// lines that do nothing yields about once every pacer budget of lines, passed or run (a
// yield may come a few passed lines late).
TEST_F(CompiledLineFollowTest, LinesPassedCountTowardTheYields)
{
	// A group runs its comment, its If and its Else (true) or its End if (false).
	std::string body;
	for (int n = 0; n < 6; ++n)
		body += n % 2 ? "// nothing\nIf ($s>0)\nElse\nEnd if\n" : "// nothing\nIf ($s<0)\nElse\nEnd if\n";
	const int turns = 3000;
	const int linesATurn = 2 + 6 * 3; // with the End for and the assignment
	const std::string text = "$s:=0\nFor ($i;1;" + std::to_string(turns) + ")\n$s:=$s+1\n" + body + "End for";
	ExpectYieldsEvery(text, "s", turns * linesATurn);
}

// An insert past the last element and the store at the new count after it, run as one append,
// count toward the yields as the two lines they are (and the lines the store's follow passes).
TEST_F(CompiledLineFollowTest, AppendedPairsCountTowardTheYields)
{
	const int turns = 6000;
	const int linesATurn = 5; // the If, the insert, the store, the End if passed, the End for
	const std::string text = "array_declare_text($a;0)\n$w:=\"w\"\nFor ($i;1;" + std::to_string(turns) +
		")\nIf ($i>0)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\nEnd if\nEnd for\n$n:=array_size($a)";
	ExpectYieldsEvery(text, "n", turns * linesATurn);
}

// A callee's first lines declaring its locals count toward the yields as the lines they are,
// though a call whose locals are new makes them at its start and runs past the lines (a yield
// they make due comes after them).
TEST_F(CompiledLineFollowTest, DeclarationsACalleeStartsWithCountTowardTheYields)
{
	std::string declarations;
	for (int n = 0; n < 3; ++n)
		declarations += "variable_declare_" + std::string(n % 2 ? "text" : "real") + "($v" + std::to_string(n) + ")\n// nothing\n";
	fDatabase.AddMethod(ulmo::VString("Declares"));
	fDb.AddMethodText("Declares", declarations + "$0:=$v0+1");
	const int turns = 4000;
	const int linesATurn = 2 + 3 * 2 + 1; // the call's line and the End for, the callee's lines
	const std::string text = "$s:=0\nFor ($i;1;" + std::to_string(turns) + ")\n$s:=$s+Declares\nEnd for";
	ExpectYieldsEvery(text, "s", turns * linesATurn);
}
