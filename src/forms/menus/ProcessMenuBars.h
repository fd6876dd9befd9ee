#pragma once

// Menu bars: every language process owns one (VQzMenuBar), a menu list of the emulation; the
// bar of the front process is the emulation's current list, the one on screen. The operations
// on "the process's bar" work on the current process's bar, calling the emulation directly
// when that bar is shown and making its list current for the length of the call otherwise.
// Main task's fibers only (one runs at a time, and no call here yields).

#include "forms/menus/VQzMenuBar.h"

// --- The current process's bar (none for a task that is no language process: then the
// queries answer false or null and the changes do nothing).
VQzMenuBar* GetCurrentProcessMenuBar();
// Gives the current process the bar (null: a new empty one), installed when the one it
// replaces was shown.
void SetCurrentProcessMenuBar(VQzMenuBar* inBar);
bool IsProcessMenuBarShown();
VQzMenuBar* RedrawProcessMenuBar();
VQzMenuBar* DrawProcessMenuBar();
void ClearProcessMenuBar();
void InsertProcessMenu(MenuHandle inMenu, ulmo::sLONG inBeforeID);
void DeleteProcessMenu(ulmo::sLONG inMenuID);
void DisposeProcessMenu(MenuHandle inMenu);
MenuHandle GetProcessMenuByID(ulmo::sLONG inMenuID);
void HiliteProcessMenu(ulmo::sLONG inMenuID);

// --- Items by menu or by menu command (menu ID << 16 | item). Texts are cut to 255
// characters, as the emulation's item texts hold.
// The menu of a command's ID in the current list (IDs from 1) and the item when it is one
// of the menu's; null, item 0, otherwise.
MenuHandle FindCommandMenuItem(ulmo::sLONG inCommand, ulmo::sLONG& outItem);
// The item's own flag, for any item number (item 0: the whole menu).
bool IsMenuItemEnabled(MenuHandle inMenu, ulmo::sLONG inItem);
bool IsCommandEnabled(ulmo::sLONG inCommand);
// Answers whether the item was enabled before; false for a command of no item.
bool SetCommandEnabled(ulmo::sLONG inCommand, bool inEnable);
void SetCommandChecked(ulmo::sLONG inCommand, bool inCheck);
void SetCommandText(ulmo::sLONG inCommand, const ulmo::VString& inText);
// The same from a length-prefixed 8-bit text (UTF-8 bytes; null: an empty text).
void SetCommandTextPascal(ulmo::sLONG inCommand, const unsigned char* inText);
// The command character (empty: none; one character: it; longer: a key name) and the
// modifier byte (shift 0x40, option 0x20; 0x80 for a named or empty key typed without the
// command modifier).
void SetCommandShortcut(ulmo::sLONG inCommand, bool inShift, bool inOption, bool inCommandKey, const ulmo::VString& inKey);
// The same on an item of a menu.
void SetMenuItemShortcut(MenuHandle inMenu, ulmo::sLONG inItem, bool inShift, bool inOption, bool inCommandKey, const ulmo::VString& inKey);
void SetMenuItemTextString(MenuHandle inMenu, ulmo::sLONG inItem, const ulmo::VString& inText);
ulmo::VString GetMenuItemTextString(MenuHandle inMenu, ulmo::sLONG inItem);
// After the item: "(" and ")" become "{" and "}", "&" is doubled.
void InsertMenuItemText(MenuHandle inMenu, const ulmo::VString& inText, ulmo::sLONG inAfterItem);
void AppendMenuItemText(MenuHandle inMenu, const ulmo::VString& inText);
MenuHandle NewMenuWithTitle(ulmo::sLONG inMenuID, const ulmo::VString& inTitle);

// The menus' key-name table: the command character of a named key ("F1" to "F15",
// "Escape", "Tab", "Return", "Enter", "Delete", "Home", "End", "PageUp", "PageDown", "Help",
// the four arrows), without case; 0 for a name it does not know.
uint8_t GetKeyCodeOfKeyName(const ulmo::VString& inName);

