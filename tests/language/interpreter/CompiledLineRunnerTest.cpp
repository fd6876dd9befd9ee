// The compiled line runner's own work between lines: where a stop or an abort is seen, what a
// yield lets go, errors of the plain lines with and without an error method, and variables
// removed by a command while a loop of plain lines reads them. Each case as the walk has it.

#include "InterpretedHarness.h"
#include "LookingScheduler.h"
#include "WalkAgreement.h"

#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/compiled/CompiledMethod.h"
#include "platform/base/IFiberScheduler.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class CompiledLineRunnerTest : public InterpretedTest {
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
		SetMethodCompilationEnabled(true);
		InterpretedTest::TearDown();
	}
	void AddMethod(const std::string& inName, const std::string& inText)
	{
		fDatabase.AddMethod(ulmo::VString(inName.c_str()));
		fDb.AddMethodText(inName, inText);
	}
	// What a run ends with: its code and the named locals.
	struct Outcome {
		int16_t fCode = 0;
		std::vector<std::string> fLocals;
		bool operator==(const Outcome&) const = default;
	};
	Outcome RunAndRead(const std::string& inText, const std::vector<std::string>& inLocals)
	{
		Outcome out;
		out.fCode = Run(inText);
		for (const std::string& name : inLocals)
			out.fLocals.push_back(name + "=" + Local(name));
		return out;
	}
	// The text walked, then compiled (each after inPrepare): the same outcome both ways.
	// inSameLocals: the locals too (not where a yield's place decides them).
	Outcome WalkedAndCompiled(const std::string& inText, const std::vector<std::string>& inLocals, const std::function<void()>& inPrepare, bool inSameLocals = true)
	{
		Outcome walked, compiled;
		for (bool compiledRun : { false, true }) {
			SetMethodCompilationEnabled(compiledRun);
			inPrepare();
			(compiledRun ? compiled : walked) = RunAndRead(inText, inLocals);
			// For the next run; a latched abort goes with the process's state.
			if (fContext->IsAborting())
				fContext->EndAbort();
			if (fContext->IsAborting())
				fContext->ResetProcessState();
		}
		sHook = nullptr;
		fScheduler->fLook = nullptr;
		EXPECT_EQ(compiled.fCode, walked.fCode);
		if (inSameLocals) {
			EXPECT_EQ(compiled.fLocals, walked.fLocals);
		}
		fCompiled = compiled;
		return walked;
	}

	Outcome fCompiled; // WalkedAndCompiled's compiled run
	ulmo::VRefPtr<ulmo::IFiberScheduler> fPrevious;
	ulmo::VRefPtr<qztest::LookingScheduler> fScheduler;
};

enum class StopAsk { kStop, kAbort };

std::string JoinedLocals(const std::vector<std::string>& inParts)
{
	std::string out;
	for (const std::string& part : inParts)
		out += part + " ";
	return out;
}

} // namespace

