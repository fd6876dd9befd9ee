// The text editing commands' names, numbers, titles and paths, and the standard context menu
// of a text input: its items by state (read only, password), the colour sub-menus, a pending
// command, and a choice made in the shown menu.

#include "../../descriptions/JSONFormTestSupport.h"

#include "forms/context/VFormContext.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/text/VFormObject_TextEdit.h"
#include "forms/objects/text/VFormObject_TextEdit_MultiStyle.h"
#include "forms/objects/text/TextCommands.h"
#include "forms/objects/text/VFormObjectTextEdit_ContextMenu.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VFont.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VFontPanel.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VScrap.h"
#include "platform/panes/VWindow.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

// Names and numbers convert both ways. The tests further down build on the paths checked here,
// since the menu takes its pending commands as paths such as "Style:Bold".
TEST(TextCommands, NamesNumbersPathsAndColours)
{
	EXPECT_EQ(GetTextCommandName(11).ToUTF8(), "Bold");
	EXPECT_EQ(GetTextCommandName(27).ToUTF8(), "15pt");
	// The lookup ignores case and also accepts a whole path: "bold" and "Style:Bold" both give 11.
	// A name that is not known gives 0.
	EXPECT_EQ(GetTextCommandNumber(VString("bold")), 11);
	EXPECT_EQ(GetTextCommandNumber(VString("Style:Bold")), 11);
	// The 2 after the question mark picks an entry of the sub-menu and is not part of the command,
	// so the number found is that of the command alone.
	EXPECT_EQ(GetTextCommandNumber(VString("LastUsedFonts:Font?2")), 39);
	EXPECT_EQ(GetTextCommandNumber(VString("Nothing")), 0);
	VString path;
	MakeTextCommandPath(path, 5, 11);
	EXPECT_EQ(path.ToUTF8(), "Style:Bold");
	// This name ends in "?", which leaves the path open for an item number, as in "Color:Color?5".
	MakeTextCommandPath(path, 7, 40);
	EXPECT_EQ(path.ToUTF8(), "Color:Color?");
	VString parent;
	GetParentTextCommandPath(VString("Size:12pt"), parent);
	EXPECT_EQ(parent.ToUTF8(), "Size");
	// The path has nothing before its colon, so the parent is empty. The variable still holds
	// "Size" from the call above, which shows that the old content is cleared.
	GetParentTextCommandPath(VString(":Copy"), parent);
	EXPECT_TRUE(parent.IsEmpty());
	EXPECT_EQ(GetTextCommandNumberAtLevel(VString("Size:12pt"), 1), 4);
	EXPECT_EQ(GetTextCommandNumberAtLevel(VString("Size:12pt"), 2), 0);
	VString colour;
	// The top byte is the alpha. At 0xFF it is left out, and at 0 as well, so the plain number
	// 0x123 becomes "#000123", padded to six digits. Another alpha, such as 0x80, comes first and
	// gives eight digits.
	FormatColorValue(0xFFFF0000, colour);
	EXPECT_EQ(colour.ToUTF8(), "#FF0000");
	FormatColorValue(0x123, colour);
	EXPECT_EQ(colour.ToUTF8(), "#000123");
	FormatColorValue(0x80112233, colour);
	EXPECT_EQ(colour.ToUTF8(), "#80112233");
	// Titles: the XLIFF texts; the references' commands fall back to their English titles.
	// (Whether the program's texts are loaded depends on the tests run before.)
	VString loaded;
	// The answer chooses the title expected below: the text found for the key, or the English
	// fallback when the key has none.
	const bool textsLoaded = LocalizeXliffKeyC("TE_SetDirtyRefs", loaded);
	VString title;
	LocalizeTextCommand(43, title);
	EXPECT_EQ(title.ToUTF8(), textsLoaded ? loaded.ToUTF8() : "Eval Qz expressions");
	// The string is filled beforehand because a command without a title must leave it alone. From
	// an empty string, "not touched" and "cleared" would look the same.
	title = VString("kept");
	LocalizeTextCommand(45, title);
	EXPECT_EQ(title.ToUTF8(), "kept");
}

// Each append call adds one item that carries a sub-menu, so the menu ends up with two. Items are
// counted from 1 here, in the menu as in the sub-menus.
TEST(TextCommands, ColourSubMenus)
{
	VMenu menu;
	AppendTextColorMenu(menu, true);
	AppendBackgroundColorMenu(menu, true);
	ASSERT_EQ(menu.CountItems(), 2);
	VMenu* text = menu.GetItem(1)->GetSubMenu();
	ASSERT_TRUE(text);
	EXPECT_EQ(menu.GetItem(1)->GetCommandID().ToUTF8(), "Color");
	ASSERT_EQ(text->CountItems(), 18);
	// The command ID carries the item's position and the value its colour as a plain RGB number.
	// Item 5 holds 0xD81E05, the colour that "Color:Color?5" writes as "#d81e05" in the styled
	// text tests.
	EXPECT_EQ(text->GetItem(5)->GetCommandID().ToUTF8(), "Color:Color?5");
	EXPECT_EQ(text->GetItem(5)->GetValue()->GetLong(), 0xD81E05);
	EXPECT_EQ(text->GetItem(18)->GetValue()->GetLong(), 1);
	VMenu* back = menu.GetItem(2)->GetSubMenu();
	EXPECT_EQ(back->GetItem(1)->GetCommandID().ToUTF8(), "BackgroundColor:Color?1");
	EXPECT_EQ(back->GetItem(1)->GetValue()->GetLong(), 0xFFFFFF);
}

