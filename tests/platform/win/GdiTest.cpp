/*
 * Checks the GDI calls by their visible results: return values, pixels read back, region
 * membership and the call log of a recording DC. Most drawing goes to a MemoryDC, which owns a DC
 * and its bitmap for one scope and starts out white, so untouched pixels are easy to recognise. A
 * selected object cannot be deleted, so the tests keep the handle SelectObject returns and put it
 * back before cleaning up.
 */
#include "platform/win/gdi/Gdi.h"

#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A memory DC over a white bitmap of the size.
struct MemoryDC {
	explicit MemoryDC(LONG inWidth, LONG inHeight)
		: fDC(CreateCompatibleDC(nullptr))
		, fBitmap(CreateCompatibleBitmap(fDC, inWidth, inHeight))
	{
		// The bitmap has to be selected before the fill, because the fill goes to the image the DC
		// currently draws on.
		fPrevious = SelectObject(fDC, fBitmap);
		GetDCImage(fDC)->Fill(ulmo::kWhiteColor);
	}
	~MemoryDC()
	{
		// Putting the previous bitmap back comes first: DeleteObject refuses a bitmap that a DC
		// still holds.
		SelectObject(fDC, fPrevious);
		DeleteObject(fBitmap);
		DeleteDC(fDC);
	}
	// fDC must stay declared ahead of fBitmap, since members are initialised in this order and the
	// bitmap is created from the DC.
	HDC fDC;
	HBITMAP fBitmap;
	HGDIOBJ fPrevious;
};

} // namespace

TEST(GdiTest, ObjectsHeldByADCAreNotDeleted)
{
	MemoryDC memory(4, 4);
	HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
	HGDIOBJ previous = SelectObject(memory.fDC, brush);
	EXPECT_FALSE(DeleteObject(brush));
	const LONG saved = SaveDC(memory.fDC);
	SelectObject(memory.fDC, previous);
	EXPECT_FALSE(DeleteObject(brush)); // the saved state still holds it
	// Restoring selects the brush again and uses up the saved state, so the next SelectObject
	// releases the last hold on it.
	EXPECT_TRUE(RestoreDC(memory.fDC, saved));
	EXPECT_EQ(GetCurrentObject(memory.fDC, OBJ_BRUSH), brush);
	SelectObject(memory.fDC, previous);
	EXPECT_TRUE(DeleteObject(brush));
	// A bitmap is drawn on by one DC at a time.
	HDC other = CreateCompatibleDC(nullptr);
	EXPECT_EQ(SelectObject(other, memory.fBitmap), nullptr);
	DeleteDC(other);
	// Deleting a stock object reports success but has no effect; the next line still gets the
	// brush.
	EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
	EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST(GdiTest, RegionDataRoundTripsAndBadCountsAreRefused)
{
	HRGN region = CreateRectRgn(0, 0, 10, 10);
	HRGN other = CreateEllipticRgn(20, 0, 40, 10);
	CombineRgn(region, region, other, RGN_OR);
	// With no buffer the call returns the size needed, which the second call must then match.
	const DWORD size = GetRegionData(region, 0, nullptr);
	std::vector<uint8_t> data(size);
	ASSERT_EQ(GetRegionData(region, size, data.data()), size);
	HRGN back = ExtCreateRegion(nullptr, size, data.data());
	ASSERT_NE(back, nullptr);
	EXPECT_TRUE(EqualRgn(back, region));
	EXPECT_EQ(ExtCreateRegion(nullptr, size - 1, data.data()), nullptr);
	int32_t huge = 0x7FFFFFFF;
	// Offset 8 is the rectangle count in the region data header. At 16 bytes a rectangle this
	// count would overflow a 32-bit size, so it has to be refused without trusting the product.
	std::memcpy(data.data() + 8, &huge, 4);
	EXPECT_EQ(ExtCreateRegion(nullptr, size, data.data()), nullptr);
	for (HRGN r : { region, other, back })
		DeleteObject(r);
}

TEST(GdiTest, ShapeRegionsHoldThePixelsWhoseCentresAreInside)
{
	const POINT triangle[] = { { 0, 0 }, { 10, 0 }, { 0, 10 } };
	HRGN polygon = CreatePolygonRgn(triangle, 3, ALTERNATE);
	EXPECT_TRUE(PtInRegion(polygon, 1, 1));
	// Pixel (8, 0) has its centre at (8.5, 0.5); the sum 9 is below 10, so it lies inside the
	// slanted edge. Pixel (8, 8) sums to 17 and is outside.
	EXPECT_TRUE(PtInRegion(polygon, 8, 0));
	EXPECT_FALSE(PtInRegion(polygon, 8, 8));
	HRGN oval = CreateEllipticRgn(0, 0, 10, 10);
	EXPECT_TRUE(PtInRegion(oval, 5, 5));
	// The centre (0.5, 0.5) is about 6.4 from the middle (5, 5), beyond the radius of 5.
	EXPECT_FALSE(PtInRegion(oval, 0, 0));
	RECT box;
	EXPECT_EQ(GetRgnBox(oval, &box), COMPLEXREGION);
	EXPECT_EQ(box.right, 10);
	// CombineRgn writes into an existing region, so an empty one is made to receive the result.
	HRGN both = CreateRectRgn(0, 0, 0, 0);
	EXPECT_EQ(CombineRgn(both, polygon, oval, RGN_XOR), COMPLEXREGION);
	// Pixel (2, 2) is in both shapes, so XOR drops it; (0, 0) is only in the triangle and stays.
	EXPECT_FALSE(PtInRegion(both, 2, 2));
	EXPECT_TRUE(PtInRegion(both, 0, 0));
	for (HRGN r : { polygon, oval, both })
		DeleteObject(r);
}

TEST(GdiTest, RasterOperationsActOnPixels)
{
	// Each mode works bit by bit on each channel. For red, 0xF0 under and 0x3C in the pen: the
	// mask gives 0x30, XOR gives 0xCC, and NOTXOR its inverse, 0x33.
	const struct {
		LONG mode;
		COLORREF under, pen, result;
	} kCases[] = {
		{ R2_COPYPEN, RGB(255, 255, 255), RGB(10, 20, 30), RGB(10, 20, 30) },
		{ R2_MASKPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0xFF, 0x00), RGB(0x30, 0x0F, 0x00) },
		{ R2_NOTXORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0xFF, 0x00), RGB(0x33, 0x0F, 0x00) },
		{ R2_XORPEN, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0xFF, 0x00), RGB(0xCC, 0xF0, 0xFF) },
		{ R2_NOP, RGB(1, 2, 3), RGB(9, 9, 9), RGB(1, 2, 3) },
	};
	for (const auto& c : kCases) {
		MemoryDC memory(4, 4);
		SetPixel(memory.fDC, 1, 1, c.under);
		HBRUSH brush = CreateSolidBrush(c.pen);
		HGDIOBJ previousBrush = SelectObject(memory.fDC, brush);
		HGDIOBJ previousPen = SelectObject(memory.fDC, GetStockObject(NULL_PEN));
		SetROP2(memory.fDC, c.mode);
		Rectangle(memory.fDC, 0, 0, 3, 3); // without a pen: pixels 0 and 1
		EXPECT_EQ(GetPixel(memory.fDC, 1, 1), c.result) << c.mode;
		EXPECT_EQ(GetPixel(memory.fDC, 2, 2), RGB(255, 255, 255)) << c.mode;
		SelectObject(memory.fDC, previousBrush);
		SelectObject(memory.fDC, previousPen);
		DeleteObject(brush);
	}
}

