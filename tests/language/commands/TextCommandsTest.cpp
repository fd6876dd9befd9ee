// The text commands as methods call them, in a Unicode database and, with qzlang --mac, in a
// database that keeps its texts in the Mac character set. One row a case; errors reach the
// installed error method, which keeps the number in <>err.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using qztest::MethodCase;
using qztest::RunMethod;
using qztest::RunMethodCases;

// Goes as the last argument to RunMethodCases and RunMethod to run a method with Mac texts;
// without it the database is a Unicode one. In these tests a table named cases is handed over
// twice, once each way, so a row added to one must give the same result in both modes. Rows that
// depend on how a character is stored belong in the separate calls that name a single mode.
constexpr const char* kMac = "--mac";

// A text of 31,990 characters in $s.
const std::string kLongText = "$s:=\"\"\nFor ($i;1;3199)\n$s:=$s+\"0123456789\"\nEnd for\n";

} // namespace

// The same fixture in both modes: what it uses cuts and searches alike in either.
TEST(TextCommands, FixtureInMacMode)
{
	// QZ_FIXTURES_DIR is a macro the build has to define; the folder holds both the method to run,
	// text.qz, and the output expected of it, text.out.
	const std::filesystem::path folder = std::filesystem::path(QZ_FIXTURES_DIR) / "commands";
	// This run does not go through RunMethod, so the option is written into the command line
	// itself, before the run verb. The path is quoted because a folder name may hold spaces.
	std::string output = qztest::RunQzlang("--mac run " + qztest::Quote((folder / "text.qz").string()));
	// The whole output is compared, so one extra or missing line fails. The method rows are
	// looser: they list just the variables they are about.
	EXPECT_EQ(output, qztest::ReadFile(folder / "text.out"));
}

// Rows that hold in both modes.
TEST(TextCommands, PartsInsertDeleteOverwrite)
{
	// Out-of-range positions differ by command. Substring, insert and delete take a position below
	// 1 as 1, and the count is not shortened for it: from -3 for 5 gives "abcde". Overwrite at 0
	// changes nothing instead, and what would run past the end is dropped, so "XYZ" at 5 gives
	// "abcdXY". Real bounds are rounded: 2.5 starts at 3, and 2.4 for 2.6 means 3 characters from
	// 2, "bcd". Start 3 with count 2147483647 still gives "cdef", although their sum does not fit
	// in 32 bits.
	const std::vector<MethodCase> cases = {
		{ "substring from 0 takes from the start", "$a:=text_substring(\"abcdef\";0;3)\n$b:=text_substring(\"abcdef\";7)\n$c:=text_substring(\"abcdef\";3)\n$d:=text_substring(\"abcdef\";2;-1)\n$e:=text_substring(\"abcdef\";5;100)",
			{ "$a=abc", "$b=", "$c=cdef", "$d=", "$e=ef" } },
		{ "substring bounds of every kind and size", "$t:=\"abcdef\"\n$l:=text_length(\"ab\")\n$a:=text_substring($t;2.5;2)\n$b:=text_substring($t;2.4;2.6)\n$c:=text_substring($t;$l;$l)\n"
			"$d:=text_substring($t;-3;5)\n$e:=text_substring($t;2147483647;5)\n$f:=text_substring($t;3;2147483647)\n$g:=text_substring($t;-2147483648;3)\n$h:=text_substring($t;10000000000;2)\n"
			"$i:=text_substring($t;2;10000000000)\n$j:=text_substring($t;6;1)\n$k:=text_substring($t;1;0)\n$m:=text_substring(\"\";1;2)",
			{ "$a=cd", "$b=bcd", "$c=bc", "$d=abcde", "$e=", "$f=cdef", "$g=abc", "$h=", "$i=bcdef", "$j=f", "$k=", "$m=" } },
		{ "insert", "$a:=text_insert(\"abc\";\"\";2)\n$b:=text_insert(\"abc\";\"X\";0)\n$c:=text_insert(\"abc\";\"X\";99)\n$d:=text_insert(\"abc\";\"X\";2)\n$e:=text_insert(\"abc\";\"X\";4)",
			{ "$a=abc", "$b=Xabc", "$c=abcX", "$d=aXbc", "$e=abcX" } },
		{ "delete", "$a:=text_delete(\"abcdef\";2;-5)\n$b:=text_delete(\"abcdef\";0;2)\n$c:=text_delete(\"abcdef\";5;10)\n$d:=text_delete(\"abcdef\";9;1)\n$e:=text_delete(\"abcdef\";3;0)",
			{ "$a=abcdef", "$b=cdef", "$c=abcd", "$d=abcdef", "$e=abcdef" } },
		{ "overwrite never grows the text", "$a:=text_overwrite(\"abcdef\";\"XY\";0)\n$b:=text_overwrite(\"abcdef\";\"XY\";2)\n$c:=text_overwrite(\"abcdef\";\"XYZ\";5)\n$d:=text_overwrite(\"abcdef\";\"XY\";7)",
			{ "$a=abcdef", "$b=aXYdef", "$c=abcdXY", "$d=abcdef" } },
		{ "length", "$a:=text_length(\"\")\n$b:=text_length(\"abc\")", { "$a=0", "$b=3" } },
	};
	RunMethodCases(cases);
	// The same expectations can hold here because these rows are plain ASCII: one character is one
	// byte in Mac mode and one UTF-16 unit in Unicode mode, so positions and lengths agree.
	RunMethodCases(cases, kMac);
	// In Unicode mode a length counts UTF-16 units, of a text held or computed.
	RunMethodCases({ { "length in units", "$s:=\"a\xF0\x9F\x98\x80\"\n$a:=text_length($s)\n$b:=text_length($s+$s)\n$c:=text_length(\"\xC3\xA9\")", { "$a=3", "$b=6", "$c=1" } } });
}

