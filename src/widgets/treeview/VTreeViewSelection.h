#pragma once

// The items a tree view shows selected, oldest first: the last one is the anchor of Shift
// clicks and the item keys start from. Items are not retained: the view prunes them on every
// removal from its list before they are used again.

#include "platform/base/VRefCountable.h"
#include "widgets/hierlist/VTreeItem.h"

#include <cstdint>
#include <deque>

class VTree;
class VTreeItem;

class VTreeViewSelection {
public:
	int32_t GetCount() const { return int32_t(fItems.size()); }
	// 1-based; null outside 1..count.
	ulmo::VRefPtr<VTreeItem> GetItem(int32_t inPosition) const;
	ulmo::VRefPtr<VTreeItem> GetLastItem() const;
	// The item's reference number; 0 outside 1..count.
	int32_t GetItemReference(int32_t inPosition) const;
	int32_t GetLastItemReference() const;
	bool Contains(const VTreeItem* inItem) const;
	// Without multiple selection a new item replaces the others; a selected item selected
	// again moves to the end.
	void SetSelected(VTreeItem* inItem, bool inSelect);
	void Toggle(VTreeItem* inItem) { SetSelected(inItem, !Contains(inItem)); }
	void Clear() { fItems.clear(); }
	// Keeps the items the list holds at any depth (none without a list), in order.
	void Purge(const VTree* inTree);
	void CopyFrom(const VTreeViewSelection& inOther);

	bool IsMultiple() const { return fMultiple; }
	void SetMultiple(bool inMultiple) { fMultiple = inMultiple; }

private:
	std::deque<VTreeItem*> fItems; // not retained
	bool fMultiple = false;
};
