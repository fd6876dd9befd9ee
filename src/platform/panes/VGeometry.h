#pragma once

// Points, rectangles and regions of the window server, in global (screen) coordinates unless
// said otherwise. A region is the union of its rectangles; it is kept as a list, which is
// enough for update bookkeeping (no drawing clips through it yet).

#include <algorithm>
#include <vector>

namespace ulmo {

struct VPoint {
	double fX = 0;
	double fY = 0;
	bool operator==(const VPoint&) const = default;
};

struct VRect {
	double fLeft = 0;
	double fTop = 0;
	double fRight = 0;
	double fBottom = 0;

	bool IsEmpty() const { return fRight <= fLeft || fBottom <= fTop; }
	// The right and bottom edges are outside.
	bool Contains(const VPoint& inPoint) const { return inPoint.fX >= fLeft && inPoint.fX < fRight && inPoint.fY >= fTop && inPoint.fY < fBottom; }
	VRect Intersection(const VRect& inOther) const
	{
		return { std::max(fLeft, inOther.fLeft), std::max(fTop, inOther.fTop), std::min(fRight, inOther.fRight), std::min(fBottom, inOther.fBottom) };
	}
	bool operator==(const VRect&) const = default;
};

class VRegion {
public:
	VRegion() = default;
	explicit VRegion(const VRect& inRect) { Add(inRect); }

	bool IsEmpty() const { return fRects.empty(); }
	void Clear() { fRects.clear(); }
	// Empty rectangles add nothing.
	void Add(const VRect& inRect);
	void Add(const VRegion& inRegion);
	// The part of the region inside the rectangle.
	VRegion Intersection(const VRect& inRect) const;
	bool Contains(const VPoint& inPoint) const;
	// The smallest rectangle holding the region; empty for an empty region.
	VRect GetBounds() const;
	const std::vector<VRect>& GetRects() const { return fRects; }

private:
	std::vector<VRect> fRects;
};

} // namespace ulmo