// The last call, for Unicode alone, can be checked by counting units: $s has 1+2+1+2 = 6, and two
// matches that each grow from 2 units to 3 make 8. The lone surrogate stays at 1, "xyz" fills 2 to
// 4, the accented letter moves to 5 and the second "xyz" fills 6 to 8. $t is joined from those two
// ranges, which shows that nothing around the matches was lost or shifted.
TEST(TextCommands, ReplaceAndFind)
{
	// A found position counts from the start of the text, not from the start parameter: "lo"
	// searched in "hello lo" from 5 gives 7. Length variables begin at -1 so that a write can be
	// told from none: a miss past the end writes 0, while an empty source leaves -1. The replace
	// limit counts replacements made, so with the star and a limit of 1 the skipped "Abc" does not
	// use it up. A limit of 0 replaces nothing, and so does an empty search text.
	const std::vector<MethodCase> cases = {
		{ "replace counts and limits", "$a:=text_replace(\"aaaa\";\"a\";\"b\";2)\n$b:=text_replace(\"aaaa\";\"a\";\"b\")\n$c:=text_replace(\"aaaa\";\"a\";\"b\";0)\n$d:=text_replace(\"ab\";\"\";\"x\")\n$e:=text_replace(\"ab\";\"abc\";\"x\")\n$f:=text_replace(\"abab\";\"ab\";\"\")",
			{ "$a=bbaa", "$b=bbbb", "$c=aaaa", "$d=ab", "$e=ab", "$f=" } },
		{ "replaced text is not searched again", "$a:=text_replace(\"aa\";\"a\";\"aa\")", { "$a=aaaa" } },
		{ "replace without the star ignores case, with it not", "$a:=text_replace(\"Abc abc\";\"abc\";\"x\")\n$b:=text_replace(\"Abc abc\";\"abc\";\"x\";9;*)\n$c:=text_replace(\"Abc abc abc\";\"abc\";\"x\";1;*)",
			{ "$a=x x", "$b=Abc x", "$c=Abc x abc" } },
		{ "find", "$a:=text_find(\"lo\";\"hello lo\")\n$b:=text_find(\"lo\";\"hello lo\";5)\n$c:=text_find(\"z\";\"hello\")\n$d:=text_find(\"\";\"hello\")\n$e:=text_find(\"L\";\"hello\")\n$f:=text_find(\"L\";\"hello\";1;$n;*)\n$g:=text_find(\"l\";\"hello\";4;$n;*)",
			{ "$a=4", "$b=7", "$c=0", "$d=0", "$e=3", "$f=0", "$g=4" } },
		{ "find with a length variable", "$n:=-1\n$a:=text_find(\"b\";\"abc\";1;$n)\n$m:=-1\n$b:=text_find(\"b\";\"abc\";9;$m)\n$k:=-1\n$c:=text_find(\"b\";\"\";1;$k)\n$j:=-1\n$d:=text_find(\"bc\";\"abc\";1;$j;*)",
			{ "$a=2", "$n=1", "$b=0", "$m=0", "$c=0", "$k=-1", "$d=2", "$j=2" } },
		{ "the star at parameter 3, 4 or 5", "$a:=text_find(\"b\";\"abc\";*)\n$b:=text_find(\"B\";\"abc\";1;*)\n$n:=-1\n$c:=text_find(\"b\";\"abc\";1;$n;*)\n$d:=text_find(\"B\";\"abc\")",
			{ "$a=2", "$b=0", "$c=2", "$n=1", "$d=2" } },
	};
	RunMethodCases(cases);
	RunMethodCases(cases, kMac);
	// Texts of units past Mac characters.
	RunMethodCases({
		// The result written piece by piece: a lone surrogate and an accented letter kept where
		// they stand, matches at both ends, next to each other, replaced by nothing or by more.
		{ "replacements keep what stands around them",
			"$s:=text_from_character_code(55357)+\"ab\"+text_from_character_code(233)+\"ab\"\n$r:=text_replace($s;\"AB\";\"xyz\")\n$n:=text_length($r)\n$c:=text_character_code($r[[1]])\n$d:=text_character_code($r[[5]])\n$t:=text_substring($r;2;3)+text_substring($r;6)\n$e:=text_replace(\"abXababXab\";\"ab\";\"\")\n$f:=text_replace(\"ab\";\"ab\";\"a longer one\")",
			{ "$n=8", "$c=55357", "$d=233", "$t=xyzxyz", "$e=XX", "$f=a longer one" } },
	});
}

