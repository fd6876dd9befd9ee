// The context menu of a styled cell editor: its items, menus and values, and each choice made
// in the shown menu applied to the edit view's selection.

#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/cells/VGridInputMSContextMenu.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"

#include "platform/paint/VFont.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/panes/VWindow.h"
#include "platform/scribe/VDocParagraph.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Drives the context menu from inside its own modal wait and checks what a choice does to the
// styled text. A test queues steps with Script, then ShowAndApply shows the menu and the idle
// handler runs one step per wait. ClickShown finds a row by menu level, so a step that clicks in a
// submenu must come after the one that opens it. The view and the menu live as long as the
// fixture, so choices within a test build on one another. The last test needs no shown menu: it
// checks when an editor has one.
VRefPtr<VTreeMenuItem> ItemAt(VTreeMenu* inMenu, sLONG inPosition) { return VRefPtr<VTreeMenuItem>(inMenu->GetItem(inPosition), false); }
// The item must exist, as it is dereferenced here; an item without a submenu gives a null pointer.
VRefPtr<VTreeMenu> SubMenuOf(VTreeMenu* inMenu, sLONG inPosition) { return VRefPtr<VTreeMenu>(ItemAt(inMenu, inPosition)->GetSubMenu(), false); }

class GridInputMSContextMenuTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The window manager is shared through Get(), so windows or input left by an earlier test
		// must go first.
		VWindowMgr::Get().Reset();
		fView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
		ASSERT_TRUE(fView.TypeText(VString("one two three")));
		// Characters 4 to 6, the word "two"; the end position is exclusive.
		fView.SetSelection(4, 7);
	}
	void TearDown() override
	{
		// The handler goes before the windows are reset, so it cannot run during the reset.
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
	}
	// Each wait of the shown menu (or of the colour panel) runs the next step; past the last
	// one the menu goes away without a choice.
	void Script(std::deque<std::function<void()>> inSteps)
	{
		fSteps = std::move(inSteps);
		// emplace destroys the handler of an earlier Script before it builds the new one, so a
		// test may call Script repeatedly.
		fModalIdle.emplace([this] {
			if (fSteps.empty()) {
				// No menu may be tracking here, since the colour panel waits through the same
				// handler.
				if (VContextualMenu* menu = VContextualMenu::GetTracking())
					menu->Dismiss();
				return false;
			}
			// Taken off the queue before it runs, so a wait started by the step itself would go on
			// to the next step, not repeat this one.
			auto step = std::move(fSteps.front());
			fSteps.pop_front();
			step();
			return true;
		});
	}
	// Levels count from 0 for the root menu, shown rows from 1. A failed ASSERT leaves just this
	// function, not the test that queued the step.
	static void ClickShown(sLONG inLevel, sLONG inShown)
	{
		VContextualMenu* menu = VContextualMenu::GetTracking();
		ASSERT_TRUE(menu);
		const VRect row = menu->GetShownItemRect(inLevel, inShown);
		ASSERT_FALSE(row.IsEmpty());
		VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
		VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
	}
	// The root menu's shown items: Cut, Copy, Paste, the separator, font, style (6), size
	// (7), text colour (8), background colour (9).
	void Choose(sLONG inRootItem, sLONG inSubItem)
	{
		// The first click opens the submenu and the second, one wait later, picks in it: Choose(7,
		// 9) opens the sizes and takes the ninth, 18.
		Script({ [=] { ClickShown(0, inRootItem); }, [=] { ClickShown(1, inSubItem); } });
		fMenu.ShowAndApply({ 100, 100 }, nullptr);
		fModalIdle.reset();
	}
	// The style of the selection.
	VDocCharacterStyle WordStyle() const { return fView.GetSelectionStyle(); }

	VStyledTextEditView fView;
	// Holds a pointer to fView, so it must stay declared after it: built later, destroyed earlier.
	VGridInputMSContextMenu fMenu{ &fView };
	std::deque<std::function<void()>> fSteps;
	// Declared last and so destroyed first, because its callback uses fSteps.
	std::optional<StModalLoopIdle> fModalIdle;
};

} // namespace

