/*
 * Changes the rectangles of form objects, on request for those a pointer or name designates, and
 * as a consequence when a form grows at a position or a list box grows. Requests go from
 * MoveObjectsByReference to MoveResizeObject for each match. Growth at a position goes through
 * ApplyGrowth, which serves both axes and decides from sizing modes and neighbours what moves or
 * stretches. GrowListBox limits its amount first, lets PushObjectsAfter shift the other objects
 * and sets the list box's own rectangle last. Edges are 16-bit, so sums are taken in 32 bits and
 * held to the range when stored.
 */
#include "forms/context/FormObjectMoves.h"

#include "forms/context/VFormContext.h"
#include "forms/context/VFormScroller.h"
#include "forms/editors/VFormObjectSliderTracker.h"
#include "forms/objects/FormObjectKinds.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// edge.
int16_t HoldToShort(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, -32768, 32767)); }

uint8_t DirectionOf(const MacRect& inRect)
{
	// Equal edges set no bit, so a purely horizontal or vertical line counts as running left to
	// right and top to bottom.
	return uint8_t((inRect.fRight < inRect.fLeft ? kLineRightToLeft : 0) | (inRect.fBottom < inRect.fTop ? kLineBottomToTop : 0));
}

} // namespace

// Hidden objects are passed on too; the flag given to the callback tells whether the object is
// shown. A null context calls nothing.
void ForEachMatchingFormObject(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, const std::function<void(VFormObject&, bool, const VFormObjectRef&)>& inCallback)
{
	if (!inContext)
		return;
	VRefPtr<VFormObjectRef> reference(inPointer ? new VFormObjectRef(inPointer, inName, inContext->GetLanguageContext()) : new VFormObjectRef(inName, false), false);
	for (VFormObject* object : inContext->GetAllObjects())
		if (object->MatchesRef(*reference))
			inCallback(*object, object->IsShown(), *reference);
}

VFormObject* FindFirstDesignatedFormObject(VFormContext* inContext, const VFormObjectRef& inReference)
{
	if (!inContext)
		return nullptr;
	for (VFormObject* object : inContext->GetAllObjects())
		if (object->MatchesRef(inReference))
			return object;
	return nullptr;
}

// True only when the object really has the new rectangle afterwards; an unchanged rectangle
// answers false. An absolute request replaces the rectangle, a relative one adds its moves and
// size changes to the old one.
bool MoveResizeObject(VFormObject& ioObject, const FormGeometryRequest& inRequest, bool inAbsolute)
{
	const MacRect old = ioObject.GetRect();
	ObjectDescriptionRecord* record = ioObject.GetRecord();
	const bool line = ioObject.GetKind() == kRecordKindLine && record;
	MacRect rect = old;
	if (inAbsolute) {
		rect = inRequest.fRect;
		if (line)
			record->fLineDirection = uint8_t((record->fLineDirection & ~(kLineRightToLeft | kLineBottomToTop | kLineReadBottomLeft)) | DirectionOf(rect));
	} else if (!line) {
		rect.fTop = HoldToShort(int32_t(old.fTop) + inRequest.fVerticalMove);
		// The far edge takes the move as well as the size change: 10 to 30, moved by 5 and grown
		// by 10, becomes 15 to 45.
		rect.fBottom = HoldToShort(int32_t(old.fBottom) + inRequest.fVerticalMove + inRequest.fHeightChange);
		rect.fLeft = HoldToShort(int32_t(old.fLeft) + inRequest.fHorizontalMove);
		rect.fRight = HoldToShort(int32_t(old.fRight) + inRequest.fHorizontalMove + inRequest.fWidthChange);
	} else {
		// The line starts at the corner its direction bits name and ends at the other one.
		const bool rightToLeft = IsLineRightToLeft(record->fLineDirection);
		const bool bottomToTop = IsLineBottomToTop(record->fLineDirection);
		// Working from start to end lets a size change carry the end past the start. A
		// right-to-left line between 10 and 50 starts at 50 and ends at 10; a width change of 60
		// puts its end at 70, so it now lies between 50 and 70 and runs left to right.
		int32_t startX = rightToLeft ? old.fRight : old.fLeft;
		int32_t endX = rightToLeft ? old.fLeft : old.fRight;
		int32_t startY = bottomToTop ? old.fBottom : old.fTop;
		int32_t endY = bottomToTop ? old.fTop : old.fBottom;
		startX += inRequest.fHorizontalMove;
		startY += inRequest.fVerticalMove;
		endX += inRequest.fHorizontalMove + inRequest.fWidthChange;
		endY += inRequest.fVerticalMove + inRequest.fHeightChange;
		rect = { HoldToShort(startY), HoldToShort(startX), HoldToShort(endY), HoldToShort(endX) };
		record->fLineDirection = uint8_t((record->fLineDirection & ~(kLineRightToLeft | kLineBottomToTop | kLineReadBottomLeft)) | DirectionOf(rect));
	}
	// The edges are put in order only now, because the direction bits above are read from the
	// unordered rectangle and sorting loses which corner the line starts at.
	if (rect.fRight < rect.fLeft)
		std::swap(rect.fLeft, rect.fRight);
	if (rect.fBottom < rect.fTop)
		std::swap(rect.fTop, rect.fBottom);
	if (rect == old)
		return false;
	ioObject.SetQDRect(rect);
	// Read back because the object may not have taken the rectangle as given.
	return ioObject.GetRect() == rect;
}

