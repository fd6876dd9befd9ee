#include "design/resources/ChoiceListDialogs.h"

#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "platform/panes/VContextualMenu.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/TreeListMenus.h"

#include <cstdlib>

using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// The item of the menu's running number: items count depth first, each before its sublist.
const VTreeItem* FindNumberedItem(const VTree* inList, int32_t& ioCountdown, int32_t inDepth)
{
	if (!inList || inDepth > kMaxTreeNesting)
		return nullptr;
	VTreeItemIterator it(inList);
	for (const VTreeItem* item = it.Current(); item; item = it.Next()) {
		if (--ioCountdown == 0)
			return item;
		if (const VTreeItem* inner = FindNumberedItem(item->PeekSublist(), ioCountdown, inDepth + 1))
			return inner;
	}
	return nullptr;
}

} // namespace

bool ChooseFromChoiceList(VQzDatabase* inDatabase, ulmo::VWindow* inWindow, int32_t inListID, VString& outText, int32_t& outReference)
{
	VEnumManager* manager = inDatabase ? inDatabase->GetChoiceListManager() : nullptr;
	VRefPtr<VTree> list(manager ? manager->LoadListTree(inListID) : nullptr, false);
	if (!list || !list->HasItems())
		return false;
	static const VString kPrefix("choice:");
	static const VString kName("GetEnumList");
	ulmo::VContextualMenu popup(kName);
	popup.AddMenu(kName, MakeMenuFromTree(list.Get(), nullptr, nullptr, nullptr, kPrefix, nullptr));
	if (!popup.Show(ulmo::VPoint{ 0, 0 }, inWindow, -1))
		return false;
	const VString& chosen = popup.GetSelectedCommandID();
	if (!chosen.BeginsWith(kPrefix))
		return false;
	int32_t countdown = int32_t(std::strtol(chosen.GetSubString(kPrefix.GetLength() + 1, chosen.GetLength() - kPrefix.GetLength()).ToUTF8().c_str(), nullptr, 10));
	const VTreeItem* item = countdown > 0 ? FindNumberedItem(list.Get(), countdown, 1) : nullptr;
	if (!item)
		return false;
	outText = item->GetTextRef();
	outReference = item->GetReference();
	return true;
}
