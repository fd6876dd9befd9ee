// Action states of menu trees: the actions a menu shows, and the refreshed states written
// back into its items.

#include "forms/actions/IQzActionHandler.h"
#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/menus/VTreeMenuManager.h"

#include <vector>

using namespace ulmo;

namespace {

// The menus of the current process: its bar, then its form's bar, each when registered.
std::vector<VTreeMenu*> CurrentProcessTreeMenus(VTreeMenuManager& ioManager)
{
	// Holds zero to two menus, with no null entries, so callers can use each pointer without a
	// test.
	std::vector<VTreeMenu*> menus;
	VString processBar, formBar;
	ioManager.GetProcessMenuBarName(processBar, -1);
	ioManager.GetProcessFormMenuBarNames(formBar, -1, nullptr);
	for (const VString* name : { &processBar, &formBar })
		if (!name->IsEmpty())
			if (VTreeMenu* menu = ioManager.FindMenuBar(*name))
				menus.push_back(menu);
	return menus;
}

// Offers the current process's menus to the action system. It keeps no state: both working methods
// look up the manager and the menus on each call, so a bar changed between collecting and applying
// is picked up.
class VTreeMenuActionHandler final : public IQzActionHandler {
public:
	void CollectActions(VQzActionUIStateCollection& ioCollection) override
	{
		if (VTreeMenuManager* manager = PeekTreeMenuManager())
			for (VTreeMenu* menu : CurrentProcessTreeMenus(*manager))
				manager->CollectMenuActions(ioCollection, menu);
	}
	bool ApplyActionStates(const VQzActionUIStateCollection& inCollection) override
	{
		bool changed = false;
		if (VTreeMenuManager* manager = PeekTreeMenuManager())
			for (VTreeMenu* menu : CurrentProcessTreeMenus(*manager)) {
				bool shows = false;
				// Each menu gets the states even after an earlier one has changed; the result only
				// gathers whether at least one did.
				if (manager->ApplyActionStatesToMenu(menu, inCollection, shows))
					changed = true;
			}
		return changed;
	}
	// Menu items run through ExecuteMenuItem, never here.
	bool HandleAction(const VString&) override { return false; }
	void UpdateActionStates(VQzActionUIStateCollection&) override {}
	IQzActionHandler* GetParentActionHandler() override { return nullptr; }
};

} // namespace

IQzActionHandler* GetTreeMenuActionHandler()
{
	// One shared instance that callers must not delete. Null is answered while there is no
	// manager.
	static VTreeMenuActionHandler sHandler;
	return PeekTreeMenuManager() ? &sHandler : nullptr;
}

// Walks the tree depth first and adds the standard action of each item that has one, sub-menus
// included. A null menu adds nothing, so callers can pass a bar that is not set.
void VTreeMenuManager::CollectMenuActions(VQzActionUIStateCollection& ioCollection, VTreeMenu* inMenu)
{
	if (!inMenu)
		return;
	const sLONG count = inMenu->CountItems();
	for (sLONG position = 1; position <= count; ++position) {
		VRefPtr<VTreeMenuItem> item(inMenu->GetItem(position, false), false);
		if (!item)
			continue;
		VString action;
		item->GetStandardActionName(action);
		if (!action.IsEmpty())
			(void)ioCollection.AddAction(action);
		if (item->HasSubMenu()) {
			VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
			CollectMenuActions(ioCollection, sub.Get());
		}
	}
}

// Answers the working process bar and form bar, in that order; either may be null. When the
// process has neither, the bars of a process whose bar is in the native menu bar stand in, the
// last such one met in fProcesses.
std::array<VTreeMenu*, 2> VTreeMenuManager::GetShownProcessMenuBars(sLONG inProcess)
{
	VProcessMenuBars* bars = &GetProcessMenuBars(inProcess);
	if (!bars->fProcessWorking.GetMenu() && !bars->fFormWorking.GetMenu())
		for (const auto& [process, other] : fProcesses)
			if (other && other->fProcessWorking.GetMenu() && other->fProcessWorking.GetMenu()->IsShownInNativeBar())
				bars = other.get();
	return { bars->fProcessWorking.GetMenu(), bars->fFormWorking.GetMenu() };
}

// Gathers the actions of both bars into one collection, refreshes it once against the context and
// writes it back to both. The process bar is returned even when there was nothing to refresh, and
// it may be null.
VTreeMenu* VTreeMenuManager::RefreshProcessMenuBarStates(sLONG inProcess, IQzDataEntryContext* inContext)
{
	const std::array<VTreeMenu*, 2> shown = GetShownProcessMenuBars(inProcess);
	VQzActionUIStateCollection states;
	for (VTreeMenu* menu : shown)
		CollectMenuActions(states, menu);
	if (states.IsEmpty())
		return shown[0];
	if (VQzActionManager* actions = VQzActionManager::Get())
		actions->RefreshActionUIStates(states, inContext);
	// Shown in the bar, disabled items stay (greyed).
	const bool updating = fUpdatingActionStates;
	// The flag is forced off here and put back afterwards, since this can run while a pop-up menu
	// has it set.
	fUpdatingActionStates = false;
	// The native menus follow even when the tree had these states already: another consumer
	// may have applied them without the native bar.
	for (VTreeMenu* menu : shown) {
		bool shows = false;
		if (menu) {
			(void)ApplyActionStatesToMenu(menu, states, shows);
			menu->UpdateMacMenuStates();
		}
	}
	fUpdatingActionStates = updating;
	return shown[0];
}

