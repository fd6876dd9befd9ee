#include "resources/MacRectangles.h"

#include <algorithm>

namespace {

// 16-bit arithmetic wraps as the coordinates it stands for do.
int16_t Add(int16_t inA, int32_t inB) { return int16_t(uint16_t(int32_t(inA) + inB)); }

} // namespace

void SetMacRect(MacRect& outRect, int16_t inLeft, int16_t inTop, int16_t inRight, int16_t inBottom) { outRect = { inTop, inLeft, inBottom, inRight }; }

void SetMacPoint(MacPoint& outPoint, int16_t inHorizontal, int16_t inVertical) { outPoint = { inVertical, inHorizontal }; }

MacPoint MacPointFromLong(int32_t inPacked)
{
	const uint32_t bits = uint32_t(inPacked);
	return { int16_t(uint16_t(bits & 0xFFFF)), int16_t(uint16_t(bits >> 16)) };
}

bool IsPointInMacRect(const MacPoint& inPoint, const MacRect& inRect)
{
	return inPoint.fV >= inRect.fTop && inPoint.fV < inRect.fBottom && inPoint.fH >= inRect.fLeft && inPoint.fH < inRect.fRight;
}

void OffsetMacRect(MacRect& ioRect, int16_t inHorizontal, int16_t inVertical)
{
	ioRect = { Add(ioRect.fTop, inVertical), Add(ioRect.fLeft, inHorizontal), Add(ioRect.fBottom, inVertical), Add(ioRect.fRight, inHorizontal) };
}

void InsetMacRect(MacRect& ioRect, int16_t inHorizontal, int16_t inVertical)
{
	const MacRect inset = { Add(ioRect.fTop, inVertical), Add(ioRect.fLeft, inHorizontal), Add(ioRect.fBottom, -inVertical), Add(ioRect.fRight, -inHorizontal) };
	ioRect = inset.fRight < inset.fLeft || inset.fBottom < inset.fTop ? MacRect() : inset;
}

bool IntersectMacRects(const MacRect& inA, const MacRect& inB, MacRect* outRect)
{
	const bool overlap = inA.fTop < inB.fBottom && inB.fTop < inA.fBottom && inA.fLeft < inB.fRight && inB.fLeft < inA.fRight;
	MacRect common;
	if (overlap)
		common = { std::max(inA.fTop, inB.fTop), std::max(inA.fLeft, inB.fLeft), std::min(inA.fBottom, inB.fBottom), std::min(inA.fRight, inB.fRight) };
	const bool found = overlap && !IsMacRectEmpty(common);
	if (outRect)
		*outRect = found ? common : MacRect();
	return found;
}

void UnionMacRects(const MacRect& inA, const MacRect& inB, MacRect& outRect)
{
	outRect = { std::min(inA.fTop, inB.fTop), std::min(inA.fLeft, inB.fLeft), std::max(inA.fBottom, inB.fBottom), std::max(inA.fRight, inB.fRight) };
}

void PointsToMacRect(const MacPoint& inA, const MacPoint& inB, MacRect& outRect)
{
	outRect = { std::min(inA.fV, inB.fV), std::min(inA.fH, inB.fH), std::max(inA.fV, inB.fV), std::max(inA.fH, inB.fH) };
}
