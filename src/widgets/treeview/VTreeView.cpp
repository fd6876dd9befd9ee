/*
 * Ties a scroll view to the area of rows inside it, and that area to its list and its owner, and
 * finds items by walking nested lists. A change of the list arrives in NotifyTreeChanged, which
 * drops what it outdates and sets a stale flag; the layout is measured again later, in
 * UpdateLayout or ahead of a postponed scroll in DoDraw. Two flags are kept apart: a stale layout
 * means sizes must be measured, stale rows mean the stored rows were emptied. Questions and events
 * about the view pass through the area to the owner, which may be null. The walks at the end share
 * one pattern: depth first, first match wins, nesting bounded.
 */
#include "widgets/treeview/VTreeView.h"

#include "platform/base/VValueBag.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPattern.h"
#include "platform/panes/VLookHelper.h"
#include "widgets/hierlist/VTree.h"

#include <cmath>

using ulmo::sLONG;
using ulmo::VRect;
using ulmo::VRefPtr;
using ulmo::VString;

// An unknown code gives an empty string, not null, so the result can be used as a C string without
// a check.
const char* GetTreeViewEventName(int32_t inCode)
{
	switch (inCode) {
	case kTreeViewOnClick: return "onClick";
	case kTreeViewOnDoubleClick: return "onDoubleClick";
	case kTreeViewOnDataChange: return "onDataChange";
	case kTreeViewOnSelectionChange: return "onSelectionChange";
	case kTreeViewOnExpand: return "onExpand";
	case kTreeViewOnCollapse: return "onCollapse";
	case kTreeViewOnAfterEdit: return "onAfterEdit";
	case kTreeViewOnDeleteAction: return "onDeleteAction";
	default: return "";
	}
}

// --- VTreeView

VTreeView::VTreeView(VQzDatabase* inDatabase, ulmo::VFrame* inParent, bool inHorizontalBar, bool inVerticalBar)
	: VScrollView(inHorizontalBar, inVerticalBar)
{
	if (inParent)
		inParent->AddChild(this);
	// Calls the base version directly: there is no area yet whose rows could go stale.
	VScrollView::SetCoordsBy(GetX(), GetY(), 100, 100);
	fArea = new VTreeViewArea(inDatabase, this);
	SetUserFrame(fArea);
	fArea->SetSizeBy(100, 100);
}

void VTreeView::UpdateLayout()
{
	// From here on Scroll acts at once. Nothing sets the flag back, so requests are postponed only
	// until the first update.
	fReady = true;
	if (fArea->IsLayoutStale()) {
		fArea->Layout();
		fArea->ClearLayoutStale();
		// Bars shown when needed follow the new content.
		if (IsAutoHideHScrollbars() || IsAutoHideVScrollbars()) {
			// A bar that came or went resized the rows' area: their width is measured again.
			const double width = fArea->GetWidth();
			AdjustScrollbarsState(false);
			// One repeat at most: the width is not compared again after it, so a bar that comes
			// and goes with the measured width cannot keep this looping.
			if (fArea->GetWidth() != width) {
				fArea->Layout();
				AdjustScrollbarsState(false);
			}
		}
		fArea->MarkRowsStale();
	}
}

void VTreeView::InvalidateRows()
{
	if (!fArea->AreRowsStale())
		fArea->MarkRowsStale();
}

bool VTreeView::Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool inFlag)
{
	// Before the first UpdateLayout there is no measured content to scroll in, so the request is
	// kept for DoDraw and reported as not done. A later request replaces an earlier one; they are
	// not added up.
	if (fReady)
		return VScrollView::Scroll(inUnit, inHorizontal, inVertical, inFlag);
	fPendingUnit = inUnit;
	fPendingHorizontal = inHorizontal;
	fPendingVertical = inVertical;
	fScrollPending = true;
	return false;
}

void VTreeView::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	// Must run before the base call, while GetWidth and GetHeight still give the old size. A pure
	// move, or a size difference of up to 1e-6, keeps the stored rows. The area is null while the
	// constructor attaches the view to its parent.
	if (fArea && (std::fabs(inWidth - GetWidth()) > 1e-6 || std::fabs(inHeight - GetHeight()) > 1e-6))
		fArea->MarkRowsStale();
	VScrollView::SetCoordsBy(inX, inY, inWidth, inHeight);
}

