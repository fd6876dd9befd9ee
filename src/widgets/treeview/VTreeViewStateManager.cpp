/*
 * Holds a tree view's collapsed states as overrides laid over the items' own flags. Reading looks
 * for an override first and falls back to the item; writing stores, changes or drops one by
 * comparing the wanted state with the item's flag. The generation number moves with these writes,
 * even when the entries end up the same.
 */
#include "widgets/treeview/VTreeViewStateManager.h"

#include "widgets/hierlist/VTree.h"

VTreeViewItemState* VTreeViewStateManager::Find(const VTreeItem* inItem) const
{
	auto found = fStates.find(inItem);
	return found == fStates.end() ? nullptr : found->second.get();
}

bool VTreeViewStateManager::IsCollapsed(const VTreeItem* inItem) const
{
	if (!inItem)
		return false;
	if (VTreeViewItemState* state = Find(inItem))
		return state->IsCollapsed();
	return inItem->IsCollapsed();
}

void VTreeViewStateManager::SetCollapsed(VTreeItem* inItem, bool inCollapsed)
{
	if (!inItem)
		return;
	++fGeneration;
	auto found = fStates.find(inItem);
	if (found != fStates.end()) {
		// An item whose own flag is true and which an entry shows expanded loses that entry when
		// it is collapsed again.
		if (inCollapsed == inItem->IsCollapsed())
			fStates.erase(found);
		else
			found->second->SetCollapsed(inCollapsed);
	} else if (inCollapsed != inItem->IsCollapsed()) {
		fStates.emplace(inItem, std::make_unique<VTreeViewItemState>(inItem, inCollapsed));
	}
}

void VTreeViewStateManager::Purge(const VTree* inTree)
{
	++fGeneration;
	if (!inTree) {
		fStates.clear();
		return;
	}
	std::erase_if(fStates, [inTree](const auto& inEntry) { return !inTree->ContainsItem(inEntry.first, true); });
}

void VTreeViewStateManager::CopyFrom(const VTreeViewStateManager& inOther)
{
	++fGeneration;
	fStates.clear();
	for (const auto& [item, state] : inOther.fStates)
		fStates.emplace(item, std::make_unique<VTreeViewItemState>(state->GetItem(), state->IsCollapsed()));
}