namespace {

// The public scrap's text (empty when it holds none).
VString MenuScrapText()
{
	VString text;
	(void)VScrap::GetPublicScrap().GetText(text);
	return text;
}


// The four inputs sit on the second page. T is the plain one, W is made a password by its font
// family, S is styled, and R is styled and can take the focus but cannot be entered.
const char* const kMenuForm = R"({"pages": [{"objects": {}}, {"objects": {
	"T": {"type": "input", "left": 10, "top": 10, "width": 120, "height": 20},
	"W": {"type": "input", "fontFamily": "%password", "left": 10, "top": 40, "width": 120, "height": 20},
	"S": {"type": "input", "styledText": true, "left": 10, "top": 70, "width": 200, "height": 20},
	"R": {"type": "input", "styledText": true, "enterable": false, "focusable": true, "dataSource": "vR", "left": 10, "top": 100, "width": 200, "height": 20}}}]})";

// Loads kMenuForm and focuses its inputs through fEntry. A shown menu or panel holds up the call
// that opened it, so a test first puts a callback in fModalIdle, which plays the user while the
// wait lasts, and removes it afterwards.
class TextContextMenuTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		// The list of last used fonts is shared by the whole process. Left over from an earlier
		// test, it would add a "LastUsedFonts" item to the menus compared here.
		VFont::ClearLastUsedFontNames();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kMenuForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		// A fatal failure in SetUp makes the test framework skip the test body, so the tests can
		// count on a loaded form.
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
	}
	void TearDown() override
	{
		// Goes first so that no callback is left to act on the windows while they are reset. It
		// also covers a test that an ASSERT ended before its own reset.
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// Gives null for an object that is not a text input.
	VFormObject_TextEdit* Input(const char* inName) { return dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName))); }
	// The input focused, "make this bold" typed with "this" made bold; its view, null when that
	// fails.
	VStyledTextEditView* TypeWithBoldWord(VFormObject_TextEdit* inInput)
	{
		// The focus comes first because an input has no view until it is entered; see
		// StyledInputsAreTheirOwnKindWithAStyledView.
		if (!fEntry.GotoObject(inInput) || !inInput->GetEditView())
			return nullptr;
		VStyledTextEditView* view = inInput->GetEditView();
		view->TypeText(VString("make this bold"));
		// Positions count from 0 and the end is excluded: 5 to 9 in "make this bold" is "this".
		view->SetSelection(5, 9);
		VDocCharacterStyle bold;
		bold.fBold = true;
		return view->ApplyStyleToSelection(bold, kDocStyleBold) ? view : nullptr;
	}
	// The shown menu's items as "path" or "path (disabled)", then the item clicked (0: none).
	std::vector<std::string> ShowAndChoose(VFormObject_TextEdit* inInput, const char* inChoose)
	{
		std::vector<std::string> shown;
		bool looked = false;
		// The callback runs while the menu waits for input. It returns true when it has done
		// something and false when no menu is being tracked.
		fModalIdle.emplace([&shown, &looked, inChoose] {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (!menu)
				return false;
			// A click on a disabled item leaves the menu open: it goes at the next wait.
			if (std::exchange(looked, true)) {
				menu->Dismiss();
				return true;
			}
			const VMenu* open = menu->GetOpenMenu(0);
			for (sLONG i = 1; i <= CountShownMenuItems(*open); ++i) {
				const VMenuItem* item = GetShownMenuItem(*open, i);
				// An item without a command ID is noted as an empty string, like the one between
				// "Paste" and "ShowFontDialog" in the lists of the styled tests.
				shown.push_back(item->GetCommandID().ToUTF8() + (item->IsEnabled() ? "" : " (disabled)"));
				// The walk ends at the item clicked, so the list is cut there: choosing "Copy"
				// gives "Cut" and "Copy" and no "Paste", although the menu shows all three.
				if (inChoose && item->GetCommandID().ToUTF8() == inChoose) {
					// The press and the release go to the same point, 5 inside the row's top left
					// corner, in the coordinates the window manager takes.
					const VRect row = menu->GetShownItemRect(0, i);
					VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
					VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
					return true;
				}
			}
			// Reached when nothing was to be chosen or no item matched. The list is then complete.
			menu->Dismiss();
			return true;
		});
		// Returns only once the menu is closed, so the list is filled by then.
		EXPECT_TRUE(inInput->ShowContextMenu({ 30, 20 }));
		// The callback refers to the locals "shown" and "looked", so it must be gone before this
		// method returns.
		fModalIdle.reset();
		return shown;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	// Built on the address of fContext, so it has to be declared after it. Members are destroyed
	// in reverse order, which ends the entry before its context.
	saisierec fEntry{ &fContext };
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(TextContextMenuTest, TheClipboardItemsAndAChoice)
{
	VFormObject_TextEdit* t = Input("T");
	// An unfocused input takes the focus first (reason 3), then shows its menu.
	EXPECT_EQ(ShowAndChoose(t, nullptr), (std::vector<std::string>{ "Cut", "Copy", "Paste" }));
	EXPECT_EQ(fEntry.GetCurrentObject(), t);
	EXPECT_EQ(fEntry.GetFocusReason(), 3);
	ASSERT_TRUE(fEntry.GotoObject(t));
	t->GetEditView()->TypeText(VString("hello"));
	t->GetEditView()->SelectAll();
	// A known text in the shared scrap, so that "hello" found there afterwards can only come from
	// the "Copy" chosen in the menu.
	VScrap::GetPublicScrap().SetText(VString("before"));
	EXPECT_EQ(ShowAndChoose(t, "Copy"), (std::vector<std::string>{ "Cut", "Copy" }));
	EXPECT_EQ(MenuScrapText().ToUTF8(), "hello");
	EXPECT_EQ(ShowAndChoose(t, nullptr), (std::vector<std::string>{ "Cut", "Copy", "Paste" }));
	// A pending command runs without showing the menu.
	VFormObjectTextEdit_ContextMenu* menu = t->GetContextMenu();
	const VString cut("Cut");
	// "hello" is still wholly selected after the copy, so "Cut" empties the input, and the pending
	// "Undo" that follows brings the text back.
	menu->SetPendingCommand(true, &cut);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(t->GetEntryText().ToUTF8(), "");
	const VString undo("Undo");
	menu->SetPendingCommand(true, &undo);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(t->GetEntryText().ToUTF8(), "hello");
	// Read only: "Copy" alone.
	menu->SetPendingCommand(false, nullptr);
	fModalIdle.emplace([] {
		if (VContextualMenu* shown = VContextualMenu::GetTracking()) {
			EXPECT_EQ(CountShownMenuItems(*shown->GetOpenMenu(0)), 1);
			shown->Dismiss();
		}
		return true;
	});
	// The second argument makes the menu a read only one; the runs above passed false and got the
	// editing commands.
	menu->RunMenu({ 30, 20 }, true);
}

// Covers both ways to a command. The click on the disabled "Copy" leaves the menu open until the
// callback dismisses it, and the pending "Copy" is refused without a menu. The scrap must hold
// "before" after each.
TEST_F(TextContextMenuTest, APasswordsCopyIsDisabledAndNeverRuns)
{
	VFormObject_TextEdit* w = Input("W");
	ASSERT_TRUE(fEntry.GotoObject(w));
	w->GetEditView()->TypeText(VString("secret"));
	w->GetEditView()->SelectAll();
	VScrap::GetPublicScrap().SetText(VString("before"));
	EXPECT_EQ(ShowAndChoose(w, "Copy"), (std::vector<std::string>{ "Cut (disabled)", "Copy (disabled)" }));
	EXPECT_EQ(ShowAndChoose(w, nullptr), (std::vector<std::string>{ "Cut (disabled)", "Copy (disabled)", "Paste" }));
	EXPECT_EQ(MenuScrapText().ToUTF8(), "before");
	VFormObjectTextEdit_ContextMenu* menu = w->GetContextMenu();
	const VString copy("Copy");
	menu->SetPendingCommand(true, &copy);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(MenuScrapText().ToUTF8(), "before");
	// The two are "Cut" and "Copy". The list is filled by RunMenu even when a pending command
	// keeps the menu from showing.
	EXPECT_EQ(menu->GetDisabledItems().size(), 2u);
}

TEST_F(TextContextMenuTest, AStyledInputsFontPartActsOnTheSelection)
{
	VFormObject_TextEdit* t = Input("T");
	ASSERT_TRUE(fEntry.GotoObject(t));
	VStyledTextEditView* view = t->GetEditView();
	// T is a plain input, and turning its view's styled property on is enough to get the font
	// part. The menu thus goes by the view and not by the kind of input, and turning it off at the
	// end takes the part away again.
	view->SetProperty(VStyledTextEditView::kPropertyStyled, true);
	view->TypeText(VString("one two"));
	view->SetSelection(4, 7);
	const std::vector<std::string> shown = ShowAndChoose(t, nullptr);
	EXPECT_EQ(shown, (std::vector<std::string>{ "Cut", "Copy", "Paste", "", "ShowFontDialog", "Style", "Size", "Color", "BackgroundColor" }));

	VFormObjectTextEdit_ContextMenu* menu = t->GetContextMenu();
	// Runs one command as if chosen in the menu, then clears it so that it cannot run again at the
	// next menu. The string lives in a local because its address is what is handed over.
	auto run = [&](const char* inCommand) {
		const VString command(inCommand);
		menu->SetPendingCommand(true, &command);
		menu->RunMenu({ 30, 20 }, false);
		menu->SetPendingCommand(false, nullptr);
	};
	auto span = [&] {
		VString out;
		view->GetSpanText(out);
		return out.ToUTF8();
	};
	run("Style:Bold");
	EXPECT_EQ(span(), "one <span style=\"font-weight:bold\">two</span>");
	// Now on: checked, and chosen again it goes off; over a partly bold selection it is mixed.
	run("Style:Italic");
	// The checked items tell the state of the selection, not the command run: running
	// "Style:Italic" lists "Style:Bold", which the run before had set on "two".
	EXPECT_NE(std::find(menu->GetCheckedItems().begin(), menu->GetCheckedItems().end(), VString("Style:Bold")), menu->GetCheckedItems().end());
	// 2 to 7 is "e two", of which just "two" is bold, so the next run finds "Style:Bold" mixed.
	view->SetSelection(2, 7);
	run("Size:18pt");
	EXPECT_NE(std::find(menu->GetMixedItems().begin(), menu->GetMixedItems().end(), VString("Style:Bold")), menu->GetMixedItems().end());
	run("Style:Bold"); // mixed becomes off
	run("Color:Color?5");
	run("BackgroundColor:Color?1");
	// Bold taken off is written as "font-weight:normal" and not left out. "two" keeps its italic,
	// which "e " never had, so the selection comes out as two spans, while "on" before it stays
	// bare.
	EXPECT_EQ(span(), "on<span style=\"font-size:18pt;font-weight:normal;color:#d81e05;background-color:#ffffff\">e </span>"
					  "<span style=\"font-size:18pt;font-weight:normal;font-style:italic;color:#d81e05;background-color:#ffffff\">two</span>");
	// The last colour item runs the panel: taken away without an answer, nothing changes.
	fModalIdle.emplace([] { return false; });
	// The callback returns false at once, which takes the panel away before anything is picked.
	// The colour from "Color:Color?5" has to survive this.
	run("Color:Color?18");
	fModalIdle.reset();
	EXPECT_NE(span().find("#d81e05"), std::string::npos);
	// Undo takes the six changes back one by one.
	for (int i = 0; i < 6; ++i)
		ASSERT_TRUE(view->Undo());
	// The six are bold, italic, size, bold off, colour and background. The panel without an answer
	// added no step, and the typing is a step of its own, so the bare text remains.
	EXPECT_EQ(span(), "one two");

	// A plain view has no font part.
	view->SetProperty(VStyledTextEditView::kPropertyStyled, false);
	EXPECT_EQ(ShowAndChoose(t, nullptr), (std::vector<std::string>{ "Cut", "Copy", "Paste" }));
}

TEST_F(TextContextMenuTest, AStyledInputStoresSpanTextAndShowsItsPlainText)
{
	VFormObject_TextEdit* s = Input("S");
	ASSERT_TRUE(s->IsStyledText());
	EXPECT_FALSE(Input("T")->IsStyledText());
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	ASSERT_TRUE(view->IsStyled());
	view->TypeText(VString("make <this> bold"));
	// 5 to 11 is "<this>" with its brackets. They are there to show that text which looks like a
	// tag survives being stored.
	view->SetSelection(5, 11);
	const VString bold("Style:Bold");
	s->GetContextMenu()->SetPendingCommand(true, &bold);
	s->GetContextMenu()->RunMenu({ 30, 20 }, false);
	s->GetContextMenu()->SetPendingCommand(false, nullptr);
	// The brackets are stored as entities, so that reading the span text back does not take them
	// for a tag. The display text has them as typed.
	const std::string stored = "make <span style=\"font-weight:bold\">&lt;this&gt;</span> bold";
	EXPECT_EQ(s->GetEntryText().ToUTF8(), stored);
	// Moving the focus to another input ends the entry in S, which must then show its text from
	// the stored value.
	ASSERT_TRUE(fEntry.GotoObject(Input("T")));
	EXPECT_EQ(s->GetDisplayText().ToUTF8(), "make <this> bold");
	// Focused again, the runs come back from the stored span text.
	ASSERT_TRUE(fEntry.GotoObject(s));
	EXPECT_EQ(s->GetEntryText().ToUTF8(), stored);
	ASSERT_EQ(s->GetEditView()->GetStyleRuns().size(), 1u);
	EXPECT_EQ(s->GetEditView()->GetStyleRuns()[0].fStart, 5);
	EXPECT_EQ(s->GetEditView()->GetStyleRuns()[0].fEnd, 11);
	// Loading the stored text is no edit of the user's, so there is nothing to undo right after
	// the focus returns.
	EXPECT_FALSE(s->GetEditView()->CanUndo());
}

TEST_F(TextContextMenuTest, StorageFormatOneStoresRTFAndReadsItBack)
{
	VFormObject_TextEdit* s = Input("S");
	EXPECT_EQ(s->GetStorageFormat(), 0); // on a text: span text
	EXPECT_EQ(Input("T")->GetStorageFormat(), 65535);
	// A plain input does not store RTF even when it is given format 1. For S the same call does
	// switch the storage.
	Input("T")->SetStorageFormat(1);
	EXPECT_FALSE(Input("T")->StoresRTF());
	s->SetStorageFormat(1);
	EXPECT_TRUE(s->StoresRTF());
	VStyledTextEditView* view = TypeWithBoldWord(s);
	ASSERT_NE(view, nullptr);
	const std::string stored = s->GetEntryText().ToUTF8();
	// rfind with position 0 looks at the start alone, so this checks that the text begins with the
	// RTF header.
	EXPECT_EQ(stored.rfind("{\\rtf", 0), 0u) << stored;
	ASSERT_TRUE(fEntry.GotoObject(Input("T")));
	EXPECT_EQ(s->GetDisplayText().ToUTF8(), "make this bold");
	// Focused again, the runs come back from the RTF.
	ASSERT_TRUE(fEntry.GotoObject(s));
	ASSERT_EQ(s->GetEditView()->GetStyleRuns().size(), 1u);
	EXPECT_EQ(s->GetEditView()->GetStyleRuns()[0].fStart, 5);
	EXPECT_EQ(s->GetEditView()->GetStyleRuns()[0].fEnd, 9);
	// Writing again after reading gives exactly the same RTF, so entering and leaving the input
	// does not alter the stored value.
	EXPECT_EQ(s->GetEntryText().ToUTF8(), stored);
}

// The kind follows the "styledText" setting of the form: the password input W is still a plain
// one. The view is made at the first focus and stays after the focus has left, so HasView does not
// tell whether an input is being entered; IsEntering does.
TEST_F(TextContextMenuTest, StyledInputsAreTheirOwnKindWithAStyledView)
{
	EXPECT_STREQ(Input("T")->GetClassName(), "VFormObject_TextEdit");
	EXPECT_STREQ(Input("W")->GetClassName(), "VFormObject_TextEdit");
	EXPECT_STREQ(Input("S")->GetClassName(), "VFormObject_TextEdit_MultiStyle");
	EXPECT_TRUE(dynamic_cast<VFormObject_TextEdit_MultiStyle*>(Input("R")));
	// Not yet put in its window, the input has no view; focused, a styled one it keeps.
	VFormObject_TextEdit* s = Input("S");
	EXPECT_FALSE(s->HasView());
	EXPECT_FALSE(s->IsStyledView());
	ASSERT_TRUE(fEntry.GotoObject(s));
	EXPECT_TRUE(s->HasView());
	EXPECT_TRUE(s->IsStyledView());
	EXPECT_FALSE(s->IsMultilineView());
	ASSERT_TRUE(fEntry.GotoObject(Input("T")));
	EXPECT_TRUE(s->HasView());
	EXPECT_FALSE(s->IsEntering());
	EXPECT_TRUE(s->IsStyledView());
	EXPECT_TRUE(Input("T")->HasView());
	EXPECT_FALSE(Input("T")->IsStyledView());
}

TEST_F(TextContextMenuTest, AFocusedInputThatIsNotEnterableOnlySelectsAndCopies)
{
	VFormObject_TextEdit* r = Input("R");
	ASSERT_EQ(r->GetVariableKind(), 1);
	ASSERT_TRUE(fEntry.GotoObject(r));
	VStyledTextEditView* view = r->GetEditView();
	ASSERT_NE(view, nullptr);
	EXPECT_FALSE(view->IsEditable());
	// Typing is refused and reported as false. SetText below still works, as it puts the content
	// in from the program and not as an entry.
	EXPECT_FALSE(view->TypeText(VString("x")));
	view->SetText(VString("read me"));
	view->SelectAll();
	VScrap::GetPublicScrap().SetText(VString("before"));
	EXPECT_EQ(ShowAndChoose(r, "Copy"), (std::vector<std::string>{ "Copy" }));
	EXPECT_EQ(MenuScrapText().ToUTF8(), "read me");
}

TEST_F(TextContextMenuTest, TheLastColourItemRunsTheColourPanelOnTheSelection)
{
	VFormObject_TextEdit* s = Input("S");
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("paint me"));
	view->SetSelection(6, 8);
	bool stepped = false;
	// Answers the panel once, with a click on a swatch. A further call has nothing to add and
	// returns false.
	fModalIdle.emplace([&stepped] {
		if (std::exchange(stepped, true))
			return false;
		VColorPanel& panel = VColorPanel::Get();
		// Swatches count from 0 and menu items from 1, so swatch 4 and "Color:Color?5" are the
		// same colour, #d81e05.
		const VRect swatch = panel.GetSwatchRect(4); // the fifth text colour
		VWindowMgr::Get().InjectMouseDown({ swatch.fLeft + 2, swatch.fTop + 2 });
		return true;
	});
	const VString item("Color:Color?18");
	s->GetContextMenu()->SetPendingCommand(true, &item);
	s->GetContextMenu()->RunMenu({ 30, 20 }, false);
	s->GetContextMenu()->SetPendingCommand(false, nullptr);
	fModalIdle.reset();
	EXPECT_EQ(s->GetEntryText().ToUTF8(), "paint <span style=\"color:#d81e05\">me</span>");
}

