#pragma once

// How a list is shown, for the language and the forms: the tree view among a list's display
// links (for a form context), its selected items and the iterator over them, its collapsed
// items and its rows. Without a view the lookups answer from the list itself where they say
// so, else null, 0 or false; a missing list is never an error. Lists named by reference are
// looked up in the registry of the database given. Depth-first walks are in VTreeView.h.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "widgets/hierlist/VTreeItem.h"

#include <cstdint>

class VFormContext;
class VQzDatabase;
class VTree;
class VTreeViewArea;
class VTreeViewSelection;

// The selected items of one tree view, 1-based; past either end it answers its fixed item
// (null unless copied). It must not outlive the view.
class VTreeViewSelectionIterator {
public:
	explicit VTreeViewSelectionIterator(VTreeViewArea* inArea);
	// The view among the list's links shown under the object name (or variable name).
	VTreeViewSelectionIterator(VTree* inTree, const ulmo::VString& inName, bool inByVariable);
	VTreeViewSelectionIterator(const VTreeViewSelectionIterator& inOther) = default;
	VTreeViewSelectionIterator& operator=(const VTreeViewSelectionIterator& inOther) = default;
	virtual ~VTreeViewSelectionIterator() = default;

	ulmo::VRefPtr<VTreeItem> GetAt(int32_t inPosition);
	ulmo::VRefPtr<VTreeItem> GetCurrent() const;
	ulmo::VRefPtr<VTreeItem> First() { return GetAt(1); }
	ulmo::VRefPtr<VTreeItem> Last();
	ulmo::VRefPtr<VTreeItem> Next() { return GetAt(fPosition + 1); }
	ulmo::VRefPtr<VTreeItem> Previous() { return GetAt(fPosition - 1); }
	VTreeViewSelectionIterator& operator++()
	{
		Next();
		return *this;
	}
	VTreeViewSelectionIterator operator++(int);
	VTreeViewSelectionIterator& operator--()
	{
		Previous();
		return *this;
	}
	VTreeViewSelectionIterator operator--(int);
	VTreeViewSelectionIterator begin() const;
	VTreeViewSelectionIterator end() const;
	// The current items, not the positions.
	bool operator==(const VTreeViewSelectionIterator& inOther) const { return GetCurrent().Get() == inOther.GetCurrent().Get(); }
	bool operator!=(const VTreeViewSelectionIterator& inOther) const { return !(*this == inOther); }

	int32_t GetCount() const;
	bool IsValidIndex(int32_t inPosition) const { return inPosition >= 1 && inPosition <= GetCount(); }
	bool IsValid() const { return IsValidIndex(fPosition); }
	int32_t GetPosition() const { return fPosition; }

private:
	VTreeViewSelection* fSelection = nullptr;
	int32_t fPosition = 1;
	ulmo::VRefPtr<VTreeItem> fFixedItem;
};

// The tree view the list's display link for the context is, or null.
VTreeViewArea* FindTreeViewOfTree(const VTree* inTree, bool inNoDefault, VFormContext* inContext);

ulmo::VRefPtr<VTreeItem> GetSelectedItemOfTreeAt(const VTree* inTree, int32_t inPosition, bool inNoDefault, VFormContext* inContext);
ulmo::VRefPtr<VTreeItem> GetSelectedItemOfTree(const VTree* inTree, bool inNoDefault, VFormContext* inContext);
ulmo::VRefPtr<VTreeItem> GetSelectedItemOfListReference(int32_t inReference, VQzDatabase* inDatabase, VFormContext* inContext);
// The item whose row holds the coordinate less the view's scroll offset; the part of the row
// hit at x 0, when asked.
ulmo::VRefPtr<VTreeItem> GetItemAtPoint(const VTree* inTree, double inY, bool inNoDefault, VFormContext* inContext, int32_t* outPart = nullptr);
int32_t CountSelectedItemsOfListReference(int32_t inReference, VQzDatabase* inDatabase, bool inNoDefault, VFormContext* inContext);
bool IsItemSelected(const VTree* inTree, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext);
void ResetTreeViewSelection(const VTree* inTree, bool inNoDefault, VFormContext* inContext);
void ResetSelectionOfListReference(int32_t inReference, VQzDatabase* inDatabase, bool inNoDefault, VFormContext* inContext);
// A view's selection gains or loses the item; without a view (and the no-default flag clear)
// the list remembers its reference for the next view.
void SelectTreeItem(VTree* inTree, VTreeItem* inItem, bool inNoDefault, VFormContext* inContext, bool inSelected);
void SelectItemOfListReference(int32_t inReference, VQzDatabase* inDatabase, VTreeItem* inItem, bool inNoDefault, VFormContext* inContext, bool inSelected);
// The top-level item at the position joins a view's selection.
void SelectItemByPosition(int32_t inReference, VQzDatabase* inDatabase, int32_t inPosition, bool inNoDefault, VFormContext* inContext);
// The item FindTreeItemByUserData finds (the tag compared exactly) joins a view's selection.
void SelectItemByUserData(int32_t inReference, VQzDatabase* inDatabase, void* inUserData, int32_t inTag, bool inNoDefault, VFormContext* inContext);
bool IsItemCollapsed(const VTree* inTree, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext);
bool IsItemCollapsedOfListReference(int32_t inReference, VQzDatabase* inDatabase, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext);
// A view's state; without a view (and the no-default flag clear) the item's own flag, and
// expanding opens its ancestors too.
void SetItemCollapsed(const VTree* inTree, VTreeItem* inItem, bool inCollapsed, bool inNoDefault, VFormContext* inContext);
void SetItemCollapsedOfListReference(int32_t inReference, VQzDatabase* inDatabase, VTreeItem* inItem, bool inCollapsed, bool inNoDefault, VFormContext* inContext);
// Every item with children; expanding opens every level, collapsing the top level only.
void SetAllItemsCollapsed(VTree* inTree, bool inCollapsed, bool inNoDefault, VFormContext* inContext);
ulmo::VRefPtr<VTreeItem> GetVisibleItem(const VTree* inTree, int32_t inRow, bool inNoDefault, VFormContext* inContext);
int32_t CountVisibleItems(const VTree* inTree, bool inNoDefault, VFormContext* inContext);
int32_t GetVisiblePosition(const VTree* inTree, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext);
bool IsValidVisiblePosition(int32_t inPosition, const VTree* inTree, bool inNoDefault, VFormContext* inContext);
// The list's current display link becomes none under the name.
void SetCurrentLinkName(int32_t inReference, VQzDatabase* inDatabase, const char* inName);

// Depth-first counts and positions (sublists of collapsed items skipped unless all / not
// visible-only).
int32_t CountItemsDepthFirst(const VTree* inTree, bool inAll);
int32_t GetDepthFirstPosition(const VTree* inTree, const VTreeItem* inItem, bool inVisibleOnly);
int32_t GetTopLevelPosition(const VTree* inTree, const VTreeItem* inItem);
// The items that open the item's lists, up to the top, lose their collapsed flag.
void ClearAncestorsCollapsed(VTreeItem* inItem);
