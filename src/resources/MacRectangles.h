#pragma once

// The Mac-style rectangles and points of 16-bit coordinates the older form, window and
// drawing code passes around. A rectangle's bottom and right edges are outside it.

#include "resources/MacGeometry.h"

#include <cstdint>

// Vertical then horizontal; as one 32-bit value the vertical is the low 16 bits.
struct MacPoint {
	int16_t fV = 0;
	int16_t fH = 0;
	bool operator==(const MacPoint&) const = default;
};

void SetMacRect(MacRect& outRect, int16_t inLeft, int16_t inTop, int16_t inRight, int16_t inBottom);
void SetMacPoint(MacPoint& outPoint, int16_t inHorizontal, int16_t inVertical);
// The point of its 32-bit form.
MacPoint MacPointFromLong(int32_t inPacked);
inline bool EqualMacRects(const MacRect& inA, const MacRect& inB) { return inA == inB; }
inline bool EqualMacPoints(const MacPoint& inA, const MacPoint& inB) { return inA == inB; }
// top <= v < bottom and left <= h < right.
bool IsPointInMacRect(const MacPoint& inPoint, const MacRect& inRect);
void OffsetMacRect(MacRect& ioRect, int16_t inHorizontal, int16_t inVertical);
// The edges move inwards; a result turned inside out becomes all zeros (zero width or height
// stays).
void InsetMacRect(MacRect& ioRect, int16_t inHorizontal, int16_t inVertical);
// Whether the two overlap; outRect (when given) takes the overlap, all zeros when none
// (rectangles that only touch along an edge do not overlap).
bool IntersectMacRects(const MacRect& inA, const MacRect& inB, MacRect* outRect);
// The smallest top and left and the largest bottom and right, empty rectangles included.
void UnionMacRects(const MacRect& inA, const MacRect& inB, MacRect& outRect);
// The rectangle the two points span, in either order.
void PointsToMacRect(const MacPoint& inA, const MacPoint& inB, MacRect& outRect);
