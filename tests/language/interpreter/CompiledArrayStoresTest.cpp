// Arrays grown at their end and their elements stored at an index array_size gives, texts
// shared into text elements, properties stored by a text key and conditions with calls, run by
// qzlang compiled and through the walk: the same variables, array kinds, errors (noted by an
// error method with their line, or stopping the method) and statuses.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// "insert at the end, then store at array_size" over every kind of array the insert appends to
// in place, and the kinds that need more (booleans, rows). The texts live as long as the test.
const char* GrowAndStore(const std::string& inDeclare, const std::string& inValue)
{
	static std::vector<std::unique_ptr<std::string>> texts;
	texts.push_back(std::make_unique<std::string>(inDeclare + "\nFor ($i;1;20)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=" + inValue + "\nEnd for\n$n:=array_size($a)\n$k:=value_type_code($a)\n$f:=$a{1}\n$l:=$a{array_size($a)}\n"));
	return texts.back()->c_str();
}

TEST(CompiledArrayStores, GrownByOneAndStoredAtTheEnd)
{
	const std::vector<EdgeCase> cases = {
		{ GrowAndStore("array_declare_text($a;0)", "value_to_text($i)"), { "$n=20", "$f=1", "$l=20" } },
		{ GrowAndStore("array_declare_long($a;0)", "$i*3"), { "$n=20", "$f=3", "$l=60" } },
		{ GrowAndStore("array_declare_real($a;0)", "$i/4"), { "$n=20", "$l=5" } },
		{ GrowAndStore("array_declare_integer($a;0)", "$i-7"), { "$n=20", "$f=-6", "$l=13" } },
		{ GrowAndStore("array_declare_boolean($a;0)", "($i%3)=0"), { "$n=20" } },
		{ GrowAndStore("array_declare_date($a;0)", "date_add(!2020-01-01!;0;0;$i)"), { "$n=20" } },
		{ GrowAndStore("array_declare_time($a;0)", "?00:00:01?*$i"), { "$n=20" } },
		{ GrowAndStore("array_declare_text($a;3)\n$a{2}:=\"kept\"", "\"w\"+value_to_text($i)"), { "$n=23", "$l=w20" } },
		// Values the compiled store leaves to the walk after their calls: the walk takes the
		// index's count as the line read it.
		{ "array_declare_object($a;0)\nFor ($i;1;20)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=object_create(\"n\";$i)\nEnd for\narray_elements_insert($a;array_size($a)+1)\n$n:=array_size($a)\n$l:=$a{20}.n\n$t:=value_type_code($a{21})\n",
			{ "$n=21", "$l=20", "$t=38" } },
		{ "array_declare_pointer($p;0)\n$n:=4\nFor ($i;1;5)\narray_elements_insert($p;array_size($p)+1)\n$p{array_size($p)}:=->$n\nEnd for\narray_elements_insert($p;array_size($p)+1)\n$m:=$p{3}->\n$z:=pointer_is_nil($p{6})\n",
			{ "$m=4", "$z=True" } },
		{ GrowAndStore("array_declare_long($a;0)", "text_length(value_to_text($i))"), { "$n=20", "$l=2" } },
		// Appended past the end, at the end, in the middle and at 0 (clamped to the first).
		{ "array_declare_text($a;2)\n$a{1}:=\"x\"\n$a{2}:=\"y\"\narray_elements_insert($a;array_size($a)+9)\n$a{array_size($a)}:=\"z\"\narray_elements_insert($a;2)\n$a{2}:=\"m\"\narray_elements_insert($a;0)\n$a{1}:=\"f\"\n$s:=\"\"\nFor ($i;1;array_size($a))\n$s:=$s+$a{$i}+\",\"\nEnd for\n",
			{ "$s=f,x,m,y,z," } },
		{ "array_declare_long($a;0)\nFor ($i;1;1000)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$i\nEnd for\n$t:=0\nFor ($i;1;array_size($a))\n$t:=$t+$a{$i}\nEnd for\n", { "$t=500500" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_grown", cases);
}

// The stored value's kind changing between runs of the same line, and indexes out of range or
// not numbers, with the error method on and, apart, stopping the method.
TEST(CompiledArrayStores, StoredAtTheSizeOfKindsThatChange)
{
	const std::string turns = "array_declare_text($a;0)\nFor ($i;1;6)\nCase of\n: ($i=1)\n$w:=\"one\"\n: ($i=2)\n$w:=2\n: ($i=3)\nvariable_clear($w)\n: ($i=4)\n$w:=!2021-02-03!\n: ($i=5)\n$w:=boolean_true\nElse\n$w:=\"six\"\nEnd case\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\nEnd for\n$s:=\"\"\nFor ($i;1;array_size($a))\n$s:=$s+$a{$i}+\",\"\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ turns.c_str(), {} },
		{ "array_declare_long($a;0)\n$w:=\"t\"\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\n$a{array_size($a)}:=4.6\n$r:=$a{1}\n", { "$r=5" } },
		{ "array_declare_text($a;2)\n$w:=\"q\"\n$a{array_size($a)+1}:=$w\n$a{array_size($a)-3}:=$w\n$a{array_size($b)}:=$w\n$x:=\"t\"\n$a{array_size($x)}:=$w\n$a{array_size($a)}:=$w\n$l:=$a{2}\n", { "$l=q" } },
		{ "array_declare_text($a;0)\n$w:=\"q\"\n$a{array_size($a)}:=$w\n$z:=$a{0}\n", { "$z=q" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_kinds", cases);
	// Without an error method the first error stops the method.
	ExpectSameListingBothWays("qz_compiled_array_stores_stops", "s",
		{ "array_declare_text($a;1)\n$w:=\"v\"\n$a{array_size($a)+1}:=$w\n$after:=1\n", "array_declare_long($a;0)\narray_elements_insert($a;array_size($a)+1)\n$w:=\"v\"\n$a{array_size($a)}:=$w\n$after:=1\n",
			turns });
}

// A lone text variable or parameter stored at the count of its own array: arrays of thousands
// grown one element at a time, the same element stored twice from a text then changed in place,
// a count with a constant reaching element 0 and below it, arrays of every scope, the array
// changing kind between turns, and a parameter that is no text.
TEST(CompiledArrayStores, LoneTextsStoredAtTheirArraysCount)
{
	const std::string changing = "$w:=\"v\"\n$c:=\"\"\nFor ($t;1;6)\nCase of\n: ($t%3=1)\narray_declare_text($a;2)\n: ($t%3=2)\narray_declare_long($a;2)\nElse\n$a:=\"none\"\nEnd case\n"
								 "$a{array_size($a)}:=$w\n$c:=$c+value_to_text(array_size($a))+\",\"\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($a;0)\nFor ($i;1;3000)\n$w:=value_to_text($i)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\nEnd for\n$n:=array_size($a)\n$l:=$a{3000}+\"/\"+$a{1}+\"/\"+$a{1500}\n",
			{ "$n=3000", "$l=3000/1/1500" } },
		{ "array_declare_text($a;1)\n$w:=\"\"\nFor ($i;1;3)\n$w:=$w+\"ab\"\n$a{array_size($a)}:=$w\n$a{array_size($a)}:=$w\n$w[[1]]:=\"z\"\nEnd for\n$l:=$a{1}\n", { "$l=zbabab", "$w=zbabab" } },
		// Indexes -1 and -2 are both out of range (neither is the whole array).
		{ "array_declare_text($a;3)\n$w:=\"q\"\nFor ($i;1;4)\n$a{array_size($a)-2}:=$w\n$w:=$w+\"r\"\narray_elements_delete($a;array_size($a))\nEnd for\n$z:=$a{0}\n", { "$z=qr", "<>lines=6:53 6:53 8:53 " } },
		{ "array_declare_text(<>q;0)\narray_declare_text(pq;0)\nFor ($i;1;30)\n$w:=\"i\"+value_to_text($i)\narray_elements_insert(<>q;array_size(<>q)+1)\n<>q{array_size(<>q)}:=$w\narray_elements_insert(pq;array_size(pq)+1)\npq{array_size(pq)}:=$w\nEnd for\n$l:=<>q{30}+pq{1}+pq{29}\n",
			{ "$l=i30i1i29" } },
		{ changing.c_str(), {} },
		// The line after a store its line did not bind raises with its own line, the store's
		// line again where it declines.
		{ "array_declare_text($a;0)\n$w:=\"q\"\nFor ($i;1;3)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$w\n$z:=$a{$i+1}\n$a{array_size($a)+1}:=$w\nEnd for\n$n:=array_size($a)\n",
			{ "$n=3", "<>lines=8:53 9:53 8:53 9:53 8:53 9:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_own_count", cases);
	ExpectSameListingBothWays("qz_compiled_array_stores_own_count_stops", "s", { changing });
	const std::vector<qztest::CalledMethod> called = { { "put", "array_declare_text($a;0)\nFor ($i;1;3)\narray_elements_insert($a;array_size($a)+1)\n$a{array_size($a)}:=$1\nEnd for\n$0:=$a{1}+$a{3}+value_to_text(array_size($a))\n" } };
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_own_count_parameter", { { "$r:=put(\"p\")\n$u:=put(7)\n", { "$r=pp3" } } }, called);
}

// An element read alone stored into a number element ("$a{$j+1}:=$a{$j}"): an insertion sort
// shifting a long array's elements, the element's kind against the array's (reals rounded into
// longs, a negative zero, longs out of an integer's range, booleans, texts), real indexes,
// elements read out of range, and the source array changing kind between turns.
TEST(CompiledArrayStores, LoneElementsStoredAsNumbers)
{
	const std::string sort = "array_declare_long($a;50)\nFor ($i;1;50)\n$a{$i}:=($i*37)%101\nEnd for\nFor ($i;2;50)\n$v:=$a{$i}\n$j:=$i-1\nWhile ($j>0) & ($a{$j}>$v)\n$a{$j+1}:=$a{$j}\n$j:=$j-1\nEnd while\n$a{$j+1}:=$v\nEnd for\n"
							 "$f:=$a{1}\n$m:=$a{25}\n$l:=$a{50}\n";
	const std::string changing = "array_declare_long($d;5)\nFor ($t;1;5)\nCase of\n: ($t=1)\narray_declare_long($s;2)\n$s{1}:=7\n: ($t=2)\narray_declare_real($s;2)\n$s{1}:=7.5\n: ($t=3)\n$s:=\"x\"\n: ($t=4)\narray_declare_text($s;2)\n$s{1}:=\"8\"\n"
								 "Else\narray_declare_boolean($s;2)\nEnd case\n$d{$t}:=$s{1}\nEnd for\n$r:=$d{1}+$d{2}\n";
	const std::vector<EdgeCase> cases = {
		{ sort.c_str(), { "$f=2", "$m=49", "$l=100" } },
		{ "array_declare_real($r;4)\n$r{1}:=2.5\n$r{2}:=-3.5\n$r{3}:=-0\n$r{4}:=1e12\narray_declare_long($l;4)\nFor ($i;1;4)\n$l{$i}:=$r{$i}\nEnd for\narray_declare_real($s;4)\nFor ($i;1;4)\n$s{$i}:=$l{$i}\n$s{5-$i}:=$r{$i}\nEnd for\n"
		  "$x:=$l{1}\n$y:=$l{2}\n$z:=value_to_text(1/$s{2})\n$w:=$s{1}\n",
			{ "$x=3", "$y=-4", "$w=1000000000000" } },
		{ "array_declare_long($l;2)\n$l{1}:=40000\n$l{2}:=-7\narray_declare_integer($n;2)\n$n{1}:=$l{1}\n$n{2}:=$l{2}\narray_declare_real($r;1)\n$r{1}:=70000.6\n$n{1}:=$r{1}\n$l{1}:=$n{2}\n$p:=$n{1}\n$q:=$l{1}\n",
			{ "$q=-7" } },
		{ "array_declare_boolean($b;3)\n$b{1}:=boolean_true\n$b{2}:=$b{1}\n$b{3}:=$b{0}\narray_declare_long($l;1)\n$l{1}:=$b{1}\n$b{1}:=$l{1}\n$r:=$b{2}\n", { "$r=True" } },
		{ "array_declare_long($a;3)\n$a{1}:=5\n$a{2}:=6\n$k:=1.5\n$a{3}:=$a{$k}\n$a{1}:=$a{4}\n$a{2}:=$a{-1}\narray_declare_text($t;1)\n$t{1}:=\"9\"\n$a{1}:=$t{1}\n$a{1}:=$u{1}\n$x:=$a{3}\n$after:=1\n",
			{ "$x=6", "$after=1" } },
		{ changing.c_str(), {} },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_lone_elements", cases);
	ExpectSameListingBothWays("qz_compiled_array_stores_lone_element_stops", "s",
		{ "array_declare_long($a;2)\n$a{1}:=4\n$a{2}:=$a{3}\n$after:=1\n", changing });
}

// An element copied to another place of its own array at the same index ("$a{$j+1}:=$a{$j}",
// "$r{$j-2}:=$r{$j}"): long and real arrays shifted both ways, the index a long, a real that
// is no whole number, a parameter; the place written or read past the end or below 0 (the
// walk's error, its line), an integer or text array, and the array changing kind between turns.
TEST(CompiledArrayStores, ElementsCopiedWithinTheirArray)
{
	const std::string changing = "For ($t;1;4)\nCase of\n: ($t=1)\narray_declare_long($a;3)\n: ($t=2)\narray_declare_real($a;3)\n: ($t=3)\narray_declare_text($a;3)\nElse\narray_declare_integer($a;3)\nEnd case\n"
								 "$a{1}:=$a{0}\n$a{2}:=$a{1}\n$j:=2\n$a{$j+1}:=$a{$j}\n$a{$j}:=$a{$j}\n$c:=value_to_text($a{3})\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ "array_declare_real($r;6)\nFor ($i;1;6)\n$r{$i}:=$i+0.25\nEnd for\nFor ($j;1;4)\n$r{$j+2}:=$r{$j}\nEnd for\n$r{0}:=-0.5\nFor ($j;2;1;-1)\n$r{$j-1}:=$r{$j}\nEnd for\n$s:=\"\"\nFor ($i;0;6)\n$s:=$s+value_to_text($r{$i})+\",\"\nEnd for\n",
			{ "$s=2.25,2.25,2.25,1.25,2.25,1.25,2.25," } },
		{ "array_declare_long($a;4)\n$a{1}:=7\n$a{2}:=-8\n$n:=2\n$j:=$n-1\n$a{$j+3}:=$a{$j}\n$a{$n-2}:=$a{$n}\n$k:=1.5\n$a{$k+1}:=$a{$k}\n$x:=$a{4}\n$y:=$a{0}\n$z:=$a{3}\n",
			{ "$x=7", "$y=-8", "$z=-8" } },
		// Past the end, below 0, from past the end and from below 0 (a real and a long index): the
		// walk's error on the copy's line.
		{ "array_declare_long($a;3)\n$a{3}:=5\n$j:=3\n$a{$j+1}:=$a{$j}\n$j:=0\n$a{$j-1}:=$a{$j}\n$j:=4\n$a{$j-1}:=$a{$j}\n$j:=-1\n$a{$j+1}:=$a{$j}\n"
		  "variable_declare_long($n)\n$n:=-1\n$a{$n+2}:=$a{$n}\n$x:=$a{3}\n",
			{ "$x=5", "<>lines=6:53 8:53 10:53 12:53 15:53 " } },
		{ "array_declare_integer($a;3)\n$a{1}:=4\n$j:=1\n$a{$j+1}:=$a{$j}\narray_declare_text($t;3)\n$t{1}:=\"w\"\n$t{$j+2}:=$t{$j}\n$x:=$a{2}\n$y:=$t{3}\n", { "$x=4", "$y=w" } },
		{ changing.c_str(), {} },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_own_copies", cases);
	ExpectSameListingBothWays("qz_compiled_array_stores_own_copy_stops", "s", { "array_declare_real($r;2)\n$r{2}:=1.5\n$j:=2\n$r{$j+1}:=$r{$j}\n$after:=1\n", changing });
	const std::vector<qztest::CalledMethod> called = { { "shift", "array_declare_real($r;3)\n$r{1}:=$1*2\n$r{$1+1}:=$r{$1}\n$r{$1+2}:=$r{$1+1}\n$0:=$r{1}+$r{2}+$r{3}\n" } };
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_own_copy_parameter", { { "$r:=shift(1)\n$u:=shift(1.5)\n", { "$r=6" } } }, called);
}

// The turns of a loop over $t, each giving the index operand $k another kind: a declared long
// ($n, 2), reals that round (halves away from zero), a text, nothing, and a negative one.
const char* const kIndexOfEachKind =
	"For ($t;1;7)\nCase of\n: ($t=1)\n$n:=2\n$k:=$n\n: ($t=2)\n$k:=1.5\n: ($t=3)\n$k:=2.5\n: ($t=4)\n$k:=0.4\n: ($t=5)\n$k:=\"2\"\n: ($t=6)\nvariable_clear($k)\nElse\n$k:=-1\nEnd case\n";

// Stores at an index of each shape (an operand alone, with +, - and * constants, a constant, a
// parameter) whose operand is a declared long, a real that rounds, a text, nothing, or places
// 0, negative and past the end, into long, real, integer and boolean arrays, of numbers,
// booleans, texts and lone elements of arrays of each kind; the index's operand changing kind
// between turns of the same lines.
TEST(CompiledArrayStores, IndexesOfEachShapeAndKind)
{
	const std::vector<qztest::CalledMethod> called = { { "put", "$1->{$2}:=$3\narray_declare_long($w;4)\n$w{$2}:=$3\n$w{$2+1}:=$3*2\n$0:=$w{1}+$w{2}+$w{3}+$w{4}\n" } };
	std::string text = "variable_declare_long($n)\narray_declare_real($src;4)\n$src{1}:=1.5\n$src{2}:=-2.5\n$src{3}:=7\narray_declare_long($srl;4)\n$srl{1}:=9\n$srl{2}:=-4\n$s:=\"\"\n";
	for (const char* declare : { "array_declare_long", "array_declare_real", "array_declare_integer", "array_declare_boolean" }) {
		text += std::string(declare) + "($a;6)\n";
		text += kIndexOfEachKind;
		text += "$a{$k}:=3\n$a{$k+1}:=$k\n$a{$k-1}:=$src{$k}\n$a{$k*2}:=$srl{$k}\n$a{$k*2+0.5}:=$src{3}\n$a{$k+5}:=8\n$a{2}:=$src{$t%4}\n$a{2.5}:=$srl{1}\n$a{$n}:=$a{$k}\n";
		text += "$s:=$s+value_to_text($a{1})+\" \"+value_to_text($a{2})+\" \"+value_to_text($a{3})+\" \"+value_to_text($a{4})+\" \"+value_to_text($a{5})+\";\"\nEnd for\n";
	}
	text += "$s:=$s+value_to_text(put(->$srl;1;5))+value_to_text(put(->$srl;2.6;-1.5))+value_to_text(put(->$src;2;0.25))\n";
	text += "$s:=$s+\"|\"+value_to_text($srl{1})+\" \"+value_to_text($srl{3})+\" \"+value_to_text($src{2})\n";
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		// A real index rounds half away from zero, a long one is itself, the sum of a long and
		// a real constant is a real.
		{ "array_declare_long($a;5)\nvariable_declare_long($n)\n$n:=1\n$k:=1.5\n$a{$k}:=1\n$a{$k+1}:=2\n$a{$n+0.5}:=3\n$a{$n*4}:=4\n$s:=value_to_text($a{1})+value_to_text($a{2})+value_to_text($a{3})+value_to_text($a{4})\n",
			{ "$s=0324" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_index_shapes", cases, called);
}

// An index of one operand plus or minus whole constants, read as the sum of the operand and
// the constants where the operand is whole: a real just under a half whose sum with 1 rounds up
// to 1.5, a long at the range's top, sums negative and of a constant too large for the offset,
// into long and real arrays.
TEST(CompiledArrayStores, IndexesOfWholeOffsets)
{
	std::string text = "$s:=\"\"\n";
	for (const char* declare : { "array_declare_long", "array_declare_real" }) {
		text += std::string(declare) + "($a;6)\n$k:=0.5-0.00000000000000005\n$a{$k+1}:=7\n$a{$k+2-2}:=1\n$k:=2\n$a{$k+1}:=3\n$a{$k-2}:=9\n$a{$k+3-1}:=4\n";
		text += "$k:=16390\n$a{$k-16385}:=5\n$k:=1\n$a{$k-2}:=8\nvariable_declare_long($n)\n$n:=2147483647\n$a{$n+1}:=2\n$n:=3\n$a{$n-3+1}:=$a{$n}\n";
		text += "$s:=$s+value_to_text($a{0})+\" \"+value_to_text($a{1})+\" \"+value_to_text($a{2})+\" \"+value_to_text($a{3})+\" \"+value_to_text($a{4})+\" \"+value_to_text($a{5})+\";\"\n";
	}
	const std::vector<EdgeCase> cases = { { text.c_str(), { "$s=9 3 7 3 4 5;9 3 7 3 4 5;" } } };
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_whole_offsets", cases);
}

// Stores past the numbers' road (texts, and values of another kind than the array's) at indexes
// of one operand and constants (kIndexOfEachKind's operands, and places past the end), into a
// local array and one a pointer parameter names.
TEST(CompiledArrayStores, TextElementsAtIndexesOfOneOperand)
{
	const std::vector<qztest::CalledMethod> called = { { "put", "$1->{$2}:=$3\n$1->{$2+1}:=$3+\"!\"\n$0:=$1->{$2}\n" } };
	std::string text = "variable_declare_long($n)\n$n:=1\n$s:=\"\"\narray_declare_text($src;3)\n$src{1}:=\"one\"\n";
	for (const char* declare : { "array_declare_text", "array_declare_long", "array_declare_date" }) {
		text += std::string(declare) + "($a;3)\n" + kIndexOfEachKind;
		text += "$a{$k}:=\"v\"+value_to_text($t)\n$a{$k+1}:=$src{1}\n$a{$k*2-0.5}:=$s\n$a{$n+0.5}:=value_to_text($k)\n$a{3}:=\"c\"+value_to_text($t)\n";
		text += "$s:=$s+value_to_text($a{0})+\" \"+value_to_text($a{1})+\" \"+value_to_text($a{2})+\" \"+value_to_text($a{3})+\";\"\nEnd for\n";
	}
	text += "array_declare_text($w;4)\n$r:=put(->$w;1.5;\"p\")+put(->$w;$n;\"q\")+put(->$w;-1;\"z\")\n$w1:=$w{1}\n$w2:=$w{2}\n$w3:=$w{3}\n";
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		// The index rounds half away from zero; a long plus a real constant is a real.
		{ "array_declare_text($a;4)\n$k:=1.5\n$a{$k}:=\"x\"\n$a{$k+1}:=\"y\"+\"\"\nvariable_declare_long($n)\n$n:=1\n$a{$n*4}:=$a{2}+\"z\"\n$a{$n-0.5}:=\"w\"\n$s:=$a{0}+$a{1}+$a{2}+$a{3}+$a{4}\n",
			{ "$s=wxyxz" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_text_indexes", cases, called);
}

// A text shared into an element stays as it was when the variable, or the element, changes
// after: appended to in place, replaced by a character, or the element read back and stored.
TEST(CompiledArrayStores, TextsSharedIntoElements)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_text($a;2)\n$w:=\"ab\"\n$a{1}:=$w\n$w:=$w+\"c\"\n$a{2}:=$w\n$w[[1]]:=\"z\"\n$p:=$a{1}\n$q:=$a{2}\n",
			{ "$p=ab", "$q=abc", "$w=zbc" } },
		{ "array_declare_text($a;2)\n$a{1}:=\"x\"\n$w:=$a{1}\n$a{1}:=$w\n$a{2}:=$a{1}\n$a{1}:=$a{1}+\"y\"\n$p:=$a{1}\n$q:=$a{2}\n$w:=$w+\"!\"\n",
			{ "$p=xy", "$q=x", "$w=x!" } },
		{ "array_declare_text($a;3)\n$s:=\"\"\nFor ($i;1;3)\n$s:=$s+\"k\"\n$a{$i}:=$s\nEnd for\n$r:=$a{1}+\"/\"+$a{2}+\"/\"+$a{3}\n", { "$r=k/kk/kkk" } },
		// A text of its own buffer (grown by the loop): changed in place after the store only
		// where the element does not share it.
		{ "array_declare_text($a;2)\n$w:=\"\"\nFor ($i;1;3)\n$w:=$w+\"ab\"\nEnd for\n$a{1}:=$w\n$w[[1]]:=\"z\"\n$a{2}:=$w\nvariable_clear($w)\n$a{2}[[2]]:=\"y\"\n$p:=$a{1}\n$q:=$a{2}\n",
			{ "$p=ababab", "$q=zyabab" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_shared", cases);
	// A parameter's text into an element of the callee's array, the caller's text unchanged.
	const std::vector<qztest::CalledMethod> called = { { "keep", "array_declare_text($a;2)\n$a{2}:=$1\n$1:=$1+\"+\"\n$0:=$a{2}+\"|\"+$1\n" } };
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_parameter",
		{ { "$t:=\"p\"\n$r:=keep($t)\n$u:=keep(7)\n", { "$r=p|p+", "$t=p" } } }, called);
}

// Counts by a text key in an object: the properties in the order they came, a missing one, a
// key whose kind changes, conditions with calls between, their errors.
TEST(CompiledArrayStores, PropertiesCountedByTextKey)
{
	const std::string count = "$o:=object_create()\n$list:=collection_create(\"b\";\"a\";\"b\";\"c\";\"a\";\"b\")\nFor ($i;0;5)\n$w:=$list[$i]\nIf (value_is_undefined($o[$w]))\n$o[$w]:=0\nEnd if\n$o[$w]:=$o[$w]+1\nEnd for\n$j:=json_text_from_value($o)\n";
	const std::vector<EdgeCase> cases = {
		{ count.c_str(), { "$j={\"b\":3,\"a\":2,\"c\":1}" } },
		{ "$o:=object_create()\n$o[\"k\"]:=1\n$k:=\"k\"\nFor ($i;1;4)\nIf ($i=3)\n$k:=2\nEnd if\n$o[$k]:=$i\nEnd for\n$j:=json_text_from_value($o)\n", {} },
		{ "$w:=\"\"\n$n:=0\nFor ($i;1;6)\nIf ($i=4)\n$w:=5\nEnd if\nIf (text_length($w)>0)\n$n:=$n+1\nEnd if\n$w:=$w+\"x\"\nEnd for\n", {} },
		{ "$o:=object_create()\n$o.a:=\"t\"\n$k:=\"a\"\nIf (value_is_undefined($o[$k]))\n$r:=1\nElse\n$r:=2\nEnd if\n$o[$k]:=$o[$k]+1\n$j:=json_text_from_value($o)\n", {} },
		// Values read by key stored by key again: a real, a boolean, a long, a text, undefined.
		{ "$o:=object_create(\"n\";2;\"t\";\"ab\";\"b\";0)\n$k:=\"n\"\n$o[$k]:=$o[$k]*1.5\n$k:=\"b\"\n$o[$k]:=$o[\"n\"]=3\n$k:=\"l\"\n$o[$k]:=text_length($o[\"t\"])\n$k:=\"u\"\n$o[$k]:=$o[\"t\"]+\"c\"\n$k:=\"t\"\n$o[$k]:=$o[\"missing\"]\n$j:=json_text_from_value($o)\n",
			{ "$j={\"n\":3,\"b\":true,\"l\":2,\"u\":\"abc\"}" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_keys", cases, {}, true);
	ExpectSameListingBothWays("qz_compiled_array_stores_key_stops", "k",
		{ "$w:=5\n$n:=0\nIf (text_length($w)>0)\n$n:=1\nEnd if\n$after:=1\n", count }, {}, true);
}

// Only an absent index is no index: a negative one, literal or computed, names no element and
// raises 53 on writes and reads alike, of one- and two-dimensional arrays, BLOB bytes,
// characters and pointers, and leaves the selected element and the values as they were.
TEST(CompiledArrayStores, NegativeIndexesAreOutOfRange)
{
	const std::vector<EdgeCase> cases = {
		{ "array_declare_long($a;3)\n$a:=2\n$a{-7}:=4\n$a{-1}:=5\n$i:=-3\n$a{$i}:=6\n$s:=$a\n$z:=$a{2}+$a{0}\n",
			{ "<>lines=5:53 6:53 8:53 ", "$s=2", "$z=0" } },
		{ "array_declare_text($t;2)\n$t{1}:=\"x\"\n$r:=\"kept\"\n$r:=$t{-7}\n$i:=-2\n$q:=$t{$i}\n$after:=1\n",
			{ "<>lines=6:53 8:53 ", "$r=kept", "$after=1" } },
		{ "array_declare_long($m;2;3)\n$m{1}{-3}:=4\n$v:=$m{2}{-5}\nblob_size_set($b;4)\n$b{-2}:=9\n$w:=$b{-2}\n$after:=1\n",
			{ "<>lines=4:53 5:53 7:53 8:53 ", "$after=1" } },
		{ "$t:=\"abc\"\n$t[[-7]]:=\"x\"\n$c:=$t[[-7]]\n$after:=1\n", { "<>lines=4:53 5:53 ", "$t=abc", "$after=1" } },
		{ "array_declare_long($a;2)\n$a:=1\n$p:=->$a{-4}\n$p->:=3\n$v:=$p->\n$s:=$a\n$after:=1\n", { "<>lines=6:53 7:53 ", "$s=1", "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_array_stores_negative", cases);
}

} // namespace
