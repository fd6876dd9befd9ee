#include "platform/win/gdi/EmfFormat.h"
#include "platform/win/gdi/Metafile.h"

#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// The drawing done through a DC on a white image and, through a metafile DC, recorded and
// played back on another: the two images.
struct Drawn {
	ulmo::VRefPtr<ulmo::VImage> fDirect, fPlayed;
	std::vector<uint8_t> fBytes;
};

Drawn DrawBothWays(LONG inWidth, LONG inHeight, const std::function<void(HDC)>& inDraw)
{
	Drawn drawn;
	drawn.fDirect = ulmo::VImage::CreateFilled(inWidth, inHeight, ulmo::kWhiteColor);
	HDC memory = CreateCompatibleDC(nullptr);
	HBITMAP bitmap = CreateBitmapOverImage(*drawn.fDirect);
	HGDIOBJ previous = SelectObject(memory, bitmap);
	inDraw(memory);
	SelectObject(memory, previous);
	DeleteObject(bitmap);
	DeleteDC(memory);

	const RECT frame { 0, 0, LONG(inWidth * 2540 / 72), LONG(inHeight * 2540 / 72) };
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	inDraw(recorder);
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	drawn.fBytes = GetEnhMetaFileData(metafile);
	drawn.fPlayed = ulmo::VImage::CreateFilled(inWidth, inHeight, ulmo::kWhiteColor);
	{
		ulmo::VImageGraphicContext context(*drawn.fPlayed);
		EXPECT_TRUE(PlayEnhMetaFileOnContext(drawn.fBytes.data(), drawn.fBytes.size(), context, ulmo::VRect { 0, 0, double(inWidth), double(inHeight) }));
	}
	DeleteEnhMetaFile(metafile);
	return drawn;
}

int64_t DifferentPixels(const ulmo::VImage& inA, const ulmo::VImage& inB)
{
	int64_t count = 0;
	for (int32_t y = 0; y < inA.GetHeight(); ++y)
		for (int32_t x = 0; x < inA.GetWidth(); ++x)
			count += !(inA.GetPixel(x, y) == inB.GetPixel(x, y));
	return count;
}

// Records of a type in EMF bytes.
int CountRecords(const std::vector<uint8_t>& inBytes, uint32_t inType)
{
	int count = 0;
	emf::Reader reader(inBytes.data(), inBytes.size());
	for (size_t at = 0; at + 8 <= inBytes.size();) {
		count += reader.U32(at) == inType;
		const uint32_t size = reader.U32(at + 4);
		if (size < 8)
			break;
		at += size;
	}
	return count;
}

} // namespace

// What GDI draws (shapes with pens and brushes, patterns, lines, polygons, text, copies)
// plays back from its metafile to the same pixels.
TEST(MetafileTest, ARecordingPlaysBackToWhatWasDrawn)
{
	const Drawn drawn = DrawBothWays(120, 90, [](HDC inDC) {
		HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
		HBRUSH brush = CreateSolidBrush(RGB(0, 120, 255));
		HGDIOBJ oldPen = SelectObject(inDC, pen), oldBrush = SelectObject(inDC, brush);
		Rectangle(inDC, 5, 5, 50, 40);
		Ellipse(inDC, 60, 5, 110, 45);
		const POINT triangle[] = { { 10, 80 }, { 40, 50 }, { 70, 85 } };
		Polygon(inDC, triangle, 3);
		const uint8_t rows[16] = { 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0 };
		HBITMAP patternBits = CreateBitmap(8, 8, 1, 1, rows);
		HBRUSH pattern = CreatePatternBrush(patternBits);
		SelectObject(inDC, pattern);
		SelectObject(inDC, GetStockObject(NULL_PEN));
		Rectangle(inDC, 80, 55, 115, 85);
		SelectObject(inDC, pen);
		MoveToEx(inDC, 2, 88, nullptr);
		LineTo(inDC, 118, 48);
		SetViewportOrgEx(inDC, 3, 2, nullptr);
		RoundRect(inDC, 45, 50, 75, 70, 10, 10);
		SelectObject(inDC, oldPen);
		SelectObject(inDC, oldBrush);
		DeleteObject(pen);
		DeleteObject(brush);
		DeleteObject(pattern);
		DeleteObject(patternBits);
	});
	EXPECT_EQ(DifferentPixels(*drawn.fDirect, *drawn.fPlayed), 0);
	EXPECT_EQ(CountRecords(drawn.fBytes, emf::EMR_ELLIPSE), 2); // its fill and its frame
	EXPECT_GE(CountRecords(drawn.fBytes, emf::EMR_CREATEMONOBRUSH), 1);
}

