/*
 * Keeps a GDI region and the shape's x, y, width and height in step. The constructors turn other
 * shapes into a region, and the set operations go through Combine. A change of area is followed
 * either by UpdateBounds, which reads the box back from GDI, or by setting the four fields
 * directly. SetPosition and ContainsPoint depend on that box being current. Whether the destructor
 * deletes the handle is decided by ownsRegion.
 */
#include "oldtoolkit/graphics/VRegionShape.h"

#include <cstring>
#include <vector>

namespace oldulmo {

VRegion::VRegion()
	: hrgn(CreateRectRgn(0, 0, 0, 0))
{}

VRegion::VRegion(const VRegion& inOther)
	: VShape(inOther)
	, hrgn(CreateRectRgn(0, 0, 0, 0))
{
	// CombineRgn needs a destination that already exists, hence the empty region made above. The
	// copy owns its handle even when inOther only borrows its own.
	CombineRgn(hrgn, inOther.hrgn, nullptr, RGN_COPY);
}

VRegion::VRegion(const VOval& inOval)
	: hrgn(CreateEllipticRgn(inOval.x, inOval.y, inOval.GetRight(), inOval.GetBottom()))
{
	UpdateBounds();
}

VRegion::VRegion(const VPolygon& inPolygon)
{
	std::vector<POINT> vertices;
	vertices.reserve(size_t(inPolygon.count));
	for (int32_t i = 0; i < inPolygon.count; ++i) {
		const VPoint point = inPolygon.GetPoint(i);
		vertices.push_back({ point.x, point.y });
	}
	// With fewer than two vertices an empty region stands in, so hrgn can still serve as a
	// CombineRgn destination.
	hrgn = vertices.size() >= 2 ? CreatePolygonRgn(vertices.data(), int32_t(vertices.size()), WINDING) : CreateRectRgn(0, 0, 0, 0);
	UpdateBounds();
}

VRegion::VRegion(const VRoundRect& inRoundRect)
	: hrgn(CreateRoundRectRgn(inRoundRect.x, inRoundRect.y, inRoundRect.GetRight(), inRoundRect.GetBottom(), inRoundRect.ovalWidth, inRoundRect.ovalHeight))
{
	UpdateBounds();
}

VRegion::VRegion(const VShape& inShape)
	: VShape(inShape)
	, hrgn(CreateRectRgn(inShape.x, inShape.y, inShape.GetRight(), inShape.GetBottom()))
{}

VRegion::VRegion(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
	: hrgn(CreateRectRgn(inX, inY, inX + inWidth, inY + inHeight))
{
	x = inX;
	y = inY;
	width = inWidth;
	height = inHeight;
}

VRegion::VRegion(HRGN inRegion, bool inOwns)
	: hrgn(inRegion)
	, ownsRegion(inOwns)
{
	UpdateBounds();
}

VRegion::~VRegion()
{
	if (ownsRegion && hrgn)
		DeleteObject(hrgn);
}

void VRegion::UpdateBounds()
{
	RECT box;
	// A failed query, as with a null hrgn, gives bounds of four zeros instead of an uninitialised
	// box.
	if (GetRgnBox(hrgn, &box) == RGN_ERROR)
		box = {};
	x = box.left;
	y = box.top;
	width = box.right - box.left;
	height = box.bottom - box.top;
}

void VRegion::SetPosition(int32_t inX, int32_t inY)
{
	// GDI moves by a distance, so this must run before x and y are overwritten: from x 10 to inX
	// 25 the area shifts by 15.
	OffsetRgn(hrgn, inX - x, inY - y);
	x = inX;
	y = inY;
}

bool VRegion::HitTest(const VClic& inClic) const { return PtInRegion(hrgn, inClic.x, inClic.y); }

// The point is relative to the bounding box, while GDI tests absolute coordinates.
bool VRegion::ContainsPoint(const VPoint& inPoint) const { return PtInRegion(hrgn, x + inPoint.x, y + inPoint.y); }

bool VRegion::Intersects(const VShape& inOther) const
{
	const RECT rect { inOther.x, inOther.y, inOther.GetRight(), inOther.GetBottom() };
	return RectInRegion(hrgn, &rect);
}

void VRegion::SetEmpty()
{
	if (ownsRegion) {
		if (hrgn)
			DeleteObject(hrgn);
		hrgn = CreateRectRgn(0, 0, 0, 0);
	} else {
		// A borrowed handle is emptied in place, so its owner keeps the same handle and sees the
		// empty area.
		HRGN empty = CreateRectRgn(0, 0, 0, 0);
		CombineRgn(hrgn, empty, nullptr, RGN_COPY);
		DeleteObject(empty);
	}
	x = y = width = height = 0;
}

void VRegion::Combine(HRGN inOperand, int32_t inMode)
{
	// RGN_COPY reads only the first source, so the operand goes there. For the other modes this
	// region comes first, which makes RGN_DIFF remove the operand from it and not the reverse.
	if (inMode == RGN_COPY)
		CombineRgn(hrgn, inOperand, nullptr, RGN_COPY);
	else
		CombineRgn(hrgn, hrgn, inOperand, inMode);
	UpdateBounds();
}

HRGN VRegion::ReleaseHRGN(bool inReplace)
{
	// Without inReplace, ownership does not change: an owning region still deletes this handle in
	// its destructor.
	HRGN released = hrgn;
	if (inReplace) {
		hrgn = CreateRectRgn(0, 0, 0, 0);
		ownsRegion = true;
		UpdateBounds();
	}
	return released;
}

void VRegion::SetHRGN(HRGN inRegion, bool inAdopt)
{
	if (inAdopt) {
		// Adopting the handle already held must not delete it first.
		if (ownsRegion && hrgn && hrgn != inRegion)
			DeleteObject(hrgn);
		hrgn = inRegion;
		ownsRegion = true;
	} else {
		CombineRgn(hrgn, inRegion, nullptr, RGN_COPY);
	}
	UpdateBounds();
}

VHandle VRegion::ToHandle() const
{
	if (!hrgn)
		return nullptr;
	// The call without a buffer returns the bytes needed; the 4 added hold the tag.
	const DWORD size = GetRegionData(hrgn, 0, nullptr);
	VHandle handle = gMemoryMgr.NewHandle(int32_t(size + 4));
	if (!handle)
		return nullptr;
	StHandleLocker locker(handle);
	std::memcpy(locker.GetData(), &kRegionTag, 4);
	GetRegionData(hrgn, size, locker.GetData() + 4);
	return handle;
}

void VRegion::FromHandle(VHandle inHandle)
{
	const int32_t size = gMemoryMgr.GetHandleSize(inHandle);
	if (size < 4)
		return;
	StHandleLocker locker(inHandle);
	uint32_t tag;
	std::memcpy(&tag, locker.GetData(), 4);
	if (tag != kRegionTag)
		return;
	// ExtCreateRegion refuses data whose counts do not fit the size given.
	if (HRGN made = ExtCreateRegion(nullptr, DWORD(size - 4), locker.GetData() + 4))
		SetHRGN(made, true);
}

void OffsetRegionHandle(HRGN ioRegion, int32_t inDX, int32_t inDY) { OffsetRgn(ioRegion, inDX, inDY); }

} // namespace oldulmo
