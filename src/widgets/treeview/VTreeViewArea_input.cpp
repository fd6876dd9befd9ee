// Tree view mouse and keyboard: what a click does to the selection and the expansion, the
// hover row, the keys and the type-ahead search. While an item is edited in place, clicks in
// the editor and keys go to it (VTreeViewArea_edit.cpp); a click elsewhere commits the edit.

#include "widgets/treeview/VTreeView.h"

#include "platform/base/VSystem.h"
#include "platform/panes/VToolTipsManager.h"
#include "widgets/hierlist/VTree.h"

#include <algorithm>

using ulmo::VEventMgr;
using ulmo::VKeyEvent;
using ulmo::VMouseButton;
using ulmo::VMouseEvent;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VRefPtr;
using ulmo::VString;

namespace {

// Shared by all tree views; main task only.
struct TypeAheadState {
	// False makes the next typed key start a new search. DoKeyDown clears it on the navigation and
	// editing keys and otherwise sets it to the result of TypeAhead.
	bool fActive = false;
	VString fBuffer;
	uint32_t fLastMatch = 0;
};

TypeAheadState& GetTypeAheadState()
{
	static TypeAheadState state;
	return state;
}

// The system's double-click interval, in ticks.
constexpr uint32_t kDoubleClickTicks = 30;
constexpr uint32_t kTypeAheadPauseTicks = 30;

} // namespace

uint32_t VSystemTreeViewClock::GetTicks()
{
	return ulmo::VSystem::GetCurrentTicks();
}

QZ_DEFINE_SERVICE_SLOT(ITreeViewClock, VSystemTreeViewClock, TreeViewClockSlot);

// Click timing, the pending edit and the type-ahead pause read the time here, so a clock put in
// the slot governs all three.
uint32_t VTreeViewArea::GetTicks()
{
	return TreeViewClockSlot().Get().GetTicks();
}

void VTreeViewArea::SelectOnly(VTreeItem* inItem)
{
	fSelection.Clear();
	fSelection.SetSelected(inItem, true);
}

// --- Mouse

