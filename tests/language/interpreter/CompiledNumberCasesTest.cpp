// Case of lines whose branches compare a variable's, a parameter's or a constant's number with a
// constant, maybe after a remainder by a constant, run compiled and through the walk: every
// operator, remainders of negative numbers, of reals that are not whole and of numbers past the
// long range, constants that are not whole, the comparison tolerance; runs over two variables,
// runs broken by a branch of another kind; operands whose kind changes between turns, with an
// error method (the Case of goes on at its next branch) and without one (the run stops). Edits of
// an array at its own count, next to edits at another array's count.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

using qztest::Made;

using Branches = std::vector<std::pair<std::string, std::string>>;

// A Case of over the numbers of the list (each in $x, and $y the list's from its end) whose
// branches (each a condition and the letter it adds) the letters of $s tell, turn by turn.
std::string CaseOver(const std::string& inNumbers, const Branches& inBranches)
{
	std::string text = "$l:=collection_create(" + inNumbers + ")\n$s:=\"\"\nFor ($i;0;$l.length-1)\n$x:=$l[$i]\n$y:=$l[$l.length-1-$i]\nCase of\n";
	for (const auto& [condition, letter] : inBranches)
		text += ": (" + condition + ")\n$s:=$s+\"" + letter + "\"\n";
	return text + "Else\n$s:=$s+\"-\"\nEnd case\nEnd for\n";
}

} // namespace

// Remainders and comparisons as the walk makes them: a For counter's remainders by 15, 3 and 5,
// negative numbers and divisors, reals that are not whole (rounded before the remainder), a
// number past the long range, constants that are not whole, each operator; the tolerance of
// equality, at its default and set wider; a run over two variables, and a constant operand.
TEST(CompiledNumberCases, RunsAnswerAsTheWalk)
{
	const std::string numbers = "0;1;3;5;-3;-5;15;-15;2.5;3.5;-2.5;7.0000000001;0.1+0.2;3000000000;-1e12;14;1e300";
	const Branches remainders = { { "$x%15=0", "f" }, { "$x%3=0", "t" }, { "$x%5=0", "v" } };
	const Branches operators = { { "$x%4<0", "n" }, { "$x%-4>2", "g" }, { "$x%7#1", "d" }, { "$x%2<=0", "z" }, { "$x%6>=3", "h" } };
	const Branches plain = { { "$x=0.3", "p" }, { "$x<-3", "m" }, { "$x>=1e12", "b" }, { "$x#7", "o" } };
	const Branches wholeOrNot = { { "$x%3=0.5", "a" }, { "$x%4=-1", "w" }, { "$x%10>4.5", "k" } };
	const Branches twoVariables = { { "$x%3=0", "t" }, { "$y%3=0", "u" }, { "$x%5=0", "v" }, { "$y<0", "n" } };
	const Branches constant = { { "4%3=0", "c" }, { "$x>2", "g" }, { "5>=5", "e" } };
	// Each run's letters, as the walk gives them (reals rounded half away from 0 before a
	// remainder; past the long range no multiple of 3 nor 5).
	const std::vector<std::pair<const Branches*, std::string>> runs = {
		{ &remainders, "$s=f-tvtvfft-t-f----" },
		{ &operators, "$s=d-gdnngngdngdgddg" },
		{ &plain, "$s=ooooomomooo-pomob" },
		{ &wholeOrNot, "$s=---k-wk----k-k--k" },
		{ &twoVariables, "$s=t-tvtvtttutnt-u-u" },
		{ &constant, "$s=eeggeegeggegegegg" },
	};
	std::vector<EdgeCase> cases;
	for (const auto& [branches, letters] : runs)
		cases.push_back({ Made(CaseOver(numbers, *branches)), { letters } });
	cases.push_back({ Made("$s:=\"\"\nFor ($i;1;15)\nCase of\n: ($i%15=0)\n$s:=$s+\"F\"\n: ($i%3=0)\n$s:=$s+\"f\"\n: ($i%5=0)\n$s:=$s+\"b\"\nElse\n$s:=$s+value_to_text($i)\nEnd case\nEnd for\n"),
		{ "$s=12f4bf78fb11f1314F" } });
	// A wider tolerance: equality within it, the remainder compared as a real then.
	cases.push_back({ Made("real_comparison_tolerance_set(0.6)\n" + CaseOver(numbers, { { "$x=0.5", "h" }, { "$x%3=1", "o" }, { "$x%5<=-1", "l" } })), { "$s=-o--l----olo-ol-o" } });
	ExpectWalkAndCompiledAgree("qz-number-cases", cases, {}, true);
}

