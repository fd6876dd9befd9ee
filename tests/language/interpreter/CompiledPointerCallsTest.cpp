// Stores through a pointer whose value reads the same pointer ("$1->:=$1->+$2"), in a callee
// given pointers to the caller's variables and in the method that holds the pointer, against
// the walk: the kinds the variable takes from run to run of the same line, the pointer read
// twice or with another pointer to the same variable, a pointer changed between the runs of
// the line, errors in the value with and without an error method.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	{ "bump", "$1->:=$1->+$2\n" },
	// The pointer read twice in the value, then after another parameter.
	{ "square", "$1->:=$1->*$1->-$2\n" },
	{ "mix", "$1->:=$2->+$1->\n" },
	{ "mul", "$1->:=$1->*$2\n" },
	// Follows five pointers in turn, more than a run keeps found at once.
	{ "five", "$1->:=$1->+1\n$2->:=$2->+$1->\n$3->:=$3->+$2->\n$4->:=$4->+$3->\n$5->:=$5->+$4->\n" },
	{ "scale", "$1->:=$1->*$2\n$1->:=$1->-1\n" },
	// Counts its calls through the second pointer when the first's value is large.
	{ "accumulate", "$1->:=$1->+$3\nIf ($3>8)\n  $2->:=$2->+1\nEnd if\n" },
	// Hands its pointer on to bump; bumps a local of its own through a pointer it makes.
	{ "relay", "bump($1;$2)\n" },
	{ "ownlocal", "$mine:=$1\nbump(->$mine;$1)\n$0:=$mine\n" },
	// Two pointers followed in each order, the second line reading the first's variable.
	{ "pair", "$1->:=$1->+1\n$2->:=$2->*2-$1->\n" },
	// A pointer to its own local, which ends with the call: given to bump first, or not.
	{ "mk", "$x:=$1\n$0:=->$x\n" },
	{ "mkbumped", "$x:=$1\nbump(->$x;1)\n$0:=->$x\n" },
	// Gives accumulate pointers to its own locals, a new run's at each call.
	{ "tally", "$s:=0\n$c:=0\nFor ($j;1;3)\n  accumulate(->$s;->$c;$1+$j)\nEnd for\n$0:=$s*10+$c\n" },
};

// The variable pointed to is a long, a real, a text, a boolean, a date and missing on runs of
// the same callee line; the pointer is read twice, or with another pointer to the same
// variable or to another; it points to a process variable; five pointers followed in turn.
TEST(CompiledPointerCalls, PointedStoresReadingTheSamePointerAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$sum:=0\n$count:=0\nFor ($i;1;40)\n  accumulate(->$sum;->$count;$i%17)\nEnd for\n", { "$sum=293", "$count=16" } },
		{ "$v:=1\nFor ($i;1;3)\n  bump(->$v;$i)\nEnd for\n$a:=$v\n$v:=0.5\nbump(->$v;0.25)\n$b:=$v\n$v:=\"a\"\nbump(->$v;\"b\")\n$c:=$v\n$v:=1\nbump(->$v;2)\n", { "$a=7", "$b=0.75", "$c=ab", "$v=3" } },
		{ "$v:=3\nFor ($i;1;3)\n  square(->$v;$i)\nEnd for\n$r:=1.5\nsquare(->$r;1)\n", { "$v=3841", "$r=1.25" } },
		// A long by a long stays a long (wrapping), a number literal is a real, and so is a real by
		// a long.
		{ "$m:=text_length(\"ab\")\nFor ($i;1;5)\n  $a:=$m\n  mul(->$m;$m)\nEnd for\n$t:=$a\\3\n$v:=2147483647\nbump(->$v;1)\n$w:=3\nFor ($i;1;3)\n  scale(->$w;$i)\nEnd for\n$r:=0.5\nscale(->$r;3)\n", { "$m=0", "$t=21845", "$v=2147483648", "$w=8", "$r=0.5" } },
		{ "$a:=1\n$b:=10\nFor ($i;1;3)\n  mix(->$a;->$b)\n  mix(->$b;->$b)\nEnd for\n", { "$a=71", "$b=80" } },
		// A boolean the operator refuses, and a parameter not given: the walk's errors.
		{ "$f:=boolean_true\nbump(->$f;1)\n$v:=1\nbump(->$v)\n", { "$v=1", "<>lines=1:15 1:15 " } },
		{ "<>pv:=2\nFor ($i;1;3)\n  bump(-><>pv;$i)\nEnd for\n$v:=<>pv\n", { "$v=8" } },
		{ "$a:=0\n$b:=0\n$c:=0\n$d:=0\n$e:=0\nFor ($i;1;3)\n  five(->$a;->$b;->$c;->$d;->$e)\n  five(->$e;->$d;->$c;->$b;->$a)\nEnd for\n", { "$a=937", "$b=860", "$c=714", "$d=511", "$e=267" } },
		// A variable of a kind the store leaves to the walk, between runs that take it.
		{ "$v:=1\nbump(->$v;1)\n$v:=current_date\nbump(->$v;1)\n$v:=5\nbump(->$v;1)\n", { "<>lines=", "$v=6" } },
		// The variable missing: the walk's verdict, then the store again once it is made.
		{ "bump(->$none;1)\n$none:=1\nbump(->$none;1)\n", { "$none=2" } },
	};
	ExpectWalkAndCompiledAgree("qz-pointer-calls", cases, kCallees);
}