void VTreeViewArea::DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint)
{
	VTree* tree = GetLinkedTree();
	if (!tree) {
		VUserFrame::DoMouseDown(inEvent, inPoint);
		return;
	}
	// ClickItem and ClickItemText take no modifiers but ask VEventMgr, so this event's modifiers
	// must be set before either runs.
	VEventMgr::SetModifiers(inEvent.fModifiers);
	if (fEditor) {
		const VRect box = fEditor->GetTextBox();
		// Just a left press inside the box goes to the editor. Any other press commits the edit
		// and then acts on the list as usual.
		if (inEvent.fButton == VMouseButton::kLeft && box.Contains(inPoint)) {
			fEditor->DoClick(inPoint, inEvent.fClickCount, (inEvent.fModifiers & ulmo::kShiftKey) != 0);
			RedrawOwner();
			return;
		}
		EndEdit(false, true);
	}
	fKeyboardItem = nullptr;
	bool doubleClick = inEvent.fClickCount >= 2;
	VTreeViewRow row;
	int32_t part = FindRowAtPoint(inPoint, row);
	VRefPtr<VTreeItem> item = part ? row.fItem : VRefPtr<VTreeItem>();
	// No stored row was hit, or the stored rows are stale: the item is found by its height in the
	// list and its row is laid out for this click alone.
	if (!part) {
		int32_t level = 0, number = 0;
		item = GetItemAtY(tree, level, number, inPoint.fY);
		if (item) {
			LayoutRow(item.Get(), level, number, row);
			part = row.HitTest(inPoint);
		}
	}
	// An item that belongs to no list can be neither clicked nor dragged.
	bool inList = item && item->GetParentTreeBorrowed();
	if (inEvent.fButton == VMouseButton::kLeft) {
		fKeyboardItem = item;
		if (item) {
			// For such an item a press on the icon or the text counts as one on the expand box.
			if (item->IsClickExpanding())
				part = kTreeRowBox;
			switch (part) {
			case kTreeRowBox:
				if (inList)
					ClickItem(item.Get(), doubleClick, false, true);
				break;
			case kTreeRowIcon:
				if (inList) {
					if (doubleClick) {
						// The first click of the pair may have left an edit pending; without this
						// Idle would open it after the double click.
						fEditPending = false;
						ClickItem(item.Get(), true, false, tree->GetDoubleClickExpands());
					} else if (TrackDragStart(inEvent)) {
						// The drag is tried before the click, so that dragging one of several
						// selected items keeps them all selected. StartDrag clicks an item that is
						// not selected yet.
						StartDrag(item.Get(), inEvent, false);
					} else {
						ClickItem(item.Get(), false, false, false);
					}
				}
				break;
			case kTreeRowText:
				if (inList) {
					if (doubleClick) {
						fEditPending = false;
						// On the text both the tree and the item must allow expansion by double
						// click; on the icon the tree's setting is enough.
						ClickItem(item.Get(), true, false, tree->GetDoubleClickExpands() && item->IsDoubleClickExpanding());
					} else if (TrackDragStart(inEvent)) {
						StartDrag(item.Get(), inEvent, false);
					} else {
						ClickItemText(item.Get(), inPoint.fX, inPoint.fY, false, row.fRowNumber, false);
					}
				}
				break;
			default:
				break;
			}
		} else {
			// Read before the clear, so that a click on empty space with nothing selected sends a
			// click event but no selection change.
			bool hadSelection = fSelection.GetCount() > 0;
			fSelection.Clear();
			RefreshOwner(false);
			if (hadSelection)
				SendEvent(kTreeViewOnSelectionChange);
			SendEvent(kTreeViewOnClick);
		}
		RedrawOwner();
	} else {
		fKeyboardItem = item;
		// An item outside the selection is clicked first, and ClickItem sends the events. One
		// already selected leaves a multiple selection whole.
		if (item && !fSelection.Contains(item.Get())) {
			ClickItem(item.Get(), doubleClick, true, false);
			return;
		}
		if (!item) {
			bool hadSelection = fSelection.GetCount() > 0;
			fSelection.Clear();
			RefreshOwner(false);
			if (hadSelection)
				SendEvent(kTreeViewOnSelectionChange);
		}
		SendEvent(doubleClick ? kTreeViewOnDoubleClick : kTreeViewOnClick);
	}
	VUserFrame::DoMouseDown(inEvent, inPoint);
}

// Flips an item's expansion. Nothing is laid out here: the stale marks make the next DoDraw or
// ScrollToRow do it.
void VTreeViewArea::ToggleItem(VTreeItem* inItem, bool inExclusive)
{
	bool collapse = !fExpansionState.IsCollapsed(inItem);
	fExpansionState.SetCollapsed(inItem, collapse);
	// Expanding B in the list A, B, C with inExclusive set collapses A and C. Collapsing an item
	// leaves its siblings alone.
	if (!collapse && inExclusive && inItem->IsExclusiveExpansion()) {
		VTreeItemIterator it(inItem->GetParentTreeBorrowed());
		for (VTreeItem* other = it.Current(); other; other = it.Next()) {
			if (other != inItem)
				fExpansionState.SetCollapsed(other, true);
		}
	}
	fLayoutStale = true;
	MarkRowsStale();
}

// Updates the selection by the modifiers, then the expansion, and sends the events in a fixed
// order: expand or collapse, selection change, then click or double click. An item without a list
// is ignored.
void VTreeViewArea::ClickItem(VTreeItem* inItem, bool inDoubleClick, bool inOtherButton, bool inToggle)
{
	if (!inItem || !inItem->GetParentTreeBorrowed())
		return;
	bool changed = true;
	if (VEventMgr::IsShortcutKeyDown()) {
		fSelection.Toggle(inItem);
	} else if (VEventMgr::IsShiftKeyDown()) {
		VRefPtr<VTreeItem> anchor = fSelection.GetLastItem();
		int32_t anchorRow = anchor ? GetRowOfItem(anchor.Get()) : 0;
		int32_t clickedRow = GetRowOfItem(inItem);
		fSelection.Clear();
		// The walk runs from the clicked row to the anchor: with the anchor at 5 and a click on 2
		// it takes 2, 3, 4, 5. Without an anchor its row is 0, so a click on 3 takes 3, 2, 1, and
		// row 0 yields no item.
		int32_t step = anchorRow >= clickedRow ? 1 : -1;
		for (int32_t r = clickedRow;; r += step) {
			if (VRefPtr<VTreeItem> rowItem = GetItemAtRow(r))
				fSelection.SetSelected(rowItem.Get(), true);
			if (r == anchorRow)
				break;
		}
	} else if (fSelection.GetCount() == 1 && fSelection.Contains(inItem)) {
		// A plain click on the sole selected item sends no selection change.
		changed = false;
	} else {
		SelectOnly(inItem);
	}
	if (inToggle && inItem->HasChildren()) {
		ToggleItem(inItem, true);
		// The state is read after the toggle, so it names what the item has just become.
		SendEvent(fExpansionState.IsCollapsed(inItem) ? kTreeViewOnCollapse : kTreeViewOnExpand);
	}
	if (changed)
		SendEvent(kTreeViewOnSelectionChange);
	if (inDoubleClick) {
		SendEvent(kTreeViewOnDoubleClick);
	} else {
		if (inOtherButton)
			Redraw();
		SendEvent(kTreeViewOnClick);
	}
	RedrawOwner();
}

