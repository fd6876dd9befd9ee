/*
 * Checks how one line of source text becomes tokens, by comparing a textual dump of the parser's
 * token array with an expected string. Many tests run a table of cases through one loop, and names
 * such as Employees or Compute total get their meaning from the catalogue behind the fixture.
 * Later tests cover the queries on a parsed line, the SQL variant, and the round trip from text to
 * tokens and back. Tests of object notation turn it on in the database before they parse.
 */
#include "CodeTestSupport.h"

namespace {

class Parser : public CodeTest {
protected:
	// Parses with a parser made for this one call, so no option or token of an earlier case can
	// leak into the next. The first constructor argument is false, which keeps hidden methods out:
	// "Secret method" comes back as a variable here. The result of Parse goes to outError only
	// when the caller passes a pointer.
	std::string Parse(const ulmo::VString& inText, int16_t inDefaultTable = 0, int32_t* outError = nullptr)
	{
		CParser parser(false, nullptr, false);
		int32_t error = parser.Parse(inDefaultTable, inText);
		if (outError)
			*outError = error;
		return DescribeParse(parser);
	}
};

// inCount must not be negative, since the cast to size_t would turn it into a huge length.
std::string Repeat(char inChar, int inCount)
{
	return std::string(size_t(inCount), inChar);
}

} // namespace

