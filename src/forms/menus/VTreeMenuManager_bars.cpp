// The working menus of a database, menu bars prepared for display, and a changed menu bar
// handed on to the other processes.

#include "forms/menus/IQzMenuBarHost.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VNumbers.h"
#include "runtime/ProcessNumbers.h"

#include <map>
#include <vector>

using namespace ulmo;

namespace {

// A copy of the menu bar whose top-level items are the shared items of ioShared, one per
// "DistantChildrenID" (made from the bar's own item the first time).
VRefPtr<VTreeMenu> CopyBarSharingItems(VTreeMenu& inBar, std::map<sLONG, VRefPtr<VTreeMenuItem>>& ioShared, bool inMarkShared)
{
	VRefPtr<VTreeMenu> copy = NewTreeMenuCopy(&inBar, false, false, true, inBar.GetHost());
	for (sLONG position = 1; position <= copy->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(copy->GetItem(position), false);
		if (!item)
			continue;
		const sLONG link = item->GetDistantChildrenID();
		VRefPtr<VTreeMenuItem>& shared = ioShared[link];
		if (!shared) {
			shared = NewTreeMenuItemCopy(*item, true, true, inBar.GetHost());
			if (inMarkShared)
				shared->SetAttribute(VString("qz_tempdistantid"), VLong(link));
		}
		copy->DeleteItem(position);
		copy->InsertItem(shared.Get(), position);
	}
	return copy;
}

} // namespace

void VTreeMenuManager::PrepareWorkingMenus(VQzDatabase* inDatabase, sLONG inMenuBarNumber, bool inKeep)
{
	VMenuList* own = FindStructureList(inDatabase);
	std::unique_ptr<VMenuList>& working = fWorkingLists[inDatabase];
	if (!own)
		return;
	if (!working) {
		working = std::make_unique<VMenuList>(inDatabase, own->GetNumbers());
		std::vector<VRefPtr<VTreeMenu>> menus;
		own->GetMenus(menus);
		for (const VRefPtr<VTreeMenu>& menu : menus)
			if (menu)
				working->AddMenu(NewTreeMenuCopy(menu.Get(), false, true, true, inDatabase).Get());
		std::map<sLONG, VRefPtr<VTreeMenuItem>> shared;
		std::vector<VRefPtr<VTreeMenu>> bars;
		own->GetMenuBars(bars);
		for (const VRefPtr<VTreeMenu>& bar : bars)
			if (bar)
				working->AddMenuBar(CopyBarSharingItems(*bar, shared, true).Get(), bar->GetResourceID());
		return;
	}
	if (inKeep)
		return;
	// The bar of that number is copied afresh, with items of its own.
	std::vector<VRefPtr<VTreeMenu>> bars;
	own->GetMenuBars(bars);
	for (const VRefPtr<VTreeMenu>& bar : bars) {
		if (!bar || bar->GetID() != inMenuBarNumber)
			continue;
		std::map<sLONG, VRefPtr<VTreeMenuItem>> shared;
		VRefPtr<VTreeMenu> copy = CopyBarSharingItems(*bar, shared, false);
		if (VTreeMenu* previous = FindMenuBar(working->GetMenuBarNameByNumber(bar->GetResourceID())))
			working->RemoveMenuBar(previous);
		working->AddMenuBar(copy.Get(), bar->GetResourceID());
	}
}

void VTreeMenuManager::PrepareMenuBarItems(const VTaskTreeMenuBar* inSlot)
{
	VTreeMenu* menu = inSlot ? FindMenuBar(inSlot->GetName()) : nullptr;
	if (!menu)
		return;
	VRefPtr<VTreeMenu> held(menu);
	// The count is read again after each position.
	for (sLONG position = 1; position <= held->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(held->GetItem(position), false);
		if (item)
			(void)held->ExpandActionValueSubMenus(item.Get());
	}
}

void VTreeMenuManager::PropagateMenuBar(VTreeMenu* inMenuBar, sLONG inNumber, sLONG inExceptProcess)
{
	if (!inMenuBar)
		return;
	const sLONG except = inExceptProcess < 1 ? CurrentProcessNumber.load() : inExceptProcess;
	VRefPtr<VTreeMenu> changed(inMenuBar);
	IQzMenuBarHost* host = GetMenuBarHost();
	for (auto& [process, bars] : fProcesses) {
		if (process == except || !bars || bars->fProcessSource.GetNumber() <= 0)
			continue;
		// An ending process is given no bar.
		if (host && host->IsProcessEnding(process))
			continue;
		if (bars->fProcessSource.GetNumber() == inNumber) {
			bars->fProcessSource.SetName(changed->GetReference());
			continue;
		}
		VTreeMenu* shown = FindMenuBar(bars->fProcessSource.GetName());
		if (!shown)
			continue;
		for (sLONG i = 1; i <= changed->CountItems(); ++i) {
			VRefPtr<VTreeMenuItem> item(changed->GetItem(i), false);
			if (!item || !item->HasSubMenu())
				continue;
			VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
			const sLONG distant = sub ? sub->GetDistantID() : 0;
			for (sLONG j = 1; j <= shown->CountItems(); ++j) {
				VRefPtr<VTreeMenuItem> candidate(shown->GetItem(j), false);
				if (!candidate || !candidate->HasSubMenu())
					continue;
				VRefPtr<VTreeMenu> candidateSub(candidate->GetSubMenu(), false);
				if ((candidateSub ? candidateSub->GetDistantID() : 0) != distant)
					continue;
				shown->DeleteItem(j);
				shown->InsertItem(item.Get(), j);
			}
		}
	}
}
