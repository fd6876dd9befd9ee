// The spell checker over Debian's en_US and en_GB dictionaries (copied into a database's
// folder): dictionaries chosen by name, ID or language and refused when the name is no listed
// dictionary; words learnt; the walk over a text view's misspelled words with the dialog told
// of each, replacing, replacing always and read-only texts.

#include "spellcheck/VHunSpellCheckerClient.h"

#include "support/TempFolder.h"

#include "platform/base/VProcess.h"
#include "platform/panes/VSpellChecker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

const std::filesystem::path kSystemDictionaries = "/usr/share/hunspell";

class WalkTestProcess : public VProcess {
protected:
	void DoQuit() override {}
};

class FolderApplication final : public ISpellChecker_ApplicationIntf {
public:
	bool GetDictionaryFolderPath(VString& outPath) override
	{
		outPath = VString(fPath.c_str());
		return !fPath.empty();
	}
	std::string fPath;
};

// A text view's stand-in: its text, its selection, read-only or not.
class TextDelegate final : public ISpellCheckerDelegate {
public:
	explicit TextDelegate(const char* inText) : fText(inText) {}
	void SC_GetRange(sLONG& outStart, sLONG& outEnd) override
	{
		outStart = 0;
		outEnd = fText.GetLength();
	}
	void SC_GetText(sLONG inStart, sLONG inEnd, VString& outText) override { outText = fText.GetSubString(inStart + 1, inEnd - inStart); }
	bool SC_IsReadOnly() override { return fReadOnly; }
	bool SC_ReplaceWord(sLONG inStart, sLONG inEnd, const VString& inText) override
	{
		if (fReadOnly)
			return false;
		fText = fText.GetSubString(1, inStart) + inText + fText.GetSubString(inEnd + 1, fText.GetLength() - inEnd);
		return true;
	}
	void SC_Select(sLONG inStart, sLONG inEnd) override
	{
		fStart = inStart;
		fEnd = inEnd;
	}
	void SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) override
	{
		outStart = fStart;
		outEnd = fEnd;
	}
	std::string Selected() const { return fText.GetSubString(fStart + 1, fEnd - fStart).ToUTF8(); }

	VString fText;
	sLONG fStart = 0, fEnd = 0;
	bool fReadOnly = false;
};

// The words the dialog was shown, in order ("" for the end).
class RecordingDialog final : public ISpellCheckerDialog {
public:
	void SetSpellDialogMispelledWord(const VString& inWord, const std::vector<VString>& inSuggestions, bool) override
	{
		fWords.push_back(inWord.ToUTF8());
		fSuggestions = inSuggestions;
	}
	std::vector<std::string> fWords;
	std::vector<VString> fSuggestions;
};

std::vector<std::string> Misspelled(const char* inText)
{
	const VString text(inText);
	std::vector<SpellCheckResult> results;
	VSpellChecker::Get().SpellCheck(text.GetCPointer(), text.GetLength(), results, kSpellCheckSpelling);
	std::vector<std::string> words;
	for (const SpellCheckResult& result : results)
		words.push_back(text.GetSubString(result.fStart + 1, result.fLength).ToUTF8());
	return words;
}

class SpellCheckerWalk : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!std::filesystem::exists(kSystemDictionaries / "en_GB.dic") || !std::filesystem::exists(kSystemDictionaries / "en_US.dic"))
			GTEST_SKIP() << "hunspell-en-us and hunspell-en-gb are not installed";
		const std::filesystem::path folder = fFolder.GetPath() / "db" / "Hunspell";
		std::filesystem::create_directories(folder);
		for (const char* file : { "en_GB.aff", "en_GB.dic", "en_US.aff", "en_US.dic" })
			std::filesystem::copy_file(kSystemDictionaries / file, folder / file);
		setenv("XDG_STATE_HOME", fFolder.Path("state").c_str(), 1);
		fProcess.SetProductFolderName(VString("qzwalk"));
		fApplication.fPath = fFolder.Path("db");
		VSpellChecker& checker = VSpellChecker::Get();
		VSpellChecker::SetApplicationInterface(&fApplication);
		checker.SetHunSpellClientCreator(&fCreator);
		ASSERT_TRUE(checker.Init());
		ASSERT_TRUE(checker.SetDictionaryName(VString("en_US")));
		checker.SetDialogDelegate(&fDialog);
	}
	void TearDown() override
	{
		VSpellChecker& checker = VSpellChecker::Get();
		checker.Deinit();
		checker.SetDialogDelegate(nullptr);
		checker.SetHunSpellClientCreator(nullptr);
		VSpellChecker::SetApplicationInterface(nullptr);
		unsetenv("XDG_STATE_HOME");
	}
	uLONG IDOf(const char* inName) const
	{
		uLONG id = 0;
		EXPECT_TRUE(VSpellChecker::Get().DictionaryNameToID(VString(inName), id));
		return id;
	}

	qztest::TempFolder fFolder{ "qz-spellwalk" };
	WalkTestProcess fProcess;
	FolderApplication fApplication;
	VHunSpellClientCreator fCreator;
	RecordingDialog fDialog;
};

} // namespace

