/*
 * Does the integer arithmetic of bounding rectangles, and the angle and direction arithmetic of
 * arcs and lines. SetBounds, Union and Intersect store their result through the virtual
 * SetPosition and SetSize, so an override such as VLine::SetSize applies its own rule. Inset and
 * SetEmpty write the fields directly and bypass such overrides.
 */
#include "oldtoolkit/graphics/VShape.h"

#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace oldulmo {

VShape::VShape(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	: x(inX)
	, y(inY)
	, width(inWidth < 0 ? -inWidth : inWidth)
	, height(inHeight < 0 ? -inHeight : inHeight)
{}

void VShape::SetPosition(int32_t inX, int32_t inY)
{
	x = inX;
	y = inY;
}

void VShape::SetSize(int32_t inWidth, int32_t inHeight)
{
	width = inWidth;
	height = inHeight;
}

// With x 10 and width 5, columns 10 to 14 hit. A zero or negative size hits nothing.
bool VShape::HitTest(const VClic& inClic) const { return x <= inClic.x && inClic.x < x + width && y <= inClic.y && inClic.y < y + height; }

bool VShape::ContainsPoint(const VPoint& inPoint) const { return 0 <= inPoint.x && inPoint.x < width && 0 <= inPoint.y && inPoint.y < height; }

void VShape::Inset(int32_t inDX, int32_t inDY)
{
	// Width 10 inset by 3 leaves 4; inset by 6 it becomes -2, which IsEmpty reports as empty.
	x += inDX;
	width -= 2 * inDX;
	y += inDY;
	height -= 2 * inDY;
}

bool VShape::Intersects(const VShape& inOther) const
{
	// These comparisons include equality, unlike those in Intersect: spans 0 to 10 and 10 to 20
	// intersect here, yet Intersect leaves them empty.
	return x <= inOther.x + inOther.width && y <= inOther.y + inOther.height && x + width >= inOther.x && y + height >= inOther.y;
}

void VShape::SetEmpty() { x = y = width = height = 0; }

bool VShape::IsEmpty() const { return width <= 0 || height <= 0; }

void VShape::SetBounds(const VShape& inOther)
{
	SetPosition(inOther.x, inOther.y);
	SetSize(inOther.width, inOther.height);
}

VShape& VShape::Union(const VShape& inOther)
{
	// The edges are all computed before SetPosition changes x and y. Joining (50, 50, 10, 10) with
	// an empty shape at the origin gives (0, 0, 60, 60).
	const int32_t left = std::min(x, inOther.x);
	const int32_t top = std::min(y, inOther.y);
	const int32_t right = std::max(x + width, inOther.x + inOther.width);
	const int32_t bottom = std::max(y + height, inOther.y + inOther.height);
	SetPosition(left, top);
	SetSize(right - left, bottom - top);
	return *this;
}

VShape& VShape::Intersect(const VShape& inOther)
{
	const int32_t left = std::max(x, inOther.x);
	const int32_t right = std::min(x + width, inOther.x + inOther.width);
	// Spans 0 to 10 and 6 to 16 give left 6 and right 10, so width 4.
	if (left < right) {
		const int32_t top = std::max(y, inOther.y);
		const int32_t bottom = std::min(y + height, inOther.y + inOther.height);
		if (top < bottom) {
			SetPosition(left, top);
			SetSize(right - left, bottom - top);
			return *this;
		}
	}
	SetPosition(0, 0);
	SetSize(0, 0);
	return *this;
}

void VShape::ToRECT(RECT& outRect) const { outRect = { x, y, x + width, y + height }; }

void VShape::ToMacRect(VMacRect& outRect) const
{
	// The sums are 64-bit so that a distant edge cannot wrap around and pass the range check.
	// Shapes that pass are copied as they are, so one of zero width keeps its position, which
	// Intersect would reset to zeros.
	const int64_t right = int64_t(x) + width;
	const int64_t bottom = int64_t(y) + height;
	if (right >= -32767 && right <= 32767 && bottom <= 32767 && x >= -32768 && y >= -32768) {
		outRect = { int16_t(y), int16_t(x), int16_t(bottom), int16_t(right) };
		return;
	}
	// The plane's far edges are -32768 + 65535 = 32767, so the edges of the cut rectangle fit 16
	// bits.
	VRect plane(-32768, -32768, 65535, 65535);
	plane.Intersect(*this);
	outRect = { int16_t(plane.y), int16_t(plane.x), int16_t(plane.y + plane.height), int16_t(plane.x + plane.width) };
}

VRect VRect::FromPackedPoints(int32_t inTopLeft, int32_t inBottomRight)
{
	// The int16_t casts restore the sign: 0xFFF60014 gives left -10 and top 20.
	const int32_t left = int16_t(uint32_t(inTopLeft) >> 16);
	const int32_t top = int16_t(uint32_t(inTopLeft) & 0xFFFF);
	const int32_t right = int16_t(uint32_t(inBottomRight) >> 16);
	const int32_t bottom = int16_t(uint32_t(inBottomRight) & 0xFFFF);
	return VRect(left, top, right - left, bottom - top);
}

namespace {

// Degrees to the stored unit (a full turn is pi), a negative start brought into one turn.
double StartFromDegrees(int16_t inDegrees)
{
	// The remainder keeps the sign of the dividend, so -90 stays -90 and becomes 270, stored as
	// three quarters of pi.
	int32_t degrees = inDegrees % 360;
	if (degrees < 0)
		degrees += 360;
	return degrees * std::numbers::pi / 360;
}

double StartFromUnit(double inStart)
{
	// fmod also keeps the sign: minus a quarter of pi becomes three quarters of pi.
	double start = std::fmod(inStart, std::numbers::pi);
	if (start < 0)
		start += std::numbers::pi;
	return start;
}

} // namespace

// Only the start is made non-negative. The arc keeps its sign, so -90 degrees is stored as minus a
// quarter of pi.
VArc::VArc(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int16_t inStartDegrees, int16_t inArcDegrees)
	: VShape(inX, inY, inWidth, inHeight)
	, startAngle(StartFromDegrees(inStartDegrees))
	, arcAngle((inArcDegrees % 360) * std::numbers::pi / 360)
{}

VArc::VArc(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, double inStart, double inArc)
	: VShape(inX, inY, inWidth, inHeight)
	, startAngle(StartFromUnit(inStart))
	, arcAngle(std::fmod(inArc, std::numbers::pi))
{}

VLine::VLine(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2)
	: VShape(std::min(inX1, inX2), inX2 < inX1 ? inY2 : inY1, inX2 - inX1, inY2 - inY1)
{
	const int32_t leftY = inX2 < inX1 ? inY2 : inY1;
	const int32_t otherY = inX2 < inX1 ? inY1 : inY2;
	// From (0, 10) to (20, 0) the left end has y 10 and the other 0, so the line is rising:
	// position (0, 10), height 10, running up to y 0.
	rising = leftY >= otherY;
}

void VLine::SetSize(int32_t inWidth, int32_t inHeight)
{
	// The direction is read from the sign before the next line drops it.
	rising = inHeight >= 0;
	VShape::SetSize(inWidth, inHeight < 0 ? -inHeight : inHeight);
}

} // namespace oldulmo
