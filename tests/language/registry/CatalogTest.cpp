// The catalogue filled from a small grammar and string lists, with a registration table of
// the test's own: records, names, themes, keywords, body tables and dispatch by number.

#include "../context/ContextHarness.h"

#include "language/context/VLanguageContextServices.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/parser/VListLanguageCatalog.h"
#include "language/registry/LanguageCatalog.h"
#include "values/tokens/TokenFormat.h"
#include "values/VQzPointerJSON.h"
#include "platform/base/VJSONBinary.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTask.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

constexpr DialectCode kFrench = 1036;

// Numbers the bodies ran for.
std::vector<int32_t> gRan;

void BodyA(CommandCallBlock& ioBlock)
{
	gRan.push_back(ioBlock.commandNumber);
}

void BodyB(CommandCallBlock& ioBlock)
{
	gRan.push_back(ioBlock.commandNumber);
}

// Grammar of the fixture (line: command):
//  1 alpha_count (theme 2)    2 empty                    3 beta_set (theme 1)
//  4 _gamma_probe (theme 1)   5 anonymous (theme 2)      6 delta_list (theme 9, unnamed)
//  7 Alpha_add (theme 2)      8 a comment only           9 epsilon_run (theme 1)
// 10 zeta_last (theme 2)
void RegisterTestTables(VLegacyLanguage& ioCatalog)
{
	ioCatalog.SetCommandBody(1, &BodyA, kCommandPreemptive);
	ioCatalog.SetCommandBody(2, &BodyA, kCommandPreemptive); // empty line: ignored
	ioCatalog.SetCommandBody(3, &BodyB, 0);
	ioCatalog.SetCommandBody(40, &BodyA, 0); // beyond the grammar: ignored
	ioCatalog.SetCommandBody(8, &BodyA, 0); // a comment is no command
	ioCatalog.RegisterCommand(7, VString("L <== _Alpha add fast : 2 : a"), &BodyA, 0);
	ioCatalog.RegisterCommand(12, VString("B <== Internal probe : 0 : a"), &BodyB, kCommandPreemptive);
}

std::filesystem::path FixtureFolder()
{
	return std::filesystem::path(QZ_FIXTURES_DIR) / "catalog";
}

VRefPtr<VFolder> Folder(const std::filesystem::path& inPath)
{
	return VRefPtr<VFolder>(new VFolder(VString(inPath.string() + "/")), false);
}

VRefPtr<VQzLocalizationManager> Manager(DialectCode inDialect)
{
	return VRefPtr<VQzLocalizationManager>(CreateLocalizationManager(nullptr, inDialect, Folder(FixtureFolder()).Get()), false);
}

class CatalogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fEnglish = Manager(kDialectEnglishUS);
		ASSERT_TRUE(fEnglish);
		ASSERT_TRUE(Fill(fCatalog, fEnglish.Get(), true));
	}
	void TearDown() override
	{
		SetProgramLanguageCatalog(nullptr);
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}

	bool Fill(VLegacyLanguage& ioCatalog, VQzLocalizationManager* inManager, bool inForceEnglish)
	{
		return ioCatalog.Fill(inManager, inForceEnglish, Folder(FixtureFolder()).Get(), &RegisterTestTables, fEnglish.Get());
	}

	std::string NameOf(int32_t inNumber) const
	{
		VString name;
		fCatalog.GetCommandName(inNumber, name);
		return name.ToUTF8();
	}

	VRefPtr<VQzLocalizationManager> fEnglish;
	VLegacyLanguage fCatalog;
};

} // namespace

