// Case of lines whose runs of branches compare one variable with text constants, run compiled
// and through the walk: runs whose constants are all plain patterns (each branch then compares
// the text alone) and runs holding one that is not, texts only the collator answers for, "#"
// branches, a run entered past its first branch after a failed one, and the variable's kind
// changing from one turn to the next; branches that call or fail, in the first run and in a
// callee; and a real's modulo by a constant on the cells' road, as such loops index lists.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

// The texts of the list through a Case of over $k (and $j, the same texts from the last one on)
// whose branches (inBranches, each a condition
// and the letter it adds) make one run: the letters tell the branch each turn took.
const char* CaseOverOne(const std::string& inTexts, const std::vector<std::pair<std::string, std::string>>& inBranches)
{
	std::string text = "$l:=collection_create(" + inTexts + ")\n$s:=\"\"\nFor ($i;0;$l.length-1)\n$k:=$l[$i]\n$j:=$l[$l.length-1-$i]\nCase of\n";
	for (const auto& [condition, letter] : inBranches)
		text += ": (" + condition + ")\n$s:=$s+\"" + letter + "\"\n";
	return Made(text + "Else\n$s:=$s+\"-\"\nEnd case\nEnd for\n");
}

const std::vector<std::pair<std::string, std::string>> kPlain = { { "$k=\"alpha\"", "a" }, { "$k=\"beta\"", "b" }, { "$k=\"\"", "e" }, { "$k#\"gamma\"", "n" } };
const std::vector<std::pair<std::string, std::string>> kTwoVariables = { { "$k=\"alpha\"", "a" }, { "$j=\"beta\"", "j" }, { "$k=\"beta\"", "b" }, { "$j#\"gamma\"", "n" } };
const std::vector<std::pair<std::string, std::string>> kOneNotPlain = { { "$k=\"alpha\"", "a" }, { "$k=\"b@\"", "b" }, { "$k=\"\xC3\xA9t\xC3\xA9\"", "u" }, { "$k=\"gamma\"", "g" } };

} // namespace

// Plain texts of the pattern's length or not, equal by their ranks (case) or not; texts only
// the collator answers for (an accent, a soft hyphen it ignores, a combining accent, the
// wildcard); the empty text; in a run of plain patterns, in one with a wildcard and accents, and
// in one over two variables.
TEST(CompiledCaseOfRuns, RunsAnswerAsTheCollator)
{
	const std::string texts = "\"alpha\";\"ALPHA\";\"alph\";\"beta\";\"gamma\";\"GAMMA\";\"\";\"\xC3\x81lpha\";\"al\xC2\xADpha\";\"a\xCC\x81lpha\";"
							  "\"\xC2\xAD\";\"b@\";\"bz\";\"\xC3\x89T\xC3\x89\";\"e\xCC\x81te\xCC\x81\";\"gamm\"";
	const std::vector<EdgeCase> cases = {
		{ CaseOverOne(texts, kPlain), { "$s=aanb--eaaaennnnn" } },
		{ CaseOverOne(texts, kOneNotPlain), { "$s=aa-bgg-aaa-bbuu-" } },
		{ CaseOverOne(texts, kTwoVariables), { "$s=aanbnnnaaa--jnnn" } },
	};
	ExpectWalkAndCompiledAgree("qz-case-of-runs", cases, {}, true);
}

// $k of another kind on some turns (a number, null, an object, never set): the walk's error at
// the run's first branch, the Case of going on at its next branch, which the run answers from
// there; a failed branch over a number before the run, and the run entered past a branch over
// another variable.
TEST(CompiledCaseOfRuns, KindsThatChangeFailAsInTheWalk)
{
	const char* const over = "$s:=\"\"\nFor each ($k;$l)\nCase of\n: ($k=\"a\")\n$s:=$s+\"1\"\n: ($k=\"b\")\n$s:=$s+\"2\"\n: ($k#\"c\")\n$s:=$s+\"3\"\n"
							 "Else\n$s:=$s+\"x\"\nEnd case\nEnd for each\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string("$l:=json_text_to_value(\"[\\\"a\\\",2,\\\"b\\\",null,{\\\"x\\\":1},\\\"c\\\",\\\"d\\\"]\")\n") + over),
			{ "$s=1x23xx3", "<>lines=7:15 9:15 11:15 7:15 9:15 11:15 " } },
		// The run's first branch over a variable never set, the others over $k.
		{ "$s:=\"\"\n$l:=collection_create(\"b\";\"c\";\"z\")\nFor each ($k;$l)\nCase of\n: ($never=\"a\")\n$s:=$s+\"0\"\n: ($k=\"b\")\n$s:=$s+\"2\"\n"
		  ": ($k=\"c\")\n$s:=$s+\"3\"\nElse\n$s:=$s+\"x\"\nEnd case\nEnd for each\n",
			{ "$s=23x", "<>lines=7:15 7:15 7:15 " } },
		// A number's branch that fails before the run.
		{ "$s:=\"\"\n$l:=collection_create(\"b\";\"c\")\nFor each ($k;$l)\nCase of\n: ($k>1)\n$s:=$s+\"0\"\n: ($k=\"b\")\n$s:=$s+\"2\"\n"
		  ": ($k=\"c\")\n$s:=$s+\"3\"\nEnd case\nEnd for each\n",
			{ "$s=23", "<>lines=7:15 7:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-case-of-runs-kinds", cases, {}, true);
	// Without an error method the run ends at the first failed branch.
	qztest::ExpectSameListingBothWays("qz-case-of-runs-stop", "s",
		{ "$l:=collection_create(\"b\";\"a\";7;\"c\")\n$s:=\"\"\nFor each ($k;$l)\nCase of\n: ($k=\"a\")\n$s:=$s+\"1\"\n: ($k#\"b\")\n$s:=$s+\"2\"\nEnd case\nEnd for each\n$after:=1\n" },
		{}, true);
}

