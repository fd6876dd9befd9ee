/*
 * Steps through a tree view's selection by position, and answers or changes selection, folding and
 * row positions for callers that have only a tree or a list reference number. A reference is first
 * turned into a tree, the tree gives its display link for the context, and that link is used only
 * if it is a VTreeViewArea. With a view, the view's own selection and expansion state count;
 * without one, several functions fall back on what the tree and its items hold. The iterator
 * points at the view's live selection rather than a copy, so the view must outlive it.
 */
#include "widgets/treeview/VTreeViewSelectionIterator.h"

#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "widgets/treeview/VTreeView.h"

using ulmo::VRefPtr;
using ulmo::VString;

// --- VTreeViewSelectionIterator

VTreeViewSelectionIterator::VTreeViewSelectionIterator(VTreeViewArea* inArea)
	: fSelection(inArea ? &inArea->GetSelection() : nullptr)
{}

VTreeViewSelectionIterator::VTreeViewSelectionIterator(VTree* inTree, const VString& inName, bool inByVariable)
	: VTreeViewSelectionIterator(FindTreeViewOfList(inTree, inName, inByVariable))
{}

// The position is stored unchecked, even outside the selection; GetCurrent does the range check on
// each read, so a selection that has shrunk meanwhile is handled too.
VRefPtr<VTreeItem> VTreeViewSelectionIterator::GetAt(int32_t inPosition)
{
	fPosition = inPosition;
	return GetCurrent();
}

VRefPtr<VTreeItem> VTreeViewSelectionIterator::GetCurrent() const
{
	if (fSelection && fPosition >= 1 && fPosition <= fSelection->GetCount())
		return fSelection->GetItem(fPosition);
	// Reached without a selection and also when the position is outside 1..count, so the result
	// there is whatever fFixedItem holds.
	return fFixedItem;
}

VRefPtr<VTreeItem> VTreeViewSelectionIterator::Last()
{
	if (!fSelection)
		return fFixedItem;
	// An empty selection moves the position to 0, which GetCurrent treats as out of range.
	return GetAt(fSelection->GetCount());
}

VTreeViewSelectionIterator VTreeViewSelectionIterator::operator++(int)
{
	VTreeViewSelectionIterator before(*this);
	Next();
	return before;
}

VTreeViewSelectionIterator VTreeViewSelectionIterator::operator--(int)
{
	VTreeViewSelectionIterator before(*this);
	Previous();
	return before;
}

VTreeViewSelectionIterator VTreeViewSelectionIterator::begin() const
{
	VTreeViewSelectionIterator first(*this);
	first.fPosition = 1;
	return first;
}

// One past the last item: three selected items give position 4. With none selected, begin and end
// both stand at 1. The count is read once here, so an end taken earlier does not follow later
// changes to the selection.
VTreeViewSelectionIterator VTreeViewSelectionIterator::end() const
{
	VTreeViewSelectionIterator past(*this);
	past.fPosition = GetCount() + 1;
	return past;
}

int32_t VTreeViewSelectionIterator::GetCount() const
{
	return fSelection ? fSelection->GetCount() : 0;
}

// --- Lookups

namespace {

// Gives null without a database. The callers pass that on unchecked, because FindTreeViewOfTree
// accepts a null tree.
VRefPtr<VTree> TreeOfReference(int32_t inReference, VQzDatabase* inDatabase)
{
	return inDatabase ? GetTreeByListReference(inReference, inDatabase) : VRefPtr<VTree>();
}

// Counts each item before the items of its sublist, with one counter shared by all levels, so on
// success ioCount is the item's 1-based position. For A with children A1 and A2, followed by B, B
// is at 4; with A collapsed and inVisibleOnly set, B is at 2 and A1 is not found. Folding is read
// from the items' own flags, not from a view. On failure ioCount holds the number of items passed.
bool DepthFirstPositionFrom(const VTree* inTree, const VTreeItem* inItem, bool inVisibleOnly, int32_t& ioCount, int32_t inDepth)
{
	// A sublist nested too deep, or reached with too little stack left, is passed over uncounted
	// and the walk goes on with the next item.
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		++ioCount;
		if (item == inItem)
			return true;
		if (item->HasChildren() && !(inVisibleOnly && item->IsCollapsed()) && DepthFirstPositionFrom(item->PeekSublist(), inItem, inVisibleOnly, ioCount, inDepth + 1))
			return true;
	}
	return false;
}

