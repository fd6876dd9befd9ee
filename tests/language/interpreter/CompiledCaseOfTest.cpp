// Case of lines whose branches compare variables with text constants, run compiled and through
// the walk: runs of such branches over one variable and over several, split by branches of
// other kinds, the collator's equality (case, accents, ignorable characters, the wildcard), the
// kinds a variable takes from one turn to the next (the errors with their line, the Case of
// going on at its next branch under the error method, the run ending without it), outside the
// Unicode mode, a stop or an abort seen where a callee tests its branches, and a callee's code
// replaced between its runs.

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

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

// Pairs of texts ($k from the first list, $m from the second) through a Case of whose runs of
// text branches alternate between the two variables, with "=" and "#", split by a branch over
// a number: the letter each turn adds tells the branch taken.
const char* CaseOverTwo(const std::string& inFirsts, const std::string& inSeconds)
{
	return Made("$firsts:=collection_create(" + inFirsts + ")\n$seconds:=collection_create(" + inSeconds +
		")\n$s:=\"\"\nFor ($i;0;$firsts.length-1)\n$k:=$firsts[$i]\n$m:=$seconds[$i]\nCase of\n"
		": ($k=\"alpha\")\n$s:=$s+\"a\"\n: ($m=\"x\")\n$s:=$s+\"x\"\n: ($k=\"strasse\")\n$s:=$s+\"s\"\n: ($m#\"y@\")\n$s:=$s+\"n\"\n"
		": ($i=99)\n$s:=$s+\"!\"\n: ($k=\"\")\n$s:=$s+\"e\"\n: ($k=\"b@\")\n$s:=$s+\"b\"\n: ($k=\"\xC3\xA9t\xC3\xA9\")\n$s:=$s+\"u\"\n"
		"Else\n$s:=$s+\"g\"\nEnd case\nEnd for\n");
}

class CaseOfRunTest : public InterpretedTest {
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
		sHook = nullptr;
		InterpretedTest::TearDown();
	}
	void AddMethod(const std::string& inName, const std::string& inText)
	{
		fDatabase.AddMethod(ulmo::VString(inName.c_str()));
		fDb.AddMethodText(inName, inText);
	}
	// The run's code and the named locals, walked then compiled (each after inPrepare), with
	// what inSeen tells after each run.
	std::string RunBothWays(const std::string& inText, const std::vector<std::string>& inLocals, const std::function<void()>& inPrepare, const std::function<std::string()>& inSeen = {})
	{
		std::string outcomes[2];
		for (bool compiled : { false, true }) {
			SetMethodCompilationEnabled(compiled);
			inPrepare();
			outcomes[compiled] = "code " + std::to_string(Run(inText));
			for (const std::string& name : inLocals)
				outcomes[compiled] += " " + name + "=" + Local(name);
			if (inSeen)
				outcomes[compiled] += inSeen();
			if (fContext->IsAborting())
				fContext->ResetProcessState();
		}
		fScheduler->fLook = nullptr;
		sHook = nullptr;
		EXPECT_EQ(outcomes[1], outcomes[0]);
		return outcomes[0];
	}

	ulmo::VRefPtr<ulmo::IFiberScheduler> fPrevious;
	ulmo::VRefPtr<qztest::LookingScheduler> fScheduler;
};

} // namespace