// Without the star the collator ignores diacritics and gives the length of what matched.
TEST(TextCommands, FindIgnoresDiacriticsWithoutTheStar)
{
	// In the second row a pattern of one unit matches two, the e and its combining accent. A
	// method that cuts out or steps over a match therefore has to use the returned length; the
	// pattern's own length would leave the accent behind.
	RunMethodCases({
		{ "e finds é", "$n:=0\n$a:=text_find(\"e\";\"caf\xC3\xA9\";1;$n)\n$b:=text_find(\"e\";\"caf\xC3\xA9\";1;$m;*)", { "$a=4", "$n=1", "$b=0" } },
		{ "a decomposed é is two units", "$n:=0\n$a:=text_find(\"\xC3\xA9\";\"cafe\xCC\x81!\";1;$n)", { "$a=4", "$n=2" } },
	});
}

// Case changes follow the star as searches do: without it uppercase also strips the accents,
// "ETE", and with it they stay.
TEST(TextCommands, CaseAndCodes)
{
	// A code has to fit one UTF-16 unit, at most 65535, so 70000 and -1 both give an empty text,
	// not an error. The code of an empty text is 0. The table runs in Unicode mode alone, since
	// code 8364 has no counterpart in a set of single bytes.
	RunMethodCases({
		{ "case", "$a:=text_uppercase(\"abc\")\n$b:=text_lowercase(\"ABC\")\n$c:=text_uppercase(\"\xC3\xA9t\xC3\xA9\")\n$d:=text_uppercase(\"\xC3\xA9t\xC3\xA9\";*)",
			{ "$a=ABC", "$b=abc", "$c=ETE", "$d=\xC3\x89T\xC3\x89" } },
		{ "codes", "$a:=text_character_code(\"A\")\n$b:=text_character_code(\"\")\n$c:=text_from_character_code(66)\n$d:=text_from_character_code(70000)\n$e:=text_character_code(\"\xE2\x82\xAC\")\n$f:=text_from_character_code(8364)\n$g:=text_from_character_code(-1)",
			{ "$a=65", "$b=0", "$c=B", "$d=", "$e=8364", "$f=\xE2\x82\xAC", "$g=" } },
		{ "the legacy conversion keeps a Unicode text", "$a:=text_legacy_convert(\"abc\";1;1)", { "$a=abc" } },
	});
}

