/*
 * Checks a region shape that holds its area in an HRGN and mirrors the area's bounds in x, y,
 * width and height. The cases change the area by set operations, moves, stored handles and
 * handed-over HRGNs, then compare the hit tests with the mirrored bounds, since the two must stay
 * in step. Handles made by ToHandle belong to the test, which disposes of them.
 */
#include "oldtoolkit/graphics/VRegionShape.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace oldulmo;

TEST(RegionTest, BoundsFollowTheAreaThroughSetOperations)
{
	VRegion region(VRect(10, 10, 20, 20));
	EXPECT_TRUE(region.HitTest(VClic(29, 29)));
	EXPECT_FALSE(region.HitTest(VClic(30, 10)));
	// ContainsPoint counts from the region's own corner, so (0, 0) here is (10, 10) for HitTest.
	EXPECT_TRUE(region.ContainsPoint(VPoint(0, 0)));
	region.Subtract(VRect(10, 10, 10, 20));
	EXPECT_EQ(region.x, 20);
	EXPECT_EQ(region.y, 10);
	EXPECT_EQ(region.width, 10);
	EXPECT_EQ(region.height, 20);
	region.Union(0, 0, 5, 5);
	EXPECT_EQ(region.x, 0);
	EXPECT_EQ(region.width, 30);
	// Bounds now run from 0 to 30, so (10, 10) lies within them but in neither piece.
	EXPECT_FALSE(region.HitTest(VClic(10, 10)));

	VRegion self(VRect(3, 3, 7, 7));
	const VRegion copy(self);
	self.Xor(copy);
	EXPECT_TRUE(self.IsEmpty());
	EXPECT_FALSE(self.HitTest(VClic(5, 5)));
}

TEST(RegionTest, MovingMovesTheAreaAndSizingKeepsIt)
{
	VRegion region(VOval(0, 0, 20, 10));
	EXPECT_TRUE(region.HitTest(VClic(10, 5)));
	EXPECT_FALSE(region.HitTest(VClic(0, 0))); // outside the oval, inside its bounds
	region.SetPosition(100, 50);
	EXPECT_TRUE(region.HitTest(VClic(110, 55)));
	region.SetSize(1, 1);
	EXPECT_EQ(region.width, 20);
	// The moved oval spans x 100 to 119, so this rectangle meets only its last column, near the
	// middle row.
	EXPECT_TRUE(region.Intersects(VRect(119, 54, 5, 5)));
	EXPECT_FALSE(region.Intersects(VRect(0, 0, 5, 5)));
}

TEST(RegionTest, StoredFormGivesTheSameAreaBack)
{
	VPolygon triangle;
	for (const auto& [x, y] : { std::pair { 0, 0 }, { 40, 0 }, { 0, 30 } })
		triangle.AddPoint(x, y);
	VRegion region(triangle);
	region.Union(VRect(50, 50, 4, 4));
	VHandle handle = region.ToHandle();
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(std::memcmp(*handle, &kRegionTag, 4), 0);
	VRegion read;
	read.FromHandle(handle);
	EXPECT_TRUE(EqualRgn(read.hrgn, region.hrgn));
	EXPECT_EQ(read.width, region.width);
	EXPECT_EQ(read.height, region.height);
	gMemoryMgr.DisposeHandle(handle);
}

TEST(RegionTest, StoredFormsWhoseCountsDoNotFitAreRefused)
{
	VRegion source(VRect(0, 0, 10, 10));
	source.Union(VRect(20, 20, 10, 10));
	VHandle handle = source.ToHandle();
	ASSERT_NE(handle, nullptr);
	const int32_t size = gMemoryMgr.GetHandleSize(handle);
	VRegion kept(VRect(1, 1, 2, 2));
	// A count past the rectangles held; data cut short; another tag: the region stays.
	int32_t count;
	// After the 4-byte tag comes a RGNDATAHEADER, whose rectangle count is at offset 8.
	std::memcpy(&count, *handle + 4 + 8, 4);
	const int32_t bigger = count + 1000;
	std::memcpy(*handle + 4 + 8, &bigger, 4);
	kept.FromHandle(handle);
	// The true count goes back first, so the shortened data alone must cause the next refusal.
	std::memcpy(*handle + 4 + 8, &count, 4);
	SetHandleSize(handle, size - 8);
	kept.FromHandle(handle);
	std::memcpy(*handle, "RECT", 4);
	kept.FromHandle(handle);
	EXPECT_EQ(kept.x, 1);
	EXPECT_EQ(kept.width, 2);
	gMemoryMgr.DisposeHandle(handle);
}

TEST(RegionTest, ReleasingHandsTheRegionOver)
{
	VRegion region(VRect(0, 0, 5, 5));
	HRGN released = region.ReleaseHRGN(true);
	EXPECT_TRUE(PtInRegion(released, 2, 2));
	EXPECT_TRUE(region.IsEmpty());
	region.SetHRGN(released, true);
	EXPECT_EQ(region.width, 5);
	VRegion copyOf;
	// With false the region gets a handle of its own with an equal area.
	copyOf.SetHRGN(region.hrgn, false);
	EXPECT_NE(copyOf.hrgn, region.hrgn);
	EXPECT_TRUE(EqualRgn(copyOf.hrgn, region.hrgn));
}
