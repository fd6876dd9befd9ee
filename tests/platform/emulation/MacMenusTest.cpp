// The emulation's menus and menu lists: items from the classic notation, enable flags per
// item, submenus, the current list and the shortcut lookup.

#include "platform/emulation/MacMenus.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Exercises menus and menu lists through the emulation's calls, with a fresh empty list made
// current before each fixture test. Tests build menus from item text, change them, insert them
// into the current list and read back the items, the order and the shortcut answers. The current
// list is shared state, so a test that switches to a copy changes what later calls act on.
// Teardown resets the menus while the list handle still exists, then disposes the handle. The last
// two tests run without the fixture.
class MacMenus : public ::testing::Test {
protected:
	void SetUp() override
	{
		fList = NewMenuList();
		ASSERT_NE(fList, nullptr);
		SetMenuList(fList);
	}
	void TearDown() override
	{
		EmuResetMenus();
		DisposeHandle(fList);
	}

	Handle fList = nullptr;
};

TEST_F(MacMenus, ItemsFromTheClassicNotation)
{
	MenuHandle file = NewMenu(1, VString("File"));
	// Semicolons separate items, a slash gives the command key, a leading parenthesis disables, <
	// sets a style and ! a mark. "Bold<B!x" thus becomes the text "Bold" with style 1 and mark
	// 'x'.
	AppendMenu(file, VString("New/N;(Open…;-;Bold<B!x;Quit/Q"));
	ASSERT_EQ(CountMenuItems(file), 5);

	struct Case {
		int16_t item;
		const char* text;
		bool enabled;
		bool separator;
		uint8_t command;
		uint8_t mark;
		uint8_t style;
	};
	const Case cases[] = {
		{ 1, "New", true, false, 'N', 0, 0 },
		{ 2, "Open…", false, false, 0, 0, 0 },
		{ 3, "-", false, true, 0, 0, 0 },
		{ 4, "Bold", true, false, 0, 'x', 1 },
		{ 5, "Quit", true, false, 'Q', 0, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.item);
		EXPECT_EQ(GetMenuItemText(file, c.item).ToUTF8(), c.text);
		EXPECT_EQ(MacIsMenuItemEnabled(file, c.item), c.enabled);
		EXPECT_EQ(IsMenuItemSeparator(file, c.item), c.separator);
		EXPECT_EQ(GetItemCmd(file, c.item), c.command);
		EXPECT_EQ(GetItemMark(file, c.item), c.mark);
		EXPECT_EQ(GetItemStyle(file, c.item), c.style);
	}
	// A separator never becomes choosable.
	EnableMenuItem(file, 3);
	EXPECT_FALSE(MacIsMenuItemEnabled(file, 3));

	// Plain texts keep their metacharacters; insertion goes after the item given.
	MacInsertMenuItemText(file, VString("Save (as)/S;x"), 1);
	EXPECT_EQ(GetMenuItemText(file, 2).ToUTF8(), "Save (as)/S;x");
	EXPECT_EQ(GetItemCmd(file, 2), 0);
	// Unlike the call above, this one parses its text, so the semicolon yields two items. After
	// position 0 they become items 1 and 2, and the count goes from 6 to 8.
	InsertMenuItem(file, VString("Top;Second"), 0);
	EXPECT_EQ(GetMenuItemText(file, 1).ToUTF8(), "Top");
	EXPECT_EQ(GetMenuItemText(file, 2).ToUTF8(), "Second");
	EXPECT_EQ(CountMenuItems(file), 8);
	DeleteMenuItem(file, 1);
	// A number past the last item deletes nothing, so the count drops by one for the two calls.
	DeleteMenuItem(file, 99);
	EXPECT_EQ(CountMenuItems(file), 7);
	EXPECT_EQ(GetMenuItemText(file, 1).ToUTF8(), "Second");
}

TEST_F(MacMenus, EnableFlagsArePerItemBeyondThirtyOne)
{
	MenuHandle big = NewMenu(5, VString("Big"));
	for (int i = 1; i <= 40; ++i)
		MacAppendMenuItemText(big, VString(std::to_string(i)));
	// Item 33 lies beyond what a single 32-bit word of flags could hold.
	DisableMenuItem(big, 33);
	DisableMenuItem(big, 1);
	for (int16_t item = 1; item <= 40; ++item)
		EXPECT_EQ(MacIsMenuItemEnabled(big, item), item != 33 && item != 1) << item;
	EXPECT_FALSE(MacIsMenuItemEnabled(big, 41));

	// The whole menu's flag is its own: items keep theirs, but none is choosable.
	DisableMenuItem(big, 0);
	EXPECT_FALSE(MacIsMenuItemEnabled(big, 0));
	EXPECT_TRUE(MacIsMenuItemEnabled(big, 2));
	EXPECT_FALSE(IsMenuItemChoosable(big, 2));
	EnableMenuItem(big, 0);
	EXPECT_TRUE(IsMenuItemChoosable(big, 2));
	EXPECT_FALSE(IsMenuItemChoosable(big, 33));
}

