#include "platform/paint/VRegion.h"

#include <cairo.h>

#include <cmath>
#include <new>
#include <utility>

namespace ulmo {

namespace {

cairo_region_t* NewRegion()
{
	cairo_region_t* region = cairo_region_create();
	if (cairo_region_status(region) != CAIRO_STATUS_SUCCESS)
		throw std::bad_alloc();
	return region;
}

// The pixels a rectangle touches; false when it holds none.
bool ToPixels(const VRect& inRect, cairo_rectangle_int_t& outRect)
{
	if (inRect.IsEmpty() || !std::isfinite(inRect.fLeft) || !std::isfinite(inRect.fTop) || !std::isfinite(inRect.fRight) || !std::isfinite(inRect.fBottom))
		return false;
	// Cairo's coordinates are 32-bit and its regions keep well inside them.
	constexpr double kLimit = 1 << 29;
	double left = std::clamp(std::floor(inRect.fLeft), -kLimit, kLimit);
	double top = std::clamp(std::floor(inRect.fTop), -kLimit, kLimit);
	double right = std::clamp(std::ceil(inRect.fRight), -kLimit, kLimit);
	double bottom = std::clamp(std::ceil(inRect.fBottom), -kLimit, kLimit);
	if (right <= left || bottom <= top)
		return false;
	outRect = { int(left), int(top), int(right - left), int(bottom - top) };
	return true;
}

VRect FromPixels(const cairo_rectangle_int_t& inRect)
{
	return { double(inRect.x), double(inRect.y), double(inRect.x) + inRect.width, double(inRect.y) + inRect.height };
}

} // namespace

VRegion::VRegion()
	: fRegion(NewRegion())
{}

VRegion::VRegion(const VRect& inRect)
	: VRegion()
{
	Add(inRect);
}

VRegion::VRegion(const VRegion& inOther)
	: fRegion(cairo_region_copy(inOther.fRegion))
{
	if (cairo_region_status(fRegion) != CAIRO_STATUS_SUCCESS)
		throw std::bad_alloc();
}

VRegion::VRegion(VRegion&& inOther) noexcept
	: fRegion(std::exchange(inOther.fRegion, nullptr))
{}

VRegion& VRegion::operator=(const VRegion& inOther)
{
	if (this != &inOther) {
		VRegion copy(inOther);
		std::swap(fRegion, copy.fRegion);
	}
	return *this;
}

VRegion& VRegion::operator=(VRegion&& inOther) noexcept
{
	std::swap(fRegion, inOther.fRegion);
	return *this;
}

VRegion::~VRegion()
{
	if (fRegion)
		cairo_region_destroy(fRegion);
}

void VRegion::EnsureAlive()
{
	// A moved-from region is empty again at its next use.
	if (!fRegion)
		fRegion = NewRegion();
}

bool VRegion::IsEmpty() const { return !fRegion || cairo_region_is_empty(fRegion); }

void VRegion::Clear()
{
	VRegion empty;
	std::swap(fRegion, empty.fRegion);
}

void VRegion::Add(const VRect& inRect)
{
	EnsureAlive();
	cairo_rectangle_int_t pixels;
	if (ToPixels(inRect, pixels))
		cairo_region_union_rectangle(fRegion, &pixels);
}

void VRegion::Add(const VRegion& inRegion)
{
	EnsureAlive();
	if (inRegion.fRegion)
		cairo_region_union(fRegion, inRegion.fRegion);
}

void VRegion::Subtract(const VRect& inRect)
{
	EnsureAlive();
	cairo_rectangle_int_t pixels;
	if (ToPixels(inRect, pixels))
		cairo_region_subtract_rectangle(fRegion, &pixels);
}

void VRegion::Subtract(const VRegion& inRegion)
{
	EnsureAlive();
	if (inRegion.fRegion)
		cairo_region_subtract(fRegion, inRegion.fRegion);
}

void VRegion::Intersect(const VRegion& inRegion)
{
	EnsureAlive();
	if (inRegion.fRegion)
		cairo_region_intersect(fRegion, inRegion.fRegion);
	else
		Clear();
}

void VRegion::Offset(double inX, double inY)
{
	EnsureAlive();
	cairo_region_translate(fRegion, int(std::lround(inX)), int(std::lround(inY)));
}

VRegion VRegion::Intersection(const VRect& inRect) const
{
	VRegion result(inRect);
	result.Intersect(*this);
	return result;
}

bool VRegion::Contains(const VPoint& inPoint) const
{
	if (!fRegion || !std::isfinite(inPoint.fX) || !std::isfinite(inPoint.fY))
		return false;
	return cairo_region_contains_point(fRegion, int(std::floor(inPoint.fX)), int(std::floor(inPoint.fY)));
}

bool VRegion::Intersects(const VRect& inRect) const
{
	return !Intersection(inRect).IsEmpty();
}

VRect VRegion::GetBounds() const
{
	if (IsEmpty())
		return {};
	cairo_rectangle_int_t extents;
	cairo_region_get_extents(fRegion, &extents);
	return FromPixels(extents);
}

std::vector<VRect> VRegion::GetRects() const
{
	std::vector<VRect> rects;
	int count = fRegion ? cairo_region_num_rectangles(fRegion) : 0;
	rects.reserve(size_t(count));
	for (int index = 0; index < count; ++index) {
		cairo_rectangle_int_t rect;
		cairo_region_get_rectangle(fRegion, index, &rect);
		rects.push_back(FromPixels(rect));
	}
	return rects;
}

bool VRegion::operator==(const VRegion& inOther) const
{
	if (IsEmpty() || inOther.IsEmpty())
		return IsEmpty() == inOther.IsEmpty();
	return cairo_region_equal(fRegion, inOther.fRegion);
}

} // namespace ulmo
