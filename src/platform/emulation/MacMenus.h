#pragma once

// Menus of the Mac Toolbox emulation. A menu has an ID, a title and items, each with its
// text, enabled flag, mark, style, command character and modifier byte; an item whose
// command character is hMenuCmd hangs a submenu whose ID is the item's mark. A menu list is
// a memory handle (518 zero bytes when empty) that lists the menus of the bar and, after
// them, the submenus; one list is current and that one is on screen. Lists hold menus
// without owning them: DisposeMenu frees one. Main thread only.
//
// Every call is neutral on a null or disposed menu and on item numbers out of range.

#include "platform/base/VString.h"
#include "platform/emulation/MacMemory.h"

#include <cstdint>
#include <vector>

struct MenuInfo;
using MenuHandle = MenuInfo*;

// The command character of an item that opens a submenu.
constexpr uint8_t hMenuCmd = 0x1B;
// The mark of a checked item.
constexpr uint8_t kCheckMark = 0x12;
// Modifier byte bits of an item's shortcut.
constexpr uint8_t kMenuShiftModifier = 0x40;
constexpr uint8_t kMenuOptionModifier = 0x20;
constexpr uint8_t kMenuNoCommandModifier = 0x80; // a named key typed without the command key
// The size of an empty menu list.
constexpr Size kEmptyMenuListSize = 518;
// insertBeforeID of InsertMenu that files a menu among the submenus.
constexpr int16_t kInsertHierarchicalMenu = -1;

// A menu command: the menu ID in the high 16 bits, the item (from 1) in the low 16 bits.
constexpr int32_t MakeMenuCommand(int16_t inMenuID, int16_t inItem)
{
	return int32_t((uint32_t(uint16_t(inMenuID)) << 16) | uint16_t(inItem));
}
constexpr int16_t MenuCommandID(int32_t inCommand) { return int16_t(uint32_t(inCommand) >> 16); }
constexpr int16_t MenuCommandItem(int32_t inCommand) { return int16_t(uint32_t(inCommand) & 0xFFFF); }

// --- Menus
MenuHandle NewMenu(int16_t inMenuID, const ulmo::VString& inTitle);
void DisposeMenu(MenuHandle inMenu);
bool EmuIsLiveMenu(MenuHandle inMenu);
int16_t GetMenuID(MenuHandle inMenu);
ulmo::VString GetMenuTitle(MenuHandle inMenu);
void SetMenuTitle(MenuHandle inMenu, const ulmo::VString& inTitle);

// Appends items from a list in the classic notation: ";" separates items; in an item, a
// leading "(" disables it, "/c" gives it the command character c, "!c" the mark c, "<B",
// "<I", "<U" a style; "-" alone (or "(-") is a separator line, always disabled.
void AppendMenu(MenuHandle inMenu, const ulmo::VString& inItems);
// As AppendMenu, after the item (0: at the top).
void InsertMenuItem(MenuHandle inMenu, const ulmo::VString& inItems, int16_t inAfterItem);
// One item with the text as it stands (no metacharacters).
void MacAppendMenuItemText(MenuHandle inMenu, const ulmo::VString& inText);
void MacInsertMenuItemText(MenuHandle inMenu, const ulmo::VString& inText, int16_t inAfterItem);
void DeleteMenuItem(MenuHandle inMenu, int16_t inItem);
int16_t CountMenuItems(MenuHandle inMenu);

void SetMenuItemText(MenuHandle inMenu, int16_t inItem, const ulmo::VString& inText);
ulmo::VString GetMenuItemText(MenuHandle inMenu, int16_t inItem);
bool IsMenuItemSeparator(MenuHandle inMenu, int16_t inItem);

