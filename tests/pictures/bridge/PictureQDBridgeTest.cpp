#include "pictures/bridge/VPictureQDBridge.h"

#include "platform/emulation/MacMemory.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A DIB section over rows of the caller's (top-down unless inBottomUp).
DIBSECTION Section(std::vector<uint8_t>& ioBits, LONG inWidth, LONG inHeight, LONG inRowBytes, WORD inDepth, bool inBottomUp)
{
	DIBSECTION section;
	section.dsBm.bmWidth = inWidth;
	section.dsBm.bmHeight = inHeight;
	section.dsBm.bmWidthBytes = inRowBytes;
	section.dsBm.bmBitsPixel = inDepth;
	section.dsBm.bmBits = ioBits.data();
	section.dsBmih.biWidth = inWidth;
	section.dsBmih.biHeight = inBottomUp ? inHeight : -inHeight;
	section.dsBmih.biBitCount = inDepth;
	return section;
}

// The handle's bytes with the header words big-endian (the form files and the player take).
std::vector<uint8_t> PictureBytes(char** inHandle)
{
	std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*inHandle), reinterpret_cast<uint8_t*>(*inHandle) + GetHandleSize(inHandle));
	for (size_t i = 0; i < 10; i += 2) {
		uint16_t word;
		std::memcpy(&word, bytes.data() + i, 2);
		bytes[i] = uint8_t(word >> 8);
		bytes[i + 1] = uint8_t(word);
	}
	return bytes;
}

uint16_t Word(const std::vector<uint8_t>& inBytes, size_t inAt) { return uint16_t(inBytes[inAt] << 8 | inBytes[inAt + 1]); }

// Offsets after the header and clip: 10 + 4 + 26 + 12 = 52 for the pixel opcode.
constexpr size_t kPixelsOpcodeAt = 52;

} // namespace

TEST(PictureQDBridgeTest, ThirtyTwoBitRowsBecomePackedPlanesReadBackAsThePixels)
{
	// 10 x 5: column x of row y is (red 10 * y, green x, blue 200).
	std::vector<uint8_t> bits(10 * 5 * 4);
	for (int y = 0; y < 5; ++y)
		for (int x = 0; x < 10; ++x) {
			uint8_t* pixel = bits.data() + (y * 10 + x) * 4;
			pixel[0] = 200, pixel[1] = uint8_t(x), pixel[2] = uint8_t(10 * y), pixel[3] = 0xFF;
		}
	for (const bool bottomUp : { false, true }) {
		char** handle = GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(bits, 10, 5, 40, 32, bottomUp));
		ASSERT_NE(handle, nullptr);
		// The header words stay in the machine's order in the handle.
		int16_t frame[4];
		std::memcpy(frame, *handle + 2, 8);
		EXPECT_EQ(frame[0], 0);
		EXPECT_EQ(frame[1], 0);
		EXPECT_EQ(frame[2], 5);
		EXPECT_EQ(frame[3], 10);
		const std::vector<uint8_t> bytes = PictureBytes(handle);
		DisposeHandle(handle);
		EXPECT_EQ(Word(bytes, kPixelsOpcodeAt), 0x009A);
		EXPECT_EQ(Word(bytes, kPixelsOpcodeAt + 6), 0x8028); // rowBytes after the base address
		EXPECT_EQ(Word(bytes, kPixelsOpcodeAt + 18), 4); // pack type
		// The first row's count is one byte: the pixel map's 50 bytes and the rectangles and
		// mode follow the opcode.
		EXPECT_LT(bytes[kPixelsOpcodeAt + 2 + 4 + 46 + 18], 0x80);
		ulmo::VRefPtr<ulmo::VImage> image = RenderPicture(bytes.data(), bytes.size());
		ASSERT_NE(image, nullptr);
		ASSERT_EQ(image->GetWidth(), 10);
		ASSERT_EQ(image->GetHeight(), 5);
		// Bottom-up rows are read from the last one upwards: the picture's first row is the
		// bits' last.
		const int firstRow = bottomUp ? 4 : 0;
		EXPECT_EQ(image->GetPixel(3, 0), (ulmo::VColor { uint8_t(10 * firstRow), 3, 200, 255 })) << bottomUp;
	}
}

