// Calls of project methods from compiled runs, against the walk: pointers to the caller's
// variables given to a callee and followed there, call after call; text arguments to a callee
// otherwise pure.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kPointerCallees = {
	{ "accumulate", "$1->:=$1->+$3\nIf ($3>8)\n  $2->:=$2->+1\nEnd if\n" },
	// Each level adds its $x to the level above's, through a pointer to that level's local.
	{ "depth", "$x:=$1*10\nIf ($1>0)\n  depth($1-1;->$x)\nEnd if\n$2->:=$2->+$x\n" },
	{ "keep", "$v:=5\n<>p:=->$v\n" },
	// A pointer made from a local's name names the callee's own run.
	{ "bump", "$p:=pointer_from_name(\"$loc\")\n$loc:=$1\n$p->:=$p->+1\n$0:=$loc\n" },
	{ "twice", "$0:=$1*2\n" },
	{ "viatwice", "$1->:=$1->+twice($2)\n" },
	{ "divide", "$1->:=$1->/$2\n" },
	{ "settext", "$1->:=$1->+\"!\"\n" },
	{ "setto", "$1->:=$2\n" },
};

// A callee following pointers to the caller's locals, process variables and array elements
// at every call: the values, the kinds a store changes, variables cleared or of another kind
// between calls, pointers of a recursion's levels, a pointer to a local whose run ended, one
// made from a name, a pointed line whose value calls, errors of the pointed line.
TEST(CompiledCalls, PointersGivenToACalleeAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$sum:=0\n$count:=0\nFor ($i;1;40)\n  accumulate(->$sum;->$count;$i%17)\nEnd for\n", { "$sum=293", "$count=16" } },
		// The kinds met at the pointed variables change between calls.
		{ "$sum:=0\n$count:=0\nFor ($i;1;12)\n  If ($i=5)\n    $sum:=0.5\n  End if\n  If ($i=7)\n    $count:=boolean_true\n  End if\n  accumulate(->$sum;->$count;$i)\nEnd for\n",
			{ "$sum=68.5", "$count=True", "<>lines=3:15 3:15 3:15 3:15 " } },
		{ "$sum:=0\nFor ($i;1;6)\n  If ($i=4)\n    $sum:=\"t\"\n  End if\n  accumulate(->$sum;->$count;$i)\nEnd for\n", { "$sum=t", "<>lines=1:15 1:15 1:15 " } },
		// Cleared, then made again by the store the walk makes through the pointer.
		{ "$sum:=0\n$n:=0\nFor ($i;1;6)\n  accumulate(->$sum;->$n;$i)\n  If ($i=3)\n    variable_clear($sum)\n  End if\nEnd for\n", { "$sum=15" } },
		{ "<>tally:=0\n$n:=0\nFor ($i;1;10)\n  accumulate(-><>tally;->$n;$i)\nEnd for\n$t:=<>tally\n", { "$t=55", "$n=2" } },
		{ "array_declare_long($a;3)\n$n:=0\nFor ($i;1;9)\n  accumulate(->$a{1+($i%3)};->$n;$i)\nEnd for\n$s:=value_to_text($a{1})+\",\"+value_to_text($a{2})+\",\"+value_to_text($a{3})\n",
			{ "$s=18,12,15" } },
		{ "$s:=\"\"\nFor ($k;1;3)\n  $total:=0\n  depth(3;->$total)\n  $s:=$s+value_to_text($total)+\",\"\nEnd for\n", { "$s=60,60,60," } },
		{ "For ($k;1;3)\n  keep\n  $r:=<>p->\nEnd for\n", { "<>lines=5:-10718 5:-10718 5:-10718 " } },
		{ "$t:=0\nFor ($i;1;5)\n  $t:=$t+bump($i)\nEnd for\n$sum:=1\n$p:=pointer_from_name(\"$sum\")\nFor ($i;1;5)\n  accumulate($p;->$n;$i)\nEnd for\n", { "$t=20", "$sum=16" } },
		{ "$v:=1\nFor ($i;1;4)\n  viatwice(->$v;$i)\nEnd for\n", { "$v=21" } },
		// The callee stores another kind over the pointed variable at each call.
		{ "$v:=0\n$s:=\"\"\nFor ($i;1;8)\n  Case of\n    : ($i%4=0)\n      setto(->$v;\"t\"+value_to_text($i))\n    : ($i%4=1)\n      setto(->$v;$i*0.5)\n    : ($i%4=2)\n      setto(->$v;$i>4)\n    Else\n      setto(->$v;$i)\n  End case\n  $s:=$s+value_to_text($v)+\",\"\nEnd for\n",
			{ "$s=0.5,False,3,t4,2.5,True,7,t8," } },
		{ "$v:=100\nFor ($i;-1;1)\n  divide(->$v;$i)\nEnd for\n$w:=\"a\"\nFor ($i;1;3)\n  settext(->$w)\n  If ($i=2)\n    $w:=2\n  End if\nEnd for\n", { "$v=-INF", "$w=2", "<>lines=1:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-compiled-call-pointers", cases, kPointerCallees);
}

// The same errors with no error method: the run stops at the callee's line, as the walk's.
TEST(CompiledCalls, APointedLineFailingWithoutAnErrorMethodStopsAsTheWalk)
{
	const std::vector<std::string> methods = {
		"$v:=100\nFor ($i;-1;1)\n  divide(->$v;$i)\nEnd for\n$after:=1\n",
		"$sum:=0\nFor ($i;1;6)\n  If ($i=4)\n    $sum:=\"t\"\n  End if\n  accumulate(->$sum;->$count;$i)\nEnd for\n$after:=1\n",
		"For ($k;1;3)\n  keep\n  $r:=<>p->\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-compiled-call-pointer-stops", "s", methods, kPointerCallees);
}

// A callee pure but for a text argument, called from one site with arguments whose kinds
// change from call to call (reals, then texts, then reals again), and with a text constant.
TEST(CompiledCalls, TextArgumentsToAnOtherwisePureCalleeAgreeWithTheWalk)
{
	const std::vector<CalledMethod> called = {
		{ "label", "$0:=$2\n" },
		{ "scaled", "$0:=$1*$3\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;8)\n  If ($i%3=0)\n    $v:=$i*1.5\n  Else\n    $v:=\"x\"+value_to_text($i)\n  End if\n  $t:=label($i;$v;2)\n  $s:=$s+value_to_text($t)+\",\"\nEnd for\n",
			{ "$s=x1,x2,4.5,x4,x5,9,x7,x8," } },
		{ "$n:=0\nFor ($i;1;50)\n  $t:=label($i;\"ab\";2)\n  $n:=$n+text_length($t)\nEnd for\n", { "$n=100" } },
		// Reals first, so that the pure frames run the callee alone, then texts at the same site.
		{ "$s:=\"\"\nFor ($i;1;6)\n  If ($i>3)\n    $v:=\"x\"+value_to_text($i)\n  Else\n    $v:=$i*1.5\n  End if\n  $t:=label($i;$v;2)\n  $s:=$s+value_to_text($t)+\",\"\nEnd for\n",
			{ "$s=1.5,3,4.5,x4,x5,x6," } },
		// A text where the pure callee reads a number: the error on its line, call after call.
		{ "$r:=0\nFor ($i;1;4)\n  If ($i=3)\n    $w:=\"q\"\n  Else\n    $w:=$i\n  End if\n  $r:=$r+scaled(2;\"x\";$w)\nEnd for\n", { "<>lines=" } },
	};
	ExpectWalkAndCompiledAgree("qz-compiled-call-texts", cases, called);
}

} // namespace
