// The built-in self-test suite: what a running application needs of its shared files and its
// libraries (the grammar, the localized texts, the fonts, collation, JSON), run by googletest
// with the argument list the language hands over. Only the entry is exported.

#include "language/parser/ILanguageCatalog.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VCollator.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONWriter.h"
#include "platform/paint/VFont.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace ulmo;

namespace {

std::u16string_view Units(const char16_t* inText) { return std::u16string_view(inText); }

TEST(SharedGrammar, CommandsHaveTheirLineNumbers)
{
	ILanguageCatalog* catalog = GetProgramLanguageCatalog();
	ASSERT_NE(catalog, nullptr);
	EXPECT_EQ(catalog->FindCommandNumber(VString("text_length")), 16);
	EXPECT_EQ(catalog->FindCommandNumber(VString("text_wrap")), 1149);
	EXPECT_LE(catalog->FindCommandNumber(VString("no such command")), 0);
}

TEST(SharedLocalization, ListTextsComeFromTheXliffFiles)
{
	VString text;
	ASSERT_TRUE(GetListStringOrId(13, 12, text));
	EXPECT_EQ(text.ToUTF8(), "Help for ");
}

TEST(SharedFonts, TheConfiguredFontsMeasure)
{
	EXPECT_EQ(GetFontConfigurationStatus(), VE_OK);
	EXPECT_FALSE(VFont::GetFamilyNames().empty());
	VFont font = VFont::RetainStdFont(12);
	const double one = font.GetTextWidth(VString("m"));
	EXPECT_GT(one, 0);
	EXPECT_GT(font.GetTextWidth(VString("mm")), one);
}

TEST(SharedCollation, CaseAndAccentsOrderAsTheDialectSays)
{
	VCollator collator(DC_ENGLISH_US);
	EXPECT_EQ(collator.CompareString(Units(u"abc"), Units(u"ABC"), false), CR_EQUAL);
	EXPECT_NE(collator.CompareString(Units(u"été"), Units(u"ete"), true), CR_EQUAL);
	EXPECT_EQ(collator.CompareString(Units(u"a"), Units(u"B"), false), CR_SMALLER);
	VCollator swedish(DC_SWEDISH);
	EXPECT_EQ(swedish.CompareString(Units(u"ö"), Units(u"z"), false), CR_BIGGER);
}

TEST(SharedJson, TextsComeBackAsTheyWent)
{
	for (std::string_view text : { R"({"a":1,"b":[true,null,"x\u00e9"],"c":{"d":-2.5}})", R"([])", R"("\ud83d\ude00")" }) {
		VJSONValue value;
		ASSERT_EQ(VJSONImporter::ParseUTF8(text, value), VE_OK) << text;
		VString written;
		ASSERT_EQ(VJSONWriter().StringifyValue(value, written), VE_OK);
		VJSONValue again;
		ASSERT_EQ(VJSONImporter::ParseString(written, again), VE_OK) << written.ToUTF8();
		VString rewritten;
		ASSERT_EQ(VJSONWriter().StringifyValue(again, rewritten), VE_OK);
		EXPECT_EQ(written.ToUTF8(), rewritten.ToUTF8());
	}
}

} // namespace

// The suite with googletest's arguments; 0 when every selected test passed.
extern "C" __attribute__((visibility("default"))) int QzRunSelfTests(int inCount, char** inArguments)
{
	testing::InitGoogleTest(&inCount, inArguments);
	return RUN_ALL_TESTS();
}
