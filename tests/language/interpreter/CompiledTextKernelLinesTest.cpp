// Conditions answered by a text kernel where its arguments are, run by qzlang compiled and
// through the walk: text_find of two texts and text_character_code compared with a constant,
// their arguments constants, locals, process and interprocess variables, parameters and a
// character of a text read by the condition itself ("$t[[$i]]", handed over as the unit the text
// holds); the kinds of the arguments changing between turns of the same line, a read out of its
// text, searches the collator leaves to ICU, with and without an error method. And comparisons
// of a variable with whole and fractional constants joined by & and |, under tolerances below,
// at and past 1.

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

// Each turn the tested text takes another kind or case: ASCII, its other case, accents and a
// combining mark (the collator's ICU road), the empty text, a number, a date, never set.
const std::string kChangingTexts =
	"$hits:=\"\"\nFor ($i;1;9)\nCase of\n: ($i=1)\n$u:=\"ORDER-12-DONE\"\n: ($i=2)\n$u:=\"order-done\"\n: ($i=3)\n$u:=\"d\xC3\xB3ne\"\n: ($i=4)\n$u:=\"do\xCC\x81ne\"\n"
	": ($i=5)\n$u:=\"\"\n: ($i=6)\n$u:=17\n: ($i=7)\n$u:=!2024-01-02!\n: ($i=8)\n$u:=\"xDONExDONE\"\nElse\n$u:=\"nothing\"\nEnd case\n";

