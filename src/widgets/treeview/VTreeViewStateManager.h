#pragma once

// Which items a tree view shows collapsed, where it differs from the items' own collapsed
// flags: two views of one list may show it differently. Items are not retained (the view
// prunes the entries on every removal from its list).

#include <cstdint>
#include <map>
#include <memory>

class VTree;
class VTreeItem;

class VTreeViewItemState {
public:
	VTreeViewItemState(VTreeItem* inItem, bool inCollapsed)
		: fItem(inItem)
		, fCollapsed(inCollapsed)
	{}
	virtual ~VTreeViewItemState() = default;

	VTreeItem* GetItem() const { return fItem; }
	bool IsCollapsed() const { return fCollapsed; }
	void SetCollapsed(bool inCollapsed) { fCollapsed = inCollapsed; }

private:
	VTreeItem* fItem; // not retained
	bool fCollapsed;
};

class VTreeViewStateManager {
public:
	VTreeViewStateManager() = default;
	VTreeViewStateManager(const VTreeViewStateManager&) = delete;
	VTreeViewStateManager& operator=(const VTreeViewStateManager&) = delete;
	virtual ~VTreeViewStateManager() = default;

	// Null when the view shows the item as its own flag says.
	VTreeViewItemState* Find(const VTreeItem* inItem) const;
	bool IsCollapsed(const VTreeItem* inItem) const;
	// An entry is kept only while the state differs from the item's own flag.
	void SetCollapsed(VTreeItem* inItem, bool inCollapsed);
	// Keeps the entries of items the list holds at any depth (none without a list).
	void Purge(const VTree* inTree);
	void CopyFrom(const VTreeViewStateManager& inOther);
	size_t CountEntries() const { return fStates.size(); }
	// Changes with every change of the entries.
	uint32_t GetGeneration() const { return fGeneration; }

private:
	uint32_t fGeneration = 0;
	std::map<const VTreeItem*, std::unique_ptr<VTreeViewItemState>> fStates;
};
