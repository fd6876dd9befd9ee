// For loops at the edges of their counters and signs applied at the edges of the longs, run by
// qzlang compiled and through the walk: the same runs, last values, kinds and errors.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

// Each loop counts its runs into $n and leaves its variable as its last step left it: a long
// reaching the largest and the smallest long (a step past them ends the loop, the variable left
// at its last value), steps rounded for a long, reals stepping up and down, and ends within
// the loops' tolerance.
TEST(CompiledLoopBounds, ForStepsAtTheEdges)
{
	auto loop = [](const char* inDeclare, const char* inHeader) {
		return qztest::Made(std::string(inDeclare) + "$n:=0\nFor " + inHeader + "\n$n:=$n+1\nEnd for\n$k:=value_type_code($i)\n");
	};
	const char* longs = "variable_declare_long($i)\n";
	const std::vector<EdgeCase> cases = {
		{ loop(longs, "($i;2147483645;2147483647)"), { "$n=3", "$i=2147483647", "$k=9" } },
		{ loop(longs, "($i;2147483644;2147483647;2)"), { "$n=2", "$i=2147483646" } },
		{ loop(longs, "($i;0-2147483646;0-2147483648;0-1)"), { "$n=3", "$i=-2147483648" } },
		{ loop(longs, "($i;0-2147483645;0-2147483648;0-2)"), { "$n=2", "$i=-2147483647" } },
		{ loop(longs, "($i;1;5;1.6)"), { "$n=3", "$i=7" } },
		{ loop(longs, "($i;5;1;0-1.5)"), { "$n=3", "$i=-1" } },
		{ loop(longs, "($i;1;2.9999995)"), { "$n=3", "$i=4" } },
		{ loop(longs, "($i;1;2.999998)"), { "$n=2", "$i=3" } },
		{ loop(longs, "($i;2147483600;1e12;1e11)"), { "$n=1", "$i=2147483600" } },
		{ loop("", "($i;1;5;1.6)"), { "$n=3", "$i=5.8", "$k=1" } },
		{ loop("", "($i;0.5;2.5000005)"), { "$n=3", "$i=3.5" } },
		{ loop("", "($i;1.5;0;0-0.5)"), { "$n=4", "$i=-0.5" } },
		{ loop("", "($i;0.25;0.2499995)"), { "$n=1", "$i=1.25" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_loop_bounds", cases);
}

// A sign before an operand: the smallest long negated stays the smallest, reals and longs
// negated in sums and products, an array's size combined with signed constants, a member
// moved by a negated amount, a date moved back by days.
TEST(CompiledLoopBounds, SignsAtTheEdges)
{
	const std::vector<EdgeCase> cases = {
		{ "variable_declare_long($x;$y;$z;$w;$v)\n$x:=2147483647\n$y:=-$x-1\n$z:=-$y\n$w:=5-(-$y)\n$v:=-$y*2\n$k:=value_type_code($z)\n$u:=-$y\n",
			{ "$y=-2147483648", "$z=-2147483648", "$u=-2147483648", "$w=2147483647", "$k=9" } },
		{ "$r:=2.5\n$s:=-$r*-$r\n$t:=3--$r\n$u:=-(-$r)\n", { "$s=6.25", "$t=5.5", "$u=2.5" } },
		{ "array_declare_long($a;4)\n$p:=array_size($a)+0.5\n$q:=array_size($a)-1.5\n$m:=array_size($a)+-1.5\n$l:=array_size($a)-2\n$j:=array_size($a)*-3\n",
			{ "$p=4.5", "$q=2.5", "$m=2.5", "$l=2", "$j=-12" } },
		{ "$e:=!2024-03-01!-1\n$f:=!2024-03-01!+(-2)\n$g:=!2024-03-01!-(-1)\n", { "$e=2024-02-29", "$f=2024-02-28", "$g=2024-03-02" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_signs", cases);
	const std::vector<EdgeCase> members = {
		{ "$o:=object_create(\"n\";1)\n$d:=2.5\n$o.n:=$o.n+-$d\n$o.n:=$o.n-(-4)\n$o.n:=$o.n-$d\n$c:=$o.n\n", { "$c=0" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_member_signs", members, {}, true);
}

} // namespace