TEST_F(TextContextMenuTest, TheFontPanelsAnswerGoesToTheSelection)
{
	VFormObject_TextEdit* s = Input("S");
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("serif here"));
	view->SetSelection(0, 5);
	bool stepped = false;
	fModalIdle.emplace([&stepped] {
		if (std::exchange(stepped, true))
			return false;
		VFontPanel& panel = VFontPanel::Get();
		const std::vector<VString>& families = panel.GetFamilies();
		size_t serif = 0;
		// Searches by name because the position of a family depends on the fonts installed on the
		// machine. Without "DejaVu Serif" the check after the loop fails.
		while (serif < families.size() && families[serif] != VString("DejaVu Serif"))
			++serif;
		EXPECT_LT(serif, families.size());
		VWindowMgr& server = VWindowMgr::Get();
		auto click = [&server](const VRect& inRect) { server.InjectMouseDown({ inRect.fLeft + 2, inRect.fTop + 2 }); };
		click(panel.GetFamilyRect(serif));
		click(panel.GetSizeRect(8)); // 18
		click(panel.GetToggleRect(0)); // bold
		// Each click takes effect at once: the panel's font has the new family before OK is
		// pressed.
		EXPECT_EQ(panel.GetFont().GetFamily(), VString("DejaVu Serif"));
		click(panel.GetOKRect());
		return true;
	});
	const VString item("ShowFontDialog");
	s->GetContextMenu()->SetPendingCommand(true, &item);
	s->GetContextMenu()->RunMenu({ 30, 20 }, false);
	s->GetContextMenu()->SetPendingCommand(false, nullptr);
	fModalIdle.reset();
	// The panel's answer is a whole font, so all four properties are written, "font-style:normal"
	// too, although italic was never touched.
	EXPECT_EQ(s->GetEntryText().ToUTF8(), "<span style=\"font-family:'DejaVu Serif';font-size:18pt;font-weight:bold;font-style:normal\">serif</span> here");
	std::vector<VString> lastUsed;
	VFont::GetLastUsedFontNameList(lastUsed);
	// The chosen family has joined the last used fonts. It is alone there because SetUp cleared
	// the list.
	EXPECT_EQ(lastUsed, std::vector<VString>{ VString("DejaVu Serif") });
	// Taken away without an answer: nothing changes.
	fModalIdle.emplace([] { return false; });
	s->GetContextMenu()->SetPendingCommand(true, &item);
	s->GetContextMenu()->RunMenu({ 30, 20 }, false);
	s->GetContextMenu()->SetPendingCommand(false, nullptr);
	fModalIdle.reset();
	EXPECT_EQ(view->GetStyleRuns().size(), 1u);
}