// Message 1 turns the row cache off and 2 turns it on; both empty the stored rows and then still
// reach the base class. For 3 to 5 the base class goes first, and the owner is redrawn only if it
// handled the message.
bool VTreeView::DoFrameMessage(sLONG inMessage)
{
	if (inMessage == 1) {
		// No in-place editor exists to end yet.
		fArea->SetRowCacheEnabled(false);
		fArea->MarkRowsStale();
	} else if (inMessage == 2) {
		fArea->SetRowCacheEnabled(true);
		fArea->MarkRowsStale();
	} else if (inMessage >= 3 && inMessage <= 5) {
		bool handled = VScrollView::DoFrameMessage(inMessage);
		if (handled && fOwner)
			fOwner->InvalidateFormObject();
		return handled;
	}
	return VScrollView::DoFrameMessage(inMessage);
}

bool VTreeView::DoKeyDown(const ulmo::VKeyEvent& inKey)
{
	// The area's answer is final: a key it refuses is not offered to the base scroll view.
	return fArea->DoKeyDown(inKey);
}

void VTreeView::DoLooseFocus()
{
	fArea->SetLastClickTime(0);
	VScrollView::DoLooseFocus();
}

void VTreeView::DoMouseEnter()
{
	fArea->DoViewMouseEnter();
}

void VTreeView::DoMouseLeave()
{
	fArea->DoViewMouseLeave();
}

double VTreeView::IScrollable_GetStep(sLONG inIndex) const
{
	static constexpr double kSteps[6] = { 0, 1, 2, 4, 8, 16 };
	// Index 3 gives 4, for example; index 0 and anything outside 0 to 5 give 0.
	return (inIndex >= 0 && inIndex < 6) ? kSteps[inIndex] : 0;
}

void VTreeView::IScrollable_GetBounds(VRect& outRect) const
{
	// The rectangle starts at the virtual position, not at 0, because the area's own coordinates
	// scroll with its content; this way it covers the part now shown.
	outRect = fArea->FrameToHwnd(VRect::FromSize(fArea->GetVirtualX(), fArea->GetVirtualY(), fArea->GetWidth(), fArea->GetHeight()));
}

void VTreeView::IScrollable_DoScroll(const ulmo::VMouseEvent*, double inDX, double inDY)
{
	// The casts cut towards zero, so a movement of 0.9 scrolls by 0. Going through this class's
	// Scroll means the request is postponed like others while the view is not ready.
	Scroll(1, sLONG(inDX), sLONG(inDY), true);
	AdjustScrollbarsState(true);
}

void VTreeView::DoDraw()
{
	if (fScrollPending) {
		// Cleared first, so that the request is carried out once even if the work below leads to
		// another draw.
		fScrollPending = false;
		// The rows' height and the virtual size the scroll is measured in come first.
		fArea->UpdateRowHeightFromFont(GetPaintContext());
		if (fArea->IsLayoutStale()) {
			fArea->Layout();
			fArea->ClearLayoutStale();
			fArea->MarkRowsStale();
		}
		// The base version is called because this class's Scroll would only store the request
		// again while fReady is false.
		VScrollView::Scroll(fPendingUnit, fPendingHorizontal, fPendingVertical, false);
	}
	if (!fTransparent) {
		ulmo::VGraphicContext* context = GetPaintContext();
		VRefPtr<ulmo::VPattern> solid(ulmo::VPattern::RetainStdPattern(ulmo::PAT_FILL_PLAIN), false);
		if (context && solid)
			solid->Fill(*context, FrameToHwnd(VRect::FromSize(0, 0, GetWidth(), GetHeight())), fArea->GetBackgroundColor());
	}
}

// --- VTreeViewArea

VTreeViewArea::VTreeViewArea(VQzDatabase* inDatabase, VTreeView* inScrollView)
	: IDisplayLink(inDatabase)
	, fScrollView(inScrollView)
	, fBackgroundColor(ulmo::VLookHelper::GetLookColor(54))
	, fTextColor(ulmo::kBlackColor)
	, fDatabase(inDatabase)
{
	SetUseTextLegacy(true);
	if (inScrollView)
		inScrollView->SetVerticalScrollStep(1.0);
}

VTreeViewArea::~VTreeViewArea()
{
	// The editor goes with the view, its text uncommitted: the owner may be gone already.
	fEditor.reset();
	// Second on purpose: the filter has to outlive the editor that uses it.
	fEditorFilter.reset();
	fHoverItem = nullptr;
	fDropItem = nullptr;
	fDragOverItem = nullptr;
	fTipItem = nullptr;
	fKeyboardItem = nullptr;
	fRows.clear();
}

void VTreeViewArea::RedrawOwner()
{
	if (ITreeViewOwner* owner = GetOwner())
		owner->InvalidateFormObject();
}

