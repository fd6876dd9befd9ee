/*
 * Keeps a polygon's vertices packed in one handle, with its extremes and bounds in step. Every new
 * vertex goes through AddPoint, whether it comes from a relative add, from closing or from a
 * stream, so the extremes, bounds, count and pen change together. Moving and scaling rewrite the
 * vertices in place under a lock, then adjust the extremes and the base shape's bounds.
 */
#include "oldtoolkit/graphics/VPolygon.h"

#include "oldtoolkit/base/VByteStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace oldulmo {

namespace {

// The stride of the packed array: x at offset 0 and y at offset 4, so vertex 3 starts at byte 24.
constexpr int32_t kVertexBytes = 8;

// Copied as bytes, so the block need not be aligned for 32-bit access. The index is not checked
// here: callers make room first.
void PutVertex(char* ioData, int32_t inIndex, int32_t inX, int32_t inY)
{
	std::memcpy(ioData + size_t(inIndex) * kVertexBytes, &inX, 4);
	std::memcpy(ioData + size_t(inIndex) * kVertexBytes + 4, &inY, 4);
}

void GetVertex(const char* inData, int32_t inIndex, int32_t& outX, int32_t& outY)
{
	std::memcpy(&outX, inData + size_t(inIndex) * kVertexBytes, 4);
	std::memcpy(&outY, inData + size_t(inIndex) * kVertexBytes + 4, 4);
}

} // namespace

VPolygon::VPolygon()
	: points(gMemoryMgr.NewEmptyHandle())
{}

// When the handle cannot be duplicated the copy has no vertices. The count can test points because
// that member is declared, and so initialised, before it.
VPolygon::VPolygon(const VPolygon& inOther)
	: VShape(inOther)
	, points(gMemoryMgr.DuplicateHandle(inOther.points))
	, minX(inOther.minX)
	, minY(inOther.minY)
	, maxX(inOther.maxX)
	, maxY(inOther.maxY)
	, count(points ? inOther.count : 0)
	, penX(inOther.penX)
	, penY(inOther.penY)
{}

VPolygon::~VPolygon() { gMemoryMgr.DisposeHandle(points); }

void VPolygon::AddPoint(int32_t inX, int32_t inY)
{
	// The limit keeps (count + 1) * 8 within 32 bits. On failure nothing has changed yet: count,
	// bounds and pen still agree.
	if (!points || count >= INT32_MAX / kVertexBytes - 1 || !gMemoryMgr.SetHandleSize(points, (count + 1) * kVertexBytes))
		return;
	{
		StHandleLocker locker(points);
		PutVertex(locker.GetData(), count, inX, inY);
	}
	if (count == 0) {
		minX = maxX = inX;
		minY = maxY = inY;
	} else {
		if (inX < minX)
			minX = inX;
		else if (inX > maxX)
			maxX = inX;
		if (inY < minY)
			minY = inY;
		else if (inY > maxY)
			maxY = inY;
	}
	x = minX;
	y = minY;
	// Points at the ends of the 32-bit range: the extent stays within it.
	width = int32_t(std::min<int64_t>(int64_t(maxX) - minX, INT32_MAX));
	height = int32_t(std::min<int64_t>(int64_t(maxY) - minY, INT32_MAX));
	++count;
	penX = inX;
	penY = inY;
}

void VPolygon::AddPointRelative(int32_t inDX, int32_t inDY)
{
	// With no vertex yet there is no pen to start from, so the offsets are taken as a position.
	if (count == 0)
		AddPoint(inDX, inDY);
	else
		AddPoint(int32_t(std::clamp<int64_t>(int64_t(penX) + inDX, INT32_MIN, INT32_MAX)), int32_t(std::clamp<int64_t>(int64_t(penY) + inDY, INT32_MIN, INT32_MAX)));
}

void VPolygon::Close()
{
	if (count > 2) {
		const VPoint first = GetPoint(0);
		AddPoint(first.x, first.y);
	}
}

