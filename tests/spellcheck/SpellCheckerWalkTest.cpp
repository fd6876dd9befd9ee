// The spell checker over Debian's en_US and en_GB dictionaries (copied into a database's
// folder): dictionaries chosen by name, ID or language and refused when the name is no listed
// dictionary; words learnt; the walk over a text view's misspelled words with the dialog told
// of each, replacing, replacing always and read-only texts; the bridge of the older editors
// over a text object of a buffer.

#include "spellcheck/VHunSpellCheckerClient.h"
#include "spellcheck/VSpellCheckerBridge.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "spellcheck/SpellTestFolders.h"
#include "support/TempFolder.h"

#include "platform/base/VFolder.h"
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

using qztest::FolderApplication;
using qztest::SpellTestProcess;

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

// An older editor's text object over a buffer, recording what the bridge asks.
class BufferTextObject final : public oldulmo::INLSAPISpellCheckerComBridge {
public:
	explicit BufferTextObject(std::u16string inText) : fText(std::move(inText)) {}
	bool ReplaceText(const UniChar* inText, sLONG inStart, sLONG inEnd) override
	{
		fReplaced.emplace_back(inStart, inEnd);
		if (fRefuseReplacing)
			return true;
		fText.replace(size_t(inStart), size_t(inEnd - inStart), inText);
		return false;
	}
	void SelectText(sLONG inStart, sLONG inEnd) override { fSelected = { inStart, inEnd }; }
	void GetCheckRange(sLONG& outStart, sLONG& outEnd) override
	{
		outStart = 0;
		outEnd = sLONG(fText.size());
	}
	void GetText(sLONG inStart, sLONG inEnd, UniChar* outBuffer, sLONG inBufferBytes) override
	{
		++fTextCalls;
		const std::u16string part = fText.substr(size_t(inStart), size_t(inEnd - inStart));
		(void)oldulmo::WriteTextToBuffer(VString(part.data(), VIndex(part.size())), outBuffer, inBufferBytes);
	}
	void BeginCheck() override { ++fBegun; }
	void EndCheck() override { ADD_FAILURE() << "the bridge never ends a check"; }
	void MarkMisspelled(sLONG inStart, sLONG inEnd) override { fMarked.emplace_back(inStart, inEnd); }

	std::u16string fText;
	bool fRefuseReplacing = false;
	int fTextCalls = 0;
	int fBegun = 0;
	std::pair<sLONG, sLONG> fSelected{ -1, -1 };
	std::vector<std::pair<sLONG, sLONG>> fMarked;
	std::vector<std::pair<sLONG, sLONG>> fReplaced;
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
	SpellTestProcess fProcess;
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

TEST_F(SpellCheckerWalk, BridgeHandsOutGuessesIntoCallersBuffers)
{
	oldulmo::VSpellCheckerBridge bridge;
	// With the strip flag the '.' stays out of the lookup and comes back on each suggestion.
	const std::u16string teh = u"teh.";
	const sLONG count = bridge.PrepareGuesses(reinterpret_cast<const UniChar*>(teh.c_str()), true);
	std::vector<VString> expected;
	VSpellChecker::Get().GetGuessesForWord(VString("teh"), expected);
	ASSERT_EQ(count, sLONG(expected.size()));
	ASSERT_GT(count, 0);
	for (sLONG i = 0; i < count; ++i) {
		UniChar buffer[64];
		ASSERT_TRUE(bridge.NextGuess(buffer, sizeof(buffer)));
		EXPECT_EQ(VString(buffer, VIndex(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(buffer)))), expected[size_t(i)] + VString("."));
	}
	// Past the last: false, the buffer untouched.
	UniChar untouched[4] = { u'x', u'x', u'x', u'x' };
	EXPECT_FALSE(bridge.NextGuess(untouched, sizeof(untouched)));
	EXPECT_EQ(untouched[0], u'x');

	// A buffer of N bytes takes N / 2 - 1 units and the zero; below 2 bytes nothing.
	struct BufferCase {
		sLONG fBytes;
		std::u16string fAfter;
	};
	const BufferCase buffers[] = { { 10, std::u16string(u"abcd\0###", 8) }, { 11, std::u16string(u"abcd\0###", 8) }, { 2, std::u16string(u"\0#######", 8) }, { 1, u"########" }, { 0, u"########" } };
	for (const BufferCase& c : buffers) {
		SCOPED_TRACE(c.fBytes);
		std::u16string buffer(8, u'#');
		(void)oldulmo::WriteTextToBuffer(VString("abcdefgh"), reinterpret_cast<UniChar*>(buffer.data()), c.fBytes);
		EXPECT_EQ(buffer, c.fAfter);
	}

	// Learning without the trailing character.
	const std::u16string learnt = u"Qzbridgeword,";
	bridge.AddLearnedWord(reinterpret_cast<const UniChar*>(learnt.c_str()), true);
	EXPECT_TRUE(Misspelled("Qzbridgeword").empty());
	EXPECT_EQ(bridge.GetDictionaryID(), IDOf("en_US"));
	EXPECT_TRUE(bridge.SetDictionaryID(IDOf("en_GB")));
	EXPECT_EQ(VSpellChecker::Get().GetDictionaryID(), IDOf("en_GB"));
}

