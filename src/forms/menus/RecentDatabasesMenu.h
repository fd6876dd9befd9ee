#pragma once

// The Open recent menu: the names of the recent lists under a header each ("Local databases",
// "Remote databases"), then the separator and the clear item the menu's resource ends with;
// and the recent database an item of it stands for.

#include "database/opening/VQzFavoritesManager.h"
#include "platform/base/VFilePath.h"
#include "platform/emulation/MacMenus.h"

class VRecentDatabasesMenu {
public:
	// The lists reloaded and the menu built again from them.
	void Rebuild(MenuHandle inMenu, VQzFavoritesManager& ioFavorites);
	// The shortcut of the entry the item stands for; an item of no entry (or whose entry is
	// gone) rebuilds the menu and answers false.
	bool GetShortcutOfItem(MenuHandle inMenu, VQzFavoritesManager& ioFavorites, ulmo::sLONG inItem, ulmo::VFilePath& outShortcut);

	// The item of the first entry of each list, -1 when the list is empty.
	ulmo::sLONG GetFirstLocalItem() const { return fFirstLocal; }
	ulmo::sLONG GetFirstRemoteItem() const { return fFirstRemote; }

private:
	ulmo::sLONG fFirstLocal = -1;
	ulmo::sLONG fFirstRemote = -1;
};