TEST_F(CatalogTest, RecordsFollowTheGrammarLinesAndTheRegistrations)
{
	// Line 12 comes from a registration by signature beyond the grammar; 11 is the gap.
	ASSERT_EQ(fCatalog.GetRecordCount(), 12);
	struct Case {
		int32_t fNumber;
		bool fDefined;
		const char* fName; // as the parser and renderer see it
		int32_t fTheme;
		int32_t fFlags;
		LanguageCommandProc fBody;
		int16_t fSyntaxNodes;
	};
	const Case cases[] = {
		{ 1, true, "alpha_count", 2, kCommandPreemptive, &BodyA, 1 },
		{ 2, false, "", 0, kCommandEmpty, nullptr, 0 },
		{ 3, true, "beta_set", 1, 0, &BodyB, 2 },
		{ 4, true, "_gamma_probe", 1, 0, nullptr, 0 },
		{ 5, true, "", 2, 0, nullptr, 1 },
		{ 6, true, "delta_list", 9, 0, nullptr, 2 },
		// Registered by signature over a named grammar line: the grammar's command (name, theme,
		// parameters) with the registration's body and flags.
		{ 7, true, "Alpha_add", 2, 0, &BodyA, 2 },
		{ 8, false, "", 0, kCommandEmpty, nullptr, 0 },
		{ 9, true, "epsilon_run", 1, 0, nullptr, 0 },
		{ 10, true, "zeta_last", 2, 0, nullptr, 1 },
		{ 11, false, "", 0, kCommandEmpty, nullptr, 0 },
		{ 12, true, "Internal probe", 0, kCommandInternal | kCommandPreemptive, &BodyB, 1 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fNumber);
		const VQzLanguageCommand* record = fCatalog.GetCommand(c.fNumber);
		ASSERT_NE(record, nullptr);
		EXPECT_EQ(fCatalog.IsCommandDefined(c.fNumber), c.fDefined);
		EXPECT_EQ(NameOf(c.fNumber), c.fName);
		EXPECT_EQ(record->GetTheme(), c.fTheme);
		EXPECT_EQ(record->GetFlags(), c.fFlags);
		EXPECT_EQ(record->GetBody(), c.fBody);
		EXPECT_EQ(fCatalog.IsPreemptiveCommand(c.fNumber), (c.fFlags & kCommandPreemptive) != 0);
		int16_t nodes = -1;
		std::memcpy(&nodes, fCatalog.GetCommandSyntax(c.fNumber), 2);
		EXPECT_EQ(nodes, c.fSyntaxNodes);
		if (!c.fDefined) {
			EXPECT_EQ(record, VQzLanguageCommand::GetEmpty());
		}
	}
	EXPECT_EQ(fCatalog.GetCommand(7)->GetName().ToUTF8(), "Alpha_add");
	EXPECT_FALSE(fCatalog.GetCommand(7)->IsHidden());
	// The signature's name finds it too.
	EXPECT_EQ(fCatalog.GetCommandNumber(VString("_alpha ADD fast")), 7);
	EXPECT_EQ(fCatalog.GetCommandNumber(VString("alpha_add")), 7);

	// Out of range: no record, the empty syntax, nothing defined.
	for (int32_t number : { 0, -3, 13, 100000 }) {
		EXPECT_EQ(fCatalog.GetCommand(number), nullptr);
		EXPECT_FALSE(fCatalog.IsCommandDefined(number));
		EXPECT_FALSE(fCatalog.IsPreemptiveCommand(number));
		EXPECT_EQ(fCatalog.GetCommandSyntax(number), GetEmptyCommandSyntax());
		EXPECT_EQ(NameOf(number), "");
	}

	// Registrations by number that found no command are listed, and the shared empty record
	// took nothing from them.
	EXPECT_EQ(fCatalog.GetUnmatchedRegistrations(), (std::vector<int32_t>{ 2, 40, 8 }));
	EXPECT_EQ(VQzLanguageCommand::GetEmpty()->GetBody(), nullptr);
	EXPECT_EQ(VQzLanguageCommand::GetEmpty()->GetFlags(), kCommandEmpty);
}