TEST(MetafileTest, TextClipsAndCopiesPlayBack)
{
	ulmo::VRefPtr<ulmo::VImage> source = ulmo::VImage::CreateFilled(6, 4, ulmo::VColor { 0, 160, 0, 255 });
	const Drawn drawn = DrawBothWays(100, 60, [&](HDC inDC) {
		HRGN clip = CreateRectRgn(0, 0, 70, 60);
		SelectClipRgn(inDC, clip);
		DeleteObject(clip);
		HFONT font = CreateFontW(14, 700, false, false, u"DejaVu Sans");
		HGDIOBJ oldFont = SelectObject(inDC, font);
		SetTextColor(inDC, RGB(0, 0, 128));
		SetBkMode(inDC, TRANSPARENT);
		TextOutW(inDC, 4, 4, u"Metafile", 8);
		HDC memory = CreateCompatibleDC(nullptr);
		HBITMAP bitmap = CreateBitmapOverImage(*source);
		HGDIOBJ previous = SelectObject(memory, bitmap);
		StretchBlt(inDC, 50, 30, 40, 20, memory, 0, 0, 6, 4, SRCCOPY);
		SelectObject(memory, previous);
		DeleteObject(bitmap);
		DeleteDC(memory);
		SelectObject(inDC, oldFont);
		DeleteObject(font);
	});
	EXPECT_EQ(DifferentPixels(*drawn.fDirect, *drawn.fPlayed), 0);
	// The copy stops at the clip: green inside it, white beyond.
	EXPECT_EQ(drawn.fPlayed->GetPixel(60, 40), (ulmo::VColor { 0, 160, 0, 255 }));
	EXPECT_EQ(drawn.fPlayed->GetPixel(80, 40), ulmo::kWhiteColor);
	EXPECT_EQ(CountRecords(drawn.fBytes, emf::EMR_EXTTEXTOUTW), 1);
	EXPECT_EQ(CountRecords(drawn.fBytes, emf::EMR_STRETCHDIBITS), 1);
}

TEST(MetafileTest, BitsRoundTripAndDamagedBytesAreRefused)
{
	const RECT frame { 0, 0, 2540, 1270 }; // 72 x 36 pixels
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, u"Qz\0Picture\0");
	Rectangle(recorder, 0, 0, 10, 10);
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	ASSERT_NE(metafile, nullptr);
	const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
	std::vector<uint8_t> bytes(size);
	EXPECT_EQ(GetEnhMetaFileBits(metafile, size - 1, bytes.data()), 0u);
	ASSERT_EQ(GetEnhMetaFileBits(metafile, size, bytes.data()), size);
	ENHMETAHEADER header;
	ASSERT_EQ(GetEnhMetaFileHeader(metafile, sizeof header, &header), sizeof header);
	EXPECT_EQ(header.dSignature, emf::kSignature);
	EXPECT_EQ(header.nBytes, size);
	EXPECT_EQ(header.nDescription, 11u); // "Qz", "Picture" and the final zero
	EXPECT_EQ(header.rclFrame.right, 2540);
	ulmo::VRect pixels;
	ASSERT_TRUE(GetEnhMetaFileFrame(header, pixels));
	EXPECT_EQ(pixels, (ulmo::VRect { 0, 0, 72, 36 }));
	HENHMETAFILE copy = SetEnhMetaFileBits(size, bytes.data());
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(GetEnhMetaFileData(copy), bytes);
	DeleteEnhMetaFile(copy);
	DeleteEnhMetaFile(metafile);

	// A record running past the data, a size not a multiple of 4, no end record, a cut header.
	const size_t firstSize = emf::Reader(bytes.data(), bytes.size()).U32(4) + 4;
	struct Damage {
		const char* fWhat;
		std::function<void(std::vector<uint8_t>&)> fDo;
	};
	const Damage damages[] = {
		{ "record past the end", [=](std::vector<uint8_t>& ioBytes) { ioBytes[firstSize + 1] = 0xF0; } },
		{ "odd size", [=](std::vector<uint8_t>& ioBytes) { ioBytes[firstSize] = 13; } },
		{ "no end", [](std::vector<uint8_t>& ioBytes) { ioBytes.resize(ioBytes.size() - 20); } },
		{ "cut header", [](std::vector<uint8_t>& ioBytes) { ioBytes.resize(60); } },
		{ "no signature", [](std::vector<uint8_t>& ioBytes) { ioBytes[40] = 0; } },
	};
	for (const Damage& damage : damages) {
		std::vector<uint8_t> damaged = bytes;
		damage.fDo(damaged);
		EXPECT_EQ(SetEnhMetaFileBits(UINT(damaged.size()), damaged.data()), nullptr) << damage.fWhat;
	}
}

