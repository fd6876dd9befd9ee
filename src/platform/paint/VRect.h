#pragma once

// Points and rectangles of drawing and of the window server, in pixels (a point at 72 dpi).
// Global (screen) coordinates unless said otherwise.

#include <algorithm>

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

	static VRect FromSize(double inLeft, double inTop, double inWidth, double inHeight) { return { inLeft, inTop, inLeft + inWidth, inTop + inHeight }; }
	double GetWidth() const { return fRight - fLeft; }
	double GetHeight() const { return fBottom - fTop; }
	bool IsEmpty() const { return fRight <= fLeft || fBottom <= fTop; }
	// The right and bottom edges are outside.
	bool Contains(const VPoint& inPoint) const { return inPoint.fX >= fLeft && inPoint.fX < fRight && inPoint.fY >= fTop && inPoint.fY < fBottom; }
	VRect Intersection(const VRect& inOther) const
	{
		return { std::max(fLeft, inOther.fLeft), std::max(fTop, inOther.fTop), std::min(fRight, inOther.fRight), std::min(fBottom, inOther.fBottom) };
	}
	VRect Offset(double inX, double inY) const { return { fLeft + inX, fTop + inY, fRight + inX, fBottom + inY }; }
	VRect Inset(double inX, double inY) const { return { fLeft + inX, fTop + inY, fRight - inX, fBottom - inY }; }
	bool operator==(const VRect&) const = default;
};

} // namespace ulmo
