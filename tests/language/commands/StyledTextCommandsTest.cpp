// The styled text commands on span text held in variables, as methods call them: ranges in
// uniform positions, attributes, references and their failures. One row a case; errors
// reach the installed error method, which keeps the number in <>err.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

namespace {

using qztest::MethodCase;
using qztest::RunMethodCases;

} // namespace

// Positions start at 1 and the end is exclusive, so 2;3 on "abc" covers only "b". A start given
// alone is an insertion point, while an end of 0 stands for the end of the text: 4;0 on "abcdef"
// replaces "def".
TEST(StyledTextCommands, PlainAndStyledTextOfARange)
{
	// Failures take two forms: an empty or reversed range only clears OK, and the reversed one
	// leaves the text as it was, while a bad option or selection position raises 59. In the RTF
	// row, 1;5 counts visible characters rather than markup, so it covers "Bold".
	RunMethodCases({
		{ "a start alone inserts before it", "$t:=\"abcdef\"\nstyled_text_plain_set($t;\"X\";3)\n$p:=styled_text_plain_get($t)", { "$p=abXcdef", "OK=1" } },
		{ "no position replaces the whole text", "$t:=\"<b>old</b>\"\nstyled_text_plain_set($t;\"new\")\n$p:=styled_text_plain_get($t)", { "$p=new" } },
		{ "end 0 is the end of the text", "$t:=\"abcdef\"\nstyled_text_plain_set($t;\"Z\";4;0)\n$p:=styled_text_plain_get($t)", { "$p=abcZ" } },
		{ "styled text replaces a range keeping the rest", "$t:=\"abc\"\nstyled_text_set($t;\"<b>B</b>\";2;3)\n$p:=styled_text_plain_get($t)\n$s:=styled_text_get($t;2;3)",
			{ "$p=aBc", "$s=<span style=\"font-weight:bold\">B</span>" } },
		{ "an empty range gets nothing and fails", "$t:=\"abcdefgh\"\n$s:=styled_text_get($t;5;5)\n$ok:=OK", { "$s=", "$ok=0" } },
		{ "a selection position without a view raises 59", "$t:=\"abc\"\n$s:=styled_text_get($t;-1000)", { "<>err=59" } },
		{ "option word 3 raises 59", "$t:=\"abc\"\n$s:=styled_text_plain_get($t;3)", { "<>err=59" } },
		{ "an RTF value stays RTF", "$t:=\"{\\\\rtf1\\\\ansi {\\\\b Bold} plain}\"\nstyled_text_set($t;\"<i>new</i>\";1;5)\n$r:=text_substring($t;1;5)\n$p:=styled_text_plain_get($t)",
			{ "$r={\\rtf", "$p=new plain" } },
	});
	// A failed range leaves the success flag false.
	RunMethodCases({ { "the end before the start", "$t:=\"abcdef\"\nstyled_text_plain_set($t;\"Z\";4;2)\n$ok:=OK", { "$ok=0", "$t=abcdef" } } });
}

// After the range come pairs of attribute code and value. A range that mixes values has its own
// answer: 2 for bold, empty text for the font name.
TEST(StyledTextCommands, AttributesOverARange)
{
	// The colour "#ff0000" reads back as the number 255 * 65536 = 16711680. Code 42 must use up
	// its value as well: if only the code were skipped, the rest of 42;1;2;1 would pair as 1;2 and
	// italic would never be set.
	RunMethodCases({
		{ "half bold reads 2", "$t:=\"<b>ab</b>cd\"\nstyled_text_attributes_get($t;1;5;1;$b;2;$i)", { "$b=2", "$i=0", "OK=1" } },
		{ "set then read each kind", "$t:=\"abcd\"\nstyled_text_attributes_set($t;2;4;1;1;6;18;7;\"#ff0000\";8;255)\nstyled_text_attributes_get($t;2;4;1;$b;6;$s;7;$c;8;$k)\nstyled_text_attributes_get($t;1;2;1;$before)",
			{ "$b=1", "$s=18", "$c=16711680", "$k=255", "$before=0" } },
		{ "an unknown font alone changes nothing", "$t:=\"abcd\"\nstyled_text_attributes_set($t;1;5;5;\"No Such Font At All\")", { "$t=abcd" } },
		{ "a known font is kept", "$t:=\"abcd\"\nstyled_text_attributes_set($t;1;3;5;\"DejaVu Sans\")\nstyled_text_attributes_get($t;1;3;5;$f)\nstyled_text_attributes_get($t;1;5;5;$m)",
			{ "$f=DejaVu Sans", "$m=" } },
		{ "an unknown code is skipped with its value", "$t:=\"abcd\"\nstyled_text_attributes_set($t;1;3;42;1;2;1)\nstyled_text_attributes_get($t;1;3;2;$i)", { "$i=1" } },
	});
}