// Plain texts equal by their ranks or not (case, the first unit, the last one, the length);
// texts only the collator answers for (accents, a soft hyphen it ignores, a tab, "ß" against
// "ss", a combining accent); the wildcard in a pattern and in a text; the empty text.
TEST(CompiledCaseOf, RunsOverTextsAnswerAsTheCollator)
{
	const std::vector<EdgeCase> cases = {
		{ CaseOverTwo("\"alpha\";\"ALPHA\";\"alphb\";\"blpha\";\"alph\";\"alphas\";\"STRASSE\";\"strassE\";\"\";\"beta\"",
			  "\"q\";\"q\";\"x\";\"X\";\"y1\";\"Y\";\"y\";\"x\";\"y\";\"y\""),
			{ "$s=aaxxggsxeb" } },
		{ CaseOverTwo("\"\xC3\x81lpha\";\"al\xC2\xADpha\";\"al\tpha\";\"Stra\xC3\x9F" "e\";\"stra\xC3\x9F" "e\";\"a\xCC\x81lpha\";\"b\";\"b@\";\"@\";\"\xC3\x89T\xC3\x89\";"
						"\"e\xCC\x81te\xCC\x81\";\"x\"",
			  "\"y\";\"y\";\"yy\";\"y\";\"y\";\"y\";\"y\";\"y1\";\"Y\";\"y\";\"yz\";\"\xC3\xA9t\xC3\xA9\""),
			{ "$s=aagssabbguun" } },
		// Turns where the number branch between the runs is the one taken.
		{ "$s:=\"\"\nFor ($i;97;100)\n$k:=\"z\"\nCase of\n: ($k=\"a\")\n$s:=$s+\"a\"\n: ($k#\"z\")\n$s:=$s+\"n\"\n: ($i=99)\n$s:=$s+\"!\"\n"
		  ": ($k=\"Z\")\n$s:=$s+\"z\"\nEnd case\nEnd for\n",
			{ "$s=zz!z" } },
	};
	ExpectWalkAndCompiledAgree("qz-case-of-texts", cases, {}, true);
}