TEST_F(MacMenus, TheCurrentListOrdersBarMenusAndSubmenus)
{
	MenuHandle file = NewMenu(1, VString("File"));
	MenuHandle edit = NewMenu(2, VString("Edit"));
	MenuHandle mode = NewMenu(3, VString("Mode"));
	MenuHandle sub = NewMenu(200, VString("Recent"));
	// A second argument of 0 appends to the bar.
	InsertMenu(file, 0);
	InsertMenu(mode, 0);
	// The 3 is the ID of the menu to insert before, not a position.
	InsertMenu(edit, 3); // before Mode
	InsertMenu(sub, kInsertHierarchicalMenu);
	InsertMenu(file, 0); // listed already: stays where it is
	// The submenu is not counted and has no position in the bar; it is reached by its ID or
	// through GetSubmenus.
	EXPECT_EQ(CountMenus(fList), 3);
	EXPECT_EQ(GetNthMenu(1), file);
	EXPECT_EQ(GetNthMenu(2), edit);
	EXPECT_EQ(GetNthMenu(3), mode);
	EXPECT_EQ(GetNthMenu(4), nullptr);
	EXPECT_EQ(GetNthMenu(0), nullptr);
	EXPECT_EQ(GetMenuHandle(200), sub);
	EXPECT_EQ(GetSubmenus(), std::vector<MenuHandle>{ sub });
	EXPECT_EQ(GetMenuHandle(9), nullptr);

	// A copy is a handle of its own over the same menus.
	Handle copy = GetMenuBar();
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, fList);
	// Takes a menu ID and changes the current list alone. The Edit menu itself lives on, so the
	// copy made before still finds it.
	DeleteMenu(2);
	EXPECT_EQ(GetNthMenu(2), mode);
	SetMenuList(copy);
	EXPECT_EQ(GetNthMenu(2), edit);
	EXPECT_EQ(GetMenuHandle(200), sub);

	// Clearing empties the current list only, back to its empty size.
	HiliteMenu(3);
	EXPECT_EQ(GetHilitedMenu(), 3);
	// The copy is current here, so it is the one emptied; fList keeps File and Mode.
	ClearMenuBar();
	EXPECT_EQ(GetHilitedMenu(), 0);
	EXPECT_EQ(CountMenus(copy), 0);
	EXPECT_EQ(GetMenuHandle(200), nullptr);
	EXPECT_EQ(GetHandleSize(copy), kEmptyMenuListSize);
	SetMenuList(fList);
	EXPECT_EQ(CountMenus(fList), 2);
	DisposeHandle(copy);

	// A menu disposed while listed is never reached again.
	DisposeMenu(file);
	EXPECT_EQ(CountMenus(fList), 1);
	EXPECT_EQ(GetNthMenu(1), mode);
	EXPECT_EQ(GetMenuHandle(1), nullptr);
	EXPECT_EQ(CountMenuItems(file), 0);
	EXPECT_FALSE(MacIsMenuItemEnabled(file, 0));
}

TEST_F(MacMenus, ListsGrowPastTheirEmptySize)
{
	for (int16_t id = 1; id <= 100; ++id)
		InsertMenu(NewMenu(id, VString("M")), 0);
	EXPECT_EQ(CountMenus(fList), 100);
	EXPECT_GT(GetHandleSize(fList), kEmptyMenuListSize);
	EXPECT_EQ(GetMenuID(GetNthMenu(100)), 100);
}

TEST_F(MacMenus, SubmenuIDsTravelInTheMark)
{
	MenuHandle file = NewMenu(1, VString("File"));
	AppendMenu(file, VString("Recent;Quit"));
	// The mark is one byte and holds the submenu's ID, while hMenuCmd in the command field tells
	// that ID from an ordinary mark. 200 fits; 300 would be cut to 44.
	SetMenuItemHierarchicalID(file, 1, 200);
	EXPECT_EQ(GetItemCmd(file, 1), hMenuCmd);
	EXPECT_EQ(GetMenuItemHierarchicalID(file, 1), 200);
	SetMenuItemHierarchicalID(file, 2, 300); // more than a mark holds: refused
	EXPECT_EQ(GetMenuItemHierarchicalID(file, 2), 0);
	EXPECT_EQ(GetItemCmd(file, 2), 0);
	SetMenuItemHierarchicalID(file, 1, 0);
	EXPECT_EQ(GetMenuItemHierarchicalID(file, 1), 0);
	EXPECT_EQ(GetItemCmd(file, 1), 0);
}