// Tells a plain click from one that asks to edit. Either way the item is clicked; an edit is
// merely marked pending and Idle opens it.
void VTreeViewArea::ClickItemText(VTreeItem* inItem, double, double, bool inDoubleClick, int32_t, bool inToggle)
{
	VTree* tree = GetLinkedTree();
	bool editable = tree && tree->IsEditable() && inItem->IsEditable();
	uint32_t now = GetTicks();
	// Judged before ClickItem selects the item, or a first click would look like a second one.
	// After a click at tick 100, one at 120 is too early, while one at 150 asks for the edit,
	// which Idle can open from 180 on.
	bool slowSecondClick = (VEventMgr::IsAlternateKeyDown() && editable)
		|| (!VEventMgr::IsShiftKeyDown() && !VEventMgr::IsShortcutKeyDown() && fSelection.Contains(inItem) && !inDoubleClick && editable && fLastClickTime != 0 && now - fLastClickTime >= kDoubleClickTicks);
	if (slowSecondClick) {
		ClickItem(inItem, inDoubleClick, false, false);
		if (GetVirtualX() != 0)
			SetVirtualPosBy(-GetVirtualX(), 0);
		fEditPending = true;
	} else {
		if (inItem->GetParentTreeBorrowed())
			ClickItem(inItem, inDoubleClick, false, inToggle);
		fEditPending = false;
	}
	// The tick read on entry, so time spent in event handlers does not count towards the interval.
	fLastClickTime = now;
}

void VTreeViewArea::DoMouseMoved(const VMouseEvent&, const VPoint& inPoint)
{
	if (!GetLinkedTree())
		return;
	VRefPtr<VTreeItem> item;
	int32_t part = kTreeRowNone;
	for (const VTreeViewRow& row : fRows) {
		if (!row.fItem)
			continue;
		part = row.HitTest(inPoint);
		if (part) {
			item = row.fItem;
			break;
		}
	}
	// An open tip survives while the mouse stays on the text of the item it belongs to, or over
	// the editor.
	if (part != kTreeRowEditor && (part != kTreeRowText || item != fTipItem)) {
		ulmo::VToolTipsManager::Get().CloseTip(0);
		fTipItem = nullptr;
	}
	// Moves within the same part of the same row do not redraw. The part counts too, since DrawRow
	// highlights the expand box under the mouse.
	if (item != fHoverItem || part != fHoverPart) {
		fHoverItem = item;
		fHoverPart = part;
		RedrawOwner();
	}
}

// --- Keys