VPoint VPolygon::GetPoint(int32_t inIndex) const
{
	if (inIndex < 0 || inIndex >= count || !points)
		return {};
	int32_t px, py;
	GetVertex(*points, inIndex, px, py);
	return { px, py };
}

void VPolygon::SetPosition(int32_t inX, int32_t inY)
{
	if (count == 0 || (inX == x && inY == y))
		return;
	// Taken from the bounds before the base class moves them; the same offset then serves the
	// vertices and the extremes.
	const int32_t dx = inX - x, dy = inY - y;
	{
		StHandleLocker locker(points);
		for (int32_t i = 0; i < count; ++i) {
			int32_t px, py;
			GetVertex(locker.GetData(), i, px, py);
			PutVertex(locker.GetData(), i, px + dx, py + dy);
		}
	}
	minX += dx;
	maxX += dx;
	minY += dy;
	maxY += dy;
	VShape::SetPosition(inX, inY);
}

void VPolygon::SetSize(int32_t inWidth, int32_t inHeight)
{
	// A flat polygon has no extent to scale, and dividing by it would fail.
	if (width == 0 || height == 0 || (inWidth == width && inHeight == height))
		return;
	// With minX 5 and the width going from 10 to 20, the factor is 2 and a vertex at 8 moves to (8
	// - 5) * 2 + 5 = 11. The minimum stays put.
	const double fx = double(inWidth) / width;
	const double fy = double(inHeight) / height;
	if (count > 0) {
		StHandleLocker locker(points);
		for (int32_t i = 0; i < count; ++i) {
			int32_t px, py;
			GetVertex(locker.GetData(), i, px, py);
			PutVertex(locker.GetData(), i, int32_t(std::trunc((px - minX) * fx + minX)), int32_t(std::trunc((py - minY) * fy + minY)));
		}
	}
	maxX = int32_t(std::trunc((maxX - minX) * fx + minX));
	maxY = int32_t(std::trunc((maxY - minY) * fy + minY));
	VShape::SetSize(inWidth, inHeight);
}

void VPolygon::SetEmpty()
{
	// The handle is kept at size 0 so AddPoint can grow it again, and a count of 0 makes the next
	// vertex start new extremes.
	count = 0;
	gMemoryMgr.SetHandleSize(points, 0);
	minX = minY = maxX = maxY = 0;
	penX = penY = 0;
}

VError16 VPolygon::WriteToStream(VStream& ioStream, int32_t) const
{
	// Checked before the first byte, so a refused polygon leaves the stream untouched.
	if (count > INT16_MAX)
		return kStreamNotSupported;
	ioStream.PutLong(kPolygonTag);
	ioStream.PutWord(uint16_t(count));
	for (int32_t i = 0; i < count; ++i) {
		const VPoint point = GetPoint(i);
		ioStream.PutLong(uint32_t(point.x));
		ioStream.PutLong(uint32_t(point.y));
	}
	return ioStream.GetError();
}

VError16 VPolygon::ReadFromStream(VStream& ioStream, int32_t)
{
	if (ioStream.GetLong() != kPolygonTag)
		return ioStream.GetError();
	gMemoryMgr.DisposeHandle(points);
	points = gMemoryMgr.NewEmptyHandle();
	minX = minY = maxX = maxY = count = penX = penY = 0;
	// Signed, as the writer's limit is: a word of 0x8000 or more is negative and reads no
	// vertices.
	const int16_t stored = int16_t(ioStream.GetWord());
	// No more vertices than the stream holds: a stored count cannot make room for others.
	for (int16_t i = 0; i < stored && ioStream.GetAvailable() >= kVertexBytes; ++i) {
		const int32_t px = int32_t(ioStream.GetLong());
		const int32_t py = int32_t(ioStream.GetLong());
		AddPoint(px, py);
	}
	// Fewer vertices than promised, because the stream ran short or AddPoint dropped one. An
	// earlier stream error is kept.
	if (stored > count && !ioStream.GetError())
		ioStream.SetError(kStreamEndOfData);
	return ioStream.GetError();
}

} // namespace oldulmo
