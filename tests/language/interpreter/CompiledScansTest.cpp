// Scans of texts by character, conditions that combine comparisons with & and |, and While
// loops over array elements, run by qzlang compiled and through the walk: the same variables,
// errors (noted by an error method with their line, or stopping the method) and statuses.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// One-character texts share a buffer per character: changing one, or a text made from one,
// must leave every other text of that character as it was.
TEST(CompiledScans, CharactersReadFromTexts)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"abcab\"\n$s:=\"\"\nFor ($i;1;text_length($t))\n$s:=$s+$t[[$i]]+\"-\"\nEnd for\n$k:=value_type_code($t[[2]])\n",
			{ "$s=a-b-c-a-b-", "$k=2" } },
		{ "$t:=\"xax\"\n$c:=$t[[2]]\n$c:=$c+\"z\"\n$d:=$t[[2]]\n$e:=\"a\"\n$f:=$t[[2]]\n$f[[1]]:=\"q\"\n$g:=$t[[2]]+$e+$d\n",
			{ "$c=az", "$d=a", "$f=q", "$g=aaa", "$t=xax" } },
		{ "$t:=\"a\"+text_from_character_code(233)+text_from_character_code(55357)+text_from_character_code(56832)\n$n:=0\nFor ($i;1;text_length($t))\n$n:=$n+text_character_code($t[[$i]])\nEnd for\n$l:=text_length($t[[3]])\n",
			{ "$n=112519", "$l=1" } },
		{ "$t:=\"abc\"\n$a:=$t[[0]]\n$b:=$t[[4]]\n$c:=$t[[2.6]]\n$e:=\"\"\n$d:=$e[[1]]\n", { "$c=c", "<>lines=4:53 5:53 8:53 " } },
		{ "$t:=\"abc\"\n$i:=\"2\"\n$a:=$t[[$i]]\n$n:=5\n$b:=$n[[1]]\n", { "<>lines=5:7 7:8 " } },
		{ "$t:=\"abc\"\nFor ($i;1;5)\n$c:=$t[[$i]]\nEnd for\n", { "$c=c" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_scans_characters", cases);
}

TEST(CompiledScans, CharacterCodes)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"Az09\"\n$s:=\"\"\nFor ($i;1;4)\n$s:=$s+value_to_text(text_character_code($t[[$i]]))+\",\"\nEnd for\n$e:=text_character_code(\"\")\n$w:=text_character_code(\"hello\")\n",
			{ "$s=65,122,48,57,", "$e=0", "$w=104" } },
		{ "$n:=7\n$a:=text_character_code($n)\n$b:=text_character_code($nothing)\n$k:=value_type_code(text_character_code(\"a\"))\n", { "$k=9", "<>lines=4:59 5:59 " } },
		{ "$t:=\"ab\"\n$x:=text_character_code($t[[$i]])\n", { "<>lines=4:7 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_scans_codes", cases);
}

// text_find of values and constants alone (its kernel), of lone variables and "*" (the call's
// own match), the kinds changing between runs of the same line.
TEST(CompiledScans, FindsOfValues)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"banana\"\n$s:=\"\"\nFor ($i;1;text_length($t))\n$s:=$s+value_to_text(text_find($t[[$i]];\"an\"))+value_to_text(text_find(\"a\";$t+\"\";$i))+\",\"\nEnd for\n$e:=text_find(\"\";\"abc\")+text_find(\"a\";\"\")\n$f:=text_find(\"na\";$t;$len;*)\n",
			{ "$s=02,12,24,14,26,16,", "$e=0", "<>lines=9:48 " } },
		{ "$s:=\"\"\nFor ($i;1;4)\nCase of\n: ($i=1)\n$x:=\"b\"\n: ($i=2)\n$x:=2\n: ($i=3)\nvariable_clear($x)\nElse\n$x:=\"c\"\nEnd case\n$s:=$s+value_to_text(text_find($x+\"\";\"abc\"))+\",\"\nEnd for\n", { "$s=2,3,", "<>lines=15:15 15:15 " } },
		{ "$n:=text_find(1;\"a1\")\n$m:=text_find(\"1\";12)\n$k:=text_find(\"a\";\"aaa\";\"x\")\n", { "<>lines=3:59 4:59 5:59 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_scans_finds", cases);
}

