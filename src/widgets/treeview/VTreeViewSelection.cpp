/*
 * Keeps the selected items in one deque in the order of selection, so positions are 1-based
 * indexes into it and the last item is its back. Single items enter only through SetSelected,
 * which removes an item before adding it, so it adds no duplicates.
 */
#include "widgets/treeview/VTreeViewSelection.h"

#include "widgets/hierlist/VTree.h"

#include <algorithm>

using ulmo::VRefPtr;

VRefPtr<VTreeItem> VTreeViewSelection::GetItem(int32_t inPosition) const
{
	if (inPosition < 1 || inPosition > GetCount())
		return VRefPtr<VTreeItem>();
	return VRefPtr<VTreeItem>(fItems[size_t(inPosition - 1)]);
}

VRefPtr<VTreeItem> VTreeViewSelection::GetLastItem() const
{
	return fItems.empty() ? VRefPtr<VTreeItem>() : VRefPtr<VTreeItem>(fItems.back());
}

int32_t VTreeViewSelection::GetItemReference(int32_t inPosition) const
{
	if (inPosition < 1 || inPosition > GetCount())
		return 0;
	return fItems[size_t(inPosition - 1)]->GetReference();
}

int32_t VTreeViewSelection::GetLastItemReference() const
{
	return fItems.empty() ? 0 : fItems.back()->GetReference();
}

bool VTreeViewSelection::Contains(const VTreeItem* inItem) const
{
	return inItem && std::find(fItems.begin(), fItems.end(), inItem) != fItems.end();
}

void VTreeViewSelection::SetSelected(VTreeItem* inItem, bool inSelect)
{
	if (!inItem)
		return;
	// Taking the item out first serves both requests: deselecting is then done, and selecting puts
	// it back at the end. With A, B, C selected, selecting A again gives B, C, A.
	auto found = std::find(fItems.begin(), fItems.end(), inItem);
	if (found != fItems.end())
		fItems.erase(found);
	else if (inSelect && !fMultiple)
		fItems.clear();
	if (inSelect)
		fItems.push_back(inItem);
}

void VTreeViewSelection::Purge(const VTree* inTree)
{
	if (!inTree) {
		fItems.clear();
		return;
	}
	std::erase_if(fItems, [inTree](const VTreeItem* inItem) { return !inTree->ContainsItem(inItem, true); });
}

void VTreeViewSelection::CopyFrom(const VTreeViewSelection& inOther)
{
	fMultiple = inOther.fMultiple;
	fItems = inOther.fItems;
}
