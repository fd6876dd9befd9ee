#pragma once

// What the menu manager asks of the application shell when it gives a process its menu bar:
// whether the process exists, and the native bar built from a working copy made the
// process's own and drawn. The shell installs its host at start-up.

#include "platform/base/VTypes.h"

class VTreeMenu;

class IQzMenuBarHost {
public:
	virtual ~IQzMenuBarHost() = default;
	virtual bool ProcessExists(ulmo::sLONG inProcess) = 0;
	// The native bar built from the working copy (its menus from ID 2048) becomes the
	// process's bar and is redrawn when shown.
	virtual void ShowProcessMenuBar(ulmo::sLONG inProcess, VTreeMenu* inWorking) = 0;
	// The form bar's working copy joins the process's native bar after the process bar's
	// menus (a process without a native bar first gets one holding the standing menu), and
	// the bar is redrawn. False when the process has no native bar to join.
	virtual bool ShowFormMenuBar(ulmo::sLONG inProcess, VTreeMenu* inFormWorking) = 0;
	// The menus the form bar's working copy put in the native bar leave it.
	virtual void RemoveFormMenuBarMenus(ulmo::sLONG inProcess, VTreeMenu* inFormWorking) = 0;
	// True for a process that is ending (its bars are not handed on to it).
	virtual bool IsProcessEnding(ulmo::sLONG inProcess) = 0;
	// While a contextual menu is shown no other process runs: held (true), then released.
	// Without a scheduler of processes there is nothing to hold.
	virtual void HoldProcessSwitching(bool) {}
};

// Null until the shell installs one (and after it removes it).
IQzMenuBarHost* GetMenuBarHost();
void SetMenuBarHost(IQzMenuBarHost* inHost);