TEST_F(MacMenus, ShortcutLookup)
{
	MenuHandle file = NewMenu(1, VString("File"));
	AppendMenu(file, VString("New/N;Save/S;Save As/S;(Print/P;Quit/Q"));
	// Shift is what separates Save As from Save, as both use the key S.
	SetMenuItemModifiers(file, 3, kMenuShiftModifier);
	MenuHandle edit = NewMenu(2, VString("Edit"));
	AppendMenu(edit, VString("Undo/Z;Help"));
	SetItemCmd(edit, 2, 'H');
	SetMenuItemModifiers(edit, 2, kMenuNoCommandModifier); // a named key typed alone
	MenuHandle sub = NewMenu(200, VString("Sub"));
	AppendMenu(sub, VString("Deep/D"));
	MenuHandle offBar = NewMenu(9, VString("Off"));
	AppendMenu(offBar, VString("Hidden/K"));
	InsertMenu(file, 0);
	InsertMenu(edit, 0);
	InsertMenu(sub, kInsertHierarchicalMenu);

	struct Case {
		uint16_t key;
		bool command, shift, option;
		int32_t answer;
	};
	// Modifiers must match exactly: S with Shift finds item 3, but S with Option finds nothing,
	// not even plain Save. Letter case is ignored, and a submenu in the list answers with its own
	// ID, as D does with 200.
	const Case cases[] = {
		{ 'n', true, false, false, MakeMenuCommand(1, 1) },
		{ 'N', true, false, false, MakeMenuCommand(1, 1) },
		{ 's', true, false, false, MakeMenuCommand(1, 2) },
		{ 's', true, true, false, MakeMenuCommand(1, 3) },
		{ 's', true, false, true, 0 },
		{ 'p', true, false, false, 0 }, // disabled item
		{ 'z', true, false, false, MakeMenuCommand(2, 1) },
		{ 'h', true, false, false, 0 },
		{ 'h', false, false, false, MakeMenuCommand(2, 2) },
		{ 'n', false, false, false, 0 },
		{ 'd', true, false, false, MakeMenuCommand(200, 1) },
		{ 'k', true, false, false, 0 }, // a menu not in the list
		{ 0, true, false, false, 0 },
	};
	for (const Case& c : cases)
		EXPECT_EQ(MenuShortcut(c.key, c.command, c.shift, c.option), c.answer) << char(c.key) << c.command << c.shift << c.option;
	EXPECT_EQ(MenuKey('q'), MakeMenuCommand(1, 5));

	// A disabled menu answers for none of its items.
	DisableMenuItem(file, 0);
	EXPECT_EQ(MenuKey('q'), 0);
	EXPECT_EQ(MenuKey('z'), MakeMenuCommand(2, 1));
}

TEST(MenuCommand, PacksTheMenuIDAboveTheItem)
{
	// The ID fills the upper 16 bits: 1400 * 65536 + 20 = 91750420.
	EXPECT_EQ(MakeMenuCommand(1400, 20), 91750420);
	EXPECT_EQ(MenuCommandID(91750420), 1400);
	EXPECT_EQ(MenuCommandItem(91750420), 20);
	// A negative ID has to come back sign-extended from the upper half, here 0xFFFE.
	EXPECT_EQ(MenuCommandID(MakeMenuCommand(-2, 3)), -2);
}

TEST(MenuListMemory, NoListAndFailedAllocationsAreNeutral)
{
	SetMenuList(nullptr);
	MenuHandle menu = NewMenu(1, VString("File"));
	// With no current list the insertion has no effect, and GetMenuBar below still answers a new
	// handle of the empty size.
	InsertMenu(menu, 0);
	EXPECT_EQ(GetNthMenu(1), nullptr);
	ClearMenuBar();
	Handle copy = GetMenuBar();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(GetHandleSize(copy), kEmptyMenuListSize);
	DisposeHandle(copy);
	// Makes the next allocation fail, so NewMenuList must answer null.
	EmuFailNthAllocation(1);
	EXPECT_EQ(NewMenuList(), nullptr);
	EmuFailNthAllocation(0);
	// The menu made above was never disposed by itself; the reset must bring the live count to 0.
	EmuResetMenus();
	EXPECT_EQ(EmuLiveMenuCount(), 0);
}

} // namespace