// Unlike RedrawOwner this also counts a change; the redraw is optional.
void VTreeViewArea::RefreshOwner(bool inRedraw)
{
	if (ITreeViewOwner* owner = GetOwner()) {
		owner->IncrementChangeCounter();
		if (inRedraw)
			owner->InvalidateFormObject();
	}
}

void VTreeViewArea::MarkRowsStale()
{
	// The flag and the emptied rows go together, so no reader can pick up a row from before the
	// change.
	fRowsStale = true;
	fRows.clear();
}

void VTreeViewArea::DoVirtualPosChanged()
{
	// Stored rows belong to one scroll position, so any scroll discards them.
	MarkRowsStale();
}

bool VTreeViewArea::GetLinkObjectName(VString& outName) const
{
	ITreeViewOwner* owner = GetOwner();
	if (!owner) {
		outName.Clear();
		return false;
	}
	outName = owner->GetName();
	return true;
}

VFormContext* VTreeViewArea::GetLinkFormContext() const
{
	ITreeViewOwner* owner = GetOwner();
	return owner ? owner->GetOwnerFormContext() : nullptr;
}

bool VTreeViewArea::IsLinkActivated() const
{
	ITreeViewOwner* owner = GetOwner();
	return owner && owner->IsOwnerActivated();
}

bool VTreeViewArea::IsLinkHidden() const
{
	ITreeViewOwner* owner = GetOwner();
	return owner && owner->IsOwnerHidden();
}

bool VTreeViewArea::LinkHasFocus() const
{
	ITreeViewOwner* owner = GetOwner();
	return owner && owner->OwnerHasFocus();
}

bool VTreeViewArea::GetLinkDescriptionName(VString& outName) const
{
	ITreeViewOwner* owner = GetOwner();
	if (owner)
		return owner->GetOwnerVariableName(outName);
	outName.Clear();
	return false;
}

void VTreeViewArea::SendEvent(int32_t inCode)
{
	ITreeViewOwner* owner = GetOwner();
	if (!owner)
		return;
	// The link is set before the action is triggered, so code run by the action already finds this
	// view as the list's current one. Without an owner neither happens.
	if (VTree* tree = GetLinkedTree())
		tree->SetCurrentDisplayLink(owner->GetName(), this);
	owner->TriggerAction(inCode);
}

// Removing, clearing and detaching also purge the selection and expansion state, which may refer
// to items that are gone. On detaching, null is passed because no list remains to keep entries
// for. A code not named here drops the checkpoints and does nothing else: no new layout, no
// counted change.
void VTreeViewArea::NotifyTreeChanged(VTree* inTree, VTreeItem*, int32_t inCode, int32_t)
{
	// Every change may move rows: the paint counts them from the top again.
	fCheckpoints.clear();
	switch (inCode) {
	case kTreeDidInsert:
	case kTreeLinkAttached:
		break;
	case kTreeDidRemove:
	case kTreeDidClear:
		fSelection.Purge(GetLinkedTree());
		fExpansionState.Purge(GetLinkedTree());
		// Stored rows may hold the removed items.
		MarkRowsStale();
		break;
	case kTreeChanged:
		ApplySelectionRequests(inTree);
		break;
	case kTreeLinkDetached:
		fSelection.Purge(nullptr);
		fExpansionState.Purge(nullptr);
		MarkRowsStale();
		break;
	default:
		return;
	}
	// Only a mark: several changes in a row cost one layout, done by the next UpdateLayout.
	fLayoutStale = true;
	if (ITreeViewOwner* owner = GetOwner())
		owner->IncrementChangeCounter();
}

// Opens what hides the item, not the item itself. With linked list A holding item a, whose sublist
// B holds item b, whose sublist C holds the given item: the first pass opens b, the second opens
// a, then the list is A and the loop ends. Only this view's expansion state changes. The depth
// limit ends the climb if lists contain each other.
void VTreeViewArea::ExpandAncestors(VTreeItem* inItem)
{
	VTree* linked = GetLinkedTree();
	if (!inItem || !linked)
		return;
	VTree* list = inItem->GetParentTreeBorrowed();
	// Each list's parent items are revealed, one level at a time up to the linked list.
	for (int32_t depth = 0; list && list != linked && depth < kMaxTreeNesting; ++depth) {
		VTree* above = nullptr;
		for (int32_t i = 1; i <= list->CountParentItems(); ++i) {
			VRefPtr<VTreeItem> parent = list->GetParentItem(i);
			if (!parent)
				continue;
			fExpansionState.SetCollapsed(parent.Get(), false);
			fLayoutStale = true;
			// A list may hang under several items. All of them are opened, but the climb goes on
			// only through the first that has a list of its own.
			if (!above)
				above = parent->GetParentTreeBorrowed();
		}
		list = above;
	}
}

