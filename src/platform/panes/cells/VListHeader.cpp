/*
 * Keeps a row of column titles, finds which item or edge lies under a point, draws the row and
 * turns presses into a resize, a move or a click. Items sit in one vector in display order; a
 * position is the index plus one, and 0 stands for no item throughout. The geometry methods walk
 * that vector adding up visible widths, and both drawing and mouse handling rely on them.
 * DoMouseDown runs one of two draggers on the stack, which change the items through the header's
 * own methods and then tell the owner. The hovered, dragged and drop positions are shared between
 * the mouse code, which sets them, and DoDraw, which shows them.
 */
#include "platform/panes/cells/VListHeader.h"

#include "platform/panes/VLookHelper.h"
#include "platform/panes/cells/VFrameDragger.h"

#include <algorithm>
#include <cmath>

namespace ulmo {

namespace {

constexpr VColor kDropMarkColor = VColor::FromRGB(0x3875D7);

} // namespace

// Drags an item's edge: the width follows the pointer from where the press was, within the
// item's limits, so that past a limit it grows again only once the pointer is back.
class VListHeader::EdgeDragger : public VFrameDragger {
public:
	EdgeDragger(VListHeader& inHeader, sLONG inID)
		: VFrameDragger(&inHeader)
		, fHeader(inHeader)
		, fID(inID)
	{}

protected:
	bool DoStart(const VMouseEvent& inEvent) override
	{
		const VListHeaderItem* item = fHeader.GetItemByID(fID);
		if (!item)
			return false;
		fStartX = inEvent.fWhere.fX;
		fStartWidth = item->fWidth;
		return true;
	}
	void DoMove(const VMouseEvent& inEvent) override
	{
		// Looked up again on each move, since the owner is called during the drag and a change to
		// the items can leave an earlier pointer dangling. If the item is gone, the drag is
		// cancelled.
		const VListHeaderItem* item = fHeader.GetItemByID(fID);
		if (!item)
			return Cancel();
		// Measured from the press rather than from the last move, so rounding doesn't add up. With
		// a start width of 100, a press at x 98 and the pointer at 110.6, the sum is 112.6 and the
		// width becomes 112.
		const double width = std::clamp(std::trunc(fStartWidth + inEvent.fWhere.fX - fStartX), item->fMinWidth, item->fMaxWidth);
		if (width == item->fWidth)
			return;
		fHeader.SetItemWidth(fID, width);
		// SetItemWidth only stores the width, so the redraw has to be asked for here.
		fHeader.Redraw();
		if (fHeader.fOwner)
			fHeader.fOwner->ListHeaderItemResized(fHeader, fHeader.GetItemPosition(fID), width);
	}

private:
	VListHeader& fHeader;
	sLONG fID;
	double fStartX = 0;
	double fStartWidth = 0;
};

// Drags a movable item: once the pointer went kMoveThreshold away, the item follows it and
// lands where it is released; a press that never went that far is a click.
class VListHeader::ItemDragger : public VFrameDragger {
public:
	ItemDragger(VListHeader& inHeader, sLONG inPosition)
		: VFrameDragger(&inHeader)
		, fHeader(inHeader)
		, fPosition(inPosition)
	{}
	bool HasMoved() const { return fMoving; }

protected:
	bool DoStart(const VMouseEvent& inEvent) override
	{
		fStartX = inEvent.fWhere.fX;
		return true;
	}
	void DoMove(const VMouseEvent& inEvent) override
	{
		// Only horizontal distance counts. Once the drag has begun, fMoving stays set, so coming
		// back near the press still moves the mark and doesn't turn the drag into a click.
		if (!fMoving && std::fabs(inEvent.fWhere.fX - fStartX) < kMoveThreshold)
			return;
		fMoving = true;
		fHeader.SetDrag(fPosition, fHeader.FindDropPosition(inEvent.fWhere.fX));
	}
	void DoComplete(const VMouseEvent&) override
	{
		// Read before SetDrag clears it. The clearing comes ahead of the checks so that the mark
		// also goes away when the drag is cancelled or refused.
		const sLONG target = fHeader.fDropTarget;
		fHeader.SetDrag(0, 0);
		if (!fMoving || IsCancelled() || target == fPosition || target == 0)
			return;
		if (fHeader.fOwner && !fHeader.fOwner->ListHeaderCanMoveItem(fHeader, fPosition, target))
			return;
		(void)fHeader.MoveItem(fPosition, target);
		if (fHeader.fOwner)
			fHeader.fOwner->ListHeaderItemMoved(fHeader, fPosition, target);
	}

private:
	VListHeader& fHeader;
	sLONG fPosition;
	double fStartX = 0;
	bool fMoving = false;
};

sLONG VListHeader::AppendItem(const VString& inTitle, double inWidth, bool inResizable, bool inMovable)
{
	return InsertItem(GetItemCount() + 1, inTitle, inWidth, inResizable, inMovable);
}

sLONG VListHeader::InsertItem(sLONG inPosition, const VString& inTitle, double inWidth, bool inResizable, bool inMovable)
{
	VListHeaderItem item;
	// Identifiers start at 1 and go on counting after removals, so an old one doesn't come to mean
	// a newer item.
	item.fID = fNextID++;
	item.fTitle = inTitle;
	item.fWidth = std::clamp(inWidth, item.fMinWidth, item.fMaxWidth);
	item.fResizable = inResizable;
	item.fMovable = inMovable;
	// With 3 items, position 9 is held to 4 and gives index 3, the end of the vector; position 0
	// is held to 1 and gives index 0.
	const size_t at = size_t(std::clamp<sLONG>(inPosition, 1, GetItemCount() + 1) - 1);
	fItems.insert(fItems.begin() + std::ptrdiff_t(at), item);
	return item.fID;
}

bool VListHeader::RemoveItemByID(sLONG inID)
{
	const sLONG position = GetItemPosition(inID);
	if (position == 0)
		return false;
	fItems.erase(fItems.begin() + (position - 1));
	// The items after the removed one have shifted, so the stored position could name another
	// item. The next mouse move sets it again.
	fHovered = 0;
	return true;
}

void VListHeader::RemoveAllItems()
{
	fItems.clear();
	fHovered = 0;
}

bool VListHeader::MoveItem(sLONG inFrom, sLONG inTo)
{
	if (inFrom < 1 || inFrom > GetItemCount() || inTo < 1 || inTo > GetItemCount())
		return false;
	const VListHeaderItem item = fItems[size_t(inFrom - 1)];
	fItems.erase(fItems.begin() + (inFrom - 1));
	// inTo is the position in the finished row, so it needs no adjustment after the erase. Moving
	// 1 to 3 in A B C D leaves B C D, then gives B C A D; moving 4 to 2 gives A D B C.
	fItems.insert(fItems.begin() + (inTo - 1), item);
	return true;
}

sLONG VListHeader::GetItemPosition(sLONG inID) const
{
	for (size_t i = 0; i < fItems.size(); ++i)
		if (fItems[i].fID == inID)
			return sLONG(i + 1);
	return 0;
}

// The pointer goes into the vector, so it holds only until items are inserted, removed or moved.
const VListHeaderItem* VListHeader::GetItem(sLONG inPosition) const { return inPosition >= 1 && inPosition <= GetItemCount() ? &fItems[size_t(inPosition - 1)] : nullptr; }

VListHeaderItem* VListHeader::FindItem(sLONG inID)
{
	const sLONG position = GetItemPosition(inID);
	return position ? &fItems[size_t(position - 1)] : nullptr;
}

void VListHeader::SetItemTitle(sLONG inID, const VString& inTitle)
{
	if (VListHeaderItem* item = FindItem(inID))
		item->fTitle = inTitle;
}

void VListHeader::SetItemWidth(sLONG inID, double inWidth)
{
	if (VListHeaderItem* item = FindItem(inID))
		item->fWidth = std::clamp(inWidth, item->fMinWidth, item->fMaxWidth);
}

void VListHeader::SetLimits(sLONG inID, double inMin, double inMax)
{
	VListHeaderItem* item = FindItem(inID);
	if (!item)
		return;
	// The order matters: the maximum is held against the new minimum, and the width against both,
	// as std::clamp needs a low bound no greater than the high one. Limits of 50 and 20 become 50
	// and 50.
	item->fMinWidth = std::max(0.0, inMin);
	item->fMaxWidth = std::max(item->fMinWidth, inMax);
	item->fWidth = std::clamp(item->fWidth, item->fMinWidth, item->fMaxWidth);
}

void VListHeader::SetItemVisible(sLONG inID, bool inVisible)
{
	if (VListHeaderItem* item = FindItem(inID))
		item->fVisible = inVisible;
}

void VListHeader::SetItemsVisible(bool inVisible)
{
	for (VListHeaderItem& item : fItems)
		item.fVisible = inVisible;
}

void VListHeader::SetItemResizable(sLONG inID, bool inResizable)
{
	if (VListHeaderItem* item = FindItem(inID))
		item->fResizable = inResizable;
}

void VListHeader::SetItemMovable(sLONG inID, bool inMovable)
{
	if (VListHeaderItem* item = FindItem(inID))
		item->fMovable = inMovable;
}

void VListHeader::SetItemSortIndicator(sLONG inID, sLONG inIndicator)
{
	if (VListHeaderItem* item = FindItem(inID))
		item->fSortIndicator = inIndicator;
}

// --- Geometry

VRect VListHeader::GetItemRect(sLONG inPosition) const
{
	const VListHeaderItem* target = GetItem(inPosition);
	if (!target || !target->fVisible)
		return {};
	double left = 0;
	for (const VListHeaderItem& item : fItems) {
		if (&item == target)
			return VRect::FromSize(left, 0, item.fWidth, GetHeight());
		if (item.fVisible)
			left += item.fWidth;
	}
	return {};
}

double VListHeader::GetItemsWidth() const
{
	double width = 0;
	for (const VListHeaderItem& item : fItems)
		if (item.fVisible)
			width += item.fWidth;
	return width;
}

// An item owns its left edge but not its right one. With widths 100 and 80, x 99.9 gives 1, x 100
// gives 2 and x 180 gives 0.
sLONG VListHeader::FindItemAt(double inX) const
{
	if (inX < 0)
		return 0;
	double left = 0;
	for (size_t i = 0; i < fItems.size(); ++i) {
		if (!fItems[i].fVisible || fItems[i].fWidth <= 0)
			continue;
		left += fItems[i].fWidth;
		if (inX < left)
			return sLONG(i + 1);
	}
	return 0;
}

sLONG VListHeader::FindEdgeAt(double inX) const
{
	double right = 0;
	for (size_t i = 0; i < fItems.size(); ++i) {
		if (!fItems[i].fVisible)
			continue;
		right += fItems[i].fWidth;
		// With widths 100 and 80, x from 97 to 103 gives item 1 and x 104 gives 0. Where the
		// ranges of two edges overlap, the left item wins.
		if (inX >= right - kEdgeSlop && inX <= right + kEdgeSlop)
			return sLONG(i + 1);
		// Short of this edge's range, x can't reach those further right either.
		if (inX < right)
			return 0;
	}
	return 0;
}

sLONG VListHeader::FindDropPosition(double inX) const
{
	if (const sLONG position = FindItemAt(std::max(0.0, inX)))
		return position;
	// Past the right end, the last visible item is the target; 0 is left only when nothing is
	// visible.
	for (sLONG position = GetItemCount(); position >= 1; --position)
		if (fItems[size_t(position - 1)].fVisible)
			return position;
	return 0;
}

// --- Drawing

void VListHeader::SetDrag(sLONG inDragged, sLONG inTarget)
{
	// Moves that stay over the same target cost no redraw.
	if (inDragged == fDragged && inTarget == fDropTarget)
		return;
	fDragged = inDragged;
	fDropTarget = inTarget;
	Redraw();
}

void VListHeader::DoDraw()
{
	for (sLONG position = 1; position <= GetItemCount(); ++position) {
		const VRect rect = GetItemRect(position);
		if (rect.IsEmpty())
			continue;
		if (!fOwner || !fOwner->DrawListHeaderItem(*this, position, rect))
			DrawItem(fItems[size_t(position - 1)], rect, position == fHovered);
	}
	if (fDragged == 0 || fDropTarget == 0 || fDropTarget == fDragged)
		return;
	// The edge the dragged item would land at: before the target moving left, after it
	// moving right.
	const VRect target = GetItemRect(fDropTarget);
	// The mark is 2 wide and stays inside the target. With three items of 100, dragging 1 onto 3
	// marks 298 to 300, and dragging 3 onto 1 marks 0 to 2.
	const double x = fDropTarget < fDragged ? target.fLeft : target.fRight - 2;
	SetFillColor(kDropMarkColor);
	FillRect(VRect::FromSize(x, 0, 2, GetHeight()));
}

void VListHeader::DrawItem(const VListHeaderItem& inItem, const VRect& inRect, bool inHovered)
{
	VLookHelper::DrawListHeader(*this, inRect, inHovered ? 2 : 0);
	const VRect title = VLookHelper::DrawSortIndicator(*this, inRect, inItem.fSortIndicator);
	if (!inItem.fTitle.IsEmpty())
		DrawTextBox(inItem.fTitle, kAlignCenter, 1, title, 0);
}

// --- Mouse

void VListHeader::DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint)
{
	if (fOwner && fOwner->ListHeaderPreMouseDown(*this, inEvent, inPoint))
		return;
	// Edges go before items because their range overlaps the items on both sides. An edge that
	// can't be resized falls through and counts as a press on the item under x.
	if (const VListHeaderItem* edge = GetItem(FindEdgeAt(inPoint.fX)); edge && edge->fResizable) {
		EdgeDragger dragger(*this, edge->fID);
		(void)dragger.Run(inEvent);
		return;
	}
	const sLONG position = FindItemAt(inPoint.fX);
	const VListHeaderItem* item = GetItem(position);
	if (item && item->fMovable && GetItemCount() > 1) {
		ItemDragger dragger(*this, position);
		// Run returns only once the drag is over, so a click on a movable item reaches the owner
		// after the release. A move that was cancelled or refused still counts as moved and gives
		// no click.
		if (dragger.Run(inEvent) && dragger.HasMoved())
			return;
	}
	if (fOwner)
		fOwner->ListHeaderItemClicked(*this, position, inEvent, inPoint);
}

void VListHeader::DoMouseMoved(const VMouseEvent& inEvent, const VPoint& inPoint)
{
	const sLONG hovered = FindItemAt(inPoint.fX);
	if (hovered != fHovered) {
		fHovered = hovered;
		Redraw();
	}
	if (fOwner)
		fOwner->ListHeaderMouseMoved(*this, inEvent, inPoint);
}

void VListHeader::DoMouseLeave()
{
	if (fHovered != 0) {
		fHovered = 0;
		Redraw();
	}
	if (fOwner)
		fOwner->ListHeaderMouseLeft(*this);
}

} // namespace ulmo