// A command that asks for a stop (its frame's request) or begins an abort is followed by lines
// of numbers and conditions without calls: the run ends after the command's line, where the
// walk ends it, whether the command is a line of its own, in a condition, in a callee or in a
// loop's bounds.
TEST_F(CompiledLineRunnerTest, AStopAskedByACommandEndsTheRunAfterItsLine)
{
	AddMethod("poke", "alert_show(\"x\")\n$0:=$1+1\n$0:=$0*1");
	AddMethod("seen", "alert_show(\"x\")\n$0:=$1");
	struct Case {
		const char* fText;
		int fOnCall; // the hook's call that asks
		const char* fLeft; // the locals as the walk leaves them
	};
	const Case cases[] = {
		// A command line in a loop of number lines.
		{ "$n:=0\n$m:=0\nWhile ($n<5)\n$n:=$n+1\nIf ($n=2)\nalert_show(\"x\")\nEnd if\n$m:=$n*2\nEnd while", 1, "n=2 m=2 " },
		// In the loop's condition, the body of numbers after it.
		{ "$n:=0\n$m:=0\nWhile (($n<5) & (seen($n)>=0))\n$n:=$n+1\n$m:=$n*2\nEnd while", 3, "n=2 m=4 " },
		// Repeat ... Until with the command in its condition.
		{ "$n:=0\n$m:=0\nRepeat\n$n:=$n+1\n$m:=$n*2\nUntil (($n>5) | (seen($n)<0))", 2, "n=2 m=4 " },
		// In a callee: the caller's lines after the call are numbers.
		{ "$n:=0\n$m:=0\nFor ($i;1;5)\n$n:=poke($n)\n$m:=$n*2\nEnd for", 2, "n=1 m=2 " },
		// In the For's end bound, the body numbers.
		{ "$n:=0\n$m:=0\nFor ($i;1;3+seen($n))\n$n:=$n+1\n$m:=$n*2\nEnd for", 1, "n=0 m=0 " },
	};
	for (const StopAsk ask : { StopAsk::kStop, StopAsk::kAbort }) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(c.fText) + (ask == StopAsk::kStop ? "\n(stop)" : "\n(abort)"));
			int calls = 0;
			const Outcome walked = WalkedAndCompiled(c.fText, { "n", "m" }, [&] {
				calls = 0;
				sHook = [&, ask, c](CommandCallBlock& ioBlock) {
					if (++calls != c.fOnCall)
						return;
					if (ask == StopAsk::kStop)
						ioBlock.frame->SetStopRequested(true);
					else
						fContext->BeginAbort(false);
				};
			});
			EXPECT_NE(walked.fCode, 0);
			EXPECT_EQ(JoinedLocals(walked.fLocals), c.fLeft);
		}
	}
}

