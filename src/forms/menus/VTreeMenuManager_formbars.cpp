// Form menu bars: the bar a form names, its menus joining the process bar's while the form is
// active, and the refresh of a process's bars when their sources change.

#include "forms/actions/IQzActionHandler.h"
#include "forms/menus/IQzMenuBarHost.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "runtime/ProcessNumbers.h"

#include "platform/base/VTask.h"

#include <cstdlib>

using namespace ulmo;

namespace {

// One form bar change at a time, program-wide.
bool sFormBarBusy = false;

sLONG ProcessOf(sLONG inProcess) { return inProcess == -1 ? CurrentProcessNumber.load() : inProcess; }

} // namespace

bool VTreeMenuManager::InstallFormMenuBar(const VString& inName, sLONG inNumber, bool inRefresh, sLONG inProcess, VQzDatabase* inDatabase)
{
	VRefPtr<VTreeMenu> bar;
	if (inName.IsEmpty()) {
		PrepareWorkingMenus(inDatabase, inNumber, !inRefresh);
		const std::unique_ptr<VMenuList>& working = fWorkingLists[inDatabase];
		const VString name = working ? working->GetMenuBarNameByID(inNumber) : VString();
		if (!name.IsEmpty()) {
			const VString made = CreateMenu(name, inDatabase, true, false);
			if (!made.IsEmpty()) {
				bar = VRefPtr<VTreeMenu>(FindMenuBar(made));
				ReleaseMenu(made);
			} else {
				bar = VRefPtr<VTreeMenu>(FindMenuBar(name));
			}
		}
	} else {
		bar = VRefPtr<VTreeMenu>(FindMenuBar(inName));
	}
	IQzMenuBarHost* host = GetMenuBarHost();
	const sLONG process = ProcessOf(inProcess);
	if (!bar || !host || !host->ProcessExists(process))
		return false;
	VRefPtr<VTreeMenu> working = NewTreeMenuCopy(bar.Get(), false, true, true, inDatabase);
	VProcessMenuBars& bars = GetProcessMenuBars(process);
	bars.fFormSource.SetNumber(inNumber);
	bars.fFormSource.SetName(bar->GetReference());
	bars.fFormBarStamp = bar->GetNewestStamp();
	bars.fFormWorking.SetName(working->GetReference());
	bar->SetModified(false);
	if (host->ShowFormMenuBar(process, working.Get()))
		return true;
	// No native bar took it: the slots say what is shown.
	bars.fFormSource.SetNumber(0);
	bars.fFormWorking.SetNumber(0);
	return false;
}

void VTreeMenuManager::RemoveFormMenuBarMenus(sLONG inNumber, sLONG inProcess)
{
	IQzMenuBarHost* host = GetMenuBarHost();
	const sLONG process = ProcessOf(inProcess);
	if (inNumber < 1 || !host || !host->ProcessExists(process))
		return;
	VProcessMenuBars& bars = GetProcessMenuBars(process);
	if (bars.fFormSource.GetNumber() != inNumber)
		return;
	VTreeMenu* source = FindMenuBar(bars.fFormSource.GetName());
	VTreeMenu* working = FindMenuBar(bars.fFormWorking.GetName());
	if (source && working)
		host->RemoveFormMenuBarMenus(process, working);
}

void SetProcessFormMenuBar(sLONG inNumber, const VString& inName, bool inReload, bool inForce, sLONG inProcess, VQzDatabase* inDatabase)
{
	VTreeMenuManager* manager = GetTreeMenuManager();
	IQzMenuBarHost* host = GetMenuBarHost();
	const sLONG process = ProcessOf(inProcess);
	if (!manager || !host || !host->ProcessExists(process))
		return;
	VProcessMenuBars& bars = manager->GetProcessMenuBars(process);
	if (bars.fFormSource.GetNumber() == inNumber && !inForce)
		return;
	// A second caller waits for the first one's bar to be in place.
	while (sFormBarBusy) {
		VTask* current = VTask::GetCurrent();
		if (!current->IsFiber())
			return;
		current->YieldToFiber();
	}
	sFormBarBusy = true;
	manager->RemoveFormMenuBarMenus(bars.fFormSource.GetNumber(), process);
	bars.fFormSource.SetNumber(0);
	bars.fFormWorking.SetNumber(0);
	// The process bar's own number is not joined to itself.
	if (inNumber > 0 && inNumber != bars.fProcessSource.GetNumber())
		(void)manager->InstallFormMenuBar(inName, inNumber, inReload, process, inDatabase);
	sFormBarBusy = false;
}

bool VTreeMenuManager::RefreshProcessMenuBars(sLONG inProcess, VQzDatabase* inDatabase, IQzDataEntryContext* inForm)
{
	if (IsRefreshSuspended(inProcess))
		return true;
	VProcessMenuBars& bars = GetProcessMenuBars(inProcess);
	const VString processName = bars.fProcessSource.GetName();
	const VString formName = bars.fFormSource.GetName();
	if (processName.IsEmpty() && formName.IsEmpty())
		return false;
	VRefPtr<VTreeMenu> processBar(processName.IsEmpty() ? nullptr : FindMenuBar(processName));
	VRefPtr<VTreeMenu> formBar(formName.IsEmpty() ? nullptr : FindMenuBar(formName));
	const bool processStale = processBar && processBar->GetNewestStamp() != bars.fProcessBarStamp;
	const bool formStale = formBar && formBar->GetNewestStamp() != bars.fFormBarStamp;
	if (!processStale && !formStale)
		return false;
	if (processStale) {
		const sLONG number = bars.fProcessSource.GetNumber();
		(void)SetMenuBar(processName, 0, inProcess, false, inDatabase);
		const VString now = bars.fProcessSource.GetName();
		bars.fProcessSource.SetNumber(number);
		bars.fProcessSource.SetName(now);
	}
	const sLONG formNumber = inForm ? std::abs(inForm->GetMenuBarNumber()) : 0;
	if (formNumber != 0 && !formName.IsEmpty())
		(void)InstallFormMenuBar(formName, formNumber, false, inProcess, inDatabase);
	else
		SetProcessFormMenuBar(formNumber, VString(), !IsMenuBarNumberInUse(formNumber), false, inProcess, inDatabase);
	return false;
}

void VTreeMenuManager::RefreshFormMenuBarElsewhere(VTreeMenu*, sLONG inNumber, sLONG inExceptProcess)
{
	IQzMenuBarHost* host = GetMenuBarHost();
	const sLONG except = inExceptProcess < 1 ? CurrentProcessNumber.load() : inExceptProcess;
	if (!host || inNumber <= 0)
		return;
	// The processes first: installing changes the table.
	std::vector<sLONG> showing;
	for (const auto& [process, bars] : fProcesses)
		if (process != except && bars && bars->fFormSource.GetNumber() == inNumber && !host->IsProcessEnding(process))
			showing.push_back(process);
	for (sLONG process : showing)
		SetProcessFormMenuBar(inNumber, VString(), !IsMenuBarNumberInUse(inNumber), true, process, nullptr);
}