void SetAllCollapsedIn(VTree* inTree, VTree* inShown, bool inCollapsed, bool inNoDefault, VFormContext* inContext, int32_t inDepth)
{
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return;
	for (int32_t i = 1; i <= inTree->GetCount(); ++i) {
		VTreeItem* item = inTree->PeekItem(i);
		if (!item->HasChildren())
			continue;
		// The view is looked up through inShown, the tree the walk started from, since inTree is a
		// sublist at deeper levels.
		SetItemCollapsed(inShown, item, inCollapsed, inNoDefault, inContext);
		// Only expanding goes down into sublists. Collapsing stops at the top level, and this walk
		// leaves the nested items as they were.
		if (!inCollapsed)
			SetAllCollapsedIn(item->PeekSublist(), inShown, inCollapsed, inNoDefault, inContext, inDepth + 1);
	}
}

} // namespace

// A display link of another kind gives null, just like no link at all.
VTreeViewArea* FindTreeViewOfTree(const VTree* inTree, bool inNoDefault, VFormContext* inContext)
{
	return inTree ? dynamic_cast<VTreeViewArea*>(inTree->FindDisplayLinkForContext(inNoDefault, inContext)) : nullptr;
}

VRefPtr<VTreeItem> GetSelectedItemOfTreeAt(const VTree* inTree, int32_t inPosition, bool inNoDefault, VFormContext* inContext)
{
	VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext);
	if (!view || view->GetSelection().GetCount() == 0)
		return VRefPtr<VTreeItem>();
	return view->GetSelection().GetItem(inPosition);
}

// Position 1 is the item selected longest ago, not the anchor at the end.
VRefPtr<VTreeItem> GetSelectedItemOfTree(const VTree* inTree, bool inNoDefault, VFormContext* inContext)
{
	return GetSelectedItemOfTreeAt(inTree, 1, inNoDefault, inContext);
}

VRefPtr<VTreeItem> GetSelectedItemOfListReference(int32_t inReference, VQzDatabase* inDatabase, VFormContext* inContext)
{
	// The temporary reference to the tree lasts until the whole return expression is evaluated, so
	// the raw pointer stays valid during the call.
	return GetSelectedItemOfTreeAt(TreeOfReference(inReference, inDatabase).Get(), 1, false, inContext);
}

VRefPtr<VTreeItem> GetItemAtPoint(const VTree* inTree, double inY, bool inNoDefault, VFormContext* inContext, int32_t* outPart)
{
	VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext);
	// Set before the first return, so the caller gets 0 when there is no view or no item.
	if (outPart)
		*outPart = 0;
	if (!view)
		return VRefPtr<VTreeItem>();
	int32_t level = 0, row = 0;
	// Turns the given y into a content coordinate by subtracting the view's virtual origin: with
	// an origin of -40, a y of 10 becomes 50.
	double y = inY - view->GetVirtualY();
	VRefPtr<VTreeItem> item = view->GetItemAtY(view->GetLinkedTree(), level, row, y);
	// The row is laid out only when the part is wanted. The function receives no x, so the hit
	// test uses 0.
	if (item && outPart) {
		VTreeViewRow laidOut;
		view->LayoutRow(item.Get(), level, row, laidOut);
		*outPart = laidOut.HitTest({ 0, y });
	}
	return item;
}

int32_t CountSelectedItemsOfListReference(int32_t inReference, VQzDatabase* inDatabase, bool inNoDefault, VFormContext* inContext)
{
	VTreeViewArea* view = FindTreeViewOfTree(TreeOfReference(inReference, inDatabase).Get(), inNoDefault, inContext);
	return view ? view->GetSelection().GetCount() : 0;
}

bool IsItemSelected(const VTree* inTree, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext)
{
	VTreeViewArea* view = inItem ? FindTreeViewOfTree(inTree, inNoDefault, inContext) : nullptr;
	return view && view->GetSelection().Contains(inItem);
}

