// GDI regions over pixel regions: rectangles, ellipses, rounded rectangles and polygons made
// row by row (a pixel belongs to a shape when its centre does), set operations, and the
// RGNDATA form.

#include "platform/win/gdi/GdiDC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using ulmo::VRect;
using ulmo::VRegion;

namespace {

// The largest polygon or region data taken: bounds what a stored region can ask for.
constexpr LONG kMaxRegionRects = 1 << 20;

// Wraps the area in a new GdiRegion. The caller owns it and frees it with DeleteObject.
HRGN MakeRegion(VRegion inArea)
{
	auto* region = new GdiRegion;
	region->fArea = std::move(inArea);
	return region;
}

// Coordinates are kept within what a pixel region's sizes can hold.
constexpr LONG kMaxCoordinate = 1 << 28;
// Shapes made row by row are made within these rows (far beyond any device).
constexpr LONG kMaxRow = 1 << 16;

// Takes the corners in either order and returns an ordered rectangle: (10, 0, 4, 8) becomes left
// 4, top 0, right 10, bottom 8. Clamping comes first, and values up to 2^28 are exact in a double.
VRect PixelRect(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	inLeft = std::clamp(inLeft, -kMaxCoordinate, kMaxCoordinate);
	inTop = std::clamp(inTop, -kMaxCoordinate, kMaxCoordinate);
	inRight = std::clamp(inRight, -kMaxCoordinate, kMaxCoordinate);
	inBottom = std::clamp(inBottom, -kMaxCoordinate, kMaxCoordinate);
	return { double(std::min(inLeft, inRight)), double(std::min(inTop, inBottom)), double(std::max(inLeft, inRight)), double(std::max(inTop, inBottom)) };
}

// The half width of an ellipse of radii (rx, ry) at vertical distance dy from its centre.
double HalfWidth(double inRX, double inRY, double inDY)
{
	// -1 means that the row misses the ellipse. CreateRoundRectRgn turns it into an inset of rx +
	// 1, which is larger than rx, and skips the row.
	if (inRY <= 0 || std::abs(inDY) >= inRY)
		return -1;
	const double t = inDY / inRY;
	// With radii 10 and 5 and a distance of 3, t is 0.6 and the half width is 10 * 0.8 = 8.
	return inRX * std::sqrt(1 - t * t);
}

// Turns an area into the GDI result code: empty, one rectangle, or more. An ellipse is stored as
// strips, so it normally counts as complex.
LONG Complexity(const VRegion& inArea)
{
	if (inArea.IsEmpty())
		return NULLREGION;
	return inArea.GetRects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

HRGN CreateRectRgn(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	return MakeRegion(VRegion(PixelRect(inLeft, inTop, inRight, inBottom)));
}

HRGN CreateRectRgnIndirect(const RECT* inRect)
{
	if (!inRect) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	return CreateRectRgn(inRect->left, inRect->top, inRect->right, inRect->bottom);
}

HRGN CreateEllipticRgn(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom)
{
	// An ellipse is a rounded rectangle whose corner ellipse is as large as the box, so that the
	// corners meet and no straight sides are left.
	return CreateRoundRectRgn(inLeft, inTop, inRight, inBottom, std::abs(inRight - inLeft), std::abs(inBottom - inTop));
}

HRGN CreateRoundRectRgn(LONG inLeft, LONG inTop, LONG inRight, LONG inBottom, LONG inWidth, LONG inHeight)
{
	const VRect box = PixelRect(inLeft, inTop, inRight, inBottom);
	// The corner size is a full width, so it is halved to a radius. It is capped by the box first,
	// which keeps the corners from overlapping.
	const double rx = std::min(std::abs(double(inWidth)), box.GetWidth()) / 2;
	const double ry = std::min(std::abs(double(inHeight)), box.GetHeight()) / 2;
	VRegion area;
	// Without a corner radius the shape is the plain box, and the row loop with its division by ry
	// is not needed.
	if (rx <= 0 || ry <= 0)
		return MakeRegion(VRegion(box));
	for (LONG y = std::max(LONG(box.fTop), -kMaxRow); y < std::min(LONG(box.fBottom), kMaxRow); ++y) {
		const double centre = y + 0.5;
		double inset = 0;
		// Rows in the top or bottom corner band are inset by what the ellipse leaves free at their
		// centre. Rows between the bands keep an inset of 0 and run the full width.
		if (centre < box.fTop + ry)
			inset = rx - HalfWidth(rx, ry, box.fTop + ry - centre);
		else if (centre > box.fBottom - ry)
			inset = rx - HalfWidth(rx, ry, centre - (box.fBottom - ry));
		if (inset > rx)
			continue;
		// The first pixel whose centre is at or right of the edge. For a 10 by 10 circle, row 0
		// has its centre 4.5 from the middle, a half width of about 2.18 and an inset of 2.82, so
		// left is 3 and right is 7: pixels 3 to 6.
		const double left = std::ceil(box.fLeft + inset - 0.5);
		const double right = std::ceil(box.fRight - inset - 0.5);
		if (right > left)
			area.Add(VRect { left, double(y), right, double(y + 1) });
	}
	return MakeRegion(std::move(area));
}

// Scans the polygon row by row: finds where its edges cross the row's centre line, sorts the
// crossings, and fills the spans that the fill mode counts as inside. The last point is joined to
// the first.
HRGN CreatePolygonRgn(const POINT* inPoints, LONG inCount, LONG inFillMode)
{
	if (!inPoints || inCount < 2 || inCount > kMaxRegionRects || (inFillMode != ALTERNATE && inFillMode != WINDING)) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	LONG top = inPoints[0].y, bottom = inPoints[0].y;
	for (LONG i = 1; i < inCount; ++i) {
		top = std::min(top, inPoints[i].y);
		bottom = std::max(bottom, inPoints[i].y);
	}
	VRegion area;
	struct Crossing {
		double x;
		int direction;
	};
	std::vector<Crossing> crossings;
	for (LONG y = std::max(top, -kMaxRow); y < std::min(bottom, kMaxRow); ++y) {
		const double centre = y + 0.5;
		crossings.clear();
		for (LONG i = 0; i < inCount; ++i) {
			const POINT& a = inPoints[i];
			const POINT& b = inPoints[(i + 1) % inCount];
			// Both ends on the same side of the centre line means no crossing. Points have whole
			// coordinates and centres end in .5, so no vertex lies on the line. Horizontal edges
			// drop out here, which keeps the division below from dividing by zero.
			if ((a.y <= centre) == (b.y <= centre))
				continue;
			// For an edge from (0, 0) to (10, 4), row 1 has its centre at 1.5 and crosses at 1.5 *
			// 10 / 4 = 3.75.
			const double x = a.x + (centre - a.y) * double(b.x - a.x) / double(b.y - a.y);
			crossings.push_back({ x, b.y > a.y ? 1 : -1 });
		}
		// Edges come in the order of the points, but the spans below are taken between neighbours
		// from left to right.
		std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
		int winding = 0;
		for (size_t i = 0; i + 1 < crossings.size(); ++i) {
			winding += crossings[i].direction;
			// Crossings with directions +1, +1, -1, -1 give the windings 1, 2, 1, so WINDING fills
			// all three spans. ALTERNATE fills the first and third and leaves a hole between them.
			const bool inside = inFillMode == ALTERNATE ? i % 2 == 0 : winding != 0;
			if (!inside)
				continue;
			const double left = std::ceil(crossings[i].x - 0.5);
			const double right = std::ceil(crossings[i + 1].x - 0.5);
			if (right > left)
				area.Add(VRect { left, double(y), right, double(y + 1) });
		}
	}
	return MakeRegion(std::move(area));
}

LONG CombineRgn(HRGN ioDest, HRGN inSource1, HRGN inSource2, LONG inMode)
{
	// The destination must be an existing region. The second source may be null only for RGN_COPY.
	if (!ioDest || !inSource1 || (inMode != RGN_COPY && !inSource2)) {
		SetLastError(kGdiErrorInvalidHandle);
		return RGN_ERROR;
	}
	// Worked out in a copy, so the destination may also be one of the sources, and an unknown mode
	// leaves it unchanged.
	VRegion result = inSource1->fArea;
	switch (inMode) {
	case RGN_COPY: break;
	case RGN_AND: result.Intersect(inSource2->fArea); break;
	case RGN_OR: result.Add(inSource2->fArea); break;
	case RGN_DIFF: result.Subtract(inSource2->fArea); break;
	case RGN_XOR: {
		// XOR is the union less the common part. The common part is taken from the sources, since
		// result is already changed by the time it is subtracted.
		VRegion both = inSource1->fArea;
		both.Intersect(inSource2->fArea);
		result.Add(inSource2->fArea);
		result.Subtract(both);
		break;
	}
	default: SetLastError(kGdiErrorInvalidParameter); return RGN_ERROR;
	}
	ioDest->fArea = std::move(result);
	return Complexity(ioDest->fArea);
}

LONG OffsetRgn(HRGN ioRegion, LONG inDX, LONG inDY)
{
	if (!ioRegion) {
		SetLastError(kGdiErrorInvalidHandle);
		return RGN_ERROR;
	}
	ioRegion->fArea.Offset(inDX, inDY);
	return Complexity(ioRegion->fArea);
}

LONG GetRgnBox(HRGN inRegion, RECT* outBox)
{
	if (!inRegion || !outBox) {
		SetLastError(kGdiErrorInvalidHandle);
		return RGN_ERROR;
	}
	const VRect bounds = inRegion->fArea.GetBounds();
	*outBox = inRegion->fArea.IsEmpty() ? RECT {} : RECT { LONG(bounds.fLeft), LONG(bounds.fTop), LONG(bounds.fRight), LONG(bounds.fBottom) };
	return Complexity(inRegion->fArea);
}

BOOL PtInRegion(HRGN inRegion, LONG inX, LONG inY)
{
	// Tests the pixel's centre, the same rule by which shapes are made. A region from 0 to 10
	// therefore contains pixel 9 but not pixel 10.
	return inRegion && inRegion->fArea.Contains({ inX + 0.5, inY + 0.5 });
}

BOOL RectInRegion(HRGN inRegion, const RECT* inRect)
{
	return inRegion && inRect && inRegion->fArea.Intersects(PixelRect(inRect->left, inRect->top, inRect->right, inRect->bottom));
}

// A null handle is equal to nothing, not even to another null.
BOOL EqualRgn(HRGN inA, HRGN inB) { return inA && inB && inA->fArea == inB->fArea; }

namespace {

constexpr DWORD kRegionHeaderSize = 32;

// Copies bytes, because the caller's buffer need not be aligned for a 32-bit value.
void PutLong(uint8_t* outData, size_t inOffset, int32_t inValue) { std::memcpy(outData + inOffset, &inValue, 4); }
int32_t GetLong(const uint8_t* inData, size_t inOffset)
{
	int32_t value;
	std::memcpy(&value, inData + inOffset, 4);
	return value;
}

} // namespace

DWORD GetRegionData(HRGN inRegion, DWORD inCount, void* outData)
{
	if (!inRegion) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	const std::vector<VRect> rects = inRegion->fArea.GetRects();
	// A header and four 32-bit edges per rectangle: two rectangles need 32 + 2 * 16 = 64 bytes.
	const DWORD size = kRegionHeaderSize + DWORD(rects.size()) * 16;
	// Without a buffer, or with one too small, nothing is written and the needed size is returned.
	// A caller has to compare the result with its own count to know whether the data was filled
	// in.
	if (!outData || inCount < size)
		return size;
	auto* data = static_cast<uint8_t*>(outData);
	RECT box;
	GetRgnBox(inRegion, &box);
	PutLong(data, 0, int32_t(kRegionHeaderSize));
	PutLong(data, 4, 1);
	PutLong(data, 8, int32_t(rects.size()));
	PutLong(data, 12, int32_t(rects.size() * 16));
	const LONG bound[4] = { box.left, box.top, box.right, box.bottom };
	for (size_t i = 0; i < 4; ++i)
		PutLong(data, 16 + i * 4, bound[i]);
	for (size_t i = 0; i < rects.size(); ++i) {
		const LONG edges[4] = { LONG(rects[i].fLeft), LONG(rects[i].fTop), LONG(rects[i].fRight), LONG(rects[i].fBottom) };
		for (size_t e = 0; e < 4; ++e)
			PutLong(data, kRegionHeaderSize + i * 16 + e * 4, edges[e]);
	}
	return size;
}

HRGN ExtCreateRegion(const void* inTransform, DWORD inCount, const void* inData)
{
	// Transforms are not taken; the header's counts must fit the bytes given.
	if (inTransform || !inData || inCount < kRegionHeaderSize) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	const auto* data = static_cast<const uint8_t*>(inData);
	const int32_t headerSize = GetLong(data, 0);
	const int32_t kind = GetLong(data, 4);
	const int32_t count = GetLong(data, 8);
	// The count is divided out of the byte size, not multiplied up, so a huge count can't overflow
	// and pass: 64 bytes allow (64 - 32) / 16 = 2. Negative counts are refused before the cast to
	// unsigned.
	if (headerSize != int32_t(kRegionHeaderSize) || kind != 1 || count < 0 || count > kMaxRegionRects || DWORD(count) > (inCount - kRegionHeaderSize) / 16) {
		SetLastError(kGdiErrorInvalidParameter);
		return nullptr;
	}
	VRegion area;
	for (int32_t i = 0; i < count; ++i) {
		const size_t at = kRegionHeaderSize + size_t(i) * 16;
		// Rectangles are united one by one, so they may overlap or come in any order. The bounds
		// in the header are not read.
		area.Add(PixelRect(GetLong(data, at), GetLong(data, at + 4), GetLong(data, at + 8), GetLong(data, at + 12)));
	}
	return MakeRegion(std::move(area));
}
