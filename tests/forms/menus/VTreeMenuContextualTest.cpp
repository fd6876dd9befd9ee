// Menu trees shown as the toolkit's contextual menus, and the pop-up menus of the language.

#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuContextualResults.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"

#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

using namespace ulmo;

namespace {

// Shows tree menus through the toolkit's modal contextual menu, driven by scripted mouse clicks,
// and checks which tree item comes back. A test builds a tree, queues its steps with Script, then
// calls ShowContextual or ShowPopUpMenu; at each wait of that call the idle hook hands the tracked
// menu to the next step, which reads it or clicks a row. Steps have to be queued before the call,
// because it returns only once the menu has gone. The first test shows nothing and compares the
// toolkit menu that MakeVMenu builds with its tree.
VRefPtr<VTreeMenuItem> TreeItemAt(VTreeMenu* inMenu, sLONG inPosition) { return VRefPtr<VTreeMenuItem>(inMenu->GetItem(inPosition), false); }

// Position 0 appends, so items are numbered in the order they are added, from 1.
VRefPtr<VTreeMenuItem> AddTitled(VTreeMenu* inMenu, const char* inTitle)
{
	return VRefPtr<VTreeMenuItem>(inMenu->InsertNewItem(VString(inTitle), 0, false), false);
}

// The window manager is one shared object, so it is reset on both sides of a test: no window or
// pending input passes from one test to the next.
class ContextualTrees : public ::testing::Test {
protected:
	void SetUp() override { VWindowMgr::Get().Reset(); }
	void TearDown() override
	{
		// The hook captures this and takes steps from fSteps, so it goes first, while the fixture
		// is still whole.
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
	}
	// Each wait of the shown menu runs the next step; past the last one the menu goes away.
	void Script(std::deque<std::function<void(VContextualMenu&)>> inSteps)
	{
		fSteps = std::move(inSteps);
		// emplace destroys the previous hook before it builds the new one, so a test can call
		// Script several times and still have one hook at a time.
		fModalIdle.emplace([this] {
			if (fSteps.empty())
				return false;
			// The step leaves the queue before it runs: a wait nested inside it would go on to the
			// following step and not run this one again.
			auto step = std::move(fSteps.front());
			fSteps.pop_front();
			step(*VContextualMenu::GetTracking());
			return true;
		});
	}
	// Level 0 is the main menu and level 1 the sub-menu opened from it. inShown counts visible
	// rows from 1, so a hidden item takes no number.
	static void ClickShown(VContextualMenu& ioMenu, sLONG inLevel, sLONG inShown)
	{
		const VRect row = ioMenu.GetShownItemRect(inLevel, inShown);
		// ASSERT returns from this helper only. With no such row no click is sent, the test is
		// marked as failed and the script goes on.
		ASSERT_FALSE(row.IsEmpty());
		VWindowMgr::Get().InjectMouseDown({ row.fLeft + 5, row.fTop + 5 });
		VWindowMgr::Get().InjectMouseUp({ row.fLeft + 5, row.fTop + 5 });
	}
	std::deque<std::function<void(VContextualMenu&)>> fSteps;
	// Declared after fSteps, and so destroyed before the queue it reads.
	std::optional<StModalLoopIdle> fModalIdle;
};

TEST_F(ContextualTrees, ToolkitItemsTakeTheItemsStatesNumbersAndRoles)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> quit = AddTitled(menu.Get(), "Quit");
	quit->SetStandardActionName(VString("quit"));
	quit->SetShortcutKey(VString("Q"));
	VRefPtr<VTreeMenuItem> hidden = AddTitled(menu.Get(), "Hidden");
	hidden->SetVisible(0);
	VRefPtr<VTreeMenuItem> bold = AddTitled(menu.Get(), "Bold");
	bold->SetStyle(1);
	bold->SetChecked(2);
	bold->SetEnabled(false);
	VRefPtr<VTreeMenuItem> line(menu->InsertEmptyItem(0), false);
	line->SetSeparator(true);
	VRefPtr<VTreeMenu> sub = NewTreeMenu(nullptr);
	AddTitled(sub.Get(), "Deep");
	VRefPtr<VTreeMenuItem> more = AddTitled(menu.Get(), "More");
	more->SetSubMenu(sub.Get());

