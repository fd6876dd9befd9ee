// The Hunspell client over small dictionaries written by the tests: dictionaries found in the
// database's folder before the program's, words checked and guessed, ignored per context,
// the user's words kept in their file, instances cached up to ten with the least used evicted.

#include "spellcheck/VHunSpellCheckerClient.h"

#include "spellcheck/SpellTestFolders.h"
#include "support/TempFolder.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VSpellChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

using qztest::FolderApplication;
using qztest::SpellTestProcess;

// Missing parent folders are made first, since opening a stream creates none. Binary mode keeps
// the bytes and the line ends exactly as given, which the tests of encodings and of the user's
// file rely on.
void WriteFile(const std::filesystem::path& inPath, const std::string& inText)
{
	std::filesystem::create_directories(inPath.parent_path());
	std::ofstream(inPath, std::ios::binary) << inText;
}

// A dictionary of the words, in UTF-8 unless another encoding is declared.
void WriteDictionary(const std::filesystem::path& inFolder, const std::string& inName, const std::vector<std::string>& inWords, const std::string& inEncoding = "UTF-8")
{
	// SET only declares the encoding; nothing is converted here, so the caller passes words
	// already in those bytes. TRY gives Hunspell the letters to try when it looks for corrections.
	// No affix rules are written, so a word is accepted only in the form listed.
	WriteFile(inFolder / (inName + ".aff"), "SET " + inEncoding + "\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n");
	// The first line of a Hunspell word list is the number of words that follow.
	std::string dic = std::to_string(inWords.size()) + "\n";
	for (const std::string& word : inWords)
		dic += word + "\n";
	WriteFile(inFolder / (inName + ".dic"), dic);
}

// Turns findings back into the text they cover. fStart counts from 0 and GetSubString from 1,
// hence the + 1: "wrold" in "hello wrold" has fStart 6 and is cut out as GetSubString(7, 5).
std::vector<std::string> Words(const VString& inText, const std::vector<SpellCheckResult>& inResults)
{
	std::vector<std::string> words;
	for (const SpellCheckResult& result : inResults)
		words.push_back(inText.GetSubString(result.fStart + 1, result.fLength).ToUTF8());
	return words;
}

// Gives each test its own state folder, where the user's words land, and its own database folder
// holding the small "qztest" dictionary. Clients are locals of the test bodies, so they go, and
// save, before TearDown puts the environment back.
class HunSpellClientTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* state = getenv("XDG_STATE_HOME");
		// The value is copied before setenv runs, as the pointer from getenv may not survive a
		// change of the environment.
		fSavedState = state ? state : "";
		// Kept apart from the text so that a variable set to nothing and one not set at all are
		// each restored as they were.
		fHadState = state != nullptr;
		setenv("XDG_STATE_HOME", fFolder.Path("state").c_str(), 1);
		fProcess.SetProductFolderName(VString("qzspell"));
		// The path stops at the database's folder; the dictionaries lie in its "Hunspell"
		// subfolder, where the client finds them.
		fApplication.fPath = fFolder.Path("db");
		VSpellChecker::SetApplicationInterface(&fApplication);
		WriteDictionary(fFolder.GetPath() / "db" / "Hunspell", "qztest", { "hello", "world", "colour", "naive", "spell" });
	}
	void TearDown() override
	{
		// The interface was given the address of a member, so it is withdrawn before the fixture
		// is destroyed.
		VSpellChecker::SetApplicationInterface(nullptr);
		if (fHadState)
			setenv("XDG_STATE_HOME", fSavedState.c_str(), 1);
		else
			unsetenv("XDG_STATE_HOME");
	}
	// Keeps only the flagged words, in the order found; tests that need positions or kinds call
	// CheckText themselves.
	std::vector<std::string> Check(VHunSpellCheckerClient& inClient, const VString& inText)
	{
		std::vector<SpellCheckResult> results;
		inClient.CheckText(inText.GetCPointer(), inText.GetLength(), results);
		return Words(inText, results);
	}
	std::string UserFile(const char* inName) const { return fFolder.Path("state") + "/qzspell/UserSpellDictionary_" + inName + ".dic"; }

	// Declared first, so destroyed last: the process and the application, which point into this
	// folder, go before it does.
	qztest::TempFolder fFolder{ "qz-spell" };
	SpellTestProcess fProcess;
	FolderApplication fApplication;
	std::string fSavedState;
	bool fHadState = false;
};

} // namespace

