/*
 * Checks the plain shapes: how constructors, setters and set operations leave position and size,
 * and which edges count as inside. The polygon cases go further, because there the vertices and
 * the bounds have to follow each other through moves, sizes and emptying. Polygons are also
 * written to and read from streams in both byte orders, including data that ends early or carries
 * another tag.
 */
#include "oldtoolkit/base/VByteStream.h"
#include "oldtoolkit/graphics/VPolygon.h"

#include <gtest/gtest.h>

#include <vector>

using namespace oldulmo;

namespace {

struct Bounds {
	int32_t x, y, width, height;
	bool operator==(const Bounds&) const = default;
};

Bounds BoundsOf(const VShape& inShape) { return { inShape.x, inShape.y, inShape.width, inShape.height }; }

// Reads the vertices back through count and GetPoint, so a comparison covers their number, order
// and current position together.
std::vector<VPoint> Vertices(const VPolygon& inPolygon)
{
	std::vector<VPoint> points;
	for (int32_t i = 0; i < inPolygon.count; ++i)
		points.push_back(inPolygon.GetPoint(i));
	return points;
}

} // namespace

TEST(ShapeTest, ConstructorsTakeAbsoluteSizesAndSettersKeepThemSigned)
{
	VShape shape(10, 20, -5, -7);
	EXPECT_EQ(BoundsOf(shape), (Bounds { 10, 20, 5, 7 }));
	shape.SetSize(-5, -7);
	EXPECT_EQ(BoundsOf(shape), (Bounds { 10, 20, -5, -7 }));
	EXPECT_TRUE(shape.IsEmpty());
	// A rectangle from reversed edges keeps its left and top as its position.
	EXPECT_EQ(BoundsOf(VRect::FromEdges(10, 10, 0, 0)), (Bounds { 10, 10, 10, 10 }));
	// Each packed point has x in its high half and y in its low half: (5, 3) and (15, 11), which
	// gives 10 by 8.
	EXPECT_EQ(BoundsOf(VRect::FromPackedPoints(int32_t(0x00050003), int32_t(0x000F000B))), (Bounds { 5, 3, 10, 8 }));
	VShape inset(0, 0, 4, 4);
	inset.Inset(3, 3);
	// Three off each side of a 4 wide shape leaves 4 - 6 = -2; the size is kept negative and
	// counts as empty.
	EXPECT_EQ(BoundsOf(inset), (Bounds { 3, 3, -2, -2 }));
	EXPECT_TRUE(inset.IsEmpty());
}

TEST(ShapeTest, HitTestsLeaveTheRightAndBottomEdgesOutside)
{
	const VRect rect(10, 20, 5, 4);
	const struct {
		// The rectangle ends at x 15 and y 24, so (14, 23) is its last point inside.
		int32_t x, y;
		bool inside;
	} kCases[] = { { 10, 20, true }, { 14, 23, true }, { 15, 20, false }, { 10, 24, false }, { 9, 20, false } };
	for (const auto& c : kCases) {
		EXPECT_EQ(rect.HitTest(VClic(c.x, c.y)), c.inside) << c.x << "," << c.y;
		// ContainsPoint takes positions relative to the corner, hence the subtraction of 10 and
		// 20.
		EXPECT_EQ(rect.ContainsPoint(VPoint(c.x - 10, c.y - 20)), c.inside) << c.x << "," << c.y;
	}
	EXPECT_FALSE(VRect(0, 0, 0, 5).HitTest(VClic(0, 0)));
}

TEST(ShapeTest, TouchingShapesIntersectWithoutCommonArea)
{
	VRect a(0, 0, 10, 10);
	const VRect b(10, 0, 10, 10);
	// Intersects accepts the shared edge at x 10, while Intersect finds no area there and resets
	// the whole rectangle to zeros, position included.
	EXPECT_TRUE(a.Intersects(b));
	VRect common = a;
	common.Intersect(b);
	EXPECT_EQ(BoundsOf(common), (Bounds { 0, 0, 0, 0 }));
	a.Union(b);
	EXPECT_EQ(BoundsOf(a), (Bounds { 0, 0, 20, 10 }));
	VRect overlap(0, 0, 10, 10);
	overlap.Intersect(VRect(5, 3, 10, 10));
	// Common area runs from 5 to 10 across and from 3 to 10 down, so 5 by 7.
	EXPECT_EQ(BoundsOf(overlap), (Bounds { 5, 3, 5, 7 }));
}

