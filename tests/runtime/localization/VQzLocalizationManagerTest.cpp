/*
 * Checks how texts and files are found for a dialect: in the language folders of a fixture folder,
 * in a resource chain held in memory and in the application's own manager. Make() builds a manager
 * over the fixture folder, 1033 standing for English and 1036 for French, and the lookups then run
 * against it. A text missing in the dialect can still come from English, from the chain or from
 * the application's manager; when nothing has it, a reference comes back unchanged. Tests that
 * remove the application's manager do so after the checks that need it.
 */
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/localization/IResourceChain.h"

#include "../RuntimeTestSupport.h"

#include <cstring>
#include <map>

using namespace ulmo;

namespace {

const VString kFixtureFolder(std::string(QZ_FIXTURES_DIR) + "/localization/");

// A resource chain holding "STR#" resources in memory.
class MemoryChain : public IResourceChain {
public:
	// Raw bytes by list number, so that a test can also store a list that is cut short.
	std::map<sLONG, std::vector<uBYTE>> fLists;
	// Answers for "STR#" only. On failure outData is left as it was; on success the caller gets a
	// copy.
	bool GetResourceData(OsType inType, sLONG inID, std::vector<uBYTE>& outData) const override
	{
		auto it = fLists.find(inID);
		if (inType != MakeOsType("STR#") || it == fLists.end())
			return false;
		outData = it->second;
		return true;
	}
	bool GetResourceName(OsType, sLONG, VString&) const override { return false; }
	// Builds the bytes of a list: a two-byte count, high byte first, then each text after a byte
	// with its length. { "forty" } gives 0, 1, 5 and the five letters. The high byte is fixed at
	// 0, so a list holds at most 255 texts, each of at most 255 bytes.
	static std::vector<uBYTE> Make(std::initializer_list<const char*> inTexts)
	{
		std::vector<uBYTE> data{ 0, uBYTE(inTexts.size()) };
		for (const char* text : inTexts) {
			data.push_back(uBYTE(strlen(text)));
			data.insert(data.end(), text, text + strlen(text));
		}
		return data;
	}
};

class LocalizationTest : public RuntimeServicesTest {
protected:
	// Without a chain only the language folders and the application's texts can answer. The folder
	// object is released here on return, so the manager has to hold on to what it needs of it.
	VRefPtr<VQzLocalizationManager> Make(DialectCode inDialect, IResourceChain* inChain = nullptr)
	{
		VRefPtr<VFolder> folder = VRefPtr<VFolder>::Make(kFixtureFolder);
		return VRefPtr<VQzLocalizationManager>(CreateLocalizationManager(inChain, inDialect, folder.Get()), false);
	}
};

TEST_F(LocalizationTest, ReferencesResolveInTheDialect)
{
	auto french = Make(1036);
	// The names run from the inside out: the object, its form, then the table if there is one.
	// Together they make the implicit key for a plain text such as "Title"; an empty object name
	// makes none.
	std::vector<VString> formObject{ "Button1", "Form1" }, tableForm{ "Title", "Input", "[Table1]" }, emptyName{ "", "Form1" };
	struct Case {
		const char* text;
		const std::vector<VString>* parameters;
		bool resolved;
		const char* expected;
	} cases[] = {
		{ ":12,3", nullptr, true, "trois" },
		{ ": 12 , 3 ", nullptr, true, "trois" }, // spaces around either number change nothing
		{ ":12,1", nullptr, true, "one" }, // not translated: English
		{ ":12,9", nullptr, false, ":12,9" }, // missing item: the reference itself
		{ ":0,3", nullptr, false, ":0,3" }, // list 0 is no reference
		{ ":12,0", nullptr, false, ":12,0" }, // nor index 0
		{ ":xliff:Hello", nullptr, true, "Bonjour" },
		{ ":xliff:OnlyEnglish", nullptr, true, "English only" },
		{ ":xliff:Nothing", nullptr, false, ":xliff:Nothing" },
		{ ":xliff:", nullptr, false, ":xliff:" }, // the prefix alone is no reference
		{ "plain text", nullptr, false, "plain text" },
		{ "", nullptr, false, "" },
		{ "Title", &formObject, true, "OK button" }, // implicit key of a project form's object
		{ "Title", &tableForm, true, "Input title" },
		{ "Title", &emptyName, false, "Title" },
		{ ":<>list,3", nullptr, false, ":<>list,3" }, // without context the list is 0
	};
	for (const Case& c : cases) {
		// The old content shows that the output is written on failure as well: an unresolved text
		// is copied there, even when it is empty.
		VString out("stale");
		EXPECT_EQ(french->ResolveReference(c.text, c.parameters, nullptr, out), c.resolved) << c.text;
		EXPECT_EQ(out, VString(c.expected)) << c.text;
	}
}

TEST_F(LocalizationTest, InterprocessVariablesNameTheNumbersInAContext)
{
	// STAND-IN for the language contexts: two interprocess variables.
	struct Language : VNoLanguageContexts {
		// The name arrives without its "<>" or lozenge prefix. Returning false for an unknown name
		// makes the whole reference fail.
		bool ReadInterprocessLong(VDBLanguageContext*, const VString& inName, sLONG& outValue) override
		{
			if (inName == "list")
				outValue = 12;
			else if (inName == "item")
				outValue = 2;
			else
				return false;
			return true;
		}
	} language;
	// Installed after the language object is built and removed before it goes, so the slot never
	// points to a dead object.
	StServiceInstaller<IRuntimeLanguage> installed(RuntimeLanguageSlot(), &language);
	auto* context = reinterpret_cast<VDBLanguageContext*>(this); // never dereferenced by the services
	auto english = Make(1033);
	VString out;
	// Both spellings of the prefix are accepted in one reference: list gives 12 and item gives 2,
	// so this reads as ":12,2".
	EXPECT_TRUE(english->ResolveReference(":<>list,\u25CAitem", nullptr, context, out));
	EXPECT_EQ(out, VString("two"));
	EXPECT_FALSE(english->ResolveReference(":<>unknown,2", nullptr, context, out));
	// Without a context a variable cannot be read and counts as 0, which is no valid list or
	// index. A plain number needs no context, and a space before it is skipped.
	EXPECT_EQ(ResolveNumberReference("<>list", nullptr), 0);
	EXPECT_EQ(ResolveNumberReference(" 42", nullptr), 42);
}

TEST_F(LocalizationTest, OverrideFirstThenBaseThenResourceChain)
{
	auto chain = VRefPtr<MemoryChain>::Make();
	// Items 1 to 3 of list 12 are also in the language folders, item 4 is only here, and item 5 is
	// empty. Item 3 below must therefore read "three", not "chain three".
	chain->fLists[12] = MemoryChain::Make({ "chain one", "chain two", "chain three", "chain four", "" });
	chain->fLists[40] = MemoryChain::Make({ "forty" });
	// The count says two texts and the first length says 3, but only two letters follow. The whole
	// list is refused and the output emptied.
	chain->fLists[41] = { 0, 2, 3, 'a', 'b' }; // cut short
	auto manager = Make(1033, chain.Get());
	VString text;
	ASSERT_TRUE(manager->LookupListString(12, 3, text));
	EXPECT_EQ(text, VString("three"));
	ASSERT_TRUE(manager->LookupListString(12, 4, text));
	EXPECT_EQ(text, VString("chain four"));
	text = "stale";
	EXPECT_FALSE(manager->LookupListString(12, 5, text)) << "an empty chain string does not count";
	EXPECT_TRUE(text.IsEmpty());
	std::vector<VString> all;
	EXPECT_TRUE(manager->GetStringGroupOfList(40, all));
	EXPECT_EQ(all, std::vector<VString>{ "forty" });
	EXPECT_FALSE(manager->GetStringGroupOfList(41, all));
	EXPECT_TRUE(all.empty());
	// Items 1 to 3 come from the language folders and item 4 from the chain; the empty item 5 ends
	// the list.
	EXPECT_TRUE(manager->GetListStrings(12, all));
	EXPECT_EQ(all.size(), 4u); // items up to the first missing one

	EXPECT_EQ(manager->GetDialectCode(), 1033u);
	ASSERT_TRUE(manager->SetDialect(1036));
	EXPECT_EQ(manager->GetDialectCode(), 1036u);
	ASSERT_TRUE(manager->GetXliffString("Hello", text));
	EXPECT_EQ(text, VString("Bonjour"));
	// A refused dialect leaves the manager on the one it had, here still French.
	EXPECT_FALSE(manager->SetDialect(1031)) << "no German folder";
	EXPECT_EQ(manager->GetDialectCode(), 1036u);
	ASSERT_TRUE(manager->SetDialect(1033));
	ASSERT_TRUE(manager->GetXliffString("Hello", text));
	EXPECT_EQ(text, VString("Hello"));

	// Asking for the dialect in use gives the same manager back; another dialect gives a separate
	// one.
	VRefPtr<VQzLocalizationManager> same(manager->RetainManagerForDialect(1033), false);
	EXPECT_EQ(same.Get(), manager.Get());
	VRefPtr<VQzLocalizationManager> other(manager->RetainManagerForDialect(1036), false);
	ASSERT_TRUE(other);
	EXPECT_NE(other.Get(), manager.Get());
	EXPECT_EQ(CreateLocalizationManager(nullptr, kDialectNone, nullptr), nullptr);
}

TEST_F(LocalizationTest, ADatabasesTextsFallBackOnTheProgramsOwn)
{
	// The fixture folder stands for a database's localization; the program's is share/'s.
	auto database = Make(1036);
	VString text;
	// The fixture has no such key, so the French database shows the program's English text.
	EXPECT_TRUE(database->ResolveReference(":xliff:CommonMenuFile", nullptr, nullptr, text));
	EXPECT_EQ(text, VString("File"));
	EXPECT_TRUE(database->ResolveReference(":xliff:Hello", nullptr, nullptr, text));
	EXPECT_EQ(text, VString("Bonjour")) << "the database's own text comes first";
	ASSERT_TRUE(database->LookupListString(149, 4, text));
	EXPECT_EQ(text, VString(" hours "));
	EXPECT_FALSE(database->GetXliffString("NoSuchKey", text));
	EXPECT_FALSE(GetApplicationLocalizationManager()->GetXliffString("NoSuchKey", text));

	// With the application's manager gone the fallback ends, and the same reference that gave
	// "File" now comes back as it was.
	SetApplicationLocalizationManager(nullptr);
	EXPECT_FALSE(database->ResolveReference(":xliff:CommonMenuFile", nullptr, nullptr, text));
	EXPECT_EQ(text, VString(":xliff:CommonMenuFile"));
}

TEST_F(LocalizationTest, LocalizedFilesByDialect)
{
	auto french = Make(1036);
	struct Case {
		const char* name;
		const char* folder; // null: none
	} cases[] = {
		{ "notes.txt", "fr.lproj" },
		{ "english.txt", "en.lproj" }, // English stands behind any dialect
		{ "app.xlf", "fr.lproj" },
		{ "missing.txt", nullptr },
		{ "../localization/en.lproj/notes.txt", nullptr }, // names only, never paths
	};
	for (const Case& c : cases) {
		VRefPtr<VFile> file(french->RetainLocalizedFile(c.name), false);
		EXPECT_EQ(file != nullptr, c.folder != nullptr) << c.name;
		// The expectation above does not stop the test, so both pointers are checked again before
		// use. Find gives 0 when the folder's name is not in the path.
		if (file && c.folder) {
			EXPECT_NE(file->GetPath().GetPath().Find(VString(c.folder)), 0) << c.name;
		}
	}
}

TEST_F(LocalizationTest, ChoosingDialects)
{
	VRefPtr<VFolder> folder = VRefPtr<VFolder>::Make(kFixtureFolder);
	DialectCode dialect;
	EXPECT_TRUE(ChooseDialectForFolder(folder.Get(), 1036, dialect));
	EXPECT_EQ(dialect, 1036u);
	EXPECT_TRUE(ChooseDialectForFolder(folder.Get(), 1031, dialect)); // no German: system, application or English
	// Which of the two is chosen depends on the machine's own language, so either is accepted.
	EXPECT_TRUE(dialect == 1033u || dialect == 1036u);
	VRefPtr<VFolder> missing = VRefPtr<VFolder>::Make(VString(std::string(QZ_FIXTURES_DIR) + "/none/"));
	EXPECT_TRUE(ChooseDialectForFolder(missing.Get(), 1040, dialect));
	EXPECT_EQ(dialect, 1040u) << "a folder without localization takes the requested dialect";
	EXPECT_TRUE(FindFirstLocalizationDialect(*folder, dialect));
	EXPECT_EQ(dialect, 1033u); // "en" sorts first
	EXPECT_TRUE(ChooseApplicationDialect(*folder, dialect));
	EXPECT_TRUE(dialect == 1033u || dialect == 1036u);
	// Unlike ChooseDialectForFolder, which accepts the requested dialect for a missing folder,
	// this has no request to fall back on: it fails and sets kDialectNone.
	EXPECT_FALSE(ChooseApplicationDialect(*missing, dialect));
	EXPECT_EQ(dialect, kDialectNone);
}

TEST_F(LocalizationTest, WrappersShowTheReferenceOfAMissingText)
{
	VString text;
	EXPECT_FALSE(GetListStringOrId(5000, 7, text));
	EXPECT_EQ(text, VString("STR# 5000,7"));
	text.Clear();
	EXPECT_FALSE(LocalizeXliffKeyC("NoSuchKey", text));
	EXPECT_EQ(text, VString(":xliff:NoSuchKey"));
	EXPECT_TRUE(LocalizeXliffKey("Month3", text));
	EXPECT_EQ(text, VString("March"));
	EXPECT_TRUE(GetListStringOrId(149, 4, text));
	EXPECT_EQ(text, VString(" hours "));

	SetApplicationLocalizationManager(nullptr); // before start-up: no crash, the reference
	// Emptied first, so that the reference below can only come from this call.
	text.Clear();
	EXPECT_FALSE(GetListStringOrId(90, 2, text));
	EXPECT_EQ(text, VString("STR# 90,2"));

	VString message("Cannot open {path}.");
	FormatWithNamedValue(message, "path", VString("/tmp/x"));
	EXPECT_EQ(message, VString("Cannot open /tmp/x."));
	FormatWithNamedValue(message, nullptr, VString("y"));
	EXPECT_EQ(message, VString("Cannot open /tmp/x."));
}

TEST_F(LocalizationTest, AMissingListStringTakesTheDefaultWhenOneIsGiven)
{
	VString text("kept");
	EXPECT_TRUE(GetListStringOrDefault(149, 4, text, "other"));
	EXPECT_EQ(text, VString(" hours "));
	EXPECT_FALSE(GetListStringOrDefault(5000, 7, text, "Web Process"));
	EXPECT_EQ(text, VString("Web Process"));
	EXPECT_FALSE(GetListStringOrDefault(5000, 7, text, nullptr));
	EXPECT_EQ(text, VString("Web Process")) << "no default: the text stays";
	// An empty default is still a default and empties the text, whereas null leaves it alone.
	EXPECT_FALSE(GetListStringOrDefault(5000, 7, text, ""));
	EXPECT_TRUE(text.IsEmpty());
	SetApplicationLocalizationManager(nullptr);
	EXPECT_FALSE(GetListStringOrDefault(149, 4, text, "none"));
	EXPECT_EQ(text, VString("none"));
}

} // namespace