TEST_F(SpellCheckerWalk, DictionariesChosenByNameIDOrLanguage)
{
	VSpellChecker& checker = VSpellChecker::Get();
	const std::vector<SpellDictionaryInfo> listed = checker.GetAvailableDictionaries();
	ASSERT_EQ(listed.size(), 2u);
	EXPECT_EQ(listed[0].fName.ToUTF8(), "en_GB");
	EXPECT_EQ(listed[0].fID, IDOf("en_GB"));
	EXPECT_EQ(listed[1].fName.ToUTF8(), "en_US");
	EXPECT_EQ(checker.GetDictionaryID(), IDOf("en_US"));
	EXPECT_EQ(Misspelled("color colour"), std::vector<std::string>{ "colour" });

	ASSERT_TRUE(checker.SetDictionaryName(VString("en_GB")));
	EXPECT_EQ(checker.GetDictionaryID(), IDOf("en_GB"));
	EXPECT_EQ(Misspelled("color colour"), std::vector<std::string>{ "color" });

	// Names that are no listed dictionary, paths among them, change nothing.
	for (const char* name : { "", "../en_US", "en_US/../en_US", "..", "Hunspell/en_US", "a\\en_US", "fr_FR", "en" }) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(checker.SetDictionaryName(VString(name)));
		EXPECT_EQ(checker.GetDictionaryID(), IDOf("en_GB"));
	}
	EXPECT_FALSE(checker.SetDictionaryID(IDOf("fr_FR")));
	EXPECT_FALSE(checker.SetDictionaryID(0));
	EXPECT_TRUE(checker.SetDictionaryID(IDOf("en_US")));
	EXPECT_EQ(checker.GetDictionaryID(), IDOf("en_US"));

	struct LanguageCase {
		const char* fLanguage;
		bool fChosen;
		const char* fDictionary;
	};
	const LanguageCase languages[] = {
		{ "en-GB", true, "en_GB" }, { "en_us", true, "en_US" }, { "en", true, "en_GB" }, { "fr", false, "en_GB" }, { "../en", false, "en_GB" }, { "", false, "en_GB" },
	};
	for (const LanguageCase& c : languages) {
		SCOPED_TRACE(c.fLanguage);
		EXPECT_EQ(checker.SetLanguage(VString(c.fLanguage)), c.fChosen);
		EXPECT_EQ(checker.GetDictionaryID(), IDOf(c.fDictionary));
	}
	DialectCode dialect = 0;
	EXPECT_TRUE(checker.DictionaryNameToDialectCode(VString("en_GB"), dialect));
	EXPECT_NE(dialect, DialectCode(0));
	EXPECT_FALSE(checker.DictionaryNameToDialectCode(VString("qq_nowhere"), dialect));
}

TEST_F(SpellCheckerWalk, WordsLearntExceptSeparators)
{
	VSpellChecker& checker = VSpellChecker::Get();
	EXPECT_EQ(Misspelled("Marrowin is"), std::vector<std::string>{ "Marrowin" });
	EXPECT_TRUE(checker.LearnWord(VString("Marrowin")));
	EXPECT_TRUE(Misspelled("Marrowin is").empty());
	// A comma or a line end would split the word in the stored list.
	for (const char* word : { "", "Qzab,Qzcd", "Qzab\nQzcd", "Qzab\rQzcd" }) {
		SCOPED_TRACE(word);
		EXPECT_FALSE(checker.LearnWord(VString(word)));
	}
	EXPECT_EQ(Misspelled("Qzab Qzcd"), (std::vector<std::string>{ "Qzab", "Qzcd" }));
	checker.UseHunSpell(false);
	EXPECT_FALSE(checker.LearnWord(VString("Qzef")));
}

