/*
 * Checks the way back from tokens to source text. Formulas are either built token by token, which
 * reaches states that typed text would hardly give, or parsed from a line and rendered again. The
 * tests cover escapes, spacing, long comments, continued lines, numeric reference suffixes and
 * names that no longer resolve, and at the end the style number given to each kind of token.
 */
#include "CodeTestSupport.h"

#include "language/parser/CTokens2Text.h"

namespace {

class Renderer : public CodeTest {
protected:
	std::string Render(const VQzFormulaBuilder& inBuilder, int16_t inDefaultTable = 0, bool inReferences = false,
		bool inContinuations = false, const char* inIndent = "")
	{
		// The handle belongs to this helper. It is disposed only after GetText, as the renderer
		// was built on it.
		MemHandle h = inBuilder.MakeFormulaHandle();
		CTokens2Text renderer(h, inDefaultTable, inReferences, inContinuations);
		renderer.SetIndentation(inIndent);
		ulmo::VString text;
		renderer.GetText(text);
		DisposeMemHandle(h);
		return text.ToUTF8();
	}
	// Goes through the parser's own RenderTokens, so it covers parsing and rendering together,
	// unlike Render, which starts from built tokens.
	std::string RenderLine(const char* inLine, int16_t inDefaultTable = 0, bool inReferences = false)
	{
		CParser parser(false, nullptr, false);
		parser.Parse(inDefaultTable, inLine);
		ulmo::VString text;
		parser.RenderTokens(text, true, inReferences);
		return text.ToUTF8();
	}
};

} // namespace

TEST_F(Renderer, EdgeCases)
{
	// A formula without tokens still yields its indentation.
	VQzFormulaBuilder none;
	EXPECT_EQ(Render(none, 0, false, false, "\t\t"), "\t\t");

	VQzFormulaBuilder comment;
	comment.AppendCommentToken("just a note");
	EXPECT_EQ(Render(comment), "  //just a note");
	// A comment ending in a backslash gets a blank behind it. A backslash right before a line
	// break is how ContinuedStatements below sees a statement carried on.
	VQzFormulaBuilder backslash;
	backslash.AppendCommentToken("ends with \\");
	EXPECT_EQ(Render(backslash), "  //ends with \\ ");

	// A command without a name is written as its numeric suffix alone, and command 0 writes
	// nothing.
	VQzFormulaBuilder unnamed;
	unnamed.AppendCommandToken(500);
	unnamed.AppendCommandToken(0);
	EXPECT_EQ(Render(unnamed), ":C500");

	VQzFormulaBuilder literal;
	literal.AppendTextLiteral(ulmo::VString(u"a\r\"b\u0007"));
	EXPECT_EQ(Render(literal), "\"a\\r\\\"b\\x07\"");

	// 255 control characters are written whole (4 units each), never cut.
	ulmo::VString controls;
	controls.AppendUniCharRepeat(0x1F, 255);
	VQzFormulaBuilder many;
	many.AppendTextLiteral(controls);
	std::string rendered = Render(many);
	EXPECT_EQ(rendered.size(), 2u + 255 * 4);
	CParser back(false, nullptr, false);
	back.Parse(0, ulmo::VString(std::string_view(rendered)));
	ASSERT_EQ(back.GetTokenCount(), 3); // 251 and 4 characters joined by "+"
	EXPECT_EQ(back.GetToken(0)->fToken.fBytes[4], 251);

	VQzFormulaBuilder until;
	until.AppendSimpleToken(TokenCloseParen);
	until.AppendSimpleToken(TokenUntil);
	EXPECT_EQ(Render(until), ") Until ");

	// After "->" a member is written bare when an operand precedes, as the lexer reads it back.
	VQzFormulaBuilder member;
	// A Pascal string: the length byte 1, then the single character.
	const uBYTE name[] = { 1, 'p' };
	member.AppendVariableReference(0, name, -1, -1);
	member.AppendSimpleToken(TokenDereference);
	member.AppendMemberToken("name");
	member.AppendMemberToken("size");
	EXPECT_EQ(Render(member), "$p->name.size");
	VQzFormulaBuilder alone;
	alone.AppendSimpleToken(TokenDereference);
	alone.AppendMemberToken("name");
	EXPECT_EQ(Render(alone), "->.name");
}

// The text a line renders to reads back to tokens that render to that same text.
TEST_F(Renderer, RenderedLinesReadBackToThemselves)
{
	// Comments are cut into pieces of 251 bytes. With 249 x's the first piece takes two of the
	// three backslashes and the next piece starts with the third; with 250 x's the cut falls
	// between the two.
	const std::string lines[] = {
		"a:=1  // two\\\x1b\\pieces",
		"  //" + std::string(249, 'x') + "\\\\\\yy", // backslashes across the 251-byte cut
		"  //" + std::string(250, 'x') + "\\\\" + std::string(300, 'z'),
		"\x0c!2019-02-03!",
		"$1+$2",
	};
	for (const std::string& line : lines) {
		std::string once = RenderLine(line.c_str());
		// The second rendering is compared with the first, not with the typed line, because the
		// first may already have normalized blanks.
		EXPECT_EQ(RenderLine(once.c_str()), once) << line;
	}
	// Comment pieces join as typed: no blank between "\\" and "\\", none after a piece's "\\".
	EXPECT_EQ(RenderLine("// a\\\x1b\\b"), "  // a\\\\b");
}

