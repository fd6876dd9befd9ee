/*
 * Gathers the rectangles an edit touches into one union and invalidates the window over it.
 * AddRect orders, offsets and grows each rectangle before joining it to fArea, and InvalidateView
 * grows the union again. Nothing here empties the area, so further rectangles keep extending it.
 */
#include "forms/layout/VLayoutDirtyArea.h"

#include "forms/layout/LayoutObject.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The knobs' margin around a changed rectangle, and what the view's invalidation adds.
constexpr int32_t kDirtyKnobMargin = 5;
// Added to the knobs' margin, this makes the invalidated area reach 21 past the object on each
// side, unless clamped.
constexpr int32_t kDirtyViewMargin = 16;

// Sums are made in 32 bits and saturate: 32765 + 5 gives 32767, where a plain cast would wrap to a
// negative edge.
int16_t Clamp16(int32_t inValue) { return int16_t(std::clamp<int32_t>(inValue, INT16_MIN, INT16_MAX)); }

MacRect Grown(const MacRect& inRect, int32_t inBy)
{
	return { Clamp16(inRect.fTop - inBy), Clamp16(inRect.fLeft - inBy), Clamp16(inRect.fBottom + inBy), Clamp16(inRect.fRight + inBy) };
}

} // namespace

void VLayoutDirtyArea::AddObject(const LayoutObject* inObject)
{
	AddRect(inObject ? inObject->GetRect() : MacRect{});
}

void VLayoutDirtyArea::AddRect(const MacRect& inRect)
{
	// Reversed edges are put in order first, because growing and joining assume top <= bottom and
	// left <= right.
	MacRect rect{ std::min(inRect.fTop, inRect.fBottom), std::min(inRect.fLeft, inRect.fRight), std::max(inRect.fTop, inRect.fBottom), std::max(inRect.fLeft, inRect.fRight) };
	rect = { Clamp16(rect.fTop + fOffsetV), Clamp16(rect.fLeft + fOffsetH), Clamp16(rect.fBottom + fOffsetV), Clamp16(rect.fRight + fOffsetH) };
	rect = Grown(rect, kDirtyKnobMargin);
	// The first rectangle replaces fArea, as joining it would stretch the area to the default
	// rectangle.
	if (!fHasArea) {
		fArea = rect;
		fHasArea = true;
		return;
	}
	fArea = { std::min(fArea.fTop, rect.fTop), std::min(fArea.fLeft, rect.fLeft), std::max(fArea.fBottom, rect.fBottom), std::max(fArea.fRight, rect.fRight) };
}

void VLayoutDirtyArea::InvalidateView() const
{
	if (!fHasArea || !fView || !VWindowMgr::Get().IsWindow(fView))
		return;
	const MacRect area = Grown(fArea, kDirtyViewMargin);
	fView->Invalidate(VRegion(VRect{ double(area.fLeft), double(area.fTop), double(area.fRight), double(area.fBottom) }));
}