// In Mac mode positions count bytes and a code is a byte of the Mac character set.
TEST(TextCommands, MacCharacterCodes)
{
	// Code 256 is the first that does not fit a byte and gives an empty text. The character the
	// set lacks takes three bytes in the UTF-8 source but still becomes a single byte, hence
	// length 1; which byte stands in for it is not checked.
	RunMethodCases({
					   { "é is byte 142", "$a:=text_character_code(\"\xC3\xA9\")\n$b:=text_from_character_code(142)\n$c:=text_from_character_code(256)\n$d:=text_length(\"\xC3\xA9t\xC3\xA9\")", { "$a=142", "$b=\xC3\xA9", "$c=", "$d=3" } },
					   { "a character the set lacks", "$a:=text_length(\"\xE4\xB8\xAD\")", { "$a=1" } },
				   },
		kMac);
}

// A text that a command builds in Mac mode stays below 32,000 bytes: an insertion that would
// reach it gives the source back.
TEST(TextCommands, MacTextLimit)
{
	// The loop builds 3199 * 10 = 31,990 characters. Inserting 10 more would make exactly 32,000,
	// which is refused, while 9 more make 31,999 and pass, so the two insertions pin the limit
	// from both sides. Doubling the 3,199 zeros would make 35,189, so the replacement falls under
	// the limit too.
	const std::string method = kLongText + "$n:=text_length($s)\n$r:=text_insert($s;\"0123456789\";1)\n$m:=text_length($r)\n$q:=text_insert($s;\"012345678\";1)\n$k:=text_length($q)\n$w:=text_replace($s;\"0\";\"00\")\n$j:=text_length($w)";
	std::string mac = RunMethod(method, {}, kMac);
	// A refused command shows as the unchanged length 31990 in $m and $j. The newline closing each
	// searched line keeps a longer number from matching. The method holds several texts of about
	// 32,000 characters, so a failure prints just the last 400 characters of the output.
	for (const char* line : { "$n=31990\n", "$m=31990\n", "$k=31999\n", "$j=31990\n" })
		EXPECT_NE(mac.find(line), std::string::npos) << line << mac.substr(mac.size() > 400 ? mac.size() - 400 : 0);
	// The same method without the option shows that the limit belongs to Mac texts: here the
	// insertion reaches 32,000 and the replacement gives 31,990 + 3,199 = 35,189.
	std::string unicode = RunMethod(method);
	for (const char* line : { "$n=31990\n", "$m=32000\n", "$k=31999\n", "$j=35189\n" })
		EXPECT_NE(unicode.find(line), std::string::npos) << line;
}

TEST(TextCommands, SplitAndKeywords)
{
	// With option 1 the empty piece between the two commas is dropped and " b" keeps its space;
	// with 3 the space goes as well. An empty separator cuts between characters, and an empty text
	// gives an empty collection, not one empty piece. For keywords, the star removes the repeated
	// "the". The output may begin as a number or as an array of another size: $w is the number 1
	// and ends as four texts, and $u shrinks from three elements to none for the picture.
	const std::vector<MethodCase> cases = {
		{ "split", "$a:=text_split(\"abc\";\"\")\n$b:=text_split(\"a, b,,c\";\",\";1)\n$c:=text_split(\"a, b,,c\";\",\";3)\n$d:=text_split(\"a--b\";\"--\")\n$e:=text_split(\"\";\",\")",
			{ "$a=[\"a\",\"b\",\"c\"]", "$b=[\"a\",\" b\",\"c\"]", "$c=[\"a\",\"b\",\"c\"]", "$d=[\"a\",\"b\"]", "$e=[]" } },
		{ "keywords", "$w:=1\ntext_keywords_get(\"the cat, the dog.\";$w)\narray_declare_text($u;3)\ntext_keywords_get(\"the cat, the dog.\";$u;*)\n$n:=array_size($w)",
			{ "$w=[the;cat;the;dog]", "$u=[the;cat;dog]", "$n=4" } },
		{ "keywords of a picture without any", "variable_declare_picture($p)\narray_declare_text($u;3)\npicture_keywords_get($p;$u)\n$n:=array_size($u)", { "$n=0" } },
	};
	RunMethodCases(cases);
	RunMethodCases(cases, kMac);
}