// The syntax generation moves on with each change of a record and with a new fill, not with
// a body set on a record: a call site may keep a syntax read at a generation that stands.
TEST_F(CatalogTest, SyntaxGenerationMovesWithTheRecords)
{
	uint64_t last = fCatalog.GetSyntaxGeneration();
	EXPECT_NE(last, 0u);
	auto moved = [&] {
		const uint64_t now = fCatalog.GetSyntaxGeneration();
		const bool changed = now != last;
		last = now;
		return changed;
	};
	fCatalog.SetCommandBody(3, &BodyA, 0);
	EXPECT_FALSE(moved()) << "a body";
	fCatalog.RegisterCommand(3, VString("L <== beta_set : 1 : L"), &BodyB, 0);
	EXPECT_TRUE(moved()) << "a registration";
	fCatalog.RegisterCommand(20, VString("L <== beyond : 1 : a"), &BodyB, 0);
	EXPECT_TRUE(moved()) << "a registration past the records";
	ASSERT_TRUE(Fill(fCatalog, fEnglish.Get(), true));
	EXPECT_TRUE(moved()) << "a new fill";
	VLegacyLanguage other;
	EXPECT_NE(other.GetSyntaxGeneration(), last) << "another catalogue";
}

TEST_F(CatalogTest, NamesAreFoundWithoutRegardToCase)
{
	struct Case {
		const char* fName;
		int32_t fNumber;
	};
	const Case cases[] = {
		{ "ALPHA_COUNT", 1 },
		{ "beta_set", 3 },
		{ "_gamma_probe", 4 },
		{ "alpha_add", 7 }, // the grammar's name of a record replaced by signature
		{ "_alpha ADD fast", 7 }, // and the name of the record that replaced it
		{ "Internal probe", 12 }, // internal records are found by name too
		{ "@", 0 },
		{ "", 0 },
		{ "nothing", 0 },
		{ "only a comment", 0 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(fCatalog.GetCommandNumber(VString(c.fName)), c.fNumber) << c.fName;
		EXPECT_EQ(fCatalog.FindCommandNumber(VString(c.fName)), c.fNumber) << c.fName;
	}
}

TEST_F(CatalogTest, ThemesHoldTheVisibleCommandsInNameOrder)
{
	const std::vector<VString>& names = fCatalog.GetThemeNames();
	ASSERT_EQ(names.size(), 4u);
	EXPECT_EQ(names[2].ToUTF8(), "Unused"); // its theme has no command but keeps its number
	EXPECT_EQ(names[3].ToUTF8(), "!! COMMANDS WITH NO THEME !!");

	std::vector<std::pair<int32_t, std::vector<int32_t>>> themes;
	for (const LanguageTheme& theme : fCatalog.GetThemes())
		themes.emplace_back(theme.fNumber, theme.fCommands);
	// Hidden records (internal, unnamed, "_" names) are in no theme; theme 3 had none left.
	ASSERT_EQ(themes.size(), 3u);
	auto find = [&](int32_t inTheme) -> std::vector<int32_t> {
		for (const auto& [number, commands] : themes)
			if (number == inTheme)
				return commands;
		ADD_FAILURE() << "no theme " << inTheme;
		return {};
	};
	EXPECT_EQ(find(1), (std::vector<int32_t>{ 3, 9 }));
	EXPECT_EQ(find(2), (std::vector<int32_t>{ 7, 1, 10 })) << "7 keeps its grammar name and theme";
	EXPECT_EQ(find(4), (std::vector<int32_t>{ 6 }));
	// Ordered by theme name: "Arrays" before "Values".
	auto position = [&](int32_t inTheme) {
		for (size_t i = 0; i < themes.size(); ++i)
			if (themes[i].first == inTheme)
				return i;
		return themes.size();
	};
	EXPECT_LT(position(2), position(1));
}

TEST_F(CatalogTest, KeywordsComeFromTheListInTheTablesOrder)
{
	uint8_t kind = 0;
	EXPECT_TRUE(fCatalog.FindKeyword(VString("end FOR each"), kind));
	EXPECT_EQ(kind, TokenEndForEach);
	EXPECT_TRUE(fCatalog.FindKeyword(VString(":"), kind));
	EXPECT_EQ(kind, TokenCaseBranch);
	EXPECT_FALSE(fCatalog.FindKeyword(VString("alpha_count"), kind));
	VString text;
	fCatalog.GetKeywordText(TokenEndUse, text);
	EXPECT_EQ(text.ToUTF8(), "End Use");
	fCatalog.GetKeywordText(TokenCommand, text);
	EXPECT_TRUE(text.IsEmpty());
	EXPECT_TRUE(fCatalog.UsesPortableLiterals());
	EXPECT_EQ(fCatalog.GetLanguage(), kDialectEnglishUS);
}

TEST_F(CatalogTest, LocalizedNamesAndKeywordsUnlessEnglishIsForced)
{
	VRefPtr<VQzLocalizationManager> french = Manager(kFrench);
	ASSERT_TRUE(french);
	VLegacyLanguage localized;
	ASSERT_TRUE(Fill(localized, french.Get(), false));
	VString name;
	localized.GetCommandName(1, name);
	EXPECT_EQ(name.ToUTF8(), "compter_alpha");
	EXPECT_EQ(localized.GetCommandNumber(VString("compter_alpha")), 1);
	EXPECT_EQ(localized.GetCommandNumber(VString("alpha_count")), 0);
	EXPECT_FALSE(localized.IsCommandDefined(2)) << "a localized name makes no command of an empty line";
	localized.GetCommandName(3, name);
	EXPECT_EQ(name.ToUTF8(), "beta_set") << "an empty item keeps the grammar's name";
	uint8_t kind = 0;
	EXPECT_TRUE(localized.FindKeyword(VString("tant que"), kind));
	EXPECT_EQ(kind, TokenWhile);
	EXPECT_FALSE(localized.FindKeyword(VString("While"), kind));
	EXPECT_FALSE(localized.UsesPortableLiterals());
	EXPECT_EQ(localized.GetLanguage(), kFrench);

	VLegacyLanguage forced;
	ASSERT_TRUE(Fill(forced, french.Get(), true));
	forced.GetCommandName(1, name);
	EXPECT_EQ(name.ToUTF8(), "alpha_count");
	EXPECT_TRUE(forced.FindKeyword(VString("Si"), kind)) << "keywords still come from the manager's list";
}

TEST_F(CatalogTest, FillFailsAtTheFirstMissingSource)
{
	// A manager over a folder without localization folders has no string list.
	VRefPtr<VQzLocalizationManager> none(CreateLocalizationManager(nullptr, kDialectEnglishUS, Folder(FixtureFolder() / "en.lproj").Get()), false);
	ASSERT_TRUE(none);
	VLegacyLanguage catalog;
	// Keywords missing from the manager's lists; the reader of stored pointers is registered
	// all the same.
	VJSONObjectFactory::UnregisterSignature(kPointerJSONSignature);
	EXPECT_FALSE(Fill(catalog, none.Get(), true));
	EXPECT_EQ(VJSONObjectFactory::GetCreator(kPointerJSONSignature), &ReadPointerFromJSONBuffer);
	EXPECT_EQ(catalog.GetRecordCount(), 12) << "the steps before the keywords were done";
	// No theme names.
	EXPECT_FALSE(catalog.Fill(fEnglish.Get(), true, Folder(FixtureFolder()).Get(), &RegisterTestTables, none.Get()));
	EXPECT_TRUE(catalog.GetThemeNames().empty());
	// No grammar file in the resources folder.
	EXPECT_FALSE(catalog.Fill(fEnglish.Get(), true, Folder(FixtureFolder() / "en.lproj").Get(), &RegisterTestTables, fEnglish.Get()));
	EXPECT_EQ(catalog.GetRecordCount(), 0);
	EXPECT_FALSE(catalog.Fill(nullptr, true, Folder(FixtureFolder()).Get(), &RegisterTestTables, fEnglish.Get()));

	// A fill after a failed one starts again from nothing.
	ASSERT_TRUE(Fill(catalog, fEnglish.Get(), true));
	ASSERT_TRUE(Fill(catalog, fEnglish.Get(), true));
	EXPECT_EQ(catalog.GetRecordCount(), 12);
	EXPECT_EQ(catalog.GetThemeNames().size(), 4u);
	EXPECT_EQ(catalog.GetThemes().size(), 3u);
	EXPECT_EQ(catalog.GetUnmatchedRegistrations().size(), 3u);
}

TEST_F(CatalogTest, BodyTablesStandInForMissingAndForbiddenBodies)
{
	LanguageCommandTable cooperative = fCatalog.GetBodyTable(false);
	LanguageCommandTable preemptive = fCatalog.GetBodyTable(true);
	ASSERT_EQ(cooperative.fCount, 12);
	ASSERT_EQ(preemptive.fCount, 12);
	struct Case {
		int32_t fNumber;
		LanguageCommandProc fCooperative;
		LanguageCommandProc fPreemptive;
	};
	const Case cases[] = {
		{ 1, &BodyA, &BodyA },
		{ 2, &UndefinedCommandBody, &UndefinedCommandBody },
		{ 3, &BodyB, &NotPreemptiveCommandBody },
		{ 4, &UndefinedCommandBody, &UndefinedCommandBody },
		{ 7, &BodyA, &NotPreemptiveCommandBody },
		{ 11, &UndefinedCommandBody, &UndefinedCommandBody },
		{ 12, &BodyB, &BodyB },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(cooperative.fHandlers[c.fNumber - 1], c.fCooperative) << c.fNumber;
		EXPECT_EQ(preemptive.fHandlers[c.fNumber - 1], c.fPreemptive) << c.fNumber;
	}
}

TEST_F(CatalogTest, ContextsDispatchThroughTheTableOfTheirProcess)
{
	ContextHarness harness; // installs tables of its own
	fCatalog.InstallAsProgramCatalogue();
	EXPECT_EQ(GetProgramLanguageCatalog(), &fCatalog);

	struct Case {
		int32_t fNumber;
		int16_t fCooperative; // error code of the call, 0 when the body ran
		int16_t fPreemptive;
	};
	const Case cases[] = {
		{ 1, 0, 0 },
		{ 2, 33, 33 }, // empty line
		{ 3, 0, int16_t(55006) }, // not allowed in a preemptive process
		{ 9, 33, 33 }, // a command without body
		{ 11, 33, 33 }, // the gap before a registration beyond the grammar
		{ 12, 0, 0 },
		{ 13, 33, 33 }, // above the record count
		{ 0, 33, 33 },
	};
	auto run = [&](bool inPreemptive) {
		std::vector<int16_t> codes;
		auto calls = [&] {
			VDBLanguageContext* process = harness.NewProcess();
			EXPECT_EQ(process->IsPreemptive(), inPreemptive);
			calcblock frame(process, nullptr);
			for (const Case& c : cases) {
				CommandCallBlock block;
				block.frame = &frame;
				block.commandNumber = c.fNumber;
				codes.push_back(process->CallCommand(block));
			}
			process->DetachComponentContexts();
			process->Release();
			VErrorTaskContext::GetCurrent()->FlushErrors();
		};
		gRan.clear();
		if (inPreemptive)
			std::thread(calls).join();
		else
			calls();
		return codes;
	};
	for (bool preemptive : { false, true }) {
		SCOPED_TRACE(preemptive ? "preemptive" : "cooperative");
		std::vector<int16_t> codes = run(preemptive);
		ASSERT_EQ(codes.size(), std::size(cases));
		std::vector<int32_t> ran;
		for (size_t i = 0; i < std::size(cases); ++i) {
			int16_t expected = preemptive ? cases[i].fPreemptive : cases[i].fCooperative;
			EXPECT_EQ(codes[i], expected) << cases[i].fNumber;
			if (expected == 0)
				ran.push_back(cases[i].fNumber);
		}
		EXPECT_EQ(gRan, ran) << "bodies run exactly for the calls without error";
	}
}

TEST(ListCatalogue, FillsTheCatalogueFromSyntaxLines)
{
	VListLanguageCatalog catalog;
	ASSERT_TRUE(catalog.LoadGrammarFile(FixtureFolder() / "gram.qzsyntax"));
	EXPECT_EQ(catalog.GetCommandCount(), 10);
	EXPECT_EQ(catalog.FindCommandNumber(VString("alpha_ADD")), 7);
	EXPECT_FALSE(catalog.IsCommandAvailable(2));
	EXPECT_FALSE(catalog.IsCommandAvailable(8));
	EXPECT_TRUE(catalog.IsCommandAvailable(5)) << "an unnamed command is still a command";
	EXPECT_FALSE(catalog.LoadGrammarFile(FixtureFolder() / "missing.qzsyntax"));

	// A line set again renames its command: the old name no longer finds it.
	catalog.SetCommand(7, VString("L <== alpha_sum : 2 : a"));
	EXPECT_EQ(catalog.FindCommandNumber(VString("Alpha_add")), 0);
	EXPECT_EQ(catalog.FindCommandNumber(VString("alpha_sum")), 7);
	catalog.SetCommand(14, VString("omega : 1"));
	EXPECT_EQ(catalog.GetCommandCount(), 14);
	EXPECT_FALSE(catalog.IsCommandAvailable(12));
	catalog.SetCommand(0, VString("nothing : 1"));
	EXPECT_EQ(catalog.FindCommandNumber(VString("nothing")), 0);

	uint8_t kind = 0;
	EXPECT_TRUE(catalog.FindKeyword(VString("case OF"), kind));
	EXPECT_EQ(kind, TokenCaseOf);
	EXPECT_TRUE(catalog.UsesPortableLiterals());
	catalog.SetPortableLiterals(false);
	EXPECT_FALSE(catalog.UsesPortableLiterals());
}

namespace {

// What StartLanguage installs, put back after the test.
struct SavedLanguageState {
	ICommandSyntaxProvider* fProvider = CommandSyntaxProviderSlot().Install(nullptr);
	ICollectionMemberFinder* fFinder = CollectionMemberFinderSlot().Install(nullptr);
	ILanguageCatalog* fCatalog = GetProgramLanguageCatalog();
	LanguageCommandTable fCooperative = GetLanguageCommandTable(false);
	LanguageCommandTable fPreemptive = GetLanguageCommandTable(true);
	VRefPtr<VQzLocalizationManager> fManager = VRefPtr<VQzLocalizationManager>(RetainRefCountable(GetApplicationLocalizationManager()), false);
	// Emptied for the test, so that it sees what StartLanguage installs.
	StServiceInstaller<IRuntimeLanguage> fRuntimeLanguage{ RuntimeLanguageSlot(), nullptr };
	StServiceInstaller<ILanguageValueContexts> fValueContexts{ LanguageValueContextsSlot(), nullptr };
	~SavedLanguageState()
	{
		CommandSyntaxProviderSlot().Install(fProvider);
		CollectionMemberFinderSlot().Install(fFinder);
		SetProgramLanguageCatalog(fCatalog);
		SetLanguageCommandTables(fCooperative, fPreemptive);
		SetApplicationLocalizationManager(fManager.Get());
	}
};

void StandInBody(CommandCallBlock&)
{
}

std::vector<bool> gStandInsTaken;

// 1133 (field_file_path_get) has a record and no body; 311 has its body; 45 is no command.
void RegisterStandIns(VLegacyLanguage& ioCatalog)
{
	gStandInsTaken.clear();
	for (int32_t number : { 1133, 311, 45 })
		gStandInsTaken.push_back(ioCatalog.SetMissingCommandBody(number, &StandInBody, 0));
}

} // namespace

TEST(LanguageStart, InstallsTheCatalogueForParserInterpreterAndDispatch)
{
	SavedLanguageState saved;
	ASSERT_FALSE(RuntimeLanguageSlot().IsInstalled());
	ASSERT_FALSE(LanguageValueContextsSlot().IsInstalled());
	ASSERT_TRUE(StartLanguage(false, &RegisterStandIns));
	VLegacyLanguage& catalogue = GetLanguageCatalogue();
	EXPECT_EQ(GetProgramLanguageCatalog(), &catalogue);
	// What the language contexts serve to the runtime services and the value forms.
	EXPECT_EQ(&GetRuntimeLanguage(), static_cast<IRuntimeLanguage*>(&VLanguageContextServices::Get()));
	EXPECT_EQ(&GetLanguageValueContexts(), static_cast<ILanguageValueContexts*>(&VLanguageContextServices::Get()));
	EXPECT_EQ(gStandInsTaken, (std::vector<bool>{ true, false, false })) << "stand-ins only where a command has no body";

	LanguageCommandTable table = GetLanguageCommandTable(false);
	ASSERT_EQ(table.fCount, catalogue.GetRecordCount());
	EXPECT_EQ(table.fHandlers[1133 - 1], &StandInBody);
	EXPECT_EQ(table.fHandlers[311 - 1], &EmptyCommandBody);
	EXPECT_EQ(table.fHandlers[148 - 1], &UndefinedCommandBody);
	EXPECT_EQ(GetLanguageCommandTable(true).fHandlers[1133 - 1], &StandInBody) << "1133 may run preemptively";

	// The interpreter's syntax look-up: the record's syntax, a number without command known but
	// unavailable, a number beyond the grammar unknown.
	ASSERT_TRUE(CommandSyntaxProviderSlot().IsInstalled());
	ICommandSyntaxProvider& provider = CommandSyntaxProviderSlot().Get();
	struct SyntaxCase {
		int32_t fNumber;
		bool fKnown;
		bool fAvailable;
		bool fHasNodes;
	};
	const SyntaxCase cases[] = {
		{ 1, true, true, true }, // values_sum : y ; a'
		{ 214, true, true, false }, // boolean_true, no parameter
		{ 45, true, false, false },
		{ catalogue.GetRecordCount() + 1, false, false, false },
		{ 0, false, false, false },
	};
	for (const SyntaxCase& c : cases) {
		const uBYTE* buffer = nullptr;
		int32_t size = 0;
		bool available = false;
		EXPECT_EQ(provider.GetCommandSyntax(c.fNumber, &buffer, &size, &available), c.fKnown) << c.fNumber;
		if (!c.fKnown)
			continue;
		EXPECT_EQ(available, c.fAvailable) << c.fNumber;
		ASSERT_NE(buffer, nullptr);
		ASSERT_GE(size, 4);
		EXPECT_EQ(CellGet<int16_t>(buffer, 0) > 0, c.fHasNodes) << c.fNumber;
	}

	ASSERT_TRUE(CollectionMemberFinderSlot().IsInstalled());
	ICollectionMemberFinder& finder = CollectionMemberFinderSlot().Get();
	EXPECT_EQ(finder.FindMemberFunction(VString("push")), catalogue.FindMemberFunction(VString("push")));
	EXPECT_NE(finder.FindMemberFunction(VString("push")), nullptr);
	EXPECT_EQ(finder.FindMemberFunction(VString("noSuchMember")), nullptr);

	// The finder's answers are kept under the catalogue's member generation, renewed by a
	// member registered again (here with the very body it had).
	const uint64_t generation = finder.GetMemberGeneration();
	EXPECT_NE(generation, 0u);
	EXPECT_EQ(generation, catalogue.GetMemberGeneration());
	VQzMemberFunction* push = catalogue.FindMemberFunction(VString("push"));
	ASSERT_NE(push, nullptr);
	EXPECT_TRUE(catalogue.RegisterMemberFunction(push->GetBody(), push->GetName(), push->GetPrototype()));
	EXPECT_NE(finder.GetMemberGeneration(), generation);
	EXPECT_NE(catalogue.FindMemberFunction(VString("push")), push) << "a new function under the name";
	EXPECT_FALSE(catalogue.FindMemberFunction(VString("push"))->IsReadOnly());
	EXPECT_TRUE(catalogue.FindMemberFunction(VString("indexOf"))->IsReadOnly());
}