TEST_F(Parser, LexerEdgeCases)
{
	struct Case {
		std::string fText;
		std::string fTokens;
	};
	// Times are dumped in seconds: 12:30:00 is 12*3600 + 30*60 = 45000, and 596523:14:07 is
	// 2147483647, the largest signed 32-bit value. Minutes of 61 give time 0, while an impossible
	// date becomes an unparsed line. A text literal holds at most 251 characters, so 600 are split
	// into 251, 251 and 98, joined by operator 0, the "+". The literal "\x98" is closed before
	// "1;2" because a hex escape would take the digit 1 as part of itself.
	const Case cases[] = {
		{ "a:=b", "ProcessVariable:a Assign ProcessVariable:b" },
		{ "a: =b", "ProcessVariable:a: Operator:6 ProcessVariable:b" },
		{ "x<>y", "ProcessVariable:x InterprocessVariable:y" },
		{ "x< >y", "ProcessVariable:x Operator:4 Operator:5 ProcessVariable:y" },
		{ "x<<>y", "ProcessVariable:x Operator:4 InterprocessVariable:y" },
		{ "t[[2]]", "ProcessVariable:t OpenCharIndex Literal:real 2 CloseCharIndex" },
		{ "?12:30:00?", "Literal:time 45000" },
		{ "?12:61:00?", "Literal:time 0" },
		{ "?12:3a?", "UnparsedLine:?12:3a Literal:time 0" }, // the lone "?" after it opens a time
		{ "!2019-02-03!", "Literal:date 2019-2-3" },
		{ "!0-0-0!", "Literal:date 0-0-0" },
		{ "!2020-02-29!", "Literal:date 2020-2-29" },
		{ "!2019-13-01!", "UnparsedLine:!2019-13-01!" },
		{ "!2019-02-30!", "UnparsedLine:!2019-02-30!" },
		{ "!2019-02-x!", "UnparsedLine:!2019-02-x UnparsedLine:!" },
		{ "a\\\\b", "ProcessVariable:a Operator:21 ProcessVariable:b" },
		{ "a\\b", "ProcessVariable:a Operator:16 ProcessVariable:b" },
		{ "\"a\\qb\"", "Literal:text(4)a\\qb" },
		{ "\"\\n\\T\\\\\\\"\\x01\\x1f\\xZZ\"", "Literal:text(10)\n\t\\\"\x01\x1f\\xZZ" },
		{ "\"open", "Literal:text(4)open" },
		{ "\"" + Repeat('x', 600) + "\"", "Literal:text(251)" + Repeat('x', 251) + " Operator:0 Literal:text(251)" + Repeat('x', 251) + " Operator:0 Literal:text(98)" + Repeat('x', 98) },
		{ "// note\x1bnext", "Comment: note!2 Comment:next" },
		{ "`old", "Comment:old" },
		{ "${1}", "Parameter:-1 OpenBrace Literal:real 1 CloseBrace" },
		{ "$12", "Parameter:12" },
		{ "$32767", "Parameter:32767" },
		{ "$32768", "UnparsedLine:$32768" }, // 16 bits would wrap it to another parameter
		{ "$65537", "UnparsedLine:$65537" },
		{ "$" + Repeat('1', 31) + "x", "UnparsedLine:$" + Repeat('1', 31) + "x" }, // cut to digits
		{ "$" + Repeat('1', 30) + "x", "LocalVariable:" + Repeat('1', 30) + "x" },
		{ "\n!2019-02-03!", "Literal:date 2019-2-3" }, // blanks before a literal start no word
		{ "\r\x0b.5", "Literal:real 0.5" },
		{ "a\nb", "ProcessVariable:a\nb" }, // inside a word they stay
		{ "1e308", "Literal:real 1e+308" },
		{ "1e309", "UnparsedLine:1e309" }, // no text reads back as infinity
		{ "?99999:59:59?", "Literal:time 359999999" },
		{ "?596523:14:07?", "Literal:time 2147483647" }, // the longest time text written back
		{ "?0596523:14:07?", "UnparsedLine:?0596523:14:07 Literal:time 0" }, // thirteen is too many
		{ "$", "Parameter:0" },
		{ "$my var", "LocalVariable:my var" },
		{ "<>" + Repeat('g', 40), "InterprocessVariable:" + Repeat('g', 31) },
		{ "0x1F", "Literal:long 31h" },
		{ "1.5e+3", "Literal:real 1500" },
		{ "1.2.3", "UnparsedLine:1.2.3" }, // a malformed number, not a variable
		{ "2 3", "UnparsedLine:2 3" },
		{ "0xFFFFFFFF", "Literal:long -1h" },
		{ "0x00000000FFFFFFFF", "Literal:long -1h" },
		{ "0x100000000", "UnparsedLine:0x100000000" }, // more than the literal's 32 bits
		{ "0xFFFFFFFFFFFFFFFFFFFF", "UnparsedLine:0xFFFFFFFFFFFFFFFFFFFF" },
		{ "a ?+ 3", "ProcessVariable:a Operator:22 Literal:real 3" },
		{ "a?? 3", "ProcessVariable:a Operator:24 Literal:real 3" },
		{ "a->", "ProcessVariable:a Dereference" },
		{ "a^|b", "ProcessVariable:a Operator:18 ProcessVariable:b" },
		{ "a>>2<=b", "ProcessVariable:a Operator:20 Literal:real 2 Operator:11 ProcessVariable:b" },
		{ "a*+b*/c", "ProcessVariable:a Operator:14 ProcessVariable:b Operator:15 ProcessVariable:c" },
		{ "\xC2\xA7", "Invalid" },
		{ "\xE2\x80\x98k12;3\xE2\x80\x98", "Constant:ref 12;3" },
		{ "\xE2\x80\x98"
		  "1;2\xE2\x80\x98",
			"PluginCommand:ref 1;2" },
		{ "a\tb", "ProcessVariable:a\tb" },
		{ std::string("a\x01\x01Zb", 5), "ProcessVariable:ab" },
		{ std::string("x\x05y", 3), "ProcessVariable:x\x05y" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Parse(ulmo::VString(std::string_view(c.fText))), c.fTokens) << c.fText;
}

TEST_F(Parser, ObjectNotation)
{
	// The switch has to be on before the first parse below. A dot then starts a member only when a
	// name follows: "a.1" leaves the dot as an unparsed piece, whereas "1.5" is still one number
	// and "1.2.3" is still malformed.
	fDatabase.SetAcceptsDotSyntax(true);
	struct Case {
		std::string fText;
		std::string fTokens;
	};
	const Case cases[] = {
		{ "a.b[1]", "ProcessVariable:a Member:b OpenBracket Literal:real 1 CloseBracket" },
		{ "a.1", "ProcessVariable:a UnparsedLine:. Literal:real 1" },
		{ "$o.name:=1", "LocalVariable:o Member:name Assign Literal:real 1" },
		{ "a.b[[2]]", "ProcessVariable:a Member:b OpenCharIndex Literal:real 2 CloseCharIndex" },
		{ "$c[2]", "LocalVariable:c OpenBracket Literal:real 2 CloseBracket" },
		{ "[Employees]Name", "FieldRef:1.1" },
		{ "[Nothing]x", "UnparsedLine:[Nothing] ProcessVariable:x" },
		{ "1.5", "Literal:real 1.5" },
		{ "1.2.3", "UnparsedLine:1.2.3" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Parse(ulmo::VString(std::string_view(c.fText))), c.fTokens) << c.fText;
}

// The rules that classify a word apply in order; the first that fits decides.
TEST_F(Parser, WordClassificationOrder)
{
	// The default table decides whether a bare word can be a field, and fError is the value Parse
	// returns. The two are checked apart because an unparsed line doesn't imply an error:
	// "[Employees:9]" is unparsed with result 0, "a[b]" with 2 and a name of 40 characters with 3.
	struct Case {
		const char* fWord;
		int16_t fDefaultTable;
		const char* fTokens;
		int32_t fError;
	};
	// In a field reference, table 0 stands for a field written without its table: "alert_show"
	// under default table 2 gives 0.2, and "[Employees]Salary" would give table 1. Numeric
	// suffixes count only with a capital letter and a number above 0, so "name:K12:3" is a
	// constant while "name:k12:3" and "name:K0:3" stay variables. Subfields follow after slashes,
	// as in 0.3/3/1 for three nested names.
	const Case cases[] = {
		{ "alert_show", 2, "FieldRef:0.2", 0 }, // a field of the default table before a command
		{ "alert_show", 0, "Command:41", 0 },
		{ "sql_block_begin", 0, "SqlBegin", 0 },
		{ "sql_block_end  now", 0, "SqlEnd", 0 },
		{ "whatever:C41", 0, "Command:41", 0 },
		{ "whatever:C950", 0, "ProcessVariable:whatever:C950", 0 }, // beyond the command count
		{ "name:K12:3", 0, "Constant:ref 12;3", 0 },
		{ "name:P1:2", 0, "PluginCommand:ref 1;2", 0 },
		{ "name:K0:3", 0, "ProcessVariable:name:K0:3", 0 },
		{ "name:k12:3", 0, "ProcessVariable:name:k12:3", 0 },
		{ "TEXT_LENGTH", 0, "Command:16", 0 },
		{ "Compute total", 0, "MethodCall:Compute total", 0 },
		{ "compute TOTAL", 0, "MethodCall:Compute total", 0 },
		{ "Secret method", 0, "ProcessVariable:Secret method", 0 }, // hidden
		{ "PL_Do thing", 0, "PluginCommand:ref 1;2", 0 },
		{ "end IF", 0, "EndIf", 0 },
		{ ":", 0, "CaseBranch", 0 },
		{ "Pi", 0, "Constant:Pi", 0 },
		{ "Is text", 0, "Constant:ref 12;3", 0 },
		{ "12", 0, "Literal:real 12", 0 },
		{ ".5", 0, "Literal:real 0.5", 0 },
		{ "x1", 0, "ProcessVariable:x1", 0 },
		{ "abcdefghijklmnopqrstuvwxyzabcdefghijklmn", 0, "UnparsedLine:abcdefghijklmnopqrstuvwxyzabcdefghijklmn", 3 },
		{ "[Employees]Name", 0, "FieldRef:1.1", 0 },
		{ "[Employees:1]Salary", 0, "FieldRef:1.2", 0 },
		{ "[Employees]Salary:2", 0, "FieldRef:1.2", 0 },
		{ "[Employees]", 0, "FieldRef:1.0", 0 },
		{ "[Employees:9]", 0, "UnparsedLine:[Employees:9]", 0 },
		{ "[Companies]Nope", 0, "UnparsedLine:[Companies]Nope", 0 },
		{ "a[b]", 0, "UnparsedLine:a[b]", 2 },
		{ "[Employees]Kids'Age", 0, "FieldRef:1.3/2", 0 },
		{ "Kids'Toys'Label", 1, "FieldRef:0.3/3/1", 0 },
		{ "[Employees]Kids'Toys", 0, "UnparsedLine:[Employees]Kids'Toys", 0 }, // ends at a subtable
		{ "[Employees]Name'Age", 0, "UnparsedLine:[Employees]Name'Age", 0 }, // no subtable
	};
	for (const Case& c : cases) {
		// No case expects -1, so a result that was not written would show up as a failure.
		int32_t error = -1;
		EXPECT_EQ(Parse(c.fWord, c.fDefaultTable, &error), c.fTokens) << c.fWord;
		EXPECT_EQ(error, c.fError) << c.fWord;
	}
	// A word of 256 characters or more names nothing but a field or a suffix.
	int32_t error = 0;
	// The word is kept in the token only up to 80 characters, although 300 were typed, and the
	// parse reports 3 as it does for other names that are too long.
	EXPECT_EQ(Parse(ulmo::VString(std::string_view(Repeat('q', 300))), 0, &error), "UnparsedLine:" + Repeat('q', 80));
	EXPECT_EQ(error, 3);
}

TEST_F(Parser, OptionsAndFilters)
{
	// With true as the first argument the parser admits hidden methods as well: "Secret method" is
	// a call here and a variable in WordClassificationOrder.
	CParser all(true, nullptr, false);
	all.Parse(0, "Secret method");
	EXPECT_EQ(DescribeParse(all), "MethodCall:Secret method");
	// The flagged-only option narrows even a parser that accepts every method. A known method
	// without the flag then becomes an unparsed line, not a variable.
	all.SetFlaggedMethodsOnly(true);
	all.Parse(0, "Compute total");
	EXPECT_EQ(DescribeParse(all), "UnparsedLine:Compute total");
	all.Parse(0, "Flagged one");
	EXPECT_EQ(DescribeParse(all), "MethodCall:Flagged one");
	CParser explicitTables(false, nullptr, false);
	// With explicit table numbers a field of the default table carries its real table, so "Salary"
	// gives 1.2 where it would otherwise give 0.2.
	explicitTables.SetExplicitTableNumbers(true);
	explicitTables.Parse(1, "Salary");
	EXPECT_EQ(DescribeParse(explicitTables), "FieldRef:1.2");

	// Refuses command 41, which is alert_show, and every method name, so the parses below show
	// what a refused name turns into and that other commands still pass.
	struct NoAlerts : ACommandEnabler {
		bool IsCommandEnabled(int32_t inCommand) const override { return inCommand != 41; }
		bool IsMethodNameEnabled(const ulmo::VString&) const override { return false; }
	} filter;
	CParser filtered(false, nullptr, false);
	filtered.Parse(0, "alert_show(text_length(\"a\"))", false, &filter);
	// Only the refused name is unparsed. The parse goes on behind it and still recognizes
	// text_length as command 16 with its argument.
	EXPECT_EQ(DescribeParse(filtered), "UnparsedLine:alert_show OpenParen Command:16 OpenParen Literal:text(1)a CloseParen CloseParen");
	EXPECT_EQ(filtered.Parse(0, "Compute total", false, &filter), 3);
	EXPECT_EQ(DescribeParse(filtered), "UnparsedLine:Compute total");
	// A plugin command is turned away under this filter too, although its IsCommandEnabled refuses
	// nothing but command 41.
	filtered.Parse(0, "PL_Do thing", false, &filter);
	EXPECT_EQ(DescribeParse(filtered), "UnparsedLine:PL_Do thing");
}

// A name of nothing known before "(" is a call of a method made later, found by name when it
// runs; without parentheses it stays a variable. Parsers that admit only some methods keep it
// a variable.
TEST_F(Parser, ANameOfNothingBeforeParenthesesCallsAMethodByName)
{
	struct AllMethods : ACommandEnabler {
		bool IsCommandEnabled(int32_t) const override { return true; }
		bool IsMethodNameEnabled(const ulmo::VString&) const override { return true; }
	} all;
	struct NoMethods : ACommandEnabler {
		bool IsCommandEnabled(int32_t) const override { return true; }
		bool IsMethodNameEnabled(const ulmo::VString&) const override { return false; }
	} none;
	struct Case {
		const char* fText;
		bool fAcceptEveryMethod;
		bool fFlaggedOnly;
		const ACommandEnabler* fFilter;
		const char* fTokens;
	};
	// The cases change one condition at a time from "Later(1)", which is a call. It needs an
	// opening parenthesis directly after the name, a parser that accepts every method, no
	// flagged-only option, and a filter that is null or enables the method name. A brace or an
	// operator in between leaves a variable.
	const Case cases[] = {
		{ "Later(1)", true, false, nullptr, "MethodCall:Later OpenParen Literal:real 1 CloseParen" },
		{ "$x:=Made later (1;2)", true, false, nullptr, "LocalVariable:x Assign MethodCall:Made later OpenParen Literal:real 1 Semicolon Literal:real 2 CloseParen" },
		{ "Later()", true, false, &all, "MethodCall:Later OpenParen CloseParen" },
		{ "Later", true, false, nullptr, "ProcessVariable:Later" },
		{ "Later{1}", true, false, nullptr, "ProcessVariable:Later OpenBrace Literal:real 1 CloseBrace" },
		{ "Later+(1)", true, false, nullptr, "ProcessVariable:Later Operator:0 OpenParen Literal:real 1 CloseParen" },
		{ "Later(1)", false, false, nullptr, "ProcessVariable:Later OpenParen Literal:real 1 CloseParen" },
		{ "Secret method(1)", false, false, nullptr, "ProcessVariable:Secret method OpenParen Literal:real 1 CloseParen" },
		{ "Later(1)", true, true, nullptr, "ProcessVariable:Later OpenParen Literal:real 1 CloseParen" },
		{ "Later(1)", true, false, &none, "ProcessVariable:Later OpenParen Literal:real 1 CloseParen" },
	};
	for (const Case& c : cases) {
		CParser parser(c.fAcceptEveryMethod, nullptr, false);
		parser.SetFlaggedMethodsOnly(c.fFlaggedOnly);
		// The result is 0 for both outcomes, since a name that stays a variable is not an error.
		EXPECT_EQ(parser.Parse(0, c.fText, false, c.fFilter), 0) << c.fText;
		EXPECT_EQ(DescribeParse(parser), c.fTokens) << c.fText << (c.fAcceptEveryMethod ? "" : ", some methods");
	}
}

TEST_F(Parser, TokenArrayAndQueries)
{
	CParser parser(false, nullptr, false);
	// Empty text is valid input: no error, no tokens, TokenEnd as the first kind and no change of
	// indentation. The SQL parser differs and makes one empty token.
	EXPECT_EQ(parser.Parse(0, ""), 0);
	EXPECT_EQ(parser.GetTokenCount(), 0);
	EXPECT_EQ(parser.GetFirstTokenKind(), TokenEnd);
	EXPECT_EQ(parser.GetIndentChange(false), 0);

	// Blanks after a word belong to its token: "a" starts at 0 and ends at 3, where ":=" starts,
	// while its trimmed end is 1. The tab is echoed as a blank.
	parser.Parse(0, "a  :=\tb ");
	EXPECT_EQ(parser.GetEchoedText().ToUTF8(), "a  := b ");
	ASSERT_EQ(parser.GetTokenCount(), 3);
	EXPECT_EQ(parser.GetToken(0)->fStart, 0);
	EXPECT_EQ(parser.GetToken(0)->fEnd, 3);
	EXPECT_EQ(parser.GetToken(0)->fTrimmedEnd, 1);
	EXPECT_EQ(parser.GetToken(1)->fStart, 3);
	// The flag decides whether a token starting exactly at the position counts. At 3 the strict
	// search finds token 0 and the inclusive one finds token 1; nothing starts before 0, so that
	// search gives -1.
	EXPECT_EQ(parser.FindTokenBefore(3, false), 0);
	EXPECT_EQ(parser.FindTokenBefore(3, true), 1);
	EXPECT_EQ(parser.FindTokenBefore(0, false), -1);
	EXPECT_EQ(parser.GetToken(3), nullptr);

	// fItself moves the line from the level the previous line left, and fAfter is counted from the
	// line's own new level. A "Case of" at level 0 leaves level 2, a branch steps back to 1 and
	// leaves 2 again for its body, and "End case" goes from 2 back to 0.
	struct Case {
		const char* fLine;
		bool fOpens;
		int32_t fItself;
		int32_t fAfter;
	};
	const Case cases[] = {
		{ "If (a)", true, 0, 1 },
		{ "Else", true, -1, 1 },
		{ "End if", false, -1, 0 },
		{ "Case of", true, 0, 2 },
		{ ": (a)", true, -1, 1 },
		{ "End case", false, -2, 0 },
		{ "Use (a)", false, 0, 0 },
		{ "sql_block_begin", true, 0, 1 },
		{ "sql_block_end", false, -1, 0 },
		{ "a:=1", false, 0, 0 },
	};
	// One parser serves all lines, so each Parse must replace the tokens of the line before.
	for (const Case& c : cases) {
		parser.Parse(0, c.fLine);
		EXPECT_EQ(parser.OpensBlock(), c.fOpens) << c.fLine;
		EXPECT_EQ(parser.GetIndentChange(true), c.fItself) << c.fLine;
		EXPECT_EQ(parser.GetIndentChange(false), c.fAfter) << c.fLine;
	}
}

TEST_F(Parser, SwappedAssignmentAndSingleWords)
{
	CParser parser(false, nullptr, false);
	parser.Parse(0, "$a:=$b+1  // keep");
	// The string is filled beforehand so that the second half can show the function leaves it
	// untouched when there is nothing to swap.
	ulmo::VString swapped("unchanged");
	parser.GetSwappedAssignmentText(swapped);
	EXPECT_EQ(swapped.ToUTF8(), "$b+1:=$a  // keep");
	// An assignment with no left side can't be swapped. In the first line only the two sides trade
	// places, and the comment with its blanks stays at the end.
	parser.Parse(0, ":=$b");
	swapped = "unchanged";
	parser.GetSwappedAssignmentText(swapped);
	EXPECT_EQ(swapped.ToUTF8(), "unchanged");

	// Blanks and some punctuation are allowed in a single word. Operators, parentheses, table
	// brackets and empty text are not.
	EXPECT_TRUE(IsSingleWordText("my var"));
	EXPECT_TRUE(IsSingleWordText("Name.of, this!"));
	EXPECT_FALSE(IsSingleWordText("[Employees]Name"));
	EXPECT_FALSE(IsSingleWordText(""));
	EXPECT_FALSE(IsSingleWordText("a+b"));
	EXPECT_FALSE(IsSingleWordText("(a)"));
	EXPECT_FALSE(IsSingleWordText("->a"));
	EXPECT_FALSE(IsSingleWordText("a:=b"));
}

TEST_F(Parser, SqlParserLines)
{
	// The closing keyword is found after leading blanks, and the words behind it are dropped.
	// Another line is kept whole as one SQL text token, quotes and slashes included, and an empty
	// line still gives a token.
	CSQLParser sql(false, nullptr);
	sql.Parse(0, "  sql_block_end and more");
	EXPECT_EQ(DescribeParse(sql), "SqlEnd");
	sql.Parse(0, "SELECT \"x\" // not a comment");
	EXPECT_EQ(DescribeParse(sql), "SqlText:SELECT \"x\" // not a comment");
	sql.Parse(0, "");
	EXPECT_EQ(DescribeParse(sql), "SqlText:");
}

// Rendered text parses back to the same tokens, for one line of every statement form.
TEST_F(Parser, TextTokensTextTokens)
{
	// The lines are parsed with default table 1, which makes bare names such as Salary and Kids
	// fields. The line with "\xA7" is split in two literals because "b" is a hex digit and would
	// be read into the escape.
	const char* const lines[] = {
		"a:=b",
		"$x:=[Employees]Salary*1.05+Salary",
		"If ((a=1) & (b#2))",
		"Else",
		"End if",
		"Case of",
		": ($a>0)",
		"End case",
		"While ($i<=10)",
		"End while",
		"Repeat",
		"Until ($i=0)",
		"For ($i;1;10)",
		"End for",
		"For each ($e;$c)",
		"End for each",
		"Use ($s)",
		"End Use",
		"alert_show(\"tab\there\";\"q\\\"uote\")",
		"$t:=\"\\x01\\x1b\x7f\"",
		"$d:=!2019-02-03!",
		"$h:=?01:02:03?",
		"$m:=0xFF ?? 3",
		"$p:=->$x",
		"$p->:=1",
		"Compute total (1;$2)",
		"PL_Do thing",
		"$c:=Pi+Is text",
		"<>g:=$1",
		"x:=1  ///triple",
		"$v:=Kids'Age",
		"\xE2\x80\x98k99;4\xE2\x80\x98",
		"$z:=1e+100",
		"$z:=0.1",
		("a\xC2\xA7"
		 "b"),
		"[Employees]Kids'Toys'Label:=\"x\"",
		// Tokens whose texts would run together when written side by side.
		"a:=b* /c",
		"x< >y",
		"a<\t<=b",
		"a-\t>b",
		"a/ /b",
		"$p->x y",
		"a\\",
		"[ [[1]]",
		"$q:=Kids'Age'Kids'Age",
	};
	for (const char* line : lines) {
		CParser first(false, nullptr, false);
		first.Parse(1, line);
		ulmo::VString rendered;
		first.RenderTokens(rendered, true);
		CParser second(false, nullptr, false);
		second.Parse(1, rendered);
		EXPECT_EQ(DescribeParse(second), DescribeParse(first)) << line << " -> " << rendered.ToUTF8();
	}
	// Turned on only now, so the lines above are read without this switch. The lines below put
	// dots next to members, numbers, operators and dereferences, where a lost or added blank could
	// change what the dot means.
	fDatabase.SetAcceptsDotSyntax(true);
	for (const char* line : { "$o.a.b[1]:=$p->name", "!2019-02-03!->.m", "a.b.c[[2]]", "x:=# .\ttext_length", "1.5.6`x" }) {
		CParser first(false, nullptr, false);
		first.Parse(1, line);
		ulmo::VString rendered;
		first.RenderTokens(rendered, true);
		CParser second(false, nullptr, false);
		second.Parse(1, rendered);
		EXPECT_EQ(DescribeParse(second), DescribeParse(first)) << line << " -> " << rendered.ToUTF8();
	}
}
