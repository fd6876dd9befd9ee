// Text commands called from compiled lines, run by qzlang compiled and through the walk: the
// splitting of a text into a collection, the insertion, deletion and overwriting of a part, the
// case changes and the searches, on plain ASCII texts and on those the collator answers for
// (accents, ligatures, case), with empty texts, positions before the start and past the end,
// numbers that are not whole, the kinds of a line's arguments changing between its runs, and
// the errors of the values a command refuses (each noted by an error method with its line).
// A body runs its kernel first, so the walk's agreement alone does not check a kernel: the
// lines expected are those the bodies' general roads give.

#include "WalkAgreement.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;

// Every piece listed with its length, so that an empty piece, a trimmed one and a lost one all
// show.
const char* const kListPieces = "$s:=\"\"\nFor each ($p;$f)\n$s:=$s+\"[\"+$p+\"]\"\nEnd for each\n$n:=$f.length\n";

using qztest::Made;

const char* Split(const std::string& inCall)
{
	return Made("$f:=" + inCall + "\n" + kListPieces);
}

// Separators of one unit and of several, the empty separator (each unit a piece), the options
// dropping empty pieces and trimming spaces, empty texts, a separator found nowhere, at the ends
// or repeated, and non-ASCII pieces; a split in a loop whose line gives each run another text.
TEST(CompiledTextCommands, SplitMakesTheWalksCollection)
{
	const std::vector<EdgeCase> cases = {
		{ Split("text_split(\"a,b,,c,\";\",\")"), { "$s=[a][b][][c][]", "$n=5" } },
		{ Split("text_split(\"a,b,,c,\";\",\";split_ignore_empty)"), { "$s=[a][b][c]", "$n=3" } },
		{ Split("text_split(\" a , b ,, c \";\",\";split_trim_spaces)"), { "$s=[a][b][][c]", "$n=4" } },
		{ Split("text_split(\" a , ,b \";\",\";split_trim_spaces+split_ignore_empty)"), { "$s=[a][b]", "$n=2" } },
		{ Split("text_split(\"x--y---z\";\"--\")"), { "$s=[x][y][-z]", "$n=3" } },
		{ Split("text_split(\"été\";\"\")"), { "$s=[é][t][é]", "$n=3" } },
		{ Split("text_split(\"\";\",\")"), { "$s=", "$n=0" } },
		{ Split("text_split(\"\";\"\")"), { "$s=", "$n=0" } },
		{ Split("text_split(\"abc\";\";\")"), { "$s=[abc]", "$n=1" } },
		{ Split("text_split(\",\";\",\")"), { "$s=[][]", "$n=2" } },
		{ Split("text_split(\"Ärger|Öl|ß\";\"|\")"), { "$s=[Ärger][Öl][ß]", "$n=3" } },
		{ "$total:=0\n$all:=\"\"\nFor ($i;1;6)\n$line:=value_to_text($i)+\",\"+(\"x\"*($i%3))+\",\"+value_to_text($i*2)\n"
		  "$f:=text_split($line;\",\")\n$total:=$total+value_to_number($f[2])\n$all:=$all+$f[1]+\"/\"+value_to_text($f.length)+\" \"\nEnd for\n",
			{ "$total=42", "$all=x/3 xx/3 /3 x/3 xx/3 /3 " } },
	};
	ExpectWalkAndCompiledAgree("qz-text-split", cases, {}, true);
}

