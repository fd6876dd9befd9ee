// The program's registration tables over the shipped grammar and string lists: every
// registered number has a command line, names are unique, both analyses of every line agree,
// and the records end with the bodies, flags and names the tables give them.

#include "language/objects/VQzMemberFunctions.h"
#include "language/registry/CommandTable.h"
#include "language/registry/InternalCommands.h"
#include "language/registry/LanguageCatalog.h"
#include "platform/base/VFolder.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

using namespace ulmo;

namespace {

// The catalogue filled from the shipped resources with the program's tables, once.
class ShippedCatalogTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		VRefPtr<VFolder> resources(RetainApplicationResourcesFolder(), false);
		ASSERT_TRUE(resources);
		VRefPtr<VQzLocalizationManager> english(CreateLocalizationManager(nullptr, kDialectEnglishUS, resources.Get()), false);
		ASSERT_TRUE(english);
		sCatalog = std::make_unique<VLegacyLanguage>();
		sFilled = sCatalog->Fill(english.Get(), true, resources.Get(), &RegisterProgramTables, english.Get());
	}
	static void TearDownTestSuite() { sCatalog.reset(); }
	void SetUp() override { ASSERT_TRUE(sFilled); }

	static const VLegacyLanguage& Catalog() { return *sCatalog; }

	static std::unique_ptr<VLegacyLanguage> sCatalog;
	static bool sFilled;
};

std::unique_ptr<VLegacyLanguage> ShippedCatalogTest::sCatalog;
bool ShippedCatalogTest::sFilled = false;

std::map<int32_t, int32_t> InternalFlags()
{
	std::map<int32_t, int32_t> flags;
	for (const InternalCommandRow& row : GetInternalCommandRows())
		flags[row.fNumber] = row.fFlags;
	return flags;
}

} // namespace

TEST_F(ShippedCatalogTest, EveryRegisteredNumberHasACommandLine)
{
	// A number registered without a grammar line would lose its body.
	EXPECT_EQ(Catalog().GetUnmatchedRegistrations(), std::vector<int32_t>{});
	EXPECT_EQ(GetCommandTableRows().size(), 1376u);
	for (const CommandRow* row : GetCommandTableRows())
		EXPECT_TRUE(Catalog().IsCommandDefined(row->fNumber)) << row->fNumber;
	for (const InternalCommandRow& row : GetInternalCommandRows())
		EXPECT_TRUE(Catalog().IsCommandDefined(row.fNumber)) << row.fNumber;
	EXPECT_EQ(Catalog().GetRecordCount(), 1591) << "the internal commands extend the grammar's 1577 lines";
}

TEST(CommandRows, NoTwoRowsShareANumber)
{
	// A second row of a number would give it the body of whichever set fills last.
	std::map<int32_t, std::string> owners;
	for (const VCommandRows* set : VCommandRows::GetSets())
		for (const CommandRow& row : set->GetRows()) {
			auto [at, added] = owners.emplace(row.fNumber, set->GetName());
			EXPECT_TRUE(added) << row.fNumber << " has rows in " << at->second << " and " << set->GetName();
			EXPECT_EQ(FindCommandRow(row.fNumber), &row) << row.fNumber;
		}
	EXPECT_EQ(FindCommandRow(0), nullptr);
	EXPECT_EQ(FindCommandRow(45), nullptr) << "no table registers 45";
	EXPECT_EQ(GetCommandRowFlags(100000), 0u);
}

TEST_F(ShippedCatalogTest, NoTwoCommandsShareAName)
{
	std::map<std::u16string, std::set<int32_t>> owners;
	for (int32_t n = 1; n <= Catalog().GetRecordCount(); ++n) {
		const VQzLanguageCommand* record = Catalog().GetCommand(n);
		VString shown;
		Catalog().GetCommandName(n, shown);
		for (const VString* name : { &record->GetName(), static_cast<const VString*>(&shown) })
			if (!name->IsEmpty())
				owners[FoldNameForLookup(*name)].insert(n);
	}
	for (const auto& [name, numbers] : owners) {
		EXPECT_EQ(numbers.size(), 1u) << VString(name).ToUTF8() << " names " << numbers.size() << " commands";
		EXPECT_EQ(Catalog().GetCommandNumber(VString(name)), *numbers.begin()) << VString(name).ToUTF8();
	}
}