TEST_F(TextContextMenuTest, PanelActionsOpenTheFontAndColourPanelsOnTheSelection)
{
	VFormObject_TextEdit* s = Input("S");
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("paint me"));
	view->SetSelection(6, 8);
	// Each panel answered once: the colour panel with its fifth swatch, the font panel bold.
	int panels = 0;
	// One flag for each panel, first colour, then font, so that each is answered a single time.
	bool answered[2] = { false, false };
	fModalIdle.emplace([&panels, &answered] {
		VWindowMgr& server = VWindowMgr::Get();
		auto click = [&server](const VRect& inRect) { server.InjectMouseDown({ inRect.fLeft + 2, inRect.fTop + 2 }); };
		// The order of the conditions matters: the flag is set only when the panel is visible.
		// Tested the other way round, it would be used up before the panel had opened.
		if (VColorPanel& colours = VColorPanel::Get(); colours.IsVisible() && !std::exchange(answered[0], true)) {
			++panels;
			click(colours.GetSwatchRect(4));
			return true;
		}
		if (VFontPanel& fonts = VFontPanel::Get(); fonts.IsVisible() && !std::exchange(answered[1], true)) {
			++panels;
			click(fonts.GetToggleRect(0));
			click(fonts.GetOKRect());
			return true;
		}
		return false;
	});
	ASSERT_TRUE(s->HandleAction(VString("color?value=?")));
	EXPECT_EQ(panels, 1);
	EXPECT_EQ(s->GetEntryText().ToUTF8(), "paint <span style=\"color:#d81e05\">me</span>");
	ASSERT_TRUE(s->HandleAction(VString("font?value=?")));
	EXPECT_EQ(panels, 2);
	// The font panel worked on the same two characters as the colour panel, so bold joins the
	// coloured run and no second run appears.
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_TRUE(view->GetStyleRuns()[0].fStyle.fBold.value_or(false));
	// A plain input has no panels to open.
	ASSERT_TRUE(fEntry.GotoObject(Input("T")));
	// The action counts as handled although it opens nothing, so the count of panels stays at 2.
	EXPECT_TRUE(Input("T")->HandleAction(VString("font?value=?")));
	EXPECT_EQ(panels, 2);
	fModalIdle.reset();
}

