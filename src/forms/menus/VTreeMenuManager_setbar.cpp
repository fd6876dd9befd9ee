// A process's menu bar set by number, by the name of a stored bar or by a menu's reference.

#include "database/application/VQzDatabase.h"
#include "forms/menus/IQzMenuBarHost.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuManager.h"
#include "resources/CPseudoResManager.h"
#include "runtime/ProcessNumbers.h"

using namespace ulmo;

namespace {

IQzMenuBarHost* sMenuBarHost = nullptr;

} // namespace

IQzMenuBarHost* GetMenuBarHost() { return sMenuBarHost; }

void SetMenuBarHost(IQzMenuBarHost* inHost) { sMenuBarHost = inHost; }

bool VTreeMenuManager::SetMenuBar(const VString& inText, sLONG inNumber, sLONG inProcess, bool inKeepSeparate, VQzDatabase* inDatabase)
{
	IQzMenuBarHost* host = GetMenuBarHost();
	if (inProcess != -1 && (!host || !host->ProcessExists(inProcess)))
		return true;
	sLONG number = inNumber;
	if (number == 0 && !inText.IsEmpty() && inDatabase) {
		CPseudoResContainer* container = inDatabase->GetResourceContainer();
		const sLONG resource = container ? container->GetResourceIDByName(kMenuBarBagResType, inText) : 0;
		VMenuList* own = FindStructureList(inDatabase);
		if (VTreeMenu* stored = resource != 0 && own ? FindMenuBar(own->GetMenuBarNameByNumber(resource)) : nullptr)
			number = stored->GetID();
	}
	VRefPtr<VTreeMenu> bar;
	if (number > 0) {
		PrepareWorkingMenus(inDatabase, number, inKeepSeparate);
		const std::unique_ptr<VMenuList>& working = fWorkingLists[inDatabase];
		const VString name = working ? working->GetMenuBarNameByID(number) : VString();
		if (!name.IsEmpty()) {
			const VString made = CreateMenu(name, inDatabase, true, false);
			if (!made.IsEmpty()) {
				bar = VRefPtr<VTreeMenu>(FindMenuBar(made));
				if (!inKeepSeparate)
					PropagateMenuBar(bar.Get(), number, inProcess);
				// From here on only this call holds the new bar.
				ReleaseMenu(made);
			} else {
				bar = VRefPtr<VTreeMenu>(FindMenuBar(name));
			}
		}
	} else {
		bar = VRefPtr<VTreeMenu>(FindMenuBar(inText));
	}
	if (!bar)
		return false;

	const sLONG process = inProcess == -1 ? CurrentProcessNumber.load() : inProcess;
	VRefPtr<VTreeMenu> working = NewTreeMenuCopy(bar.Get(), false, true, true, inDatabase);
	VProcessMenuBars& bars = GetProcessMenuBars(process);
	bars.fProcessSource.SetNumber(number);
	bars.fProcessSource.SetName(bar->GetReference());
	bars.fProcessWorking.SetName(working->GetReference());
	PrepareMenuBarItems(&bars.fProcessSource);
	PrepareMenuBarItems(&bars.fProcessWorking);
	// The stamp is taken once the items are prepared: expanding them stamps the bar, and a
	// stamp taken before would show the bar out of date at every refresh.
	bars.fProcessBarStamp = bar->GetNewestStamp();
	bars.fFormSource.SetNumber(0);
	bar->SetModified(false);
	if (host)
		host->ShowProcessMenuBar(process, working.Get());
	// The other processes that show the bar's number as their form bar take it again.
	if (number > 0 && !inKeepSeparate)
		RefreshFormMenuBarElsewhere(bar.Get(), number, process);
	return true;
}