TEST_F(GridInputMSContextMenuTest, TheMenuIsBuiltOnceWithItsTitlesIdsAndValues)
{
	EXPECT_FALSE(fMenu.IsBuilt());
	std::vector<std::string> shown;
	// This step reads the titles and clicks nothing, so the next wait finds the queue empty and
	// dismisses the menu.
	Script({ [&] {
		const VMenu* root = VContextualMenu::GetTracking()->GetOpenMenu(0);
		for (sLONG i = 1; root && i <= CountShownMenuItems(*root); ++i)
			shown.push_back(GetShownMenuItem(*root, i)->GetTitle().ToUTF8());
	} });
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	ASSERT_TRUE(fMenu.IsBuilt());
	EXPECT_EQ(shown.size(), 9u);
	VTreeMenu* root = fMenu.GetRootMenu();
	EXPECT_EQ(root->GetID(), VGridInputMSContextMenu::kRootMenuID);
	struct Item {
		sLONG fPosition;
		const char* fTitle;
		sLONG fValue;
		sLONG fSubMenuID; // 0: none
		sLONG fSubItems;
	};
	// The font item lists the system's fonts once shown.
	const sLONG fonts = sLONG(VFont::GetFontNameListForContextualMenu().size());
	// Position 4, the separator, is left out and checked on its own below.
	for (const Item& c : std::initializer_list<Item>{ { 1, ":xliff:CommonMenuItemCut", 1, 0, 0 }, { 2, ":xliff:CommonMenuItemCopy", 2, 0, 0 },
			 { 3, ":xliff:CommonMenuItemPaste", 3, 0, 0 }, { 5, ":xliff:AppCommonFont", 0, -1, fonts }, { 6, ":xliff:CommonStyle", 0, 5, 4 }, { 7, ":xliff:CommonSize", 0, 4, 18 },
			 { 8, ":xliff:Color", 0, 7, 18 }, { 9, ":xliff:AppCommonBackgroundColor", 0, 9, 18 } }) {
		VRefPtr<VTreeMenuItem> item = ItemAt(root, c.fPosition);
		ASSERT_TRUE(item) << c.fTitle;
		EXPECT_EQ(item->GetTitle().ToUTF8(), c.fTitle);
		EXPECT_EQ(item->GetCustomDataLong(), c.fValue) << c.fTitle;
		VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
		EXPECT_EQ(sub ? sub->GetID() : 0, c.fSubMenuID) << c.fTitle;
		EXPECT_EQ(sub ? sub->CountItems() : 0, c.fSubItems) << c.fTitle;
	}
	EXPECT_TRUE(ItemAt(root, 4)->IsSeparator());
	EXPECT_TRUE(ItemAt(root, 5)->IsSystemFontItem());
	// The palettes' and the sizes' values; the style items are checkable bits.
	VRefPtr<VTreeMenu> text = SubMenuOf(root, 8), back = SubMenuOf(root, 9), sizes = SubMenuOf(root, 7), styles = SubMenuOf(root, 6);
	EXPECT_EQ(ItemAt(text.Get(), 5)->GetCustomDataLong(), 0xd81e05);
	// Titles number the colours from 0 while positions start at 1, so item 5 is FrontColor_4.
	EXPECT_EQ(ItemAt(text.Get(), 5)->GetTitle().ToUTF8(), ":xliff:FrontColor_4");
	EXPECT_EQ(ItemAt(back.Get(), 1)->GetCustomDataLong(), 0xffffff);
	EXPECT_EQ(ItemAt(back.Get(), 18)->GetCustomDataLong(), VGridInputMSContextMenu::kOtherColor);
	EXPECT_EQ(ItemAt(sizes.Get(), 9)->GetCustomDataLong(), 18);
	EXPECT_EQ(ItemAt(sizes.Get(), 18)->GetTitle().ToUTF8(), "72");
	for (sLONG i = 1; i <= 4; ++i) {
		EXPECT_TRUE(ItemAt(styles.Get(), i)->IsCheckable()) << i;
		// One bit per style: 1, 2, 4 and 8 for items 1 to 4.
		EXPECT_EQ(ItemAt(styles.Get(), i)->GetCustomDataLong(), 1 << (i - 1)) << i;
	}
	// A showing that chose nothing changed nothing.
	EXPECT_TRUE(fView.GetStyleRuns().empty());
}