// Moves the selection remembered by the list into this view's own. Items are added; those already
// selected are not deselected here.
void VTreeViewArea::ApplySelectionRequests(VTree* inTree)
{
	if (!inTree)
		return;
	if (inTree->HasRememberedReferences()) {
		for (int32_t i = 1; i <= inTree->CountSelectedReferences(); ++i) {
			if (VRefPtr<VTreeItem> item = FindTreeItemByReference(inTree, inTree->GetSelectedReference(i)))
				fSelection.SetSelected(item.Get(), true);
		}
	}
	if (inTree->HasRememberedPositions()) {
		for (int32_t i = 1; i <= inTree->CountSelectedPositions(); ++i) {
			int32_t position = inTree->GetSelectedPosition(i);
			if (position == -1)
				continue;
			// Positions count every item, including those inside collapsed sublists, hence the
			// false.
			if (VRefPtr<VTreeItem> item = GetItemAtDepthFirstPosition(inTree, position, false))
				fSelection.SetSelected(item.Get(), true);
		}
	}
	if (inTree->IsMultipleSelectionDefined())
		fSelection.SetMultiple(inTree->IsMultipleSelection());
	// Has to come last, since everything above reads the requests from the list.
	inTree->ClearSelection();
}

// Takes over state and appearance, not what belongs to the moment: the row height, hover and drag
// items, pending edit and editor stay as they are.
void VTreeViewArea::CopyStateFrom(const VTreeViewArea& inOther)
{
	fExpansionState.CopyFrom(inOther.fExpansionState);
	fSelection.CopyFrom(inOther.fSelection);
	fReturnKeyMode = inOther.fReturnKeyMode;
	fFontName = inOther.fFontName;
	fFontStyle = inOther.fFontStyle;
	fFontSize = inOther.fFontSize;
	fBackgroundColor = inOther.fBackgroundColor;
	fTextColor = inOther.fTextColor;
	fIndentationStep = inOther.fIndentationStep;
	fBoxWidth = inOther.fBoxWidth;
	fBoxHeight = inOther.fBoxHeight;
	SetVirtualSize(inOther.GetVirtualWidth(), inOther.GetVirtualHeight());
	SetBindVirtualSize(inOther.GetBindVirtualWidth(), inOther.GetBindVirtualHeight());
	SetVirtualPos(inOther.GetVirtualX(), inOther.GetVirtualY());
	// Needed even after SetVirtualPos, because fonts, colours and expansion may differ while the
	// position is the same.
	MarkRowsStale();
}

VRefPtr<VTreeItem> VTreeViewArea::FindItemByReference(int32_t inReference) const
{
	return FindTreeItemByReference(GetLinkedTree(), inReference);
}

VTreeViewArea* FindTreeViewOfList(VTree* inTree, const VString& inName, bool inByVariable)
{
	if (!inTree)
		return nullptr;
	IDisplayLink* link = inByVariable ? inTree->FindTreeViewByDescriptionName(inName, nullptr) : inTree->FindDisplayLinkByObjectName(inName, nullptr);
	// A link that is not a tree view, or no link at all, ends as null through the cast.
	return dynamic_cast<VTreeViewArea*>(link);
}

// --- Walks

namespace {

bool FindByReferenceFrom(const VTree* inTree, int32_t inReference, VRefPtr<VTreeItem>& outItem, int32_t inDepth)
{
	// Too deep a nesting or too little stack looks the same as "not found" to the caller; the walk
	// then goes on with the next item one level up. This also stops lists that contain each other.
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		if (item->GetReference() == inReference) {
			outItem = VRefPtr<VTreeItem>(item);
			return true;
		}
		if (item->HasChildren() && FindByReferenceFrom(item->PeekSublist(), inReference, outItem, inDepth + 1))
			return true;
	}
	return false;
}

// ioCount is shared by all levels, so numbering runs on through sublists. For items A (with
// sublist B, C) and D, position 3 is C and 4 is D; with visible-only and A collapsed, D is 2.
bool ItemAtPositionFrom(const VTree* inTree, int32_t& ioCount, int32_t inPosition, bool inVisibleOnly, VRefPtr<VTreeItem>& outItem, int32_t inDepth)
{
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		if (++ioCount == inPosition) {
			outItem = VRefPtr<VTreeItem>(item);
			return true;
		}
		if (item->HasChildren() && !(inVisibleOnly && item->IsCollapsed()) && ItemAtPositionFrom(item->PeekSublist(), ioCount, inPosition, inVisibleOnly, outItem, inDepth + 1))
			return true;
	}
	return false;
}