// A Case of whose branches call a project method and a command, fail in a callee, fail on a
// number compared with a text, and raise nothing: in the run the walk starts with and in a
// callee, each error noted with its line (the walk's error line of the callee or the branch);
// without an error method the run ends at the first.
TEST(CompiledCaseOfRuns, BranchesThatCallOrFailReadTheirLines)
{
	const std::vector<qztest::CalledMethod> called = {
		{ "twice", "$0:=$1+$1\n" },
		{ "cases", "$0:=\"\"\nFor each ($k;$1)\nCase of\n: ($k=\"a\")\n$0:=$0+\"a\"\n: (twice($k)=\"bb\")\n$0:=$0+\"b\"\n: (value_to_text($k)=\"7\")\n$0:=$0+\"7\"\n"
				   ": ($k=1)\n$0:=$0+\"1\"\nElse\n$0:=$0+\"-\"\nEnd case\nEnd for each\n" },
	};
	const char* const list = "$l:=json_text_to_value(\"[\\\"a\\\",\\\"b\\\",7,\\\"c\\\",{\\\"x\\\":1},true]\")\n";
	const std::vector<EdgeCase> cases = {
		{ Made(std::string(list) + "$s:=\"\"\nFor each ($k;$l)\nCase of\n: ($k=\"a\")\n$s:=$s+\"a\"\n: (twice($k)=\"bb\")\n$s:=$s+\"b\"\n"
								   ": (value_to_text($k)=\"7\")\n$s:=$s+\"7\"\n: ($k=1)\n$s:=$s+\"1\"\nElse\n$s:=$s+\"-\"\nEnd case\nEnd for each\n"),
			{ "$s=ab7---", "<>lines=7:15 9:15 13:15 7:15 1:15 9:15 11:54 13:15 7:15 1:11 9:15 13:15 " } },
		{ Made(std::string(list) + "$s:=cases($l)\n"), { "$s=ab7---", "<>lines=4:15 6:15 10:15 4:15 1:15 6:15 8:54 10:15 4:15 1:11 6:15 10:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-case-of-runs-calls", cases, called, true);
	qztest::ExpectSameListingBothWays("qz-case-of-runs-calls-stop", "s",
		{ Made(std::string(list) + "$s:=\"\"\nFor each ($k;$l)\nCase of\n: ($k=\"a\")\n$s:=$s+\"a\"\n: (twice($k)=\"bb\")\n$s:=$s+\"b\"\n: ($k=1)\n$s:=$s+\"1\"\nEnd case\nEnd for each\n$after:=1\n"),
			Made(std::string(list) + "$s:=cases($l)\n$after:=1\n") },
		called, true);
}

// A real's modulo by a real constant where the operands are cells (an index, a text joined):
// the constant rounded half away from zero, a divisor that rounds to 0 or -1, negative and
// large values, a long integer or a text on the left (the general road and its error).
TEST(CompiledCaseOfRuns, ModuloByAConstantInCellsAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$l:=json_text_to_value(\"[7,-7,7.5,-2.5,1e10,-3e9,0.5]\")\n$k:=collection_create(\"a\";\"b\";\"c\";\"d\")\n$s:=\"\"\nFor each ($x;$l)\n"
		  "$s:=$s+value_to_text($x%2.5)+\",\"+value_to_text($x%0.4)+\",\"+value_to_text($x%-1)+\",\"+value_to_text($x%-2.5)+\",\"+$k[$x%3.5]+\" \"\nEnd for each\n",
			{ "$s=1,0,0,1,d 2,0,0,2,a 1,0,0,1,d -2,0,0,-2,a 1,0,0,1,b ", "<>lines=7:-10712 7:-10712 " } },
		{ "$l:=collection_create(7;8;7.5;-2.5;4;1e10;0.5)\n$k:=collection_create(\"a\";\"b\";\"c\";\"d\")\n$s:=\"\"\nFor ($i;0;$l.length-1)\n"
		  "$v:=$k[$l[$i]%2.5]\n$w:=$k[$l[$i]%3.5]\n$s:=$s+$v+$w\nEnd for\n",
			{ "$s=bdcacaaababdbb", "<>lines=8:-10712 " } },
		{ "$n:=7\n$t:=\"7\"\n$s:=value_to_text($n%2.5)\n$u:=value_to_text($t%2.5)\n$after:=1\n", { "$s=1", "<>lines=6:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-modulo-cells", cases, {}, true);
}
