// Case of lines of each kind (runs over texts, runs over numbers, branches tested as conditions)
// side by side in one method and one loop, run compiled and through the walk: the branch each
// takes as the loop's value changes kind, the errors each raises with their line, the tests
// going on at the next branch after an error method, and the run stopping without one; the
// same in a called method, whose errors note the callee's lines. Lines that are a call alone,
// by pointers, on values of many kinds: the callee's errors and the caller's, with and without
// an error method, and a call alone that recurses.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// A loop over values of many kinds through a Case of over texts, one over numbers and one of
// conditions, in that order or another: "|" ends each turn.
const char* const kTextCase = "Case of\n: ($k=\"a\")\n$s:=$s+\"A\"\n: ($k=\"b\")\n$s:=$s+\"B\"\nElse\n$s:=$s+\"-\"\nEnd case\n";
const char* const kNumberCase = "Case of\n: ($k=2)\n$s:=$s+\"2\"\n: ($k>5)\n$s:=$s+\"5\"\nEnd case\n";
const char* const kConditionCase = "Case of\n: ($k=$m)\n$s:=$s+\"m\"\n: ($k)\n$s:=$s+\"y\"\nElse\n$s:=$s+\"o\"\nEnd case\n";

std::string OverKinds(const std::vector<const char*>& inCases)
{
	std::string text = "$s:=\"\"\n$m:=3\n$l:=json_text_to_value(\"[\\\"a\\\",2,\\\"b\\\",null,7,\\\"c\\\",3,true,\\\"b\\\"]\")\nFor each ($k;$l)\n";
	for (const char* c : inCases)
		text += c;
	return text + "$s:=$s+\"|\"\nEnd for each\n";
}

} // namespace

