#include "pictures/bridge/VPictureQDBridge.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/emulation/MacMemory.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/emulation/VPictureCodec_PICT.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using ulmo::VColor;
using ulmo::VPicture;
using ulmo::VRect;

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

// A version-2 picture of a size (header words big-endian, as picture data holds them):
// the opcodes given between its header and its end.
std::vector<uint8_t> VectorPicture(uint16_t inWidth, uint16_t inHeight, const std::vector<uint8_t>& inOpcodes)
{
	std::vector<uint8_t> bytes;
	PictBytesWriter out(bytes);
	out.W(0).Rect(inHeight, inWidth).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF).L(0).L(0).L(uint32_t(inWidth) << 16).L(uint32_t(inHeight) << 16).L(0);
	out.W(0x0001).W(10).Rect(inHeight, inWidth);
	bytes.insert(bytes.end(), inOpcodes.begin(), inOpcodes.end());
	out.W(0x00FF);
	return bytes;
}

// A rectangle painted in a colour (RGBFgColor, paintRect).
std::vector<uint8_t> PaintRect(uint32_t inRGB, uint16_t inTop, uint16_t inLeft, uint16_t inBottom, uint16_t inRight)
{
	std::vector<uint8_t> bytes;
	PictBytesWriter out(bytes);
	const auto component = [&](int inShift) { return uint16_t(((inRGB >> inShift) & 0xFF) * 0x101); };
	out.W(0x001A).W(component(16)).W(component(8)).W(component(0));
	out.W(0x0031).W(inTop).W(inLeft).W(inBottom).W(inRight);
	return bytes;
}

VPicture PictureOf(const std::vector<uint8_t>& inBytes)
{
	VPicture picture;
	picture.EncapsulateBlob(inBytes.data(), inBytes.size());
	return picture;
}

uint32_t RGBAt(const ulmo::VImage& inImage, int inX, int inY)
{
	const VColor color = inImage.GetPixel(inX, inY);
	return uint32_t(color.fRed) << 16 | uint32_t(color.fGreen) << 8 | color.fBlue;
}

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

TEST(PictureQDBridgeTest, TiledPicturesRepeatAtTheirSizeFromTheTopLeftWithinTheRectangle)
{
	EXPECT_EQ(ulmo::VPictureData::sQDBridge, &GetPictureQDBridge());
	// 100 x 50: a black square near its top left, a red one at its right edge.
	std::vector<uint8_t> opcodes = PaintRect(0x000000, 10, 10, 20, 20);
	const std::vector<uint8_t> red = PaintRect(0xFF0000, 10, 85, 20, 95);
	opcodes.insert(opcodes.end(), red.begin(), red.end());
	const VPicture pict = PictureOf(VectorPicture(100, 50, opcodes));
	ASSERT_TRUE(pict.GetData() && pict.GetData()->IsMacPicture());
	// The same picture as PNG data tiles the same way (the graphics library's own tiling).
	ulmo::VRefPtr<ulmo::VImage> rendered;
	ASSERT_EQ(pict.GetImage(rendered), ulmo::VE_OK);
	VPicture png;
	ASSERT_EQ(png.SetImage(*rendered, ulmo::VPictureCodec::GetPNGCodec()), ulmo::VE_OK);
	ASSERT_FALSE(png.GetData()->IsMacPicture());

	for (const VPicture* picture : std::initializer_list<const VPicture*> { &pict, &png }) {
		const char* name = picture == &pict ? "PICT" : "PNG";
		// 250 x 120 from (5, 5): three columns (the third cut at 255), three rows.
		ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(320, 200, ulmo::kWhiteColor);
		{
			ulmo::VImageGraphicContext context(*image);
			EXPECT_TRUE(context.DrawTiledPicture(*picture, VRect::FromSize(5, 5, 250, 120))) << name;
		}
		for (int column = 0; column < 3; ++column)
			for (int row = 0; row < 3; ++row)
				EXPECT_EQ(RGBAt(*image, 20 + 100 * column, 20 + 50 * row), 0x000000u) << name << " tile " << column << ", " << row;
		EXPECT_EQ(RGBAt(*image, 95, 20), 0xFF0000u) << name;
		EXPECT_EQ(RGBAt(*image, 195, 120), 0xFF0000u) << name;
		// The third column's red square lies past the rectangle; no fourth column, no fourth row.
		EXPECT_EQ(RGBAt(*image, 295, 20), 0xFFFFFFu) << name;
		EXPECT_EQ(RGBAt(*image, 20, 170), 0xFFFFFFu) << name;
	}

	// Untiled, the bridge scales the picture into the rectangle.
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(200, 100, ulmo::kWhiteColor);
	{
		ulmo::VImageGraphicContext context(*image);
		EXPECT_TRUE(GetPictureQDBridge().DrawPictureData(context, *pict.GetData(), VRect::FromSize(0, 0, 200, 100), false, false));
	}
	EXPECT_EQ(RGBAt(*image, 30, 30), 0x000000u);
	EXPECT_EQ(RGBAt(*image, 12, 12), 0xFFFFFFu);
	EXPECT_EQ(RGBAt(*image, 180, 30), 0xFF0000u);
	// Data of another codec is not the bridge's.
	ulmo::VImageGraphicContext context(*image);
	EXPECT_FALSE(GetPictureQDBridge().DrawPictureData(context, *png.GetData(), VRect::FromSize(0, 0, 10, 10), false, false));
}