// At a yield: an abort begun there ends a loop of plain lines after the line that follows; the
// run's own frame's stop request is let go there, as the walk lets it go before each line; and
// a caller's frame asked to stop while its callee loops stops the caller after its call.
TEST_F(CompiledLineRunnerTest, WhatAYieldAsksIsSeenWhereTheWalkSeesIt)
{
	AddMethod("spin", "$0:=0\nFor ($k;1;$1)\n$0:=$0+1\nEnd for");
	const std::string loop = "$s:=0\nFor ($i;1;5000)\n$s:=$s+$i\n$t:=$s%7\nEnd for";
	struct Case {
		const char* fName;
		std::string fText;
		std::function<void()> fLook;
		bool fEnds; // the run ends early
		bool fSameLocals; // where the yield comes does not decide them
	};
	const Case cases[] = {
		{ "abort", loop, [this] { fContext->BeginAbort(false); }, true, false },
		// Aborting with no error code left: only the look after a line sees it.
		{ "latched abort", loop, [this] {
			 fContext->BeginAbort(true);
			 fContext->EndAbort();
		 },
			true, false },
		{ "own frame's request", loop, [this] {
			 AStack* stack = fInterpreted->GetExecutionStack();
			 if (stack->Count() >= 1)
				 if (const AStackEntry& top = stack->At(stack->Count() - 1); top.fState && top.fState->fFrame)
					 top.fState->fFrame->SetStopRequested(true);
		 },
			false, true },
		{ "caller's request", "$s:=spin(3000)\n$t:=$s+1", [this] {
			 AStack* stack = fInterpreted->GetExecutionStack();
			 if (stack->Count() >= 2)
				 if (const AStackEntry& caller = stack->At(stack->Count() - 2); caller.fState && caller.fState->fFrame)
					 caller.fState->fFrame->SetStopRequested(true);
		 },
			true, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		bool asked = false;
		const Outcome walked = WalkedAndCompiled(
			c.fText, { "s", "t" },
			[&] {
				asked = false;
				fScheduler->fEvery = 5;
				fScheduler->fYields = 0;
				fScheduler->fLook = [&] {
					if (!asked)
						c.fLook();
					asked = true;
				};
			},
			c.fSameLocals);
		EXPECT_TRUE(asked);
		EXPECT_EQ(walked.fCode != 0, c.fEnds) << walked.fCode;
		if (!c.fSameLocals) {
			// The loop ended early, its last turn whole or not begun.
			EXPECT_NE(fCompiled.fLocals[0], "s=12502500");
			EXPECT_NE(fCompiled.fLocals[0], "s=0");
		}
	}
}

// Errors of plain lines in loops long enough to yield: noted with their line by an error method
// as the run goes on, or ending the run on their line without one.
TEST(CompiledLineRunner, ErrorsOfPlainLinesAcrossYields)
{
	const std::string loop = "array_declare_long($a;10)\n$s:=0\n$n:=0\nFor ($i;1;400)\n$s:=$s+$i\n$j:=($i%13)+1\n$n:=$n+$a{$j}\nEnd for\n<>lines:=<>lines+value_to_text($s)+\"/\"+value_to_text($n)+\" \"";
	qztest::ExpectWalkAndCompiledAgree("qz_line_runner_errors", {
																	{ loop.c_str(), { "$s=80200", "Error line=9", "Error=53" } },
																	{ "$x:=0\nWhile ($x<300)\n$x:=$x+1\nIf ($x%100=0)\n$y:=$undefined+1\nEnd if\nEnd while\n<>lines:=<>lines+value_to_text($x)", { "<>lines=7:15 7:15 7:15 300" } },
																});
	// Without an error method the first error ends the run.
	qztest::ExpectSameListingBothWays("qz_line_runner_errors_bare", "b", { loop, "$x:=0\nWhile ($x<300)\n$x:=$x+1\nIf ($x=250)\n$y:=$undefined+1\nEnd if\nEnd while" });
}

// A variable removed by a command is seen at once by the lines of numbers after it, in the
// same line past a call that removed it through a pointer, and an array made smaller by the
// elements its loop reads next.
TEST(CompiledLineRunner, VariablesRemovedByACommandAreSeenAtOnce)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "clear_through", "variable_clear($1->)\n$0:=1" },
	};
	qztest::ExpectWalkAndCompiledAgree("qz_line_runner_removed", {
																	 { "$s:=0\nFor ($i;1;5)\n$a:=$i\n$s:=$s+$a\nvariable_clear($a)\n$s:=$s+$a\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=15" } },
																	 { "$b:=5\n$p:=->$b\n$d:=clear_through($p)+$b\n$e:=$b+1\n<>lines:=<>lines+value_to_text($d)+\" \"+value_to_text($e)", { "<>lines=1 1" } },
																	 { "array_declare_real($r;6)\nFor ($i;1;6)\n$r{$i}:=$i\nEnd for\n$s:=0\nFor ($i;1;6)\n$s:=$s+$r{$i}\nIf ($i=3)\narray_elements_delete($r;1;2)\nEnd if\nEnd for\n<>lines:=<>lines+value_to_text($s)", { "<>lines=9:53 9:53 12" } },
																 },
		called);
}

// A run that starts while its process is aborting with no error code (a latched abort) runs
// its first line and stops there, its lines all of numbers.
TEST_F(CompiledLineRunnerTest, ARunStartedWhileAbortingStopsAfterItsFirstLine)
{
	AddMethod("count", "$0:=0\nFor ($k;1;$1)\n$0:=$0+1\nEnd for");
	const char* const texts[] = {
		"$s:=1\n$t:=2\nWhile ($s<100)\n$s:=$s*2\nEnd while",
		"$s:=count(50)\n$t:=$s+1",
	};
	for (const char* text : texts) {
		SCOPED_TRACE(text);
		const Outcome walked = WalkedAndCompiled(text, { "s", "t" }, [this] {
			fContext->BeginAbort(true);
			fContext->EndAbort();
			ASSERT_TRUE(fContext->IsAborting());
			ASSERT_EQ(fContext->PeekLanguageErrorCode(), 0);
		});
		EXPECT_EQ(walked.fCode, kErrorAborted);
		EXPECT_EQ(walked.fLocals[1], "t=<none>");
	}
}
