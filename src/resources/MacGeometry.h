#pragma once

// Mac rectangles (four 16-bit values) and the toolkit's floating-point rectangles.

#include "platform/paint/VRect.h"

#include <cstdint>

struct MacRect {
	int16_t fTop = 0;
	int16_t fLeft = 0;
	int16_t fBottom = 0;
	int16_t fRight = 0;
	bool operator==(const MacRect&) const = default;
};

// True when the top is not above the bottom or the left not left of the right.
inline bool IsMacRectEmpty(const MacRect& inRect) { return inRect.fBottom <= inRect.fTop || inRect.fRight <= inRect.fLeft; }

// A rectangle of x, y, width and height: each edge rounded to an integer and clamped to the
// 16-bit range (a float past it has no integer to become), then top = y, left = x,
// bottom = y + height, right = x + width.
MacRect ConvertVRectToMacRect(double inX, double inY, double inWidth, double inHeight);
// The same edges as the toolkit's rectangle.
inline ulmo::VRect ConvertMacRectToVRect(const MacRect& inRect) { return { double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }; }
