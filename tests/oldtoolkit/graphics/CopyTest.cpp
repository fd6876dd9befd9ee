#include "oldtoolkit/graphics/VPainter.h"

#include <gtest/gtest.h>

#include <string>

using namespace oldulmo;

namespace {

// COLORREF values.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;

void Fill(VPainter& ioPainter, uint32_t inColor, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	ioPainter.SetFillColor(inColor);
	ioPainter.FillRect(inX, inY, inWidth, inHeight);
}

} // namespace

TEST(CopyTest, CopyModesCombineTheSourceWithTheDestination)
{
	const struct {
		int32_t mode;
		uint32_t overWhite, overBlue;
	} kCases[] = {
		{ 0, kRed, kRed },
		{ 1, kWhite, 0xFF00FF },  // SRCPAINT: or
		{ 2, 0xFFFF00, 0xFF00FF }, // SRCINVERT: exclusive or
		{ 3, 0x000000, kRed },	   // SRCERASE: the source and not the destination
		{ 4, 0xFFFF00, 0xFFFF00 }, // NOTSRCCOPY
		{ 5, kWhite, 0xFFFF00 },   // MERGEPAINT: the destination or not the source
		{ 7, 0x000000, 0x00FF00 }, // NOTSRCERASE: not either
		{ 9, kRed, 0x000000 },	   // SRCAND: and
		{ 6, kWhite, kBlue },	   // no such mode: nothing copied
	};
	for (const auto& c : kCases) {
		VOffscreenPainter source(10, 10, 32);
		Fill(source, kRed, 0, 0, 10, 10);
		VOffscreenPainter destination(30, 10, 32);
		Fill(destination, kWhite, 0, 0, 15, 10);
		Fill(destination, kBlue, 15, 0, 15, 10);
		source.CopyToPainter(VRect(0, 0, 4, 4), destination, VRect(5, 2, 4, 4), c.mode);
		source.CopyToPainter(VRect(0, 0, 4, 4), destination, VRect(20, 2, 4, 4), c.mode);
		EXPECT_EQ(destination.GetPixel(6, 3), c.overWhite) << "mode " << c.mode;
		EXPECT_EQ(destination.GetPixel(21, 3), c.overBlue) << "mode " << c.mode;
		EXPECT_EQ(destination.GetPixel(9, 3), kWhite) << "mode " << c.mode << ": outside the target";
	}
}

TEST(CopyTest, RectanglesMoveByEachPaintersOriginAndStretch)
{
	VOffscreenPainter source(20, 20, 32);
	Fill(source, kWhite, 0, 0, 20, 20);
	Fill(source, kRed, 10, 10, 5, 5);
	source.PushOrigin(10, 10);
	VOffscreenPainter destination(40, 40, 32);
	Fill(destination, kWhite, 0, 0, 40, 40);
	destination.PushOrigin(3, 4);
	// The source's local (0, 0, 5, 5) is its red square; stretched to 10 x 10 at the target's (3, 4) + (3, 4).
	source.CopyToPainter(VRect(0, 0, 5, 5), destination, VRect(3, 4, 10, 10), 0);
	EXPECT_EQ(destination.GetPixel(3, 4), kRed) << "local (3, 4) is device (6, 8)";
	EXPECT_EQ(destination.GetPixel(12, 13), kRed);
	EXPECT_EQ(destination.GetPixel(13, 14), kWhite);
	EXPECT_EQ(destination.GetPixel(2, 3), kWhite);
}

TEST(CopyTest, BlendedCopiesMixByTheConstantAlpha)
{
	const struct {
		uint8_t alpha;
		uint32_t result;
	} kCases[] = { { 255, kRed }, { 0, kWhite }, { 128, 0x7F7FFF } };
	for (const auto& c : kCases) {
		VOffscreenPainter source(8, 8, 32);
		Fill(source, kRed, 0, 0, 8, 8);
		EXPECT_EQ(source.SetBlendAlpha(c.alpha), 255) << "opaque until set";
		VOffscreenPainter destination(8, 8, 32);
		Fill(destination, kWhite, 0, 0, 8, 8);
		source.CopyToPainter(VRect(0, 0, 8, 8), destination, VRect(0, 0, 8, 8), 10);
		EXPECT_EQ(destination.GetPixel(4, 4), c.result) << int(c.alpha);
	}
	// The blend goes to AlphaBlend as its four bytes: the constant alpha third, the others 0.
	VOffscreenPainter source(8, 8, 32);
	source.SetBlendAlpha(128);
	HDC dc = CreateRecordingDC(20, 20);
	{
		VScreenPainter recorded(dc);
		source.CopyToPainter(VRect(0, 0, 8, 8), recorded, VRect(1, 2, 8, 8), 10);
	}
	bool found = false;
	for (const std::string& call : GetCallLog(dc))
		found = found || call == R"({"call":"AlphaBlend","args":[1,2,8,8,0,0,8,8,8388608]})";
	EXPECT_TRUE(found);
	DeleteDC(dc);
}

TEST(CopyTest, BlendedHighlightsAndTransparentCopies)
{
	// An image at the screen's depth (what the highlight draws its colour in) is not one-bit.
	VOffscreenPainter screen(4, 4);
	EXPECT_EQ(GetDeviceCaps(screen.GetDC(), BITSPIXEL), 32);
	VOffscreenPainter painter(20, 20, 32);
	Fill(painter, kWhite, 0, 0, 20, 20);
	// Look colour 11 is red in every look: at 255 it covers the rectangle, at 0 it leaves it.
	painter.HiliteRectBlended(VRect(2, 2, 5, 5), 255, 11);
	EXPECT_EQ(painter.GetPixel(2, 2), kRed);
	EXPECT_EQ(painter.GetPixel(6, 6), kRed);
	EXPECT_EQ(painter.GetPixel(7, 7), kWhite);
	painter.HiliteRectBlended(10, 10, 5, 5, 0, 11);
	EXPECT_EQ(painter.GetPixel(12, 12), kWhite);
	painter.HiliteRectBlended(10, 10, 0, 5, 255, 11);
	EXPECT_EQ(painter.GetPixel(10, 12), kWhite);

	// White source pixels leave the destination as it was.
	VOffscreenPainter source(4, 1, 32);
	Fill(source, kWhite, 0, 0, 4, 1);
	source.SetPixel(1, 0, kBlue);
	VOffscreenPainter destination(4, 1, 32);
	Fill(destination, kRed, 0, 0, 4, 1);
	EXPECT_EQ(source.TransparentCopy(destination.GetDC(), 0, 0, 4, 1, source.GetDC(), 0, 0), 1);
	EXPECT_EQ(destination.GetPixel(0, 0), kRed);
	EXPECT_EQ(destination.GetPixel(1, 0), kBlue);
	EXPECT_EQ(destination.GetPixel(3, 0), kRed);
}