TEST_F(GridInputMSContextMenuTest, BoldAndASizeGoToTheSelectedWordAndTheMarksFollow)
{
	Choose(6, 1);
	ASSERT_EQ(fView.GetStyleRuns().size(), 1u);
	EXPECT_EQ(fView.GetStyleRuns()[0].fStart, 4);
	EXPECT_EQ(fView.GetStyleRuns()[0].fEnd, 7);
	EXPECT_TRUE(WordStyle().fBold.value_or(false));
	Choose(7, 9);
	EXPECT_EQ(WordStyle().fFontSize.value_or(0), 18);
	EXPECT_TRUE(WordStyle().fBold.value_or(false));
	// The same menu again: Bold checked now; choosing it takes the bold away.
	VTreeMenu* root = fMenu.GetRootMenu();
	Choose(6, 1);
	EXPECT_EQ(fMenu.GetRootMenu(), root);
	EXPECT_FALSE(WordStyle().fBold.value_or(false));
	fView.SetSelection(4, 7);
	// With no steps the menu closes at its first wait; the showing serves to bring the marks up to
	// date before they are read.
	Script({});
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	EXPECT_EQ(ItemAt(SubMenuOf(root, 6).Get(), 1)->GetChecked(), 0);
	Choose(6, 2);
	Script({});
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	EXPECT_EQ(ItemAt(SubMenuOf(root, 6).Get(), 2)->GetChecked(), 1);
	EXPECT_EQ(ItemAt(SubMenuOf(root, 6).Get(), 1)->GetChecked(), 0);
}

TEST_F(GridInputMSContextMenuTest, PaletteColoursApplyAndTheOtherColourAsksThePanel)
{
	Choose(8, 5);
	ASSERT_TRUE(WordStyle().fColor);
	EXPECT_EQ(*WordStyle().fColor, VColor::FromRGB(0xd81e05));
	Choose(9, 2);
	ASSERT_TRUE(WordStyle().fBackColor);
	EXPECT_EQ(*WordStyle().fBackColor, VColor::FromRGB(0xedd3b5));
	// The last colour opens the colour panel; cancelled, nothing changes.
	bool panelShown = false;
	int turns = 0;
	fModalIdle.reset();
	// Script's fixed queue cannot tell the menu's waits from the panel's, so this handler looks at
	// what is visible. Turn 0 clicks root row 8, turn 1 clicks row 18 of the submenu, and the
	// panel is then dismissed.
	fModalIdle.emplace([&] {
		if (VColorPanel::Get().IsVisible()) {
			panelShown = true;
			VColorPanel::Get().Dismiss();
			return true;
		}
		// The menu's turns: its two clicks, then it waits no more.
		if (VContextualMenu::GetTracking() && turns < 2) {
			ClickShown(turns, turns == 0 ? 8 : 18);
			++turns;
			return true;
		}
		return false;
	});
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	// The handler refers to the locals panelShown and turns, so it must go before they do.
	fModalIdle.reset();
	EXPECT_TRUE(panelShown);
	EXPECT_EQ(*WordStyle().fColor, VColor::FromRGB(0xd81e05));
}