// Operands of other kinds on some turns (a text, null, a boolean, an object, never set) fail as
// in the walk, each with its line, the Case of going on at the next branch (answered from there
// by its run); a run broken by a branch that calls a method or compares texts; branches over a
// callee's parameters; without an error method the run stops at the first failure.
TEST(CompiledNumberCases, KindsThatChangeFailAsInTheWalk)
{
	const char* const mixed = "$l:=json_text_to_value(\"[3,\\\"a\\\",5,null,true,{\\\"x\\\":1},15,7]\")\n$s:=\"\"\nFor each ($x;$l)\nCase of\n"
							  ": ($x%15=0)\n$s:=$s+\"f\"\n: ($x%3=0)\n$s:=$s+\"t\"\n: ($x%5=0)\n$s:=$s+\"v\"\nElse\n$s:=$s+\"-\"\nEnd case\nEnd for each\n";
	const std::vector<EdgeCase> cases = {
		{ mixed, { "$s=t-v---f-", "<>lines=7:15 9:15 11:15 7:15 9:15 11:15 7:15 9:15 11:15 7:15 9:15 11:15 " } },
		// The first branch over a variable never set, the next over $x; then one over $x
		// after a branch that compares a text.
		{ "$s:=\"\"\nFor ($x;1;4)\nCase of\n: ($never>2)\n$s:=$s+\"0\"\n: ($x%2=0)\n$s:=$s+\"e\"\n: ($x=\"a\")\n$s:=$s+\"a\"\n: ($x=3)\n$s:=$s+\"3\"\nElse\n"
		  "$s:=$s+\"-\"\nEnd case\nEnd for\n",
			{ "$s=-e3e", "<>lines=6:15 10:15 6:15 6:15 10:15 6:15 " } },
		// Longs (counts) on some turns, reals on others, in the same variable.
		{ "array_declare_text($a;0)\n$s:=\"\"\nFor ($i;1;8)\nIf ($i%2=0)\narray_elements_insert($a;1)\n$x:=array_size($a)\nElse\n$x:=$i\nEnd if\nCase of\n: ($x%4=0)\n"
		  "$s:=$s+\"q\"\n: ($x%3=0)\n$s:=$s+\"t\"\n: ($x>=4)\n$s:=$s+\"g\"\nElse\n$s:=$s+value_to_text($x)\nEnd case\nEnd for\n",
			{ "$s=11t2gtgq" } },
		// A run broken by a call, and the branches over a callee's parameter.
		{ "$s:=\"\"\nFor ($x;1;6)\nCase of\n: ($x%4=0)\n$s:=$s+\"q\"\n: (half($x)=1)\n$s:=$s+\"h\"\n: ($x%3=0)\n$s:=$s+\"t\"\n: ($x>4)\n$s:=$s+\"g\"\nElse\n"
		  "$s:=$s+pick($x)\nEnd case\nEnd for\n",
			{ "$s=ohtqgt" } },
	};
	const std::vector<qztest::CalledMethod> called = {
		{ "half", "$0:=$1/2\n" },
		{ "pick", "Case of\n: ($1%2=1)\n$0:=\"o\"\n: ($1<0)\n$0:=\"n\"\nElse\n$0:=\"e\"\nEnd case\n" },
	};
	ExpectWalkAndCompiledAgree("qz-number-cases-kinds", cases, called, true);
	// Without an error method the run ends at the first failed branch.
	qztest::ExpectSameListingBothWays("qz-number-cases-stop", "s",
		{ "$l:=collection_create(3;5;\"b\";15)\n$s:=\"\"\nFor each ($x;$l)\nCase of\n: ($x%5=0)\n$s:=$s+\"v\"\n: ($x%3=0)\n$s:=$s+\"t\"\nEnd case\nEnd for each\n$after:=1\n" },
		{}, true);
}

// Edits at an array's own count read at once next to edits at another array's count (which
// take the steps apart), deletions at the count, in a local, a process and an interprocess
// array, and the count's array emptied or replaced by another kind between the turns.
TEST(CompiledNumberCases, EditsAtAnArraysOwnCount)
{
	const std::string edits = "For ($i;1;9)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$i\narray_elements_insert($b;array_size($a)-1)\n"
							  "$b{array_size($a)-1}:=$i*10\nIf ($i%3=0)\narray_elements_delete($a;array_size($a))\narray_elements_delete($b;array_size($b)-1;2)\nEnd if\nEnd for\n";
	const std::string listing = "$s:=\"\"\nFor ($i;1;array_size($a))\n$s:=$s+value_to_text($a{$i})+\",\"\nEnd for\n$n:=array_size($b)\n$r:=\"\"\nFor ($i;1;$n)\n$r:=$r+value_to_text($b{$i})+\",\"\nEnd for\n";
	std::vector<EdgeCase> cases;
	for (const char* scope : { "$", "p", "<>" }) {
		std::string text = "array_declare_long($a;0)\narray_declare_long($b;2)\n$b{1}:=100\n$b{2}:=200\n" + edits + listing;
		for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + std::string(scope).size()))
			if (text.compare(at, 2, "$a") == 0 || text.compare(at, 2, "$b") == 0)
				text.replace(at, 1, scope);
		cases.push_back({ Made(text), { "$s=1,2,4,5,7,8,", "$n=5", "$r=20,40,50,70,80," } });
	}
	cases.back().fLines = { "<>a=[1;2;4;5;7;8]", "<>b=[20;40;50;70;80]" };
	// The array emptied, of another kind, not there, as the turns go.
	cases.push_back({ "$c:=\"\"\nFor ($t;1;8)\nCase of\n: ($t%4=1)\narray_declare_text($a;0)\n: ($t%4=2)\narray_declare_real($a;2)\n: ($t%4=3)\nvariable_clear($a)\nEnd case\n"
					  "array_elements_insert($a;array_size($a)+1)\narray_elements_delete($a;array_size($a)-0)\n$c:=$c+value_to_text(array_size($a))+\",\"\nEnd for\n",
		{ "$c=0,2,0,0,0,2,0,0," } });
	ExpectWalkAndCompiledAgree("qz-number-cases-edits", cases);
}
