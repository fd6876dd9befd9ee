/*
 * Builds a JSON tree from a menu by walking its items in order and calling itself for each
 * submenu. The objects made on the way are held by reference pointers, and each finished entry is
 * pushed into its menu's array.
 */
#include "forms/menus/MenuToJSON.h"

#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

using namespace ulmo;

VRefPtr<VJSONObject> MenuToJSON(VTreeMenu* inMenu)
{
	VRefPtr<VJSONObject> result(new VJSONObject, false);
	result->SetPropertyAsString(VString("type"), VString("menu"));
	// Set to 0 for now; the real count replaces it after the loop.
	result->SetProperty(VString("nbitems"), VJSONValue(Real(0)));
	VRefPtr<VJSONArray> items(new VJSONArray, false);
	const sLONG count = inMenu ? inMenu->CountItems() : 0;
	for (sLONG position = 1; position <= count; ++position) {
		VRefPtr<VTreeMenuItem> item(inMenu->GetItem(position, false), false);
		if (!item)
			continue;
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetPropertyAsString(VString("type"), VString("menuitem"));
		entry->SetPropertyAsString(VString("title"), item->GetTitle());
		entry->SetPropertyAsBool(VString("enabled"), item->IsEnabled());
		// An item that is not uniform is "mixed" whatever its check value; of the others, only the
		// value 1 reads as "checked".
		const char* status = !item->IsUniform() ? "mixed" : item->GetChecked() == 1 ? "checked" : "unchecked";
		entry->SetPropertyAsString(VString("status"), VString(status));
		entry->SetPropertyAsBool(VString("visible"), item->IsVisible());
		VString action;
		item->GetStandardActionName(action);
		entry->SetPropertyAsString(VString("action"), action);
		if (item->HasSubMenu()) {
			VRefPtr<VTreeMenu> sub(item->GetSubMenu(), false);
			VRefPtr<VJSONObject> subObject = MenuToJSON(sub.Get());
			// The recursive call has named the object "menu", so the type is overwritten here.
			subObject->SetPropertyAsString(VString("type"), VString("submenu"));
			entry->SetProperty(VString("submenu"), VJSONValue(subObject.Get()));
		}
		items->Push(VJSONValue(entry.Get()));
	}
	// Counts the entries pushed, not the menu's positions: with 5 positions of which one gives no
	// item, "nbitems" is 4.
	const Real itemCount = Real(items->GetCount());
	result->SetProperty(VString("items"), VJSONValue(items.Get()));
	result->SetProperty(VString("nbitems"), VJSONValue(itemCount));
	return result;
}
