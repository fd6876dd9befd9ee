// Report texts wrapped, measured and drawn on a painter: line breaks at the last space that
// fits or after the characters that fit, carriage returns, block sizes, and the narrow
// rectangle that draws nothing.

#include "printing/quickreport/VQRDrawing.h"
#include "printing/quickreport/VQRFontInfo.h"

#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace ulmo;

namespace {

VGraphicContext& Painter()
{
	VGraphicContext* painter = GetComputingPainter();
	EXPECT_NE(painter, nullptr);
	VQRFontInfo font;
	font.ApplyToPainter(*painter);
	return *painter;
}

int32_t Width(const char* inText)
{
	return int32_t(std::ceil(Painter().GetFont().GetTextWidth(VString(inText))));
}

} // namespace

TEST(QRDrawing, WrappedLinesBreakAtTheLastSpaceThatFits)
{
	VGraphicContext& painter = Painter();
	struct Case {
		const char* fText;
		int32_t fWidth;
		VQRLineList fLines;
	};
	const Case cases[] = {
		// "a b" one point short of its width: "a", then "b" after the dropped space.
		{ "a b", Width("a b") - 1, { { 0, 1 }, { 2, 3 } } },
		{ "a b", Width("a b") + 1, { { 0, 3 } } },
		// A word wider than the width is cut after what fits; a first character wider than the
		// width still makes a line.
		{ "abcabc", Width("abc"), { { 0, 3 }, { 3, 6 } } },
		{ "WW", 1, { { 0, 1 }, { 1, 2 } } },
		// A space as first character is no break.
		{ " abc abc", Width(" abc"), { { 0, 4 }, { 4, 8 } } },
		// Carriage returns end lines; two in a row make an empty line; a last one adds none.
		{ "ab\r\rcd\r", 1000, { { 0, 2 }, { 3, 3 }, { 4, 6 } } },
		{ "", 100, { { 0, 0 } } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << '"' << c.fText << "\" in " << c.fWidth);
		EXPECT_EQ(WrapText(painter, VString(c.fText), c.fWidth), c.fLines);
	}
}

TEST(QRDrawing, BlocksMeasureTheirLines)
{
	VGraphicContext& painter = Painter();
	const int32_t line = VQRFontInfo().LineHeight(painter);
	ASSERT_GT(line, 0);
	// Without a width: the widest line, a line height per line.
	int32_t width = 0, height = 0;
	MeasureTextBlock(painter, VString("ab\rlonger line\rc"), width, height);
	EXPECT_EQ(width, Width("longer line"));
	EXPECT_NEAR(height, 3 * painter.GetFont().GetLineHeight(), 1);
	// With one: the wrapped lines' height, the width left as it was.
	width = Width("longer");
	MeasureTextBlock(painter, VString("longer line"), width, height);
	EXPECT_EQ(width, Width("longer"));
	EXPECT_NEAR(height, 2 * painter.GetFont().GetLineHeight(), 1);
}

TEST(QRDrawing, TextIsDrawnInsideItsRectangleOnly)
{
	auto darkPixels = [](const VRect& inRect, int32_t inAlignment) {
		VRefPtr<VImage> image = VImage::CreateFilled(200, 60, kWhiteColor);
		VImageGraphicContext context(*image);
		VQRFontInfo font;
		font.fSize = 14;
		font.ApplyToPainter(context);
		DrawTextInRect(context, VString("Wide text to clip"), inAlignment, 0, inRect);
		int left = 200, right = -1, count = 0;
		for (int y = 0; y < 60; ++y)
			for (int x = 0; x < 200; ++x)
				if (image->GetPixel(x, y).fGreen < 128) {
					left = std::min(left, x);
					right = std::max(right, x);
					++count;
				}
		return std::tuple(count, left, right);
	};
	EXPECT_EQ(std::get<0>(darkPixels(VRect::FromSize(50, 10, 1, 40), 0)), 0) << "a rectangle 1 point wide";
	const auto [count, left, right] = darkPixels(VRect::FromSize(50, 10, 60, 40), 0);
	EXPECT_GT(count, 0);
	EXPECT_GE(left, 50);
	EXPECT_LT(right, 110);
	// Right-aligned lines end at the rectangle's right.
	const auto [rightCount, rightLeft, rightRight] = darkPixels(VRect::FromSize(20, 10, 170, 40), 2);
	EXPECT_GT(rightCount, 0);
	EXPECT_GE(rightRight, 180);
	EXPECT_GT(rightLeft, 20);
}
