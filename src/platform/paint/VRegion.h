#pragma once

// A region: a union of pixel rectangles over a Cairo region. Rectangles given in fractions
// of a pixel are widened to the pixels they touch.

#include "platform/paint/VRect.h"

#include <vector>

typedef struct _cairo_region cairo_region_t;

namespace ulmo {

class VRegion {
public:
	VRegion();
	explicit VRegion(const VRect& inRect);
	VRegion(const VRegion& inOther);
	VRegion(VRegion&& inOther) noexcept;
	VRegion& operator=(const VRegion& inOther);
	VRegion& operator=(VRegion&& inOther) noexcept;
	~VRegion();

	bool IsEmpty() const;
	void Clear();
	// Empty rectangles add nothing.
	void Add(const VRect& inRect);
	void Add(const VRegion& inRegion);
	void Subtract(const VRect& inRect);
	void Subtract(const VRegion& inRegion);
	void Intersect(const VRegion& inRegion);
	void Offset(double inX, double inY);
	// The part of the region inside the rectangle.
	VRegion Intersection(const VRect& inRect) const;
	bool Contains(const VPoint& inPoint) const;
	bool Intersects(const VRect& inRect) const;
	// The smallest rectangle holding the region; empty for an empty region.
	VRect GetBounds() const;
	// Disjoint rectangles in bands, top to bottom then left to right.
	std::vector<VRect> GetRects() const;
	bool operator==(const VRegion& inOther) const;

	cairo_region_t* GetCairoRegion() const { return fRegion; }

private:
	void EnsureAlive();

	cairo_region_t* fRegion;
};

} // namespace ulmo