// Counts a record holds are checked against it: a polygon claiming more points than it has
// ends the playback, drawing nothing past it.
TEST(MetafileTest, APolygonClaimingMorePointsThanItHoldsEndsThePlayback)
{
	const RECT frame { 0, 0, 1411, 1411 }; // 40 x 40
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	const POINT square[] = { { 0, 0 }, { 30, 0 }, { 30, 30 }, { 0, 30 } };
	SelectObject(recorder, GetStockObject(BLACK_BRUSH));
	Polygon(recorder, square, 4);
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	std::vector<uint8_t> bytes = GetEnhMetaFileData(metafile);
	DeleteEnhMetaFile(metafile);
	emf::Reader reader(bytes.data(), bytes.size());
	size_t polygon = 0;
	for (size_t at = 0; at < bytes.size(); at += reader.U32(at + 4))
		if (reader.U32(at) == emf::EMR_POLYGON && !polygon)
			polygon = at; // the fill's
	ASSERT_NE(polygon, 0u);
	bytes[polygon + 24] = 0xFF;
	bytes[polygon + 25] = 0xFF;
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(40, 40, ulmo::kWhiteColor);
	ulmo::VImageGraphicContext context(*image);
	EXPECT_FALSE(PlayEnhMetaFileOnContext(bytes.data(), bytes.size(), context, ulmo::VRect { 0, 0, 40, 40 }));
	EXPECT_EQ(image->GetPixel(10, 10), ulmo::kWhiteColor);
}

// A picture of one bit a pixel whose header names one colour: the set bits, past the colour
// table, take its last colour, as they do at four and eight bits a pixel.
TEST(MetafileTest, OneBitPictureBitsPastItsColourTableTakeItsLastColour)
{
	ulmo::VRefPtr<ulmo::VImage> source = ulmo::VImage::CreateFilled(8, 2, ulmo::kWhiteColor);
	const RECT frame { 0, 0, 1411, 1411 }; // 40 x 40
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	HDC memory = CreateCompatibleDC(nullptr);
	HBITMAP bitmap = CreateBitmapOverImage(*source);
	HGDIOBJ previous = SelectObject(memory, bitmap);
	StretchBlt(recorder, 0, 0, 8, 2, memory, 0, 0, 8, 2, SRCCOPY);
	SelectObject(memory, previous);
	DeleteObject(bitmap);
	DeleteDC(memory);
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	std::vector<uint8_t> bytes = GetEnhMetaFileData(metafile);
	DeleteEnhMetaFile(metafile);
	emf::Reader reader(bytes.data(), bytes.size());
	size_t copy = 0;
	for (size_t at = 0; at < bytes.size() && !copy; at += reader.U32(at + 4))
		if (reader.U32(at) == emf::EMR_STRETCHDIBITS)
			copy = at;
	ASSERT_NE(copy, 0u);
	ASSERT_GE(reader.U32(copy + 52), 40u);
	// The header: one bit a pixel, no compression, one colour; the white bits are all set.
	const size_t header = copy + reader.U32(copy + 48);
	const uint8_t oneBit[] = { 1, 0 };
	const uint8_t none[] = { 0, 0, 0, 0 };
	const uint8_t oneColour[] = { 1, 0, 0, 0 };
	std::memcpy(&bytes[header + 14], oneBit, sizeof oneBit);
	std::memcpy(&bytes[header + 16], none, sizeof none);
	std::memcpy(&bytes[header + 32], oneColour, sizeof oneColour);
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(40, 40, ulmo::kWhiteColor);
	ulmo::VImageGraphicContext context(*image);
	ASSERT_TRUE(PlayEnhMetaFileOnContext(bytes.data(), bytes.size(), context, ulmo::VRect { 0, 0, 40, 40 }));
	// The table holds no colour of its own (black), so every pixel of the copy is black.
	for (int32_t y = 0; y < 2; ++y)
		for (int32_t x = 0; x < 8; ++x)
			EXPECT_EQ(image->GetPixel(x, y), ulmo::kBlackColor) << x << "," << y;
	EXPECT_EQ(image->GetPixel(10, 10), ulmo::kWhiteColor);
}

