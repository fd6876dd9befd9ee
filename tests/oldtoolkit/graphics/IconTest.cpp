#include "oldtoolkit/graphics/VLookHandler.h"
#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace oldulmo;

namespace {

void Put16(std::vector<uint8_t>& ioData, size_t inAt, int16_t inValue) { std::memcpy(ioData.data() + inAt, &inValue, 2); }

// 'cicn' data of a 16 x 16 icon, 8-bit indexed: red everywhere, the mask leaving the top row
// out; 16-bit fields in the machine's order.
std::vector<uint8_t> RedIcon()
{
	std::vector<uint8_t> data(82, 0);
	Put16(data, 4, int16_t(0x8000 | 16)); // pixel map row bytes
	Put16(data, 10, 16);
	Put16(data, 12, 16);
	Put16(data, 32, 8); // pixel size
	Put16(data, 34, 1); // components
	Put16(data, 36, 8); // component size
	for (size_t record : { size_t(50), size_t(64) }) {
		Put16(data, record + 4, 2);
		Put16(data, record + 10, 16);
		Put16(data, record + 12, 16);
	}
	std::vector<uint8_t> mask(32, 0xFF);
	mask[0] = mask[1] = 0;
	data.insert(data.end(), mask.begin(), mask.end());
	data.insert(data.end(), 32, 0xFF); // icon bits
	const size_t table = data.size();
	data.resize(table + 8 + 2 * 8, 0);
	Put16(data, table + 6, 1); // two entries
	const int16_t entries[2][4] = { { 0, -1, -1, -1 }, { 1, -1, 0, 0 } };
	std::memcpy(data.data() + table + 8, entries, sizeof entries);
	data.insert(data.end(), 16, 0); // the top row white, as the mask leaves it
	data.insert(data.end(), 240, 1);
	return data;
}

VHandle HandleOf(const std::vector<uint8_t>& inData) { return gMemoryMgr.NewHandleFromBytes(inData.data(), int32_t(inData.size())); }

struct BluePainter {
	BluePainter()
		: painter(40, 40, 32)
	{
		GetDCImage(painter.GetDC())->Fill(ulmo::VColor::FromRGB(0x0000FF));
	}
	VOffscreenPainter painter;
};

constexpr COLORREF kBlue = RGB(0, 0, 255);

} // namespace

TEST(IconTest, IconsDrawThroughTheirMask)
{
	VIcon icon(HandleOf(RedIcon()));
	EXPECT_EQ(icon.width, 16);
	EXPECT_EQ(icon.height, 16);
	icon.SetPosition(2, 2);
	BluePainter blue;
	blue.painter.DrawIcon(icon, 0);
	EXPECT_TRUE(icon.HasBitmaps());
	EXPECT_EQ(blue.painter.GetPixel(3, 2), kBlue); // the row the mask leaves out
	EXPECT_EQ(blue.painter.GetPixel(3, 3), RGB(255, 0, 0));
	EXPECT_EQ(blue.painter.GetPixel(17, 17), RGB(255, 0, 0));
	EXPECT_EQ(blue.painter.GetPixel(18, 18), kBlue);

	// Disabled: embossed one unit right of and below the bounds; erased: within them; greyed:
	// neither the icon's red nor what was under it.
	BluePainter disabled;
	disabled.painter.DrawIconDisabled(icon);
	EXPECT_NE(disabled.painter.GetPixel(18, 18), kBlue);
	BluePainter erased;
	erased.painter.EraseIcon(icon);
	EXPECT_EQ(erased.painter.GetPixel(18, 18), kBlue);
	EXPECT_NE(erased.painter.GetPixel(10, 10), kBlue);
	BluePainter greyed;
	greyed.painter.DrawIconGrayed(icon);
	EXPECT_EQ(greyed.painter.GetPixel(18, 18), kBlue);
	EXPECT_NE(greyed.painter.GetPixel(10, 10), RGB(255, 0, 0));
	EXPECT_NE(greyed.painter.GetPixel(10, 10), kBlue);
	const VIcon copy(icon);
	EXPECT_EQ(copy.width, 16);
	EXPECT_FALSE(copy.HasBitmaps());
}

