// Conditions of comparisons joined by & and | run by qzlang compiled and through the walk: the
// same answers for longs, reals and both, under a comparison tolerance, on elements, locals and
// parameters whose kinds change between runs of the same line, with the errors either side of
// & or | raises (noted by an error method with their line, or stopping the method).

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::CalledMethod;
using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// Every comparison on longs, reals and the two mixed, joined by & and | from left to right
// ("(a) | (b) & (c)" is "((a) | (b)) & (c)"), three and four comparisons long, as If, While and
// Until conditions.
TEST(CompiledConditions, ComparisonsJoinedOnNumbers)
{
	// $l: longs from an array; $r: reals.
	const std::string numbers = "array_declare_long($l;4)\n$l{1}:=-3\n$l{2}:=7\n$l{3}:=7\n$l{4}:=2147483647\n$r:=7.0\n$h:=-2.5\n$s:=\"\"\n";
	std::string all = numbers;
	for (const char* op : { "<", ">", "=", "#", "<=", ">=" })
		for (const char* left : { "$l{2}", "$r", "$h", "$l{1}" })
			for (const char* right : { "$l{3}", "$r", "7.5", "$l{4}", "-3" })
				all += std::string("If (") + left + op + right + ") | (" + right + op + left + ") & (" + left + "#" + right + ")\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n";
	const std::string counted = numbers + "$i:=0\nFor ($k;1;6)\nIf ($k>=2) & ($k<=4)\n$i:=$i+1\nEnd if\nIf ($k<2) | ($k>4) | ($k=3)\n$i:=$i+10\nEnd if\nEnd for\n";
	const std::string loops = numbers + "$j:=4\nWhile ($j>0) & ($l{$j}>$l{1}) & ($j#1)\n$j:=$j-1\nEnd while\n$n:=0\nRepeat\n$n:=$n+1\nUntil ($n>=3) & ($l{2}=$r) | ($n>9)\n";
	const std::string assigned = numbers + "$a:=($l{4}>$l{1}) & ($r<=$l{2})\n$b:=($l{4}=2147483647) | ($h>0)\n";
	const std::vector<EdgeCase> cases = {
		{ all.c_str(), {} },
		{ counted.c_str(), { "$i=43" } },
		{ loops.c_str(), { "$j=1", "$n=3" } },
		{ assigned.c_str(), { "$a=True", "$b=True" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_numbers", cases);
}

// Reals compared within the comparison tolerance the method sets, and longs exactly, next to
// each other in the same conditions.
TEST(CompiledConditions, ComparisonsUnderTolerance)
{
	std::string text = "array_declare_long($l;2)\n$l{1}:=3\n$l{2}:=4\n$s:=\"\"\n";
	for (const char* tolerance : { "0", "0.001", "0.0000001" }) {
		text += std::string("real_comparison_tolerance_set(") + tolerance + ")\n";
		for (const char* op : { "<", ">", "=", "#", "<=", ">=" })
			text += std::string("If ($l{1}") + op + "3.0004) | ($l{2}" + op + "$l{1}) & (3.9996" + op + "$l{2})\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n";
		text += "$s:=$s+\",\"\n";
	}
	text += "real_comparison_tolerance_set(0.000001)\n";
	// Within 0.001, 3 and 3.0004 are equal, neither less than the other; exactly, 3 is less.
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_tolerance", { { text.c_str(), { "$s=tffttf,fftftt,tffttf," } } });
}

// Longs (a local and an element) compared with whole real constants, a real one that is not
// whole and one past the long range, under the tolerances a method may set (a larger one is
// refused): a whole constant is met by its own long alone, its neighbours stay apart, and a
// constant within the tolerance of the long is equal to it.
TEST(CompiledConditions, LongsAgainstWholeConstantsUnderTolerance)
{
	std::string text = "array_declare_long($l;1)\n$l{1}:=65\n$c:=text_character_code(\"A\")\n$s:=\"\"\n";
	for (const char* tolerance : { "0", "0.0005", "0.001", "3" }) {
		text += std::string("real_comparison_tolerance_set(") + tolerance + ")\n";
		for (const char* op : { "<", ">", "=", "#", "<=", ">=" })
			for (const char* constant : { "64", "65", "66", "65.0005", "64.9995", "-65", "2147483646", "4294967361" })
				text += std::string("If ($c") + op + constant + ") & (" + constant + op + "$l{1}) | ($l{1}" + op + constant + ")\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n";
		text += "$s:=$s+\",\"\n";
	}
	const std::string neighbours = "$c:=text_character_code(\"A\")\n$s:=\"\"\nFor ($k;1;3)\nCase of\n: ($k=1)\nreal_comparison_tolerance_set(0)\n: ($k=2)\nreal_comparison_tolerance_set(0.001)\n: ($k=3)\nreal_comparison_tolerance_set(1)\nEnd case\n"
								   "If ($c=64) | ($c=66) | ($c#65)\n$s:=$s+\"e\"\nEnd if\nIf ($c>64) & ($c<66) & ($c=65)\n$s:=$s+\"b\"\nEnd if\nIf ($c>=65) & ($c<=65) & ($c<65.0005)\n$s:=$s+\"i\"\nEnd if\n$s:=$s+\",\"\nEnd for\n";
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_whole_constants", { { text.c_str(), {} }, { neighbours.c_str(), { "$s=bi,b,b," } } });
}

// The same lines run again while their operands change kind: longs, reals, texts, booleans,
// undefined values, dates; elements of long, real, integer, boolean and text arrays; an index
// that is a real, 0, past the size or negative. The kinds the numbers do not take answer (or
// fail) as in the walk, with the line of the error.
TEST(CompiledConditions, KindsChangingBetweenRuns)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;7)\nCase of\n: ($i=1)\n$v:=2\n: ($i=2)\n$v:=text_character_code(\"A\")\n: ($i=3)\n$v:=\"b\"\n: ($i=4)\n$v:=boolean_true\n: ($i=5)\nvariable_clear($v)\n: ($i=6)\n$v:=date_current\nElse\n$v:=-1.5\nEnd case\nIf ($v>1) & ($v<100)\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n$s:=$s+\",\"\nEnd for\n",
			{} },
		{ "$s:=\"\"\n$w:=\"b\"\nFor ($i;1;3)\nIf ($i=2)\n$w:=\"a\"\nEnd if\nIf ($w=\"a\") | ($w>\"a\")\n$s:=$s+\"t\"\nEnd if\nIf ($w#$s) & ($s#$w)\n$s:=$s+\"u\"\nEnd if\nEnd for\n", { "$s=tututu" } },
		{ "$s:=\"\"\nFor ($k;1;5)\nCase of\n: ($k=1)\narray_declare_long($a;3)\n: ($k=2)\narray_declare_real($a;3)\n: ($k=3)\narray_declare_integer($a;3)\n: ($k=4)\narray_declare_boolean($a;3)\nElse\narray_declare_text($a;3)\nEnd case\n$a{2}:=$a{1}\n$x:=1.6\nIf ($a{$x}=$a{2}) & ($a{0}>=$a{3})\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\nEnd for\n",
			{} },
		{ "array_declare_long($a;3)\n$a{1}:=5\n$s:=\"\"\nFor ($j;-1;4)\nIf ($j>=1) & ($a{$j}>0)\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\nEnd for\n$after:=1\n", {} },
		// An element past the size on the right of a false comparison, in While and Until.
		{ "array_declare_long($a;3)\n$j:=0\n$n:=0\nWhile ($j<9) & ($a{$j}>=0)\n$j:=$j+1\n$n:=$n+1\nIf ($n>20)\n$j:=99\nEnd if\nEnd while\n$m:=0\nRepeat\n$m:=$m+1\nUntil ($m>2) & ($a{$m}=0) | ($m>30)\n$after:=1\n",
			{ "$j=9", "$n=9", "<>lines=6:53 6:53 6:53 6:53 6:53 6:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_kinds", cases);
	// Without an error method: an index past the size on the right of & (its left false) and a
	// text compared with a number on the left of | stop the method there.
	ExpectSameListingBothWays("qz_compiled_conditions_kinds_stops", "s",
		{
			"array_declare_long($a;3)\n$j:=0\nWhile ($j<9) & ($a{$j}>=0)\n$j:=$j+1\nEnd while\n$after:=1\n",
			"$n:=0\n$v:=1\nRepeat\n$n:=$n+1\nIf ($n=3)\n$v:=\"x\"\nEnd if\nUntil ($v>5) | ($n>4)\n$after:=1\n",
			"array_declare_long($a;2)\n$j:=5\nIf ($j<0) & ($a{$j}=0)\n$x:=1\nEnd if\n$after:=1\n",
		});
}

// Parameters compared with each other, with locals and with elements of a local array, in a
// method called with numbers of each kind, texts and too few arguments; a condition of the
// caller's whose operand a call changes.
TEST(CompiledConditions, ParametersAndCalls)
{
	const std::vector<CalledMethod> called = {
		{ "between", "array_declare_real($b;2)\n$b{1}:=0.5\n$b{2}:=9\n$0:=0\nIf ($1>=$b{1}) & ($1<=$b{2}) | ($1=$2)\n$0:=1\nEnd if\n" },
		{ "bump", "$0:=$1+1\n" },
	};
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\n$s:=$s+value_to_text(between(1;0))+value_to_text(between(0.4;0.4))+value_to_text(between(12;3))+value_to_text(between(text_character_code(\"a\");97))\n", { "$s=1101" } },
		{ "$s:=\"\"\n$s:=$s+value_to_text(between(\"a\";\"a\"))\n$s:=$s+value_to_text(between(2))\n$after:=1\n", {} },
		{ "$n:=0\n$m:=3\nWhile ($n<$m) & ($m<10)\n$n:=bump($n)\n$m:=bump($m)*1\nEnd while\n", {} },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_parameters", cases, called);
}

// Elements compared at indexes a local gives as a real that rounds (half away from zero), a
// long, a negative real that rounds to 0, a place past the end and a text, in long, real,
// integer and boolean arrays of different elements at each place.
TEST(CompiledConditions, ElementsAtRoundedIndexes)
{
	std::string text = "variable_declare_long($n)\n$s:=\"\"\n";
	for (const char* declare : { "array_declare_long", "array_declare_real", "array_declare_integer", "array_declare_boolean" }) {
		text += std::string(declare) + "($a;4)\nFor ($i;0;4)\n$a{$i}:=($i*3)%5\nEnd for\n";
		text += "For ($t;1;8)\nCase of\n: ($t=1)\n$x:=1.5\n: ($t=2)\n$x:=2.5\n: ($t=3)\n$x:=1.49\n: ($t=4)\n$x:=-0.4\n: ($t=5)\n$n:=3\n$x:=$n\n: ($t=6)\n$x:=3.5\n: ($t=7)\n$x:=9\nElse\n$x:=\"1\"\nEnd case\n";
		text += "$v:=$a{2}\nIf ($x>=0) & ($a{$x}=$v) | ($a{$x}>$a{1})\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\nEnd for\n$s:=$s+\",\"\n";
	}
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		// -0.4 is place 0 (0), 1.49 place 1 (3), 2.5 place 3 (4), 3.5 place 4 (2).
		{ "array_declare_long($a;4)\nFor ($i;0;4)\n$a{$i}:=($i*3)%5\nEnd for\n$s:=\"\"\nFor ($t;1;4)\n$x:=$t-0.5\nIf ($t=1)\n$x:=-0.4\nEnd if\nIf ($t=2)\n$x:=1.49\nEnd if\nIf ($a{$x}>=3) & ($a{$x}>0)\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\nEnd for\n",
			{ "$s=fttf" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_rounded_indexes", cases);
}

// An element at a local's index compared with a local, by each operator, in If and While: the
// element of a long, real and text array; the local a long, a real (one within the tolerance),
// a text, nothing and a boolean; the index a long, a real that rounds, 0, past the end and a text.
TEST(CompiledConditions, ElementsAgainstLocalsOfEachKind)
{
	std::string text = "variable_declare_long($n)\n$s:=\"\"\n";
	for (const char* declare : { "array_declare_long", "array_declare_real", "array_declare_text" }) {
		const bool texts = std::string(declare) == "array_declare_text";
		text += std::string(declare) + "($a;3)\n" + (texts ? "$a{1}:=\"2\"\n$a{2}:=\"A\"\n" : "$a{1}:=2\n$a{2}:=65\n$a{3}:=2.5\n");
		text += "For ($t;1;7)\nCase of\n: ($t=1)\n$v:=2\n: ($t=2)\n$v:=text_character_code(\"A\")\n: ($t=3)\n$v:=2.0000000001\n: ($t=4)\n$v:=\"2\"\n: ($t=5)\nvariable_clear($v)\n: ($t=6)\n$v:=boolean_true\nElse\n$v:=2.5\nEnd case\n";
		text += "For ($x;0;5)\n$k:=$x\nIf ($x=4)\n$k:=1.5\nEnd if\nIf ($x=5)\n$n:=2\n$k:=$n\nEnd if\n";
		for (const char* op : { "=", "#", "<", ">", "<=", ">=" }) {
			text += "If ($k>=0) & ($a{$k}" + std::string(op) + "$v)\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n";
		}
		text += "$j:=$k\nWhile ($j>0) & ($a{$j}<=$v)\n$j:=$j-1\nEnd while\n$s:=$s+value_to_text($j)+\",\"\nEnd for\nEnd for\n$s:=$s+\";\"\n";
	}
	// A long local against whole and other constants next to an element's comparison, under the
	// tolerances a method may set: within 3, 65 is not above 64.
	std::string tolerances = "array_declare_long($a;2)\n$a{1}:=5\n$c:=text_character_code(\"A\")\n$k:=1\n$v:=3\n$s:=\"\"\nFor ($t;1;3)\nCase of\n: ($t=1)\nreal_comparison_tolerance_set(0)\n: ($t=2)\n"
							 "real_comparison_tolerance_set(0.001)\nElse\nreal_comparison_tolerance_set(3)\nEnd case\n";
	for (const char* op : { "=", "#", "<", ">", "<=", ">=" })
		for (const char* constant : { "64", "65", "66", "65.0005", "63" })
			tolerances += std::string("If ($c") + op + constant + ") & ($a{$k}>$v)\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n";
	tolerances += "$s:=$s+\",\"\nEnd for\nreal_comparison_tolerance_set(0.000001)\n";
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		{ tolerances.c_str(), {} },
		// Negative indexes, a real and a long, on the right of a true comparison, each after a turn
		// the condition answered: the walk's error (its If then goes on as true).
		{ "array_declare_long($a;2)\nvariable_declare_long($n)\n$v:=0\n$s:=\"\"\nFor ($t;1;4)\n$j:=1\nIf ($t=2)\n$j:=-1\nEnd if\nIf ($t=4)\n$n:=-2\n$j:=$n\nEnd if\nIf ($j<9) & ($a{$j}>=$v)\n$s:=$s+\"t\"\nEnd if\nEnd for\n",
			{ "$s=tttt", "<>lines=16:53 16:53 " } },
		// 2.5 is place 3; the long 65 against the element 65 and a real just over 2 within the tolerance.
		{ "array_declare_long($a;3)\n$a{1}:=2\n$a{2}:=65\n$a{3}:=7\n$k:=2.5\n$v:=7\n$s:=\"\"\nIf ($k>0) & ($a{$k}=$v)\n$s:=$s+\"a\"\nEnd if\n$k:=2\n$v:=text_character_code(\"A\")\nIf ($k>0) & ($a{$k}>=$v)\n$s:=$s+\"b\"\nEnd if\n$k:=1\n$v:=2.0000000001\nIf ($k>0) & ($a{$k}=$v)\n$s:=$s+\"c\"\nEnd if\n",
			{ "$s=abc" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_elements_locals", cases);
}

// A parameter alone compared with a constant, given as a long (a character code), a real, a
// text, nothing and a pointer, under the tolerances a method may set: a long is widened to a
// real against the constant, within the tolerance, as a real parameter is.
TEST(CompiledConditions, ParameterAgainstConstantOfEachKind)
{
	std::string compare = "$0:=\"\"\n";
	for (const char* op : { "<", ">", "=", "#", "<=", ">=" })
		for (const char* constant : { "64", "65", "65.0005", "64.9995", "-65", "4294967361" })
			compare += std::string("If ($1") + op + constant + ")\n$0:=$0+\"t\"\nElse\n$0:=$0+\"f\"\nEnd if\n";
	const std::vector<CalledMethod> called = {
		{ "compare", compare },
		{ "near", "$0:=\"\"\nIf ($1=65.0005)\n$0:=$0+\"t\"\nElse\n$0:=$0+\"f\"\nEnd if\nIf ($1<65.0005)\n$0:=$0+\"t\"\nElse\n$0:=$0+\"f\"\nEnd if\nIf ($1>64.9995)\n$0:=$0+\"t\"\nElse\n$0:=$0+\"f\"\nEnd if\n" },
	};
	std::string text = "$s:=\"\"\n";
	for (const char* tolerance : { "0", "0.0005", "0.001" }) {
		text += std::string("real_comparison_tolerance_set(") + tolerance + ")\n";
		// The same call sites given a long, then a real, then a long again.
		text += "For ($k;1;3)\nIf ($k=2)\n$x:=65.0\nElse\n$x:=text_character_code(\"A\")\nEnd if\n$s:=$s+compare($x)+\"|\"\nEnd for\n";
		for (const char* argument : { "text_character_code(\"@\")", "text_character_code(\"B\")", "64.9996", "-65" })
			text += std::string("$s:=$s+compare(") + argument + ")+\"|\"\n";
		text += "$s:=$s+near(text_character_code(\"A\"))+\",\"\n";
	}
	const std::string near = "$s:=\"\"\nFor ($k;1;2)\nIf ($k=1)\nreal_comparison_tolerance_set(0.001)\nElse\nreal_comparison_tolerance_set(0)\nEnd if\n$s:=$s+near(text_character_code(\"A\"))+near(65)+\",\"\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		// 65 is within 0.001 of 65.0005 and 64.9995, and apart from them exactly.
		{ near.c_str(), { "$s=tfftff,fttftt," } },
		// Kinds the comparison does not take fail as the walk fails them, with the line.
		{ "$s:=compare(\"A\")\n$after:=1\n", {} },
		{ "$s:=compare\n$t:=compare(->$s)\n$after:=1\n", {} },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_parameter_constant", cases, called);
}

// Assignments whose values read what only cells hold (an element of a collection, a character,
// a dereference), the number path not tried on them: values of every kind, nested in
// parentheses, an index past the end, and the lines after them with fewer registers.
TEST(CompiledConditions, AssignmentsReadInCells)
{
	const std::vector<EdgeCase> cases = {
		{ "$c:=collection_create(1;\"b\";2.5;boolean_true)\n$s:=\"\"\nFor ($i;0;5)\n$k:=$c[$i%4]\n$s:=$s+value_to_text($k)+\",\"\nEnd for\n$n:=$c[0]+($c[2]*2)\n$m:=1\n$u:=$c[9]\n$after:=1\n", { "$s=1,b,2.5,True,1,b,", "$n=6", "$m=1" } },
		{ "$t:=\"a1b\"\n$s:=\"\"\nFor ($i;1;4)\n$ch:=$t[[$i]]\n$s:=$s+$ch+\"-\"\nEnd for\n$after:=1\n", { "$after=1" } },
		{ "$x:=3\n$p:=->$x\n$y:=$p->+1\n$x:=\"q\"\n$z:=$p->+\"r\"\n$w:=($p->+\"s\")+$p->\n$v:=2\n", { "$y=4", "$z=qr", "$w=qsq", "$v=2" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_cells", cases, {}, true);
}

// A lone comparison of a local with a constant, the local a long (declared, or a kernel's
// count) or changing kind between runs of the line: under each tolerance a method may set,
// against whole constants, their neighbours and constants past the long range, in If, While
// and Until; a text met there fails as the walk fails it, with its line.
TEST(CompiledConditions, LoneLongsAgainstConstants)
{
	std::string text = "variable_declare_long($d)\n$d:=65\n$c:=text_character_code(\"A\")\n$s:=\"\"\n";
	for (const char* tolerance : { "0", "0.0005", "0.001" }) {
		text += std::string("real_comparison_tolerance_set(") + tolerance + ")\n";
		for (const char* op : { "<", ">", "=", "#", "<=", ">=" })
			for (const char* local : { "$d", "$c" })
				for (const char* constant : { "64", "65", "66", "65.0005", "-65", "4294967361" })
					text += std::string("If (") + local + op + constant + ")\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\n";
		text += "$s:=$s+\",\"\n";
	}
	text += "real_comparison_tolerance_set(0.000001)\n";
	const std::string loops = "variable_declare_long($n)\n$n:=0\nWhile ($n<5)\n$n:=$n+1\nEnd while\n$m:=text_length(\"\")\nRepeat\n$m:=$m+2\nUntil ($m>=7)\n";
	const std::string kinds = "$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=1)\n$v:=text_length(\"abc\")\n: ($i=2)\n$v:=2.5\n: ($i=3)\n$v:=text_character_code(\"A\")\n: ($i=4)\n$v:=boolean_true\n: ($i=5)\nvariable_clear($v)\nElse\n$v:=7\nEnd case\nIf ($v>2)\n$s:=$s+\"t\"\nElse\n$s:=$s+\"f\"\nEnd if\nEnd for\n";
	const std::vector<EdgeCase> cases = {
		{ text.c_str(), {} },
		{ loops.c_str(), { "$n=5", "$m=8" } },
		{ kinds.c_str(), {} },
		{ "$v:=text_length(\"ab\")\nIf ($v>1)\n$v:=\"x\"\nEnd if\nIf ($v>1)\n$w:=1\nEnd if\n$after:=1\n", {} },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_conditions_lone_longs", cases);
}

} // namespace
