/*
 * Disables a process's menus for a while, gives them and its form menu bar back, and finds the
 * commands that stand for Quit and Preferences. Building a state records the form bar and, if
 * asked, disables items; destroying it undoes both, so a push and a pop are all a caller needs.
 * Disabling goes one of three ways: design menus by ID, application items by reference, or the
 * whole bar at once. Each state remembers what it disabled and for which process.
 */
#include "forms/menus/VMenuBarStates.h"

#include "database/access/VDBBaseContext.h"
#include "forms/menus/IQzMenuBarHost.h"
#include "forms/menus/ProcessMenuBarTable.h"
#include "forms/menus/ProcessMenuBars.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"

using namespace ulmo;

namespace {

// Editing actions whose items stay enabled while a state disables an application bar.
bool IsKeptEnabledAction(sLONG inAction)
{
	switch (inAction) {
	case 17: // undo
	case 18: // cut
	case 19: // copy
	case 20: // paste
	case 21: // clear
	case 22: // selectAll
	case 23: // showClipboard
	case 31: // redo
		return true;
	default:
		return false;
	}
}

VQzDatabase* CurrentProcessDatabase()
{
	VQzTask* process = GetCurrentProcessContext();
	VDBBaseContext* base = process ? process->GetBaseContext() : nullptr;
	return base ? base->GetDatabase() : nullptr;
}

VQzMenuBar* ProcessBar(sLONG inProcess)
{
	return inProcess >= 0 ? ProcessMenuBarTableSlot().Get().GetProcessMenuBar(inProcess) : nullptr;
}

// Calls inVisit on every item of the submenus of the bar's top-level items, with the
// top-level item and the item's number in its menu.
template <class F>
void ForEachBarItem(VTreeMenu* inBar, F&& inVisit)
{
	// Positions count from 1, and a null bar ends the loop at once. One level is walked: the items
	// inside a further submenu are not visited.
	for (sLONG position = 1; inBar && position <= inBar->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> top(inBar->GetItem(position), false);
		VRefPtr<VTreeMenu> menu(top ? top->GetSubMenu() : nullptr, false);
		for (sLONG i = 1; menu && i <= menu->CountItems(); ++i) {
			VRefPtr<VTreeMenuItem> item(menu->GetItem(i), false);
			if (item)
				inVisit(*top, item.Get(), i);
		}
	}
}

void ShowWorkingBar(sLONG inProcess, VTreeMenu* inWorking)
{
	if (IQzMenuBarHost* host = GetMenuBarHost(); host && inWorking)
		host->ShowProcessMenuBar(inProcess, inWorking);
}

} // namespace

VMenuBarState::VMenuBarState(bool inDisableMenus)
	: fDisableMenus(inDisableMenus)
	, fProcessNumber(CurrentProcessNumber.load())
{
	// Without a manager the recorded number stays 0 and the name empty, which RestoreFormMenuBar
	// treats as no form bar.
	if (VTreeMenuManager* manager = PeekTreeMenuManager()) {
		const VProcessMenuBars& bars = manager->GetProcessMenuBars(fProcessNumber);
		fFormMenuBarNumber = bars.fFormSource.GetNumber();
		fFormMenuBarName = bars.fFormSource.GetName();
	}
	if (fDisableMenus)
		SaveItems();
}

VMenuBarState::~VMenuBarState()
{
	RestoreItems();
	RestoreFormMenuBar();
}

void VMenuBarState::SaveItems()
{
	fProcessNumber = CurrentProcessNumber.load();
	VRefPtr<VQzMenuBar> bar(ProcessBar(fProcessNumber));
	if (!bar)
		return;
	if (bar->ContainsMenuID(1500))
		SaveDesignItems(*bar);
	else
		SaveApplicationItems();
}

void VMenuBarState::SaveDesignItems(VQzMenuBar& inBar)
{
	fDesignItems.clear();
	// Menus are fetched by position until there is none, but recorded by ID, since RestoreItems
	// looks them up with GetMenuByID.
	for (sLONG position = 1; MenuHandle menu = inBar.GetNthMenu(position); ++position) {
		const sLONG id = GetMenuID(menu);
		if (id != 1500) {
			// Item 0 stands for the whole menu. The menu with ID 1 loses its first item only: it
			// is recorded as (1, 1), a menu 1400 as (1400, 0).
			const sLONG item = id == 1 ? 1 : 0;
			fDesignItems.emplace_back(id, item);
			DisableMenuItem(menu, int16_t(item));
			continue;
		}
		// Undo, redo and the editing items 4 to 8 stay.
		for (sLONG item = 3; item <= CountMenuItems(menu); item = item == 3 ? 9 : item + 1) {
			// The loop goes 3, 9, 10 and on to the last item: with 11 items it records 3, 9, 10
			// and 11, with fewer than 3 none.
			fDesignItems.emplace_back(id, item);
			DisableMenuItem(menu, int16_t(item));
		}
	}
	if (inBar.IsInstalled())
		InvalMenuBar();
}

