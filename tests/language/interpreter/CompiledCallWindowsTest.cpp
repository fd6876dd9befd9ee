// Calls from a compiled run that pass pointers to the caller's variables, against the walk:
// stores through them that update a number by an operand whose kind changes from call to call
// (a long, a real, a text, a boolean, none), over a variable declared or retyped between the
// calls; call lines whose arguments are texts, results of other calls or pointers made again
// at each call, a callee failing on some calls or not found, with and without an error method;
// pointers to each level's local of a recursion and to process and interprocess variables.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	{ "add", "$1->:=$1->+$2\n" },
	// The operand a local of the callee's own.
	{ "mulk", "$k:=$2\n$1->:=$1->*$k\n" },
	{ "dec", "$1->:=$1->-1\n" },
	// A text argument read, then a pointed update by a call's result.
	{ "textarg", "$t:=$1+\"!\"\n$2->:=$2->+text_length($t)\n" },
	// Fails on every third call, before its store.
	{ "failsome", "If ($1%3=0)\n  $x:=$1+\"x\"\nEnd if\n$2->:=$2->+$1\n" },
	{ "twice", "$0:=$1*2\n" },
	// A pointer to its own local handed down at each level.
	{ "lvl", "$mine:=$1\nIf ($1>0)\n  lvl($1-1;->$mine)\nEnd if\n$2->:=$2->+$mine\n" },
	// The same pointer given twice; a pointer handed back, kept in a process variable, and a
	// pointer parameter pointed at the callee's own local.
	{ "same", "$1->:=$1->+1\n$2->:=$2->*2\n" },
	{ "echo", "$0:=$1\n" },
	{ "keep", "<>keep:=$1\n$1->:=$1->+1\n" },
	{ "repoint", "$mine:=$2\n$1:=->$mine\n$1->:=$1->+1\n$0:=$mine\n" },
	// Functions of no to five arguments, texts and pointers among them.
	{ "none", "$0:=\"n\"\n" },
	{ "cat2", "$0:=$1+$2\n" },
	{ "cat4", "$0:=$1+$2+$3+$4->\n" },
	{ "cat5", "$0:=$1+$2+$3+$4+$5\n$0:=$0+$0\n" },
};

// The update's operand a long, a real, a text, missing and a boolean on calls of the same line;
// the operand a callee's local; a declared long updated by a real; a variable retyped to a text
// between calls.
TEST(CompiledCallWindows, PointedUpdatesByOperandsOfChangingKindsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$v:=0\nFor ($i;1;12)\n  Case of\n    : ($i%6=0)\n      add(->$v;$i)\n    : ($i%6=1)\n      add(->$v;0.5)\n    : ($i%6=2)\n      add(->$v;\"t\")\n"
		  "    : ($i%6=3)\n      add(->$v)\n    : ($i%6=4)\n      add(->$v;True)\n    Else\n      add(->$v;$i*2)\n  End case\nEnd for\n",
			{ "$v=51", "<>lines=1:15 1:15 1:15 1:15 1:15 1:15 " } },
		{ "$w:=3\nFor ($i;1;4)\n  mulk(->$w;$i)\n  dec(->$w)\nEnd for\n", { "$w=31" } },
		{ "variable_declare_long($d)\n$d:=5\nFor ($i;1;3)\n  add(->$d;1.75)\n  mulk(->$d;2)\nEnd for\n", { "$d=68" } },
		{ "$s:=1\nFor ($i;1;4)\n  add(->$s;$i)\n  If ($i=2)\n    $s:=\"a\"\n  End if\nEnd for\n", { "$s=a", "<>lines=1:15 1:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-call-windows-updates", cases, kCallees);
}

// Call lines: text arguments made at each call, arguments that are other calls' results, a
// callee failing on some calls, a method not found; pointers to each level's local of a
// recursion and to an interprocess variable, made again at each call. Without an error method
// the run stops at the first failing call.
TEST(CompiledCallWindows, CallLinesAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\n$s:=\"ab\"\nFor ($i;1;5)\n  textarg($s+value_to_text($i);->$n)\n  add(->$n;twice($i)+twice(1))\n  failsome($i;->$n)\nEnd for\n",
			{ "$n=75", "<>lines=2:15 " } },
		{ "$total:=0\nFor ($i;1;3)\n  lvl(3;->$total)\nEnd for\n", { "$total=18" } },
		{ "<>pv:=1\n$n:=0\nFor ($i;1;3)\n  add(-><>pv;$i)\n  add(->$n;<>pv)\nEnd for\n", { "<>pv=7", "$n=13" } },
		{ "array_declare_long($a;3)\n$n:=0\nFor ($i;1;3)\n  add(->$n;$a{1}+$i)\n  add(->$n;$i;$a)\n  nosuch(->$n)\nEnd for\n",
			{ "$n=12", "<>lines=8:-10508 8:-10508 8:-10508 " } },
	};
	ExpectWalkAndCompiledAgree("qz-call-windows-lines", cases, kCallees);
	const std::vector<std::string> methods = {
		"$n:=0\nFor ($i;1;5)\n  failsome($i;->$n)\nEnd for\n$after:=1\n",
		"$n:=0\nFor ($i;1;3)\n  add(->$n;$i)\n  If ($i=2)\n    nosuch($i)\n  End if\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-call-windows-stops", "s", methods, kCallees);
}

