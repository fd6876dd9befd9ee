// Variables a compiled run keeps found from line to line, against the walk, while their tables
// change under them: a local cleared and made again by the method itself, a process or
// interprocess variable cleared by a callee (and made again, or not), a variable missing until a
// callee makes it, callees whose own locals come and go between the reads, a recursion, and the
// kinds the variables take changing from turn to turn; the errors keep their lines.

#include "WalkAgreement.h"

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

const std::vector<CalledMethod> kCallees = {
	{ "clearpv", "variable_clear(pv)\n" },
	{ "cleariv", "variable_clear(<>iv)\n" },
	{ "makepv", "pv2:=$1\n" },
	{ "remakepv", "variable_clear(pv)\npv3:=40\npv:=2\n" },
	// Locals of its own, made and let go at each call.
	{ "twice", "$x:=$1\n$y:=$x*2\n$0:=$y\n" },
	// Through a pointer: a caller's variable cleared, an array cut to its first element.
	{ "clearp", "variable_clear($1->)\n" },
	{ "cutp", "array_elements_delete($1->;2;array_size($1->))\n" },
	// Clears the process variable from a level of a recursion, then reads it as it is.
	{ "deep", "If ($1>0)\n  $0:=deep($1-1)+pv\nElse\n  variable_clear(pv)\n  pv:=100\n  $0:=0\nEnd if\n" },
};

// Each case reads the variables in a loop (the reads found once and kept), a table changing
// between two turns.
TEST(CompiledBindings, VariablesReadWhileTheirTablesChangeAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		// Cleared by the method itself, by callees, made again of another kind, and left cleared.
		{ "pv:=1\n<>iv:=2\n$v:=3\n$s:=0\nFor ($i;1;6)\n  $s:=$s+pv+<>iv+$v+twice($i)\n  If ($i=2)\n    variable_clear($v)\n    $v:=10\n  End if\n  If ($i=3)\n    clearpv\n    pv:=20\n  End if\n  If ($i=4)\n    cleariv\n    <>iv:=0.5\n  End if\n  If ($i=5)\n    cleariv\n  End if\nEnd for\n",
			{ "$s=159.5", "pv=20", "<>iv=0" } },
		// Cleared, another variable made (where the record went, as likely as not), then made
		// again: the read after takes the new one, in the method's table and in a callee's.
		{ "$v:=1\npv:=1\n$s:=0\nFor ($i;1;4)\n  $s:=$s+$v+pv\n  If ($i=2)\n    variable_clear($v)\n    $u:=40\n    $v:=2\n    remakepv\n  End if\nEnd for\n", { "$s=12", "pv=2", "pv3=40" } },
		// Cleared on every turn, read right after it is made again in the same turn.
		{ "$t:=0\nFor ($i;1;5)\n  $v:=$i\n  $t:=$t+$v*$v\n  variable_clear($v)\nEnd for\n$v:=1\n$t:=$t+$v\n", { "$t=646", "$v=1" } },
		// A text compared in a condition and copied, cleared and made again, then of a kind the
		// comparison refuses: the walk's error on its line.
		{ "$t:=\"a\"\n$n:=0\nFor ($i;1;6)\n  If ($t=\"b\")\n    $n:=$n+1\n  End if\n  $c:=$t\n  If ($i=2)\n    variable_clear($t)\n    $t:=\"b\"\n  End if\n  If ($i=4)\n    variable_clear($t)\n    $t:=7\n  End if\nEnd for\n",
			{ "$n=2", "$c=7", "<>lines=6:15 6:15 " } },
		// Missing until a callee makes it: the walk's error for the first turns, then read.
		{ "$m:=0\nFor ($i;1;5)\n  If ($i=3)\n    makepv($i)\n  End if\n  $m:=$m+pv2\nEnd for\n", { "$m=9", "pv2=3", "<>lines=8:15 8:15 " } },
		// A process variable cleared and made again by the innermost level of a recursion, read
		// by every level as it returns and by the caller after.
		{ "pv:=1\n$r:=0\nFor ($i;1;3)\n  $r:=$r+deep(3)+pv\nEnd for\n", { "$r=1200", "pv=100" } },
		// Callees' locals made and let go between reads of the caller's, kinds changing.
		{ "$a:=1\n$b:=\"x\"\nFor ($i;1;6)\n  $a:=$a+twice($a)\n  $b:=$b+value_to_text(twice($i))\n  If ($i=3)\n    $a:=0.5\n  End if\nEnd for\n", { "$a=13.5", "$b=x24681012" } },
	};
	ExpectWalkAndCompiledAgree("qz-bindings", cases, kCallees);
}

// Arrays and variables a loop reads (and stores into), changed under it by the method and by
// callees through pointers: declared again larger, cut, cleared and declared of another kind,
// cleared and left so (then read as undefined, and made again by its next store).
TEST(CompiledBindings, ArraysAndPointedVariablesChangedUnderTheLoopAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($a;3)\n$a{1}:=5\n$s:=0\nFor ($i;1;7)\n  $s:=$s+$a{1}+array_size($a)\n  If ($i=2)\n    array_declare_long($a;10)\n  End if\n  If ($i=3)\n    cutp(->$a)\n  End if\n  If ($i=4)\n    variable_clear($a)\n    array_declare_real($a;2)\n    $a{1}:=0.5\n  End if\n  If ($i=5)\n    clearp(->$a)\n    array_declare_long($a;4)\n    $a{1}:=100\n  End if\nEnd for\n",
			{ "$s=247.5", "$a=[100;0;0;0]" } },
		// Stores into the elements while the array is declared again and cleared.
		{ "array_declare_long($a;2)\n$t:=0\nFor ($i;1;8)\n  If ($i>array_size($a))\n    array_declare_long($a;$i)\n  End if\n  $a{$i}:=$i\n  $t:=$t+$a{$i}+array_size($a)\n  If ($i%3=0)\n    clearp(->$a)\n    array_declare_long($a;1)\n  End if\nEnd for\n",
			{ "$t=73", "$a=[0;0;0;0;0;0;7;8]" } },
		// A scalar the loop reads and updates, cleared by a callee through a pointer, made
		// again, then cleared and left so.
		{ "$v:=1\n$s:=0\nFor ($i;1;6)\n  $s:=$s+$v\n  $v:=$v+1\n  If ($i=2)\n    clearp(->$v)\n    $v:=10\n  End if\n  If ($i=4)\n    clearp(->$v)\n  End if\nEnd for\n",
			{ "$s=25", "$v=2" } },
	};
	ExpectWalkAndCompiledAgree("qz-bindings-arrays", cases, kCallees);
}

} // namespace