TEST_F(ShippedCatalogTest, BothAnalysesOfEveryLineAgree)
{
	// The syntax analysis cuts the parameters at the next colon, the grammar analysis takes
	// them after the last one: a stray colon would make the two disagree.
	for (int32_t n = 1; n <= Catalog().GetRecordCount(); ++n) {
		const VQzLanguageCommand* record = Catalog().GetCommand(n);
		if (record->IsEmpty())
			continue;
		EXPECT_EQ(GetSyntaxNodeCount(record->GetSyntax()), GetGrammarNodeCount(record->GetGrammar())) << n;
		EXPECT_EQ(record->GetSyntax().GetDataSize(), size_t(kSyntaxHeaderSize + kSyntaxNodeSize * GetSyntaxNodeCount(record->GetSyntax()))) << n;
		EXPECT_FALSE(record->GetName().IsEmpty()) << n << ": the shipped commands all have names";
	}
}

TEST_F(ShippedCatalogTest, FlagsAndBodiesFollowTheTables)
{
	std::map<int32_t, int32_t> internal = InternalFlags();
	LanguageCommandTable cooperative = Catalog().GetBodyTable(false);
	LanguageCommandTable preemptive = Catalog().GetBodyTable(true);
	ASSERT_EQ(cooperative.fCount, Catalog().GetRecordCount());
	for (const CommandRow* row : GetCommandTableRows()) {
		SCOPED_TRACE(row->fNumber);
		// A registration by signature makes its number's record; the row adds its flag to it.
		auto replaced = internal.find(row->fNumber);
		const bool mayPreempt = ((replaced != internal.end() ? replaced->second : 0) | int32_t(row->fFlags)) & kCommandPreemptive;
		EXPECT_EQ(Catalog().IsPreemptiveCommand(row->fNumber), mayPreempt);
		LanguageCommandProc body = Catalog().GetCommand(row->fNumber)->GetBody();
		EXPECT_EQ(body, row->fBody);
		EXPECT_EQ(cooperative.fHandlers[row->fNumber - 1], body ? body : &UndefinedCommandBody);
		if (body && !mayPreempt) {
			EXPECT_EQ(preemptive.fHandlers[row->fNumber - 1], &NotPreemptiveCommandBody);
		}
	}
	// Internal unless the grammar names the command (1452, 1520): then the registration's flags.
	for (const auto& [number, flags] : internal)
		EXPECT_EQ(Catalog().GetCommand(number)->GetFlags(), number == 1452 ? flags : flags | kCommandInternal) << number;
	EXPECT_EQ(Catalog().GetCommand(1520)->GetFlags(), kCommandPreemptive);

	// The bodies written so far; 311 may run in preemptive processes, 367 and 782 may not.
	struct Body {
		int32_t fNumber;
		LanguageCommandProc fPreemptive;
	};
	for (const Body& b : { Body{ 311, &EmptyCommandBody }, Body{ 367, &NotPreemptiveCommandBody }, Body{ 782, &NotPreemptiveCommandBody } }) {
		EXPECT_EQ(cooperative.fHandlers[b.fNumber - 1], &EmptyCommandBody) << b.fNumber;
		EXPECT_EQ(preemptive.fHandlers[b.fNumber - 1], b.fPreemptive) << b.fNumber;
	}

	// Numbers that no table registers call the undefined body in both tables.
	for (int32_t number : { 45, 64, 1591 - 1 }) {
		EXPECT_EQ(cooperative.fHandlers[number - 1], &UndefinedCommandBody) << number;
		EXPECT_EQ(preemptive.fHandlers[number - 1], &UndefinedCommandBody) << number;
	}
}