bool VTreeViewArea::DoKeyDown(const VKeyEvent& inKey)
{
	VEventMgr::SetModifiers(inKey.fModifiers);
	if (fEditor) {
		const bool movesOn = inKey.fKeyCode == ulmo::kFrameKeyUp || inKey.fKeyCode == ulmo::kFrameKeyDown;
		// Return, Tab and Escape end the edit and do no more; Up and Down go on to move.
		if (EditorKeyDown(inKey) || !movesOn)
			return true;
	}
	// Set after the edit has ended; the arrow and Return keys below act on this item.
	fKeyboardItem = fSelection.GetLastItem();
	TypeAheadState& typeAhead = GetTypeAheadState();
	VTree* tree = GetLinkedTree();
	switch (inKey.fKeyCode) {
	case ulmo::kFrameKeyBackspace:
	case ulmo::kFrameKeyDelete:
		typeAhead.fActive = false;
		if (fSelection.GetCount() > 0)
			SendEvent(kTreeViewOnDeleteAction);
		break;
	case ulmo::kFrameKeyReturn:
	case ulmo::kFrameKeyEnter:
		typeAhead.fActive = false;
		if (fReturnKeyMode == 2 && fKeyboardItem)
			SendEvent(kTreeViewOnDoubleClick);
		break;
	case ulmo::kFrameKeyPageUp:
	case ulmo::kFrameKeyPageDown: {
		typeAhead.fActive = false;
		bool up = inKey.fKeyCode == ulmo::kFrameKeyPageUp;
		if (fScrollView)
			fScrollView->Scroll(3, 0, up ? -1 : 1, true);
		AdjustScrollerState(true, false);
		// Read after the scroll. With the view at 300 and 200 high, Page Up selects the item at
		// 300 and Page Down the one at 500; past the last row the selection stays.
		double y = up ? GetVirtualY() : GetVirtualY() + GetHeight();
		int32_t level = 0, row = 0;
		if (VRefPtr<VTreeItem> item = GetItemAtY(tree, level, row, y)) {
			SelectOnly(item.Get());
			SendEvent(kTreeViewOnSelectionChange);
		}
		RedrawOwner();
		break;
	}
	case ulmo::kFrameKeyHome:
	case ulmo::kFrameKeyEnd: {
		typeAhead.fActive = false;
		bool home = inKey.fKeyCode == ulmo::kFrameKeyHome;
		// Rows count from 1, so the number of shown rows is also the last row's number. In an
		// empty list neither key finds an item.
		int32_t row = home ? 1 : CountVisibleRows(false);
		if (VRefPtr<VTreeItem> item = GetItemAtRow(row)) {
			SelectOnly(item.Get());
			SendEvent(kTreeViewOnSelectionChange);
			ScrollToRow(row, home);
		}
		RedrawOwner();
		break;
	}
	case ulmo::kFrameKeyUp:
	case ulmo::kFrameKeyDown: {
		typeAhead.fActive = false;
		if (!fKeyboardItem)
			break;
		// Up on row 1 asks for row 0 and Down on the last row for one beyond it. Both find no
		// item, and the selection stays as it is.
		int32_t target = GetRowOfItem(fKeyboardItem.Get()) + (inKey.fKeyCode == ulmo::kFrameKeyUp ? -1 : 1);
		VRefPtr<VTreeItem> item = GetItemAtRow(target);
		if (!item)
			break;
		// With Shift the selection is extended by the new item instead of replaced.
		if (!VEventMgr::IsShiftKeyDown())
			fSelection.Clear();
		fSelection.SetSelected(item.Get(), true);
		ScrollToRow(target, false);
		AdjustScrollerState(true, false);
		SendEvent(kTreeViewOnClick);
		SendEvent(kTreeViewOnSelectionChange);
		RedrawOwner();
		break;
	}
	case ulmo::kFrameKeyLeft:
	case ulmo::kFrameKeyRight:
		typeAhead.fActive = false;
		if (fKeyboardItem && fKeyboardItem->HasChildren()) {
			// Passing false leaves the siblings as they are, unlike a click on the expand box.
			ToggleItem(fKeyboardItem.Get(), false);
			RefreshOwner(false);
			SendEvent(kTreeViewOnClick);
			SendEvent(fExpansionState.IsCollapsed(fKeyboardItem.Get()) ? kTreeViewOnCollapse : kTreeViewOnExpand);
		}
		break;
	case ulmo::kFrameKeyTab:
	case ulmo::kFrameKeyEscape:
		typeAhead.fActive = false;
		break;
	default:
		// Typing keeps the search going; a key without text leaves it as it was.
		if (!inKey.fText.IsEmpty())
			typeAhead.fActive = TypeAhead(inKey.fText, !typeAhead.fActive);
		break;
	}
	return true;
}