	const VFont font(VString("DejaVu Sans"), 12);
	// The caller owns the built menu. "pre" is the prefix for the command IDs of items that have
	// no action name.
	std::unique_ptr<VMenu> built(menu->MakeVMenu(&font, nullptr, nullptr, VString("pre"), nullptr));
	// Hidden items and separators are converted too: Quit, Hidden, Bold, the line and More make 5.
	ASSERT_EQ(built->CountItems(), 5);
	EXPECT_EQ(menu->GetVMenuID(), built->GetMenuID());
	EXPECT_EQ(built->GetItem(1)->GetCommandID().ToUTF8(), "Quit");
	EXPECT_EQ(built->GetItem(1)->GetShortcutKey().ToUTF8(), "Q");
	// No modifiers were set on the item; the toolkit shortcut gets Ctrl all the same.
	EXPECT_EQ(built->GetItem(1)->GetShortcutModifiers(), kMenuShortcutCtrl);
	EXPECT_FALSE(built->GetItem(2)->IsVisible());
	// The prefix is followed by the position in the tree, hidden items counted: "pre" and 2.
	EXPECT_EQ(built->GetItem(2)->GetCommandID().ToUTF8(), "pre2");
	// A mixed check shows unchecked; a style derives a font and marks the menu.
	EXPECT_FALSE(built->GetItem(3)->IsChecked());
	EXPECT_FALSE(built->GetItem(3)->IsEnabled());
	ASSERT_NE(built->GetItem(3)->GetFont(), nullptr);
	EXPECT_EQ(built->GetItem(3)->GetFont()->GetStyle(), kFontBold);
	EXPECT_TRUE(built->GetEnableUsingCustomFont());
	EXPECT_TRUE(built->GetItem(4)->IsSeparator());
	EXPECT_TRUE(built->GetItem(4)->GetCommandID().IsEmpty());
	// The sub-menu numbers its items afresh and keeps its own toolkit id.
	const VMenu* builtSub = built->GetItem(5)->GetSubMenu();
	ASSERT_NE(builtSub, nullptr);
	EXPECT_EQ(builtSub->GetItem(1)->GetCommandID().ToUTF8(), "pre1");
	EXPECT_EQ(sub->GetVMenuID(), builtSub->GetMenuID());
	// Receives the item that opens the menu found, here "More".
	VRefPtr<VTreeMenuItem> holder;
	VRefPtr<VTreeMenu> found(menu->FindMenuByMenuID(builtSub->GetMenuID(), &holder), false);
	EXPECT_EQ(found.Get(), sub.Get());
	EXPECT_EQ(holder.Get(), more.Get());
	EXPECT_EQ(menu->FindMenuByMenuID(-7), nullptr);

	// An empty menu gives an empty toolkit menu.
	std::unique_ptr<VMenu> none(NewTreeMenu(nullptr)->MakeVMenu(nullptr, nullptr, nullptr, VString("x"), nullptr));
	EXPECT_EQ(none->CountItems(), 0);
}

TEST_F(ContextualTrees, AChoiceAmongShownItemsFindsTheTreeItem)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	AddTitled(menu.Get(), "One");
	TreeItemAt(menu.Get(), 1)->SetVisible(1);
	VRefPtr<VTreeMenuItem> two = AddTitled(menu.Get(), "Two");
	two->SetVisible(0);
	VRefPtr<VTreeMenuItem> three = AddTitled(menu.Get(), "Three");
	// "Two" is hidden, so the second visible row is "Three".
	Script({ [](VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 2); } });
	VTreeMenuContextualResults results = menu->ShowContextual(nullptr, 40, 40, 0);
	// The number is the visible position 2, not the tree position 3; fItem is what leads back to
	// the right tree item.
	EXPECT_EQ(results.fItemNumber, 2);
	EXPECT_EQ(results.fMenuID, menu->GetVMenuID());
	EXPECT_EQ(results.fItem.Get(), three.Get());
	EXPECT_EQ(results.fMenu.Get(), menu.Get());

	// Taken away without a choice: zeros and nothing.
	Script({ [](VContextualMenu& ioMenu) { ioMenu.Dismiss(); } });
	results = menu->ShowContextual(nullptr, 40, 40, 0);
	EXPECT_EQ(results.fItemNumber, 0);
	EXPECT_EQ(results.fMenuID, 0);
	EXPECT_FALSE(results.fItem);
	EXPECT_FALSE(results.fMenu);
}

