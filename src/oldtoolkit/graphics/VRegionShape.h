#pragma once

// The older toolkit's region (oldulmo::VRegion): a GDI region whose bounding box the shape's
// bounds follow. Its set operations take another region or a shape made into a temporary region
// of its kind. Stored as 'Wrgn' and the region's RGNDATA.

#include "oldtoolkit/graphics/VPolygon.h"

#include "platform/win/gdi/Gdi.h"

namespace oldulmo {

class VRegion : public VShape {
public:
	VRegion();
	VRegion(const VRegion& inOther);
	explicit VRegion(const VOval& inOval);
	explicit VRegion(const VPolygon& inPolygon);
	explicit VRegion(const VRoundRect& inRoundRect);
	// The shape's bounding rectangle.
	explicit VRegion(const VShape& inShape);
	VRegion(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	VRegion(HRGN inRegion, bool inOwns);
	VRegion& operator=(const VRegion&) = delete;
	~VRegion() override;

	// Moves the area.
	void SetPosition(int32_t inX, int32_t inY) override;
	// A region keeps its area.
	void SetSize(int32_t, int32_t) override {}
	bool HitTest(const VClic& inClic) const override;
	bool ContainsPoint(const VPoint& inPoint) const override;
	void Inset(int32_t, int32_t) override {}
	bool Intersects(const VShape& inOther) const override;
	void SetEmpty() override;
	// Empty when both sizes are 0.
	bool IsEmpty() const override { return width == 0 && height == 0; }

	void Union(const VRegion& inOther) { Combine(inOther.hrgn, RGN_OR); }
	void Intersect(const VRegion& inOther) { Combine(inOther.hrgn, RGN_AND); }
	void Subtract(const VRegion& inOther) { Combine(inOther.hrgn, RGN_DIFF); }
	void Xor(const VRegion& inOther) { Combine(inOther.hrgn, RGN_XOR); }
	void Assign(const VRegion& inOther) { Combine(inOther.hrgn, RGN_COPY); }
	// The same with a shape of any kind made into a region first.
	template <class Shape>
	void Union(const Shape& inShape) { Combine(VRegion(inShape).hrgn, RGN_OR); }
	template <class Shape>
	VRegion& Intersect(const Shape& inShape)
	{
		Combine(VRegion(inShape).hrgn, RGN_AND);
		return *this;
	}
	template <class Shape>
	void Subtract(const Shape& inShape) { Combine(VRegion(inShape).hrgn, RGN_DIFF); }
	template <class Shape>
	void Xor(const Shape& inShape) { Combine(VRegion(inShape).hrgn, RGN_XOR); }
	template <class Shape>
	void Assign(const Shape& inShape) { Combine(VRegion(inShape).hrgn, RGN_COPY); }
	void Union(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { Union(VRegion(inX, inY, inWidth, inHeight)); }
	void Intersect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { Intersect(VRegion(inX, inY, inWidth, inHeight)); }
	void Subtract(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { Subtract(VRegion(inX, inY, inWidth, inHeight)); }
	void Xor(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { Xor(VRegion(inX, inY, inWidth, inHeight)); }
	void Assign(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) { Assign(VRegion(inX, inY, inWidth, inHeight)); }

	void UpdateBounds();
	// With replace, the caller takes the handle and the region a new empty one.
	HRGN ReleaseHRGN(bool inReplace);
	// With adopt, the region takes h (deleting its own when it owns it); else copies h's area.
	void SetHRGN(HRGN inRegion, bool inAdopt);
	// 'Wrgn' (machine order) then the region data; null without a region.
	VHandle ToHandle() const;
	// Only a handle of 'Wrgn' whose region data's counts fit its size changes the region.
	void FromHandle(VHandle inHandle);

	HRGN hrgn = nullptr;
	bool ownsRegion = true;

private:
	void Combine(HRGN inOperand, int32_t inMode);
};

inline constexpr uint32_t kRegionTag = 0x5767726E; // 'Wrgn'

// Offsets a bare GDI region.
void OffsetRegionHandle(HRGN ioRegion, int32_t inDX, int32_t inDY);

} // namespace oldulmo