void VMenuBarState::SaveApplicationItems()
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!manager)
		return;
	VProcessMenuBars& bars = manager->GetProcessMenuBars(fProcessNumber);
	// A process source number of 0 means there is no application bar, so no tree items to disable
	// one by one; the whole bar is then switched off instead.
	VTreeMenu* working = bars.fProcessSource.GetNumber() != 0 ? bars.fProcessWorking.GetMenu() : nullptr;
	if (!working) {
		if (VQzMenuBar* bar = ProcessBar(fProcessNumber)) {
			bar->DisableMenusExcept(0);
			fDisabledAllMenus = true;
			if (bar->IsInstalled())
				InvalMenuBar();
		}
		return;
	}
	ForEachBarItem(working, [&](VTreeMenuItem& inTop, VTreeMenuItem* inItem, sLONG inNumber) {
		if (inTop.GetMacSubMenuID() == 1) {
			// The application menu keeps all but its first item.
			if (inNumber != 1 || !inItem->IsEnabled())
				return;
		} else if (!inItem->IsEnabled() || IsKeptEnabledAction(inItem->GetStandardActionCode())) {
			return;
		}
		// Items that were disabled already do not get here, so RestoreItems cannot enable them by
		// mistake. An inner state likewise skips what an outer one disabled, and popping it leaves
		// those items disabled.
		inItem->SetEnabled(false);
		// The reference kept here holds the item alive, so its address cannot pass to a new item
		// and the pointer comparison in RestoreItems stays valid even after the item has left the
		// bar.
		fApplicationItems.emplace_back(inItem);
	});
	ShowWorkingBar(fProcessNumber, working);
}

void VMenuBarState::RestoreItems()
{
	VQzMenuBar* bar = ProcessBar(fProcessNumber);
	if (bar && !fDesignItems.empty()) {
		for (const auto& [id, item] : fDesignItems)
			if (MenuHandle menu = bar->GetMenuByID(id))
				EnableMenuItem(menu, int16_t(item));
		if (bar->IsInstalled())
			InvalMenuBar();
	}
	if (bar && fDisabledAllMenus) {
		bar->EnableAllMenus();
		if (bar->IsInstalled())
			InvalMenuBar();
	}
	VTreeMenuManager* manager = PeekTreeMenuManager();
	VTreeMenu* working = manager ? manager->GetProcessMenuBars(fProcessNumber).fProcessWorking.GetMenu() : nullptr;
	if (working && !fApplicationItems.empty()) {
		// Only the items that are still in the bar: one removed meanwhile stays removed, and
		// the item now at its place keeps its own state.
		bool changed = false;
		ForEachBarItem(working, [&](VTreeMenuItem&, VTreeMenuItem* inItem, sLONG) {
			for (const VRefPtr<VTreeMenuItem>& disabled : fApplicationItems)
				if (disabled.Get() == inItem) {
					inItem->SetEnabled(true);
					changed = true;
				}
		});
		if (changed)
			ShowWorkingBar(fProcessNumber, working);
	}
	// Emptying the records makes a second call do nothing, as when RestoreItems was called before
	// the destructor calls it again.
	fDesignItems.clear();
	fApplicationItems.clear();
	fDisabledAllMenus = false;
}

void VMenuBarState::RestoreFormMenuBar()
{
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!manager)
		return;
	const VProcessMenuBars& bars = manager->GetProcessMenuBars(fProcessNumber);
	if (bars.fFormSource.GetNumber() == fFormMenuBarNumber)
		return;
	// The form that was active when the state was made gets its bar back; in application
	// mode process 1 shows no form bar.
	const bool userMode = fProcessNumber == 1 && ProcessMenuBarTableSlot().Get().IsProcessOneInApplicationMode();
	// The condition reads (userMode || number <= 0) ? 0 : number. If 3 was recorded and the
	// process now has 5, 3 is passed, but 0 for process 1 in application mode.
	SetProcessFormMenuBar(userMode || fFormMenuBarNumber <= 0 ? 0 : fFormMenuBarNumber, fFormMenuBarName, false, true, fProcessNumber, CurrentProcessDatabase());
}

void VMenuBarStates::PushMenuBarState(bool inDisableMenus)
{
	fStacks[CurrentProcessNumber.load()].push_back(std::make_unique<VMenuBarState>(inDisableMenus));
}