// The arguments' kinds changing between runs of a line: texts one run, a number, a date or an
// undefined value the next (the errors the body raises, noted with their line), an option that
// is no whole number, and the collection made each run a new one.
TEST(CompiledTextCommands, SplitOfChangingKindsRaisesWhatTheWalkRaises)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;5)\nCase of\n: ($i=2)\n$v:=12\n: ($i=3)\n$v:=!2020-01-02!\n: ($i=4)\n$v:=$undefined\nElse\n$v:=\"p;q\"\nEnd case\n"
		  "$f:=text_split($v;\";\")\n$s:=$s+value_to_text($f.length)+\" \"\nEnd for\n",
			{} },
		{ "$s:=\"\"\nFor ($i;1;4)\n$o:=$i/2\n$f:=text_split(\"a,,b\";\",\";$o)\n$s:=$s+value_to_text($f.length)+\" \"\nEnd for\n", { "$s=2 2 3 3 " } },
		{ "$a:=text_split(\"a,b\";\",\")\n$b:=text_split(\"a,b\";\",\")\n$a.push(\"c\")\n$n:=$a.length+($b.length*10)\n", { "$n=23" } },
		{ "$f:=text_split(\"a,b\";12)\n$n:=$f.length\n", {} },
	};
	ExpectWalkAndCompiledAgree("qz-text-split-kinds", cases, {}, true);
}

// Insertion, deletion and overwriting at every kind of place: before the start, at 0 and
// negative positions, the first and last units, just past the end and far past it; empty
// texts and insertions, counts negative, zero and past the end, and positions that are not
// whole numbers (which the body rounds as it reads them).
TEST(CompiledTextCommands, EditsAtEveryPlaceGiveTheWalksTexts)
{
	std::string insert = "$s:=\"\"\n";
	std::string remove = "$s:=\"\"\n";
	std::string overwrite = "$s:=\"\"\n";
	for (const char* position : { "-3", "0", "1", "2", "5", "6", "7", "100", "2.5", "1.4" }) {
		insert += "$s:=$s+text_insert(\"hello\";\"XY\";" + std::string(position) + ")+\"|\"+text_insert(\"\";\"XY\";" + position + ")+\"|\"+text_insert(\"hello\";\"\";" + position + ")+\" \"\n";
		overwrite += "$s:=$s+text_overwrite(\"hello\";\"XYZ\";" + std::string(position) + ")+\"|\"+text_overwrite(\"hi\";\"XYZ\";" + position + ")+\"|\"+text_overwrite(\"hello\";\"\";" + position + ")+\" \"\n";
		for (const char* count : { "-1", "0", "1", "2", "9" })
			remove += "$s:=$s+text_delete(\"hello\";" + std::string(position) + ";" + count + ")+\"|\"\n";
	}
	const std::vector<EdgeCase> cases = {
		{ Made(insert), { "$s=XYhello|XY|hello XYhello|XY|hello XYhello|XY|hello hXYello|XY|hello hellXYo|XY|hello helloXY|XY|hello helloXY|XY|hello helloXY|XY|hello heXYllo|XY|hello XYhello|XY|hello " } },
		{ Made(remove), { "$s=hello|hello|ello|llo||hello|hello|ello|llo||hello|hello|ello|llo||hello|hello|hllo|hlo|h|hello|hello|hell|hell|hell|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|hello|helo|heo|he|hello|hello|ello|llo||" } },
		{ Made(overwrite), { "$s=hello|hi|hello hello|hi|hello XYZlo|XY|hello hXYZo|hX|hello hellX|hi|hello hello|hi|hello hello|hi|hello hello|hi|hello heXYZ|hi|hello XYZlo|XY|hello " } },
		{ "$a:=text_insert(\"hello\";\"XY\";0)\n$b:=text_insert(\"hello\";\"XY\";6)\n$c:=text_delete(\"hello\";5;9)\n$d:=text_overwrite(\"hello\";\"XYZ\";4)\n",
			{ "$a=XYhello", "$b=helloXY", "$c=hell", "$d=helXY" } },
		{ "$t:=\"ünïcödé\"\n$a:=text_insert($t;\"ß\";3)\n$b:=text_delete($t;2;3)\n$c:=text_overwrite($t;\"ﬁ\";7)\n", { "$a=ünßïcödé", "$b=üödé", "$c=ünïcödﬁ" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-edits", cases, {}, true);
}

// An edit whose arguments change kind between runs of its line: a number where a text goes, a
// text where a position goes, an undefined value; each run as the walk runs it, the errors
// noted with their line.
TEST(CompiledTextCommands, EditsOfChangingKindsRaiseWhatTheWalkRaises)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;4)\nCase of\n: ($i=2)\n$v:=7\n: ($i=3)\n$v:=$undefined\nElse\n$v:=\"ab\"\nEnd case\n"
		  "$s:=$s+text_insert(\"xyz\";$v;2)+\",\"+text_overwrite($v;\"Q\";1)+\",\"+text_delete(\"xyz\";$i;1)+\" \"\nEnd for\n",
			{} },
		{ "$s:=\"\"\nFor ($i;1;3)\nIf ($i=2)\n$p:=\"2\"\nElse\n$p:=$i\nEnd if\n$s:=$s+text_delete(\"abcdef\";$p;2)+text_insert(\"abc\";\"-\";$p)+\" \"\nEnd for\n", {} },
	};
	ExpectWalkAndCompiledAgree("qz-text-edit-kinds", cases, {}, true);
}

