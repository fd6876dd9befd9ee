// A callee's declarations of its locals, by qzlang compiled and through the walk, over many
// calls: the declarations a callee starts with (its locals new at every call, the first call's
// as much as the later ones'), declarations further on, locals declared again of the same kind
// or of another, holding a value or not, a run made after them, recursion, errors at their line.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// Each callee's value lists its locals' kinds and values, then what its lines made of them.
const std::vector<CalledMethod> kCallees = {
	// Every kind a declaration gives as bytes alone, lines that do nothing among them, then an
	// integer (the declarations past it run as lines).
	{ "kinds", "variable_declare_text($t)\n// the numbers\n\nvariable_declare_real($r;$x)\nvariable_declare_long($n)\nvariable_declare_boolean($b)\n"
			   "variable_declare_date($d)\nvariable_declare_time($h)\nvariable_declare_integer($i)\nvariable_declare_text($u)\n"
			   "$k:=value_to_text(value_type_code($t))+value_to_text(value_type_code($r))+value_to_text(value_type_code($n))+value_to_text(value_type_code($b))+"
			   "value_to_text(value_type_code($d))+value_to_text(value_type_code($h))+value_to_text(value_type_code($i))+value_to_text(value_type_code($u))\n"
			   "$0:=$k+\"[\"+$t+$u+value_to_text($r)+value_to_text($x)+value_to_text($n)+value_to_text($b)+value_to_text($d)+value_to_text($h)+value_to_text($i)+\"]\"\n"
			   "$t:=$1\n$r:=$1+0.5\n$n:=$1+0.5\n$b:=$1\n$i:=$1*3\n$x:=$x+$n\n$0:=$0+$t+value_to_text($r)+value_to_text($n)+value_to_text($b)+value_to_text($i)+value_to_text($x)+\";\"\n" },
	// An object first: nothing is declared at the start, the lines run.
	{ "object", "variable_declare_object($o)\nvariable_declare_text($t)\n$t:=value_to_text($1)\n$0:=$t+value_to_text(value_type_code($o))+\";\"\n" },
	// Declared at the start, then again: of the same kind holding a value, of another kind
	// holding one (converted or refused as the walk does), and holding none.
	{ "again", "variable_declare_text($t)\nvariable_declare_long($n)\n$t:=\"v\"+value_to_text($1)\n$n:=$1\nvariable_declare_text($t)\nvariable_declare_real($n)\n"
			   "$k:=value_to_text(value_type_code($n))\nvariable_declare_text($n)\nvariable_declare_long($e)\nvariable_declare_long($e)\n"
			   "$0:=$t+value_to_text($n)+$k+value_to_text(value_type_code($n))+value_to_text($e)+\";\"\n" },
	// The same local twice among the first lines: the second declaration changes its kind.
	{ "twice", "variable_declare_long($v)\nvariable_declare_text($v)\n$w:=value_type_code($v)\n$v:=$1\n$0:=value_to_text($w)+value_to_text($v)+\";\"\n" },
	// Declared on some calls only, past other lines, and in a loop: the loop's later turns find
	// the local holding a value.
	{ "later", "$s:=\"\"\nIf ($1%2=0)\nvariable_declare_text($t)\nEnd if\nFor ($j;1;3)\nvariable_declare_real($r)\n$r:=$r+$j\n$s:=$s+value_to_text($r)\nEnd for\n"
			   "$0:=$s+value_to_text(value_type_code($t))+\";\"\n" },
	// The run made after the declarations (a formula reads its locals by name): they are found
	// there, of their kinds, and the next call starts with none.
	{ "made", "variable_declare_text($t)\nvariable_declare_long($n)\n$t:=value_to_text($1)\nformula_execute(\"$t:=$t+\\\"!\\\"\")\nformula_execute(\"$n:=$n+2.5\")\n"
			  "$0:=$t+value_to_text($n)+value_to_text(value_type_code($n))+\";\"\n" },
	// Nothing but declarations.
	{ "only", "variable_declare_text($t)\nvariable_declare_long($n)\n" },
	// An error past the declarations, noted at its line; the next call's locals new again.
	{ "failing", "variable_declare_long($n)\nvariable_declare_text($t)\n$t:=$t+value_to_text($n)\n$n:=$n+$1\n$0:=$t+value_to_text($n)+\";\"\n" },
	// Each level of a recursion its own declared local.
	{ "depth", "variable_declare_long($d)\n$d:=$1*2+0.5\nIf ($1>0)\n$0:=depth($1-1)+$d\nElse\n$0:=$d\nEnd if\n" },
};

TEST(CompiledCalleeDeclarations, DeclarationsAgreeWithTheWalk)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\n$s:=$s+kinds($i)\nEnd for\n",
			{ "$s=219641192[000False00/00/0000:00:000]1.52True32;219641192[000False00/00/0000:00:000]2.53True63;219641192[000False00/00/0000:00:000]3.54True94;219641192[000False00/00/0000:00:000]4.55True125;",
				"<>lines=13:54 13:54 13:54 13:54 " } },
		{ "$s:=\"\"\nFor ($i;1;3)\n$s:=$s+object($i)\nEnd for\n", { "$s=138;238;338;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n$s:=$s+again($i)\nEnd for\n", { "$s=v1120;v2120;v3120;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n$s:=$s+twice($i)\nEnd for\n", { "$s=2;2;2;", "<>lines=4:54 4:54 4:54 " } },
		{ "$s:=\"\"\nFor ($i;1;4)\n$s:=$s+later($i)\nEnd for\n", { "$s=1365;1362;1365;1362;" } },
		{ "$s:=\"\"\nFor ($i;1;3)\n$s:=$s+made($i)\nEnd for\n", { "$s=1!39;2!39;3!39;" } },
		{ "For ($i;1;3)\nonly\nEnd for\n$after:=1\n", { "$after=1" } },
		{ "$s:=\"\"\nFor ($i;1;4)\nIf ($i=2)\n$s:=$s+failing(\"x\")\nElse\n$s:=$s+failing($i)\nEnd if\nEnd for\n", { "$s=01;00;03;04;", "<>lines=4:15 " } },
		{ "$s:=\"\"\nFor ($i;1;3)\n$s:=$s+value_to_text(depth($i))+\",\"\nEnd for\n", { "$s=4,9,16," } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_callee_declarations", cases, kCallees);
}

// The outermost method's first lines declaring its locals, and a callee's error past its
// declarations with no error method: the run stops there as the walk stops it.
TEST(CompiledCalleeDeclarations, FirstLinesOfTheOutermostMethodAndStops)
{
	ExpectSameListingBothWays("qz_compiled_callee_declarations_stops", "s",
		{
			"variable_declare_text($t)\nvariable_declare_long($n)\n$t:=$t+\"a\"\n$n:=$n+1.5\n$k:=value_type_code($n)\n",
			"$s:=\"\"\nFor ($i;1;3)\nIf ($i=3)\n$s:=$s+failing(\"x\")\nElse\n$s:=$s+failing($i)\nEnd if\nEnd for\n$after:=1\n",
		},
		kCallees);
}

} // namespace
