// Numbers stored into declared locals by qzlang compiled and through the walk: a real rounded
// into a declared long or integer (both ways, at the half, negatives, past the long's range),
// a long into a declared real, numbers into a declared boolean, and texts and booleans refused
// with the walk's error at its line; in the outermost method and in a callee called again and
// again, whose locals live in the call's frame.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::Made;

// Starting values of the local, and what a line adds to it: reals that round up, down and at
// the half either way, a product, quotients (one by zero), a modulo by a real, and sums past
// either end of the long's range.
const char* const kStarts[] = { "2", "-2", "7", "0", "1", "2147483647", "-2147483647" };
const char* const kUpdates[] = { "+0.5", "-0.5", "+0.49", "-0.51", "+1.5", "*1.5", "*-0.5", "/2", "/4", "/0", "%2.5", "+1e10", "-1e10", "+1" };

// The local declared (inDeclare), set to each start and updated by each constant, its values
// listed in $s; then updated by a real variable and stored a real expression.
std::string UpdatesOfDeclared(const std::string& inDeclare)
{
	std::string text = inDeclare + "($n)\n$s:=\"\"\n";
	for (const char* start : kStarts)
		for (const char* update : kUpdates)
			text += std::string("$n:=") + start + "\n$n:=$n" + update + "\n$s:=$s+value_to_text($n)+\",\"\n";
	text += "$r:=2.5\n$n:=4\n$n:=$n+$r\n$a:=$n\n$n:=$n*$r\n$b:=$n\n$n:=$r*-3\n$c:=$n\n$n:=$r/$r+0.5\n$d:=$n\n$k:=value_type_code($n)\n";
	return text;
}

