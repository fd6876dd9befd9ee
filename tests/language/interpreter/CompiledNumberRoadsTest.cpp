// Numbers, conditions and loops run by qzlang compiled and through the walk: the same values and
// kinds, errors (noted by an error method with their line, or stopping the method) and statuses,
// the operands' kinds changing between runs of the same line.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// A While entered again and again: from a For whose first line it is, nested in another While,
// left by a condition that fails on a later turn, and after its body raised an error.
TEST(CompiledNumberRoads, WhileLoopsEnteredAgain)
{
	const std::vector<EdgeCase> cases = {
		{ "$n:=0\n$s:=\"\"\nFor ($i;1;4)\nWhile ($n<($i*2))\n$n:=$n+1\nEnd while\n$s:=$s+value_to_text($n)+\",\"\nEnd for\n", { "$s=2,4,6,8,", "$i=5" } },
		{ "$s:=\"\"\n$i:=0\nWhile ($i<3)\n$i:=$i+1\n$j:=0\nWhile ($j<$i)\n$j:=$j+1\n$s:=$s+value_to_text($i*10+$j)+\",\"\nEnd while\nEnd while\n",
			{ "$s=11,21,22,31,32,33," } },
		{ "$x:=0\n$t:=0\nWhile ($x<3)\n$x:=$x+1\nIf ($x=2)\n$x:=\"two\"\nEnd if\nEnd while\n$t:=1\n", { "$x=two", "$t=1", "<>lines=5:15 " } },
		{ "$k:=0\nFor ($i;1;3)\n$j:=0\nWhile ($j<2)\n$j:=$j+1\n$k:=$k+(1/($i-2))\nEnd while\nEnd for\n$done:=1\n", { "$done=1", "$j=2" } },
		{ "$n:=0\nRepeat\n$m:=0\nWhile ($m<2)\n$m:=$m+1\n$n:=$n+1\nEnd while\nUntil ($n>=6)\n", { "$n=6", "$m=2" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_while", cases);
}

// The same without an error method: a condition that turns to no boolean stops the method
// inside its loop, the next lines not run.
TEST(CompiledNumberRoads, WhileErrorsStop)
{
	ExpectSameListingBothWays("qz_compiled_numbers_while_stops", "s",
		{
			"$x:=0\nWhile ($x<3)\n$x:=$x+1\nIf ($x=2)\n$x:=\"two\"\nEnd if\nEnd while\n$t:=1\n",
			"$n:=0\nFor ($i;1;3)\nWhile ($n<$i)\n$n:=$n+1\nIf ($i=2)\n$n:=boolean_true\nEnd if\nEnd while\nEnd for\n$t:=1\n",
		});
}

// A leading parenthesis worked out in the register it is copied to: numbers, texts, booleans
// and undefined values, in conditions and assignments, nested, and followed by other operands.
TEST(CompiledNumberRoads, LeadingParentheses)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=7\n$b:=2\n$x:=($a+$b)*3\n$y:=(($a-$b)*$b)-1\n$z:=($a%$b)+($b%$a)\n$w:=($a/$b)\n", { "$x=27", "$y=9", "$z=3", "$w=3.5" } },
		{ "$t:=\"ab\"\n$u:=($t+\"c\")+\"d\"\n$v:=($t)+$t\n$c:=($t=\"ab\") & ($u#$t)\n$d:=(\"x\"+$t)=\"xab\"\n", { "$u=abcd", "$v=abab", "$c=True", "$d=True" } },
		{ "$s:=\"\"\nFor ($i;1;4)\nCase of\n: ($i=1)\n$x:=3\n: ($i=2)\n$x:=\"q\"\n: ($i=3)\n$x:=boolean_true\nElse\nvariable_clear($x)\nEnd case\n$y:=($x)\n$s:=$s+value_to_text(value_type_code($y))+\",\"\nIf (($x=3)) | (($x=\"q\"))\n$s:=$s+\"m,\"\nEnd if\nEnd for\n",
			{ "$s=1,m,2,6,6,", "<>lines=17:15 17:15 17:15 17:15 " } },
		{ "$n:=0\n$u:=($nothing*2)\n$v:=(2*$nothing)\n$w:=($n+1)*$nothing\n", { "$u=2", "<>lines=5:15 6:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_parentheses", cases);
}

// Conditions that call commands and methods: the kinds of the calls' results changing between
// runs of the same line, array_size among them, a call that fails, and the calls' order.
TEST(CompiledNumberRoads, ConditionsWithCalls)
{
	const std::vector<CalledMethod> called = {
		{ "twice", "$0:=$1*2\n<>order:=<>order+value_to_text($1)+\",\"\n" },
		{ "fails", "$0:=1\n$x:=$nothing*\"a\"\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\nCase of\n: ($i=1)\n$t:=\"abc\"\n: ($i=2)\n$t:=\"a\"\n: ($i=3)\n$t:=5\nElse\nvariable_clear($t)\nEnd case\nIf (text_length($t)>2)\n$s:=$s+\"l\"\nElse\n$s:=$s+\"s\"\nEnd if\nEnd for\n",
			{ "$s=lsss" } },
		{ "<>order:=\"\"\n$n:=0\nWhile (twice($n)<(twice($n+1)-1))\n$n:=$n+1\nIf ($n>3)\n$n:=\"x\"\nEnd if\nEnd while\n$o:=<>order\n", { "$n=x" } },
		{ "array_declare_long($a;0)\nWhile (array_size($a)<3)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=array_size($a)*2\nEnd while\n$k:=array_size($a)\n", { "$k=3" } },
		{ "$n:=0\nIf (fails>0)\n$n:=1\nEnd if\n$m:=2\n", { "$m=2" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_calls", cases, called);
	ExpectSameListingBothWays("qz_compiled_numbers_calls_stops", "s", { "$n:=0\nIf (fails>0)\n$n:=1\nEnd if\n$m:=2\n", "$t:=5\nIf (text_length($t)>2)\n$s:=1\nEnd if\n$m:=2\n" }, called);
}

// Number operations on every pairing of kinds: long arithmetic that wraps, long division into a
// real, reals with longs, comparisons of each, booleans by & and |, and the pairings the number
// path leaves (an undefined operand, a boolean with a number, a text), on the same lines.
TEST(CompiledNumberRoads, OperandKinds)
{
	const std::string pairings =
		"array_declare_long($l;3)\n$l{1}:=2147483647\n$l{2}:=-7\n$l{3}:=2\n$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=1)\n$x:=$l{1}\n$y:=$l{3}\n: ($i=2)\n$x:=$l{2}\n$y:=$l{3}\n: ($i=3)\n$x:=2.5\n$y:=$l{3}\n: ($i=4)\n$x:=$l{2}\n$y:=0.5\n: ($i=5)\n$x:=boolean_true\n$y:=boolean_false\nElse\n$x:=$l{3}\nvariable_clear($y)\nEnd case\n"
		"$p:=$x+$y\n$m:=$x*$y\n$d:=$x/$y\n$r:=$x%$y\n$q:=$x\\$y\n$c:=($x>$y) | ($x=$y)\n$s:=$s+value_to_text($p)+\";\"+value_to_text($m)+\";\"+value_to_text($d)+\";\"+value_to_text($r)+\";\"+value_to_text($q)+\";\"+value_to_text($c)+\";\"+value_to_text(value_type_code($p))+\",\"\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ pairings.c_str(),
			{ "$s=-2147483647;-2;1073741823.5;1;1073741823;True;9,-5;-14;-3.5;-1;-3;False;9,4.5;5;1.25;1;1;True;1,-6.5;-3.5;-14;0;-14;False;1,-6.5;-3.5;-14;0;-14;False;1,-6.5;-3.5;-14;0;-14;False;1,",
				"<>lines=29:11 30:11 31:11 32:11 33:11 34:11 29:15 30:15 31:15 32:15 33:15 34:15 " } },
		{ "$a:=boolean_true\n$b:=boolean_false\n$c:=$a & $b\n$d:=$a | $b\n$e:=($a=$b) | ($a#$b)\n$f:=$a+1\n", { "$c=False", "$d=True", "$e=True", "<>lines=8:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_kinds", cases);
}

// Elements of each number array read into expressions and conditions and copied from one to
// another, the index of each kind, out of range, negative, or of no number.
TEST(CompiledNumberRoads, ElementsOnTheNumberRoad)
{
	const std::string copies =
		"$s:=\"\"\nFor ($i;1;4)\n$a{$i}:=$i*3\nEnd for\nFor ($i;1;3)\n$b{$i}:=$a{$i+1}\n$x:=$a{$i}\n$y:=$a{$i}+$b{$i}\n$z:=($a{$i}>4) & ($b{$i}<12)\n$s:=$s+value_to_text($x)+\";\"+value_to_text($y)+\";\"+value_to_text($z)+\";\"+value_to_text(value_type_code($x))+\",\"\nEnd for\n$k:=2.6\n$e:=$a{$k}\n$f:=$a{5}\n$g:=$a{-1}\n$h:=$a{\"2\"}\n";
	const std::string longs = "array_declare_long($a;4)\narray_declare_long($b;3)\n" + copies;
	const std::string reals = "array_declare_real($a;4)\narray_declare_long($b;3)\n" + copies;
	const std::string integers = "array_declare_integer($a;4)\narray_declare_real($b;3)\n" + copies;
	const std::vector<EdgeCase> cases = {
		{ longs.c_str(), { "$s=3;9;False;9,6;15;True;9,9;21;False;9,", "$e=9", "<>lines=18:53 19:53 20:7 " } },
		{ reals.c_str(), { "$s=3;9;False;1,6;15;True;1,9;21;False;1,", "$e=9" } },
		{ integers.c_str(), { "$s=3;9;False;9,6;15;True;9,9;21;False;9,", "$e=9" } },
		{ "array_declare_boolean($b;3)\n$b{2}:=boolean_true\n$x:=$b{2}\n$y:=$b{1} | $b{2}\n$z:=$b{2}+1\n$b{3}:=$b{2}\n", { "$x=True", "$y=True", "$b=[False;True;True]", "<>lines=7:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_elements", cases);
}

// Number elements stored at an index and of a value that are an operand or an operand with
// constants: whole, rounded (a half up and down), past the long range on the way or at the end,
// remainders by a negative constant and by 0, negative and past the end (errors), into long,
// real, integer and boolean arrays.
TEST(CompiledNumberRoads, ElementsStoredAtIndexesOfConstants)
{
	const std::string stores =
		"For ($i;1;4)\n$a{$i}:=$i*3-1\n$a{($i%3)+1}:=$a{($i%3)+1}+$i\n$a{$i%-3}:=$i*1000000000-999999999\nEnd for\n$s:=\"\"\nFor ($i;1;4)\n$s:=$s+value_to_text($a{$i})+\",\"\nEnd for\n"
		"$r:=1.5\n$a{$r}:=$r*3\n$r:=2.5\n$a{$r}:=$r+0\n$r:=0.49\n$a{$r+1}:=-$r\n$t:=value_to_text($a{1})+\";\"+value_to_text($a{2})+\";\"+value_to_text($a{3})\n"
		"$a{4}:=3000000000*1\n$u:=value_to_text($a{4})\n$a{-1}:=1\n$a{$r%0}:=3\n$a{$r-7}:=4\n$z:=$a{0}\n$a{9}:=2\n";
	const std::string longs = "array_declare_long($a;4)\n" + stores;
	const std::string reals = "array_declare_real($a;4)\n" + stores;
	const std::string integers = "array_declare_integer($a;4)\n" + stores;
	const std::vector<EdgeCase> cases = {
		{ longs.c_str(), { "$s=2147483647,1000000005,8,11,", "$t=0;5;3", "$u=2147483647", "$z=3", "<>lines=22:53 24:53 26:53 " } },
		{ reals.c_str(), { "$s=3000000001,1000000005,8,11,", "$t=-0.49;4.5;2.5", "$u=3000000000", "$z=3", "<>lines=22:53 24:53 26:53 " } },
		{ integers.c_str(), { "$s=-1,-13819,8,11,", "$t=0;5;3", "$u=-1", "$z=3", "<>lines=22:53 24:53 26:53 " } },
		{ "array_declare_boolean($b;3)\nFor ($i;1;3)\n$b{$i}:=($i%2)=1\n$b{$i+0.4}:=$b{$i}\nEnd for\n$b{$i-5}:=boolean_true\n$b{$i-4}:=boolean_true\n", { "$b=[True;False;True]", "<>lines=8:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_element_stores", cases);
}

// An element first in an expression and combined with a real constant ("$a{$j}+1", "$a{$j}%3",
// "$a{$j}>2"), of long, real, integer, boolean and text arrays, at real, long and text indexes:
// the same values and kinds, stored into locals, into elements and compared under a tolerance.
TEST(CompiledNumberRoads, ElementsFirstCombinedWithConstants)
{
	std::string text = "variable_declare_long($n)\n$s:=\"\"\n";
	for (const char* declare : { "array_declare_long", "array_declare_real", "array_declare_integer", "array_declare_boolean", "array_declare_text" }) {
		text += std::string(declare) + "($a;4)\nFor ($i;1;4)\n$a{$i}:=$i*7-13\nEnd for\nFor ($t;1;4)\nCase of\n: ($t=1)\n$k:=2\n: ($t=2)\n$n:=3\n$k:=$n\n: ($t=3)\n$k:=1.5\nElse\n$k:=\"1\"\nEnd case\n";
		for (const char* expression : { "$a{$k}", "$a{$k}+1", "$a{$k}-0.5", "$a{$k}*3", "$a{$k}/4", "$a{$k}%3", "$a{$k}%-4", "$a{$k}*2+$a{1}", "$a{$k}*$a{1}", "$a{$k}+$n", "$a{$k}>1", "$a{$k}=1.0005", "$a{$k}<=-6" })
			text += std::string("$v:=") + expression + "\n$s:=$s+value_to_text($v)+\":\"+value_to_text(value_type_code($v))+\" \"\n";
		text += "real_comparison_tolerance_set(0.001)\n$v:=$a{$k}=1.0005\n$s:=$s+value_to_text($v)\nreal_comparison_tolerance_set(0.00001)\n$a{$k}:=$a{$k}+0.5\n$a{$k+1}:=$a{$k}%2\n";
		text += "$s:=$s+value_to_text($a{$k})+\"|\"+value_to_text($a{3})+\",\"\nEnd for\n";
	}
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		// A long element widened to a real: the sum is a real; rounded back into the long array.
		{ "array_declare_long($a;3)\n$a{2}:=7\n$j:=2\n$v:=$a{$j}+1\n$w:=$a{$j}%4\n$a{$j}:=$a{$j}+0.5\n$s:=value_to_text(value_type_code($v))+\" \"+value_to_text($v)+\" \"+value_to_text($w)+\" \"+value_to_text($a{2})\n",
			{ "$s=1 8 3 8" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_numbers_elements_first", cases);
}

} // namespace