TEST_F(HunSpellClientTest, ChecksTheWordsOfATextAndGuessesCorrections)
{
	VHunSpellCheckerClient client;
	EXPECT_TRUE(Check(client, VString("helo")).empty()); // no dictionary open: nothing found
	client.SelectDictionary(VString("qztest"));
	ASSERT_TRUE(client.HasDictionary());
	// No dialect has that name: its language code is the name with "-" for "_".
	EXPECT_EQ(client.GetLanguageCode().ToUTF8(), "qztest");
	const VString text("hello wrold, colour\u00ADs? colo\u00ADur naive");
	std::vector<SpellCheckResult> results;
	client.CheckText(text.GetCPointer(), text.GetLength(), results);
	// A soft hyphen is looked past, the finding covers it.
	EXPECT_EQ(Words(text, results), (std::vector<std::string>{ "wrold", "colour\u00ADs" }));
	ASSERT_EQ(results.size(), 2u);
	EXPECT_EQ(results[0].fKind, 1);
	EXPECT_EQ(results[0].fStart, 6);
	EXPECT_EQ(results[0].fLength, 5);
	// Checking leaves the suggestions empty; corrections come from a separate call to GetGuesses.
	EXPECT_TRUE(results[0].fSuggestions.empty());
	EXPECT_EQ(results[0].fSecond, -1);
	std::vector<VString> guesses;
	client.GetGuesses(VString("wrold"), guesses);
	ASSERT_FALSE(guesses.empty());
	EXPECT_EQ(guesses.front().ToUTF8(), "world");
	// The same dictionary again changes nothing, its instance used once.
	client.SelectDictionary(VString("qztest"));
	EXPECT_EQ(client.GetUseCount(VString("qztest")), 1u);
	// An empty name leaves none open.
	client.SelectDictionary(VString());
	EXPECT_FALSE(client.HasDictionary());
	EXPECT_TRUE(Check(client, VString("wrold")).empty());
}

TEST_F(HunSpellClientTest, IgnoredWordsBelongToTheirContext)
{
	VHunSpellCheckerClient client;
	client.SelectDictionary(VString("qztest"));
	client.SetIgnoreContext(1);
	client.IgnoreWord(VString("wrold"));
	EXPECT_TRUE(Check(client, VString("hello wrold")).empty());
	// The word was ignored under context 1 only, so under context 2 it is flagged again.
	client.SetIgnoreContext(2);
	EXPECT_EQ(Check(client, VString("hello wrold")), std::vector<std::string>{ "wrold" });
	client.SetIgnoreContext(1);
	VRefPtr<VValueBag> ignored(client.RetainIgnoredWords(), false);
	ASSERT_TRUE(ignored);
	// Ignored words are the attribute names of the bag, so a word is looked up by name.
	EXPECT_TRUE(ignored->AttributeExists(VString("wrold")));
	// Context 1 is still the current one here: its words are dropped at once, and the bag set
	// below goes to it without another SetIgnoreContext.
	client.ForgetIgnoreContext(1);
	EXPECT_EQ(Check(client, VString("wrold")), std::vector<std::string>{ "wrold" });
	// A bag given is copied: changing it afterwards changes nothing.
	VRefPtr<VValueBag> words(new VValueBag, false);
	words->SetBool(VString("zork"), true);
	client.SetIgnoredWords(words.Get());
	words->SetBool(VString("wrold"), true);
	EXPECT_EQ(Check(client, VString("zork wrold")), std::vector<std::string>{ "wrold" });
}

TEST_F(HunSpellClientTest, UserWordsAreKeptInTheirFileOnlyWhenPersistent)
{
	{
		VHunSpellCheckerClient client;
		client.SelectDictionary(VString("qztest"));
		client.AddUserWord(VString("qzword"), false);
		// True makes the word last only as long as the client: it is accepted like "qzword" here,
		// but neither the file nor the next client has it.
		client.AddUserWord(VString("tmpword"), true);
		EXPECT_TRUE(client.IsUserWord(VString("qzword")));
		EXPECT_TRUE(Check(client, VString("qzword tmpword")).empty());
		client.RemoveUserWord(VString("qzword"));
		EXPECT_FALSE(client.IsUserWord(VString("qzword")));
		EXPECT_EQ(Check(client, VString("qzword")), std::vector<std::string>{ "qzword" });
		client.AddUserWord(VString("keepme"), false);
	} // saved when the client goes
	std::ifstream in(UserFile("qztest"));
	std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The file holds bare words, with no count line and no line end, unlike a Hunspell word list.
	// "qzword" is absent because it was removed before the save.
	EXPECT_EQ(saved, "keepme");
	VHunSpellCheckerClient again;
	again.SelectDictionary(VString("qztest"));
	EXPECT_TRUE(again.IsUserWord(VString("keepme")));
	EXPECT_EQ(Check(again, VString("keepme tmpword")), std::vector<std::string>{ "tmpword" });
	// Only the older file: read, then written under the new name.
	uLONG id = 0;
	// The older file is named after the dictionary's number, so the number is asked for first; the
	// name gets one even before its dictionary is written.
	ASSERT_TRUE(VSpellChecker::Get().DictionaryNameToID(VString("legacy"), id));
	WriteDictionary(fFolder.GetPath() / "db" / "Hunspell", "legacy", { "alpha" });
	WriteFile(std::filesystem::path(fFolder.Path("state")) / "qzspell" / ("UserDictionary" + std::to_string(id) + ".dic"), "beta,gamma");
	again.SelectDictionary(VString("legacy"));
	EXPECT_TRUE(Check(again, VString("alpha beta gamma")).empty());
	// Moving to another dictionary saves the user's words of the one left, so the file can be read
	// while the client still lives.
	again.SelectDictionary(VString("qztest"));
	std::ifstream legacy(UserFile("legacy"));
	std::string written((std::istreambuf_iterator<char>(legacy)), std::istreambuf_iterator<char>());
	EXPECT_EQ(written, "beta,gamma");
}