TEST(ShapeTest, MacRectsAreCutToTheSixteenBitPlane)
{
	VMacRect out;
	VRect(-40000, 5, 50000, 10).ToMacRect(out);
	EXPECT_EQ(out.top, 5);
	// Only the left edge is cut. The right edge is worked out from the uncut values, -40000 +
	// 50000 = 10000, so it doesn't shift with the cut.
	EXPECT_EQ(out.left, -32768);
	EXPECT_EQ(out.bottom, 15);
	EXPECT_EQ(out.right, 10000);
	VRect(-40000, 5, 100, 10).ToMacRect(out);
	// This one ends at -39900, wholly left of the plane, and becomes all zeros; the OR is 0 only
	// if all four fields are.
	EXPECT_EQ(out.top | out.left | out.bottom | out.right, 0);
	VRect(1, 2, 3, 4).ToMacRect(out);
	EXPECT_EQ(out.top, 2);
	EXPECT_EQ(out.right, 4);
}

TEST(ShapeTest, LinesAndArcsNormaliseTheirInputs)
{
	// Placed at the left end, (2, 9), which lies below the other: rising.
	const VLine rising(8, 1, 2, 9);
	EXPECT_EQ(BoundsOf(rising), (Bounds { 2, 9, 6, 8 }));
	EXPECT_TRUE(rising.rising);
	const VLine down(2, 1, 8, 9);
	EXPECT_EQ(BoundsOf(down), (Bounds { 2, 1, 6, 8 }));
	EXPECT_FALSE(down.rising);
	VLine sized;
	sized.SetSize(4, -3);
	EXPECT_FALSE(sized.rising);
	// SetSize on a line drops the sign of the height and doesn't turn it into a rising one.
	EXPECT_EQ(sized.height, 3);
	// Both constructors agree on a negative start: -90 degrees is 270.
	const VArc degrees(0, 0, 10, 10, int16_t(-90), int16_t(45));
	// Angles are held as degrees times pi / 360, so a full turn is pi. Here -90 degrees comes in
	// as -pi/4 and has to be stored as 3 pi/4.
	const VArc units(0, 0, 10, 10, -90 * 3.14159265358979323846 / 360, 45 * 3.14159265358979323846 / 360);
	EXPECT_NEAR(degrees.startAngle, 270 * 3.14159265358979323846 / 360, 1e-12);
	EXPECT_NEAR(units.startAngle, degrees.startAngle, 1e-12);
	EXPECT_NEAR(units.arcAngle, degrees.arcAngle, 1e-12);
}

TEST(PolygonTest, VerticesSetTheBoundsAndFollowMovesAndSizes)
{
	VPolygon polygon;
	for (const auto& [x, y] : std::vector<std::pair<int, int>> { { 0, 0 }, { 6, 0 }, { 3, 3 }, { 0, 0 } })
		polygon.AddPoint(x, y);
	EXPECT_EQ(polygon.count, 4);
	EXPECT_EQ(BoundsOf(polygon), (Bounds { 0, 0, 6, 3 }));
	polygon.SetPosition(2, 4);
	// A move adds the change in position, (2, 4), to each vertex.
	EXPECT_EQ(Vertices(polygon), (std::vector<VPoint> { { 2, 4 }, { 8, 4 }, { 5, 7 }, { 2, 4 } }));
	polygon.SetSize(12, 6);
	// Sizing scales about the position: going from 6 by 3 to 12 by 6 doubles the distances, so (5,
	// 7) becomes 2 + 3 * 2 = 8 and 4 + 3 * 2 = 10.
	EXPECT_EQ(Vertices(polygon), (std::vector<VPoint> { { 2, 4 }, { 14, 4 }, { 8, 10 }, { 2, 4 } }));
	EXPECT_EQ(BoundsOf(polygon), (Bounds { 2, 4, 12, 6 }));
	EXPECT_EQ(polygon.maxX, 14);
}