bool MoveObjectsByReference(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, const FormGeometryRequest& inRequest, bool inAbsolute)
{
	bool changed = false;
	ForEachMatchingFormObject(inContext, inPointer, inName, [&](VFormObject& ioObject, bool, const VFormObjectRef&) {
		// The call must stay on the right of |= and not behind a ||, which would stop moving
		// objects after the first change.
		changed |= MoveResizeObject(ioObject, inRequest, inAbsolute);
	});
	// Marked once after all the moves, and not at all when nothing changed.
	if (changed && inContext)
		inContext->MarkExtentChanged();
	return changed;
}

// Besides the splitter kind, a button whose action is "automaticSplitter" counts. The orientation
// is written only for a splitter, so callers set their variable beforehand; taller than wide is
// vertical, and a square is not.
bool IsSplitterObject(const VFormObject& inObject, bool* outVertical)
{
	if (inObject.GetKind() != kRecordKindVariable)
		return false;
	bool splitter = inObject.IsKind(FormObjectKind::kSplitter);
	if (!splitter && IsButtonKind(inObject.GetVariableKind()))
		splitter = inObject.GetAction() == "automaticSplitter";
	if (splitter && outVertical) {
		const MacRect rect = inObject.GetRect();
		*outVertical = (rect.fRight - rect.fLeft) < (rect.fBottom - rect.fTop);
	}
	return splitter;
}

// 1 lets the object move with the growth, 2 lets it stretch, 0 is neither. When both bits are set,
// moving wins.
int32_t GetHorizontalSizingMode(const VFormObject& inObject)
{
	const uint8_t sizing = inObject.GetSizing();
	return (sizing & 0x01) ? 1 : (sizing & 0x02) ? 2 : 0;
}

int32_t GetVerticalSizingMode(const VFormObject& inObject)
{
	const uint8_t sizing = inObject.GetSizing();
	return (sizing & 0x04) ? 1 : (sizing & 0x08) ? 2 : 0;
}

