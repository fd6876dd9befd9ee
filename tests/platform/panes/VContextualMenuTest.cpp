// The toolkit's contextual menu shown by the window server and tracked by injected input.

#include "platform/base/VNumbers.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VModalEventSink.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

using namespace ulmo;

namespace {

// Records what it hears; the menu's own items name the menu as their delegate.
class RecordingDelegate : public IMenuDelegate {
public:
	void MenuCommandChosen(const VString& inCommandID) override { fChosen.push_back(inCommandID.ToUTF8()); }
	std::vector<std::string> fChosen;
};

// Packs the channels as 0xRRGGBB: red 0x38, green 0x74 and blue 0xD8 give 0x3874D8.
uint32_t RGBOf(const VColor& inColor) { return (uint32_t(inColor.fRed) << 16) | (uint32_t(inColor.fGreen) << 8) | inColor.fBlue; }

VMenuItem* CommandItem(const char* inTitle, const char* inID, IMenuDelegate* inDelegate)
{
	auto* item = new VMenuItem(kMenuItemCommand, VString(inTitle));
	item->SetCommandID(VString(inID));
	item->SetDelegate(inDelegate);
	return item;
}

// One, a hidden item, Two (disabled), a separator, Three (value 12), Size with 8 and 9.
VMenu* SampleMenu(IMenuDelegate* inDelegate)
{
	auto* menu = new VMenu();
	menu->AppendItem(CommandItem("One", "one", inDelegate));
	VMenuItem* hidden = CommandItem("Hidden", "hidden", inDelegate);
	// A hidden item keeps its place in the menu but gets no row. Three is therefore item 5 and
	// shown row 4, Size item 6 and shown row 5; GetItem takes the first number, ClickShown the
	// second.
	hidden->SetVisible(false);
	menu->AppendItem(hidden);
	menu->AppendItem(CommandItem("Two", "two", inDelegate));
	menu->AppendItem(new VMenuItem(kMenuItemSeparator));
	VMenuItem* three = CommandItem("Three", "three", inDelegate);
	// This local is gone when SampleMenu returns, while the first test still expects 12 from the
	// chosen item, so the item must hold a value of its own.
	VLong twelve(12);
	three->SetValue(&twelve);
	menu->AppendItem(three);
	auto* sizes = new VMenu();
	sizes->AppendItem(CommandItem("8", "Size:8pt", inDelegate));
	sizes->AppendItem(CommandItem("9", "Size:9pt", inDelegate));
	auto* size = new VMenuItem(kMenuItemSubMenu, VString("Size"));
	size->SetCommandID(VString("Size"));
	size->SetSubMenu(sizes);
	menu->AppendItem(size);
	return menu;
}

// Show does not return until the menu is answered or goes away, so a test can't inject input after
// calling it. Script installs the steps beforehand, and the menu's own wait plays them while it is
// tracking.
class ContextualMenu : public ::testing::Test {
protected:
	void SetUp() override { VWindowMgr::Get().Reset(); }
	void TearDown() override
	{
		// The idle work captures this and uses fSteps, so it is taken out before the fixture goes.
		fModalIdle.reset();
		VWindowMgr::Get().Reset();
	}
	// Each wait of the menu loop runs the next step; past the last one the menu goes away.
	void Script(std::deque<std::function<void(VContextualMenu&)>> inSteps)
	{
		fSteps = std::move(inSteps);
		fModalIdle.emplace([this] {
			if (fSteps.empty())
				return false;
			// The step leaves the queue before it runs, so a wait nested inside the step would not
			// start the same step again.
			auto step = std::move(fSteps.front());
			fSteps.pop_front();
			// Steps rely on a menu being tracked: the pointer is null once Show has returned, as
			// the first test checks.
			step(*VContextualMenu::GetTracking());
			return true;
		});
	}
	// Levels count from 0, the main menu, and shown rows from 1. The ASSERT returns from this
	// function only; the calling step goes on after it.
	static void ClickShown(VContextualMenu& ioMenu, sLONG inLevel, sLONG inShown)
	{
		const VRect row = ioMenu.GetShownItemRect(inLevel, inShown);
		ASSERT_FALSE(row.IsEmpty());
		const VPoint center{ row.fLeft + row.GetWidth() / 2, row.fTop + row.GetHeight() / 2 };
		VWindowMgr::Get().InjectMouseDown(center);
		VWindowMgr::Get().InjectMouseUp(center);
	}
	std::deque<std::function<void(VContextualMenu&)>> fSteps;
	RecordingDelegate fDelegate;
	std::optional<StModalLoopIdle> fModalIdle;
};

TEST_F(ContextualMenu, AClickChoosesAShownItemNumberedAmongTheShownOnes)
{
	VContextualMenu menu(VString("test"));
	menu.AddMenu(VString("test"), SampleMenu(&menu));
	// Needed for the selected ID, which has the menu's ID in the upper bits and the shown row in
	// the lower 16: with a menu ID of 3, row 4 would give 3 * 65536 + 4 = 196612.
	const sLONG menuID = menu.GetMainMenu()->GetMenuID();
	sLONG levels = 0;
	Script({ [&](VContextualMenu& ioMenu) {
		levels = ioMenu.CountOpenLevels();
		ClickShown(ioMenu, 0, 4); // One, Two, separator, Three
	} });
	ASSERT_TRUE(menu.Show(VPoint{ 100, 120 }, nullptr, 0));
	EXPECT_EQ(levels, 1);
	EXPECT_EQ(menu.GetSelectedItemID(), (menuID << 16) | 4);
	EXPECT_EQ(menu.GetSelectedCommandID().ToUTF8(), "three");
	ASSERT_NE(menu.GetSelectedValue(), nullptr);
	EXPECT_EQ(menu.GetSelectedValue()->GetLong(), 12);
	// The menu's windows are gone once it returned.
	EXPECT_EQ(VContextualMenu::GetTracking(), nullptr);
	EXPECT_TRUE(VWindowMgr::Get().GetWindows().empty());
}

TEST_F(ContextualMenu, ASubMenuOpensBesideItsItemAndNamesItsOwnMenu)
{
	VContextualMenu menu(VString("test"));
	menu.AddMenu(VString("test"), SampleMenu(&fDelegate));
	VRect subRect, itemRect;
	// The click on Size opens its sub-menu and does not end Show, so the second step finds two
	// levels. The rectangles are copied there because the windows are gone after Show.
	Script({ [&](VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 5); },
		[&](VContextualMenu& ioMenu) {
			ASSERT_EQ(ioMenu.CountOpenLevels(), 2);
			itemRect = ioMenu.GetShownItemRect(0, 5);
			subRect = ioMenu.GetOpenWindow(1)->GetContentRect();
			ClickShown(ioMenu, 1, 2);
		} });
	ASSERT_TRUE(menu.Show(VPoint{ 50, 60 }, nullptr, 0));
	EXPECT_EQ(subRect.fLeft, itemRect.fRight);
	// Item 6 here is the row clicked as 5 above, since the hidden item counts in GetItem.
	const VMenu* sizes = menu.GetMainMenu()->GetItem(6)->GetSubMenu();
	// The upper half names the sub-menu, not the main menu, and 2 is the row within it.
	EXPECT_EQ(menu.GetSelectedItemID(), (sizes->GetMenuID() << 16) | 2);
	EXPECT_EQ(menu.GetSelectedCommandID().ToUTF8(), "Size:9pt");
	// The item's own delegate heard of it.
	EXPECT_EQ(fDelegate.fChosen, std::vector<std::string>{ "Size:9pt" });
}

