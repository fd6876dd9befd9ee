/*
 * Loads a choice list as a tree, shows it as a pop-up menu and translates the chosen menu command
 * back into a tree item.
 */
#include "design/resources/ChoiceListDialogs.h"

#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "platform/panes/VContextualMenu.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/TreeListMenus.h"

using ulmo::VRefPtr;
using ulmo::VString;

bool ChooseFromChoiceList(VQzDatabase* inDatabase, ulmo::VWindow* inWindow, int32_t inListID, VString& outText, int32_t& outReference)
{
	VEnumManager* manager = inDatabase ? inDatabase->GetChoiceListManager() : nullptr;
	VRefPtr<VTree> list(manager ? manager->LoadListTree(inListID) : nullptr, false);
	if (!list || !list->HasItems())
		return false;
	static const VString kPrefix("choice:");
	static const VString kName("GetEnumList");
	ulmo::VContextualMenu popup(kName);
	// The menu's commands are built with the same prefix that the lookup below uses; a different
	// one there would not lead back to the item.
	popup.AddMenu(kName, MakeMenuFromTree(list.Get(), nullptr, nullptr, nullptr, kPrefix, nullptr));
	if (!popup.Show(ulmo::VPoint{ 0, 0 }, inWindow, -1))
		return false;
	const VTreeItem* item = FindTreeItemOfMenuCommand(list.Get(), popup.GetSelectedCommandID(), kPrefix);
	if (!item)
		return false;
	// The item belongs to the tree, so its text is read while list still holds it.
	outText = item->GetTextRef();
	outReference = item->GetReference();
	return true;
}
