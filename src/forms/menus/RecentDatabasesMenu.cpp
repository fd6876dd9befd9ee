/*
 * Fills the recent databases menu from the favorites manager and maps a chosen item back to its
 * path. Rebuild notes the item where each list's entries begin, and GetShortcutOfItem subtracts
 * these from the item number, so both depend on the same layout. With two local names and one
 * remote: header 1, entries 2 and 3, separator 4, header 5, entry 6, then the closing separator 7
 * and the clear item 8.
 */
#include "forms/menus/RecentDatabasesMenu.h"

#include "forms/menus/ProcessMenuBars.h"
#include "runtime/localization/XliffDefaults.h"

#include <vector>

using namespace ulmo;

namespace {

// The names inserted after the item, three spaces before each; the item of the last.
sLONG InsertEntries(MenuHandle inMenu, const std::vector<VString>& inNames, sLONG inAfter)
{
	for (const VString& name : inNames) {
		InsertMenuItemText(inMenu, VString("   ") + name, inAfter);
		EnableMenuItem(inMenu, int16_t(++inAfter));
	}
	return inAfter;
}

// A disabled header after the item; its item.
sLONG InsertHeader(MenuHandle inMenu, const char* inKey, sLONG inAfter)
{
	VString text;
	GetXliffStringOrDefault(inKey, inKey, text);
	MacInsertMenuItemText(inMenu, text, int16_t(inAfter));
	DisableMenuItem(inMenu, int16_t(inAfter + 1));
	return inAfter + 1;
}

} // namespace

void VRecentDatabasesMenu::Rebuild(MenuHandle inMenu, VQzFavoritesManager& ioFavorites)
{
	fFirstLocal = fFirstRemote = -1;
	if (!inMenu)
		return;
	ioFavorites.Reload();
	std::vector<VString> local;
	std::vector<VString> remote;
	ioFavorites.GetNames(VQzFavoritesManager::kLocalList, local);
	ioFavorites.GetNames(VQzFavoritesManager::kRemoteList, remote);
	// What stays of the resource's items: the separator and the clear item.
	if (local.empty() && remote.empty()) {
		// Deleting from the top leaves the last item, the clear item, which is disabled as there
		// is nothing to clear.
		while (CountMenuItems(inMenu) > 1)
			DeleteMenuItem(inMenu, 1);
		DisableMenuItem(inMenu, 1);
		return;
	}
	// An earlier rebuild with empty lists removed the separator; it is put back above the clear
	// item.
	if (CountMenuItems(inMenu) < 2)
		InsertMenuItem(inMenu, VString("-"), 0);
	while (CountMenuItems(inMenu) > 2)
		DeleteMenuItem(inMenu, 1);
	EnableMenuItem(inMenu, 2);
	sLONG last = 0;
	if (!local.empty()) {
		last = InsertHeader(inMenu, "Local databases", 0);
		fFirstLocal = last + 1;
		last = InsertEntries(inMenu, local, last);
	}
	if (!remote.empty()) {
		// The separator goes after the last local entry and takes an item number itself, hence the
		// increment.
		if (last > 0)
			InsertMenuItem(inMenu, VString("-"), int16_t(last++));
		last = InsertHeader(inMenu, "Remote databases", last);
		fFirstRemote = last + 1;
		InsertEntries(inMenu, remote, last);
	}
}

bool VRecentDatabasesMenu::GetShortcutOfItem(MenuHandle inMenu, VQzFavoritesManager& ioFavorites, sLONG inItem, VFilePath& outShortcut)
{
	outShortcut.Clear();
	const sLONG count = inMenu ? CountMenuItems(inMenu) : 0;
	if (count > 2 && inItem >= 1 && inItem <= count - 2) {
		// There is no upper bound here: in the layout above, item 6 first asks for local entry 5,
		// which a list of two does not have, then for remote entry 1.
		if (fFirstLocal > 0 && inItem >= fFirstLocal && ioFavorites.GetNthPath(VQzFavoritesManager::kLocalList, size_t(inItem - fFirstLocal + 1), outShortcut))
			return true;
		if (fFirstRemote > 0 && inItem >= fFirstRemote && ioFavorites.GetNthPath(VQzFavoritesManager::kRemoteList, size_t(inItem - fFirstRemote + 1), outShortcut))
			return true;
	}
	// Cleared again, so that false comes with an empty path whatever the lookups left in it.
	outShortcut.Clear();
	Rebuild(inMenu, ioFavorites);
	return false;
}
