// Mac pictures' bit maps: indexed and direct copies drawn onto the frame (scaled, packed or
// not), a mask's dark pixels kept, and data that is no whole picture giving none.

#include "resources/PictBitmaps.h"

#include "platform/emulation/QuickDrawPicture.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"

#include "support/PictWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

using namespace ulmo;

namespace {

uint32_t PictPixel(const VImage& inImage, int inX, int inY)
{
	return reinterpret_cast<const uint32_t*>(inImage.GetData() + inY * inImage.GetStride())[inX];
}

constexpr uint32_t kW = 0xFFFFFFFF, kK = 0xFF000000, kR = 0xFFFF0000, kG = 0xFF00FF00, kB = 0xFF0000FF;

// A version 2 picture, 4 by 2: a packed 8-bit pixel map (rows of 8 bytes) with a colour table
// of white, red, green, blue; row 0 indexes 1 2 3 0, row 1 indexes 3 3 3 3 (one run).
std::vector<uBYTE> IndexedPict()
{
	PictWriter pict;
	pict.Header(4, 2, 2).Word(0x001E).Word(0x0001).Word(10).Rect(0, 0, 2, 4); // hilite, clip
	pict.Word(0x00A1).Word(100).Word(3).Bytes({ 'a', 'b', 'c', 0 }); // a long comment, padded
	pict.Word(0x0098).Word(0x8000 | 8).Rect(0, 0, 2, 4).PixMapFields(0, 0, 8, 1, 8);
	pict.Long(0).Word(0).Word(3);
	const uint16_t colors[4][3] = { { 0xFFFF, 0xFFFF, 0xFFFF }, { 0xFFFF, 0, 0 }, { 0, 0xFFFF, 0 }, { 0, 0, 0xFFFF } };
	for (uint16_t n = 0; n < 4; ++n)
		pict.Word(n).Word(colors[n][0]).Word(colors[n][1]).Word(colors[n][2]);
	pict.Rect(0, 0, 2, 4).Rect(0, 0, 2, 4).Word(0);
	pict.Byte(9).Bytes({ 7, 1, 2, 3, 0, 0, 0, 0, 0 }); // eight literal bytes
	pict.Byte(4).Bytes({ 0xFD, 3, 0xFD, 0 }); // four 3s, four 0s
	pict.Byte(0).Word(0x00FF); // the opcode's data padded to a word
	return pict.fBytes;
}

TEST(PictBitmaps, CopiesDrawTheirPixelsOntoTheFrame)
{
	// An 8-bit packed pixel map with its colour table.
	std::vector<uBYTE> indexed = IndexedPict();
	VRefPtr<VImage> image = RenderPicture(indexed.data(), indexed.size());
	ASSERT_TRUE(image);
	ASSERT_EQ(image->GetWidth(), 4);
	ASSERT_EQ(image->GetHeight(), 2);
	const uint32_t expected[2][4] = { { kR, kG, kB, kW }, { kB, kB, kB, kB } };
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(PictPixel(*image, x, y), expected[y][x]) << x << "," << y;

	// Version 1: a one-bit bit map of 2 by 1 (black, white) drawn twice as large at (1, 1)
	// of a 4 by 3 frame; the rest stays white.
	PictWriter v1;
	v1.Header(4, 3, 1).Byte(0x03).Word(1).Byte(0x90).Word(2).Rect(0, 0, 1, 2).Rect(0, 0, 1, 2).Rect(1, 1, 3, 3).Word(0).Bytes({ 0x80, 0 }).Byte(0xFF);
	image = RenderPicture(v1.fBytes.data(), v1.fBytes.size());
	ASSERT_TRUE(image);
	const uint32_t scaled[3][4] = { { kW, kW, kW, kW }, { kW, kK, kW, kW }, { kW, kK, kW, kW } };
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(PictPixel(*image, x, y), scaled[y][x]) << x << "," << y;

	// A 32-bit direct pixel map packed by component planes (red, green, blue), 2 by 1 with
	// rows of 8 bytes, and a 16-bit unpacked one below it.
	PictWriter direct;
	direct.Header(2, 2, 2).Word(0x009A).Long(0xFF).Word(0x8000 | 8).Rect(0, 0, 1, 2).PixMapFields(4, 16, 32, 3, 8);
	direct.Rect(0, 0, 1, 2).Rect(0, 0, 1, 2).Word(0);
	direct.Byte(7).Bytes({ 5, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00 });
	direct.Word(0x009A).Long(0xFF).Word(0x8000 | 4).Rect(0, 0, 1, 2).PixMapFields(1, 16, 16, 3, 5);
	direct.Rect(0, 0, 1, 2).Rect(1, 0, 2, 2).Word(0).Word(0x7C00).Word(0x001F).Word(0x00FF);
	image = RenderPicture(direct.fBytes.data(), direct.fBytes.size());
	ASSERT_TRUE(image);
	EXPECT_EQ(PictPixel(*image, 0, 0), kR);
	EXPECT_EQ(PictPixel(*image, 1, 0), kG);
	EXPECT_EQ(PictPixel(*image, 0, 1), kR);
	EXPECT_EQ(PictPixel(*image, 1, 1), kB);
}

TEST(PictBitmaps, TheMaskKeepsItsDarkPixels)
{
	const std::vector<uBYTE> pict = IndexedPict();
	// A one-bit mask of 3 by 2: row 0 black black white, row 1 white black black; the fourth
	// column lies outside it.
	PictWriter mask;
	mask.Header(3, 2, 2).Word(0x0090).Word(2).Rect(0, 0, 2, 3).Rect(0, 0, 2, 3).Rect(0, 0, 2, 3).Word(0).Bytes({ 0xC0, 0, 0x60, 0 }).Word(0x00FF);
	VPicture picture;
	ASSERT_TRUE(MakePictureFromPictAndMask(pict.data(), pict.size(), mask.fBytes.data(), mask.fBytes.size(), picture));
	VRefPtr<VImage> image;
	ASSERT_EQ(picture.GetImage(image), VE_OK);
	ASSERT_TRUE(image);
	const uint32_t expected[2][4] = { { kR, kG, 0, 0 }, { 0, kB, kB, 0 } };
	for (int y = 0; y < 2; ++y)
		for (int x = 0; x < 4; ++x)
			EXPECT_EQ(PictPixel(*image, x, y), expected[y][x]) << x << "," << y;

	// Either part missing or not decodable: no picture, the given one left alone.
	VPicture kept;
	EXPECT_FALSE(CombinePictAndMask(pict, {}, kept));
	EXPECT_FALSE(CombinePictAndMask({}, mask.fBytes, kept));
	EXPECT_FALSE(CombinePictAndMask(pict, { 1, 2, 3 }, kept));
	EXPECT_FALSE(NewPictureFromPictAndMask(nullptr, nullptr, kept));
	EXPECT_TRUE(kept.IsEmpty());
}

TEST(PictBitmaps, DataThatIsNoWholePictureGivesNone)
{
	StErrorContextInstaller errors(false);
	const std::vector<uBYTE> whole = IndexedPict();
	for (size_t size = 0; size < whole.size(); ++size)
		ASSERT_FALSE(RenderPicture(whole.data(), size)) << size;
	struct Damage {
		const char* fWhat;
		size_t fAt;
		std::vector<uBYTE> fBytes;
	};
	const size_t opcodeAt = 10 + 4 + 26 + 2 + 12 + 10; // after the header, hilite, clip and comment
	const std::vector<Damage> damages = {
		{ "an empty frame", 8, { 0, 0 } },
		{ "a frame past the limit", 6, { 0x7F, 0xFF, 0x7F, 0xFF } },
		{ "a version that is none", 10, { 0x00, 0x12 } },
		{ "an opcode of unknown size", opcodeAt, { 0x00, 0x65 } },
		{ "a depth pixel maps of colour tables do not have", opcodeAt + 30, { 0, 16 } },
		{ "rows narrower than the bounds", opcodeAt + 2, { 0x80, 0x03 } },
		{ "a colour count past the data", opcodeAt + 54, { 0xFF, 0xFF } },
		{ "a literal longer than the row", whole.size() - 3 - 5 - 9, { 8 } },
		{ "a row count shorter than its runs", whole.size() - 3 - 5, { 3 } },
		{ "a packed run longer than the row", whole.size() - 3 - 4, { 0x81 } },
	};
	for (const Damage& damage : damages) {
		SCOPED_TRACE(damage.fWhat);
		std::vector<uBYTE> bytes = whole;
		ASSERT_LE(damage.fAt + damage.fBytes.size(), bytes.size());
		std::copy(damage.fBytes.begin(), damage.fBytes.end(), bytes.begin() + std::ptrdiff_t(damage.fAt));
		EXPECT_FALSE(RenderPicture(bytes.data(), bytes.size()));
	}
}

} // namespace