TEST(GdiTest, ClipsNarrowAndSaveDCRestoresThem)
{
	MemoryDC memory(10, 10);
	// The three answers differ: -1 for a null region, 0 for a DC without a clip, 1 when the clip
	// was copied.
	EXPECT_EQ(GetClipRgn(memory.fDC, nullptr), -1);
	HRGN clip = CreateRectRgn(0, 0, 0, 0);
	EXPECT_EQ(GetClipRgn(memory.fDC, clip), 0);
	const LONG saved = SaveDC(memory.fDC);
	IntersectClipRect(memory.fDC, 2, 2, 6, 6);
	// The clip is now 2 to 6 both ways less the corner 2 to 4, so (3, 3) is out and (5, 5) is in.
	ExcludeClipRect(memory.fDC, 2, 2, 4, 4);
	ASSERT_EQ(GetClipRgn(memory.fDC, clip), 1);
	EXPECT_FALSE(PtInRegion(clip, 3, 3));
	EXPECT_TRUE(PtInRegion(clip, 5, 5));
	const RECT outside { 7, 7, 9, 9 };
	EXPECT_FALSE(RectVisible(memory.fDC, &outside));
	SetPixel(memory.fDC, 8, 8, RGB(0, 0, 0));
	EXPECT_EQ(GetPixel(memory.fDC, 8, 8), RGB(255, 255, 255));
	RestoreDC(memory.fDC, saved);
	EXPECT_EQ(GetClipRgn(memory.fDC, clip), 0);
	EXPECT_TRUE(RectVisible(memory.fDC, &outside));
	DeleteObject(clip);
}

TEST(GdiTest, RecordingDCsLogEachCall)
{
	HDC dc = CreateRecordingDC(50, 50);
	// The origin moves by (1, 2), yet the later calls are logged with the coordinates they were
	// given, not shifted ones.
	SetViewportOrgEx(dc, 1, 2, nullptr);
	Rectangle(dc, 1, 2, 3, 4);
	const POINT points[] = { { 0, 0 }, { 4, 0 }, { 0, 4 } };
	Polygon(dc, points, 3);
	const std::vector<std::string> expected = {
		R"({"call":"SetViewportOrgEx","args":[1,2]})",
		R"({"call":"Rectangle","args":[1,2,3,4]})",
		R"({"call":"Polygon","args":[0,0,4,0,0,4]})",
	};
	EXPECT_EQ(GetCallLog(dc), expected);
	DeleteDC(dc);
}