// A variable of another kind from one turn to the next (a number, null, a boolean, an object,
// never set) in runs over two variables: each failed branch noted with its line, the Case of
// going on at the branch after it; without an error method the run ends at the first one.
TEST(CompiledCaseOf, VariablesOfOtherKindsFailAsInTheWalk)
{
	const char* const cases = "$s:=\"\"\nFor each ($k;$l)\n$m:=\"b\"\nCase of\n: ($k=\"a\")\n$s:=$s+\"1\"\n: ($m=\"a\")\n$s:=$s+\"2\"\n"
							  ": ($k=\"c\")\n$s:=$s+\"3\"\n: ($m=\"b\")\n$s:=$s+\"4\"\nElse\n$s:=$s+\"x\"\nEnd case\nEnd for each\n";
	const std::vector<EdgeCase> edges = {
		{ Made(std::string("$l:=collection_create(\"a\";2;\"c\";\"q\")\n") + cases), { "$s=1434", "<>lines=8:15 12:15 " } },
		{ Made(std::string("$l:=json_text_to_value(\"[null,true,{\\\"x\\\":1},\\\"C\\\"]\")\n") + cases),
			{ "$s=4443", "<>lines=8:15 12:15 8:15 12:15 " } },
		// The second variable never set: the walk's error at each branch over it.
		{ "$k:=\"c\"\n$s:=\"\"\nCase of\n: ($k=\"a\")\n$s:=$s+\"1\"\n: ($never=\"a\")\n$s:=$s+\"2\"\n: ($k=\"c\")\n$s:=$s+\"3\"\nEnd case\n",
			{ "$s=3", "<>lines=8:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-case-of-kinds", edges, {}, true);
	ExpectSameListingBothWays("qz-case-of-kinds-stop", "s",
		{ "$l:=collection_create(\"a\";\"b\";7;\"c\")\n$n:=0\nFor each ($k;$l)\n$m:=\"z\"\nCase of\n: ($m=\"y\")\n$n:=$n+10\n: ($k=\"b\")\n$n:=$n+1\nEnd case\nEnd for each\n$after:=1\n",
			"$k:=\"a\"\n$m:=1\nCase of\n: ($k=\"b\")\n$n:=1\n: ($m=\"a\")\n$n:=2\nElse\n$n:=3\nEnd case\n$after:=1\n" },
		{}, true);
}

// The same runs outside the Unicode mode, where the walk's text kernel answers each branch.
TEST(CompiledCaseOf, OutsideTheUnicodeModeAsInTheWalk)
{
	qztest::TempFolder folder("qz-case-of-mac");
	const std::string method = std::string(CaseOverTwo("\"alpha\";\"ALPHA\";\"\xC3\x81lpha\";\"strasse\";\"Stra\xC3\x9F" "e\";\"\";\"b@\";\"bx\"",
		"\"y\";\"x\";\"X\";\"y\";\"yy\";\"q\";\"y\";\"\xC3\xA9t\xC3\xA9\"")) +
		"$t:=$s\n";
	qztest::WriteFile(folder.Path("m.qz"), method);
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " --dot --mac run" + (inWalk ? " --walk" : "") + " m.qz 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(method);
	EXPECT_NE(walked.fOutput.find("$t="), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
}

// A callee whose loop tests branches over texts right after its For line, where a yield comes,
// while an abort begins at a yield or its caller's frame is asked to stop there (as the
// debugger asks): the run ends as the walk ends it; without them the callee answers each turn.
TEST_F(CaseOfRunTest, AStopOrAnAbortAtAYieldEndsTheRunAsInTheWalk)
{
	AddMethod("kinds", "$0:=0\n$k:=\"b1\"\nFor ($j;1;$1)\nCase of\n: ($k=\"b1\")\n$k:=\"B2\"\n: ($k=\"b2\")\n$k:=\"b0\"\nElse\n$k:=\"b1\"\n$0:=$0+1\nEnd case\nEnd for");
	const std::function<void()> asks[] = {
		[this] { fContext->BeginAbort(false); },
		[this] {
			AStack* stack = fInterpreted->GetExecutionStack();
			if (stack->Count() >= 2)
				if (const AStackEntry& caller = stack->At(stack->Count() - 2); caller.fState && caller.fState->fFrame)
					caller.fState->fFrame->SetStopRequested(true);
		},
	};
	for (const std::function<void()>& ask : asks) {
		int yields = 0;
		const std::string outcome = RunBothWays("$s:=kinds(3000)\n$t:=$s+1", { "s", "t" }, [&] {
			yields = 0;
			fScheduler->fLook = [&] {
				if (++yields == 3)
					ask();
			};
		});
		EXPECT_GE(yields, 3);
		EXPECT_EQ(outcome.find("code 0 "), std::string::npos) << outcome;
	}
	EXPECT_EQ(RunBothWays("$s:=kinds(3000)\n$t:=$s+1", { "s", "t" }, [] {}), "code 0 s=1000 t=1001");
}

// A callee over texts whose code is replaced between two of its calls (by a command of the
// caller): the new constants at the same places are what its branches compare from then on.
TEST_F(CaseOfRunTest, ACalleeReplacedComparesItsNewConstants)
{
	const std::string before = "$t:=$1\nCase of\n: ($t=\"c1\")\n$0:=\"R\"\n: ($t#\"c2@\")\n$0:=\"N\"\nElse\n$0:=\"G\"\nEnd case";
	const std::string after = "$t:=$1\nCase of\n: ($t=\"c2\")\n$0:=\"r\"\n: ($t#\"C3@\")\n$0:=\"n\"\nElse\n$0:=\"g\"\nEnd case";
	AddMethod("tell", before);
	const std::string text = "$s:=\"\"\nFor ($i;1;8)\n$c:=\"c\"+value_to_text($i%4)\n$s:=$s+tell($c)\nIf ($i=4)\nalert_show(\"swap\")\nEnd if\nEnd for";
	const std::string outcome = RunBothWays(text, { "s" }, [&] {
		fDb.ReplaceMethodText("tell", before);
		sHook = [&](CommandCallBlock&) { fDb.ReplaceMethodText("tell", after); };
	});
	EXPECT_EQ(outcome, "code 0 s=RGNNnrgn");
}