TEST_F(Renderer, ContinuedStatements)
{
	CParser parser(false, nullptr, false);
	parser.Parse(0, "$b:=$a+2");
	// Tokens count from 0, so 3 is the "+" and the break comes after it. The mark is set before
	// the handle is made, and the renderers below read it from there.
	parser.MarkLineBreaks({ 3 });
	MemHandle h = parser.MakeFormulaHandle();
	CTokens2Text plain(h, 0, false, false);
	ulmo::VString text;
	plain.GetText(text);
	EXPECT_EQ(text.ToUTF8(), "$b:=$a+2");
	// The same handle shows its break only when the last argument is true. The continued line is
	// indented one tab deeper than the statement.
	CTokens2Text continued(h, 0, false, true);
	continued.SetIndentation("\t");
	continued.GetText(text);
	EXPECT_EQ(text.ToUTF8(), "\t$b:=$a+\\\r\t\t2");
	DisposeMemHandle(h);
}

TEST_F(Renderer, References)
{
	EXPECT_EQ(RenderLine("[Companies]Name"), "[Companies]Name");
	EXPECT_EQ(RenderLine("[Companies]Name", 0, true), "[Companies:2]Name:1");
	EXPECT_EQ(RenderLine("Salary", 1, true), "Salary:2");
	EXPECT_EQ(RenderLine("[Employees]", 0, true), "[Employees:1]");
	EXPECT_EQ(RenderLine("text_length", 0, true), "text_length:C16");
	EXPECT_EQ(RenderLine("Is text", 0, true), "Is text:K12:3");
	EXPECT_EQ(RenderLine("PL_Do thing", 0, true), "PL_Do thing:P1:2 ");
	EXPECT_EQ(RenderLine("[Employees]Kids'Toys'Label"), "[Employees]Kids'Toys'Label");
	EXPECT_EQ(RenderLine("Kids'Age", 1), "Kids'Age");
	// Names that no longer exist.
	VQzFormulaBuilder gone;
	// An unknown table writes nothing, and an unknown field leaves just its table. The constant
	// falls back to its numeric form, which the lexer can read.
	gone.AppendTableToken(7, 1);
	gone.AppendTableToken(1, 9);
	TokenRecord constant;
	MakeBinaryConstantToken(1200, 7, constant);
	gone.AppendToken(constant);
	EXPECT_EQ(Render(gone), "[Employees]\xE2\x80\x98k1200;7\xE2\x80\x98");
}

TEST_F(Renderer, TokenStyles)
{
	CParser parser(false, nullptr, false);
	parser.Parse(1, "Salary+[Companies]+text_length+Compute total +x+$l+$1+<>i+Pi+PL_Do thing +a[b");
	std::vector<int32_t> styles;
	for (int32_t i = 0; i < parser.GetTokenCount(); ++i) {
		const CToken* t = parser.GetToken(i);
		// The style can depend on the following token, as the member checks below show. Behind the
		// last token GetToken gives null, which is passed on as no successor.
		const CToken* next = parser.GetToken(i + 1);
		int32_t style = GetTokenStyle(t->fToken, next ? &next->fToken : nullptr, nullptr);
		// Operators only separate the samples, so leaving them out gives one style per name, in
		// the order of the line.
		if (t->fToken.Kind() != TokenOperator)
			styles.push_back(style);
	}
	EXPECT_EQ(styles, (std::vector<int32_t>{ 1, 2, 5, 4, 3, 10, 11, 12, 13, 7, 8 }));
	TokenRecord member(TokenMember), open(TokenOpenParen);
	// A member directly before an opening parenthesis has a style of its own, 16 instead of 15.
	EXPECT_EQ(GetTokenStyle(member, &open, nullptr), 16);
	EXPECT_EQ(GetTokenStyle(member, nullptr, nullptr), 15);
	TokenRecord keyword(TokenForEach), comment(TokenComment), sql(TokenSqlText), unparsed(TokenUnparsedLine);
	EXPECT_EQ(GetTokenStyle(keyword, nullptr, nullptr), 6);
	EXPECT_EQ(GetTokenStyle(comment, nullptr, nullptr), 9);
	EXPECT_EQ(GetTokenStyle(sql, nullptr, nullptr), 14);
	EXPECT_EQ(GetTokenStyle(unparsed, nullptr, nullptr), 8);
}