TEST(IconTest, RecordsThatDoNotHoldTheirPartsBuildNothing)
{
	std::vector<uint8_t> cut = RedIcon();
	cut.resize(cut.size() - 10); // pixels short
	std::vector<uint8_t> longRows = RedIcon();
	Put16(longRows, 54, 0x7FFF); // mask row bytes past the data
	std::vector<uint8_t> negative = RedIcon();
	Put16(negative, 74, -3); // icon bottom above its top
	std::vector<uint8_t> table = RedIcon();
	Put16(table, 82 + 64 + 6, 30000); // colour table entries past the data
	for (const auto& data : { cut, longRows, negative, table }) {
		VIcon icon(HandleOf(data));
		BluePainter blue;
		blue.painter.DrawIcon(icon, 0);
		EXPECT_FALSE(icon.HasBitmaps());
		EXPECT_EQ(blue.painter.GetPixel(5, 5), kBlue);
	}
	EXPECT_FALSE(VIconLayout::Of(nullptr, 0));
}

TEST(IconTest, PackedRowsAreBoundedByTheirRowAndTheData)
{
	VOffscreenPainter painter(8, 8, 32);
	// Two rows of 8 direct 16-bit pixels packed: a run of 16 bytes 0x7C (red), then a row
	// whose count passes the data.
	const uint8_t rows[] = { 2, 0xF1, 0x7C, 9, 0x00 };
	VPainter::PixMap pixMap { rows, int32_t(sizeof rows), int16_t(0x8000 | 16), 0, 0, 1, 8, 0, 16, 16, 3, 5, nullptr, 0 };
	HBITMAP one = painter.MakePixMapBitmap(pixMap);
	ASSERT_NE(one, nullptr);
	EXPECT_EQ(one->fImage->GetPixel(7, 0).fRed, 255);
	DeleteObject(one);
	pixMap.bottom = 2;
	EXPECT_EQ(painter.MakePixMapBitmap(pixMap), nullptr);
	pixMap.componentCount = 2;
	pixMap.pixelType = 0;
	EXPECT_EQ(painter.MakePixMapBitmap(pixMap), nullptr);
	const uint8_t bits[] = { 0xF0, 0x0F };
	EXPECT_EQ(VPainter::MakeBitMapBitmap({ bits, 1, 1, 0, 0, 2, 8 }), nullptr); // two rows, one held
	HBITMAP mono = VPainter::MakeBitMapBitmap({ bits, 2, 1, 0, 0, 1, 8 });
	ASSERT_NE(mono, nullptr);
	EXPECT_EQ(mono->fMonoRows[0], 0x0F); // inverted: set bits black
	DeleteObject(mono);
}

// The size box: the square in look colour 18, the shipped icon's ridges over it (lit, then
// shaded) in the bottom right corner, nothing outside the 16 by 16 square.
TEST(IconTest, TheGrowBoxDrawsItsIconOverItsSquare)
{
	BluePainter blue;
	blue.painter.DrawGrowBox(4, 6);
	const COLORREF face = COLORREF(GetLookColor(18) & 0xFFFFFF);
	EXPECT_EQ(blue.painter.GetPixel(4, 6), face);
	EXPECT_EQ(blue.painter.GetPixel(19, 6 + 2), face);
	EXPECT_EQ(blue.painter.GetPixel(4 + 15, 6 + 3), RGB(255, 255, 255));
	EXPECT_EQ(blue.painter.GetPixel(4 + 15, 6 + 4), RGB(128, 128, 128));
	EXPECT_EQ(blue.painter.GetPixel(4 + 3, 6 + 15), RGB(255, 255, 255));
	EXPECT_EQ(blue.painter.GetPixel(20, 6), kBlue);
	EXPECT_EQ(blue.painter.GetPixel(4, 22), kBlue);
	// Drawn again elsewhere with the icon kept.
	blue.painter.DrawGrowBox(20, 20);
	EXPECT_EQ(blue.painter.GetPixel(20 + 15, 20 + 3), RGB(255, 255, 255));
	EXPECT_EQ(blue.painter.GetPixel(4 + 15, 6 + 3), RGB(255, 255, 255));
}
