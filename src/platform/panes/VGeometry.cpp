/*
 * Keeps a region as a list of rectangles, from which the containment, clipping and bounds calls
 * are answered. Everything enters through Add for a single rectangle, which drops empty and
 * redundant ones.
 */
#include "platform/panes/VGeometry.h"

namespace ulmo {

void VRegion::Add(const VRect& inRect)
{
	if (inRect.IsEmpty())
		return;
	// A rectangle inside one already held adds nothing; ones inside the new one go.
	for (const VRect& held : fRects) {
		if (held.Intersection(inRect) == inRect)
			return;
	}
	// With (0, 0, 10, 10) held, adding (0, 0, 20, 20) replaces it. Rectangles that only partly
	// overlap both stay, so their areas must not be summed.
	std::erase_if(fRects, [&](const VRect& held) { return inRect.Intersection(held) == held; });
	fRects.push_back(inRect);
}

void VRegion::Add(const VRegion& inRegion)
{
	for (const VRect& rect : inRegion.fRects)
		Add(rect);
}

VRegion VRegion::Intersection(const VRect& inRect) const
{
	VRegion result;
	// Add drops the empty pieces of rectangles that miss inRect.
	for (const VRect& held : fRects)
		result.Add(held.Intersection(inRect));
	return result;
}

bool VRegion::Contains(const VPoint& inPoint) const
{
	return std::any_of(fRects.begin(), fRects.end(), [&](const VRect& held) { return held.Contains(inPoint); });
}

VRect VRegion::GetBounds() const
{
	if (fRects.empty())
		return {};
	VRect bounds = fRects.front();
	for (const VRect& held : fRects) {
		bounds.fLeft = std::min(bounds.fLeft, held.fLeft);
		bounds.fTop = std::min(bounds.fTop, held.fTop);
		bounds.fRight = std::max(bounds.fRight, held.fRight);
		bounds.fBottom = std::max(bounds.fBottom, held.fBottom);
	}
	return bounds;
}

} // namespace ulmo