// Empties only the view's selection; unlike SelectTreeItem, it asks for no redraw.
void ResetTreeViewSelection(const VTree* inTree, bool inNoDefault, VFormContext* inContext)
{
	if (VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext))
		view->GetSelection().Clear();
}

void ResetSelectionOfListReference(int32_t inReference, VQzDatabase* inDatabase, bool inNoDefault, VFormContext* inContext)
{
	ResetTreeViewSelection(TreeOfReference(inReference, inDatabase).Get(), inNoDefault, inContext);
}

// With a view, its selection changes and a redraw is requested. Without one, inNoDefault decides
// whether the tree is touched at all.
void SelectTreeItem(VTree* inTree, VTreeItem* inItem, bool inNoDefault, VFormContext* inContext, bool inSelected)
{
	if (!inTree || !inItem)
		return;
	if (VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext)) {
		view->GetSelection().SetSelected(inItem, inSelected);
		view->RedrawOwner();
	} else if (!inNoDefault) {
		inTree->AddSelectedReference(inItem->GetReference());
	}
}

void SelectItemOfListReference(int32_t inReference, VQzDatabase* inDatabase, VTreeItem* inItem, bool inNoDefault, VFormContext* inContext, bool inSelected)
{
	SelectTreeItem(TreeOfReference(inReference, inDatabase).Get(), inItem, inNoDefault, inContext, inSelected);
}

void SelectItemByPosition(int32_t inReference, VQzDatabase* inDatabase, int32_t inPosition, bool inNoDefault, VFormContext* inContext)
{
	VRefPtr<VTree> tree = TreeOfReference(inReference, inDatabase);
	VTreeViewArea* view = FindTreeViewOfTree(tree.Get(), inNoDefault, inContext);
	if (!view)
		return;
	// The tree needs no null check here, because a view is found only for a tree that exists. If
	// no item is at the position, the selection stays as it was.
	if (VRefPtr<VTreeItem> item = tree->GetItem(inPosition))
		view->GetSelection().SetSelected(item.Get(), true);
}

void SelectItemByUserData(int32_t inReference, VQzDatabase* inDatabase, void* inUserData, int32_t inTag, bool inNoDefault, VFormContext* inContext)
{
	VRefPtr<VTree> tree = TreeOfReference(inReference, inDatabase);
	VTreeViewArea* view = FindTreeViewOfTree(tree.Get(), inNoDefault, inContext);
	if (!view)
		return;
	if (VRefPtr<VTreeItem> item = FindTreeItemByUserData(tree.Get(), inUserData, inTag, false))
		view->GetSelection().SetSelected(item.Get(), true);
}

bool IsItemCollapsed(const VTree* inTree, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext)
{
	// A missing tree or item counts as collapsed, whereas a tree without a view answers false
	// below.
	if (!inTree || !inItem)
		return true;
	VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext);
	return view && view->GetExpansionState().IsCollapsed(inItem);
}

bool IsItemCollapsedOfListReference(int32_t inReference, VQzDatabase* inDatabase, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext)
{
	VRefPtr<VTree> tree = TreeOfReference(inReference, inDatabase);
	// The tree is tested first, so an unknown reference gives false and never reaches the true
	// that IsItemCollapsed returns for a null tree.
	return tree && IsItemCollapsed(tree.Get(), inItem, inNoDefault, inContext);
}

void SetItemCollapsed(const VTree* inTree, VTreeItem* inItem, bool inCollapsed, bool inNoDefault, VFormContext* inContext)
{
	if (!inTree || !inItem)
		return;
	if (VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext)) {
		// Folding belongs to the view here, and the item's own flag is left alone. Opening or
		// closing an item changes which rows exist, so both the layout and the rows are marked
		// stale.
		view->GetExpansionState().SetCollapsed(inItem, inCollapsed);
		view->SetLayoutStale();
		view->MarkRowsStale();
		return;
	}
	// From here on the item's own flag is changed, which a caller setting inNoDefault does not
	// want.
	if (inNoDefault)
		return;
	inItem->SetCollapsed(inCollapsed);
	if (inCollapsed)
		return;
	// An expanded item is seen: its ancestors open too.
	VRefPtr<VTreeItem> parent = inItem->GetParentItem();
	for (int32_t depth = 0; parent && depth <= kMaxTreeNesting; ++depth) {
		parent->SetCollapsed(false);
		parent = parent->GetParentItem();
	}
}

