// Spelling in text inputs: with the description's "spellcheck" and a spell checker whose
// client has a dictionary, the focused input's view works for the checker; the spell actions
// show the word at the caret's commands and suggestions, a suggestion replaces the word, a
// learnt or ignored word is accepted, and a continuous check finds the misspelled words.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/actions/VQzUIState.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObjectTextActionController.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "spellcheck/VHunSpellCheckerClient.h"
#include "widgets/painters/VI_Manager.h"

#include "support/TempFolder.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VSpellChecker.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <vector>
#include <string>

using namespace ulmo;

namespace {

// Builds a Hunspell dictionary of three words on disk, points the process-wide spell checker at
// it, loads a form with one spell-checked input and one plain input, and drives both through
// focus, actions and the context menu. Text typed into the focused input leaves the caret after
// its last word, and the spell actions work on that word. The checker is shared by all the tests,
// so the fixture sets it up before the form and undoes it afterwards. Results are read back as
// short strings, as view text or ranges, or as recorded draw calls.
const char* const kSpellForm = R"({"pages": [{"objects": {}}, {"objects": {
	"A": {"type": "input", "spellcheck": true, "left": 10, "top": 10, "width": 200, "height": 20},
	"B": {"type": "input", "left": 10, "top": 40, "width": 200, "height": 20}}}]})";

// Gives the checker the parent of the "Hunspell" folder, not that folder itself; the fixture puts
// the dictionary files one level below fPath.
class SpellFolderApplication final : public ISpellChecker_ApplicationIntf {
public:
	bool GetDictionaryFolderPath(VString& outPath) override
	{
		outPath = VString(fPath.c_str());
		return true;
	}
	std::string fPath;
};