TEST_F(TextContextMenuTest, TheLastUsedFontsComeBackInTheirSubMenu)
{
	VFormObject_TextEdit* s = Input("S");
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("mono sans"));
	// Used last: DejaVu Sans Mono, before it DejaVu Serif; a name used again moves up.
	VFont::AddLastUsedFontName(VString("DejaVu Sans Mono"));
	VFont::AddLastUsedFontName(VString("DejaVu Serif"));
	VFont::AddLastUsedFontName(VString("DejaVu Sans Mono"));
	std::vector<VString> names;
	VFont::GetLastUsedFontNameList(names);
	// Three names were added but two are kept: adding "DejaVu Sans Mono" again moved it to the
	// front instead of listing it twice.
	ASSERT_EQ(names.size(), 2u);
	EXPECT_EQ(names[0].ToUTF8(), "DejaVu Sans Mono");
	EXPECT_EQ(ShowAndChoose(s, nullptr), (std::vector<std::string>{ "Cut", "Copy", "Paste", "", "ShowFontDialog", "LastUsedFonts", "Style", "Size", "Color", "BackgroundColor" }));
	view->SetSelection(0, 4);
	// Entries count from 1 with the latest first, so this is "DejaVu Serif". Using it moves it to
	// the front, and from then on "Font?1" means that font.
	const VString second("LastUsedFonts:Font?2");
	VFormObjectTextEdit_ContextMenu* menu = s->GetContextMenu();
	menu->SetPendingCommand(true, &second);
	menu->RunMenu({ 30, 20 }, false);
	EXPECT_EQ(s->GetEntryText().ToUTF8(), "<span style=\"font-family:'DejaVu Serif'\">mono</span> sans");
	VFont::GetLastUsedFontNameList(names);
	EXPECT_EQ(names[0].ToUTF8(), "DejaVu Serif");
	// The selection's font is checked in the sub-menu.
	menu->SetPendingCommand(true, &second);
	menu->RunMenu({ 30, 20 }, false);
	menu->SetPendingCommand(false, nullptr);
	EXPECT_NE(std::find(menu->GetCheckedItems().begin(), menu->GetCheckedItems().end(), VString("LastUsedFonts:Font?1")), menu->GetCheckedItems().end());
	// None used: no sub-menu.
	VFont::ClearLastUsedFontNames();
	// Place 5 held "LastUsedFonts" in the list above; without it, "Style" moves up.
	EXPECT_EQ(ShowAndChoose(s, nullptr)[5], "Style");
}