// Adds the typed text to the prefix and selects the next match. The result tells DoKeyDown whether
// the search stays active.
bool VTreeViewArea::TypeAhead(const VString& inText, bool inRestart)
{
	TypeAheadState& state = GetTypeAheadState();
	if (inRestart) {
		state.fLastMatch = 0;
		state.fBuffer.Clear();
	}
	uint32_t now = GetTicks();
	// More than 30 ticks since the last match start a new prefix; the unsigned difference stays
	// right when the counter wraps.
	if (now - state.fLastMatch > kTypeAheadPauseTicks)
		state.fBuffer.Clear();
	state.fBuffer += inText;
	VRefPtr<VTreeItem> current = fSelection.GetLastItem();
	// A longer prefix may keep the current item, while a single character moves on. With "Bob" and
	// "Bill" in the list and "Bob" selected, "b" goes to "Bill" and a quick "i" after it stays
	// there.
	if (current && state.fBuffer.GetLength() > 1) {
		state.fLastMatch = now;
		if (current->GetTextRef().BeginsWith(state.fBuffer, false))
			return true;
	}
	VRefPtr<VTreeItem> found = FindNextItemByPrefix(current.Get(), state.fBuffer);
	if (!found) {
		state.fLastMatch = 0;
		state.fBuffer.Clear();
		return false;
	}
	SelectOnly(found.Get());
	ScrollToRow(GetRowOfItem(found.Get()), false);
	SendEvent(kTreeViewOnSelectionChange);
	state.fLastMatch = now;
	RedrawOwner();
	return true;
}

// Searches in display order from a position in the list, going into expanded sublists alone. The
// depth and stack checks end a branch as if it held no match.
VRefPtr<VTreeItem> VTreeViewArea::FindItemByPrefix(const VTree* inTree, int32_t inStart, const VString& inPrefix, int32_t inDepth) const
{
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return VRefPtr<VTreeItem>();
	for (int32_t i = std::max(1, inStart); i <= inTree->GetCount(); ++i) {
		VTreeItem* item = inTree->PeekItem(i);
		if (item->GetTextRef().BeginsWith(inPrefix, false))
			return VRefPtr<VTreeItem>(item);
		if (item->HasChildren() && !fExpansionState.IsCollapsed(item)) {
			if (VRefPtr<VTreeItem> found = FindItemByPrefix(item->PeekSublist(), 1, inPrefix, inDepth + 1))
				return found;
		}
	}
	return VRefPtr<VTreeItem>();
}

VRefPtr<VTreeItem> VTreeViewArea::FindNextItemByPrefix(VTreeItem* inCurrent, const VString& inPrefix) const
{
	VTree* linked = GetLinkedTree();
	if (!inCurrent)
		return FindItemByPrefix(linked, 1, inPrefix);
	VRefPtr<VTreeItem> found;
	// The search begins just below the current item: in its sublist when that is expanded,
	// otherwise at the next item of its own list.
	if (inCurrent->HasChildren() && !fExpansionState.IsCollapsed(inCurrent))
		found = FindItemByPrefix(inCurrent->PeekSublist(), 1, inPrefix);
	else
		found = FindItemByPrefix(inCurrent->GetParentTreeBorrowed(), inCurrent->GetPosition() + 1, inPrefix);
	// Climb: after each ancestor in its own list.
	VRefPtr<VTreeItem> ancestor = inCurrent->GetParentItem();
	for (int32_t depth = 0; !found && ancestor && depth <= kMaxTreeNesting; ++depth) {
		found = FindItemByPrefix(ancestor->GetParentTreeBorrowed(), ancestor->GetPosition() + 1, inPrefix);
		ancestor = ancestor->GetParentItem();
	}
	// The last resort starts again at the top. It can reach the current item too, so a sole match
	// is found again.
	if (!found)
		found = FindItemByPrefix(linked, 1, inPrefix);
	return found;
}

// Adds the shown items to the selection without clearing it first; items inside collapsed parents
// are left out.
void VTreeViewArea::SelectRows(const VTree* inTree, int32_t inDepth)
{
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		fSelection.SetSelected(item, true);
		if (item->HasChildren() && !fExpansionState.IsCollapsed(item))
			SelectRows(item->PeekSublist(), inDepth + 1);
	}
}

void VTreeViewArea::SelectAllItems(const VTree* inTree)
{
	SelectRows(inTree, 0);
}
