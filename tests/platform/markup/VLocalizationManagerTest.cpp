/*
 * Loads localization files from a fixtures folder and checks lookups by key, by numbered list and
 * by group, then loading errors and reloading. A manager is made for one dialect, and a lookup in
 * it falls back to English for each text that is not translated. Most tests start from a freshly
 * loaded manager; the last one writes its own file and changes it between calls. A lookup needs a
 * file loaded first and reports a missing text through its result.
 */
#include "platform/markup/VLocalizationManager.h"

#include "../base/VStringPrinter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <unistd.h>

using namespace ulmo;

namespace {

// The folder is a macro that the build has to define; without it this does not compile.
const std::filesystem::path kFixtures = QZ_FIXTURES_DIR;
constexpr DialectCode kEnglish = 1033;
constexpr DialectCode kFrench = 1036;

// Gives each caller a manager of its own. A failed load is recorded but does not stop the test, as
// a fatal assertion cannot be used in a function that returns a value.
VRefPtr<VLocalizationManager> Load(DialectCode inDialect, const std::filesystem::path& inFolder = kFixtures / "localization")
{
	auto manager = VRefPtr<VLocalizationManager>::Make(inDialect);
	EXPECT_TRUE(manager->LoadDefaultLocalizationFolders(inFolder));
	return manager;
}

TEST(VLocalizationManager, KeysAndListsInTheDialectWithEnglishBehind)
{
	struct Case {
		DialectCode dialect;
		const char* key;
		const char* expected; // null: missing
	} cases[] = {
		{ kEnglish, "Hello", "Hello" },
		{ kFrench, "Hello", "Bonjour" }, // the translation's <target>
		{ kFrench, "OnlyEnglish", "English only" }, // not translated: English
		{ kEnglish, "Missing", nullptr },
		{ kFrench, "hello", nullptr }, // keys are exact
	};
	for (const Case& c : cases) {
		auto manager = Load(c.dialect);
		// A marker value: a lookup that fails must return false and leave the caller's string as
		// it was.
		VString text("unchanged");
		bool found = manager->LocalizeStringWithKey(c.key, text);
		EXPECT_EQ(found, c.expected != nullptr) << c.key << " in " << c.dialect;
		if (c.expected)
			EXPECT_EQ(text, VString(c.expected)) << c.key << " in " << c.dialect;
		else
			EXPECT_EQ(text, VString("unchanged"));
	}

	auto french = Load(kFrench);
	VString text;
	// List 12 is translated in part. Item 3 comes back in French and item 1 in English, so the
	// fallback works item by item and not for the list as a whole. Item 4 lies past the end and
	// list 13 does not exist; both are refused.
	ASSERT_TRUE(french->LocalizeStringWithSTRSharpCodes(12, 3, text));
	EXPECT_EQ(text, VString("trois"));
	ASSERT_TRUE(french->LocalizeStringWithSTRSharpCodes(12, 1, text));
	EXPECT_EQ(text, VString("one"));
	EXPECT_FALSE(french->LocalizeStringWithSTRSharpCodes(12, 4, text));
	EXPECT_FALSE(french->LocalizeStringWithSTRSharpCodes(13, 1, text));
	std::vector<VString> items;
	ASSERT_TRUE(french->LocalizeGroupOfStringsWithAStrSharpID(12, items));
	// The whole list mixes both languages in the same way and keeps the order of the item numbers.
	EXPECT_EQ(items, (std::vector<VString>{ "one", "two", "trois" }));
}

TEST(VLocalizationManager, GroupsKeepTheirOrder)
{
	auto manager = Load(kEnglish);
	std::vector<VString> colors;
	ASSERT_TRUE(manager->GetOrderedStringsOfGroup("Colors", colors));
	EXPECT_EQ(colors, (std::vector<VString>{ "red", "green", "blue" }));
	EXPECT_FALSE(manager->GetOrderedStringsOfGroup("Shapes", colors));
	std::vector<VRefPtr<VValueBag>> bags;
	manager->RetainGroupBags("x-colors", bags);
	ASSERT_EQ(bags.size(), 1u);
	// The one bag retained holds three units, as many as the colors read above.
	EXPECT_EQ(bags[0]->GetElementsCount("trans-unit"), 3);
}

TEST(VLocalizationManager, MissingFolderOrFileIsReported)
{
	auto manager = VRefPtr<VLocalizationManager>::Make(kEnglish);
	EXPECT_FALSE(manager->LoadDefaultLocalizationFolders(kFixtures / "no_such_folder"));
	EXPECT_EQ(manager->LoadFile(kFixtures / "no_such_file.xlf"), VE_LOCALIZATION_FILE_NOT_FOUND);
	// A file that could not be found is not counted as loaded.
	EXPECT_EQ(manager->GetLoadedFileCount(), 0u);
}

TEST(VLocalizationManager, EntitiesAndDocumentTypesAreNeverFetched)
{
	auto manager = VRefPtr<VLocalizationManager>::Make(kEnglish);
	// Either the file is refused or the entity stays empty: never the content of the file.
	VError err = manager->LoadFile(kFixtures / "localization_entities/en.lproj/entities.xlf");
	VString text;
	// A refused file or a key that is not found passes as well; the text is examined only when
	// there is one.
	if (err == VE_OK && manager->LocalizeStringWithKey("Secret", text)) {
		EXPECT_EQ(text.Find("root"), 0) << text.ToUTF8();
	}
}

TEST(VLocalizationManager, ReloadsChangedFilesAndRefusesBrokenOnes)
{
	std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qz_xlf_" + std::to_string(getpid()));
	std::filesystem::create_directories(dir);
	std::filesystem::path file = dir / "a.xlf";
	auto write = [&](const char* inText) {
		// Replaces the whole file. The stream is a temporary that closes at the end of the
		// statement, so the text is on disk before the manager reads it.
		std::ofstream(file, std::ios::trunc) << "<xliff><file><body><trans-unit resname=\"K\"><source>" << inText << "</source></trans-unit></body></file></xliff>";
	};
	write("first");
	auto manager = VRefPtr<VLocalizationManager>::Make(kEnglish);
	ASSERT_EQ(manager->LoadFile(file), VE_OK);
	VString text;
	EXPECT_TRUE(manager->UpdateIfNeeded()); // nothing changed
	write("second");
	// Both writes may fall within one tick of the file system's clock, so the time is moved two
	// seconds ahead to make the change certain to show.
	std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
	EXPECT_TRUE(manager->UpdateIfNeeded());
	ASSERT_TRUE(manager->LocalizeStringWithKey("K", text));
	EXPECT_EQ(text, VString("second"));

	std::ofstream(file, std::ios::trunc) << "<xliff><file>";
	std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(4));
	// The document now breaks off before its closing tags. The update reports failure and the old
	// text is gone too: "second" is not kept as a stale answer.
	EXPECT_FALSE(manager->UpdateIfNeeded());
	EXPECT_FALSE(manager->LocalizeStringWithKey("K", text));
	std::filesystem::remove_all(dir);
}

} // namespace