TEST_F(SpellCheckerWalk, BridgeChecksAnAttachedTextObject)
{
	VSpellChecker& checker = VSpellChecker::Get();
	BufferTextObject text(u"Thiss is a tset");
	BufferTextObject second(u"Qzother");
	{
		oldulmo::VSpellCheckerBridge bridge;
		EXPECT_FALSE(bridge.CheckTextRange(0, 15)); // nothing attached
		ASSERT_TRUE(bridge.AttachTextObject(&text));
		EXPECT_NE(checker.GetDelegate(), nullptr);
		EXPECT_FALSE(bridge.AttachTextObject(&second)); // the first stays
		EXPECT_TRUE(bridge.CheckTextRange(0, 15));
		EXPECT_EQ(text.fMarked, (std::vector<std::pair<sLONG, sLONG>>{ { 0, 5 }, { 11, 15 } }));
		EXPECT_EQ(text.fBegun, 1);
		// A range from 5: the offsets are the text object's.
		text.fMarked.clear();
		EXPECT_TRUE(bridge.CheckTextRange(5, 15));
		EXPECT_EQ(text.fMarked, (std::vector<std::pair<sLONG, sLONG>>{ { 11, 15 } }));

		// The walk over the object, from its start (the selection starts as its whole range).
		checker.GetDelegate()->SC_Select(0, 0);
		ASSERT_TRUE(checker.MoveToNextMispelledWord());
		EXPECT_EQ(text.fSelected, (std::pair<sLONG, sLONG>{ 0, 5 }));
		const VString old("tset");
		ASSERT_TRUE(bridge.AttachTextObject(nullptr));
		EXPECT_EQ(checker.GetDelegate(), nullptr);
		BufferTextObject twice(u"tset or tset");
		ASSERT_TRUE(bridge.AttachTextObject(&twice));
		// Replaced always: the findings replaced from the last to the first.
		checker.GetDelegate()->SC_Select(0, 0);
		ASSERT_TRUE(checker.MoveToNextMispelledWord());
		ASSERT_TRUE(checker.ChangeMispelledWord(VString("test"), true, &old));
		twice.fReplaced.clear();
		twice.fText = u"tset or tset";
		EXPECT_FALSE(bridge.CheckTextRange(0, 12));
		EXPECT_EQ(twice.fReplaced, (std::vector<std::pair<sLONG, sLONG>>{ { 8, 12 }, { 0, 4 } }));
		EXPECT_EQ(twice.fText, u"test or test");
	}
	// The bridge gone, the spell checker keeps no delegate of it.
	EXPECT_EQ(checker.GetDelegate(), nullptr);
}

TEST_F(SpellCheckerWalk, BridgeDelegateReadsLongTextsInPiecesAndTracksTheSelection)
{
	BufferTextObject text(std::u16string(120000, u'a'));
	VQzSpellCheckerDelegate delegate(text);
	VString read;
	delegate.SC_GetText(0, 120000, read);
	EXPECT_EQ(read.GetLength(), 120000);
	EXPECT_EQ(text.fTextCalls, 3);
	text.fTextCalls = 0;
	delegate.SC_GetText(10, 10, read);
	EXPECT_TRUE(read.IsEmpty());
	EXPECT_EQ(text.fTextCalls, 0);

	// The selection after a replacement: before it both ends move, over it the new word, after
	// it nothing; a replacement the object refuses changes nothing.
	struct ReplaceCase {
		const char* fName;
		sLONG fStart, fEnd;
		const char* fWith;
		bool fRefused;
		sLONG fSelStart, fSelEnd;
	};
	const ReplaceCase cases[] = {
		{ "before", 0, 2, "abcd", false, 22, 32 },
		{ "overlapping", 18, 22, "xy", false, 18, 20 },
		{ "at its end", 30, 32, "xyz", false, 20, 30 },
		{ "refused", 0, 2, "abcd", true, 20, 30 },
	};
	for (const ReplaceCase& c : cases) {
		SCOPED_TRACE(c.fName);
		BufferTextObject object(std::u16string(100, u'a'));
		object.fRefuseReplacing = c.fRefused;
		VQzSpellCheckerDelegate tracked(object);
		tracked.SC_Select(20, 30);
		EXPECT_EQ(tracked.SC_ReplaceWord(c.fStart, c.fEnd, VString(c.fWith)), !c.fRefused);
		sLONG start = 0, end = 0;
		tracked.SC_GetCurSelection(start, end);
		EXPECT_EQ(start, c.fSelStart);
		EXPECT_EQ(end, c.fSelEnd);
	}
}

TEST_F(SpellCheckerWalk, BridgeDialogWithNothingMisspelledSaysSo)
{
	// The alert's text comes from the shipped English texts.
	VRefPtr<VFolder> share(RetainApplicationResourcesFolder(), false);
	ASSERT_TRUE(share);
	VRefPtr<VQzLocalizationManager> texts(CreateLocalizationManager(nullptr, kDialectEnglishUS, share.Get()), false);
	SetApplicationLocalizationManager(texts.Get());
	std::vector<std::string> alerts;
	const AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert.fText.ToUTF8()); });
	oldulmo::VSpellCheckerBridge bridge;
	BufferTextObject text(u"This is right");
	ASSERT_TRUE(bridge.AttachTextObject(&text));
	VSpellChecker::Get().EnableContinuousSpellCheck(false);
	EXPECT_TRUE(bridge.RunSpellCheckDialog());
	EXPECT_EQ(alerts, std::vector<std::string>{ "The spell check is complete." });
	// The continuous checking switched on for the run only.
	EXPECT_FALSE(VSpellChecker::Get().IsEnabledContinuousSpellCheck());
	(void)SetAlertSink(previous);
	SetApplicationLocalizationManager(nullptr);
	ASSERT_TRUE(bridge.AttachTextObject(nullptr));
}