namespace {

// One axis of a rectangle: the low and high edges on the growing axis, the span across it.
struct AxisRect {
	int32_t fLow, fHigh, fAcrossLow, fAcrossHigh;
};

AxisRect OnAxis(const MacRect& inRect, bool inHorizontal)
{
	return inHorizontal ? AxisRect{ inRect.fLeft, inRect.fRight, inRect.fTop, inRect.fBottom } : AxisRect{ inRect.fTop, inRect.fBottom, inRect.fLeft, inRect.fRight };
}

// The sizing mode of the axis; a splitter lying across the growth counts as neither.
int32_t ModeOnAxis(const VFormObject& inObject, bool inHorizontal)
{
	bool vertical = false;
	// A vertical splitter under horizontal growth, or a horizontal one under vertical growth, gets
	// mode 0, and so does not block other objects in IsBandBlocked either.
	if (IsSplitterObject(inObject, &vertical) && vertical == inHorizontal)
		return 0;
	return inHorizontal ? GetHorizontalSizingMode(inObject) : GetVerticalSizingMode(inObject);
}

// Whether another object that follows the growth on this axis lies in the band [inLow, inHigh)
// across [inAcrossLow, inAcrossHigh).
bool IsBandBlocked(const std::vector<VFormObject*>& inObjects, const VFormObject* inSelf, bool inHorizontal, int32_t inLow, int32_t inHigh, int32_t inAcrossLow, int32_t inAcrossHigh)
{
	// An object that ends exactly at the position leaves an empty band, which nothing can block.
	if (inHigh <= inLow)
		return false;
	for (const VFormObject* other : inObjects) {
		if (other == inSelf || ModeOnAxis(*other, inHorizontal) == 0)
			continue;
		const AxisRect r = OnAxis(other->GetRect(), inHorizontal);
		// Edges that only touch do not overlap: an object from 50 to 80 does not block a band from
		// 80 to 100.
		if (r.fLow < inHigh && r.fHigh > inLow && r.fAcrossLow < inAcrossHigh && r.fAcrossHigh > inAcrossLow)
			return true;
	}
	return false;
}

// Sorts each object of the page into one of three cases: ending at or before the position,
// starting after it, or spanning it. The new rectangles are gathered first and set in a second
// pass.
void ApplyGrowth(VFormContext& ioContext, bool inHorizontal, int32_t inPosition, int32_t inPage, int32_t inAmount, const VFormObjectFilter* inFilter)
{
	if (inAmount == 0)
		return;
	std::vector<VFormObject*> objects;
	if (inPage == ioContext.GetCurrentPage())
		objects = ioContext.GetCurrentObjects();
	else
		for (VFormObject* object : ioContext.GetAllObjects())
			if (object->GetPage() == inPage)
				objects.push_back(object);
	// A null filter and an empty function both let every object through. Objects filtered out here
	// neither change nor block the others.
	if (inFilter && *inFilter)
		std::erase_if(objects, [&](VFormObject* inObject) { return !(*inFilter)(*inObject); });
	// Every object is judged against the rectangles as they were before the growth.
	std::vector<MacRect> next;
	next.reserve(objects.size());
	for (VFormObject* object : objects) {
		const MacRect old = object->GetRect();
		const AxisRect r = OnAxis(old, inHorizontal);
		const int32_t mode = ModeOnAxis(*object, inHorizontal);
		int32_t low = r.fLow;
		int32_t high = r.fHigh;
		if (r.fHigh <= inPosition) {
			// With position 100 and amount 20, an object from 40 to 80 becomes 40 to 100 in mode 2
			// and 60 to 100 in mode 1. Either needs a clear way from its far edge to the position;
			// moving also needs the band over its own length clear.
			if (mode != 0 && !IsBandBlocked(objects, object, inHorizontal, r.fHigh, inPosition, r.fAcrossLow, r.fAcrossHigh)) {
				if (mode == 2)
					high += inAmount;
				else if (!IsBandBlocked(objects, object, inHorizontal, r.fLow, inPosition, r.fAcrossLow, r.fAcrossHigh)) {
					low += inAmount;
					high += inAmount;
				}
			}
		} else if (r.fLow > inPosition) {
			// The object's own mode plays no part here. With position 100 and amount 20, one from
			// 130 to 150 goes to 150 to 170, unless another object of mode 1 or 2 overlaps the
			// band from 101 to 150 within its span.
			if (!IsBandBlocked(objects, object, inHorizontal, inPosition + 1, r.fLow, r.fAcrossLow, r.fAcrossHigh)
				&& !IsBandBlocked(objects, object, inHorizontal, inPosition + 1, r.fHigh, r.fAcrossLow, r.fAcrossHigh)) {
				low += inAmount;
				high += inAmount;
			}
		} else if (r.fLow < inPosition && inPosition + 1 < r.fHigh && r.fLow >= -32000 && r.fHigh <= 32000) {
			// The far edge moves in each mode, so 40 to 160 becomes 40 to 180 for position 100 and
			// amount 20. In mode 1 the near edge follows if its way is clear, giving 60 to 180.
			if (mode == 1 && !IsBandBlocked(objects, object, inHorizontal, r.fLow, inPosition, r.fAcrossLow, r.fAcrossHigh))
				low += inAmount;
			high += inAmount;
		}
		MacRect rect = old;
		if (inHorizontal) {
			rect.fLeft = HoldToShort(low);
			rect.fRight = HoldToShort(high);
		} else {
			rect.fTop = HoldToShort(low);
			rect.fBottom = HoldToShort(high);
		}
		next.push_back(rect);
	}
	for (size_t i = 0; i < objects.size(); ++i)
		if (!(next[i] == objects[i]->GetRect()))
			objects[i]->SetQDRect(next[i]);
}

} // namespace

void VFormContext::ApplyHorizontalGrowth(int32_t inX, int32_t inPage, int32_t inAmount, const VFormObjectFilter* inFilter, int32_t)
{
	ApplyGrowth(*this, true, inX, inPage, inAmount, inFilter);
}

// No filter is passed, so all objects of the page are considered and may block one another.
void VFormContext::ApplyVerticalGrowth(int32_t inY, int32_t inPage, int32_t inAmount, int32_t) { ApplyGrowth(*this, false, inY, inPage, inAmount, nullptr); }