namespace {

// L has a sub-menu under "greens". N offers "70" and excludes it at the same time, so choosing it
// gives a value that fails validation. Both ask for the data change event, which DataChanges
// counts.
const char* const kChoiceForm = R"({"pages": [{"objects": {}}, {"objects": {
	"L": {"type": "input", "choiceList": ["red", {"text": "greens", "subTree": [{"text": "olive"}, {"text": "lime"}]}, {"text": "blue", "ref": 3}],
		"left": 10, "top": 10, "width": 120, "height": 20, "events": ["onDataChange"]},
	"N": {"type": "input", "excludedList": ["70"], "choiceList": ["7", "70"], "left": 10, "top": 40, "width": 120, "height": 20, "events": ["onDataChange"]}}}]})";

class TextChoiceListTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(kChoiceForm).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fEntry.StartEntry();
	}
	void TearDown() override
	{
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// Clicks in the input, the pop-up's items noted and the one titled so
	// chosen (through its sub-menu when inSub is given); null dismisses it.
	VFormObject_TextEdit* GoAndChoose(const char* inName, const char* inChoose, const char* inSub = nullptr)
	{
		fShown.clear();
		int rounds = 0;
		// The round counter is captured by value and kept in the callback, so it starts at 0 for
		// each call of GoAndChoose and goes on counting from one wait to the next.
		fModalIdle.emplace([this, inChoose, inSub, rounds]() mutable {
			VContextualMenu* menu = VContextualMenu::GetTracking();
			if (!menu)
				return false;
			// Keeps the test from waiting for ever when a click does not close the pop-up: after
			// ten rounds it fails and dismisses it.
			if (++rounds > 10) {
				ADD_FAILURE() << "the pop-up is still open";
				menu->Dismiss();
				return true;
			}
			// Works on the deepest open level. For "lime" in "greens", the first round clicks
			// "greens" at level 0 and the next one finds level 1 open and clicks "lime".
			const sLONG level = menu->CountOpenLevels() - 1;
			// The first level may be looked at in more than one round; without clearing, its
			// titles would be noted twice. Titles of a sub-menu are not noted.
			if (level == 0)
				fShown.clear();
			const VMenu* open = menu->GetOpenMenu(level);
			const char* wanted = level == 0 && inSub ? inSub : inChoose;
			sLONG chosen = 0;
			for (sLONG i = 1; i <= CountShownMenuItems(*open); ++i) {
				const VMenuItem* item = GetShownMenuItem(*open, i);
				if (level == 0)
					fShown.push_back(item->GetTitle().ToUTF8());
				if (wanted && chosen == 0 && item->GetTitle().ToUTF8() == wanted)
					chosen = i;
			}
			// Positions start at 1, so 0 means that nothing matched or nothing was wanted.
			if (chosen == 0) {
				menu->Dismiss();
				return true;
			}
			const VRect row = menu->GetShownItemRect(level, chosen);
			VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
			VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
			return true;
		});
		auto* input = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString(inName)));
		EXPECT_TRUE(input);
		if (!input)
			return nullptr;
		// A click in the input shows its list.
		const MacRect rect = input->GetRect();
		// The pop-up opens and closes inside these mouse calls, so the callback has to be in place
		// before them.
		fEntry.MouseDown(int16_t(rect.fLeft + 5), int16_t(rect.fTop + 5), 0, 1);
		fEntry.MouseUp(int16_t(rect.fLeft + 5), int16_t(rect.fTop + 5), 0);
		fModalIdle.reset();
		return input;
	}
	// Counts over the whole event log, so the number adds up through a test: after a second pop-up
	// that was dismissed it is still 1.
	int DataChanges(const char* inName) const
	{
		int count = 0;
		for (const FormEventLogEntry& entry : fEntry.GetEventLog())
			count += entry.fObject.ToUTF8() == inName && entry.fEvent == kFormEventDataChange ? 1 : 0;
		return count;
	}

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	saisierec fEntry{ &fContext };
	std::optional<StModalLoopIdle> fModalIdle;
	std::vector<std::string> fShown;
};

} // namespace