void VMenuBarStates::PopMenuBarState()
{
	auto stack = fStacks.find(CurrentProcessNumber.load());
	// A pop without its push (or a second one) finds nothing to delete.
	if (stack == fStacks.end() || stack->second.empty())
		return;
	// Destroying the state does the restoring, through its destructor. The emptied stack stays in
	// the map, so GetTopState tests for an empty stack as well as for a missing one.
	stack->second.pop_back();
}

bool VMenuBarStates::IsAnyMenuBarStateLocked() const
{
	for (const auto& [process, stack] : fStacks)
		for (const auto& state : stack)
			if (state->IsLocked())
				return true;
	return false;
}

VMenuBarState* VMenuBarStates::GetTopState(sLONG inProcess) const
{
	auto stack = fStacks.find(inProcess);
	// The stack keeps ownership: the pointer is good until that state is popped.
	return stack == fStacks.end() || stack->second.empty() ? nullptr : stack->second.back().get();
}

size_t VMenuBarStates::CountStates(sLONG inProcess) const
{
	auto stack = fStacks.find(inProcess);
	return stack == fStacks.end() ? 0 : stack->second.size();
}

namespace {

struct StandardCommandMatch {
	sLONG fAction = 0; // of the last menu with an item of the action (0 too when disabled)
	sLONG fKey = 0; // the first key match that gave a command
};

void SearchStandardCommand(VTreeMenu* inBar, const VString& inAction, const VString& inKey, bool inRequireEnabled, StandardCommandMatch& ioMatch)
{
	for (sLONG position = 1; inBar && position <= inBar->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> top(inBar->GetItem(position), false);
		VRefPtr<VTreeMenu> menu(top ? top->GetSubMenu() : nullptr, false);
		const sLONG menuID = top ? top->GetMacSubMenuID() : 0;
		if (!menu || menuID <= 0)
			continue;
		// The shown items are numbered, as the menu on screen counts them.
		sLONG number = 0;
		for (sLONG i = 1; i <= menu->CountItems(); ++i) {
			VRefPtr<VTreeMenuItem> item(menu->GetItem(i), false);
			if (!item || !item->IsVisible())
				continue;
			// With items A, a hidden B and C, the command for C carries 2, although its place in
			// the tree is 3.
			++number;
			const sLONG command = inRequireEnabled && !item->IsEnabled() ? 0 : MakeMenuCommand(int16_t(menuID), int16_t(number));
			VString action;
			item->GetStandardActionName(action);
			if (!action.IsEmpty() && action.EqualToStringRaw(inAction)) {
				// The break leaves this menu only. A later menu with the action overwrites the
				// command, even with 0 if its item is disabled and has to be enabled.
				ioMatch.fAction = command;
				break;
			}
			VString key;
			item->GetShortcutKey(key);
			// A disabled item that has to be enabled leaves fKey at 0, so a later item with the
			// same key can still fill it.
			if (ioMatch.fKey == 0 && !key.IsEmpty() && key.EqualToString(inKey) && (item->GetModifiers() & kMenuModifierShift) == 0)
				ioMatch.fKey = command;
		}
	}
}

} // namespace

sLONG FindStandardMenuCommand(const VString& inAction, bool inRequireEnabled, sLONG inProcess)
{
	const bool quit = inAction.EqualToStringRaw(VString("quit"));
	if (IsInDesignProcess()) {
		const sLONG command = quit ? MakeMenuCommand(1400, 22) : MakeMenuCommand(1500, 18);
		return inRequireEnabled && !IsCommandEnabled(command) ? 0 : command;
	}
	VTreeMenuManager* manager = PeekTreeMenuManager();
	if (!manager)
		return 0;
	const VProcessMenuBars& bars = manager->GetProcessMenuBars(inProcess);
	const VString key(quit ? "Q" : ",");
	StandardCommandMatch found;
	SearchStandardCommand(bars.fProcessWorking.GetMenu(), inAction, key, inRequireEnabled, found);
	// The form's bar is searched only if the process's bar gave neither match, so a shortcut match
	// in the process's bar beats an action match in the form's.
	if (found.fAction == 0 && found.fKey == 0)
		SearchStandardCommand(bars.fFormWorking.GetMenu(), inAction, key, inRequireEnabled, found);
	return found.fAction != 0 ? found.fAction : found.fKey;
}

sLONG FindQuitCommand(bool inRequireEnabled, sLONG inProcess) { return FindStandardMenuCommand(VString("quit"), inRequireEnabled, inProcess); }

sLONG FindPreferencesCommand(bool inRequireEnabled, sLONG inProcess) { return FindStandardMenuCommand(VString("databaseSettings"), inRequireEnabled, inProcess); }