TEST(PictureQDBridgeTest, TransparentDrawingLeavesOutTheWhiteOfBitMapsButNotOfShapes)
{
	// 20 x 10 pixels: columns 0-9 white, 10-19 black; then a white rectangle over 15-19.
	std::vector<uint8_t> bits(20 * 10 * 4, 0);
	for (int y = 0; y < 10; ++y)
		for (int x = 0; x < 20; ++x)
			std::memset(bits.data() + (y * 20 + x) * 4, x < 10 ? 0xFF : 0, 3), bits[size_t(y * 20 + x) * 4 + 3] = 0xFF;
	char** handle = GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(bits, 20, 10, 80, 32, false));
	ASSERT_NE(handle, nullptr);
	std::vector<uint8_t> bytes = PictureBytes(handle);
	DisposeHandle(handle);
	ASSERT_EQ(Word(bytes, bytes.size() - 2), 0x00FF);
	bytes.resize(bytes.size() - 2);
	const std::vector<uint8_t> shape = PaintRect(0xFFFFFF, 0, 15, 10, 20);
	bytes.insert(bytes.end(), shape.begin(), shape.end());
	PictBytesWriter(bytes).W(0x00FF);
	const VPicture picture = PictureOf(bytes);

	for (const bool transparent : { false, true }) {
		ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(20, 10, VColor::FromRGB(0x00FF00));
		{
			ulmo::VImageGraphicContext context(*image);
			EXPECT_TRUE(context.DrawPicture(picture, VRect::FromSize(0, 0, 20, 10), transparent));
		}
		EXPECT_EQ(RGBAt(*image, 5, 5), transparent ? 0x00FF00u : 0xFFFFFFu) << transparent;
		EXPECT_EQ(RGBAt(*image, 12, 5), 0x000000u) << transparent;
		EXPECT_EQ(RGBAt(*image, 17, 5), 0xFFFFFFu) << transparent;
	}
}