// The PlayEnhMetaFile call maps the frame onto the rectangle: a 20 x 10 recording into a
// 40 x 20 rectangle at (10, 10) doubles it there.
TEST(MetafileTest, PlayingOnADCMapsTheFrameOntoTheRectangle)
{
	const RECT frame { 0, 0, 706, 353 }; // 20 x 10
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	SelectObject(recorder, GetStockObject(BLACK_BRUSH));
	SelectObject(recorder, GetStockObject(NULL_PEN));
	Rectangle(recorder, 0, 0, 11, 6); // without a pen: 10 x 5 filled
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(60, 40, ulmo::kWhiteColor);
	HDC memory = CreateCompatibleDC(nullptr);
	HBITMAP bitmap = CreateBitmapOverImage(*image);
	HGDIOBJ previous = SelectObject(memory, bitmap);
	const RECT target { 10, 10, 50, 30 };
	EXPECT_TRUE(PlayEnhMetaFile(memory, metafile, &target));
	SelectObject(memory, previous);
	DeleteObject(bitmap);
	DeleteDC(memory);
	DeleteEnhMetaFile(metafile);
	EXPECT_EQ(image->GetPixel(10, 10), ulmo::kBlackColor);
	EXPECT_EQ(image->GetPixel(29, 19), ulmo::kBlackColor);
	EXPECT_EQ(image->GetPixel(30, 19), ulmo::kWhiteColor);
	EXPECT_EQ(image->GetPixel(29, 20), ulmo::kWhiteColor);
	EXPECT_EQ(image->GetPixel(9, 9), ulmo::kWhiteColor);
}

