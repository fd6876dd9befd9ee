// Searches that map what the user chose back to a menu of the tree, and the test of a form
// bar's menus already shown by the process bar.

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"

using namespace ulmo;

// Finds a sub-menu in the tree by its Mac menu ID, and tells whether a named bar already shows an
// item's sub-menu. The first search goes down through all levels and returns a retained menu; the
// second looks only at the bar's top level.
VTreeMenu* VTreeMenu::FindSubMenuByMacID(sLONG inMacMenuID, VRefPtr<VTreeMenuItem>* outHolder) const
{
	for (sLONG position = 1; position <= CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(GetItem(position), false);
		if (!item || !item->HasSubMenu())
			continue;
		VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
		if (!sub)
			continue;
		VTreeMenu* found = nullptr;
		// Only the low 16 bits are compared, so 65541 (0x10005) matches 5.
		if (int16_t(item->GetMacSubMenuID()) == int16_t(inMacMenuID)) {
			found = sub.Get();
			// The local pointer gives up its reference on return, so the caller needs one of its
			// own.
			found->Retain();
		} else {
			found = sub->FindSubMenuByMacID(inMacMenuID, nullptr);
		}
		if (found) {
			if (outHolder)
				*outHolder = item;
			return found;
		}
	}
	return nullptr;
}

bool VTreeMenu::HasSubMenuInMenuBar(VTreeMenuItem* inItem, const VString& inMenuBarName)
{
	if (!inItem || !inItem->HasSubMenu())
		return false;
	VTreeMenuManager* manager = GetTreeMenuManager();
	VTreeMenu* bar = manager ? manager->FindMenuBar(inMenuBarName) : nullptr;
	if (!bar)
		return false;
	VRefPtr<VTreeMenu> sub(inItem->GetSubMenu(), false);
	const sLONG distant = sub ? sub->GetDistantID() : 0;
	for (sLONG position = 1; position <= bar->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> shown(bar->GetItem(position), false);
		if (!shown || !shown->HasSubMenu())
			continue;
		VRefPtr<VTreeMenu> shownSub(shown->GetSubMenu(), false);
		// Distant IDs are compared, not pointers, so two separate menu objects with the same ID
		// match.
		if ((shownSub ? shownSub->GetDistantID() : 0) == distant)
			return true;
	}
	return false;
}