TEST(PictureQDBridgeTest, MacPicturesOnPdfPagesStayShapes)
{
	const VPicture pict = PictureOf(VectorPicture(100, 50, PaintRect(0x0000FF, 10, 10, 40, 90)));
	ulmo::VRefPtr<ulmo::VImage> rendered;
	ASSERT_EQ(pict.GetImage(rendered), ulmo::VE_OK);
	VPicture png;
	ASSERT_EQ(png.SetImage(*rendered, ulmo::VPictureCodec::GetPNGCodec()), ulmo::VE_OK);
	const auto pdfOf = [](const VPicture& inPicture) {
		const std::string path = testing::TempDir() + "qdbridge_page.pdf";
		{
			ulmo::VPDFGraphicContext pdf(ulmo::VString(path.c_str()), 200, 100);
			EXPECT_TRUE(pdf.IsValid());
			EXPECT_TRUE(pdf.DrawPicture(inPicture, VRect::FromSize(0, 0, 200, 100)));
			EXPECT_EQ(pdf.Close(), ulmo::VE_OK);
		}
		std::ifstream file(path, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		std::remove(path.c_str());
		return bytes;
	};
	// The PNG's page holds an image; the PICT's only its rectangle.
	EXPECT_NE(pdfOf(png).find("/Subtype /Image"), std::string::npos);
	const std::string page = pdfOf(pict);
	EXPECT_GT(page.size(), 0u);
	EXPECT_EQ(page.find("/Subtype /Image"), std::string::npos);
}

TEST(PictureQDBridgeTest, PixelMapsOnePixelWideReadBack)
{
	// 4-byte rows, packed by component like wider ones.
	for (const WORD depth : { WORD(24), WORD(32) }) {
		const LONG rowBytes = 4;
		std::vector<uint8_t> bits(size_t(rowBytes) * 3, 0);
		const uint32_t colors[3] = { 0xFF0000, 0x00FF00, 0x123456 };
		for (int y = 0; y < 3; ++y)
			for (int k = 0; k < 3; ++k)
				bits[size_t(y * rowBytes + k)] = uint8_t(colors[y] >> (8 * k)); // blue, green, red
		char** handle = GetPictureQDBridge().CreatePicHandleFromDIBSection(Section(bits, 1, 3, rowBytes, depth, false));
		ASSERT_NE(handle, nullptr) << depth;
		const std::vector<uint8_t> bytes = PictureBytes(handle);
		DisposeHandle(handle);
		const ulmo::VRefPtr<ulmo::VImage> image = RenderPicture(bytes.data(), bytes.size());
		ASSERT_TRUE(image) << depth;
		for (int y = 0; y < 3; ++y)
			EXPECT_EQ(RGBAt(*image, 0, y), colors[y]) << depth << " row " << y;
	}
	// The codec writes images so too.
	ulmo::VRefPtr<ulmo::VImage> column = ulmo::VImage::CreateFilled(1, 2, VColor::FromRGB(0x123456));
	reinterpret_cast<uint32_t*>(column->GetData() + column->GetStride())[0] = 0xFFFF8000u;
	column->MarkDirty();
	std::vector<uint8_t> encoded;
	ASSERT_EQ(GetPICTCodec().Encode(*column, encoded), ulmo::VE_OK);
	const ulmo::VRefPtr<ulmo::VImage> played = RenderPicture(encoded.data(), encoded.size());
	ASSERT_TRUE(played);
	EXPECT_EQ(RGBAt(*played, 0, 0), 0x123456u);
	EXPECT_EQ(RGBAt(*played, 0, 1), 0xFF8000u);
}

TEST(PictureQDBridgeTest, PicturesBecomeMacPicturesAsTheyAreOrDrawnUnderTheirSettings)
{
	const std::vector<uint8_t> vector = VectorPicture(30, 20, PaintRect(0xFF0000, 5, 5, 15, 25));
	const VPicture pict = PictureOf(vector);
	// Its own data, the header words in the machine's order.
	char** handle = GetPictureQDBridge().CreatePicHandleFromPicture(pict, nullptr);
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(PictureBytes(handle), vector);
	DisposeHandle(handle);
	std::vector<uint8_t> encoded;
	ASSERT_EQ(pict.EncodeWith(GetPICTCodec(), encoded), ulmo::VE_OK);
	EXPECT_EQ(encoded, vector);
	// A Mac picture file: 512 zero bytes, then the same picture, read back at its size.
	const std::string path = testing::TempDir() + "qz-bridge-" + std::to_string(::getpid()) + ".pict";
	const ulmo::VRefPtr<ulmo::VFile> file(new ulmo::VFile(ulmo::VString(path.c_str()), ulmo::FPS_POSIX), false);
	ASSERT_EQ(GetPICTCodec().EncodeToFile(pict, -1, *file), ulmo::VE_OK);
	std::ifstream written(path, std::ios::binary);
	const std::vector<uint8_t> content { std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>() };
	std::remove(path.c_str());
	ASSERT_EQ(content.size(), 512 + vector.size());
	EXPECT_EQ(std::vector<uint8_t>(content.begin(), content.begin() + 512), std::vector<uint8_t>(512, 0));
	EXPECT_EQ(std::vector<uint8_t>(content.begin() + 512, content.end()), vector);
	ulmo::sLONG width = 0, height = 0;
	ASSERT_EQ(GetPICTCodec().ReadDimensions(content.data() + 512, content.size() - 512, width, height), ulmo::VE_OK);
	EXPECT_EQ(width, 30);
	EXPECT_EQ(height, 20);

	// Scaled by its settings, and a PNG picture: drawn on white and written as a pixel map.
	VPicture scaled = pict;
	ulmo::VPictureDrawingSettings twice;
	twice.fScaleX = twice.fScaleY = 2;
	scaled.SetSettings(twice);
	ulmo::VRefPtr<ulmo::VImage> rendered;
	ASSERT_EQ(pict.GetImage(rendered), ulmo::VE_OK);
	VPicture png;
	ASSERT_EQ(png.SetImage(*rendered, ulmo::VPictureCodec::GetPNGCodec()), ulmo::VE_OK);
	const struct {
		const VPicture* picture;
		int width, height, scale;
	} kCases[] = { { &scaled, 60, 40, 2 }, { &png, 30, 20, 1 } };
	for (const auto& c : kCases) {
		ASSERT_EQ(c.picture->EncodeWith(GetPICTCodec(), encoded), ulmo::VE_OK) << c.width;
		ASSERT_GT(encoded.size(), kPixelsOpcodeAt + 2);
		EXPECT_EQ(Word(encoded, kPixelsOpcodeAt), 0x009A) << c.width;
		const ulmo::VRefPtr<ulmo::VImage> image = RenderPicture(encoded.data(), encoded.size());
		ASSERT_TRUE(image);
		EXPECT_EQ(image->GetWidth(), c.width);
		EXPECT_EQ(image->GetHeight(), c.height);
		EXPECT_EQ(RGBAt(*image, 10 * c.scale, 10 * c.scale), 0xFF0000u) << c.width;
		EXPECT_EQ(RGBAt(*image, 2 * c.scale, 2 * c.scale), 0xFFFFFFu) << c.width;
	}

	// Data that draws as nothing whole gives none, with the error.
	VPicture broken;
	const uint8_t noise[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R' };
	broken.EncapsulateBlob(noise, sizeof noise);
	ulmo::StErrorContextInstaller errors(false);
	EXPECT_NE(broken.EncodeWith(GetPICTCodec(), encoded), ulmo::VE_OK);
	EXPECT_EQ(GetPictureQDBridge().CreatePicHandleFromPicture(broken, nullptr), nullptr);
}