void SetItemCollapsedOfListReference(int32_t inReference, VQzDatabase* inDatabase, VTreeItem* inItem, bool inCollapsed, bool inNoDefault, VFormContext* inContext)
{
	SetItemCollapsed(TreeOfReference(inReference, inDatabase).Get(), inItem, inCollapsed, inNoDefault, inContext);
}

void SetAllItemsCollapsed(VTree* inTree, bool inCollapsed, bool inNoDefault, VFormContext* inContext)
{
	if (!inTree)
		return;
	// The tree is passed twice: as the list to walk and as the one through which the view is
	// found.
	SetAllCollapsedIn(inTree, inTree, inCollapsed, inNoDefault, inContext, 0);
	// One notice after the whole walk, sent to whatever display link the context has, not only to
	// a tree view.
	if (IDisplayLink* link = inTree->FindDisplayLinkForContext(inNoDefault, inContext))
		link->NotifyTreeChanged(inTree, nullptr, kTreeChanged, 0);
}

VRefPtr<VTreeItem> GetVisibleItem(const VTree* inTree, int32_t inRow, bool inNoDefault, VFormContext* inContext)
{
	if (VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext))
		return view->GetItemAtRow(inRow);
	return GetItemAtDepthFirstPosition(inTree, inRow, false);
}

int32_t CountVisibleItems(const VTree* inTree, bool inNoDefault, VFormContext* inContext)
{
	if (!inTree)
		return 0;
	if (VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext))
		return view->CountVisibleRows(false);
	// Without a view only the list's own items count: three items with sublists give 3.
	return inTree->GetCount();
}

int32_t GetVisiblePosition(const VTree* inTree, const VTreeItem* inItem, bool inNoDefault, VFormContext* inContext)
{
	if (!inTree)
		return 0;
	if (VTreeViewArea* view = FindTreeViewOfTree(inTree, inNoDefault, inContext))
		return view->GetRowOfItem(inItem);
	// Without a view the position counts items under collapsed parents as well.
	return GetDepthFirstPosition(inTree, inItem, false);
}

bool IsValidVisiblePosition(int32_t inPosition, const VTree* inTree, bool inNoDefault, VFormContext* inContext)
{
	return inTree && inPosition >= 1 && inPosition <= CountVisibleItems(inTree, inNoDefault, inContext);
}

void SetCurrentLinkName(int32_t inReference, VQzDatabase* inDatabase, const char* inName)
{
	if (VRefPtr<VTree> tree = TreeOfReference(inReference, inDatabase))
		tree->SetCurrentDisplayLink(VString(inName ? inName : ""), nullptr);
}

// With A collapsed over two children, followed by B, inAll gives 4; without it the result is 2.
int32_t CountItemsDepthFirst(const VTree* inTree, bool inAll)
{
	int32_t count = 0;
	// No item is found: the walk counts them all.
	DepthFirstPositionFrom(inTree, nullptr, !inAll, count, 0);
	return count;
}

int32_t GetDepthFirstPosition(const VTree* inTree, const VTreeItem* inItem, bool inVisibleOnly)
{
	int32_t count = 0;
	// After a failed search the counter holds the items passed, not a position, so it is replaced
	// by 0.
	return (inItem && DepthFirstPositionFrom(inTree, inItem, inVisibleOnly, count, 0)) ? count : 0;
}

// Opens the ancestors through their own flags only: the item keeps its flag, and no view's
// expansion state is changed.
void ClearAncestorsCollapsed(VTreeItem* inItem)
{
	VRefPtr<VTreeItem> parent = inItem ? inItem->GetParentItem() : VRefPtr<VTreeItem>();
	// A list may sit in one of its own items' sublists only through a refused attachment, so
	// the walk is bounded by the deepest nesting a list can have.
	for (int32_t depth = 0; parent && depth <= kMaxTreeNesting; ++depth) {
		parent->SetCollapsed(false);
		parent = parent->GetParentItem();
	}
}

int32_t GetTopLevelPosition(const VTree* inTree, const VTreeItem* inItem)
{
	return (inTree && inItem) ? inTree->GetItemPosition(inItem) : 0;
}
