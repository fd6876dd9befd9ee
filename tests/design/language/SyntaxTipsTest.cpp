// The syntax tips of a typed word: tables and fields by their bracketed designation, commands,
// visible project methods, plug-in commands (not the obsolete ones of plug-in 12000), keywords; three names enough without the all flag, a lone table without its bracket, one
// tip per insert text, nothing for comments and texts; the word before a cursor, a cursor past
// the line's end taken as its end.

#include "design/language/SyntaxTips.h"

#include "design/language/CatalogueQueries.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

class SyntaxTips : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string grammar = "T <== text_upper : 1 : T\rT <== text_lower : 1 : T\rElse : 1\rL <== text_length : 1 : T\r";
		for (int32_t n = 5; n < kSQLBlockEndCommand; ++n)
			grammar += "\r";
		grammar += "sql_end : 2\r";
		ASSERT_TRUE(fCatalog.LoadGrammarText(VString(grammar.c_str()), nullptr));
		ASSERT_TRUE(fCatalog.SetKeywords(VLegacyLanguage::GetEnglishKeywords()));
		int16_t table = 0;
		for (const char* name : { "Customers", "CustomerTypes", "Invoices", "Tab1", "Tab2", "Tab3", "Tab4", "Tab5" })
			fDatabase.AddTable(++table, VString(name));
		fDatabase.AddField(1, 1, VString("Name"));
		fDatabase.AddField(1, 2, VString("Number"));
		fDatabase.AddField(1, 3, VString("City"));
		fDatabase.AddField(3, 1, VString("Total"));
		fDatabase.AddMethod(VString("Order_total"));
		fDatabase.AddMethod(VString("Order_hidden"), false);
		fDatabase.AddPluginCommand(3, 1, VString("Chart_draw"));
		fDatabase.AddPluginCommand(12000, 1, VString("KV Open window"));
		fDatabase.AddPluginCommand(12000, 2, VString("KV Read"));
		fDatabase.AddPluginCommand(12000, 3, VString("KV Write"));
		fDatabase.AddPluginCommand(4, 1, VString("KV Other"));
	}
	// Insert texts (display texts when they differ, after a "|").
	std::vector<std::string> Tips(const char* inWord, bool inAll = false, int16_t inDefaultTable = 0, bool inSQL = false)
	{
		bool valueExpected = true;
		std::vector<std::string> texts;
		for (const CTipInfo& tip : GetTipsForLine(fCatalog, &fDatabase, VString(inWord), VString(inWord), inDefaultTable, valueExpected, inSQL, inAll)) {
			std::string text = tip.GetInsertText().ToUTF8();
			if (tip.GetDisplayText() != tip.GetInsertText())
				text += "|" + tip.GetDisplayText().ToUTF8();
			texts.push_back(text);
		}
		EXPECT_FALSE(valueExpected);
		return texts;
	}

	VLegacyLanguage fCatalog;
	VListCodeDatabase fDatabase;
};

using Texts = std::vector<std::string>;

} // namespace

TEST_F(SyntaxTips, NamesOfTheWord)
{
	struct Case {
		const char* fWord;
		bool fAll;
		Texts fTips;
	};
	const Case cases[] = {
		{ "[Cust", false, { "[Customers]", "[CustomerTypes]" } }, // in the collator's order
		{ "[Customers]N", false, { "[Customers]Name", "[Customers]Number" } },
		{ "[Customers]", false, { "[Customers]City", "[Customers]Name", "[Customers]Number" } }, // any field
		{ "Inv", false, { "Invoices]|[Invoices]" } }, // the bracket is typed already
		{ "Tab", false, { "[Tab1]", "[Tab2]", "[Tab3]" } }, // enough: the later sources not asked
		{ "Tab", true, { "[Tab1]", "[Tab2]", "[Tab3]", "[Tab4]", "[Tab5]" } },
		{ "text_", false, { "text_length", "text_lower", "text_upper" } },
		{ "Els", false, { "Else" } }, // the command and the keyword of one text
		{ "Order", false, { "Order_total" } }, // a hidden method is not proposed
		{ "Chart", false, { "Chart_draw" } },
		{ "KV", true, { "KV Other", "KV Write" } }, // plug-in 12000's "KV O" and "KV R" left out
		{ "zzz", false, {} },
		{ "// Cust", false, {} },
		{ "`Cust", false, {} },
		{ "\"Cust", false, {} },
		{ "", false, {} },
	};
	for (const Case& test : cases)
		EXPECT_EQ(Tips(test.fWord, test.fAll), test.fTips) << test.fWord;
}

TEST_F(SyntaxTips, DefaultTableAndSQLBlock)
{
	EXPECT_EQ(Tips("Ci", false, 1), Texts{ "City" }) << "the default table's fields";
	EXPECT_EQ(Tips("Ci", false, 0), Texts{});
	EXPECT_EQ(Tips("s", true, 0, true), Texts{ "sql_end" });
	EXPECT_EQ(Tips("text", true, 0, true), Texts{}) << "only the block's end in an SQL block";
}

TEST(SyntaxTipsWord, BeforeTheCursor)
{
	struct Case {
		const char* fLine;
		sLONG fColumn;
		const char* fWord;
	};
	const Case cases[] = {
		{ "a:=text_le", 10, "text_le" },
		{ "a:=text_le", 6, "tex" },
		{ "a:=text_le", 100, "text_le" }, // past the end: the end
		{ "a:=text_le", -3, "" },
		{ "ALL RECORDS([Cust", 17, "[Cust" },
		{ "x:=[Customer Types]Na", 21, "[Customer Types]Na" },
		{ "x:=[Customer Ty", 15, "[Customer Ty" },
		{ "  // [Cust", 10, "// [Cust" },
		{ "a:=\"Cu", 6, "\"Cu" },
		{ "", 5, "" },
	};
	for (const Case& test : cases)
		EXPECT_EQ(GetWordBeforeCursor(VString(test.fLine), test.fColumn).ToUTF8(), test.fWord) << test.fLine << " @" << test.fColumn;
}