// The number of parameters changes the question asked. With two, the pattern has to cover the
// whole text, so "a" fails on "ab"; with a start given it is searched for from there on. Positions
// and lengths go into variables for the whole match alone, or into arrays, where element 0 is the
// whole match and the following elements are the groups.
TEST(TextCommands, RegularExpressions)
{
	// An unused group keeps its slot as 0 and 0, so an element's number stays the group's number.
	// In the size-change row, $s collects "32433" (3 groups, match at 2, third group at 4, 3
	// lengths, match length 3), then "1331" for a single group, then "003": both arrays empty,
	// element 0 still 3. Start 1.6 has to round to 2, because the star anchors there and "yzabc"
	// has its z at 2. Backslashes are halved twice, by C++ and by the method's own literal, so
	// four reach the pattern as one.
	const std::vector<MethodCase> cases = {
		{ "two parameters match the whole text", "$a:=text_regular_expression_match(\"a\";\"ab\")\n$b:=text_regular_expression_match(\"a.\";\"ab\")\n$c:=text_regular_expression_match(\"b\";\"ab\";1)", { "$a=False", "$b=True", "$c=True" } },
		{ "the star anchors at the start", "$a:=text_regular_expression_match(\"b\";\"ab\";1;*)\n$b:=text_regular_expression_match(\"b\";\"ab\";2;*)", { "$a=False", "$b=True" } },
		{ "position and length variables", "$p:=-1\n$l:=-1\n$a:=text_regular_expression_match(\"b+\";\"abbbc\";1;$p;$l)", { "$a=True", "$p=2", "$l=3" } },
		{ "the star ends the outputs", "$p:=-1\n$l:=-1\n$a:=text_regular_expression_match(\"b+\";\"abbbc\";2;$p;*)", { "$a=True", "$p=2", "$l=-1" } },
		{ "group arrays from element 0", "array_declare_long($p;0)\narray_declare_long($l;0)\n$a:=text_regular_expression_match(\"(a)(x)?(b+)\";\"zabbc\";1;$p;$l)\n$n:=array_size($p)\n$p0:=$p{0}\n$l0:=$l{0}",
			{ "$a=True", "$n=3", "$p=[2;0;3]", "$l=[1;0;2]", "$p0=2", "$l0=3" } },
		// Real and integer arrays through every size change: grow from empty, shrink, to empty
		// (element 0 kept), grow back into the room kept (a real start rounded).
		{ "group arrays of each numeric kind change size",
			"array_declare_real($p;0)\narray_declare_integer($l;5)\n"
			"$a:=text_regular_expression_match(\"(a)(b)(c)\";\"zabc\";1;$p;$l)\n"
			"$s:=value_to_text(array_size($p))+value_to_text($p{0})+value_to_text($p{3})+value_to_text(array_size($l))+value_to_text($l{0})\n"
			"$b:=text_regular_expression_match(\"(b)\";\"zabc\";1;$p;$l)\n"
			"$s:=$s+\"/\"+value_to_text(array_size($p))+value_to_text($p{0})+value_to_text($p{1})+value_to_text($l{1})\n"
			"$c:=text_regular_expression_match(\"q\";\"zabc\";1;$p;$l)\n"
			"$s:=$s+\"/\"+value_to_text(array_size($p))+value_to_text(array_size($l))+value_to_text($p{0})\n"
			"$d:=text_regular_expression_match(\"(z)(a)(b)(c)\";\"yzabc\";1.6;$p;$l;*)",
			{ "$a=True", "$b=True", "$c=False", "$d=True", "$s=32433/1331/003", "$p=[2;3;4;5]", "$l=[1;1;1;1]" } },
		// A start that is no number raises before any output is written.
		{ "an error in the start leaves the outputs",
			"array_declare_long($p;2)\n$p{1}:=9\n$l:=7\n$a:=text_regular_expression_match(\"b\";\"ab\";\"x\";$p;$l)\n$after:=1",
			{ "$p=[9;0]", "$l=7" }, { "<>err=0" } },
		{ "no match empties arrays and zeroes variables", "array_declare_long($p;2)\n$p{1}:=9\n$l:=7\n$a:=text_regular_expression_match(\"q\";\"abc\";1;$p;$l)\n$n:=array_size($p)", { "$a=False", "$n=0", "$l=0" } },
		{ "a pattern that does not compile answers false", "$l:=7\n$a:=text_regular_expression_match(\"(\";\"abc\";1;$p;$l)\n$after:=1", { "$a=False", "$l=0", "$after=1" }, { "<>err=0" } },
		{ "a start past the end", "$a:=text_regular_expression_match(\"$\";\"abc\";4)\n$b:=text_regular_expression_match(\"a\";\"abc\";9)", { "$a=True", "$b=False" } },
		{ "the same pattern again, then another", "$a:=text_regular_expression_match(\"x\\\\d\";\"x1\")\n$b:=text_regular_expression_match(\"x\\\\d\";\"xy\")\n$c:=text_regular_expression_match(\"y\";\"y\")\n$d:=text_regular_expression_match(\"x\\\\d\";\"x2\")",
			{ "$a=True", "$b=False", "$c=True", "$d=True" } },
		{ "every match of one text from successive starts",
			"$t:=\"a1b22c333\"\n$s:=\"\"\n$start:=1\nWhile (text_regular_expression_match(\"[0-9]+\";$t;$start;$p;$l))\n$s:=$s+value_to_text($p)+\":\"+value_to_text($l)+\" \"\n$start:=$p+$l\nEnd while",
			{ "$s=2:1 4:2 7:3 ", "$p=0", "$l=0" } },
		{ "a text changed in place between two matches, and texts of one length",
			"$t:=\"abcab\"\n$a:=text_regular_expression_match(\"b\";$t;1;$p)\n$t[[2]]:=\"x\"\n$b:=text_regular_expression_match(\"b\";$t;1;$q)\n$c:=text_regular_expression_match(\"b\";\"ab\";1;$r)\n$d:=text_regular_expression_match(\"b\";\"ba\";1;$u)",
			{ "$t=axcab", "$p=2", "$q=5", "$r=2", "$u=1" } },
	};
	// Two rows at the table's end depend on calls made in sequence within one method. The loop
	// over "a1b22c333" ends because its last start is 7+3 = 10, past the end, and that miss zeroes
	// $p and $l. The row that changes $t in place, then searches "ab" and "ba", would show old
	// positions if anything were reused from an earlier text by its place or its length.
	RunMethodCases(cases);
	RunMethodCases(cases, kMac);
}