// One callee line given in turn pointers the kept road takes and those it leaves to the
// others: to a whole local of the caller, to an element, to a process variable, to a local of
// the callee's own (another run's at each call, made by one site of it call after call), and
// the caller's pointer handed on by another callee (followed from a run the pointer's owner is
// not on top of).
TEST(CompiledPointerCalls, PointedStoresOfPointersOfEveryKindInTurnAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($a;3)\n$v:=1\n<>pv:=5\nFor ($i;1;6)\n  bump(->$v;$i)\n  bump(->$a{2};$i)\n  bump(-><>pv;$i)\nEnd for\n$e:=$a{2}\n$f:=$a{1}\n",
			{ "$v=22", "$e=21", "$f=0", "<>pv=26" } },
		{ "$v:=0\n$r:=0\nFor ($i;1;5)\n  relay(->$v;$i)\n  bump(->$v;10)\n  $r:=$r+ownlocal($i)\nEnd for\n", { "$v=65", "$r=30" } },
		// Pointers a callee makes to its own locals, call after call: each call's are its run's.
		{ "$r:=0\nFor ($i;1;4)\n  $r:=$r+tally($i*3)\nEnd for\n", { "$r=1147" } },
		// Two pointers to the same local, one of them handed on, their variable made again.
		{ "$v:=1\n$p:=->$v\nFor ($i;1;4)\n  relay($p;$i)\n  bump(->$v;$i)\n  If ($i=2)\n    variable_clear($v)\n    $v:=100\n  End if\nEnd for\n", { "$v=114", "<>lines=" } },
	};
	ExpectWalkAndCompiledAgree("qz-pointer-kinds", cases, kCallees);
}

// The method holding the pointer: re-pointed between runs of the line to variables of other
// kinds, to itself read through another pointer, and to a variable removed and made again.
TEST(CompiledPointerCalls, PointedStoresInTheMethodAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=0\n$b:=0.5\n$p:=->$a\nFor ($i;1;6)\n  $p->:=$p->+$i\n  If ($i%2=0)\n    $p:=->$b\n  Else\n    $p:=->$a\n  End if\nEnd for\n", { "$a=13", "$b=8.5" } },
		{ "$a:=2\n$p:=->$a\n$q:=->$a\nFor ($i;1;3)\n  $p->:=$p->*$q->+$p->\nEnd for\n", { "$a=1806" } },
		{ "$a:=1\n$p:=->$a\nFor ($i;1;4)\n  $p->:=$p->+$i\n  If ($i=2)\n    variable_clear($a)\n    $a:=100\n  End if\nEnd for\n", { "$a=107", "<>lines=" } },
	};
	ExpectWalkAndCompiledAgree("qz-pointer-method", cases, kCallees);
}