namespace {

// The band of an object from the position on along the axis: its whole rectangle across.
MacRect BandFrom(const MacRect& inRect, bool inHorizontal, int32_t inPosition)
{
	MacRect band = inRect;
	if (inHorizontal) {
		// A position past the far edge gives an empty band there, not an inverted one: 10 to 50
		// from 80 on is 80 to 80.
		band.fLeft = HoldToShort(std::max<int32_t>(inRect.fLeft, inPosition));
		band.fRight = std::max(band.fLeft, inRect.fRight);
	} else {
		band.fTop = HoldToShort(std::max<int32_t>(inRect.fTop, inPosition));
		band.fBottom = std::max(band.fTop, inRect.fBottom);
	}
	return band;
}

MacRect MovedOnAxis(const MacRect& inRect, bool inHorizontal, int32_t inAmount)
{
	MacRect rect = inRect;
	if (inHorizontal) {
		// Each edge is held on its own, so a rectangle pushed against the limit narrows: 32700 to
		// 32760 moved by 50 becomes 32750 to 32767.
		rect.fLeft = HoldToShort(rect.fLeft + inAmount);
		rect.fRight = HoldToShort(rect.fRight + inAmount);
	} else {
		rect.fTop = HoldToShort(rect.fTop + inAmount);
		rect.fBottom = HoldToShort(rect.fBottom + inAmount);
	}
	return rect;
}

bool LiesInside(const MacRect& inRect, const MacRect& inBand)
{
	// Shared edges count as inside, so a rectangle equal to the band passes.
	return inRect.fLeft >= inBand.fLeft && inRect.fRight <= inBand.fRight && inRect.fTop >= inBand.fTop && inRect.fBottom <= inBand.fBottom;
}

} // namespace

void VFormContext::ShiftObjectsOfPages(VFormObject* inListBox, bool inHorizontalAxis, int32_t inPosition, int32_t inAmount, bool inMoveBefore, bool inMoveAfter)
{
	if (!inListBox || inAmount == 0)
		return;
	// Taken once before anything moves, so that all objects are compared with the same band.
	const MacRect band = BandFrom(inListBox->GetRect(), inHorizontalAxis, inPosition);
	// The request to move objects before takes effect only when the object passed as the list box
	// is itself a splitter.
	const bool before = inMoveBefore && IsSplitterObject(*inListBox, nullptr);
	auto shift = [&](VFormObject& ioObject, int32_t inPage) {
		if (inHorizontalAxis)
			MoveObjectWithSplitterHorizontal(this, inListBox, band, ioObject, inPage, inAmount, true, before, inMoveAfter, 3);
		else
			MoveObjectWithSplitterVertical(this, inListBox, band, ioObject, inPage, inAmount, true, before, inMoveAfter, 3);
	};
	const int32_t current = GetCurrentPage();
	for (VFormObject* object : GetCurrentObjects())
		shift(*object, current);
	if (inListBox->GetPage() == 0)
		return;
	for (VFormObject* object : GetAllObjects())
		if (object->GetPage() != 0 && object->GetPage() != current)
			shift(*object, object->GetPage());
}

void VFormContext::PushObjectsAfter(int32_t inLimit, VFormObject* inListBox, bool inHorizontalAxis, int32_t inPosition, int32_t inAmount)
{
	if (!inListBox)
		return;
	const MacRect rect = inListBox->GetRect();
	const int32_t farEdge = inHorizontalAxis ? rect.fRight : rect.fBottom;
	// Growth stops at the limit and does not turn into shrinking. A far edge at 180 with limit 200
	// cuts 50 to 20; one already at 210 gives 0. A negative amount is not cut.
	if (inAmount > 0 && farEdge + inAmount > inLimit)
		inAmount = std::max(0, inLimit - farEdge);
	if (inAmount == 0)
		return;
	const MacRect band = BandFrom(rect, inHorizontalAxis, inPosition);
	// Growth passes the after flag here and the before flag in the last call; shrinking does the
	// reverse.
	ShiftObjectsOfPages(inListBox, inHorizontalAxis, inPosition, inAmount, inAmount < 0, inAmount > 0);
	// Takes objects lying wholly in the band as it was before the first shift, the list box itself
	// included when the position is at or before its near edge.
	for (VFormObject* object : GetCurrentObjects())
		if (LiesInside(object->GetRect(), band))
			object->SetQDRect(MovedOnAxis(object->GetRect(), inHorizontalAxis, inAmount));
	// The position is advanced by the amount, because the contents of the band have moved by then.
	ShiftObjectsOfPages(inListBox, inHorizontalAxis, inPosition + inAmount, inAmount, inAmount > 0, inAmount < 0);
	MarkExtentChanged();
	(void)UpdateExtent(false);
}

