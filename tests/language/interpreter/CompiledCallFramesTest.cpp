// A callee's frame across the calls of one site, against the walk: its locals start undefined
// on each call whatever the last call left (declared, of another kind, pointed to), are its own
// on each level of a recursion, pointers lent to it reach the caller's variables even where the
// callee has a local of the same name, and a pointer to its local outlives the call as the
// walk lets it.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kFrameCallees = {
	// Declares its local on the first call only: the next call's local is undeclared again.
	{ "decl", "If ($1=1)\n  variable_declare_long($k)\nEnd if\n$k:=\"t\"+value_to_text($1)\n$0:=$k\n" },
	// Counts in a local: each call starts from none.
	{ "tally", "If (value_is_undefined($c))\n  $c:=0\nEnd if\n$c:=$c+$1\n$0:=$c\n" },
	// A local whose kind follows the argument's.
	{ "kindof", "If ($1)\n  $x:=\"text\"\nElse\n  $x:=7\nEnd if\n$0:=value_to_text($x)+\":\"+value_to_text(value_is_undefined($y))\n$y:=1\n" },
	// Its local kept over its own recursive call.
	{ "depth", "$mine:=$1\n$r:=\"\"\nIf ($1>0)\n  $r:=depth($1-1)\nEnd if\n$0:=value_to_text($mine)+\"(\"+$r+\")\"\n" },
	// A pointer to its own local handed back.
	{ "leak", "$l:=$1\n$0:=->$l\n" },
	// A local named as the caller's variable the pointer argument names.
	{ "shadow", "$sum:=100\n$1->:=$1->+$2\n$0:=$sum\n" },
	{ "bump", "$1->:=$1->+$2\n" },
	// Lends a pointer to its own local to another callee.
	{ "lend", "$v:=$1\nbump(->$v;5)\nbump(->$v;$1)\n$0:=$v\n" },
	// Raises on its second line for a number argument.
	{ "bad", "$a:=1\n$b:=$1+\"x\"\n$0:=$b+value_to_text($a)\n" },
};

// Calls of one site in a loop, the callee's locals reset between them as the walk leaves them.
TEST(CompiledCallFrames, LocalsStartUndefinedOnEachCallAsInTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+decl($i)+\",\"\nEnd for\n", { "$s=t2,t3,t4,", "<>lines=4:54 5:15 " } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+value_to_text(tally($i))+\",\"\nEnd for\n", { "$s=1,2,3,4,5," } },
		{ "$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+kindof($i%2=0)+\",\"\nEnd for\n", { "$s=7:True,text:True,7:True,text:True," } },
		// Two sites of one callee, their calls interleaved.
		{ "$n:=0\nFor ($i;1;6)\n  $n:=$n+tally($i)+tally(10)\nEnd for\n", { "$n=81" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-frames-locals", cases, kFrameCallees);
}

// Recursion, pointers lent to a callee, pointers to a callee's locals handed out of the call.
TEST(CompiledCallFrames, RecursionAndPointersAcrossTheCallAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=depth(3)\n$t:=depth(0)\n", { "$s=3(2(1(0())))", "$t=0()" } },
		{ "$s:=\"\"\nFor ($i;0;3)\n  $s:=$s+depth($i)+\",\"\nEnd for\n", { "$s=0(),1(0()),2(1(0())),3(2(1(0()))),", } },
		{ "$sum:=1\n$r:=0\nFor ($i;1;4)\n  $r:=$r+shadow(->$sum;$i)\nEnd for\n", { "$sum=11", "$r=400" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+value_to_text(lend($i))+\",\"\nEnd for\n", { "$s=7,9,11," } },
		// A pointer to a local of a call that ended, then to one of the next call.
		{ "$p:=leak(3)\n$a:=pointer_is_valid($p)\n$q:=leak(4)\n$b:=pointer_is_valid($p)\n$after:=1\n", { "$a=False", "$b=False", "$after=1" } },
		{ "$p:=leak(3)\n$x:=$p->\n$q:=leak(4)\n$y:=$p->\n$z:=$q->\n$after:=1\n", { "$after=1", "<>lines=4:-10718 6:-10718 7:-10718 " } },
		// A pointer argument whose variable changes kind between calls.
		{ "$v:=\"a\"\nbump(->$v;\"b\")\n$v:=1\nFor ($i;1;3)\n  bump(->$v;$i)\nEnd for\n", { "$v=7" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-frames-pointers", cases, kFrameCallees);
}

// An error on a callee's line names that line, with an error method and, stopping the run,
// without one; a call that raised leaves the next call of the site a fresh frame.
TEST(CompiledCallFrames, ErrorsInTheCalleeNameItsLine)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\n  If ($i%2=0)\n    $s:=$s+bad($i)+\",\"\n  Else\n    $s:=$s+bad(\"v\")+\",\"\n  End if\nEnd for\n", { "$s=vx1,vx1,", "<>lines=2:15 3:15 6:15 2:15 3:15 6:15 " } },
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+bad(\"w\")+value_to_text(tally($i))+\",\"\nEnd for\n", { "$s=wx1" "1,wx12,wx13," } },
	};
	ExpectWalkAndCompiledAgree("qz-call-frames-errors", cases, kFrameCallees);
	const std::vector<std::string> methods = {
		"$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+bad(\"u\")\n  If ($i=3)\n    $s:=$s+bad($i)\n  End if\nEnd for\n$after:=1\n",
		"$n:=0\nFor ($i;1;3)\n  $n:=$n+tally($i)\nEnd for\n$s:=bad(2)\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-call-frames-stops", "s", methods, kFrameCallees);
}

} // namespace