// Searches of other shapes, in a Unicode database: overlapping finds and replaces, the
// comparison without the star (case and diacritics ignored) and with it, empty patterns, starts
// past the end or inside a surrogate pair, groups into arrays, no match, a pattern that does not
// compile, line ends before "$", lazy repeats, classes meeting characters beyond ASCII (the
// plain matcher hands those to ICU), a long text.
TEST(TextCommands, SearchesOfOtherShapes)
{
	// Finds may overlap because the method restarts at $p+1, giving 1, 2, 3; a replacement goes on
	// after the match, so "aaa" becomes "ba". The "$" sign accepts one final line end, CR or CR
	// LF, but not two CRs. In the surrogate row "." takes the pair whole, hence length 3, and the
	// C++ literal is split before "1" because a hex escape would swallow that digit. The long text
	// has 429 hits: the numbers 3, 10, 17 and so on up to 2999.
	RunMethodCases({
		{ "overlapping finds and replaces", "$t:=\"aaaa\"\n$n:=0\n$p:=text_find(\"aa\";$t)\nWhile ($p>0)\n$n:=$n*10+$p\n$p:=text_find(\"aa\";$t;$p+1)\nEnd while\n$a:=text_replace(\"aaaa\";\"aa\";\"b\")\n$b:=text_replace(\"aaa\";\"aa\";\"b\")\n$c:=text_replace(\"abab\";\"ba\";\"ab\")",
			{ "$n=123", "$a=bb", "$b=ba", "$c=aabb" } },
		{ "case and diacritics", "$p:=text_find(\"E\";\"caf\xC3\x89\")\n$q:=text_find(\"\xC3\x89\";\"caf\xC3\xA9\";1;$l;*)\n$r:=text_find(\"\xC3\xA9\";\"CAF\xC3\xA9\";1;$m;*)\n$a:=text_replace(\"Caf\xC3\xA9 cafe\";\"cafe\";\"x\")\n$b:=text_replace(\"Caf\xC3\xA9 cafe\";\"cafe\";\"x\";9;*)",
			{ "$p=4", "$q=0", "$r=4", "$m=1", "$a=x x", "$b=Caf\xC3\xA9 x" } },
		{ "empty patterns", "$a:=text_find(\"\";\"abc\")\n$b:=text_replace(\"abc\";\"\";\"x\")\n$c:=text_regular_expression_match(\"\";\"abc\";1;$p;$l)", { "$a=0", "$b=abc", "$c=True", "$p=1", "$l=0" } },
		{ "starts past the end", "$a:=text_find(\"a\";\"abc\";9)\n$b:=text_find(\"c\";\"abc\";3)\n$c:=text_regular_expression_match(\"c$\";\"abc\";4;$p)\n$d:=text_regular_expression_match(\"$\";\"abc\";4;$q;$l)",
			{ "$a=0", "$b=3", "$c=False", "$p=0", "$d=True", "$q=4", "$l=0" } },
		{ "groups into arrays", "array_declare_long($p;0)\narray_declare_long($l;0)\n$a:=text_regular_expression_match(\"(\\\\d+)-(\\\\d+)\";\"tel 12-345\";1;$p;$l)\n$p0:=$p{0}\n$l0:=$l{0}",
			{ "$a=True", "$p=[5;8]", "$l=[2;3]", "$p0=5", "$l0=6" } },
		{ "no match, and a pattern that does not compile", "array_declare_long($p;3)\n$a:=text_regular_expression_match(\"(x)\";\"abc\";1;$p)\n$n:=array_size($p)\n$q:=5\n$b:=text_regular_expression_match(\"[a\";\"abc\";1;$q)\n$after:=1",
			{ "$a=False", "$n=0", "$b=False", "$q=0", "$after=1" }, { "<>err=0" } },
		{ "surrogate pairs", "$t:=\"a\xF0\x9F\x98\x80" "1\"\n$a:=text_regular_expression_match(\".(\\\\d)\";$t;1;$p;$l)\n$b:=text_regular_expression_match(\"\\\\d\";$t;3;$q)\n$c:=text_regular_expression_match(\"a.1\";$t)\n$d:=text_find(\"1\";$t;3)",
			{ "$a=True", "$p=2", "$l=3", "$b=True", "$q=4", "$c=True", "$d=4" } },
		{ "line ends before the end", "$a:=text_regular_expression_match(\"value ([0-9]+)$\";\"value 12\\r\";1;$p;$l)\n$b:=text_regular_expression_match(\"2$\";\"12\\r\\n\";1)\n$c:=text_regular_expression_match(\"2$\";\"12\\r\\r\";1)",
			{ "$a=True", "$p=1", "$l=8", "$b=True", "$c=False" } },
		{ "lazy repeats and words", "array_declare_long($p;0)\narray_declare_long($l;0)\n$a:=text_regular_expression_match(\"<(.+?)>\";\"<a><b>\";1;$p;$l)\n$p0:=$p{0}\n$l0:=$l{0}\n$b:=text_regular_expression_match(\"\\\\w+\";\"ab cd\";4;$q;$m;*)\n$c:=text_regular_expression_match(\"\\\\w+\";\"ab \xC3\xA9t\xC3\xA9\";4;$r;$k)",
			{ "$a=True", "$p=[2]", "$l=[1]", "$p0=1", "$l0=3", "$b=True", "$q=4", "$m=2", "$c=True", "$r=4", "$k=3" } },
		{ "a long text found into from starts", "$t:=\"\"\nFor ($i;1;3000)\n$t:=$t+\"row \"+value_to_text($i)+\" Value \"+value_to_text($i%7)+\"\\r\"\nEnd for\n$t:=text_replace($t;\"value\";\"v\")\n$n:=0\n$p:=text_find(\"V 3\";$t)\nWhile ($p>0)\n$n:=$n+1\n$p:=text_find(\"v 3\";$t;$p+1)\nEnd while\n$e:=text_find(\"V 3\";$t;1;$z;*)",
			{ "$n=429", "$e=0" } },
	});
}