class PopUpMenus : public ContextualTrees {
protected:
	void SetUp() override
	{
		ContextualTrees::SetUp();
		fManager = GetTreeMenuManager();
	}
	void TearDown() override
	{
		// The manager is shared between tests, so a list set by one of them is taken out before
		// the next one runs.
		fManager->SetStructureList(nullptr, nullptr);
		ContextualTrees::TearDown();
	}
	// The shown main menu's titles, read at the first wait; then the script's own steps.
	std::vector<std::string> fTitles;
	// Stays -1 until Look has run, which no expected item number matches.
	sLONG fHighlighted = -1;
	// Look appends to fTitles without clearing it, so a test that compares titles twice clears
	// them in between. It clicks nothing: as the last step it lets the menu close without a
	// choice, and the results read 0.
	std::function<void(VContextualMenu&)> Look()
	{
		return [this](VContextualMenu& ioMenu) {
			const VMenu* shown = ioMenu.GetOpenMenu(0);
			for (sLONG i = 1; i <= shown->CountItems(); ++i)
				fTitles.push_back(shown->GetItem(i)->GetTitle().ToUTF8());
			fHighlighted = ioMenu.GetHighlightedItem(0);
		};
	}
	VTreeMenuManager* fManager = nullptr;
};

TEST_F(PopUpMenus, TitlesSplitAtSemicolonsAndReturnsOrAtCodeOne)
{
	VTreeMenuContextualResults results;
	// The click on the disabled third row chooses nothing. The steps then run out and the menu
	// closes, which gives item number 0.
	Script({ Look(), [](VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 3); } });
	fManager->ShowPopUpMenu(VString("One;Two\r(Three"), 0, VString(), 10, 10, results, nullptr, false, nullptr);
	// Parsed: "(" disables the item, and the title loses it.
	EXPECT_EQ(fTitles, (std::vector<std::string>{ "One", "Two", "Three" }));
	EXPECT_EQ(results.fItemNumber, 0); // the disabled one cannot be chosen

	fTitles.clear();
	Script({ Look(), [](VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 2); } });
	// A hex escape takes in every hex digit that follows it. The titles after \x01 begin with T,
	// which is none; one beginning with A to F would need its literal split. With code 1 present,
	// "(" and ";" stay ordinary characters of the titles.
	fManager->ShowPopUpMenu(VString("(One\x01Two;2\x01Three"), 0, VString(), 10, 10, results, nullptr, false, nullptr);
	EXPECT_EQ(fTitles, (std::vector<std::string>{ "(One", "Two;2", "Three" }));
	EXPECT_EQ(results.fItemNumber, 2);
	ASSERT_TRUE(results.fItem);
	EXPECT_EQ(results.fItem->GetTitle().ToUTF8(), "Two;2");
}

TEST_F(PopUpMenus, TheLastItemOfTheDefaultParameterIsTheDefault)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	for (const char* title : { "A", "B", "C" })
		AddTitled(menu.Get(), title);
	// Items 1 and 2 share the parameter "p"; the search for the default settles on 2, the later
	// one.
	TreeItemAt(menu.Get(), 1)->SetParameter(VString("p"));
	TreeItemAt(menu.Get(), 2)->SetParameter(VString("p"));
	VTreeMenuContextualResults results;
	Script({ Look() });
	fManager->ShowPopUpMenu(menu->GetReference(), 0, VString("p"), 10, 10, results, nullptr, false, nullptr);
	EXPECT_EQ(fHighlighted, 2);
	EXPECT_EQ(results.fItemNumber, 0);
	Script({ Look() });
	// A default item number wins over the parameter: 3 is highlighted although "p" would give 2.
	fManager->ShowPopUpMenu(menu->GetReference(), 3, VString("p"), 10, 10, results, nullptr, false, nullptr);
	EXPECT_EQ(fHighlighted, 3);
}