TEST(CompiledDeclaredNumbers, RealsRoundedIntoDeclaredLongs)
{
	const std::vector<EdgeCase> cases = {
		{ Made(UpdatesOfDeclared("variable_declare_long")),
			{ "$a=7", "$b=18", "$c=-8", "$d=2", "$k=9",
				"$s=3,2,2,1,4,3,-1,1,1,2147483647,2,2147483647,-2147483648,3,"
				"-2,-3,-2,-3,-1,-3,1,-1,-1,-2147483648,-2,2147483647,-2147483648,-1,"
				"8,7,7,6,9,11,-4,4,2,2147483647,1,2147483647,-2147483648,8,"
				"1,-1,0,-1,2,0,0,0,0,0,0,2147483647,-2147483648,1,"
				"2,1,1,0,3,2,-1,1,0,2147483647,1,2147483647,-2147483648,2,"
				"2147483647,2147483647,2147483647,2147483646,2147483647,2147483647,-1073741824,1073741824,536870912,2147483647,1,2147483647,-2147483648,2147483647,"
				"-2147483647,-2147483648,-2147483647,-2147483648,-2147483646,-2147483648,1073741824,-1073741824,-536870912,-2147483648,-1,2147483647,-2147483648,-2147483646," } },
		// An integer is declared a long: the same road.
		{ Made(UpdatesOfDeclared("variable_declare_integer")), { "$a=7", "$b=18", "$c=-8", "$d=2" } },
		// The same line run on a long the declaration made and on a real it did not.
		{ "$s:=\"\"\nFor ($i;1;4)\nIf ($i%2=0)\nvariable_declare_long($v)\nElse\nvariable_clear($v)\n$v:=0.25\nEnd if\n$v:=$v+1.5\n$v:=$v*$i\n$s:=$s+value_to_text($v)+\",\"\nEnd for\n",
			{ "$s=1.75,8,6,32," } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_declared_longs", cases);
}

// A long into a declared real stays exact; numbers into a declared boolean; texts, booleans and
// objects into a declared long refused with the walk's error at their line, the local keeping its
// value.
TEST(CompiledDeclaredNumbers, OtherKindsIntoDeclaredNumbers)
{
	const std::vector<EdgeCase> cases = {
		{ "variable_declare_real($x)\n$n:=text_length(\"abcd\")\n$x:=$n\n$x:=$x+$n\n$x:=$x/8\n$k:=value_type_code($x)\n", { "$x=1", "$k=1" } },
		{ "variable_declare_boolean($b)\n$b:=1\n$p:=$b\n$b:=0\n$q:=$b\n$b:=2.5\n$r:=$b\n", { "$p=True", "$q=False", "$r=True" } },
		{ "variable_declare_long($n)\n$n:=5\n$n:=\"abc\"\n$a:=$n\n$n:=boolean_true\n$b:=$n\n$t:=\"x\"\n$n:=$n+$t\n$c:=$n\n$n:=$n+\"y\"\n$d:=$n\n$f:=boolean_false\n$n:=$n+$f\n$e:=$n\n$n:=object_create(\"k\";1)\n$g:=$n\n",
			{ "$a=5", "$b=1", "$e=1", "$g=1", "<>lines=5:54 10:15 12:15 15:15 17:54 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_declared_kinds", cases);
}

// A callee declaring its locals, called again and again: its parameter (a real, a long, a text,
// a boolean) rounded into its declared long or refused, each call's local new.
const std::vector<CalledMethod> kCallees = {
	{ "rounded", "variable_declare_long($n)\n$n:=$1\n$n:=$n+$1\n$n:=$n+0.5\n$m:=$n\n$n:=$n*1.5\n$0:=value_to_text($m)+\"/\"+value_to_text($n)+\";\"\n" },
	{ "integer", "variable_declare_integer($n;$m)\n$n:=$n+$1\n$m:=$1*-1\n$m:=$m-0.5\n$0:=value_to_text($n)+\"/\"+value_to_text($m)+\";\"\n" },
	{ "reals", "variable_declare_real($x)\n$x:=text_length($1)\n$x:=$x+0.25\n$0:=value_to_text($x)+\";\"\n" },
};

TEST(CompiledDeclaredNumbers, RoundedInACallee)
{
	const std::string values = "$s:=\"\"\n$v:=0\nFor ($i;1;12)\nCase of\n: ($i=5)\n$v:=2147483647\n: ($i=6)\n$v:=-2147483647.5\n: ($i=7)\n$v:=\"t\"\n: ($i=8)\n$v:=boolean_true\n: ($i=9)\n$v:=text_length(\"abc\")\nElse\n$v:=$i*0.5-1.25\nEnd case\n";
	const std::vector<EdgeCase> cases = {
		{ Made(values + "$s:=$s+rounded($v)\nEnd for\n"),
			{ "$s=-2/-3;1/2;1/2;3/5;2147483647/2147483647;-2147483648/-2147483648;1/2;2/3;7/11;9/14;9/14;11/17;",
				"<>lines=2:54 3:15 3:15 " } },
		{ Made(values + "$s:=$s+integer($v)\nEnd for\n"), { "$s=-1/1;0/-1;0/-1;1/-2;2147483647/-2147483648;-2147483648/2147483647;0/-1;0/-1;3/-4;4/-5;4/-5;5/-6;" } },
		{ "$s:=\"\"\nFor ($i;1;4)\n$s:=$s+reals(\"ab\"+value_to_text($i))+reals(\"\")\nEnd for\n", { "$s=3.25;0.25;3.25;0.25;3.25;0.25;3.25;0.25;" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_declared_callee", cases, kCallees);
}

// Without an error method the first refused value stops the run at its line, in the outermost
// method and in a callee.
TEST(CompiledDeclaredNumbers, RefusedValuesStop)
{
	ExpectSameListingBothWays("qz_compiled_declared_stops", "s",
		{
			"variable_declare_long($n)\n$n:=2.5\n$n:=$n+0.5\n$n:=\"x\"\n$after:=1\n",
			"variable_declare_long($n)\n$n:=1\n$n:=$n+boolean_true\n$after:=1\n",
			"$s:=\"\"\nFor ($i;1;3)\nIf ($i=3)\n$s:=$s+rounded(\"t\")\nElse\n$s:=$s+rounded($i+0.5)\nEnd if\nEnd for\n$after:=1\n",
		},
		kCallees);
}

} // namespace
