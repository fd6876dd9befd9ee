// User mode's table menus: the recently used tables as items (the gone ones left out, the
// choice of an item giving its table), "No Table" when none is left, the items disabled while
// a command runs, and the item naming the current table.

#include "app/usermode/RecentTablesMenu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Stands in for a structure of tables 1 to 20. Tests fill the two sets directly: a number in
// fTrashed is unusable for every caller, while one in fHidden fails only when the caller asks for
// visible tables.
class Structure final : public IRecentTablesStructure {
public:
	sWORD CountTables() const override { return 20; }
	bool IsUsableTable(sWORD inTable, bool inVisible) const override { return inTable >= 1 && inTable <= 20 && !fTrashed.count(inTable) && !(inVisible && fHidden.count(inTable)); }
	// Stays 1 even when a test changes fTrashed between two fills, so the expected items come out
	// right only if usability is asked again at each fill.
	uLONG GetStructureStamp() const override { return 1; }
	std::set<sWORD> fTrashed;
	std::set<sWORD> fHidden;
};

// Passed to the menu functions as the source of table names; table 16 becomes "T16".
VString Name(sWORD inTable) { return VString::Printf("T%d", int(inTable)); }

const TableMenuTexts kTexts = { VString("No Table"), VString("Show Current Table") };

struct Item {
	std::string text;
	bool enabled;
	bool operator==(const Item&) const = default;
};

// Reads the menu back as values, so a test can compare text, order and enabled state at once. An
// empty menu gives an empty vector.
std::vector<Item> Items(MenuHandle inMenu)
{
	std::vector<Item> items;
	// Menu items count from 1, so the last one is the count itself.
	for (int16_t n = 1; n <= CountMenuItems(inMenu); ++n)
		items.push_back({ GetMenuItemText(inMenu, n).ToUTF8(), MacIsMenuItemEnabled(inMenu, n) });
	return items;
}

class RecentTablesMenu : public ::testing::Test {
protected:
	// Each test gets its own menu, so items never carry over from one test to the next.
	void SetUp() override { fMenu = NewMenu(kRecentTablesMenuID, VString("Recently Used Tables")); }
	void TearDown() override { DisposeMenu(fMenu); }
	MenuHandle fMenu = nullptr;
	Structure fStructure;
};

TEST_F(RecentTablesMenu, SixteenTablesTouchedShowTheFifteenNewestAndAChoiceGivesItsTable)
{
	VQzRecentTables recent;
	// Touching in ascending order makes 16 the newest; the sixteenth touch pushes table 1 out.
	for (sWORD table = 1; table <= 16; ++table)
		recent.TouchRecentTable(table);
	// An item already in the menu must go: if the fill only appended, there would be 16 items with
	// this one in front.
	MacAppendMenuItemText(fMenu, VString("left over"));
	ASSERT_TRUE(FillRecentTablesMenuItems(fMenu, recent, fStructure, Name, false, kTexts));
	const std::vector<Item> items = Items(fMenu);
	ASSERT_EQ(items.size(), 15u);
	EXPECT_EQ(items.front(), (Item { "T16", true }));
	EXPECT_EQ(items.back(), (Item { "T2", true }));
	EXPECT_EQ(GetRecentTableOfMenuItem(recent, fStructure, 1), 16);
	EXPECT_EQ(GetRecentTableOfMenuItem(recent, fStructure, 15), 2);
	// Positions outside the 15 items, on either side, give 0, which stands for no table.
	EXPECT_EQ(GetRecentTableOfMenuItem(recent, fStructure, 16), 0);
	EXPECT_EQ(GetRecentTableOfMenuItem(recent, fStructure, 0), 0);
}

TEST_F(RecentTablesMenu, TrashedTablesLeaveTheItemsAndTheChoicesFollow)
{
	VQzRecentTables recent;
	// The last touch comes first, so the list holds 1, 2, 3.
	for (sWORD table : { 3, 2, 1 })
		recent.TouchRecentTable(table);
	fStructure.fTrashed = { 2 };
	ASSERT_TRUE(FillRecentTablesMenuItems(fMenu, recent, fStructure, Name, false, kTexts));
	EXPECT_EQ(Items(fMenu), (std::vector<Item> { { "T1", true }, { "T3", true } }));
	// Item 2 is table 3, not the trashed table the list holds second.
	EXPECT_EQ(GetRecentTableOfMenuItem(recent, fStructure, 2), 3);
	// While a command runs the items show, disabled.
	ASSERT_TRUE(FillRecentTablesMenuItems(fMenu, recent, fStructure, Name, true, kTexts));
	EXPECT_EQ(Items(fMenu), (std::vector<Item> { { "T1", false }, { "T3", false } }));
	// None left: one disabled "No Table".
	fStructure.fTrashed = { 1, 2, 3 };
	ASSERT_TRUE(FillRecentTablesMenuItems(fMenu, recent, fStructure, Name, false, kTexts));
	EXPECT_EQ(Items(fMenu), (std::vector<Item> { { "No Table", false } }));
	// The "No Table" line is an item of the menu but not a table, so its position gives 0.
	EXPECT_EQ(GetRecentTableOfMenuItem(recent, fStructure, 1), 0);
	EXPECT_FALSE(FillRecentTablesMenuItems(nullptr, recent, fStructure, Name, false, kTexts));
}

TEST_F(RecentTablesMenu, TheCurrentTableItemNamesAUsableVisibleTableOnly)
{
	// Table 4 is within range and not trashed, so only the visibility check can turn it down; 0
	// and 21 fail on range.
	fStructure.fHidden = { 4 };
	struct Case {
		sWORD table;
		bool busy;
		Item item;
	} const cases[] = {
		{ 2, false, { "Show Current Table (T2)", true } },
		{ 2, true, { "Show Current Table (T2)", false } },
		{ 4, false, { "Show Current Table (No Table)", false } },
		{ 0, false, { "Show Current Table (No Table)", false } },
		{ 21, false, { "Show Current Table (No Table)", false } },
	};
	MacAppendMenuItemText(fMenu, VString("Current Table"));
	MacAppendMenuItemText(fMenu, VString("Table List"));
	for (const Case& c : cases) {
		// All cases share one menu, so each call must replace the title the case before it left,
		// as when "(No Table)" follows "(T2)".
		ASSERT_TRUE(UpdateShowCurrentTableItemIn(fMenu, c.table, fStructure, Name, c.busy, kTexts));
		EXPECT_EQ(Items(fMenu).front(), c.item) << c.table;
		EXPECT_EQ(CountMenuItems(fMenu), 2) << "only item 1 changes";
	}
	EXPECT_FALSE(UpdateShowCurrentTableItemIn(nullptr, 2, fStructure, Name, false, kTexts));
}

} // namespace