// text_find of two texts in a condition: constants and variables on either side, the pattern
// and the text changing kind between turns of the same lines.
TEST(CompiledTextKernelLines, FindConditionsOfTwoTexts)
{
	const std::vector<EdgeCase> cases = {
		{ Made(kChangingTexts + "If (text_find(\"DONE\";$u)>0)\n$hits:=$hits+\"a\"\nEnd if\nIf (text_find(\"done\";$u)=4)\n$hits:=$hits+\"b\"\nEnd if\n"
								"If (text_find($u;\"xx order-done yy\")#0)\n$hits:=$hits+\"c\"\nEnd if\n$hits:=$hits+\";\"\nEnd for\n$after:=1\n"),
			{ "$hits=a;ac;ac;ac;;;;a;;", "$after=1", "<>lines=25:59 28:59 31:59 25:59 28:59 31:59 " } },
		// Patterns of one unit (the short search) and longer, the empty pattern, a pattern longer
		// than the text.
		{ "$p:=\"\"\n$t:=\"abcabc\"\n$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=1)\n$p:=\"C\"\n: ($i=2)\n$p:=\"\"\n: ($i=3)\n$p:=\"bca\"\n: ($i=4)\n$p:=\"abcabcabc\"\n: ($i=5)\n$p:=\"-\"\nElse\n$p:=\"AbCa\"\nEnd case\n"
		  "If (text_find($p;$t)>=3)\n$s:=$s+\"+\"\nElse\n$s:=$s+\"-\"\nEnd if\nIf (text_find($p;$t)<1.5)\n$s:=$s+\"<\"\nEnd if\nEnd for\n",
			{ "$s=+-<--<-<-<" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-lines-find", cases);
}

// Process and interprocess variables and a callee's parameters as the arguments; a variable
// declared a text.
TEST(CompiledTextKernelLines, FindConditionsOfEachSource)
{
	const CalledMethod finder = { "findin", "$0:=0\nIf (text_find($1;$2)>0)\n$0:=1\nEnd if\nIf (text_find(\"z\";$2)>0)\n$0:=$0+10\nEnd if\n" };
	const std::vector<EdgeCase> cases = {
		{ "pv:=\"zeta\"\n<>iv:=\"ZETA-Z\"\nvariable_declare_text($d)\n$d:=\"et\"\n$n:=0\nFor ($i;1;3)\nIf (text_find($d;pv)>0)\n$n:=$n+1\nEnd if\nIf (text_find(\"z\";<>iv)=1)\n$n:=$n+100\nEnd if\n"
		  "If (text_find(pv;<>iv)>0)\n$n:=$n+10000\nEnd if\npv:=\"eta\"\n<>iv:=\"-z\"\n$d:=\"x\"\nEnd for\n$r:=findin(\"b\";\"abz\")+findin(\"q\";\"abc\")+findin(1;\"z\")\n",
			{ "$n=10101", "$r=21", "<>lines=2:59 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-lines-sources", cases, { finder });
}

// A character of a text as the argument, read where the text holds it: each character of
// ASCII of both cases, digits, accents, a control and a character of two units; its index a
// local, a real, a parameter, a constant; the read out of the text (0, one past the end) noted
// at its line; the text changing kind and length between turns.
TEST(CompiledTextKernelLines, CharactersOfATextInConditions)
{
	const CalledMethod counter = { "vowelsof",
		"$0:=0\nFor ($k;1;text_length($1))\n$at:=$k\nIf (text_find($1[[$at]];\"aeiou\")>0)\n$0:=$0+1\nEnd if\nEnd for\nIf (text_find($1[[$2]];\"xyz\")=0)\n$0:=$0+100\nEnd if\n" };
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"Ab\xC3\xA9\" +\"1\"+text_from_character_code(9)+\"zE\xC3\x86u\xF0\x9F\x98\x80\"\n$v:=\"\"\n$d:=\"\"\n$u:=\"\"\nFor ($i;1;text_length($t)+1)\n"
		  "If (text_find($t[[$i]];\"aeiou\")>0)\n$v:=$v+value_to_text($i)+\",\"\nEnd if\nIf (text_character_code($t[[$i]])>=65)\n$u:=$u+\"U\"\nElse\n$u:=$u+\"-\"\nEnd if\n"
		  "If (text_find(\"E\";$t[[$i]])=1)\n$d:=$d+value_to_text($i)+\",\"\nEnd if\nEnd for\n",
			{ "$v=1,3,7,8,9,", "$d=3,7,", "$u=UUU--UUUUUU-", "<>lines=8:53 11:53 16:53 " } },
		// A real index rounds; a constant index; the text becomes a number, then a longer text.
		{ "$t:=\"xay\"\n$s:=\"\"\nFor ($i;1;4)\n$r:=$i+0.4\nIf ($i=3)\n$t:=25\nEnd if\nIf ($i=4)\n$t:=\"a-a-a\"\nEnd if\nIf (text_find($t[[$r]];\"a\")>0)\n$s:=$s+\"r\"\nEnd if\n"
		  "If (text_find($t[[3]];\"AY\")>0)\n$s:=$s+\"c\"\nEnd if\n$s:=$s+\";\"\nEnd for\n$n:=vowelsof(\"education\";4)\n",
			{ "$s=c;rc;;c;", "$n=105", "<>lines=13:8 16:8 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-lines-chars", cases, { counter });
	// Without an error method a read past the text stops the method at its condition.
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-text-kernel-lines-stops", "m",
		{ "$t:=\"aeb\"\n$n:=0\nFor ($i;1;5)\nIf (text_find($t[[$i]];\"aeiou\")>0)\n$n:=$n+1\nEnd if\nEnd for\n$after:=1\n" });
	EXPECT_NE(run.fWalked.find("$n=2\n"), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$after="), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("error 53\n"), std::string::npos) << run.fWalked;
}

// Comparisons of a variable with constants joined by & and |: a long and a real variable,
// whole and fractional constants, at and around the bounds, under the default tolerance, one of
// 0.5, of 1 and of 3 (where a long a whole number away still compares equal), and a negative one.
TEST(CompiledTextKernelLines, JoinedComparisonsUnderEachTolerance)
{
	const char* const text =
		"$s:=\"\"\nFor ($pass;1;5)\nCase of\n: ($pass=2)\nreal_comparison_tolerance_set(0.5)\n: ($pass=3)\nreal_comparison_tolerance_set(1)\n: ($pass=4)\nreal_comparison_tolerance_set(3)\n"
		": ($pass=5)\nreal_comparison_tolerance_set(-1)\nEnd case\nFor ($c;45;60)\n$r:=$c+0.25\nIf ($c>=48) & ($c<=57)\n$s:=$s+\"d\"\nEnd if\nIf ($c<50) | ($c=59)\n$s:=$s+\"o\"\nEnd if\n"
		"If ($c>47.5) & ($c#52) & ($r<55)\n$s:=$s+\"f\"\nEnd if\nIf ($r>=48) & ($r<=57)\n$s:=$s+\"r\"\nEnd if\nIf ($c>2147483647) | ($c<-2147483648)\n$s:=$s+\"!\"\nEnd if\nEnd for\n$s:=$s+\";\"\nEnd for\n";
	ExpectWalkAndCompiledAgree("qz-text-kernel-lines-joined", { { text, {} } });
}

} // namespace
