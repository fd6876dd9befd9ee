/*
 * Rebuilds the recent tables menu from the list and turns a chosen item back into its table. Both
 * go through ShownTables, so item numbers and tables agree as long as neither the list nor the
 * structure changes in between. A separate function rewrites the first item of another menu to
 * name the current table.
 */
#include "app/usermode/RecentTablesMenu.h"

using namespace ulmo;

namespace {

void EnableAllItems(MenuHandle inMenu, bool inEnabled)
{
	for (int16_t item = 1; item <= CountMenuItems(inMenu); ++item) {
		if (inEnabled)
			EnableMenuItem(inMenu, item);
		else
			DisableMenuItem(inMenu, item);
	}
}

// The list's tables the menu shows, in its order.
std::vector<sWORD> ShownTables(const VQzRecentTables& inList, const IRecentTablesStructure& inStructure)
{
	std::vector<sWORD> shown;
	for (sWORD table : inList.GetTables())
		if (inStructure.IsUsableTable(table, false))
			shown.push_back(table);
	return shown;
}

} // namespace

bool FillRecentTablesMenuItems(MenuHandle inMenu, const VQzRecentTables& inList, const IRecentTablesStructure& inStructure, const std::function<VString(sWORD)>& inName, bool inBusy, const TableMenuTexts& inTexts)
{
	if (!inMenu)
		return false;
	// Item 1 is deleted each time because the items behind it move up.
	while (CountMenuItems(inMenu) > 0)
		DeleteMenuItem(inMenu, 1);
	const std::vector<sWORD> shown = ShownTables(inList, inStructure);
	for (sWORD table : shown)
		MacAppendMenuItemText(inMenu, inName ? inName(table) : VString());
	if (shown.empty()) {
		MacAppendMenuItemText(inMenu, inTexts.fNoTable);
		// This lone item stands for no table: GetRecentTableOfMenuItem answers 0 for it.
		EnableAllItems(inMenu, false);
	} else {
		EnableAllItems(inMenu, !inBusy);
	}
	return true;
}

sWORD GetRecentTableOfMenuItem(const VQzRecentTables& inList, const IRecentTablesStructure& inStructure, sWORD inItem)
{
	const std::vector<sWORD> shown = ShownTables(inList, inStructure);
	// With tables 4 and 9 shown, item 2 gives 9 and item 3 gives 0.
	return inItem >= 1 && size_t(inItem) <= shown.size() ? shown[size_t(inItem) - 1] : 0;
}

bool UpdateShowCurrentTableItemIn(MenuHandle inMenu, sWORD inTable, const IRecentTablesStructure& inStructure, const std::function<VString(sWORD)>& inName, bool inBusy, const TableMenuTexts& inTexts)
{
	if (!inMenu)
		return false;
	// The text is set on item 1 below, so an empty menu first gets one.
	if (CountMenuItems(inMenu) < 1)
		MacAppendMenuItemText(inMenu, VString());
	// A hidden table does not qualify here, though the recent tables menu lists it.
	const bool usable = inStructure.IsUsableTable(inTable, true);
	VString text = inTexts.fShowCurrentTable;
	text += " (";
	text += usable && inName ? inName(inTable) : inTexts.fNoTable;
	text += ")";
	SetMenuItemText(inMenu, 1, text);
	if (usable && !inBusy)
		EnableMenuItem(inMenu, 1);
	else
		DisableMenuItem(inMenu, 1);
	return true;
}
