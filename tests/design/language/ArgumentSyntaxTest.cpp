// The syntax of the argument at a cursor: the frame of the innermost open parenthesis (an
// omitted leading "*" or table skipped, a result compared with "=" as argument 0), the tables
// of a table argument and the operators of an operator argument as choices, and those choices
// as the tips of the line; a command's syntax text from its items.

#include "design/language/ArgumentSyntax.h"

#include "design/language/SyntaxTips.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

class ArgumentSyntax : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* grammar = "L <== text_length : 1 : a\r"
							  "table_all_records : 12 : F\r"
							  "selection_sort : 12 : *' ; f ; > | <\r"
							  "j <== push : 1 : E ; { E }\r"
							  "current_user : 1\r";
		ASSERT_TRUE(fCatalog.LoadGrammarText(VString(grammar), nullptr));
		ASSERT_TRUE(fCatalog.SetKeywords(VLegacyLanguage::GetEnglishKeywords()));
		fCatalog.BuildThemes();
		fDatabase.AddTable(1, VString("Customers"));
		fDatabase.AddTable(2, VString("Invoices"));
		fDatabase.AddField(1, 1, VString("Name"));
	}
	VLegacyLanguage fCatalog;
	VListCodeDatabase fDatabase;
};

} // namespace

TEST_F(ArgumentSyntax, TheArgumentAtTheCursor)
{
	struct Case {
		const char* fLine;
		bool fValueExpected;
		int32_t fCommand;
		int32_t fArgument;
		const char* fChoices;
	};
	const Case cases[] = {
		{ "$n:=text_length(", true, 1, 1, "" }, // a text has no choices
		{ "table_all_records(", true, 2, 1, "[Customers]|[Invoices]" },
		// The "*" left out: the first argument typed is the table.
		{ "selection_sort(", true, 3, 2, "[Customers]|[Invoices]" },
		{ "selection_sort(*;", true, 3, 2, "[Customers]|[Invoices]" },
		{ "selection_sort(*;[Customers];", true, 3, 3, ">|<" },
		{ "selection_sort(*;[Customers];>;", true, 3, 4, "" }, // past the last argument
		{ "table_all_records([Customers])", false, 0, 0, "" },
		{ "$n:=text_length(\"ab\")=", true, 1, 0, "" }, // the result compared
		{ "$n:=push(1;2;3;", true, 4, 4, "" },
		{ "ta", false, 0, 0, "" }, // too short to parse
	};
	for (const Case& test : cases) {
		const VSyntaxAtCursor syntax = GetSyntaxAtCursor(fCatalog, VString(test.fLine), 0, &fDatabase);
		EXPECT_EQ(syntax.fValueExpected, test.fValueExpected) << test.fLine;
		EXPECT_EQ(syntax.fCommand, test.fCommand) << test.fLine;
		EXPECT_EQ(syntax.fArgument, test.fArgument) << test.fLine;
		EXPECT_EQ(syntax.fText.ToUTF8(), test.fChoices) << test.fLine;
	}
}

TEST_F(ArgumentSyntax, ChoicesBecomeTheLinesTips)
{
	struct Case {
		const char* fLine;
		std::vector<std::string> fTips; // insert text and kind
	};
	const Case cases[] = {
		{ "selection_sort(*;[Customers];", { "< 13", "> 13" } },
		{ "table_all_records(", { "[Customers] 2", "[Invoices] 2" } },
		// No choices where a value goes: the word's own tips, none for no word.
		{ "$n:=text_length(", {} },
	};
	for (const Case& test : cases) {
		bool valueExpected = false;
		std::vector<std::string> tips;
		for (const CTipInfo& tip : GetTipsForLine(fCatalog, &fDatabase, VString(), VString(test.fLine), 0, valueExpected, false, false))
			tips.push_back(tip.GetInsertText().ToUTF8() + " " + std::to_string(tip.GetKind()));
		EXPECT_EQ(tips, test.fTips) << test.fLine;
		EXPECT_TRUE(valueExpected) << test.fLine;
	}
	// A word after a closed call is completed as a name again.
	bool valueExpected = true;
	const CTipInfoArray tips = GetTipsForLine(fCatalog, &fDatabase, VString("Cust"), VString("table_all_records([Invoices]) Cust"), 0, valueExpected, false, false);
	ASSERT_EQ(tips.size(), 1u);
	EXPECT_EQ(tips[0].GetInsertText().ToUTF8(), "Customers]");
}

TEST_F(ArgumentSyntax, CommandSyntaxTexts)
{
	const std::pair<int32_t, const char*> texts[] = {
		{ 1, "text_length ( text )" },
		{ 2, "table_all_records ( table or field )" },
		{ 3, "selection_sort ( *' ; table ; > | < )" },
		{ 4, "push ( value ; { value } )" },
		{ 5, "current_user" },
		{ 6, "" },
		{ 0, "" },
	};
	for (auto [command, text] : texts)
		EXPECT_EQ(GetCommandSyntaxText(fCatalog, command).ToUTF8(), text) << command;
	EXPECT_EQ(GetCommandSyntaxText(fCatalog, 1, true).ToUTF8(), "(1) text_length ( text )");
}
