#pragma once

// The menu selection of the application process: the current menu bar (a number from 1, 0
// for none) taken from the database's menu list into the process's menu-bar slots, slot A the
// source and slot B the working copy that the shown bar is built from. Without a database
// list (a run with no structure), the default bar (File, Edit, Mode) is made as trees in a
// list of the selection's own.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <memory>

class VMenuList;
class VQzDatabase;

class TaskMenuSelection {
public:
	static TaskMenuSelection& Get();

	ulmo::sLONG GetCurrentMenuBarNumber() const { return fNumber; }
	const ulmo::VString& GetCurrentMenuBarName() const { return fName; }
	// 0 clears; a number the list does not hold selects nothing.
	void SelectMenuBar(ulmo::sLONG inNumber);
	// The working copy of the selected bar (slot B), null when none.
	VTreeMenu* GetMenuBar() const;
	ulmo::sLONG CountMenus() const;
	// The menu (the submenu of top-level item inMenu, from 1) of the working bar; null when none.
	VTreeMenu* GetMenu(ulmo::sLONG inMenu) const;
	// The item (retained) of a menu and item number; null when none or, with inEnabledOnly,
	// when it is disabled.
	VTreeMenuItem* GetItem(ulmo::sLONG inMenu, ulmo::sLONG inItem, bool inEnabledOnly) const;
	// The default bar, made again in the selection's own list (tests change it).
	void ResetDefaultBar();
	// The list bars are taken from: the current process's database's, else the own one.
	VMenuList* GetSourceList() const;

private:
	TaskMenuSelection();

	ulmo::sLONG fNumber = 0;
	ulmo::VString fName;
	std::unique_ptr<VMenuList> fOwnList;
	std::vector<ulmo::VRefPtr<VTreeMenu>> fSubMenus; // the working bar's menus, by position
};

// The standard actions routed from a menu: through the application's action manager, with
// no form context; false when no handler executed it.
bool RouteStandardAction(const ulmo::VString& inActionName);