class TextInputSpellTest : public ::testing::Test {
protected:
	// The order matters: the dictionary files, the application interface and the client creator
	// must be in place before Init, which is expected to produce a client. A failed ASSERT here
	// skips the test's body, but TearDown still runs.
	void SetUp() override
	{
		std::filesystem::create_directories(fFolder.GetPath() / "Hunspell");
		// Each stream is a temporary, closed at the end of its statement, so the file is complete
		// on disk before the checker looks for it.
		std::ofstream(fFolder.GetPath() / "Hunspell" / "qzforms.aff") << "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n";
		// The first line is the number of words that follow. "wrold" and "zork" are left out on
		// purpose: the tests type them as the misspelled words.
		std::ofstream(fFolder.GetPath() / "Hunspell" / "qzforms.dic") << "3\nhello\nworld\nword\n";
		fApplication.fPath = fFolder.GetPath().string();
		VSpellChecker::SetApplicationInterface(&fApplication);
		VSpellChecker::Get().SetHunSpellClientCreator(&fCreator);
		ASSERT_TRUE(VSpellChecker::Get().Init());
		ASSERT_TRUE(VSpellChecker::Get().GetClient());
		// The dictionary's name is the base name shared by the .aff and .dic files.
		VSpellChecker::Get().GetClient()->SelectDictionary(VString("qzforms"));
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kSpellForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	// The checker outlives the fixture, so the continuous check is switched off for the next test,
	// and the creator and the application, which are members of this fixture, are taken out of it
	// before they are destroyed.
	void TearDown() override
	{
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
		VSpellChecker::Get().EnableContinuousSpellCheck(false);
		VSpellChecker::Get().Deinit();
		VSpellChecker::Get().SetHunSpellClientCreator(nullptr);
		VSpellChecker::SetApplicationInterface(nullptr);
	}
	// Typing goes straight into the view, not through the entry's KeyDown. The caret ends after
	// the text, so for "hello wrold" the spell actions mean "wrold".
	VFormObject_TextEdit* Focus(const char* inName, const char* inText)
	{
		auto* input = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName)));
		EXPECT_TRUE(input && fEntry.GotoObject(input) && input->GetEditView());
		input->GetEditView()->TypeText(VString(inText));
		return input;
	}
	// "" when not handled, else "+" enabled or "-", "v" visible, "c" checked.
	std::string State(VFormObject_TextEdit* inInput, const char* inAction)
	{
		VQzActionUIStateCollection collection;
		(void)collection.AddAction(VString(inAction));
		// A copy, taken before the input updates the collection. An action counts as not handled
		// when its state still equals this one, so an update that wrote the very same values would
		// also give "".
		VQzUIState before = collection.GetActionUIState(VString(inAction));
		inInput->UpdateActionStates(collection);
		const VQzUIState& state = collection.Find(VString(inAction))->GetUIState();
		if (state == before)
			return "";
		return std::string(state.IsEnabled() ? "+" : "-") + (state.IsVisible() ? "v" : "") + (state.IsChecked() ? "c" : "");
	}

	// The context menu's items as "path", with their titles for the spelling items, and
	// " (checked)" or " (disabled)".
	std::vector<std::string> ContextMenuItems(VFormObject_TextEdit* inInput)
	{
		std::vector<std::string> shown;
		// ShowContextMenu returns only once the menu is closed, so the menu is read from inside
		// its modal loop. The callback must be installed before that call, and gives false as long
		// as no menu is being tracked.
		fModalIdle.emplace([&shown] {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (!menu)
				return false;
			const VMenu* open = menu->GetOpenMenu(0);
			// Shown items are counted from 1, up to and including the count.
			for (sLONG i = 1; i <= CountShownMenuItems(*open); ++i) {
				const VMenuItem* item = GetShownMenuItem(*open, i);
				// Handled first, since a separator has no command or title to show.
				if (item->IsSeparator()) {
					shown.emplace_back("-");
					continue;
				}
				const std::string path = item->GetCommandID().ToUTF8();
				// rfind from position 0 is a test for the prefix "spell". A suggestion becomes
				// "spellsuggestion?1 world", while "Cut" stays without its title.
				shown.push_back(path + (path.rfind("spell", 0) == 0 ? " " + item->GetTitle().ToUTF8() : "") + (item->IsChecked() ? " (checked)" : "") + (item->IsEnabled() ? "" : " (disabled)"));
			}
			// Closes the menu so that ShowContextMenu can return to the test.
			menu->Dismiss();
			return true;
		});
		EXPECT_TRUE(inInput->ShowContextMenu({ 30, 20 }));
		// The callback holds a reference to the local vector, so it must be gone before this
		// method returns.
		fModalIdle.reset();
		return shown;
	}

	std::optional<StModalLoopIdle> fModalIdle;
	qztest::TempFolder fFolder{ "qz-form-spell" };
	SpellFolderApplication fApplication;
	VHunSpellClientCreator fCreator;
	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	// Declared before fEntry, which is built with its address; members are destroyed in reverse,
	// so the context also outlives the entry.
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
};

} // namespace

// The caret is in "wrold", whose first suggestion is "world". The action states, the suggestion
// titles and the replacement are checked on that one word, then the undo.
TEST_F(TextInputSpellTest, TheWordAtTheCaretOffersItsSuggestionsAndOneReplacesIt)
{
	VFormObject_TextEdit* a = Focus("A", "hello wrold");
	VStyledTextEditView* view = a->GetEditView();
	EXPECT_TRUE(view->IsEnabledSpellCheck());
	EXPECT_EQ(VSpellChecker::Get().GetDelegate(), static_cast<ISpellCheckerDelegate*>(view));
	// The menu's form of the action: the slash and "index=" are dropped and the number is kept.
	EXPECT_EQ(VFormObjectTextActionController::GetSpellCommandKey(VString("spell/suggestion?index=2")).ToUTF8(), "spellsuggestion?2");
	EXPECT_EQ(State(a, "spell/ignore"), "+v");
	EXPECT_EQ(State(a, "spell/learn"), "+v");
	// Hidden, because "wrold" has not been learnt; unlearning is offered only for a user word.
	EXPECT_EQ(State(a, "spell/unLearn"), "-");
	EXPECT_EQ(State(a, "spell/enabled"), "+v");
	EXPECT_EQ(State(a, "spell/suggestion?index=1"), "+v");
	EXPECT_EQ(State(a, "spell/suggestion?index=9"), "-"); // past the suggestions: hidden
	EXPECT_EQ(State(a, "spell/showDialog"), "-");
	VFormObjectTextActionController titles(a);
	// The starting text tells three outcomes apart: index 1 fills in the title, index 9 is still a
	// suggestion action but empties it, and "copy" is refused and leaves "kept" alone.
	VString title("kept");
	EXPECT_TRUE(titles.GetSuggestionTitle(VString("spell/suggestion?index=1"), title));
	EXPECT_EQ(title.ToUTF8(), "world");
	EXPECT_TRUE(titles.GetSuggestionTitle(VString("spell/suggestion?index=9"), title));
	EXPECT_TRUE(title.IsEmpty());
	title = VString("kept");
	EXPECT_FALSE(titles.GetSuggestionTitle(VString("copy"), title));
	EXPECT_EQ(title.ToUTF8(), "kept");
	// The suggestion replaces the word, one undo away.
	EXPECT_TRUE(a->HandleAction(VString("spell/suggestion?index=1")));
	EXPECT_EQ(view->GetText().ToUTF8(), "hello world");
	EXPECT_TRUE(a->HasSelectionTick());
	// "world" is in the dictionary, so there is no longer a misspelling to ignore.
	EXPECT_EQ(State(a, "spell/ignore"), "-");
	(void)view->Undo();
	EXPECT_EQ(view->GetText().ToUTF8(), "hello wrold");
}

