// Standard actions that take values become sub-menus of their value entries before a menu
// is shown: "fontSize" opens "8" to "72", each item carrying its complete action string.

#include "forms/actions/StandardActions.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"

using namespace ulmo;

// Replaces an item's value-taking action with a sub-menu of entries, one per value. An item that
// already has a sub-menu is searched for such actions instead. The result tells whether something
// was expanded.
bool VTreeMenu::ExpandActionValueSubMenus(VTreeMenuItem* inItem)
{
	if (!inItem)
		return false;
	if (inItem->HasSubMenu()) {
		VRefPtr<VTreeMenu> sub(inItem->GetSubMenu(), false);
		bool expanded = false;
		// The count is read again after each item.
		for (sLONG position = 1; sub && position <= sub->CountItems(); ++position) {
			VRefPtr<VTreeMenuItem> item(sub->GetItem(position), false);
			if (sub->ExpandActionValueSubMenus(item.Get()))
				expanded = true;
		}
		return expanded;
	}
	VString action;
	inItem->GetStandardActionName(action);
	if (action.IsEmpty())
		return false;
	VString listTitle;
	VectorOfTEActionItem entries;
	// An action without value entries stays a plain command.
	if (!VQzActionManager::BuildActionValueMenus(action, listTitle, entries, nullptr, true) || entries.empty())
		return false;

	// The title is settled now, because the item loses its action just below and could not be
	// named from it later.
	if (inItem->GetTitle() == StandardActions::kActionTitlePlaceholder) {
		VString title;
		if (VQzActionManager::GetStandardActionTitle(action, title))
			inItem->SetTitle(title, false);
	}
	inItem->SetStandardActionName(VString());
	// With no action left, no refreshed state will enable the item, so it must be enabled here to
	// open.
	inItem->SetEnabled(true);
	VRefPtr<VTreeMenu> values = NewTreeMenu(inItem->GetHost());
	for (const VTEActionItem& entry : entries) {
		VRefPtr<VTreeMenuItem> item = NewTreeMenuItem(inItem->GetHost());
		item->SetVisible(1);
		// An entry without a title stands for a separator.
		if (entry.GetTitle().IsEmpty()) {
			item->SetSeparator(true);
			values->InsertItem(item.Get(), 0);
			continue;
		}
		item->SetTitle(entry.GetTitle(), false);
		item->SetStyle(entry.GetStyle() ? 1 : 0);
		item->SetStandardActionName(entry.GetAction());
		values->InsertItem(item.Get(), 0);
		// An entry's own action may take values too, and then opens a further level.
		values->ExpandActionValueSubMenus(item.Get());
	}
	inItem->SetSubMenu(values.Get());
	return true;
}