TEST_F(HunSpellClientTest, DictionariesAreListedOnceAndCachedUpToTen)
{
	// One in the program's folder too, one without its ".dic", one named after a dialect.
	const std::filesystem::path db = fFolder.GetPath() / "db" / "Hunspell";
	WriteDictionary(db, "fr_FR", { "bonjour" });
	// Half a dictionary: it must be missing from the list, and selecting it must leave none open
	// even though fr_FR was open just before.
	WriteFile(db / "broken.aff", "SET UTF-8\n");
	VHunSpellCheckerClient client;
	std::vector<DialectCode> dialects;
	std::vector<VString> codes, names;
	client.ListDictionaries(dialects, &codes, &names);
	std::vector<std::string> listed;
	for (const VString& name : names)
		listed.push_back(name.ToUTF8());
	EXPECT_NE(std::find(listed.begin(), listed.end(), "qztest"), listed.end());
	EXPECT_NE(std::find(listed.begin(), listed.end(), "fr_FR"), listed.end());
	EXPECT_EQ(std::find(listed.begin(), listed.end(), "broken"), listed.end());
	ASSERT_FALSE(codes.empty());
	EXPECT_NE(std::find(codes.begin(), codes.end(), VString("fr-FR")), codes.end());
	// The language code has a hyphen and the file name an underscore; the client finds the one
	// from the other.
	client.SelectLanguage(VString("fr-FR"));
	ASSERT_TRUE(client.HasDictionary());
	EXPECT_EQ(client.GetDictionaryName().ToUTF8(), "fr_FR");
	EXPECT_EQ(client.GetLanguageCode().ToUTF8(), "fr-FR");
	client.SelectDictionary(VString("broken"));
	EXPECT_FALSE(client.HasDictionary());

	// Eleven dictionaries: ten instances stay, the least used (the lowest id of those) goes.
	for (int i = 0; i < 11; ++i)
		WriteDictionary(db, "d" + std::to_string(i), { "w" + std::to_string(i) });
	client.SelectDictionary(VString("d0"));
	client.SelectDictionary(VString("d1"));
	// Coming back after d1 is what raises the count to 2; selecting the open dictionary again
	// would not, as the first test shows.
	client.SelectDictionary(VString("d0")); // d0 used twice
	// fr_FR, opened above, and d0 to d8 make ten instances, so d9 and d10 each push one out. With
	// two uses d0 is not among the least used and stays.
	for (int i = 2; i < 11; ++i)
		client.SelectDictionary(VString(("d" + std::to_string(i)).c_str()));
	EXPECT_EQ(client.GetInstanceCount(), VHunSpellCheckerClient::kMaxInstances);
	EXPECT_EQ(client.GetUseCount(VString("d0")), 2u);
	EXPECT_EQ(client.GetUseCount(VString("d10")), 1u);
}

TEST_F(HunSpellClientTest, EncodingsAreReadUnderTheirOtherSpellings)
{
	EXPECT_EQ(VHunSpellCheckerClient::CharSetOfEncoding("ISO8859-15"), VTC_ISO_8859_15);
	EXPECT_EQ(VHunSpellCheckerClient::CharSetOfEncoding("Microsoft-CP1251"), VTC_Windows1251);
	EXPECT_EQ(VHunSpellCheckerClient::CharSetOfEncoding("no-such-set"), VTC_UNKNOWN);
	// A Latin-1 dictionary checks a word written with its accent.
	std::string word = "caf";
	// Appended as one byte, the Latin-1 code of the accented e; in a UTF-8 literal it would be two
	// bytes and contradict the declared encoding.
	word += char(0xE9);
	WriteDictionary(fFolder.GetPath() / "db" / "Hunspell", "latin", { word }, "ISO8859-1");
	VHunSpellCheckerClient client;
	client.SelectDictionary(VString("latin"));
	ASSERT_TRUE(client.HasDictionary());
	EXPECT_TRUE(Check(client, VString("caf\u00E9")).empty());
	// The accent counts: the plain spelling is not taken for the listed word.
	EXPECT_EQ(Check(client, VString("cafe")), std::vector<std::string>{ "cafe" });
}