TEST_F(TextInputSpellTest, LearntAndIgnoredWordsAreAcceptedAndContinuousChecksUnderline)
{
	VFormObject_TextEdit* a = Focus("A", "wrold zork");
	VStyledTextEditView* view = a->GetEditView();
	EXPECT_EQ(State(a, "spell/enabled"), "+v");
	// Switches the checker itself as well as the view, hence the two checks that follow.
	EXPECT_TRUE(a->HandleAction(VString("spell/enabled")));
	EXPECT_TRUE(VSpellChecker::Get().IsEnabledContinuousSpellCheck());
	EXPECT_TRUE(view->IsEnabledContinuousSpellCheck());
	EXPECT_EQ(State(a, "spell/enabled"), "+vc");
	// The pairs are start and length: "wrold" is 5 characters from 0, and "zork" is 4 characters
	// from 6, after the space.
	EXPECT_EQ(view->GetMisspelledRanges(), (std::vector<std::pair<sLONG, sLONG>>{ { 0, 5 }, { 6, 4 } }));
	// "zork" at the caret is learnt, "wrold" ignored: nothing left to underline.
	EXPECT_TRUE(a->HandleAction(VString("spell/learn")));
	EXPECT_TRUE(VSpellChecker::Get().GetClient()->IsUserWord(VString("zork")));
	EXPECT_EQ(State(a, "spell/unLearn"), "+v");
	// Puts the caret inside "wrold" (0 to 5), so the next actions work on that word and no longer
	// on "zork".
	view->SetSelection(2, 2);
	EXPECT_EQ(State(a, "spell/ignore"), "+v");
	EXPECT_TRUE(a->HandleAction(VString("spell/ignore")));
	EXPECT_TRUE(view->GetMisspelledRanges().empty());
	EXPECT_EQ(State(a, "spell/forgetIgnore"), "+v");
	EXPECT_TRUE(a->HandleAction(VString("spell/forgetIgnore")));
	// Only "wrold" is underlined again: forgetting an ignored word does not touch the learnt
	// "zork".
	EXPECT_EQ(view->GetMisspelledRanges(), (std::vector<std::pair<sLONG, sLONG>>{ { 0, 5 } }));
	// The underline is drawn under the word.
	VRecordingGraphicContext recording;
	a->Draw(recording, 0);
	size_t dots = 0;
	// The underline is made of many short lines in its own red, so more than three are required; a
	// single line would not pass.
	for (const VDrawCall& call : recording.GetCalls())
		if (call.fOperation == "DrawLine" && call.fColor.fRed == 0xE0 && call.fColor.fGreen == 0)
			++dots;
	EXPECT_GT(dots, 3u);
}

