#pragma once

// Menu bars: every language process owns one, a menu list of the emulation; the bar of the
// front process is the emulation's current list, the one on screen. The operations on "the
// process's bar" work on the current process's bar, calling the emulation directly when
// that bar is shown and making its list current for the length of the call otherwise.
// Main task's fibers only (one runs at a time, and no call here yields).

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/emulation/MacMenus.h"

#include <vector>

class VQzMenuBar : public ulmo::IRefCountable {
public:
	// 0: a new empty list; 1: a copy of the current menu bar; 2: the current list itself
	// (shared: the bar never frees it). Any other kind leaves the list unset.
	explicit VQzMenuBar(ulmo::sLONG inKind = 0);

	using IRefCountable::Release;
	using IRefCountable::Retain;
	// Null-tolerant counting: a null bar gives 0.
	static ulmo::sLONG Retain(VQzMenuBar* inBar) { return inBar ? inBar->Retain() : 0; }
	static ulmo::sLONG Release(VQzMenuBar* inBar) { return inBar ? inBar->Release() : 0; }

	Handle GetMenuList() const { return fMenuList; }
	bool IsInstalled() const { return fMenuList && fMenuList == ::GetMenuList(); }
	// Makes the list current; the menus that were on screen are taken down without touching
	// the previous bar's list. Nothing when installed already.
	void Install();
	// Back to an empty list of 518 zero bytes.
	void Clear();
	MenuHandle GetNthMenu(ulmo::sLONG inPosition) const;
	MenuHandle GetMenuByID(ulmo::sLONG inMenuID) const;
	// Before the menu of inBeforeID (0: at the end, -1: as a submenu); with inOwned the bar
	// disposes of the menu when it goes.
	void InsertMenu(MenuHandle inMenu, ulmo::sLONG inBeforeID, bool inOwned);
	void DeleteMenu(ulmo::sLONG inMenuID);
	void DisposeMenu(MenuHandle inMenu);
	// Disables every menu but the one of the ID (menu 1 only its first item, the others as a
	// whole); EnableAllMenus enables them all again.
	void DisableMenusExcept(ulmo::sLONG inMenuID);
	void EnableAllMenus();

	const std::vector<MenuHandle>& GetOwnedMenus() const { return fOwnedMenus; }

protected:
	~VQzMenuBar() override;

private:
	// Runs inCall with this bar's list current, the previous list current again afterwards.
	template <class F>
	auto WithListCurrent(F&& inCall) const;
	void SetAllMenusEnabled(bool inEnabled, ulmo::sLONG inExceptID);

	Handle fMenuList = nullptr;
	bool fWrapsList = false; // kind 2: the list is not the bar's own
	std::vector<MenuHandle> fOwnedMenus;
};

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
// The menu and item of a command in the current list; null (item 0) when it names none.
MenuHandle FindCommandMenuItem(ulmo::sLONG inCommand, ulmo::sLONG& outItem);
// The item's own flag, for any item number (item 0: the whole menu).
bool IsMenuItemEnabled(MenuHandle inMenu, ulmo::sLONG inItem);
bool IsCommandEnabled(ulmo::sLONG inCommand);
// Answers whether the item was enabled before; false for a command of no item.
bool SetCommandEnabled(ulmo::sLONG inCommand, bool inEnable);
void SetCommandChecked(ulmo::sLONG inCommand, bool inCheck);
void SetCommandText(ulmo::sLONG inCommand, const ulmo::VString& inText);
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

// The core application's answer for a menu command: the menu of its ID in the current list
// (IDs from 1) and the item when it is one of the menu's; null, item 0, otherwise.
MenuHandle ResolveCurrentMenuItem(ulmo::sLONG inCommand, ulmo::sLONG& outItem);