TEST(PolygonTest, CloseRelativeAdditionsAndEmptying)
{
	VPolygon two;
	two.AddPoint(0, 0);
	two.AddPoint(5, 5);
	two.Close();
	// Two points make no outline to close, so nothing is added; with a third point Close appends
	// the first vertex again, giving 4.
	EXPECT_EQ(two.count, 2);
	two.AddPoint(9, 0);
	two.Close();
	EXPECT_EQ(Vertices(two).back(), VPoint(0, 0));
	EXPECT_EQ(two.count, 4);

	VPolygon relative;
	relative.AddPointRelative(5, 5);
	relative.AddPointRelative(1, 0);
	// The first relative point has no predecessor and counts from (0, 0); the second counts from
	// (5, 5).
	EXPECT_EQ(Vertices(relative), (std::vector<VPoint> { { 5, 5 }, { 6, 5 } }));

	VPolygon emptied;
	emptied.AddPoint(1, 1);
	emptied.AddPoint(6, 6);
	emptied.SetEmpty();
	EXPECT_EQ(emptied.count, 0);
	// SetEmpty drops the vertices but leaves the bounds, which is why IsEmpty still says false.
	// The next point starts the bounds afresh instead of stretching the old ones.
	EXPECT_EQ(BoundsOf(emptied), (Bounds { 1, 1, 5, 5 }));
	EXPECT_FALSE(emptied.IsEmpty());
	emptied.AddPoint(20, 30);
	EXPECT_EQ(BoundsOf(emptied), (Bounds { 20, 30, 0, 0 }));
}

TEST(PolygonTest, StoredFormReadsBackInEitherByteOrder)
{
	VPolygon polygon;
	// Negative values and one past 16 bits show that coordinates are stored as signed 32-bit
	// numbers.
	for (const auto& [x, y] : std::vector<std::pair<int, int>> { { -3, 7 }, { 100000, 2 }, { 4, -900 } })
		polygon.AddPoint(x, y);
	for (const int16_t order : { kByteOrderBig, kByteOrderLittle }) {
		VHandle handle = nullptr;
		VHandleStream out(&handle);
		out.SetByteOrder(kByteOrderUnchanged, order);
		ASSERT_EQ(out.OpenWriting(), 0);
		ASSERT_EQ(polygon.WriteToStream(out), 0);
		ASSERT_EQ(out.CloseWriting(), 0);
		// Tag, 16-bit count and 8 bytes for each of three vertices: 30 bytes.
		ASSERT_EQ(gMemoryMgr.GetHandleSize(handle), 4 + 2 + 3 * 8);
		// "POLY" as the stream's order has it.
		EXPECT_EQ(std::string(*handle, 4), order == kByteOrderBig ? "POLY" : "YLOP");

		VPolygon read;
		VHandleStream in(&handle);
		in.SetByteOrder(kByteOrderUnchanged, order);
		ASSERT_EQ(in.OpenReading(), 0);
		EXPECT_EQ(read.ReadFromStream(in), 0);
		EXPECT_EQ(Vertices(read), Vertices(polygon));
		EXPECT_EQ(BoundsOf(read), BoundsOf(polygon));
		gMemoryMgr.DisposeHandle(handle);
	}
}

TEST(PolygonTest, StoredCountsBeyondTheDataReadOnlyWhatIsThere)
{
	// "POLY", a count of 1000, then two vertices: little-endian machine order.
	std::vector<uint8_t> data = { 'Y', 'L', 'O', 'P', 0xE8, 0x03 };
	// Appends each value lowest byte first, so 1 becomes 01 00 00 00.
	for (int32_t value : { 1, 2, 3, 4 })
		for (int shift = 0; shift < 32; shift += 8)
			data.push_back(uint8_t(value >> shift));
	VPolygon polygon;
	EXPECT_EQ(polygon.LoadFromPtr(data.data(), int32_t(data.size())), kStreamEndOfData);
	// The count afterwards is the two vertices that were read, not the stored 1000.
	EXPECT_EQ(Vertices(polygon), (std::vector<VPoint> { { 1, 2 }, { 3, 4 } }));

	// A foreign tag leaves the polygon as it was.
	VPolygon kept;
	kept.AddPoint(9, 9);
	const uint8_t foreign[] = { 'R', 'E', 'C', 'T', 0, 0 };
	kept.LoadFromPtr(foreign, sizeof foreign);
	EXPECT_EQ(Vertices(kept), (std::vector<VPoint> { { 9, 9 } }));
}