TEST(PictureQDBridgeTest, IndexedRowsPackWithCountsOfTheirWidth)
{
	// 300-byte 8-bit rows pack with two-byte counts, 8-byte ones with one byte, shorter ones
	// stay unpacked.
	struct Case {
		LONG fWidth;
		size_t fCountBytes;
	};
	for (const Case& c : { Case { 300, 2 }, Case { 8, 1 }, Case { 6, 0 } }) {
		std::vector<uint8_t> bits(size_t(c.fWidth) * 3, 7);
		char** handle = GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(bits, c.fWidth, 3, c.fWidth, 8, false));
		ASSERT_NE(handle, nullptr);
		const std::vector<uint8_t> bytes = PictureBytes(handle);
		DisposeHandle(handle);
		EXPECT_EQ(Word(bytes, kPixelsOpcodeAt), 0x0098);
		EXPECT_EQ(Word(bytes, kPixelsOpcodeAt + 2), uint16_t(0x8000 | ((c.fWidth + 1) & ~1)));
		// Pixel map (46 bytes), colour table (8 + 256 entries of 8), rectangles and mode (18).
		const size_t rowsAt = kPixelsOpcodeAt + 2 + 46 + 8 + 256 * 8 + 18;
		const size_t packed = c.fCountBytes == 2 ? Word(bytes, rowsAt) : c.fCountBytes == 1 ? bytes[rowsAt] : 0;
		if (c.fCountBytes)
			EXPECT_EQ(packed, 2 * ((c.fWidth + 127) / 128)) << c.fWidth; // runs of 7s
		else
			EXPECT_EQ(bytes[rowsAt], 7); // the row itself
		ulmo::VRefPtr<ulmo::VImage> image = RenderPicture(bytes.data(), bytes.size());
		ASSERT_NE(image, nullptr) << c.fWidth;
		EXPECT_EQ(image->GetWidth(), c.fWidth);
	}
}

TEST(PictureQDBridgeTest, OneBitGivesTheHeaderAloneAndOtherDepthsNone)
{
	std::vector<uint8_t> bits(16, 0);
	char** handle = GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(bits, 8, 8, 2, 1, false));
	ASSERT_NE(handle, nullptr);
	const std::vector<uint8_t> bytes = PictureBytes(handle);
	DisposeHandle(handle);
	EXPECT_EQ(bytes.size(), kPixelsOpcodeAt + 2);
	EXPECT_EQ(Word(bytes, kPixelsOpcodeAt), 0x00FF);
	SetLastError(0);
	EXPECT_EQ(GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(bits, 8, 8, 2, 3, false)), nullptr);
	EXPECT_EQ(GetLastError(), 2u);
	// Rows narrower than the width claims are refused, not read past.
	std::vector<uint8_t> short32(8 * 4);
	EXPECT_EQ(GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(short32, 8, 1, 16, 32, false)), nullptr);
}

// A PICT played into a metafile draws, played back, what the player draws.
TEST(PictureQDBridgeTest, APictPlaysIntoAMetafileOfItsFrame)
{
	ulmo::VRefPtr<ulmo::VImage> source = ulmo::VImage::CreateFilled(30, 20, ulmo::VColor { 20, 140, 60, 255 });
	HBITMAP bitmap = CreateBitmapOverImage(*source);
	char** pict = GetPictureQDBridge().CreatePicHandleFromHBITMAP(bitmap);
	DeleteObject(bitmap);
	ASSERT_NE(pict, nullptr);
	HENHMETAFILE metafile = GetPictureQDBridge().CreateEMFFromPicHandle(pict);
	DisposeHandle(pict);
	ASSERT_NE(metafile, nullptr);
	ENHMETAHEADER header;
	GetEnhMetaFileHeader(metafile, sizeof header, &header);
	ulmo::VRect frame;
	ASSERT_TRUE(GetEnhMetaFileFrame(header, frame));
	EXPECT_EQ(frame, (ulmo::VRect { 0, 0, 30, 20 }));
	ulmo::VRefPtr<ulmo::VImage> played = ulmo::VImage::CreateFilled(30, 20, ulmo::kWhiteColor);
	{
		ulmo::VImageGraphicContext context(*played);
		const std::vector<uint8_t>& bytes = GetEnhMetaFileData(metafile);
		EXPECT_TRUE(PlayEnhMetaFileOnContext(bytes.data(), bytes.size(), context, frame));
	}
	DeleteEnhMetaFile(metafile);
	EXPECT_EQ(played->GetPixel(0, 0), (ulmo::VColor { 20, 140, 60, 255 }));
	EXPECT_EQ(played->GetPixel(29, 19), (ulmo::VColor { 20, 140, 60, 255 }));
	// A handle holding no picture makes none.
	char** junk = NewHandle(12);
	std::memset(*junk, 0, 12);
	EXPECT_EQ(GetPictureQDBridge().CreateEMFFromPicHandle(junk), nullptr);
	DisposeHandle(junk);
}