// Converted to a Windows metafile and back, a drawing keeps its shapes where they were.
TEST(MetafileTest, WindowsMetafilesConvertBothWays)
{
	const RECT frame { 0, 0, 2117, 1411 }; // 60 x 40
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
	SelectObject(recorder, red);
	SelectObject(recorder, GetStockObject(NULL_PEN));
	Rectangle(recorder, 5, 5, 26, 21);
	SelectObject(recorder, GetStockObject(BLACK_BRUSH));
	Ellipse(recorder, 30, 10, 56, 36);
	// A copy of a green bitmap, its two halves told apart.
	ulmo::VRefPtr<ulmo::VImage> bitmapImage = ulmo::VImage::CreateFilled(4, 4, ulmo::VColor { 0, 160, 0, 255 });
	for (int32_t y = 2; y < 4; ++y)
		for (int32_t x = 0; x < 4; ++x)
			reinterpret_cast<uint32_t*>(bitmapImage->GetData() + size_t(y) * bitmapImage->GetStride())[x] = 0xFF0000FF;
	bitmapImage->MarkDirty();
	HDC memory = CreateCompatibleDC(nullptr);
	HBITMAP bitmap = CreateBitmapOverImage(*bitmapImage);
	HGDIOBJ previous = SelectObject(memory, bitmap);
	StretchBlt(recorder, 2, 24, 8, 8, memory, 0, 0, 4, 4, SRCCOPY);
	SelectObject(memory, previous);
	DeleteObject(bitmap);
	DeleteDC(memory);
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	DeleteObject(red);
	const UINT size = GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, nullptr);
	ASSERT_GT(size, 18u);
	std::vector<uint8_t> wmf(size);
	ASSERT_EQ(GetWinMetaFileBits(metafile, size, wmf.data(), MM_ANISOTROPIC, nullptr), size);
	DeleteEnhMetaFile(metafile);
	EXPECT_TRUE(IsWinMetaFileData(wmf.data(), wmf.size()));
	const METAFILEPICT picture { MM_ANISOTROPIC, 2117, 1411, nullptr };
	HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &picture);
	ASSERT_NE(back, nullptr);
	ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(60, 40, ulmo::kWhiteColor);
	{
		ulmo::VImageGraphicContext context(*image);
		const std::vector<uint8_t>& bytes = GetEnhMetaFileData(back);
		EXPECT_TRUE(PlayEnhMetaFileOnContext(bytes.data(), bytes.size(), context, ulmo::VRect { 0, 0, 60, 40 }));
	}
	DeleteEnhMetaFile(back);
	EXPECT_EQ(image->GetPixel(10, 10), (ulmo::VColor { 255, 0, 0, 255 }));
	EXPECT_EQ(image->GetPixel(43, 23), ulmo::kBlackColor);
	EXPECT_EQ(image->GetPixel(2, 2), ulmo::kWhiteColor);
	EXPECT_EQ(image->GetPixel(28, 8), ulmo::kWhiteColor);
	EXPECT_EQ(image->GetPixel(5, 25), (ulmo::VColor { 0, 160, 0, 255 })); // the bitmap's top half
	EXPECT_EQ(image->GetPixel(5, 30), (ulmo::VColor { 0, 0, 255, 255 })); // and its bottom half

	// A record whose size runs past the data is no Windows metafile.
	wmf[18] = 0xFF;
	wmf[19] = 0x7F;
	EXPECT_FALSE(IsWinMetaFileData(wmf.data(), wmf.size()));
	EXPECT_EQ(SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, nullptr), nullptr);
}

// A world transform that flattens everything (or is not finite) draws nothing under it and
// leaves the context drawing afterwards: Cairo would keep such a matrix as an error.
TEST(MetafileTest, ASingularWorldTransformLeavesTheContextDrawing)
{
	const RECT frame { 0, 0, 1411, 1411 }; // 40 x 40
	HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
	SelectObject(recorder, GetStockObject(BLACK_BRUSH));
	Rectangle(recorder, 0, 0, 20, 20);
	HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
	const std::vector<uint8_t> bytes = GetEnhMetaFileData(metafile);
	DeleteEnhMetaFile(metafile);
	emf::Reader reader(bytes.data(), bytes.size());
	size_t transform = 0;
	for (size_t at = 0; at < bytes.size(); at += reader.U32(at + 4))
		if (reader.U32(at) == emf::EMR_SETWORLDTRANSFORM)
			transform = at;
	ASSERT_NE(transform, 0u);
	const float infinity = std::numeric_limits<float>::infinity();
	for (const float value : { 0.0f, infinity }) {
		std::vector<uint8_t> damaged = bytes;
		for (size_t field = 0; field < 4; ++field)
			std::memcpy(damaged.data() + transform + 8 + 4 * field, &value, 4);
		ulmo::VRefPtr<ulmo::VImage> image = ulmo::VImage::CreateFilled(40, 40, ulmo::kWhiteColor);
		ulmo::VImageGraphicContext context(*image);
		PlayEnhMetaFileOnContext(damaged.data(), damaged.size(), context, ulmo::VRect { 0, 0, 40, 40 });
		context.SetFillColor(ulmo::VColor { 0, 0, 255, 255 });
		context.FillRect(ulmo::VRect { 30, 30, 40, 40 });
		EXPECT_EQ(image->GetPixel(5, 5), ulmo::kWhiteColor) << value;
		EXPECT_EQ(image->GetPixel(35, 35), (ulmo::VColor { 0, 0, 255, 255 })) << value;
	}
}