TEST_F(ContextualMenu, DisabledItemsSeparatorsAndClicksOutsideChooseNothing)
{
	VContextualMenu menu(VString("test"));
	menu.AddMenu(VString("test"), SampleMenu(&fDelegate));
	// The result tells whether an item with that identifier was found.
	EXPECT_TRUE(menu.SetItemDisabled(VString("one"), true));
	EXPECT_FALSE(menu.SetItemDisabled(VString("nothing"), true));
	sLONG levelsAfter = 0;
	// Row 1 is the item disabled above and row 3 the separator. Neither click ends the loop, so
	// the third step still runs and its click at 5, 5, away from the menu shown at 100, 100, ends
	// it.
	Script({ [&](VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 1); },
		[&](VContextualMenu& ioMenu) { ClickShown(ioMenu, 0, 3); },
		[&](VContextualMenu& ioMenu) {
			levelsAfter = ioMenu.CountOpenLevels();
			VWindowMgr::Get().InjectMouseDown(VPoint{ 5, 5 });
		} });
	EXPECT_FALSE(menu.Show(VPoint{ 100, 100 }, nullptr, 0));
	EXPECT_EQ(levelsAfter, 1); // still shown after the disabled item and the separator
	// Rows count from 1, so 0 can't be mistaken for a chosen item.
	EXPECT_EQ(menu.GetSelectedItemID(), 0);
	EXPECT_TRUE(menu.GetSelectedCommandID().IsEmpty());
	EXPECT_EQ(menu.GetSelectedItem(), nullptr);
	EXPECT_TRUE(fDelegate.fChosen.empty());
}