// Conditions of comparisons combined, the operands' kinds changing between runs of the same
// line: longs, reals, booleans, texts, undefined values and errors on either side.
TEST(CompiledScans, CombinedConditions)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"a1Z9 é\"\n$d:=0\n$u:=0\n$v:=0\nFor ($i;1;text_length($t))\n$c:=text_character_code($t[[$i]])\nIf ($c>=48) & ($c<=57)\n$d:=$d+1\nElse\nIf (text_find($t[[$i]];\"aeiou\")>0)\n$v:=$v+1\nEnd if\nIf ($c>=65) & ($c<=90) | ($c=32)\n$u:=$u+1\nEnd if\nEnd if\nEnd for\n",
			{ "$d=2", "$u=2", "$v=2" } },
		{ "$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=1)\n$x:=3\n: ($i=2)\n$x:=2.5\n: ($i=3)\n$x:=boolean_true\n: ($i=4)\n$x:=\"t\"\n: ($i=5)\nvariable_clear($x)\nElse\n$x:=1\nEnd case\nIf ($x>2) | ($x<0)\n$s:=$s+\"y\"\nElse\n$s:=$s+\"n\"\nEnd if\nEnd for\n",
			{ "$s=yynnnn", "<>lines=19:15 19:15 19:15 " } },
		{ "$s:=\"\"\n$b:=boolean_true\nFor ($i;1;4)\nIf ($i>2) & $b\n$s:=$s+\"a\"\nEnd if\nIf ($b & ($i<3)) = ($i=1)\n$s:=$s+\"b\"\nEnd if\n$b:=boolean_not($b)\nEnd for\n",
			{ "$s=bbabb" } },
		{ "$x:=1\nIf ($x>0) & ($x+1)\n$s:=\"in\"\nEnd if\n$y:=2\n", { "$s=in", "<>lines=4:15 " } },
		{ "$x:=1\n$t:=\"q\"\nIf ($x>0) & ($t>1)\n$s:=\"in\"\nEnd if\nIf ($x<0) | ($t=\"q\")\n$r:=\"or\"\nEnd if\n", { "$r=or", "<>lines=5:15 " } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_scans_conditions", cases);
}

// The same conditions without an error method: an error stops the method where the walk stops.
TEST(CompiledScans, CombinedConditionErrorsStop)
{
	ExpectSameListingBothWays("qz_compiled_scans_stops", "s",
		{
			"$x:=1\n$t:=\"q\"\n$n:=0\nFor ($i;1;3)\n$n:=$n+1\nIf ($x>0) & ($t>$i)\n$s:=\"in\"\nEnd if\nEnd for\n",
			"$x:=1\nWhile ($x<5) & ($x)\n$x:=$x+1\nEnd while\n",
			"array_declare_long($a;2)\n$j:=3\nWhile ($j>0) & ($a{$j}>0)\n$j:=$j-1\nEnd while\n",
		});
}

// Insertion sorts: While over elements, the element moved up, of each number array kind, the
// index and the compared value of other kinds.
TEST(CompiledScans, WhileOverElements)
{
	const std::string sort =
		"For ($i;1;9)\n$a{$i}:=(($i*7)%10)-($i%3)\nEnd for\nFor ($i;2;9)\n$v:=$a{$i}\n$j:=$i-1\nWhile ($j>0) & ($a{$j}>$v)\n$a{$j+1}:=$a{$j}\n$j:=$j-1\nEnd while\n$a{$j+1}:=$v\nEnd for\n$s:=\"\"\nFor ($i;1;9)\n$s:=$s+value_to_text($a{$i})+\",\"\nEnd for\n";
	const std::string longs = "array_declare_long($a;9)\n" + sort;
	const std::string reals = "array_declare_real($a;9)\n" + sort;
	const std::string integers = "array_declare_integer($a;9)\n" + sort;
	const std::vector<EdgeCase> cases = {
		{ longs.c_str(), { "$s=1,2,2,3,3,4,6,7,8," } },
		{ reals.c_str(), { "$s=1,2,2,3,3,4,6,7,8," } },
		{ integers.c_str(), { "$s=1,2,2,3,3,4,6,7,8," } },
		{ "array_declare_long($a;3)\n$a{1}:=5\n$a{2}:=1\n$a{3}:=3\n$v:=2.5\n$j:=3\nWhile ($j>0) & ($a{$j}>$v)\n$j:=$j-1\nEnd while\n$k:=$j\n$v:=\"x\"\n$j:=3\nWhile ($j>0) & ($a{$j}>$v)\n$j:=$j-1\nEnd while\n",
			{ "$k=2" } },
		{ "array_declare_boolean($b;3)\n$b{2}:=boolean_true\n$j:=3\nWhile ($j>1) & ($b{$j}=boolean_false)\n$j:=$j-1\nEnd while\n$n:=0\n$j:=0\nWhile ($j<3) & ($b{$j+1} | ($j=0))\n$j:=$j+1\n$n:=$n+1\nEnd while\n",
			{ "$j=2" } },
	};
	ExpectWalkAndCompiledAgree("qz_compiled_scans_while", cases);
}

} // namespace