TEST_F(GridInputMSContextMenuTest, CutCopyAndPasteGoThroughTheClipboard)
{
	Script({ [] { ClickShown(0, 2); } });
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	// Selects "one", which the paste replaces with the copied "two".
	fView.SetSelection(0, 3);
	Script({ [] { ClickShown(0, 3); } });
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	EXPECT_EQ(fView.GetText().ToUTF8(), "two two three");
	// Characters 8 to 12 are "three"; the space before it stays after the cut.
	fView.SetSelection(8, 13);
	Script({ [] { ClickShown(0, 1); } });
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	EXPECT_EQ(fView.GetText().ToUTF8(), "two two ");
	// Fonts chosen from the font list come back by title; an empty one does nothing.
	fView.SetSelection(0, 3);
	// Calls Apply directly, without showing a menu; the font is passed by its title and the value
	// stays 0.
	fMenu.Apply(VGridInputMSContextMenu::kFontMenuID, 0, VString("DejaVu Serif"), false, false, false, false);
	EXPECT_EQ(WordStyle().fFontName.value_or(VString()).ToUTF8(), "DejaVu Serif");
	fMenu.Apply(VGridInputMSContextMenu::kFontMenuID, 0, VString(), false, false, false, false);
	EXPECT_EQ(WordStyle().fFontName.value_or(VString()).ToUTF8(), "DejaVu Serif");
}

TEST_F(GridInputMSContextMenuTest, TheFontItemListsTheSystemsFontsAndAChoiceSetsTheFont)
{
	const std::vector<VString> fonts = VFont::GetFontNameListForContextualMenu();
	// The second font is clicked and compared below, so one font would not be enough.
	ASSERT_GE(fonts.size(), 2u) << "the machine has fonts";
	std::vector<std::string> listed;
	Script({ [] { ClickShown(0, 5); },
		[&] {
			// The submenu is open only after the first step's click, so its titles are read in
			// this later step, before the choice closes it.
			const VMenu* shown = VContextualMenu::GetTracking()->GetOpenMenu(1);
			for (sLONG i = 1; shown && i <= CountShownMenuItems(*shown); ++i)
				listed.push_back(GetShownMenuItem(*shown, i)->GetTitle().ToUTF8());
			// Shown row 2 is fonts[1], as the vector counts from 0.
			ClickShown(1, 2);
		} });
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	fModalIdle.reset();
	ASSERT_EQ(listed.size(), fonts.size());
	EXPECT_EQ(listed[1], fonts[1].ToUTF8());
	EXPECT_EQ(WordStyle().fFontName.value_or(VString()).ToUTF8(), fonts[1].ToUTF8());
	// The next showing checks the selection's font.
	bool checked = false;
	// The mark is read while the menu is still open; nothing is chosen afterwards.
	Script({ [] { ClickShown(0, 5); }, [&] { checked = GetShownMenuItem(*VContextualMenu::GetTracking()->GetOpenMenu(1), 2)->IsChecked(); } });
	fMenu.ShowAndApply({ 100, 100 }, nullptr);
	EXPECT_TRUE(checked);
}

TEST(GridInputTextBoxMenu, OnlyAStyledEditorHasTheMenu)
{
	VGridInputTextBox editor(VFont(VString("DejaVu Sans"), 12));
	EXPECT_EQ(editor.GetStyledTextMenu(), nullptr);
	editor.SetStyled(true, true);
	ASSERT_NE(editor.GetStyledTextMenu(), nullptr);
	EXPECT_TRUE(editor.GetEditView()->IsStyled());
	// Without styling there is no menu, even though the second argument still asks for it.
	editor.SetStyled(false, true);
	EXPECT_EQ(editor.GetStyledTextMenu(), nullptr);
	// Styled without the menu when the column's is off.
	editor.SetStyled(true, false);
	EXPECT_TRUE(editor.GetEditView()->IsStyled());
	EXPECT_EQ(editor.GetStyledTextMenu(), nullptr);
}