TEST_F(TextInputSpellTest, AnInputWithoutSpellCheckingHidesTheSpellActions)
{
	// The word is misspelled, so only the missing "spellcheck" in B's description can hide the
	// actions.
	VFormObject_TextEdit* b = Focus("B", "wrold");
	EXPECT_FALSE(b->GetEditView()->IsEnabledSpellCheck());
	EXPECT_EQ(State(b, "spell/ignore"), "-");
	EXPECT_FALSE(b->HandleAction(VString("spell/ignore")));
	// Without a client no view checks, whatever its switch.
	VFormObject_TextEdit* a = Focus("A", "wrold");
	// Takes the client away while A's own switch stays on.
	VSpellChecker::Get().UseHunSpell(false);
	EXPECT_FALSE(a->GetEditView()->IsEnabledSpellCheck());
	EXPECT_TRUE(a->GetEditView()->GetMisspelledRanges().empty());
	// The focus gone, the checker works for no view.
	(void)fEntry.GotoObject(nullptr);
	EXPECT_EQ(VSpellChecker::Get().GetDelegate(), nullptr);
}

TEST_F(TextInputSpellTest, TheContextMenuOffersTheSpellingOfTheWordAtTheCaret)
{
	VFormObject_TextEdit* a = Focus("A", "hello wrold");
	VStyledTextEditView* view = a->GetEditView();
	EXPECT_TRUE(a->IsSpellCheckOn());
	// Only actions that apply to the word appear: "wrold" is neither learnt nor ignored, so there
	// is no item to unlearn it or to forget ignoring it.
	EXPECT_EQ(ContextMenuItems(a), (std::vector<std::string>{ "spellsuggestion?1 world", "-", "spellignore Ignore Spelling", "spelllearn Learn Spelling", "-",
		"spellenabled Check Spelling While Typing", "-", "Cut", "Copy", "Paste" }));
	// A suggestion chosen replaces the word; learnt, the word is the user's.
	VFormObjectTextEdit_ContextMenu* menu = a->GetContextMenu();
	// A named variable, because the menu is handed its address and reads it in RunMenu.
	const VString suggestion("spellsuggestion?1");
	// Sets the choice in advance, so RunMenu carries it out without a callback to pick an item.
	menu->SetPendingCommand(true, &suggestion);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(view->GetText().ToUTF8(), "hello world");
	// The text becomes "hello world wrold" with the caret in the last word, which the next command
	// learns.
	view->TypeText(VString(" wrold"));
	const VString learn("spelllearn");
	menu->SetPendingCommand(true, &learn);
	menu->RunMenu({ 30, 20 }, false);
	// The prepared choice is withdrawn before the menu is really opened to list its items.
	menu->SetPendingCommand(false, nullptr);
	EXPECT_TRUE(VSpellChecker::Get().GetClient()->IsUserWord(VString("wrold")));
	// A learnt word is accepted and has no suggestions, so unlearning comes first in the menu.
	EXPECT_EQ(ContextMenuItems(a).front(), "spellunLearn Unlearn Spelling");
	// Checking while typing, switched on from the menu, shows checked.
	const VString continuous("spellenabled");
	menu->SetPendingCommand(true, &continuous);
	menu->RunMenu({ 30, 20 }, false);
	menu->SetPendingCommand(false, nullptr);
	EXPECT_TRUE(VSpellChecker::Get().IsEnabledContinuousSpellCheck());
	EXPECT_TRUE(view->IsEnabledContinuousSpellCheck());
	const std::vector<std::string> items = ContextMenuItems(a);
	EXPECT_NE(std::find(items.begin(), items.end(), "spellenabled Check Spelling While Typing (checked)"), items.end());
	// An input without spell checking, or with it turned off, shows the clipboard alone.
	a->EnableSpellCheck(false);
	EXPECT_EQ(ContextMenuItems(a), (std::vector<std::string>{ "Cut", "Copy", "Paste" }));
	VFormObject_TextEdit* b = Focus("B", "wrold");
	EXPECT_EQ(ContextMenuItems(b), (std::vector<std::string>{ "Cut", "Copy", "Paste" }));
}