TEST_F(SpellCheckerWalk, WalkSelectsEachWordAndTellsTheDialog)
{
	VSpellChecker& checker = VSpellChecker::Get();
	TextDelegate text("Thiss is a tset");
	checker.SetDelegate(&text);
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(text.Selected(), "Thiss");
	std::vector<VString> guesses;
	checker.GetGuessesForWord(VString("Thiss"), guesses);
	ASSERT_FALSE(guesses.empty());
	EXPECT_EQ(fDialog.fSuggestions, guesses);
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(text.Selected(), "tset");
	EXPECT_FALSE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(fDialog.fWords, (std::vector<std::string>{ "Thiss", "tset", "" }));
	EXPECT_TRUE(fDialog.fSuggestions.empty());
	EXPECT_EQ(text.Selected(), "tset"); // the end leaves the last word selected

	// Back: the word before, then none (the walk starts again before it).
	ASSERT_TRUE(checker.MoveToPreviousMispelledWord());
	EXPECT_EQ(text.Selected(), "Thiss");
	EXPECT_FALSE(checker.MoveToPreviousMispelledWord());
	EXPECT_EQ(text.fStart, 0);
	EXPECT_EQ(text.fEnd, 0);
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(text.Selected(), "Thiss");

	ASSERT_TRUE(checker.ChangeMispelledWord(VString("This"), false, nullptr));
	EXPECT_EQ(text.fText.ToUTF8(), "This is a tset");
	EXPECT_EQ(text.Selected(), "This");
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(text.Selected(), "tset");

	// While a walk holds its delegate another view taking the focus does not take it; a view
	// that goes still clears it.
	TextDelegate other("Qzother");
	checker.HoldDelegate(true);
	checker.SetDelegate(&other);
	EXPECT_EQ(checker.GetDelegate(), &text);
	checker.SetDelegate(nullptr);
	EXPECT_EQ(checker.GetDelegate(), nullptr);
	checker.HoldDelegate(false);
	checker.SetDelegate(&other);
	EXPECT_EQ(checker.GetDelegate(), &other);
	checker.SetDelegate(nullptr);
	EXPECT_FALSE(checker.MoveToNextMispelledWord());
}

TEST_F(SpellCheckerWalk, ReplacingAlwaysAndReadOnlyTexts)
{
	VSpellChecker& checker = VSpellChecker::Get();
	TextDelegate text("tset and tset and tesst");
	checker.SetDelegate(&text);
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	const VString old("tset");
	ASSERT_TRUE(checker.ChangeMispelledWord(VString("test"), true, &old));
	EXPECT_EQ(text.fText.ToUTF8(), "test and tset and tesst");
	// The next word replaced always is replaced on the way; the walk stops at the next other.
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(text.fText.ToUTF8(), "test and test and tesst");
	EXPECT_EQ(text.Selected(), "tesst");

	// The replacement is a finding of its own kind when asked for, a misspelling otherwise.
	const VString again("a tset");
	std::vector<SpellCheckResult> results;
	checker.SpellCheck(again.GetCPointer(), again.GetLength(), results, kSpellCheckReplacements);
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].fKind, kSpellResultReplacement);
	EXPECT_EQ(results[0].fSuggestions, std::vector<VString>{ VString("test") });
	checker.SpellCheck(again.GetCPointer(), again.GetLength(), results, kSpellCheckSpelling);
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].fKind, kSpellResultMisspelled);

	// Read-only: the walk goes on, nothing is replaced.
	TextDelegate locked("tset is Thiss");
	locked.fReadOnly = true;
	checker.SetDelegate(&locked);
	ASSERT_TRUE(checker.MoveToNextMispelledWord());
	EXPECT_EQ(locked.Selected(), "tset");
	EXPECT_FALSE(checker.ChangeMispelledWord(VString("test"), false, nullptr));
	EXPECT_EQ(locked.fText.ToUTF8(), "tset is Thiss");
	checker.SetDelegate(nullptr);
}
