// Pop-up menus shown by the language: a registered menu, a stored bar, or titles.

#include "forms/menus/VTreeMenuManager.h"

#include "forms/actions/VQzActionManager.h"
#include "forms/actions/VQzUIState.h"
#include "forms/menus/MenuItemExecution.h"
#include "forms/menus/VMenuList.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuContextualResults.h"
#include "forms/menus/VTreeMenuItem.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Control.h"

using namespace ulmo;

// Turns the text into a menu tree, shows it as a contextual menu and runs the chosen item. With
// menu bars allowed, only "menubar:" plus an ID or a registered reference is accepted; otherwise
// unknown text becomes a temporary menu of titles. Value sub-menus are expanded before action
// states are collected, because the new entries carry actions of their own. EndPopUpPress stands
// apart and ends the tracking of a press.
void VTreeMenuManager::ShowPopUpMenu(const VString& inText, sLONG inDefaultItem, const VString& inDefaultParameter, sLONG inX, sLONG inY, VTreeMenuContextualResults& ioResults, VQzDatabase* inDatabase, bool inAllowMenuBar, IQzDataEntryContext* inForm)
{
	VRefPtr<VTreeMenu> menu;
	VectorOfVString parts;
	// "menubar:3" splits into two parts and asks for the bar with ID 3; any other shape goes to
	// the lookup by reference.
	if (inAllowMenuBar && inText.GetSubStrings(UniChar(':'), parts, false) && parts.size() == 2 && parts[0] == VString("menubar")) {
		VMenuList* list = FindStructureList(inDatabase);
		const VString reference = list ? list->GetMenuBarNameByID(parts[1].GetLong()) : VString();
		menu = VRefPtr<VTreeMenu>(reference.IsEmpty() ? nullptr : FindMenuBar(reference));
		if (!menu)
			return;
	} else {
		menu = VRefPtr<VTreeMenu>(FindMenuBar(inText));
		if (!menu && inAllowMenuBar)
			return;
	}
	if (!menu) {
		// A list of titles: split at ';' (carriage returns too), parsed, unless the text holds
		// more parts split at code 1, which are taken literally.
		menu = NewTreeMenu(inDatabase);
		VString semicolons(inText);
		semicolons.ExchangeAll(VString("\r"), VString(";"));
		VectorOfVString parsed, literal;
		(void)semicolons.GetSubStrings(UniChar(';'), parsed, false);
		(void)inText.GetSubStrings(UniChar(1), literal, false);
		// A tie is parsed, so a single title, 1 part against 1, still goes through the parser.
		const bool useLiteral = parsed.size() < literal.size();
		for (const VString& title : useLiteral ? literal : parsed)
			(void)InsertMenuItems(menu->GetReference(), -1, title, -1, VString(), -1, false, !useLiteral);
	}
	menu->SetModified(true);
	sLONG defaultItem = inDefaultItem;
	if (defaultItem == 0 && !inDefaultParameter.IsEmpty()) {
		const sLONG count = menu->CountItems();
		for (sLONG position = 1; position <= count; ++position) {
			VRefPtr<VTreeMenuItem> item(menu->GetItem(position), false);
			VString parameter;
			if (item)
				item->GetParameter(parameter);
			// The loop goes on after a match, so the last item with this parameter becomes the
			// default.
			if (item && parameter == inDefaultParameter)
				defaultItem = position;
		}
	}
	for (sLONG position = 1; position <= menu->CountItems(); ++position) {
		VRefPtr<VTreeMenuItem> item(menu->GetItem(position), false);
		if (item)
			(void)menu->ExpandActionValueSubMenus(item.Get());
	}
	VQzActionUIStateCollection states;
	CollectMenuActions(states, menu.Get());
	// Without a form there is no context to refresh from, and the emptied collection leaves the
	// items as they are.
	if (states.IsEmpty() || !inForm) {
		states.Clear();
	} else if (VQzActionManager* actions = VQzActionManager::Get()) {
		actions->RefreshActionUIStates(states, inForm);
	}
	const bool updating = fUpdatingActionStates;
	// While this is set, ApplyActionStatesToMenu hides disabled action items instead of leaving
	// them greyed.
	fUpdatingActionStates = true;
	if (!states.IsEmpty()) {
		bool shows = false;
		(void)ApplyActionStatesToMenu(menu.Get(), states, shows);
	}
	ioResults = menu->ShowContextual(inForm, inX, inY, defaultItem);
	fUpdatingActionStates = updating;
	if (ioResults.fItem)
		ExecuteMenuItem(ioResults.fItem.Get());
}

void EndPopUpPress(VFormObject* inCurrent, saisierec* inEntry)
{
	// A null current object fails the cast too, which leaves the press to the entry.
	if (auto* control = dynamic_cast<VFormObject_Control*>(inCurrent))
		control->EndMouseTracking();
	else if (inEntry)
		inEntry->ReleaseTrackedObject();
}