TEST_F(ContextualMenu, TheKeysMoveOverChoosableItemsAndChoose)
{
	VContextualMenu menu(VString("test"));
	menu.AddMenu(VString("test"), SampleMenu(&fDelegate));
	menu.SetItemDisabled(VString("two"), true);
	sLONG highlighted = -1;
	Script({ [&](VContextualMenu& ioMenu) {
				// Read before the arrow key is injected. The key then takes the highlight from row
				// 1 past rows 2 and 3 to row 4, Three, which Return chooses in the next step.
				highlighted = ioMenu.GetHighlightedItem(0);
				VWindowMgr::Get().InjectKey(kKeyDownArrow); // Two is disabled, the separator too
			},
		[&](VContextualMenu&) { VWindowMgr::Get().InjectKey(13); } });
	ASSERT_TRUE(menu.Show(VPoint{ 10, 10 }, nullptr, 1));
	EXPECT_EQ(highlighted, 1); // the default item
	EXPECT_EQ(menu.GetSelectedCommandID().ToUTF8(), "three");
}

TEST_F(ContextualMenu, StatesSetByIdentifierShowAsDrawn)
{
	VContextualMenu menu(VString("test"));
	menu.AddMenu(VString("test"), SampleMenu(&fDelegate));
	// The identifier is looked up in sub-menus too: this item sits under Size, not in the main
	// menu.
	EXPECT_TRUE(menu.SetItemChecked(VString("Size:8pt"), true));
	EXPECT_TRUE(menu.SetItemUniform(VString("Size:8pt"), false));
	const VMenuItem* eight = menu.GetMainMenu()->GetItemByCommandID(VString("Size:8pt"));
	ASSERT_NE(eight, nullptr);
	EXPECT_TRUE(eight->IsChecked());
	EXPECT_FALSE(eight->IsUniform());
	// The sub-menu's item is found by the identifier it was given.
	EXPECT_EQ(menu.GetMainMenu()->GetItemByCommandID(VString("Size")), menu.GetMainMenu()->GetItem(6));

	// A highlighted row is drawn in the highlight colour, the others on white.
	VRefPtr<VImage> shot;
	VRect row;
	Script({ [&](VContextualMenu& ioMenu) {
		row = ioMenu.GetShownItemRect(0, 1);
		// Composed while the menu is open, since its window is gone after Show; the reference
		// keeps the image for the checks below.
		shot = VWindowMgr::Get().ComposeWindow(ioMenu.GetOpenWindow(0), false);
	} });
	// The only step chooses nothing, so the next wait finds the queue empty and the menu goes
	// away. The last argument highlights row 1, the row sampled below.
	EXPECT_FALSE(menu.Show(VPoint{ 30, 40 }, nullptr, 1));
	ASSERT_TRUE(shot);
	// Rows are in screen coordinates and the image starts at the window's top, 40, so 40 is taken
	// off: a row top at 44 would be sampled at y 7.
	const VPoint local{ 4, row.fTop - 40 + 3 };
	EXPECT_EQ(RGBOf(shot->GetPixel(sLONG(local.fX), sLONG(local.fY))), 0x3874D8u);
	// Two rows and a separator lie above the fourth shown row, Three. The sampled point is 4 from
	// the left and 3 below the row's top.
	const VRect fourth = VRect::FromSize(0, row.fTop - 40 + 2 * VContextualMenu::kRowHeight + VContextualMenu::kSeparatorHeight, 10, 10);
	EXPECT_EQ(RGBOf(shot->GetPixel(sLONG(fourth.fRight - 6), sLONG(fourth.fTop + 3))), 0xFFFFFFu);
}

TEST_F(ContextualMenu, AMenuStaysOnTheScreenAndOnlyOneShowsAtATime)
{
	// Comes after the Reset in SetUp. Showing at 390, 290 leaves 10 units to the right and below,
	// so the menu has to move to fit.
	VWindowMgr::Get().SetScreens({ VRect{ 0, 0, 400, 300 } });
	VContextualMenu menu(VString("test"));
	menu.AddMenu(VString("test"), SampleMenu(&fDelegate));
	VRect frame;
	// Starts true, so the false expected below also proves that the step ran.
	bool secondShown = true;
	Script({ [&](VContextualMenu& ioMenu) {
		frame = ioMenu.GetOpenWindow(0)->GetContentRect();
		VContextualMenu other(VString("other"));
		other.AddMenu(VString("other"), SampleMenu(&fDelegate));
		// Tried from inside a step, while the first menu is still tracking.
		secondShown = other.Show(VPoint{ 1, 1 }, nullptr, 0);
	} });
	EXPECT_FALSE(menu.Show(VPoint{ 390, 290 }, nullptr, 0));
	EXPECT_LE(frame.fRight, 400);
	EXPECT_LE(frame.fBottom, 300);
	EXPECT_FALSE(secondShown);
	// An empty contextual menu shows nothing.
	VContextualMenu empty(VString("empty"));
	EXPECT_FALSE(empty.Show(VPoint{ 1, 1 }, nullptr, 0));
}

} // namespace