// An error in the value of a pointed store, or a pointer that leads nowhere: with an error
// method each run of the line fails on it, the variable left as it was, and the rest goes on;
// without one the run stops there.
TEST(CompiledPointerCalls, ErrorsInPointedStoresAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$v:=8\nFor ($i;1;3)\n  If ($i=2)\n    bump(->$v;\"x\")\n  Else\n    bump(->$v;$i)\n  End if\nEnd for\n$n:=1\n", { "$v=12", "<>lines=1:15 ", "$n=1" } },
		{ "$v:=8\n$p:=->$v\nFor ($i;0;2)\n  $p->:=$p->+\"x\"\nEnd for\n$n:=1\n", { "$v=8", "$n=1" } },
		// Each run of the line through a pointer to an ended run's local, a nil pointer or none
		// raises on the callee's line, between runs through a live one.
		{ "$v:=0\n$p:=mk(3)\n$q:=mkbumped(3)\nvariable_declare_pointer($d)\nFor ($i;1;2)\n  bump(->$v;$i)\n  bump($p;$i)\n  bump($q;$i)\n  accumulate(->$v;$p;9)\n  bump($d;$i)\n  bump($none;$i)\nEnd for\n$n:=1\n", { "$v=21", "<>lines=1:-10718 1:-10718 3:-10718 1:85 1:56 1:-10718 1:-10718 3:-10718 1:85 1:56 ", "$n=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-pointer-errors", cases, kCallees);
	const std::vector<std::string> methods = {
		"$v:=8\nFor ($i;1;3)\n  If ($i=2)\n    bump(->$v;\"x\")\n  Else\n    bump(->$v;$i)\n  End if\nEnd for\n$n:=1\n",
		"$v:=8\n$p:=->$v\nFor ($i;1;3)\n  $p->:=$p->+$i\n  If ($i=2)\n    $v:=\"t\"\n  End if\nEnd for\n$n:=1\n",
		// Pointers that lead nowhere given to the callee's line: to a local whose run ended (after
		// runs of the line through a live one), a nil pointer, no pointer at all.
		"$v:=1\nFor ($i;1;2)\n  accumulate(->$v;->$v;$i+8)\nEnd for\n$p:=mk(3)\naccumulate($p;->$v;9)\n$n:=1\n",
		"$v:=1\nbump(->$v;1)\n$p:=mkbumped(3)\nbump($p;1)\n$n:=1\n",
		"$v:=1\nbump(->$v;1)\nvariable_declare_pointer($d)\nbump($d;1)\n$n:=1\n",
		"$v:=1\nbump(->$v;1)\nbump($none;1)\n$n:=1\n",
	};
	ExpectSameListingBothWays("qz-pointer-stops", "s", methods, kCallees);
}

// Pointers to more locals than the places a run keeps followed pointers in, made in turn in
// every order, with locals made and cleared between the calls (a table's generation moved), a
// variable's kind changed, and process variables among them.
TEST(CompiledPointerCalls, PointersToManyVariablesFollowedInTurnAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=0\n$b:=0\n$c:=0\n$d:=0\n$e:=0\n$f:=0\nFor ($i;1;24)\n  Case of\n    : ($i%6=0)\n      bump(->$a;$i)\n    : ($i%6=1)\n      bump(->$f;$i)\n    : ($i%6=2)\n      pair(->$b;->$e)\n    : ($i%6=3)\n      pair(->$e;->$c)\n    : ($i%6=4)\n      accumulate(->$d;->$a;$i)\n  Else\n      accumulate(->$c;->$b;$i%17)\n  End case\nEnd for\n$s:=value_to_text($a)+\",\"+value_to_text($b)+\",\"+value_to_text($c)+\",\"+value_to_text($d)+\",\"+value_to_text($e)+\",\"+value_to_text($f)\n",
			{} },
		{ "$x:=1\n$y:=2\nFor ($i;1;8)\n  pair(->$x;->$y)\n  If ($i%3=0)\n    variable_clear($x)\n    $x:=$i\n    $new:=$i\n  End if\n  If ($i=5)\n    $y:=\"text\"\n  End if\n  If ($i=6)\n    $y:=1\n  End if\n  accumulate(->$y;->$x;$i)\nEnd for\n",
			{} },
		{ "<>p:=0\n<>q:=0\n$l:=0\nFor ($i;1;9)\n  accumulate(-><>p;->$l;$i)\n  accumulate(->$l;-><>q;$i)\nEnd for\n", { "<>p=45", "<>q=1", "$l=46" } },
	};
	ExpectWalkAndCompiledAgree("qz-pointer-many", cases, kCallees);
}

} // namespace