TEST_F(PopUpMenus, MenuBarsByNumberOnlyWithTheAllowFlag)
{
	VMenuList own(nullptr);
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	bar->SetID(3);
	AddTitled(bar.Get(), "Bar item");
	own.AddMenuBar(bar.Get(), 3);
	fManager->SetStructureList(nullptr, &own);

	VTreeMenuContextualResults results;
	Script({ Look() });
	fManager->ShowPopUpMenu(VString("menubar:3"), 0, VString(), 10, 10, results, nullptr, true, nullptr);
	EXPECT_EQ(fTitles, std::vector<std::string>{ "Bar item" });
	EXPECT_EQ(results.fItemNumber, 0);

	// No bar 9, or a text that is no reference: nothing shown, the results untouched.
	for (const char* text : { "menubar:9", "Just;titles" }) {
		// Fresh results hold -1, which tells "never written" from the 0 of a menu closed without a
		// choice.
		VTreeMenuContextualResults untouched;
		fTitles.clear();
		Script({ Look() });
		fManager->ShowPopUpMenu(VString(text), 0, VString(), 10, 10, untouched, nullptr, true, nullptr);
		EXPECT_TRUE(fTitles.empty()) << text;
		EXPECT_EQ(untouched.fItemNumber, -1) << text;
		EXPECT_EQ(untouched.fMenuID, -1) << text;
	}
	// Without the flag "menubar:3" is a title.
	fTitles.clear();
	Script({ Look() });
	fManager->ShowPopUpMenu(VString("menubar:3"), 0, VString(), 10, 10, results, nullptr, false, nullptr);
	EXPECT_EQ(fTitles, std::vector<std::string>{ "menubar:3" });
}

TEST_F(PopUpMenus, ValueActionsBecomeSubMenusAndStoredStatesStayWithoutAForm)
{
	VRefPtr<VTreeMenu> menu = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> size = AddTitled(menu.Get(), "Qz_action_title");
	size->SetStandardActionName(VString("fontSize"));
	VRefPtr<VTreeMenuItem> copy = AddTitled(menu.Get(), "Copy");
	copy->SetStandardActionName(VString("copy"));
	copy->SetEnabled(false);
	VTreeMenuContextualResults results;
	sLONG subItems = 0;
	// Starts as true, so the check passes only if the first step ran and saw the item disabled.
	bool copyEnabled = true;
	std::string chosen;
	Script({ [&](VContextualMenu& ioMenu) {
				copyEnabled = ioMenu.GetOpenMenu(0)->GetItem(2)->IsEnabled();
				// This click opens the sub-menu of the value action. The menu keeps waiting, and
				// the next step finds two open levels.
				ClickShown(ioMenu, 0, 1);
			},
		[&](VContextualMenu& ioMenu) {
			ASSERT_EQ(ioMenu.CountOpenLevels(), 2);
			subItems = CountShownMenuItems(*ioMenu.GetOpenMenu(1));
			ClickShown(ioMenu, 1, 5);
		} });
	fManager->ShowPopUpMenu(menu->GetReference(), 0, VString(), 10, 10, results, nullptr, false, nullptr);
	EXPECT_EQ(subItems, 18);
	EXPECT_FALSE(copyEnabled);
	ASSERT_TRUE(results.fItem);
	EXPECT_EQ(results.fItem->GetTitle().ToUTF8(), "12");
	// The number counts within the sub-menu, where row 5 is "12"; it says nothing of the main
	// menu's position 1.
	EXPECT_EQ(results.fItemNumber, 5);
	// The suspension flag is down again.
	EXPECT_FALSE(fManager->IsUpdatingActionStates());
}

} // namespace