// A reference takes one position however long its shown text is. With a link inserted at 2;2 in
// "ab", "a" is 1, the link 2, "b" 3 and the end 4, so text set at 4;4 lands after "b".
TEST(StyledTextCommands, ReferencesInsertedFoundAndFrozen)
{
	// The link over 5;9 replaces the four letters of "here" and then spans just 5;6. For plain
	// text the reported end runs on to the end of the style run, but the start stays where it was
	// asked: 2;3 in "bold" gives 2 and 5. A mixed range reports only its first piece, here 1;2 out
	// of 1;4. The variables start as "x" and "y" to show that a failed link read empties them.
	RunMethodCases({
		{ "an expression shows one space until computed", "$t:=\"ab\"\nstyled_text_expression_insert($t;\"1+1\";2;2)\n$p:=styled_text_plain_get($t)\n$e:=styled_text_expression_get($t;2;3)",
			{ "$p=a b", "$e=1+1", "OK=1" } },
		{ "computed on reading with option 1", "$t:=\"ab\"\nstyled_text_expression_insert($t;\"1+1\";2;2)\n$p:=styled_text_plain_get($t;1)\n$n:=text_length(styled_text_plain_get($t;2))",
			{ "$p=a2b", "$n=5" } },
		{ "frozen: the value is text of its own", "$t:=\"ab\"\nstyled_text_expression_insert($t;\"1+1\";2;2)\nstyled_text_expressions_freeze($t;1;0)\n$e:=styled_text_expression_get($t;1;0)\n$p:=styled_text_plain_get($t)",
			{ "$p=a2b", "$e=" } },
		{ "no expression: empty and false", "$t:=\"plain\"\n$e:=styled_text_expression_get($t;1;0)\n$ok:=OK", { "$e=", "$ok=0" } },
		{ "a link and its bounds", "$t:=\"see here\"\nstyled_text_link_insert($t;\"site\";\"http://example.org/\";5;9)\nstyled_text_link_get($t;$l;$u;1;0)\n$k:=styled_text_content_type($t;5;6;$s;$e)\n$p:=styled_text_plain_get($t)",
			{ "$l=site", "$u=http://example.org/", "$k=1", "$s=5", "$e=6", "$p=see site" } },
		{ "plain text: type 0 and its style run", "$t:=\"<b>bold</b> plain\"\n$k:=styled_text_content_type($t;2;3;$s;$e)", { "$k=0", "$s=2", "$e=5" } },
		{ "a range over a link and more is mixed", "$t:=\"ab\"\nstyled_text_link_insert($t;\"L\";\"http://x.org/\";2;2)\n$k:=styled_text_content_type($t;1;4;$s;$e)", { "$k=3", "$s=1", "$e=2" } },
		{ "positions after a reference count it as one", "$t:=\"ab\"\nstyled_text_link_insert($t;\"a long label\";\"http://x.org/\";2;2)\nstyled_text_plain_set($t;\"Z\";4;4)\n$p:=styled_text_plain_get($t)",
			{ "$p=aa long labelbZ" } },
		{ "option 8 shows links as their addresses", "$t:=\"see \"\nstyled_text_link_insert($t;\"site\";\"http://example.org/\";0;0)\n$v:=styled_text_plain_get($t)\n$a:=styled_text_plain_get($t;8)",
			{ "$v=see site", "$a=see http://example.org/" } },
		{ "no link: two empty texts and false", "$l:=\"x\"\n$u:=\"y\"\n$t:=\"plain\"\nstyled_text_link_get($t;$l;$u)\n$ok:=OK", { "$l=", "$u=", "$ok=0" } },
	});
}

// These rows run on a plain variable with no form. Reading an option fails there, yet setting
// option 1 succeeds.
TEST(StyledTextCommands, OptionsNeedAnInputsView)
{
	// The 7 put in beforehand shows that a failed read leaves the result variable alone, unlike
	// the link read, which clears its outputs.
	RunMethodCases({
		{ "reading options without a form fails", "$t:=\"x\"\n$v:=7\nstyled_text_options_get($t;1;$v)\n$ok:=OK", { "$ok=0", "$v=7" } },
		{ "an option other than 1 fails", "$t:=\"x\"\nstyled_text_options_set($t;2;1)\n$ok:=OK", { "$ok=0" } },
		{ "option 1 alone is accepted", "$t:=\"x\"\nstyled_text_options_set($t;1;1)", { "OK=1" } },
	});
}
