#pragma once

// The saved menu-bar states of the language processes: each process has a stack of states,
// pushed while something modal runs and popped after it. A state records the process's form
// menu bar when it was made.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class VQzMenuBar;
class VTreeMenuItem;

class VMenuBarState {
public:
	// inDisableMenus: the menus are disabled while the state lasts (SaveItems).
	explicit VMenuBarState(bool inDisableMenus);
	// Gives back what SaveItems disabled, then the form menu bar recorded at construction.
	virtual ~VMenuBarState();
	VMenuBarState(const VMenuBarState&) = delete;
	VMenuBarState& operator=(const VMenuBarState&) = delete;

	// Disables the process's menus: in a design bar (one holding the design Edit menu 1500)
	// every menu but the Edit menu's undo, redo, cut, copy, paste, clear and select all; in an
	// application bar every enabled item but those of the editing actions (undo, cut, copy,
	// paste, clear, select all, show clipboard, redo); without an application bar every menu.
	void SaveItems();
	// Enables what SaveItems disabled and is still there: a design menu by its ID, an
	// application item by itself (an item removed meanwhile is not replaced by another).
	void RestoreItems();

	ulmo::sLONG GetFormMenuBarNumber() const { return fFormMenuBarNumber; }
	const ulmo::VString& GetFormMenuBarName() const { return fFormMenuBarName; }
	bool GetDisableMenus() const { return fDisableMenus; }
	ulmo::sLONG GetProcessNumber() const { return fProcessNumber; }
	size_t CountDisabledItems() const { return fDesignItems.size() + fApplicationItems.size(); }
	bool IsLocked() const { return fLocked; }
	void SetLocked(bool inLocked) { fLocked = inLocked; }

private:
	void SaveDesignItems(VQzMenuBar& inBar);
	void SaveApplicationItems();
	void RestoreFormMenuBar();

	ulmo::sLONG fFormMenuBarNumber = 0;
	ulmo::VString fFormMenuBarName;
	bool fDisableMenus = false;
	// (menu ID, item; 0 the whole menu) of a design bar.
	std::vector<std::pair<ulmo::sLONG, ulmo::sLONG>> fDesignItems;
	// The application bar's items the state disabled.
	std::vector<ulmo::VRefPtr<VTreeMenuItem>> fApplicationItems;
	// Every menu of a bar without an application menu bar was disabled.
	bool fDisabledAllMenus = false;
	ulmo::sLONG fProcessNumber = 0;
	bool fLocked = false;
};

class VMenuBarStates {
public:
	// Pushes a new state on the current process's stack (made when missing); with
	// inDisableMenus the state disables the process's menus until it is popped.
	void PushMenuBarState(bool inDisableMenus);
	// Deletes the top state of the current process's stack, which gives its menus back; an
	// empty stack stays as it is.
	void PopMenuBarState();
	// Whether any state of any process is locked (the periodic menu update then waits).
	bool IsAnyMenuBarStateLocked() const;
	// The top state of a process, null when its stack is empty.
	VMenuBarState* GetTopState(ulmo::sLONG inProcess) const;
	size_t CountStates(ulmo::sLONG inProcess) const;

private:
	std::map<ulmo::sLONG, std::vector<std::unique_ptr<VMenuBarState>>> fStacks;
};

// --- The application's own menu items that stand for Quit and for Preferences: a command
// (menu ID << 16 | shown item) of the process's bar, else of its form's bar; 0 for none.
// With inRequireEnabled, a disabled item gives 0. inProcess -1: the current process.

// The item whose standard action is inAction (the one of the last menu that holds one),
// else the first whose shortcut is inAction's key ("Q" for "quit", "," for
// "databaseSettings") typed without shift. The design process answers with the design
// menus' items (Quit 1400/22, else 1500/18).
ulmo::sLONG FindStandardMenuCommand(const ulmo::VString& inAction, bool inRequireEnabled, ulmo::sLONG inProcess = -1);
ulmo::sLONG FindQuitCommand(bool inRequireEnabled, ulmo::sLONG inProcess = -1);
ulmo::sLONG FindPreferencesCommand(bool inRequireEnabled, ulmo::sLONG inProcess = -1);