TEST_F(ShippedCatalogTest, CommandsRegisteredBySignatureKeepTheirGrammarNames)
{
	struct Case {
		int32_t fNumber;
		const char* fGrammarName; // empty when the grammar has no line for it
		const char* fSignatureName;
		int32_t fFlags;
		int32_t fTheme;
	};
	const Case cases[] = {
		{ 1520, "error_throw", "_Qz THROW ERROR", kCommandPreemptive, 17 },
		{ 1452, "datastore_connect", "_Qz_Open datastore", 0, 25 },
		{ 968, "", "_Qz Run Tests", kCommandInternal, 0 },
		{ 1564, "", "Get Shared ID", kCommandInternal | kCommandPreemptive, 0 },
		{ 1398, "", "Test Cache", kCommandInternal, 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fNumber);
		const VQzLanguageCommand* record = Catalog().GetCommand(c.fNumber);
		bool named = *c.fGrammarName != 0;
		// A command the grammar names is the grammar's command, with the table's body and flags.
		EXPECT_EQ(record->GetName().ToUTF8(), named ? c.fGrammarName : c.fSignatureName);
		EXPECT_EQ(record->GetFlags(), c.fFlags);
		EXPECT_EQ(record->IsHidden(), !named);
		// Found by either name; shown by the one users call it by.
		EXPECT_EQ(Catalog().GetCommandNumber(VString(c.fSignatureName)), c.fNumber);
		VString shown;
		Catalog().GetCommandName(c.fNumber, shown);
		EXPECT_EQ(shown.ToUTF8(), named ? c.fGrammarName : c.fSignatureName);
		if (named) {
			EXPECT_NE(record->GetBody(), nullptr);
			EXPECT_EQ(Catalog().GetCommandNumber(VString(c.fGrammarName)), c.fNumber);
			EXPECT_EQ(record->GetTheme(), c.fTheme);
		}
		size_t listed = 0;
		for (const LanguageTheme& theme : Catalog().GetThemes())
			for (int32_t number : theme.fCommands)
				if (number == c.fNumber) {
					++listed;
					EXPECT_EQ(theme.fNumber, c.fTheme);
				}
		EXPECT_EQ(listed, named ? 1u : 0u) << "listed in its grammar theme, or hidden";
	}
	// 1520 as the grammar gives it: theme 17, no result; nothing, a number and an optional
	// text, or an object.
	const VQzLanguageCommand* thrower = Catalog().GetCommand(1520);
	EXPECT_EQ(GetGrammarResultKind(thrower->GetGrammar()), 2);
	EXPECT_EQ(GetGrammarNodeCount(thrower->GetGrammar()), 4);
}

TEST_F(ShippedCatalogTest, ThemesKeywordsAndMemberFunctions)
{
	// Every theme a visible command names is in the theme list: nothing is left without one.
	const std::vector<VString>& names = Catalog().GetThemeNames();
	ASSERT_FALSE(names.empty());
	EXPECT_EQ(names.back().ToUTF8(), "!! COMMANDS WITH NO THEME !!");
	size_t listed = 0;
	for (const LanguageTheme& theme : Catalog().GetThemes()) {
		EXPECT_NE(theme.fNumber, int32_t(names.size())) << "commands without theme";
		listed += theme.fCommands.size();
	}
	EXPECT_GT(listed, 1000u);

	EXPECT_EQ(Catalog().GetKeywords(), VLegacyLanguage::GetEnglishKeywords());

	EXPECT_EQ(Catalog().GetMemberFunctionCount(), size_t(CountCollectionMemberFunctions()));
	VQzMemberFunction* push = Catalog().FindMemberFunction(VString("push"));
	ASSERT_NE(push, nullptr);
	EXPECT_EQ(push->GetPrototype().ToUTF8(), "j <== push : 1 : E ; { E }");
	EXPECT_TRUE(push->IsAnalysed());
	ASSERT_NE(Catalog().FindMemberFunction(VString("orderByMethod")), nullptr);
	EXPECT_EQ(Catalog().FindMemberFunction(VString("Push")), nullptr);
	EXPECT_EQ(Catalog().FindMemberFunction(VString("nothing")), nullptr);
}

TEST(LanguageCatalogue, StartUpFillsAndInstallsTheProcessWideCatalogue)
{
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	ASSERT_TRUE(InitLanguageCatalogue(false));
	VLegacyLanguage& catalogue = GetLanguageCatalogue();
	EXPECT_TRUE(catalogue.IsEnglishForced());
	EXPECT_EQ(GetProgramLanguageCatalog(), &catalogue);
	LanguageCommandTable installed = GetLanguageCommandTable(true);
	EXPECT_EQ(installed.fCount, catalogue.GetRecordCount());
	EXPECT_EQ(installed.fHandlers, catalogue.GetBodyTable(true).fHandlers);
	EXPECT_EQ(GetEnglishLanguageCatalogue(), &catalogue) << "an English catalogue serves as the English one";
	EXPECT_EQ(catalogue.GetCommandNumber(VString("text_length")), 16);
	SetProgramLanguageCatalog(nullptr);
	SetLanguageCommandTables({}, {});
}
