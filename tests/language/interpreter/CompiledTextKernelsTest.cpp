// The text kernels and character reads of compiled lines, run by qzlang compiled and through
// the walk: a character read from a text and handed to a command, the collator's searches of
// short patterns in short texts (case, accents, combining marks, ignorable characters,
// ligatures, controls, texts of every length around the blocks the search reads), the
// replacements and case changes written into buffers of their own, the kinds of a line's
// operands changing between its runs, and the errors of a character read out of its text, with
// and without an error method. The bodies run the same kernels, so each case lists the lines
// it must give.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectSameListingBothWays;
using qztest::ExpectWalkAndCompiledAgree;

// Each character of a text of ASCII, accents, a control and a ligature read by $t[[$i]] and
// handed to text_character_code and text_find (as the pattern and as the text), one place
// past the end included; an index that is not whole; the read text changing kind between
// turns of the same lines.
TEST(CompiledTextKernels, CharactersReadFromATextFeedCommands)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"Ab é1\"+text_from_character_code(9)+\"zÆ\"\n$codes:=\"\"\n$found:=\"\"\nFor ($i;1;text_length($t)+1)\n"
		  "$codes:=$codes+value_to_text(text_character_code($t[[$i]]))+\",\"\n"
		  "$found:=$found+value_to_text(text_find($t[[$i]];\"aeiouAE\"))+value_to_text(text_find(\"E\";$t[[$i]]))+\",\"\nEnd for\n"
		  "$h:=1.5\n$c:=$t[[$h]]\n",
			{ "$codes=65,98,32,233,49,9,122,198,", "$found=10,00,00,21,00,00,00,10,", "$c=b", "<>lines=7:53 8:53 " } },
		{ "$n:=0\nFor ($i;1;6)\nIf ($i%3=0)\n$v:=12\nElse\n$v:=\"x\"+value_to_text($i)\nEnd if\n$n:=$n+text_character_code($v[[2]])\nEnd for\n",
			{ "$n=204", "<>lines=10:8 10:8 " } },
		{ "$t:=\"abc\"\n$a:=text_find($t[[0]];\"abc\")\n$b:=text_character_code($t[[4]])\n$c:=text_find(\"B\";$t[[2]])\n",
			{ "$c=1", "<>lines=4:53 5:53 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-chars", cases);
}

// Without an error method a character read out of its text stops the method at its line.
TEST(CompiledTextKernels, ACharacterReadOutOfItsTextStopsTheMethod)
{
	const qztest::WalkedListing run = ExpectSameListingBothWays("qz-text-kernel-stops", "m",
		{ "$t:=\"abc\"\n$n:=0\nFor ($i;1;5)\n$n:=$n+text_find($t[[$i]];\"cab\")\nEnd for\n$after:=1\n",
			"$t:=\"xyz\"\nFor ($i;3;0;-1)\nIf (text_find($t[[$i]];\"Z\")>0)\n$z:=$i\nEnd if\nEnd for\n" });
	EXPECT_NE(run.fWalked.find("$n=6\n"), std::string::npos) << run.fWalked;
	EXPECT_EQ(run.fWalked.find("$after="), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("$z=3\n"), std::string::npos) << run.fWalked;
	EXPECT_NE(run.fWalked.find("error 53\n"), std::string::npos) << run.fWalked;
}