TEST_F(TextChoiceListTest, TheChosenItemReplacesTheTextAndIsValidated)
{
	VFormObject_TextEdit* l = GoAndChoose("L", "lime", "greens");
	ASSERT_TRUE(l && l->GetEditView());
	EXPECT_EQ(fShown, (std::vector<std::string>{ "red", "greens", "blue" }));
	EXPECT_EQ(l->GetEditView()->GetText().ToUTF8(), "lime");
	EXPECT_EQ(l->GetDisplayText().ToUTF8(), "lime");
	EXPECT_EQ(DataChanges("L"), 1);
	sLONG start = 0, end = 0;
	l->GetEditView()->GetSelection(start, end);
	EXPECT_EQ(start, 0);
	// 0 to 4 is all of "lime": the chosen text is left selected.
	EXPECT_EQ(end, 4);
	// Dismissed: the text stays.
	l = GoAndChoose("L", nullptr);
	EXPECT_EQ(l->GetEditView()->GetText().ToUTF8(), "lime");
	EXPECT_EQ(DataChanges("L"), 1);
}

TEST_F(TextChoiceListTest, AChoiceThatDoesNotValidateStaysEntered)
{
	VFormObject_TextEdit* n = GoAndChoose("N", "70");
	ASSERT_TRUE(n && n->GetEditView());
	EXPECT_EQ(n->GetEditView()->GetText().ToUTF8(), "70");
	// The refused "70" stays in the view but raises no data change. Choosing "7" afterwards
	// replaces it and raises the first one.
	EXPECT_EQ(DataChanges("N"), 0);
	n = GoAndChoose("N", "7");
	EXPECT_EQ(n->GetEditView()->GetText().ToUTF8(), "7");
	EXPECT_EQ(DataChanges("N"), 1);
}

TEST_F(TextChoiceListTest, TheListOpensWhenTheFocusComesNeitherByKeyboardNorByClick)
{
	int shown = 0;
	fModalIdle.emplace([&shown] {
		VContextualMenu* menu = VContextualMenu::GetTracking();
		if (!menu)
			return false;
		++shown;
		menu->Dismiss();
		return true;
	});
	auto* l = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString("L")));
	auto* n = dynamic_cast<VFormObject_TextEdit*>(fContext.FindReferencedFormObject(VString("N")));
	// Takes the focus away from whatever StartEntry gave it to, so that tabbing starts from
	// nothing and reaches L first, then N.
	ASSERT_TRUE(fEntry.GotoObject(nullptr));
	// Tabbing in: no list.
	ASSERT_TRUE(fEntry.GotoNextObject(true, 0));
	ASSERT_EQ(fEntry.GetCurrentObject(), l);
	EXPECT_EQ(fEntry.GetFocusReason(), saisierec::kFocusByKeyboard);
	ASSERT_TRUE(fEntry.GotoNextObject(true, 0));
	EXPECT_EQ(shown, 0);
	// Sent there by the program: the list shows.
	ASSERT_TRUE(fEntry.GotoObject(l));
	EXPECT_EQ(fEntry.GetFocusReason(), saisierec::kFocusByProgram);
	EXPECT_EQ(shown, 1);
	// Clicked into: the click shows it, once.
	const MacRect rect = n->GetRect();
	fEntry.MouseDown(int16_t(rect.fLeft + 5), int16_t(rect.fTop + 5), 0, 1);
	fEntry.MouseUp(int16_t(rect.fLeft + 5), int16_t(rect.fTop + 5), 0);
	EXPECT_EQ(fEntry.GetCurrentObject(), n);
	EXPECT_EQ(fEntry.GetFocusReason(), saisierec::kFocusByClick);
	// Two, not three: the focus that the click gives does not open the list a second time.
	EXPECT_EQ(shown, 2);
	fModalIdle.reset();
}