// Item 0 is the whole menu.
void EnableMenuItem(MenuHandle inMenu, int16_t inItem);
void DisableMenuItem(MenuHandle inMenu, int16_t inItem);
// The item's own flag (item 0: the whole menu's); an item of a disabled menu keeps its own.
bool MacIsMenuItemEnabled(MenuHandle inMenu, int16_t inItem);
// The item's flag and its menu's: whether a choice of it is taken.
bool IsMenuItemChoosable(MenuHandle inMenu, int16_t inItem);

void CheckMenuItem(MenuHandle inMenu, int16_t inItem, bool inChecked);
void SetItemMark(MenuHandle inMenu, int16_t inItem, uint8_t inMark);
uint8_t GetItemMark(MenuHandle inMenu, int16_t inItem);
void SetItemStyle(MenuHandle inMenu, int16_t inItem, uint8_t inStyle);
uint8_t GetItemStyle(MenuHandle inMenu, int16_t inItem);
void SetItemCmd(MenuHandle inMenu, int16_t inItem, uint8_t inCommandChar);
uint8_t GetItemCmd(MenuHandle inMenu, int16_t inItem);
void SetMenuItemModifiers(MenuHandle inMenu, int16_t inItem, uint8_t inModifiers);
uint8_t GetMenuItemModifiers(MenuHandle inMenu, int16_t inItem);
// The submenu an item opens (hMenuCmd and the ID, 1 to 255, as its mark); 0 detaches it.
void SetMenuItemHierarchicalID(MenuHandle inMenu, int16_t inItem, int16_t inSubmenuID);
int16_t GetMenuItemHierarchicalID(MenuHandle inMenu, int16_t inItem);

// --- Menu lists
// A new empty list (518 zero bytes); null when memory runs out.
Handle NewMenuList();
// The current list (null until one is set); setting null shows no bar.
Handle GetMenuList();
void SetMenuList(Handle inList);
// Hands over the current list, whose holder goes, with the menus the holder owned: the list
// stays on screen as it is, and EmuFreeReleasedMenuLists frees it and disposes of the menus
// once another list is shown (EmuResetMenus in any case).
void EmuReleaseCurrentMenuList(Handle inList, const std::vector<MenuHandle>& inOwnedMenus = {});
void EmuFreeReleasedMenuLists();
// A copy of the current list's handle (its own handle, the same menus).
Handle GetMenuBar();
// Removes every menu from the current list, which keeps its handle (518 zero bytes).
void ClearMenuBar();
// Inserts into the current list before the menu of inBeforeID; 0 (or an ID not there)
// appends, kInsertHierarchicalMenu files it among the submenus. A menu there already stays.
void InsertMenu(MenuHandle inMenu, int16_t inBeforeID);
// Removes the menu of the ID (bar or submenu) from the current list.
void DeleteMenu(int16_t inMenuID);
// The menu of the ID in the current list, bar or submenus; null when absent.
MenuHandle GetMenuHandle(int16_t inMenuID);
// The n-th menu (from 1) of the current list's bar; null past the last.
MenuHandle GetNthMenu(int16_t inIndex);
int16_t CountMenus(Handle inList);
// The submenus of the current list.
std::vector<MenuHandle> GetSubmenus();

// The highlighted title (0: none).
void HiliteMenu(int16_t inMenuID);
int16_t GetHilitedMenu();
// Asks the bar to be drawn (again); each call counts.
void DrawMenuBar();
void InvalMenuBar();
int64_t EmuGetMenuBarDrawCount();

// The shortcut lookup: the command of the first enabled item of an enabled menu of the
// current list (bar, then submenus) whose command character is the key (letters without
// case) and whose shift and option bits are the ones given; items marked
// kMenuNoCommandModifier answer only with inCommandKey false, the others only with it true.
// 0 when none matches.
int32_t MenuShortcut(uint16_t inKey, bool inCommandKey, bool inShift, bool inOption);
// The classic lookup: MenuShortcut with the command key and no other modifier.
int32_t MenuKey(uint16_t inKey);

// Test support: disposes every menu, frees nothing else and forgets the current list.
void EmuResetMenus();
int64_t EmuLiveMenuCount();
