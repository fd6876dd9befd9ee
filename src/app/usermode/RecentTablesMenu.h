#pragma once

// User mode's two table menus: the recently used tables (menu 182), one item a table of the
// list that exists and is not trashed, in the list's order, and the show-current-table item
// (item 1 of menu 1800) that names the current table. While a command runs (the database's
// command nesting above 0) their items are disabled.

#include "app/usermode/RecentTables.h"

#include "platform/base/VString.h"
#include "platform/emulation/MacMenus.h"

#include <functional>

constexpr ulmo::sWORD kRecentTablesMenuID = 182;
constexpr ulmo::sWORD kShowCurrentTableMenuID = 1800;

struct TableMenuTexts {
	ulmo::VString fNoTable; // "No Table"
	ulmo::VString fShowCurrentTable; // "Show Current Table"
};

// The menu's items replaced by the list's usable tables (named by inName); without any, one
// disabled item saying there is no table. False for a null menu.
bool FillRecentTablesMenuItems(MenuHandle inMenu, const VQzRecentTables& inList, const IRecentTablesStructure& inStructure, const std::function<ulmo::VString(ulmo::sWORD)>& inName, bool inBusy, const TableMenuTexts& inTexts);
// The table of an item of that menu (1-based); 0 for none.
ulmo::sWORD GetRecentTableOfMenuItem(const VQzRecentTables& inList, const IRecentTablesStructure& inStructure, ulmo::sWORD inItem);
// Item 1 of the menu: "Show Current Table (name)", enabled, for a usable visible table;
// "Show Current Table (No Table)", disabled, otherwise. False for a null menu.
bool UpdateShowCurrentTableItemIn(MenuHandle inMenu, ulmo::sWORD inTable, const IRecentTablesStructure& inStructure, const std::function<ulmo::VString(ulmo::sWORD)>& inName, bool inBusy, const TableMenuTexts& inTexts);
