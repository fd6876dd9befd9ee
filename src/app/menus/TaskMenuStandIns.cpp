#include "app/menus/TaskMenuStandIns.h"

#include "forms/actions/VQzActionManager.h"

using namespace ulmo;

sLONG VTreeMenu::CountItems(bool inShownOnly) const
{
	if (!inShownOnly)
		return sLONG(fItems.size());
	sLONG count = 0;
	for (const auto& item : fItems)
		count += item->GetEnable() ? 1 : 0;
	return count;
}

VTreeMenuItem* VTreeMenu::GetItem(sLONG inPosition, bool inShownOnly) const
{
	sLONG position = 0;
	for (const auto& item : fItems) {
		if (inShownOnly && !item->GetEnable())
			continue;
		if (++position == inPosition) {
			item->Retain();
			return item.Get();
		}
	}
	return nullptr;
}

TaskMenuSelection& TaskMenuSelection::Get()
{
	static TaskMenuSelection sSelection;
	return sSelection;
}

TaskMenuSelection::TaskMenuSelection() { ResetDefaultBar(); }

void TaskMenuSelection::ResetDefaultBar()
{
	struct Item {
		const char* fTitle;
		const char* fAction;
		const char* fKey;
	};
	struct Menu {
		const char* fTitle;
		std::vector<Item> fItems;
	};
	const Menu menus[] = {
		{ "File", { { "Quit", "quit", "Q" } } },
		{ "Edit", { { "Undo", "undo", "Z" }, { "Cut", "cut", "X" }, { "Copy", "copy", "C" }, { "Paste", "paste", "V" }, { "Clear", "clear", "" }, { "Select All", "selectAll", "A" }, { "Show Clipboard", "showClipboard", "" } } },
		{ "Mode", { { "Design", "design", "" } } },
	};
	fDefaultBar.clear();
	for (const Menu& menu : menus) {
		VRefPtr<VTreeMenu> tree(new VTreeMenu(VString(menu.fTitle)), false);
		for (const Item& item : menu.fItems) {
			VRefPtr<VTreeMenuItem> entry(new VTreeMenuItem(VString(item.fTitle), VString(item.fAction), VString(item.fKey)), false);
			tree->AddItem(entry.Get());
		}
		fDefaultBar.push_back(tree);
	}
}

void TaskMenuSelection::SelectMenuBar(sLONG inNumber)
{
	if (inNumber == 0) {
		fNumber = 0;
		fName.Clear();
	} else if (inNumber == 1) {
		fNumber = 1;
		fName = VString("Menu Bar #1");
	}
}

sLONG TaskMenuSelection::CountMenus() const { return fNumber == 1 ? sLONG(fDefaultBar.size()) : 0; }

VTreeMenu* TaskMenuSelection::GetMenu(sLONG inMenu) const
{
	if (inMenu < 1 || inMenu > CountMenus())
		return nullptr;
	return fDefaultBar[size_t(inMenu - 1)].Get();
}

VTreeMenuItem* TaskMenuSelection::GetItem(sLONG inMenu, sLONG inItem, bool inEnabledOnly) const
{
	VTreeMenu* menu = GetMenu(inMenu);
	if (!menu)
		return nullptr;
	VTreeMenuItem* item = menu->GetItem(inItem);
	if (item && inEnabledOnly && !item->GetEnable()) {
		item->Release();
		return nullptr;
	}
	return item;
}

bool RouteStandardAction(const VString& inActionName)
{
	VQzActionManager* manager = VQzActionManager::Get();
	return manager && manager->RouteStandardAction(inActionName, nullptr);
}