// Each road in turn on the same turn, in two orders: a text's number branches and a number's
// text branches fail, each at its branch's line, and the Case of goes on at its next branch.
TEST(CompiledCallsAndCases, RoadsSideBySideAnswerAsTheWalk)
{
	const std::string textsFirst = OverKinds({ kTextCase, kNumberCase, kConditionCase });
	const std::string conditionsFirst = OverKinds({ kConditionCase, kTextCase, kNumberCase });
	const std::vector<EdgeCase> cases = {
		{ textsFirst.c_str(),
			{ "$s=Ao|-2o|Bo|-o|-5o|-o|-m|-y|Bo|",
				"<>lines=16:15 18:15 22:15 24:55 8:15 10:15 24:55 16:15 18:15 22:15 24:55 18:15 24:55 8:15 10:15 24:55 16:15 18:15 22:15 24:55 8:15 10:15 8:15 10:15 16:15 18:15 22:15 16:15 18:15 22:15 24:55 " } },
		{ conditionsFirst.c_str(), { "$s=oA|o-2|oB|o-|o-5|o-|m-|y-|oB|" } },
		// No branch at all, and none taken without an Else.
		{ "$s:=\"\"\n$k:=\"z\"\nCase of\nElse\n$s:=$s+\"e\"\nEnd case\nCase of\n: ($k=\"a\")\n$s:=$s+\"a\"\nEnd case\nCase of\n: ($k=1)\n$s:=$s+\"1\"\nEnd case\n$s:=$s+\".\"\n",
			{ "$s=e.", "<>lines=14:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-calls-cases-roads", cases, {}, true);
}

// Without an error method the first failed branch ends the run, on each road, after the
// turns before it.
TEST(CompiledCallsAndCases, FailedBranchStopsTheRunOnEachRoad)
{
	const std::vector<std::string> methods = {
		OverKinds({ kNumberCase }),
		OverKinds({ kTextCase }),
		OverKinds({ kConditionCase }),
	};
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-calls-cases-stops", "s", methods, {}, true);
	const std::string list = "$l=[\"a\",2,\"b\",null,7,\"c\",3,true,\"b\"]\n$m=3\n";
	EXPECT_EQ(run.fWalked, "$k=a\n" + list + "$s=\nerror 15\n=== exit 1\n$k=2\n" + list + "$s=A|\nerror 15\n=== exit 1\n$k=a\n" + list + "$s=\nerror 15\n=== exit 1\n");
}

// The roads inside a callee called from a branch of the caller's Case of, once a turn: the
// callee's errors note its own lines, the caller's Case of then takes its next branch.
TEST(CompiledCallsAndCases, RoadsInACalleeAnswerAsTheWalk)
{
	const std::vector<CalledMethod> called = {
		{ "pick", std::string("$k:=$1\n$s:=\"\"\n$m:=3\n") + kTextCase + kNumberCase + kConditionCase + "$0:=$s\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\n$l:=json_text_to_value(\"[\\\"a\\\",2,\\\"b\\\",7,true]\")\nFor each ($v;$l)\nCase of\n: (pick($v)=\"A-o\")\n$s:=$s+\"a\"\n"
		  ": (pick($v)=\"-2o\")\n$s:=$s+\"2\"\n: ($v=\"b\")\n$s:=$s+\"b\"\nElse\n$s:=$s+\"x\"\nEnd case\nEnd for each\n",
			{ "$s=x2bxx",
				"<>lines=13:15 15:15 19:15 21:55 13:15 15:15 19:15 21:55 5:15 7:15 21:55 5:15 7:15 21:55 13:15 15:15 19:15 21:55 13:15 15:15 19:15 21:55 5:15 7:15 21:55 5:15 7:15 21:55 11:15 5:15 7:15 13:15 15:15 19:15 5:15 7:15 13:15 15:15 19:15 11:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-calls-cases-callee", cases, called, true);
}

namespace {

// Adds $3 to what $1 points to, and counts in $2 the values past 8.
const CalledMethod kAccumulate = { "acc", "$1->:=$1->+$3\nIf ($3>8)\n$2->:=$2->+1\nEnd if\n" };
// Adds $1, $1-1 ... 1 to what $2 points to, a call alone at each level.
const CalledMethod kDown = { "down", "If ($1>0)\n$2->:=$2->+$1\ndown($1-1;$2)\nEnd if\n" };

} // namespace

// A number, a text, null, a boolean through the same call line: the callee fails at its own
// lines for a text or a boolean, the caller's line for null (the walk's error); the pointers
// are read as they were made each turn. A failed argument in the caller, and a call that
// recurses.
TEST(CompiledCallsAndCases, CallLinesByPointersAnswerAsTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$sum:=0\n$count:=0\n$l:=json_text_to_value(\"[3,9,\\\"x\\\",12,null,true,10]\")\nFor each ($v;$l)\nacc(->$sum;->$count;$v)\nEnd for each\n"
		  "$t:=0\ndown(4;->$t)\nacc(->$t;->$count;$v%2)\nacc(->$t;->$count;$nothing)\n$s:=\"a\"\nacc(->$t;->$count;$s%2)\n$t:=$t+100\n",
			{ "$sum=34", "$count=3", "$t=110", "<>lines=1:15 2:15 7:84 1:15 2:15 1:15 2:15 14:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-calls-cases-call-lines", cases, { kAccumulate, kDown });
}

// Without an error method the callee's error ends the caller too, past the calls before it.
TEST(CompiledCallsAndCases, CallLineErrorStopsTheCaller)
{
	const std::vector<std::string> methods = {
		"$sum:=0\n$count:=0\n$l:=json_text_to_value(\"[3,9,\\\"x\\\",12]\")\nFor each ($v;$l)\nacc(->$sum;->$count;$v)\nEnd for each\n",
	};
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-calls-cases-call-stops", "c", methods, { kAccumulate });
	EXPECT_EQ(run.fWalked, "$count=1\n$l=[3,9,\"x\",12]\n$sum=12\n$v=x\nerror 15\n=== exit 1\n");
}