// Short patterns in texts of one to forty units and more: the match at the end, after an
// accent, before one; what the collator answers for combining marks, ignorable characters,
// ligatures and controls; starts before, at and past the text; empty texts.
TEST(CompiledTextKernels, ShortSearchesGiveTheCollatorsAnswers)
{
	const std::vector<EdgeCase> cases = {
		{ "$r:=\"\"\nFor ($k;1;40)\n$s:=\"\"\nFor ($j;1;$k)\n$s:=$s+\"x\"\nEnd for\n"
		  "$r:=$r+value_to_text(text_find(\"xY\";$s+\"y\"))+value_to_text(text_find(\"Y\";\"é\"+$s+\"Y\"))+value_to_text(text_find(\"y\";$s+\"Y\"+\"é\"))+\",\"\nEnd for\n",
			{ "$r=132,243,354,465,576,687,798,8109,91110,101211,111312,121413,131514,141615,151716,161817,171918,182019,192120,202221,212322,222423,232524,242625,252726,"
			  "262827,272928,283029,293130,303231,313332,323433,333534,343635,353736,363837,373938,384039,394140,404241," } },
		{ "$a:=text_find(\"e\";\"cafe\"+text_from_character_code(769))\n$b:=text_find(\"ab\";\"xa\"+text_from_character_code(173)+\"b\")\n"
		  "$c:=text_find(\"@\";\"a@b\")\n$g:=text_find(\"ae\";\"xÆy\")\n$j:=text_find(\"fi\";\"ﬁx\")\n"
		  "$m:=text_find(\"e\";\"abcdefghijklmnopq\"+text_from_character_code(769))\n$n:=text_find(\"q\";\"abcdefghijklmnopq\"+text_from_character_code(769))\n"
		  "$o:=text_find(\"a b\";\"xxa\"+text_from_character_code(9)+\"bxxxxxxxxa b\")\n$l:=text_find(\"DONE\";\"order-12-done-DONE\")\n",
			{ "$a=4", "$b=2", "$c=2", "$g=2", "$j=1", "$m=5", "$n=17", "$o=14", "$l=10" } },
		{ "$d:=text_find(\"o\";\"foo boo\";3)\n$e:=text_find(\"o\";\"foo boo\";0)\n$f:=text_find(\"o\";\"foo\";4)\n$h:=text_find(\"\";\"abc\")\n$i:=text_find(\"abc\";\"\")\n"
		  "$p:=text_find(\"B\";\"abcdefghijklmnopqrstuvwxyzb\";3)\n",
			{ "$d=3", "$e=2", "$f=0", "$h=0", "$i=0", "$p=27" } },
		// A unit the collator weighs otherwise, past the first eight units or sixteen places,
		// matching before a plain match further on.
		{ "$a:=text_find(\"e\";\"xxxxxxxxxé-e\")\n$b:=text_find(\"ae\";\"xxxxxxxxxÆ-ae\")\n$c:=text_find(\"fi\";\"xxxxxxxxxxﬁ fi\")\n"
		  "$d:=text_find(\"E\";\"xxxxxxxxxxxxxxxxxxxxxxxxé-e\")\n$e:=text_find(\"x-\";\"xxxxxxxxxxx\"+text_from_character_code(769)+\"-x-\")\n",
			{ "$a=10", "$b=10", "$c=11", "$d=25", "$e=11" } },
		// The length matched: a combining mark after a character joins it.
		{ "$len:=0\n$p:=text_find(\"e\";\"cafe\"+text_from_character_code(769);1;$len)\n$len2:=0\n$q:=text_find(\"E\";\"xyze-\";1;$len2)\n"
		  "$len3:=0\n$r:=text_find(\"e\";\"xyzé\";2;$len3)\n",
			{ "$p=4", "$len=2", "$q=4", "$len2=1", "$r=4", "$len3=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-find", cases);
}

// Every match replaced, in either case, or as many as counted; results emptied, longer than
// the text, of accents the collator matches; a line whose result grows and shrinks the same
// variable turn after turn, results of every small length, and thousands of matches.
TEST(CompiledTextKernels, ReplacementsGiveEveryMatchReplaced)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=text_replace(\"pending-Pending-PENDING\";\"pending\";\"done\")\n$b:=text_replace(\"pending-Pending-PENDING\";\"Pending\";\"x\";2)\n"
		  "$c:=text_replace(\"aaa\";\"a\";\"\")\n$d:=text_replace(\"ab\";\"abc\";\"x\")\n$e:=text_replace(\"café cafe\";\"e\";\"E\")\n"
		  "$f:=text_replace(\"aaaa\";\"aa\";\"b\")\n$g:=text_replace(\"abc\";\"b\";\"xyz\";0)\n$h:=text_replace(\"abc\";\"\";\"x\")\n$w:=text_replace(\"a.b\";\".\";\"é\")\n",
			{ "$a=done-done-done", "$b=x-x-PENDING", "$c=", "$d=ab", "$e=cafE cafE", "$f=bb", "$g=abc", "$h=abc", "$w=aéb" } },
		{ "$t:=\"a-b\"\nFor ($i;1;6)\n$t:=text_replace($t;\"-\";\"--\")\n$u:=text_replace($t;\"--\";\"-\")\nEnd for\n$n:=text_length($t)\n$m:=text_length($u)\n"
		  "$v:=\"\"\nFor ($i;1;6)\n$v:=$v+text_replace(text_substring(\"x.x.x.x.x.x\";1;$i*2);\".\";\"\")+\",\"\nEnd for\n",
			{ "$n=66", "$m=34", "$v=x,xx,xxx,xxxx,xxxxx,xxxxxx," } },
		{ "$t:=\"order-1-pending\"\n$all:=\"\"\nFor ($i;1;4)\n$t:=text_replace($t;\"pending\";\"done\")\n$u:=text_uppercase($t)\n$t:=text_insert(\"#\";$t;1)\n"
		  "$all:=$all+$u+\"/\"+$t+\" \"\n$t:=\"order-\"+value_to_text($i*11)+\"-pending\"\nEnd for\n",
			{ "$all=ORDER-1-DONE/order-1-done# ORDER-11-DONE/order-11-done# ORDER-22-DONE/order-22-done# ORDER-33-DONE/order-33-done# " } },
		// Thousands of matches, then a few, turn after turn: the room the kernel keeps between
		// calls taken again.
		{ "$t:=\"\"\nFor ($i;1;3000)\n$t:=$t+\"a,\"\nEnd for\n$all:=\"\"\nFor ($i;1;2)\n$r:=text_replace($t;\",\";\"\")\n$all:=$all+value_to_text(text_length($r))+text_replace(\"a,b\";\",\";\"-\")+\" \"\nEnd for\n",
			{ "$all=3000a-b 3000a-b " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-replace", cases);
}

// Case changes of ASCII texts of every length up to more than three blocks, the units next to
// the letters kept; a text with a unit past ASCII at its end takes the general change.
TEST(CompiledTextKernels, CaseChangesOfEveryLength)
{
	const std::vector<EdgeCase> cases = {
		{ "$base:=\"@AZ[`az{0aZ9\"\n$up:=\"\"\n$low:=\"\"\nFor ($k;0;26)\n$s:=text_substring($base+$base+$base;1;$k)\n"
		  "$up:=$up+text_uppercase($s)+\"|\"\n$low:=$low+text_lowercase($s+\"É\")+\"|\"\nEnd for\n",
			{ "$up=|@|@A|@AZ|@AZ[|@AZ[`|@AZ[`A|@AZ[`AZ|@AZ[`AZ{|@AZ[`AZ{0|@AZ[`AZ{0A|@AZ[`AZ{0AZ|@AZ[`AZ{0AZ9|@AZ[`AZ{0AZ9@|@AZ[`AZ{0AZ9@A|@AZ[`AZ{0AZ9@AZ|"
			  "@AZ[`AZ{0AZ9@AZ[|@AZ[`AZ{0AZ9@AZ[`|@AZ[`AZ{0AZ9@AZ[`A|@AZ[`AZ{0AZ9@AZ[`AZ|@AZ[`AZ{0AZ9@AZ[`AZ{|@AZ[`AZ{0AZ9@AZ[`AZ{0|@AZ[`AZ{0AZ9@AZ[`AZ{0A|"
			  "@AZ[`AZ{0AZ9@AZ[`AZ{0AZ|@AZ[`AZ{0AZ9@AZ[`AZ{0AZ9|@AZ[`AZ{0AZ9@AZ[`AZ{0AZ9@|@AZ[`AZ{0AZ9@AZ[`AZ{0AZ9@A|",
				"$low=e|@e|@ae|@aze|@az[e|@az[`e|@az[`ae|@az[`aze|@az[`az{e|@az[`az{0e|@az[`az{0ae|@az[`az{0aze|@az[`az{0az9e|@az[`az{0az9@e|@az[`az{0az9@ae|"
				"@az[`az{0az9@aze|@az[`az{0az9@az[e|@az[`az{0az9@az[`e|@az[`az{0az9@az[`ae|@az[`az{0az9@az[`aze|@az[`az{0az9@az[`az{e|@az[`az{0az9@az[`az{0e|"
				"@az[`az{0az9@az[`az{0ae|@az[`az{0az9@az[`az{0aze|@az[`az{0az9@az[`az{0az9e|@az[`az{0az9@az[`az{0az9@e|@az[`az{0az9@az[`az{0az9@ae|" } },
		{ "$a:=text_uppercase(\"straße\")\n$b:=text_uppercase(\"abcdefghijklmnopqrstuvwxyzé\")\n$c:=text_lowercase(\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"+text_from_character_code(304))\n"
		  "$d:=text_uppercase(\"\")\n$e:=text_lowercase(\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\")\n",
			{ "$a=STRASSE", "$b=ABCDEFGHIJKLMNOPQRSTUVWXYZE", "$c=abcdefghijklmnopqrstuvwxyzi", "$d=", "$e=abcdefghijklmnopqrstuvwxyz" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-case", cases);
}

// One-unit results of text_substring and of the case changes, grown afterwards by appends
// that must leave every other text of that unit as it was.
TEST(CompiledTextKernels, OneUnitResultsStayTheirUnitWhenOthersGrow)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=text_uppercase(\"a\")\n$a:=$a+\"bc\"\n"
		  "$b:=text_uppercase(\"a\")+text_lowercase(\"Q\")+text_uppercase(\"{\")+text_uppercase(\"`\")+text_uppercase(\"é\")+text_lowercase(\"\")\n"
		  "$s:=text_substring(\"xyz\";2;1)\n$s:=$s+\"!\"\n"
		  "$t:=text_substring(\"xyz\";2;1)+text_substring(\"xyz\";3;5)+text_substring(\"xyz\";4;1)+text_substring(\"xéz\";2;1)+text_substring(\"xyz\";0;2)\n",
			{ "$a=Abc", "$b=Aq{`E", "$s=y!", "$t=yzéxy" } },
		{ "$all:=\"\"\nFor ($i;1;4)\n$c:=text_substring(\"pqrs\";$i;1)\n$c:=$c+$c\n$u:=text_uppercase($c[[1]])\n$u:=$u+\"-\"\n$all:=$all+$c+$u\nEnd for\n"
		  "$again:=text_substring(\"pqrs\";1;1)+text_uppercase(\"p\")\n",
			{ "$all=ppP-qqQ-rrR-ssS-", "$again=pP" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-units", cases);
}

// Results that are the whole text given (a substring of all of it, a replacement that finds
// nothing, an insertion or a deletion that changes nothing) share its buffer: each then grown,
// on its line and afterwards, by appends in place, past the variable it was read from (the
// line's own) and past a buffer moved to grow, must leave the others as they were.
TEST(CompiledTextKernels, WholeTextResultsStayApartFromTheirText)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"abc\"\n$r:=text_replace($t;\"x\";\"y\")\n$r:=$r+\"d\"\n$s:=text_substring($t;1)\n$s:=$s+\"e\"\n$u:=text_insert($t;\"\";2)+\"f\"\n"
		  "$v:=text_delete($t;2;0)\n$v:=$v+$v\n$w:=text_overwrite($t;\"\";2)+text_overwrite($t;\"Z\";9)\n$e:=text_substring(\"\";1)+text_replace(\"\";\"a\";\"b\")\n",
			{ "$t=abc", "$r=abcd", "$s=abce", "$u=abcf", "$v=abcabc", "$w=abcabc", "$e=" } },
		{ "$t:=\"x\"\nFor ($i;1;200)\n$t:=text_replace($t;\"#\";\"y\")+value_to_text($i%10)\n$k:=text_substring($t;1)\nEnd for\n"
		  "$n:=text_length($t)\n$same:=($k=$t)\n$keep:=text_substring($t;0;1000)\nFor ($i;1;300)\n$t:=$t+\"z\"\n$keep2:=text_replace($keep;\"#\";\"\")\nEnd for\n"
		  "$m:=text_length($keep)+text_length($keep2)\n$last:=text_substring($keep;201)+\"/\"+text_substring($t;490;12)\n",
			{ "$n=201", "$same=True", "$m=402", "$last=0/zzzzzzzzzzzz" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-kernel-whole", cases);
}

} // namespace