// Case changes of ASCII texts (letters, digits, signs at the edges of the letters' ranges)
// and of those the dialect's rules answer for: accents stripped or kept (the star), the sharp
// s and ligatures that grow, Greek and the dotted and dotless i; empty texts.
TEST(CompiledTextCommands, CaseChangesGiveTheWalksTexts)
{
	const std::vector<EdgeCase> cases = {
		{ "$a:=text_uppercase(\"order-12 @[`{z]\")\n$b:=text_lowercase(\"ORDER-12 @[`{Z]\")\n$c:=text_uppercase(\"\")\n$d:=text_lowercase(\"123\")\n",
			{ "$a=ORDER-12 @[`{Z]", "$b=order-12 @[`{z]", "$c=", "$d=123" } },
		{ "$a:=text_uppercase(\"été\")\n$b:=text_uppercase(\"été\";*)\n$c:=text_lowercase(\"ÉTÉ\")\n$d:=text_uppercase(\"straße\")\n$e:=text_uppercase(\"ﬁn\")\n"
		  "$f:=text_lowercase(\"ΣΟΦΊΑ\")\n$g:=text_uppercase(\"ıi\")\n$h:=text_lowercase(\"İI\")\n",
			{ "$a=ETE", "$b=ÉTÉ", "$c=ete", "$d=STRASSE", "$e=FIN", "$g=II", "$h=ii" } },
		{ "$s:=\"\"\nFor ($i;1;6)\n$t:=(\"ab\"*$i)+(\"é\"*($i%2))+value_to_text($i)\n$s:=$s+text_uppercase($t)+\",\"+text_lowercase(text_uppercase($t))+\" \"\nEnd for\n",
			{ "$s=ABE1,abe1 ABAB2,abab2 ABABABE3,abababe3 ABABABAB4,abababab4 ABABABABABE5,abababababe5 ABABABABABAB6,abababababab6 " } },
		{ "$s:=\"\"\nFor ($i;1;3)\nIf ($i=2)\n$v:=42\nElse\n$v:=\"mIx\"\nEnd if\n$s:=$s+text_uppercase($v)+text_lowercase($v)+\" \"\nEnd for\n", {} },
		// Texts of each length the blocks read differently (a few units, four to seven, eight to
		// sixteen, longer), a unit past ASCII at either end, in the part of the last block read
		// once only.
		{ "$a:=text_lowercase(\"Ab\")\n$b:=text_uppercase(\"abcé\")\n$c:=text_uppercase(\"éabcdz\")\n$d:=text_lowercase(\"ABCDEFGHÉ\")\n$e:=text_uppercase(\"abcdefghijklmnopqé\")\n"
		  "$f:=text_uppercase(\"éabcdefghijklmnopq\")\n$g:=text_uppercase(\"abcdefghijklmnopqrstuvwxyz@[`{0123\")\n$h:=text_lowercase(\"ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{0123\")\n",
			{ "$a=ab", "$b=ABCE", "$c=EABCDZ", "$d=abcdefghe", "$e=ABCDEFGHIJKLMNOPQE", "$f=EABCDEFGHIJKLMNOPQ", "$g=ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{0123", "$h=abcdefghijklmnopqrstuvwxyz@[`{0123" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-case", cases, {}, true);
}

// Searches of one-unit texts and longer ones, as a loop over a text's characters makes them:
// case and accents the collator does not tell apart, ligatures, the "@" wildcard, empty texts
// on either side, starts before the text and past its end; the replacements of the same.
TEST(CompiledTextCommands, SearchesAndReplacementsGiveTheWalksAnswers)
{
	const std::vector<EdgeCase> cases = {
		{ "$t:=\"The quick Élan @ ﬁne straße\"\n$s:=\"\"\nFor ($i;1;text_length($t))\n$s:=$s+value_to_text(text_find($t[[$i]];\"aeiouÉ@ß\"))\nEnd for\n", {} },
		{ "$a:=text_find(\"DONE\";\"order-done\")\n$b:=text_find(\"e\";\"été\")\n$c:=text_find(\"\";\"abc\")\n$d:=text_find(\"a\";\"\")\n"
		  "$e:=text_find(\"b\";\"abcabc\";3)\n$f:=text_find(\"b\";\"abc\";9)\n$g:=text_find(\"b\";\"abc\";-2)\n$h:=text_find(\"fi\";\"ﬁne\")\n$j:=text_find(\"@\";\"a@b\")\n"
		  "$k:=text_find(\"a@c\";\"xabc\")\n$l:=text_find(\"ss\";\"straße\")\n",
			{ "$a=7", "$c=0", "$d=0", "$e=5", "$f=0", "$g=2" } },
		{ "$a:=text_replace(\"order-pending\";\"PENDING\";\"done\")\n$b:=text_replace(\"été\";\"e\";\"a\")\n$c:=text_replace(\"aaa\";\"a\";\"b\";2)\n"
		  "$d:=text_replace(\"abc\";\"\";\"x\")\n$e:=text_replace(\"\";\"a\";\"x\")\n$f:=text_replace(\"aAa\";\"a\";\"b\";*)\n$g:=text_replace(\"abc\";\"b\";\"\";0)\n",
			{ "$a=order-done", "$c=bba", "$d=abc", "$e=", "$g=abc" } },
		{ "$n:=0\n$hits:=0\nFor ($i;1;5)\n$t:=\"order-\"+value_to_text($i)+\"-pending\"\n$t:=text_replace($t;\"pending\";\"done\")\n$u:=text_uppercase($t)\n"
		  "If (text_find(\"DONE\";$u)>0)\n$hits:=$hits+1\nEnd if\n$t:=text_insert(\"#\";$t;1)\n$n:=$n+text_length($t)\nEnd for\n",
			{ "$hits=5", "$n=65", "$t=order-5-done#" } },
		// Patterns searched in turn that differ in one unit only (of a few units, four to seven,
		// eight or more), and one that is not printable between them: each is searched as it is.
		{ "$s:=\"\"\nFor ($i;1;3)\n$s:=$s+value_to_text(text_find(\"abce\";\"xxabcdabce\"))+value_to_text(text_find(\"ABCD\";\"xxabcdabce\"))+text_replace(\"abcdabce\";\"abce\";\"-\")+text_replace(\"abcdabce\";\"abcd\";\"+\")\n"
		  "$s:=$s+text_replace(\"acab\";\"ab\";\"1\")+text_replace(\"acab\";\"ac\";\"2\")+value_to_text(text_find(\"a\tb\";\"xa\tbab\"))+value_to_text(text_find(\"abcdefghj\";\"abcdefghiabcdefghj\"))+value_to_text(text_find(\"abcdefghi\";\"abcdefghjabcdefghi\"))+\" \"\nEnd for\n",
			{ "$s=73abcd-+abceac12ab21010 73abcd-+abceac12ab21010 73abcd-+abceac12ab21010 " } },
		// Texts of eight units or more: more matches than a few, a count that stops them,
		// matches that would overlap, a start past the last block's first unit, a unit past ASCII
		// or a control after the match.
		{ "$a:=text_replace(\"ab-ab-ab-ab-ab-ab\";\"AB\";\"x\")\n$b:=text_replace(\"ab-ab-ab-ab-ab-ab\";\"ab\";\"x\";5)\n$c:=text_replace(\"aaaaaaaaaaaaa\";\"aa\";\"x\")\n"
		  "$d:=text_find(\"ab\";\"abxxxxxxxxab\";3)\n$e:=text_find(\"ab\";\"xxxxxxxxxxab\";11)\n$f:=text_find(\"ab\";\"xxxxxxxxxxab\";12)\n$g:=text_find(\"ab\";\"xxxxxxab\")\n"
		  "$h:=text_find(\"done\";\"order-DONE-é\")\n$r:=text_from_character_code(13)\n$i:=text_replace(\"order-done\"+$r+\"done\";\"DONE\";\"x\")\n"
		  "$i:=text_length($i)+text_find($r+\"x\";$i)\n$j:=text_find(\"ab\";\"ébxxxxxxxxab\";3)\n$k:=text_find(\"DONE\";\"order-done\"+$r+\"done\";9)\n",
			{ "$a=x-x-x-x-x-x", "$b=x-x-x-x-x-ab", "$c=xxxxxxa", "$d=11", "$e=11", "$f=0", "$g=7", "$h=7", "$i=17", "$j=11", "$k=12" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-search", cases, {}, true);
}

// Calls whose lone variables the command reads as values (text_replace, text_find): the
// variable's kind changing between runs of the line (a text, a number, a boolean, a date, an
// undefined value), a variable the call writes (the found length), a process variable, and a
// variable changed on the same line before the call reads it.
TEST(CompiledTextCommands, LoneVariablesOfPlannedCallsAreReadAsTheWalkReadsThem)
{
	const std::vector<EdgeCase> cases = {
		{ "$s:=\"\"\nFor ($i;1;6)\nCase of\n: ($i=2)\n$v:=12\n: ($i=3)\n$v:=boolean_true\n: ($i=4)\n$v:=!2021-03-04!\n: ($i=5)\n$v:=$undefined\nElse\n$v:=\"a-b-\"+value_to_text($i)\nEnd case\n"
		  "$s:=$s+text_replace($v;\"-\";\"+\")+\",\"+value_to_text(text_find(\"b\";$v))+\" \"\nEnd for\n",
			{} },
		{ "$t:=\"Straße und Élan\"\n$p:=\"ELAN\"\n$len:=0\n$a:=text_find($p;$t)\n$b:=text_find($p;$t;1;$len)\n$c:=text_replace($t;$p;\"x\")\n$d:=text_find(\"ss\";$t;$a)\n",
			{ "$a=12", "$b=12", "$len=4", "$c=Straße und x" } },
		{ "<>p:=\"one two one\"\n$s:=\"\"\nFor ($i;1;3)\n<>p:=text_replace(<>p;\"one\";value_to_text($i))\n$s:=$s+<>p+\" \"\nEnd for\n", { "$s=1 two 1 1 two 1 1 two 1 " } },
		{ "$t:=\"abc\"\n$n:=0\nFor ($i;1;4)\n$n:=$n+text_find(\"c\";$t)\n$t:=text_insert($t;\"x\";1)\nEnd for\n", { "$n=18" } },
	};
	ExpectWalkAndCompiledAgree("qz-text-lone", cases, {}, true);
}

} // namespace
