// Painter coordinates: origins, zoom and scale, the two mappings from local to device
// coordinates, and clipping with its stack of saved regions.

#include "oldtoolkit/graphics/VPainter.h"

#include <cmath>

namespace oldulmo {

namespace {

// Keeps the mapping from local to device coordinates and applies clips to the DC. The origin is
// held in device pixels, already multiplied by scale and zoom, so the mappings multiply a local
// value first and add the origin last. Rectangle and region clips go through that mapping unless
// the method takes device coordinates. Origins, zooms and clips each have a stack, so pushes and
// pops must nest in reverse order.
int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

} // namespace

// --- Origins, zoom, scale

void VPainter::PushOrigin(int32_t inDX, int32_t inDY)
{
	int32_t dx = inDX, dy = inDY;
	if (scaled) {
		// The local offset becomes device pixels before it is stored. With a scale of 1 and a zoom
		// of 1.5, a push of (3, -3) adds (4, -4), because Trunc cuts toward zero on both sides.
		dx = Trunc(inDX * (scaleH * zoomH));
		dy = Trunc(inDY * (scaleV * zoomV));
	} else if (zoomed) {
		dx = Trunc(inDX * zoomH);
		dy = Trunc(inDY * zoomV);
	}
	// The converted offsets are stacked, not the arguments, so PopOrigin takes off exactly what
	// was added here.
	originStack.Push(dx);
	originStack.Push(dy);
	originX += dx;
	originY += dy;
}

void VPainter::PopOrigin()
{
	// Vertical comes off first because it was pushed last; swapping the two lines would exchange
	// the axes.
	originY -= originStack.Pop();
	originX -= originStack.Pop();
}

void VPainter::PushZoom(double inZoomH, double inZoomV)
{
	zoomStack.Push(inZoomH);
	zoomStack.Push(inZoomV);
	zoomH *= inZoomH;
	// The origin already contains the earlier zooms, so it is multiplied by the new factor alone:
	// 10 becomes 20 under a further zoom of 2.
	originX = Trunc(originX * inZoomH);
	zoomV *= inZoomV;
	originY = Trunc(originY * inZoomV);
	// The flag follows the product, so pushing 2 and then 0.5 turns it off again.
	zoomed = zoomH != 1 || zoomV != 1;
}

void VPainter::PopZoom()
{
	// An empty stack: nothing to divide by.
	if (zoomStack.GetCount() < 2)
		return;
	zoomV /= zoomStack.Pop();
	zoomH /= zoomStack.Pop();
	zoomed = zoomH != 1 || zoomV != 1;
}

void VPainter::SetScale(double inScaleH, double inScaleV)
{
	// A scale replaces the one before it; unlike zoom it neither multiplies nor has a stack.
	scaleH = inScaleH;
	scaleV = inScaleV;
	scaled = inScaleH != 1 || inScaleV != 1;
}

void VPainter::GetZoom(double& outZoomH, double& outZoomV) const
{
	outZoomH = zoomH;
	outZoomV = zoomV;
}

void VPainter::GetBufferOrigin(int32_t& outX, int32_t& outY) const
{
	outX = outY = 0;
}

void VPainter::GetLocalOrigin(int32_t& outX, int32_t& outY) const
{
	GetBufferOrigin(outX, outY);
	outX += originX;
	outY += originY;
	// The origin is in device pixels, so it is divided back into local units: 30 at a zoom of 2
	// gives 15.
	if (scaled) {
		outX = Trunc(outX / (scaleH * zoomH));
		outY = Trunc(outY / (scaleV * zoomV));
	} else if (zoomed) {
		outX = Trunc(outX / zoomH);
		outY = Trunc(outY / zoomV);
	}
}

void VPainter::ShapeToWindow(VShape& ioShape) const
{
	int32_t bx, by, lx, ly;
	GetBufferOrigin(bx, by);
	GetLocalOrigin(lx, ly);
	// The sum is made in local units and multiplied afterwards. At a zoom of 2 with an origin of
	// 30, a shape at 5 becomes 5 + 15 = 20 and then 40, the same as MapX gives for 5.
	ioShape.SetPosition(ioShape.x + lx - bx, ioShape.y + ly - by);
	const double h = scaled ? scaleH * zoomH : zoomH;
	const double v = scaled ? scaleV * zoomV : zoomV;
	if (scaled || zoomed) {
		ioShape.SetPosition(Trunc(ioShape.x * h), Trunc(ioShape.y * v));
		ioShape.SetSize(Trunc(ioShape.width * h), Trunc(ioShape.height * v));
	}
}

// --- Mappings

int32_t VPainter::MapX(double inX) const { return IsTransformed() ? Trunc(inX * zoomH * scaleH + originX) : int32_t(inX) + originX; }
// The origin joins before the cut. For -1 at a zoom of 1.5 and an origin of 10, 8.5 becomes 8.
int32_t VPainter::MapY(double inY) const { return IsTransformed() ? Trunc(inY * zoomV * scaleV + originY) : int32_t(inY) + originY; }
int32_t VPainter::MapSizeH(int32_t inSize) const { return IsTransformed() ? Trunc(inSize * zoomH * scaleH) : inSize; }
int32_t VPainter::MapSizeV(int32_t inSize) const { return IsTransformed() ? Trunc(inSize * zoomV * scaleV) : inSize; }
int32_t VPainter::LineStepX(int32_t inDX) const { return IsTransformed() ? Trunc(inDX * (scaleH * zoomH)) : inDX; }
// A step is cut on its own, before an origin is added, so LineY turns the same -1 into -1 + 10 = 9
// where MapY gives 8.
int32_t VPainter::LineStepY(int32_t inDY) const { return IsTransformed() ? Trunc(inDY * (scaleV * zoomV)) : inDY; }
int32_t VPainter::LineX(int32_t inX) const { return LineStepX(inX) + originX; }
int32_t VPainter::LineY(int32_t inY) const { return LineStepY(inY) + originY; }

// --- Clipping

namespace {

// The GDI result, or the last error when it is 0.
int32_t ClipResult(int32_t inResult) { return inResult ? inResult : int32_t(::GetLastError()); }

// Expects device coordinates. Intersecting can only narrow the present clip; otherwise the
// rectangle replaces it.
int32_t ClipDeviceRect(HDC inDC, int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom, bool inIntersect)
{
	if (inIntersect)
		return ClipResult(IntersectClipRect(inDC, inLeft, inTop, inRight, inBottom));
	const RECT rect { inLeft, inTop, inRight, inBottom };
	HRGN region = CreateRectRgnIndirect(&rect);
	const int32_t result = SelectClipRgn(inDC, region);
	// SelectClipRgn works on a copy, so the region still belongs to this function.
	DeleteObject(region);
	return ClipResult(result);
}

} // namespace

RECT VPainter::ClipRectOf(const VShape& inShape) const
{
	const int32_t left = MapX(inShape.x);
	const int32_t top = MapY(inShape.y);
	// The far edge is the mapped near edge plus the mapped size. With x 1, width 3, a zoom of 1.5
	// and no origin, the edges are 1 and 5, while MapBox would end at 6.
	const int32_t right = IsTransformed() ? Trunc(inShape.width * zoomH * scaleH + left) : left + inShape.width;
	const int32_t bottom = IsTransformed() ? Trunc(inShape.height * zoomV * scaleV + top) : top + inShape.height;
	return { left, top, right, bottom };
}

int32_t VPainter::ClipToRect(const VShape& inShape, bool inIntersect)
{
	const RECT rect = ClipRectOf(inShape);
	return ClipDeviceRect(hdc, rect.left, rect.top, rect.right, rect.bottom, inIntersect);
}

int32_t VPainter::ClipToDeviceRect(const VShape& inShape, bool inIntersect)
{
	return ClipDeviceRect(hdc, inShape.x, inShape.y, inShape.GetRight(), inShape.GetBottom(), inIntersect);
}

void VPainter::ApplyRegionClip(HRGN inRegion, bool inIntersect)
{
	const int32_t result = inIntersect ? ExtSelectClipRgn(hdc, inRegion, RGN_AND) : SelectClipRgn(hdc, inRegion);
	if (!result)
		(void)::GetLastError();
}

void VPainter::ClipToRegion(const VRegion& inRegion, bool inIntersect)
{
	// The move is made on a copy, so the caller's region keeps its position.
	VRegion copy(inRegion);
	if (IsTransformed())
		copy.SetPosition(Trunc(inRegion.x * zoomH * scaleH), Trunc(inRegion.y * zoomV * scaleV));
	// The origin comes after the multiplication because it is already in device pixels.
	copy.SetPosition(copy.x + originX, copy.y + originY);
	ApplyRegionClip(copy.hrgn, inIntersect);
}

int32_t VPainter::ClipToDeviceRegion(const VRegion& inRegion, bool inIntersect)
{
	return ClipResult(inIntersect ? ExtSelectClipRgn(hdc, inRegion.hrgn, RGN_AND) : SelectClipRgn(hdc, inRegion.hrgn));
}

int32_t VPainter::SetDeviceClipRegion(const VRegion& inRegion) { return SelectClipRgn(hdc, inRegion.hrgn); }

void VPainter::PushClipRegion(bool inExclude)
{
	HRGN saved = CreateRectRgn(0, 0, 0, 0);
	// GetClipRgn returns 1 only when the DC has a clip region. In other cases a null handle is
	// stacked, so that every push still leaves one entry for its pop.
	if (GetClipRgn(hdc, saved) != 1) {
		DeleteObject(saved);
		saved = nullptr;
	}
	if (inExclude && saved) {
		RECT box;
		// The whole bounding box of the saved clip is excluded, which leaves nothing to draw in
		// until the pop.
		GetRgnBox(saved, &box);
		ExcludeClipRect(hdc, box.left, box.top, box.right, box.bottom);
	}
	clipStack.push_back(saved);
}

void VPainter::PopClipRegion()
{
	// Null removes the clip altogether. It is selected both for an empty stack and for a push made
	// when there was no clip.
	HRGN saved = nullptr;
	if (!clipStack.empty()) {
		saved = clipStack.back();
		clipStack.pop_back();
	}
	SelectClipRgn(hdc, saved);
	// The stack owned the handle and the DC has its own copy, so it is deleted here.
	if (saved)
		DeleteObject(saved);
}

void VPainter::GetClipRegion(VRegion& ioRegion) const
{
	// A DC without a clip region is reported as one very large rectangle rather than as an empty
	// region.
	if (GetClipRgn(hdc, ioRegion.hrgn) != 1)
		ioRegion.Assign(-32768, -32768, 65535, 65535);
	ioRegion.UpdateBounds();
}

bool VPainter::IsRectVisible(const VShape& inShape) const
{
	// The shape is taken as device coordinates here; IsShapeVisible maps it first.
	const RECT rect { inShape.x, inShape.y, inShape.GetRight(), inShape.GetBottom() };
	return RectVisible(hdc, &rect);
}

bool VPainter::IsShapeVisible(const VShape& inShape) const
{
	const RECT rect = ClipRectOf(inShape);
	return RectVisible(hdc, &rect);
}

bool VPainter::RegionIntersectsClip(const VRegion& inRegion) const
{
	HRGN clip = CreateRectRgn(0, 0, 0, 0);
	GetClipRgn(hdc, clip);
	CombineRgn(clip, clip, inRegion.hrgn, RGN_AND);
	RECT box;
	const bool meets = GetRgnBox(clip, &box) > NULLREGION;
	DeleteObject(clip);
	return meets;
}

} // namespace oldulmo