void VFormContext::GrowListBox(VFormObject* inListBox, int32_t inPosition, int32_t inAmount)
{
	if (!inListBox || inAmount == 0)
		return;
	const MacRect rect = inListBox->GetRect();
	// A list box taller than wide grows to the right, any other downwards, a square one included.
	const bool horizontal = (rect.fBottom - rect.fTop) > (rect.fRight - rect.fLeft);
	if (!horizontal && IsList())
		return;
	const int32_t room = GetFreeExtent(this, !horizontal);
	// The far edge stays within the room, the form frame when the form does not scroll, and
	// short of the first object after the list box that does not give way.
	int32_t before = 0;
	int32_t after = room;
	const int32_t nearEdge = horizontal ? rect.fLeft : rect.fTop;
	int32_t limit = room;
	if (room < 32000) {
		const MacRect frame = GetFormFrameRect();
		limit = std::min<int32_t>(limit, horizontal ? frame.fRight - frame.fLeft : frame.fBottom - frame.fTop);
	}
	const MacRect edge = BandFrom(rect, horizontal, inPosition);
	if (horizontal)
		GetSplitterRoomHorizontal(this, GetCurrentPage(), edge, inListBox, 1, room, before, after);
	else
		GetSplitterRoomVertical(this, GetCurrentPage(), edge, inListBox, 1, room, before, after);
	// Only the room after the list box limits the growth; the value started at the whole room.
	limit = std::min(limit, after);
	int32_t amount = inAmount;
	// Position 200, amount 80 and limit 250 leave 50.
	if (inPosition + amount > limit)
		amount = std::max(0, limit - inPosition);
	// Shrinking ends at the near edge: with that at 100 and position 200, an amount of -150
	// becomes -100, so the list box gets empty but not inverted.
	if (inPosition + amount < nearEdge)
		amount = nearEdge - inPosition;
	if (amount == 0)
		return;
	// Must run before the list box is resized, because it reads the far edge and the band from the
	// list box's current rectangle.
	PushObjectsAfter(limit, inListBox, horizontal, inPosition, amount);
	// Built from the rectangle read on entry, so a shift of the list box during the push does not
	// add to the result.
	MacRect grown = rect;
	if (horizontal)
		grown.fRight = HoldToShort(inPosition + amount);
	else
		grown.fBottom = HoldToShort(inPosition + amount);
	inListBox->SetQDRect(grown);
}

// Moves the target's edges attached to the pane edge named by the tag. A side value of 1 ties an
// edge to the pane edge on its own side, 0 to the opposite one, and other values leave it. When
// the left pane edge moves by 12, left side 1 with right side 0 shifts the target whole, while 1
// with 1 narrows it by 12.
void AdjustAttachedEdges(const FreeAreaPane& inPane, int32_t inTopSide, int32_t inBottomSide, int32_t inLeftSide, int32_t inRightSide, MacRect& ioTarget, uint8_t& ioMoved,
	int32_t inEdgeTag, int32_t inDelta)
{
	if (inDelta == 0)
		return;
	auto move = [&](int16_t& ioEdge, uint8_t inBit, bool inWanted) {
		// The bits are kept by the caller across calls, so an edge moves at most once until they
		// are cleared, even if several tags reach it.
		if (!inWanted || (ioMoved & inBit) != 0)
			return;
		ioEdge = HoldToShort(ioEdge + inDelta);
		ioMoved |= inBit;
	};
	// The first matching tag wins, in the order top, left, right, bottom, should two pane edges
	// share one.
	if (inEdgeTag == inPane.fTopTag) {
		move(ioTarget.fTop, kMovedTopEdge, inTopSide == 1);
		move(ioTarget.fBottom, kMovedBottomEdge, inBottomSide == 0);
	} else if (inEdgeTag == inPane.fLeftTag) {
		move(ioTarget.fLeft, kMovedLeftEdge, inLeftSide == 1);
		move(ioTarget.fRight, kMovedRightEdge, inRightSide == 0);
	} else if (inEdgeTag == inPane.fRightTag) {
		move(ioTarget.fLeft, kMovedLeftEdge, inLeftSide == 0);
		move(ioTarget.fRight, kMovedRightEdge, inRightSide == 1);
	} else if (inEdgeTag == inPane.fBottomTag) {
		move(ioTarget.fTop, kMovedTopEdge, inTopSide == 0);
		move(ioTarget.fBottom, kMovedBottomEdge, inBottomSide == 1);
	}
}
