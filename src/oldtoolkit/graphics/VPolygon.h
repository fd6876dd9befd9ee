#pragma once

// A polygon: its vertices in a memory-manager handle (x then y, 32 bits each, in the order
// added), its bounds the extremes of the vertices. Stored as "POLY", a 16-bit count and the
// vertices.

#include "oldtoolkit/graphics/VShape.h"

namespace oldulmo {

class VPolygon : public VShape {
public:
	VPolygon();
	VPolygon(const VPolygon& inOther);
	VPolygon& operator=(const VPolygon&) = delete;
	~VPolygon() override;

	VError16 ReadFromStream(VStream& ioStream, int32_t inParameter = 0) override;
	// More than 32767 vertices do not fit the stored count: such a polygon is refused (205).
	VError16 WriteToStream(VStream& ioStream, int32_t inParameter = 0) const override;
	// Moves every vertex (the pen stays).
	void SetPosition(int32_t inX, int32_t inY) override;
	// Scales every vertex's distance from the top-left extreme.
	void SetSize(int32_t inWidth, int32_t inHeight) override;
	// No vertices; the bounds stay until the next vertex.
	void SetEmpty() override;

	// A vertex the memory manager cannot make room for is dropped.
	void AddPoint(int32_t inX, int32_t inY);
	void AddPointRelative(int32_t inDX, int32_t inDY);
	// With more than two vertices, the first again.
	void Close();

	int32_t GetCount() const { return count; }
	// The vertex i (0-based), (0, 0) past the end.
	VPoint GetPoint(int32_t inIndex) const;

	VHandle points;
	int32_t minX = 0;
	int32_t minY = 0;
	int32_t maxX = 0;
	int32_t maxY = 0;
	int32_t count = 0;
	int32_t penX = 0;
	int32_t penY = 0;
};

inline constexpr uint32_t kPolygonTag = 0x504F4C59; // "POLY"

} // namespace oldulmo