// The tag is the bag's "X", the kind its "Xl" (0 when absent, as for an item with no bag).
int32_t ItemBagLong(const VTreeItem* inItem, const char* inName)
{
	ulmo::sLONG value = 0;
	if (const ulmo::VValueBag* bag = inItem->GetBag())
		(void)bag->GetLong(inName, value);
	return value;
}

// One set of criteria for the three user data searches. The user data is compared in each; the tag
// and the kind only when their flags are set.
struct UserDataMatch {
	void* fUserData = nullptr;
	bool fCheckTag = true;
	int32_t fTag = 0;
	bool fCheckKind = false;
	int32_t fKind = 0;
};

bool MatchesUserData(const VTreeItem* inItem, const UserDataMatch& inMatch, bool inAnyTag)
{
	if (inItem->GetUserData() != inMatch.fUserData)
		return false;
	// kTreeAnyTag is a wildcard only together with inAnyTag; otherwise it is compared like any
	// other number, so the bag's "X" would have to be -32744.
	if (inMatch.fCheckTag && !(inAnyTag && inMatch.fTag == kTreeAnyTag) && ItemBagLong(inItem, "X") != inMatch.fTag)
		return false;
	return !inMatch.fCheckKind || ItemBagLong(inItem, "Xl") == inMatch.fKind;
}

// Sublists are searched with any-tag set.
bool FindByUserDataFrom(const VTree* inTree, const UserDataMatch& inMatch, bool inAnyTag, VRefPtr<VTreeItem>& outItem, int32_t inDepth)
{
	if (!inTree || inDepth > kMaxTreeNesting || !HasStackForTreeWalk())
		return false;
	VTreeItemIterator it(inTree);
	for (VTreeItem* item = it.Current(); item; item = it.Next()) {
		if (MatchesUserData(item, inMatch, inAnyTag)) {
			outItem = VRefPtr<VTreeItem>(item);
			return true;
		}
		// Passing true here means that a search for kTreeAnyTag with inAnyTag false is strict
		// among the top-level items but accepts every tag in the sublists.
		if (item->HasChildren() && FindByUserDataFrom(item->PeekSublist(), inMatch, true, outItem, inDepth + 1))
			return true;
	}
	return false;
}

} // namespace

VRefPtr<VTreeItem> FindTreeItemByUserData(const VTree* inTree, void* inUserData, int32_t inTag, bool inAnyTag)
{
	VRefPtr<VTreeItem> found;
	FindByUserDataFrom(inTree, UserDataMatch{ inUserData, true, inTag, false, 0 }, inAnyTag, found, 0);
	return found;
}

VRefPtr<VTreeItem> FindTreeItemByUserDataAndKind(const VTree* inTree, void* inUserData, int32_t inTag, int32_t inKind, bool inAnyTag)
{
	VRefPtr<VTreeItem> found;
	FindByUserDataFrom(inTree, UserDataMatch{ inUserData, true, inTag, true, inKind }, inAnyTag, found, 0);
	return found;
}

VRefPtr<VTreeItem> FindTreeItemByUserDataOnly(const VTree* inTree, void* inUserData)
{
	VRefPtr<VTreeItem> found;
	// With the tag check off, the any-tag argument has no effect. Null user data is a valid
	// search: it finds the first item whose user data is null.
	FindByUserDataFrom(inTree, UserDataMatch{ inUserData, false, 0, false, 0 }, false, found, 0);
	return found;
}

VRefPtr<VTreeItem> FindTreeItemByReference(const VTree* inTree, int32_t inReference)
{
	VRefPtr<VTreeItem> found;
	FindByReferenceFrom(inTree, inReference, found, 0);
	return found;
}

VRefPtr<VTreeItem> GetItemAtDepthFirstPosition(const VTree* inTree, int32_t inPosition, bool inVisibleOnly)
{
	VRefPtr<VTreeItem> found;
	int32_t count = 0;
	// Counting starts at 1, so a lower position could not match; the test saves walking the whole
	// list for nothing.
	if (inPosition >= 1)
		ItemAtPositionFrom(inTree, count, inPosition, inVisibleOnly, found, 0);
	return found;
}