// Nested repeats that backtrack without end stop at the matcher's limit: false, outputs
// emptied, and the method goes on.
TEST(TextCommands, RunawayPatternAnswersFalse)
{
	// The trailing b makes a match impossible, and (a+)+ can divide the run of a's in a number of
	// ways that doubles with every further a, so trying them all would not end in useful time. $p
	// begins at 5 so that the 0 expected afterwards proves a write. The second call takes the
	// two-parameter form, which has to stop in the same way.
	std::string output = RunMethod("$t:=\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\"\n$p:=5\n$a:=text_regular_expression_match(\"(a+)+$\";$t;1;$p)\n$b:=text_regular_expression_match(\"(a+)+$\";$t)\n$after:=1");
	for (const char* line : { "$a=False\n", "$b=False\n", "$p=0\n", "$after=1\n" })
		EXPECT_NE(output.find(line), std::string::npos) << line << output;
}

// Both commands report through OK as well as through errors, and each sets it anew, so the methods
// copy it into a variable right after the call they are about.
TEST(TextCommands, Blobs)
{
	// An empty text sets OK to 0 although the resulting empty blob decodes without trouble, so OK
	// 0 does not by itself mean that a set was unknown. An unknown set and the memory address set
	// give the same error, 129, and the method goes on after it. A source of the wrong type raises
	// 54 instead, and bytes that do not form a value bag give an empty text with OK 0.
	const std::vector<MethodCase> cases = {
		{ "round trip through UTF-8", "variable_declare_blob($b)\ntext_encode_to_blob(\"d\xC3\xA9j\xC3\xA0\";\"UTF-8\";$b)\n$ok1:=OK\n$t:=text_decode_from_blob($b;\"UTF-8\")\n$ok2:=OK",
			{ "$ok1=1", "$t=d\xC3\xA9j\xC3\xA0", "$ok2=1" } },
		{ "by MIB number and by code", "variable_declare_blob($b)\ntext_encode_to_blob(\"abc\";106;$b)\n$t:=text_decode_from_blob($b;7)", { "$t=abc" } },
		{ "an empty text gives an empty blob and OK 0", "variable_declare_blob($b)\ntext_encode_to_blob(\"\";\"UTF-8\";$b)\n$ok:=OK\n$t:=text_decode_from_blob($b;\"UTF-8\")", { "$ok=0", "$t=" } },
		{ "an unknown set raises 129", "variable_declare_blob($b)\ntext_encode_to_blob(\"abc\";\"no-such-set\";$b)\n$ok:=OK", { "<>err=129", "$ok=0" } },
		{ "an unknown set raises 129 when decoding", "variable_declare_blob($b)\ntext_encode_to_blob(\"abc\";\"UTF-8\";$b)\n$t:=text_decode_from_blob($b;\"no-such-set\")", { "<>err=129" } },
		{ "the memory address set is refused", "variable_declare_blob($b)\ntext_encode_to_blob(\"4096:16\";\"com.qz.memory_address\";$b)\n$ok:=OK\n$after:=1", { "<>err=129", "$ok=0", "$after=1" } },
		{ "decoding wants a blob", "$t:=text_decode_from_blob(\"abc\";\"UTF-8\")", { "<>err=54" } },
		{ "bytes that are no value bag", "variable_declare_blob($b)\ntext_encode_to_blob(\"abc\";\"UTF-8\";$b)\n$t:=text_decode_from_blob($b;\"com.qz.vvaluebag\")\n$ok:=OK", { "$t=", "$ok=0" } },
	};
	RunMethodCases(cases);
	// The round-trip row is not plain ASCII but holds here as well, because both accented letters
	// exist in the Mac character set. A letter outside that set would be lost before it was
	// encoded, so such a row belongs in the Unicode call below.
	RunMethodCases(cases, kMac);
	// A byte-order mark is no part of the text (a Mac text cannot hold the mark to begin with).
	RunMethodCases({
		{ "a UTF-8 mark is skipped", "variable_declare_blob($b)\ntext_encode_to_blob(\"\xEF\xBB\xBFxy\";\"UTF-8\";$b)\n$t:=text_decode_from_blob($b;\"UTF-8\")\n$n:=text_length($t)", { "$n=2" } },
		{ "a UTF-16 mark is skipped", "variable_declare_blob($b)\ntext_encode_to_blob(\"\xEF\xBB\xBFxy\";\"UTF-16BE\";$b)\n$t:=text_decode_from_blob($b;\"UTF-16BE\")\n$n:=text_length($t)\n$u:=text_decode_from_blob($b;\"UTF-16\")", { "$n=2", "$u=xy" } },
	});
}
