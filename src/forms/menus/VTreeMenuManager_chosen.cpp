// What the user chose, mapped back to the process's bars; the states of a menu as JSON; the
// menu-bar numbers in use.

#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/MenuToJSON.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "platform/base/VJSONObject.h"

using namespace ulmo;

namespace {

// The top-level position of the source whose working item carries the emulated ID; 0 when
// the chosen menu lies deeper.
sLONG TopLevelPositionOf(const VTreeMenu& inSource, const VTreeMenu& inWorking, sLONG inMacMenuID)
{
	for (sLONG position = 1; position <= inSource.CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> source(inSource.GetItem(position), false);
		VRefPtr<VTreeMenuItem> working(inWorking.GetItem(position), false);
		if (source && source->HasSubMenu() && working && int16_t(working->GetMacSubMenuID()) == int16_t(inMacMenuID))
			return position;
	}
	return 0;
}

} // namespace

sLONG ResolveChosenMenu(sLONG inMacMenuID, sLONG inItemNumber, VString& outParameter, VString& outReference, bool inVisibleOnly)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	if (!manager)
		return 0;
	const VProcessMenuBars& bars = manager->GetProcessMenuBars(-1);
	VRefPtr<VTreeMenu> chosen;
	sLONG position = 0;
	auto search = [&](const VTaskTreeMenuBar& inSource, const VTaskTreeMenuBar& inWorking, sLONG inOffset) {
		if (inSource.GetName().IsEmpty())
			return false;
		VTreeMenu* source = manager->FindMenuBar(inSource.GetName());
		VTreeMenu* working = manager->FindMenuBar(inWorking.GetName());
		if (!source || !working)
			return false;
		chosen = VRefPtr<VTreeMenu>(working->FindSubMenuByMacID(inMacMenuID), false);
		if (!chosen)
			return false;
		if (const sLONG top = TopLevelPositionOf(*source, *working, inMacMenuID); top > 0)
			position = top + inOffset;
		return true;
	};
	if (!search(bars.fProcessSource, bars.fProcessWorking, 0))
		(void)search(bars.fFormSource, bars.fFormWorking, 2048);
	if (chosen && inItemNumber >= 1 && inItemNumber <= chosen->CountItems()) {
		if (VRefPtr<VTreeMenuItem> item(chosen->GetItem(inItemNumber, inVisibleOnly), false); item) {
			outReference = chosen->GetSourceReference().IsEmpty() ? chosen->GetReference() : chosen->GetSourceReference();
			item->GetParameter(outParameter);
		}
	}
	return position;
}

VRefPtr<VJSONObject> VTreeMenuManager::GetMenuStatesAsJSON(IQzDataEntryContext* inContext, const VString& inObjectName, const VString& inReference)
{
	VRefPtr<VTreeMenu> menu(FindMenuBar(inReference));
	if (!inContext)
		return nullptr;
	VQzActionUIStateCollection states;
	if (!inObjectName.IsEmpty()) {
		if (IQzActionHandler* object = inContext->FindReferencedFormObject(inObjectName))
			inContext->GotoFormObject(object, 3, true);
	}
	CollectMenuActions(states, menu.Get());
	if (VQzActionManager* actions = VQzActionManager::Get())
		actions->RefreshActionUIStates(states, inContext);
	const bool updating = fUpdatingActionStates;
	fUpdatingActionStates = true;
	bool shows = false;
	(void)ApplyActionStatesToMenu(menu.Get(), states, shows);
	fUpdatingActionStates = updating;
	return MenuToJSON(menu.Get());
}

bool VTreeMenuManager::IsMenuBarNumberInUse(sLONG inNumber) const
{
	for (const auto& [process, bars] : fProcesses)
		if (bars && (bars->fProcessSource.GetNumber() == inNumber || bars->fFormSource.GetNumber() == inNumber))
			return true;
	return false;
}
