// A called method's locals and pointer arguments across many calls from a compiled run,
// against the walk: locals made in other orders and of other kinds from call to call, what
// they held let go between calls, pointers followed while the value stored calls methods or
// the pointer parameter is changed, and errors in the callee with and without an error method.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	// Locals made in the order of the lines on some calls, the other way on others.
	{ "order", "If ($1%2=0)\n  $b:=$1\n  $a:=$1*10\nElse\n  $a:=$1*10\n  $b:=$1\nEnd if\n$0:=$a+$b\n" },
	// A local of a number on some calls, of a text or a boolean on others.
	{ "kinds", "Case of\n  : ($1%3=0)\n    $v:=$1\n  : ($1%3=1)\n    $v:=\"t\"+value_to_text($1)\n  Else\n    $v:=($1>4)\nEnd case\n$0:=value_to_text($v)\n" },
	// Reads a local before it is made on the calls that make it late.
	{ "late", "$u:=value_is_undefined($x)\nIf ($1>1)\n  $x:=$1\nEnd if\n$0:=value_to_text($u)+value_to_text($x)\n" },
	// Counts what it was given and what exists, then makes more locals than it has parameters.
	{ "count", "$p:=method_parameter_count\n$q:=$p*2\n$r:=$q+1\n$0:=$p+$q+$r\n" },
	// Stores through a pointer a value that calls methods, one of them through the same pointer.
	{ "addcall", "$1->:=$1->+twice($2)+peek($1)\n" },
	{ "twice", "$0:=$1*2\n" },
	{ "peek", "$0:=$1->\n" },
	// Changes its pointer parameter between the stores.
	{ "swap", "$1->:=$1->+1\n$1:=$2\n$1->:=$1->+10\n" },
	// A pointer to its own local, handed back to the caller (which follows it once it ended).
	{ "ownptr", "$mine:=$1\n$0:=->$mine\n" },
	// A local made, then the error: the next call starts with none.
	{ "failing", "$made:=$1\n$0:=$made+\"x\"\n" },
	{ "recur", "$depth:=$1\nIf ($1>0)\n  $0:=recur($1-1)+$depth\nElse\n  $0:=$depth\nEnd if\n" },
};

// Locals of a callee over many calls, each call beginning with none: made in other orders,
// of kinds that change from call to call, read before they are made, counted, and recursion
// where each call has its own.
TEST(CompiledCallLocals, CalleeLocalsAcrossCallsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\nFor ($i;1;9)\n  $n:=$n+order($i)\nEnd for\n", { "$n=495" } },
		{ "$s:=\"\"\nFor ($i;1;7)\n  $s:=$s+value_to_text(kinds($i))+\",\"\nEnd for\n", { "$s=t1,False,3,t4,True,6,t7," } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+late($i)+\",\"\nEnd for\n", { "$s=True,True2,True3,True4,True5," } },
		{ "$n:=0\nFor ($i;1;4)\n  $n:=$n+count($i)+count($i;2)+count\nEnd for\n", { "$n=72" } },
		{ "$s:=\"\"\nFor ($i;1;5)\n  $s:=$s+value_to_text(recur($i))+\",\"\nEnd for\n", { "$s=1,3,6,10,15," } },
	};
	ExpectWalkAndCompiledAgree("qz-call-locals", cases, kCallees);
}

// Pointer arguments to the caller's locals: the stored value calls methods (one following the
// same pointer), the parameter is pointed elsewhere between stores, a pointer to a callee's
// local outlives its call, and nil.
TEST(CompiledCallLocals, PointerArgumentsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$v:=1\nFor ($i;1;6)\n  addcall(->$v;$i)\nEnd for\n", { "$v=304" } },
		{ "$a:=0\n$b:=0\nFor ($i;1;5)\n  swap(->$a;->$b)\nEnd for\n$c:=0\nswap(->$c;->$c)\n", { "$a=5", "$b=50", "$c=11" } },
		{ "$p:=ownptr(7)\n$r:=$p->\n", { "<>lines=4:-10718 " } },
		{ "$v:=0\nFor ($i;1;3)\n  If ($i=2)\n    addcall($w;1)\n  Else\n    addcall(->$v;$i)\n  End if\nEnd for\n", { "$v=10", "<>lines=1:56 " } },
	};
	ExpectWalkAndCompiledAgree("qz-call-locals-pointers", cases, kCallees);
}

// A callee that fails after making a local: with an error method each call fails on its line
// and the next call starts with no local; without one the run stops at the first.
TEST(CompiledCallLocals, ErrorsInTheCalleeAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\nFor ($i;1;3)\n  $r:=failing($i)\n  $n:=$n+1\nEnd for\n", { "$n=3" } },
	};
	ExpectWalkAndCompiledAgree("qz-call-locals-errors", cases, kCallees);
	const std::vector<std::string> methods = {
		"$n:=0\nFor ($i;1;3)\n  $r:=failing($i)\n  $n:=$n+1\nEnd for\n$after:=1\n",
		"$v:=0\nFor ($i;1;4)\n  If ($i=3)\n    $s:=\"t\"\n    swap(->$v;->$s)\n  Else\n    swap(->$v;->$v)\n  End if\nEnd for\n$after:=1\n",
	};
	ExpectSameListingBothWays("qz-call-locals-stops", "s", methods, kCallees);
}

} // namespace
