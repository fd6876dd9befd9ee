// The check of a parsed line: the first message that applies (an unparsed word, then a keyword
// out of place, before an unpaired parenthesis; closings before openings reported even when the counts end equal),
// and the command in effect at the cursor.

#include "design/language/LineChecks.h"

#include "language/parser/CParser.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

class LineChecks : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fCatalog.LoadGrammarText(VString("L <== text_length : 1 : T\rT <== text_upper : 1 : T\r"), nullptr));
		ASSERT_TRUE(fCatalog.SetKeywords(VLegacyLanguage::GetEnglishKeywords()));
		fCatalog.BuildThemes();
	}
	VLineCheck Check(const char* inLine, int32_t inCursor = 0)
	{
		CParser parser(true, &fDatabase, false, &fCatalog);
		parser.Parse(0, VString(inLine));
		return CheckParsedLine(parser, inCursor);
	}
	VLegacyLanguage fCatalog;
	VListCodeDatabase fDatabase;
};

} // namespace

TEST_F(LineChecks, Messages)
{
	struct Case {
		const char* fLine;
		sLONG fMessage;
	};
	const Case cases[] = {
		{ "))((", 3 }, // the closings came first
		{ "$n:=text_length(\"abc\"", 4 },
		{ "$n:=text_length(\"abc\")", 0 },
		{ "$a:={1}}", 1 },
		{ "$a:={{1}", 2 },
		{ "$a:=1 )) If", 12 }, // a keyword after a token, before the parentheses
		{ "Else", 0 },
		{ "$a:=1 If", 8 }, // a word the parser left as it was
		{ "$a:=1 If ((", 8 }, // before the parentheses too
		{ "", 0 },
	};
	for (const Case& test : cases)
		EXPECT_EQ(Check(test.fLine).fMessage, test.fMessage) << test.fLine;
	EXPECT_FALSE(GetLineCheckText(3).IsEmpty());
	EXPECT_TRUE(GetLineCheckText(0).IsEmpty());
}

TEST_F(LineChecks, CommandAtTheCursor)
{
	// Inside the parentheses: the command they belong to; after them, none; no cursor, none.
	EXPECT_EQ(Check("$n:=text_length(\"abc\"", 18).fCommand, 1);
	EXPECT_EQ(Check("$n:=text_length(text_upper(\"a\")", 20).fCommand, 1) << "the last token open at the cursor decides";
	EXPECT_EQ(Check("$n:=text_length(\"abc\")+1", 24).fCommand, 0);
	EXPECT_EQ(Check("$n:=text_length(\"abc\"", 0).fCommand, 0);
}
