/*
 * Keeps a stack of saved menu bar states for each process, and finds the menu command that stands
 * for a standard action such as quit. Pushing and popping act on the current process, while the
 * queries take a process number or look through all stacks. The command search is separate from
 * the stacks: it walks the process's working bar, then the form's if need be, and prefers a match
 * by action to one by shortcut.
 */
#include "app/menus/VMenuBarStates.h"

#include "app/menus/ProcessMenuBars.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"
#include "runtime/ProcessNumbers.h"

using namespace ulmo;

VMenuBarState::VMenuBarState(bool inDisableMenus)
	: fDisableMenus(inDisableMenus)
	, fProcessNumber(CurrentProcessNumber.load())
{
	// Without a menu manager the form bar's number and name keep their defaults; only the flag and
	// the process number are recorded.
	if (VTreeMenuManager* manager = PeekTreeMenuManager()) {
		const VProcessMenuBars& bars = manager->GetProcessMenuBars(fProcessNumber);
		fFormMenuBarNumber = bars.fFormSource.GetNumber();
		fFormMenuBarName = bars.fFormSource.GetName();
	}
}

void VMenuBarStates::PushMenuBarState(bool inDisableMenus)
{
	// The first push for a process also creates its stack.
	fStacks[CurrentProcessNumber.load()].push_back(std::make_unique<VMenuBarState>(inDisableMenus));
}

void VMenuBarStates::PopMenuBarState()
{
	auto stack = fStacks.find(CurrentProcessNumber.load());
	// A pop without its push (or a second one) finds nothing to delete.
	if (stack == fStacks.end() || stack->second.empty())
		return;
	// The emptied stack stays in the map, so the lookups have to check for an empty stack as well
	// as a missing one.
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
	// The stack keeps ownership; the pointer is good only until that state is popped.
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
		// Hidden items are skipped without being counted: if the first item is hidden, the second
		// one gets number 1 in the command.
		for (sLONG i = 1; i <= menu->CountItems(); ++i) {
			VRefPtr<VTreeMenuItem> item(menu->GetItem(i), false);
			if (!item || !item->IsVisible())
				continue;
			++number;
			const sLONG command = inRequireEnabled && !item->IsEnabled() ? 0 : MakeMenuCommand(int16_t(menuID), int16_t(number));
			VString action;
			item->GetStandardActionName(action);
			if (!action.IsEmpty() && action.EqualToStringRaw(inAction)) {
				// The break leaves only this menu. A match in a later menu overwrites this one,
				// even with 0 when its item is disabled and enabled ones are required.
				ioMatch.fAction = command;
				break;
			}
			VString key;
			item->GetShortcutKey(key);
			// A disabled match stores 0 and so leaves the field open for a later one. An item
			// whose shortcut includes Shift does not count.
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
		// The design process uses fixed commands, item 22 of menu 1400 for quit and item 18 of
		// menu 1500 for any other action, without looking at the process's bars.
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
	// The form's bar is searched only when the process's own bar gave neither an action nor a key
	// match.
	if (found.fAction == 0 && found.fKey == 0)
		SearchStandardCommand(bars.fFormWorking.GetMenu(), inAction, key, inRequireEnabled, found);
	return found.fAction != 0 ? found.fAction : found.fKey;
}

sLONG FindQuitCommand(bool inRequireEnabled, sLONG inProcess) { return FindStandardMenuCommand(VString("quit"), inRequireEnabled, inProcess); }

sLONG FindPreferencesCommand(bool inRequireEnabled, sLONG inProcess) { return FindStandardMenuCommand(VString("databaseSettings"), inRequireEnabled, inProcess); }