// Writes the states into the items depth first. The return value tells whether an item changed,
// while outShowsItems tells the caller one level up whether this menu still has something to show.
// Separators are tidied along the way, but a change to one does not count as a change.
bool VTreeMenuManager::ApplyActionStatesToMenu(VTreeMenu* inMenu, const VQzActionUIStateCollection& inCollection, bool& outShowsItems)
{
	outShowsItems = false;
	if (!inMenu)
		return false;
	bool changed = false;
	sLONG shownCount = 0;
	// Decides whether a separator has something to separate. With A shown, a separator, B hidden,
	// a separator and C shown, the counter is 1 at the first separator, which stays, and 0 at the
	// second, which is hidden.
	sLONG shownSinceSeparator = 0;
	VRefPtr<VTreeMenuItem> lastSeparator;
	const sLONG count = inMenu->CountItems();
	for (sLONG position = 1; position <= count; ++position) {
		VRefPtr<VTreeMenuItem> item(inMenu->GetItem(position, false), false);
		if (!item)
			continue;
		bool shown = false;
		VString action;
		item->GetStandardActionName(action);
		if (item->HasSubMenu()) {
			VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
			bool subShows = false;
			if (ApplyActionStatesToMenu(sub.Get(), inCollection, subShows))
				changed = true;
			shown = item->IsVisible();
			// A sub-menu's item is visible exactly when the sub-menu shows something, so a
			// sub-menu emptied by its states disappears and comes back with its items.
			if (shown != subShows) {
				item->SetVisible(subShows ? 1 : 0);
				item->SetModifiedFlag(true);
				shown = subShows;
				changed = true;
			}
		} else if (!action.IsEmpty()) {
			const auto found = inCollection.FindByActionString(action);
			// An action missing from the collection leaves the item's flags and title untouched.
			if (found == inCollection.end())
				continue;
			const VQzActionUIState& state = *found;
			const VQzUIState& flags = state.GetUIState();
			bool enabled = item->IsEnabled();
			if (enabled != flags.IsEnabled() && !IsAlwaysEnabledActionEntry(state)) {
				item->SetEnabled(flags.IsEnabled());
				enabled = flags.IsEnabled();
				changed = true;
			}
			// Only 1 counts as checked. An item in the mixed state 2 is left alone when the action
			// is not checked.
			if ((item->GetChecked() == 1) != flags.IsChecked()) {
				item->SetChecked(flags.IsChecked() ? 1 : 0);
				changed = true;
			}
			// A visible but disabled action is hidden in a pop-up, where the flag is set, and
			// stays greyed in a bar, where it is not.
			const bool wanted = flags.IsVisible() && (!fUpdatingActionStates || enabled);
			shown = item->IsVisible();
			if (shown != wanted) {
				item->SetVisible(wanted ? 1 : 0);
				shown = wanted;
				changed = true;
			}
			// Uniform is the opposite of mixed, so the two sides differ exactly when the item
			// needs a new value.
			if (!item->IsUniform() != flags.IsMixed()) {
				item->SetUniform(flags.IsMixed() ? 0 : 1);
				changed = true;
			}
			const VString& stateTitle = state.GetTitle();
			const VString itemTitle = item->GetTitle();
			// A title from the state wins. Without a new one, only the placeholder is replaced, by
			// the standard title or, failing that, by the action string itself.
			if (!stateTitle.IsEmpty() && stateTitle != itemTitle) {
				item->SetTitle(stateTitle, false);
				changed = true;
			} else if (itemTitle == StandardActions::kActionTitlePlaceholder) {
				VString title;
				if (!VQzActionManager::GetStandardActionTitle(state.GetActionString(), title))
					title = state.GetActionString();
				item->SetTitle(title, false);
				changed = true;
			}
		} else if (item->IsSeparator()) {
			item->SetVisible(shownSinceSeparator > 0 ? 1 : 0);
			shownSinceSeparator = 0;
			lastSeparator = item;
			continue;
		} else {
			shown = item->IsVisible();
		}
		if (shown) {
			++shownCount;
			++shownSinceSeparator;
		}
	}
	// A separator with nothing shown after it would end the menu, so it is hidden once the end is
	// known.
	if (lastSeparator && shownSinceSeparator == 0)
		lastSeparator->SetVisible(0);
	outShowsItems = shownCount > 0;
	return changed;
}