TEST_F(TextContextMenuTest, AStyledInputKeepsItsRunsAcrossAnAlignmentChange)
{
	VFormObject_TextEdit* s = Input("S");
	EXPECT_TRUE(s->IsMultiStyle());
	EXPECT_FALSE(Input("T")->IsMultiStyle());
	EXPECT_TRUE(s->UsesEditView());
	VStyledTextEditView* view = TypeWithBoldWord(s);
	ASSERT_NE(view, nullptr);
	VString saved;
	// The saved content is span text and holds no selection.
	s->SaveStyledContent(saved);
	EXPECT_EQ(saved.ToUTF8(), "make <span style=\"font-weight:bold\">this</span> bold");
	// The content replaced, then restored: the runs and the selection come back.
	view->SetText(VString("other"));
	view->SetSelection(1, 2);
	// The selection expected below is the 1 to 2 set just before, not the 5 to 9 at the time of
	// saving: restoring replaces the text and keeps the view's current selection.
	s->RestoreStyledContent(saved);
	EXPECT_EQ(view->GetText().ToUTF8(), "make this bold");
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fStart, 5);
	sLONG start = 0, end = 0;
	view->GetSelection(start, end);
	EXPECT_EQ(start, 1);
	EXPECT_EQ(end, 2);
	// An alignment change keeps them.
	s->SetHorizontalAlignment(9);
	EXPECT_EQ(view->GetJustification(), VStyledTextEditView::kJustifyRight);
	ASSERT_EQ(view->GetStyleRuns().size(), 1u);
	EXPECT_EQ(view->GetStyleRuns()[0].fEnd, 9);
	// A plain input keeps nothing.
	VString plain("x");
	Input("T")->SaveStyledContent(plain);
	EXPECT_EQ(plain.ToUTF8(), "x");
}

TEST_F(TextContextMenuTest, TheColourPanelStartsFromTheSelectionOrTheInputsColours)
{
	VFormObject_TextEdit* s = Input("S");
	VColor color = kBlackColor;
	// S has no view before it is focused, so there is no selection to take a colour from. The
	// second argument asks for the text colour when true and for the background when false.
	EXPECT_FALSE(s->GetColorForPanel(color, true));
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("some text"));
	view->SetSelection(0, 4);
	VDocCharacterStyle style;
	style.fColor = VColor::FromRGB(0x336699);
	// An alpha of 0 makes the background transparent, which forces the search past the selection:
	// first to the view's 0xEEDDCC, then, once that is transparent too, to white.
	style.fBackColor = VColor(0, 0, 0, 0);
	ASSERT_TRUE(view->ApplyStyleToSelection(style, kDocStyleColor | kDocStyleBackColor));
	ASSERT_TRUE(s->GetColorForPanel(color, true));
	EXPECT_EQ(color, VColor::FromRGB(0x336699));
	// A transparent selection background: the view's, then opaque white.
	view->SetTextBackColor(VColor::FromRGB(0xEEDDCC));
	ASSERT_TRUE(s->GetColorForPanel(color, false));
	EXPECT_EQ(color, VColor::FromRGB(0xEEDDCC));
	view->SetTextBackColor(VColor(0, 0, 0, 0));
	ASSERT_TRUE(s->GetColorForPanel(color, false));
	EXPECT_EQ(color, kWhiteColor);
	// A plain input: its own colours, with or without a view.
	VFormObject_TextEdit* t = Input("T");
	t->SetTextColor(VColor::FromRGB(0x112233), false);
	t->SetBackColor(VColor(0, 0, 0, 0));
	ASSERT_TRUE(t->GetColorForPanel(color, true));
	EXPECT_EQ(color, VColor::FromRGB(0x112233));
	ASSERT_TRUE(t->GetColorForPanel(color, false));
	EXPECT_EQ(color, kWhiteColor);
}

TEST_F(TextContextMenuTest, TheFontPanelStartsFromTheSelectionsFontAndColour)
{
	VFormObject_TextEdit* s = Input("S");
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("some text"));
	view->SetSelection(0, 4);
	VDocCharacterStyle style;
	style.fFontName = VString("Courier");
	style.fBold = true;
	style.fColor = VColor::FromRGB(0x336699);
	ASSERT_TRUE(view->ApplyStyleToSelection(style, kDocStyleFontName | kDocStyleBold | kDocStyleColor));
	VColor color;
	VFont font = s->RetainFontAndColor(color);
	EXPECT_EQ(font.GetFamily().ToUTF8(), "Courier");
	// The style applied above sets no size, so the 12 comes from the input and not from the
	// selection's run.
	EXPECT_EQ(font.GetSize(), 12);
	EXPECT_TRUE(font.GetStyle() & kFontBold);
	EXPECT_EQ(color, VColor::FromRGB(0x336699));
	// A plain input: its entry font and text colour.
	VFormObject_TextEdit* t = Input("T");
	t->SetTextColor(VColor::FromRGB(0x112233), false);
	font = t->RetainFontAndColor(color);
	EXPECT_EQ(color, VColor::FromRGB(0x112233));
	EXPECT_GT(font.GetSize(), 0);
}

TEST_F(TextContextMenuTest, AStyledRangeIsReadAsRTFAndTheSelectionStays)
{
	VFormObject_TextEdit* s = Input("S");
	VString rtf("x");
	// Without a view there is nothing to read: the call fails, and the "x" put in beforehand is
	// cleared.
	EXPECT_FALSE(s->GetStyledRange(rtf, 1, 3));
	EXPECT_TRUE(rtf.IsEmpty());
	ASSERT_TRUE(fEntry.GotoObject(s));
	VStyledTextEditView* view = s->GetEditView();
	view->TypeText(VString("plain bold"));
	view->SetSelection(6, 10);
	VDocCharacterStyle bold;
	bold.fBold = true;
	ASSERT_TRUE(view->ApplyStyleToSelection(bold, kDocStyleBold));
	view->SetSelection(2, 3);
	// Characters 5 to 8 (" bo"): the bold part only from "bo" on.
	ASSERT_TRUE(s->GetStyledRange(rtf, 6, 9));
	const std::string text = rtf.ToUTF8();
	EXPECT_EQ(text.rfind("{\\rtf", 0), 0u) << text;
	// The space comes out as a plain group and "bo" as a bold one. The two checks that follow make
	// sure nothing from before or after the range got in.
	EXPECT_NE(text.find("{ }{\\b bo}"), std::string::npos) << text;
	EXPECT_EQ(text.find("plain b"), std::string::npos) << text;
	EXPECT_EQ(text.find("bold"), std::string::npos) << text;
	sLONG start = 0, end = 0;
	view->GetSelection(start, end);
	EXPECT_EQ(start, 2);
	EXPECT_EQ(end, 3);
}
