#pragma once

// Stand-ins for the menus area, until its issue replaces them: the menu selection of the
// application process, over an in-memory menu list that holds the default bar (File, Edit,
// Mode), its items with a title, a standard action and a shortcut and no method; and the
// standard actions routed straight to the application object. Each does the least that
// application mode asks of it.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

class VTreeMenu;

class VTreeMenuItem : public ulmo::IRefCountable {
public:
	VTreeMenuItem(const ulmo::VString& inTitle, const ulmo::VString& inAction, const ulmo::VString& inKey)
		: fTitle(inTitle)
		, fAction(inAction)
		, fKey(inKey)
	{}

	const ulmo::VString& GetTitle() const { return fTitle; }
	void GetStandardActionName(ulmo::VString& outName) const { outName = fAction; }
	void GetMethodName(ulmo::VString& outName) const { outName = fMethod; }
	void SetMethodName(const ulmo::VString& inName) { fMethod = inName; }
	// "Qz_key_string": the shortcut's key (one character or a key name), empty for none.
	const ulmo::VString& GetKeyString() const { return fKey; }
	// Shortcut modifiers besides the command key: 2 shift, 8 option.
	ulmo::sLONG GetModifiers() const { return fModifiers; }
	void SetModifiers(ulmo::sLONG inModifiers) { fModifiers = inModifiers; }
	bool GetEnable() const { return fEnable; }
	void SetEnable(bool inEnable) { fEnable = inEnable; }
	// The group whose members may choose the item (0: everyone).
	ulmo::sLONG GetAccessGroup() const { return fAccessGroup; }
	void SetAccessGroup(ulmo::sLONG inGroup) { fAccessGroup = inGroup; }
	bool GetNewProcess() const { return fNewProcess; }
	void SetNewProcess(bool inNewProcess) { fNewProcess = inNewProcess; }
	bool HasSubmenu() const { return false; }

private:
	ulmo::VString fTitle;
	ulmo::VString fAction;
	ulmo::VString fKey;
	ulmo::VString fMethod;
	ulmo::sLONG fModifiers = 0;
	ulmo::sLONG fAccessGroup = 0;
	bool fEnable = true;
	bool fNewProcess = false;
};

// A menu of the bar: its title and items.
class VTreeMenu : public ulmo::IRefCountable {
public:
	explicit VTreeMenu(const ulmo::VString& inTitle)
		: fTitle(inTitle)
	{}
	const ulmo::VString& GetTitle() const { return fTitle; }
	// The menu holds a reference of its own.
	void AddItem(VTreeMenuItem* inItem) { fItems.emplace_back(inItem); }
	// With inShownOnly, only the enabled items count.
	ulmo::sLONG CountItems(bool inShownOnly = false) const;
	// The item (retained) at a position from 1; null out of range.
	VTreeMenuItem* GetItem(ulmo::sLONG inPosition, bool inShownOnly = false) const;

private:
	ulmo::VString fTitle;
	std::vector<ulmo::VRefPtr<VTreeMenuItem>> fItems;
};

// The menu selection of the application process: the current menu bar (a number from 1, 0
// for none) and its menus. Bar 1 is the default bar, the only one the list holds.
class TaskMenuSelection {
public:
	static TaskMenuSelection& Get();

	ulmo::sLONG GetCurrentMenuBarNumber() const { return fNumber; }
	const ulmo::VString& GetCurrentMenuBarName() const { return fName; }
	// 0 clears; a number the list does not hold selects nothing.
	void SelectMenuBar(ulmo::sLONG inNumber);
	ulmo::sLONG CountMenus() const;
	// The menu of a number (from 1) of the current bar; null when none.
	VTreeMenu* GetMenu(ulmo::sLONG inMenu) const;
	// The item (retained) of a menu and item number; null when none or, with inEnabledOnly,
	// when it is disabled.
	VTreeMenuItem* GetItem(ulmo::sLONG inMenu, ulmo::sLONG inItem, bool inEnabledOnly) const;
	// The menus of the default bar, made again (tests change them).
	void ResetDefaultBar();

private:
	TaskMenuSelection();

	ulmo::sLONG fNumber = 0;
	ulmo::VString fName;
	std::vector<ulmo::VRefPtr<VTreeMenu>> fDefaultBar;
};

// The standard actions reach the application object's handler; false when it has none for
// the name.
bool RouteStandardAction(const ulmo::VString& inActionName);
