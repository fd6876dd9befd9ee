// qzapp menus --design: the six design menu bars as JSON, each item with its text, state,
// shortcut, submenu and the command code the application gives it.

#include "QzAppBuild.h"

#include "forms/menus/DesignMenus.h"
#include "forms/menus/VQzMenuBar.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"

#include <cstdio>
#include <string>

using namespace ulmo;

namespace {

// Builds the design menus, walks them into a tree of JSON objects, disposes of them and prints the
// tree. CommandDesignMenus goes through the bars and hands each menu to MenuToJSON, which calls
// itself for submenus and CodeText for command codes. The walk reads live menus, so it has to sit
// between BuildDesignMenus and DisposeDesignMenus.
std::string CodeText(OsType inCode)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += char((inCode >> shift) & 0xFF);
	return text;
}

// inDepth is 0 for a menu on a bar and grows by one per submenu. Item numbers start at 1; item 0
// in the enabled test stands for the menu itself.
VJSONValue MenuToJSON(MenuHandle inMenu, int inDepth)
{
	VRefPtr<VJSONObject> menu(new VJSONObject, false);
	const sLONG id = GetMenuID(inMenu);
	(void)menu->SetProperty(VString("id"), VJSONValue(Real(id)));
	(void)menu->SetProperty(VString("title"), VJSONValue(GetMenuTitle(inMenu)));
	(void)menu->SetProperty(VString("enabled"), VJSONValue(MacIsMenuItemEnabled(inMenu, 0)));
	VRefPtr<VJSONArray> items(new VJSONArray, false);
	for (int16_t n = 1; n <= CountMenuItems(inMenu); ++n) {
		VRefPtr<VJSONObject> item(new VJSONObject, false);
		(void)item->SetProperty(VString("item"), VJSONValue(Real(n)));
		(void)item->SetProperty(VString("text"), VJSONValue(GetMenuItemText(inMenu, n)));
		(void)item->SetProperty(VString("enabled"), VJSONValue(MacIsMenuItemEnabled(inMenu, n)));
		if (IsMenuItemSeparator(inMenu, n))
			(void)item->SetProperty(VString("separator"), VJSONValue(true));
		// Menu ID and item number together form the key by which both the code and the name are
		// looked up.
		const sLONG command = MakeMenuCommand(int16_t(id), n);
		const DesignCommandCode code = GetDesignCommandCode(command);
		if (code.fCode != 0) {
			(void)item->SetProperty(VString("code"), VJSONValue(VString(CodeText(code.fCode))));
			(void)item->SetProperty(VString("parameter"), VJSONValue(Real(code.fParameter)));
		}
		if (const char* name = GetDesignCommandName(command))
			(void)item->SetProperty(VString("name"), VJSONValue(VString(name)));
		const uint8_t key = GetItemCmd(inMenu, n);
		// An item with a submenu gets no shortcut, even when its key is not 0.
		if (const int16_t submenu = GetMenuItemHierarchicalID(inMenu, n)) {
			sLONG ignored = 0;
			// The submenu is known by its ID alone, so its handle is found through the command of
			// its first item.
			MenuHandle child = FindDesignMenuItem(MakeMenuCommand(submenu, 1), ignored);
			// The limit ends the recursion if menus refer to each other: depths 0 to 4 are
			// written, and an item at depth 4 is listed without its submenu.
			if (child && inDepth < 4)
				(void)item->SetProperty(VString("submenu"), MenuToJSON(child, inDepth + 1));
		} else if (key != 0) {
			(void)item->SetProperty(VString("shortcut"), VJSONValue(VString(std::string(1, char(key)))));
		}
		(void)items->Push(VJSONValue(item.Get()));
	}
	(void)menu->SetProperty(VString("items"), VJSONValue(items.Get()));
	return VJSONValue(menu.Get());
}

} // namespace

int CommandDesignMenus(const std::vector<std::string>& inArgs)
{
	if (!inArgs.empty()) {
		std::fputs("usage: qzapp menus --design\n", stderr);
		return 2;
	}
	if (!BuildDesignMenus())
		return 1;
	VRefPtr<VJSONArray> bars(new VJSONArray, false);
	for (sLONG index = 1; index <= 6; ++index) {
		VQzMenuBar* bar = GetDesignMenuBar(index);
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		VRefPtr<VJSONArray> menus(new VJSONArray, false);
		(void)entry->SetProperty(VString("bar"), VJSONValue(Real(index)));
		// A missing bar still yields an entry, with an empty menu list, so positions in the output
		// match bar numbers.
		for (sLONG position = 1; bar && bar->GetNthMenu(position); ++position)
			(void)menus->Push(MenuToJSON(bar->GetNthMenu(position), 0));
		(void)entry->SetProperty(VString("menus"), VJSONValue(menus.Get()));
		(void)bars->Push(VJSONValue(entry.Get()));
	}
	VRefPtr<VJSONObject> root(new VJSONObject, false);
	(void)root->SetProperty(VString("menuBars"), VJSONValue(bars.Get()));
	VString text;
	VJSONWriter writer(JSON_WRITER_INDENT);
	const bool written = writer.StringifyObject(root.Get(), text) == VE_OK;
	// The menus are released before the result is tested, so a failed write releases them too.
	DisposeDesignMenus();
	if (!written)
		return 1;
	std::printf("%s\n", text.ToUTF8().c_str());
	return 0;
}
