// Elements of number arrays read as a whole value ("$x:=$a{i}") and copied from one array into
// another, run by qzlang compiled and through the walk: the same values and kinds, errors (noted
// by an error method with their line, or stopping the method) and statuses, the arrays' kinds
// changing between runs of the same line.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// An element alone as a value: the kind each array gives it, an index of a real rounded, the
// element zero, and indexes out of range, negative, of no number or into no array.
TEST(CompiledTypedSteps, LoneElementReads)
{
	const std::string reads =
		"array_declare_long($l;3)\narray_declare_real($r;3)\narray_declare_integer($n;3)\narray_declare_boolean($b;3)\narray_declare_text($t;3)\n"
		"For ($i;1;3)\n$l{$i}:=$i*7-10\n$r{$i}:=$i*2.5-4\n$n{$i}:=$i-2\n$b{$i}:=($i%2)=1\n$t{$i}:=\"t\"+value_to_text($i)\nEnd for\n$s:=\"\"\n"
		"For ($i;1;3)\n$x:=$l{$i}\n$y:=$r{$i}\n$z:=$n{$i}\n$w:=$b{$i}\n$v:=$t{$i}\n"
		"$s:=$s+value_to_text($x)+\";\"+value_to_text(value_type_code($x))+\";\"+value_to_text($y)+\";\"+value_to_text(value_type_code($y))+\";\"+value_to_text($z)+\";\"+"
		"value_to_text(value_type_code($z))+\";\"+value_to_text($w)+\";\"+value_to_text($v)+\",\"\nEnd for\n"
		"$k:=1.5\n$e:=$l{$k}\n$f:=$l{2.5}\n$g:=$l{0}\n$h:=$l{4}\n$m:=$l{-1}\n$o:=$l{\"1\"}\n$p:=$nothing{1}\n";
	const std::vector<EdgeCase> cases = {
		{ reads.c_str(),
			{ "$s=-3;9;-1.5;1;-1;9;True;t1,4;9;1;1;0;9;False;t2,11;9;3.5;1;1;9;True;t3,", "$e=4", "$f=11", "$g=0", "<>lines=28:53 29:53 30:7 31:52 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_typed_lone_reads", cases);
}

// A callee's element at its parameter: a long, a real rounded, zero, out of range, a text.
TEST(CompiledTypedSteps, LoneElementAtParameter)
{
	const std::vector<CalledMethod> called = { { "pick", "array_declare_long($a;3)\n$a{2}:=5\n$a{3}:=-8\n$0:=$a{$1}\n" } };
	const std::vector<EdgeCase> cases = {
		{ "$s:=value_to_text(pick(2))+\",\"+value_to_text(pick(2.6))+\",\"+value_to_text(pick(0))\n$t:=pick(9)\n$v:=pick(\"x\")\n", { "$s=5,-8,0", "<>lines=4:53 4:7 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_typed_lone_parameter", cases, called);
}

// Elements copied from an array into others of each number kind, the source array declared of
// another kind on each turn (long, real, boolean, text, integer): reals rounded into longs and
// integers, longs into reals, booleans into numbers refused, texts refused.
TEST(CompiledTypedSteps, ElementCopiesAcrossKinds)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($l;4)\narray_declare_real($r;4)\narray_declare_integer($n;4)\narray_declare_boolean($b;4)\n$s:=\"\"\nFor ($k;1;5)\nCase of\n: ($k=1)\narray_declare_long($src;4)\n"
		  ": ($k=2)\narray_declare_real($src;4)\n: ($k=3)\narray_declare_boolean($src;4)\n: ($k=4)\narray_declare_text($src;4)\nElse\narray_declare_integer($src;4)\nEnd case\n"
		  "For ($i;1;4)\n$src{$i}:=$i*2.6-5\nEnd for\nFor ($i;1;4)\n$l{$i}:=$src{$i}\n$r{$i}:=$src{$i}\n$n{$i}:=$src{5-$i}\n$b{$i}:=$src{$i}\nEnd for\n"
		  "$s:=$s+value_to_text($l{1})+\";\"+value_to_text($l{4})+\";\"+value_to_text($r{1})+\";\"+value_to_text($n{1})+\";\"+value_to_text($b{2})+\",\"\nEnd for\n$l{2}:=$r{3}\n$c:=$l{2}\n",
			{ "$s=-2;5;-2;5;False,-2;5;-2.4;5;False,1;1;1;1;False,1;1;1;1;False,-2;5;-2;5;False,", "$c=3", "$n=[5;3;0;-2]",
				"<>lines=22:54 22:54 22:54 22:54 25:54 26:54 27:54 28:54 25:54 26:54 27:54 28:54 25:54 26:54 27:54 28:54 25:54 26:54 27:54 28:54 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_typed_copies", cases);
}

// An insertion sort of each number array: elements read alone, copied one place up within the
// array, and stored back from a local, the While's right side reading an element at index 0.
TEST(CompiledTypedSteps, InsertionSortOfEachArray)
{
	const std::string sort =
		"For ($i;1;6)\n$a{$i}:=(($i*7)%11)-3.4\nEnd for\nFor ($i;2;6)\n$v:=$a{$i}\n$j:=$i-1\nWhile ($j>0) & ($a{$j}>$v)\n$a{$j+1}:=$a{$j}\n$j:=$j-1\nEnd while\n$a{$j+1}:=$v\nEnd for\n"
		"$first:=$a{1}\n$last:=$a{6}\n$kind:=value_type_code($last)\n";
	const std::string longs = "array_declare_long($a;6)\n" + sort;
	const std::string reals = "array_declare_real($a;6)\n" + sort;
	const std::string integers = "array_declare_integer($a;6)\n" + sort;
	const std::vector<EdgeCase> cases = {
		{ longs.c_str(), { "$a=[-1;0;3;4;6;7]", "$kind=9" } },
		{ reals.c_str(), { "$a=[-1.4;-0.4;2.6;3.6;5.6;6.6]", "$kind=1" } },
		{ integers.c_str(), { "$a=[-1;0;3;4;6;7]", "$kind=9" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_typed_sort", cases);
}

// An element alone as a condition: a boolean array's in If and While, a long's refused.
TEST(CompiledTypedSteps, LoneElementConditions)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_boolean($b;5)\n$b{2}:=boolean_true\n$b{3}:=boolean_true\n$s:=\"\"\nFor ($i;1;5)\nIf ($b{$i})\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\nEnd for\n$j:=2\n"
		  "While ($b{$j})\n$j:=$j+1\nEnd while\narray_declare_long($l;2)\n$l{1}:=1\nIf ($l{1})\n$s:=$s+\"L\"\nEnd if\n$u:=$s\n",
			{ "$u=nyynn", "$j=4", "<>lines=20:55 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_typed_conditions", cases);
}

// Without an error method: an element out of range, or a text element copied into a long array,
// stops the method on its line.
TEST(CompiledTypedSteps, ElementErrorsStop)
{
	ExpectSameListingBothWays("qz_compiled_typed_stops", "s",
		{
			"array_declare_long($l;3)\n$s:=0\nFor ($i;1;5)\n$x:=$l{$i}\n$s:=$s+1\nEnd for\n$t:=1\n",
			"array_declare_long($l;3)\narray_declare_text($t;3)\n$l{1}:=$t{1}\n$u:=1\n",
			"array_declare_real($r;3)\n$r{2}:=1.5\n$k:=2\nWhile ($r{$k})\n$k:=$k+1\nEnd while\n$u:=1\n",
		});
}

} // namespace