// Call lines whose arguments evaluate past the call's window: calls of more arguments nested in
// the last argument (their windows beyond the outer one's end), an element's index, a text
// made there; each call line's leftovers cleared before the next line reads those registers.
TEST(CompiledCallWindows, CallLinesEvaluatingPastTheirWindowAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\n$t:=\"xy\"\nFor ($i;1;4)\n  add(->$n;text_length(cat5(\"a\";$t;value_to_text($i);$t+\"z\";\"\")))\n  add(->$n;text_length(text_substring($t+value_to_text($i);2)))\nEnd for\n",
			{ "$n=64" } },
		{ "array_declare_long($a;3)\n$a{1}:=5\n$a{2}:=7\n$a{3}:=11\n$n:=0\nFor ($i;1;6)\n  add(->$n;$a{$i%3+1})\n  dec(->$n)\n  $s:=cat2(\"p\";value_to_text($n))\nEnd for\n",
			{ "$n=40", "$s=p40" } },
		// The same line's values of other kinds from one call to the next: a text, a number.
		{ "$n:=0\nFor ($i;1;4)\n  If ($i%2=0)\n    $v:=\"abc\"+value_to_text($i)\n  Else\n    $v:=$i\n  End if\n  textarg(cat2(\"<\";value_to_text($v));->$n)\nEnd for\n", { "$n=18" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-windows-past", cases, kCallees);
}

// Pointers made again at each call from the same line: the same pointer twice in one call, a
// pointer the callee hands back that the caller follows after later calls, one the callee keeps
// in a process variable, a pointer parameter the callee points elsewhere, and the variable
// pointed to cleared and made again between calls.
TEST(CompiledCallWindows, PointerArgumentsMadeAtEachCallAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$v:=1\nFor ($i;1;4)\n  same(->$v;->$v)\nEnd for\n", { "$v=46" } },
		{ "$w:=0\nFor ($i;1;5)\n  $p:=echo(->$w)\n  $p->:=$p->+$i\nEnd for\n$p->:=$p->*10\n", { "$w=150" } },
		{ "$w:=2\nFor ($i;1;3)\n  keep(->$w)\nEnd for\n<>keep->:=<>keep->*10\n", { "$w=50" } },
		{ "$w:=0\n$r:=0\nFor ($i;1;4)\n  $r:=$r+repoint(->$w;$i)\nEnd for\n", { "$w=0", "$r=14" } },
		{ "$x:=1\n$w:=1\nFor ($i;1;4)\n  same(->$x;->$w)\n  If ($i=2)\n    variable_clear($x)\n    $x:=100\n  End if\nEnd for\n", { "$x=102", "$w=16" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-windows-pointers", cases, kCallees);
}

// Calls of different argument counts in turn from one loop, each on the same kept frames: no
// argument, one, two, four (a pointer last) and five, texts made at each call and constants,
// a result given as another call's argument; the arguments of one call never seen by the next.
TEST(CompiledCallWindows, CallsOfEachArgumentCountInTurnAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"z\"\n$s:=\"\"\nFor ($i;1;4)\n  $s:=$s+none()+echo(value_to_text($i))+cat2(\"a\";$t)\n  $s:=$s+cat4(\"b\";none();value_to_text($i);->$t)\n  $s:=$s+cat5(\"c\";\"d\";cat2(\"e\";\"f\");$t;\"\")\n  $t:=$t+\"y\"\nEnd for\n$n:=text_length($s)\n",
			{ "$n=96" } },
		// A missing argument after calls that had it: the walk's error in the callee and in the
		// caller's line, which stores nothing, then the calls go on.
		{ "$s:=\"\"\nFor ($i;1;3)\n  $s:=$s+cat2(\"a\";\"b\")\n  $s:=$s+cat2(\"c\")\n  $s:=$s+none()\nEnd for\n", { "$s=abnabnabn", "<>lines=1:15 6:15 1:15 6:15 1:15 6:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz-call-windows-counts", cases, kCallees);
}

} // namespace
