// The 16-bit rectangles: insetting to zero width keeps the rectangle, past it makes zeros; the
// bottom and right edges are outside; rectangles that touch do not intersect; the points of a
// rectangle give it in either order; the 32-bit point's halves; the toolkit's rectangle and back.

#include "resources/MacGeometry.h"
#include "resources/MacRectangles.h"

#include <gtest/gtest.h>

TEST(MacRectangles, InsetKeepsAZeroWidthAndZeroesPastIt)
{
	MacRect rect;
	// SetMacRect takes left, top, right, bottom, while a MacRect's braces list top, left, bottom,
	// right; this one is 10 wide and 20 high.
	SetMacRect(rect, 0, 0, 10, 20);
	MacRect five = rect;
	InsetMacRect(five, 5, 0);
	EXPECT_EQ(five, (MacRect{ 0, 5, 20, 5 }));
	MacRect six = rect;
	// Left would become 6 and right 4, so the edges cross and all four fields are zeroed; with 5
	// they meet and stay.
	InsetMacRect(six, 6, 0);
	EXPECT_EQ(six, MacRect());
	MacRect grown = rect;
	// Negative amounts grow the rectangle: left 0 becomes -2 and right 10 becomes 12.
	InsetMacRect(grown, -2, -3);
	EXPECT_EQ(grown, (MacRect{ -3, -2, 23, 12 }));
}

TEST(MacRectangles, TheBottomAndRightEdgesAreOutside)
{
	MacRect rect;
	SetMacRect(rect, 10, 20, 30, 40);
	struct Case {
		int16_t fH, fV;
		bool fInside;
	};
	// (29, 39) is the last point inside; h = 30 and v = 40 lie on the excluded edges.
	for (const Case& c : { Case{ 10, 20, true }, Case{ 29, 39, true }, Case{ 15, 40, false }, Case{ 30, 25, false }, Case{ 9, 25, false } }) {
		MacPoint point;
		SetMacPoint(point, c.fH, c.fV);
		EXPECT_EQ(IsPointInMacRect(point, rect), c.fInside) << c.fH << "," << c.fV;
	}
	// The high half 0x0028 is h = 40 and the low half 0x0014 is v = 20; a MacPoint's braces list v
	// first.
	EXPECT_EQ(MacPointFromLong(int32_t(0x00280014)), (MacPoint{ 20, 40 })) << "vertical in the low half";
}

TEST(MacRectangles, TouchingRectanglesDoNotIntersect)
{
	// The output starts with non-zero values, so the zeros expected after a failed intersection
	// must have been written.
	MacRect left, right, out{ 1, 2, 3, 4 };
	SetMacRect(left, 0, 0, 10, 10);
	SetMacRect(right, 10, 0, 20, 10);
	EXPECT_FALSE(IntersectMacRects(left, right, &out));
	EXPECT_EQ(out, MacRect());
	MacRect overlapping;
	SetMacRect(overlapping, 5, 5, 15, 15);
	EXPECT_TRUE(IntersectMacRects(left, overlapping, &out));
	EXPECT_EQ(out, (MacRect{ 5, 5, 10, 10 }));
	// The output may be null when just the answer is wanted.
	EXPECT_TRUE(IntersectMacRects(left, overlapping, nullptr));
	MacRect both;
	UnionMacRects(left, right, both);
	EXPECT_EQ(both, (MacRect{ 0, 0, 10, 20 }));
	OffsetMacRect(both, 3, -1);
	EXPECT_EQ(both, (MacRect{ -1, 3, 9, 23 }));
}

TEST(MacRectangles, TwoPointsSpanTheSameRectangleInEitherOrder)
{
	const MacPoint a{ 30, 5 }, b{ 10, 25 };
	MacRect first, second;
	PointsToMacRect(a, b, first);
	PointsToMacRect(b, a, second);
	EXPECT_EQ(first, (MacRect{ 10, 5, 30, 25 }));
	EXPECT_EQ(first, second);
}

TEST(MacRectangles, ConvertToTheToolkitsRectangleAndBack)
{
	struct Case {
		double fX, fY, fWidth, fHeight;
		MacRect fMac;
	};
	// The second case crosses zero: top -7 plus height 3 gives bottom -4, and left -5 plus width
	// 12 gives right 7.
	const Case cases[] = {
		{ 10, 20, 30, 40, { 20, 10, 60, 40 } },
		{ -5, -7, 12, 3, { -7, -5, -4, 7 } },
		{ 0, 0, 0, 0, { 0, 0, 0, 0 } },
	};
	for (const Case& c : cases) {
		const MacRect mac = ConvertVRectToMacRect(c.fX, c.fY, c.fWidth, c.fHeight);
		EXPECT_EQ(mac, c.fMac) << c.fX << "," << c.fY;
		const ulmo::VRect back = ConvertMacRectToVRect(mac);
		EXPECT_EQ(back, ulmo::VRect::FromSize(c.fX, c.fY, c.fWidth, c.fHeight)) << "x = left, y = top, width = right - left, height = bottom - top";
	}
}
