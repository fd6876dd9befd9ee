#pragma once

// The native menu bar of a language process: a menu list of the emulation with the menus it
// owns. The operations make the bar's list current for the time of the call when it is not
// the one on screen. Main task's fibers only (one runs at a time, and no call here yields).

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
	bool IsCurrentBar() const { return IsInstalled(); }
	// Whether the bar's list holds a menu of the ID (as a bar menu or a sub-menu).
	bool ContainsMenuID(ulmo::sLONG inMenuID) const { return GetMenuByID(inMenuID) != nullptr; }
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
