// The three kinds of graphic context: pixels of the image kind, the PDF file, and the calls
// the recording kind lists with the clip and transform in force.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace ulmo;

namespace {

// Draws shapes, text and pictures, then checks the outcome as pixels, as recorded calls or as the
// bytes of a file. Most pixel tests share a fixture: a white 100 by 80 image and a context bound
// to it, so a test draws through the context and reads the image back. Where the right pixels are
// hard to state by hand, a second image is painted with plain Cairo, or along another drawing
// path, and the two must match exactly. Rectangles are given as left, top, right, bottom, and a
// transform set later applies inside the ones before it.
constexpr VColor kRed = VColor::FromRGB(0xFF0000);
constexpr VColor kBlue = VColor::FromRGB(0x0000FF);

// Each test gets a fresh image and context. A failed assertion in SetUp keeps the test body from
// running, so the bodies can use both pointers without checking them.
class ImageContextTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fImage = VImage::Create(100, 80);
		ASSERT_TRUE(fImage);
		fImage->Fill(kWhiteColor);
		fContext = std::make_unique<VImageGraphicContext>(*fImage);
	}
	VColor At(sLONG inX, sLONG inY) const { return fImage->GetPixel(inX, inY); }

	// Declared before the context, which draws into it: members are destroyed in reverse order, so
	// the context goes first and the image outlives it.
	VRefPtr<VImage> fImage;
	std::unique_ptr<VImageGraphicContext> fContext;
};

// An image filled at its making, or filled later, holds the pixels Cairo's own paint gives
// for every colour (opaque, clear, in between), on rows longer than their pixels; it takes
// drawing and copies like any other.
TEST(ImageFillTest, FilledImagesHoldWhatCairoPaints)
{
	constexpr sLONG kWidth = 7, kHeight = 5;
	// The last two colours test rounding. Cairo keeps colour channels multiplied by alpha, and at
	// alpha 1 of 255 a channel can come out as nothing but 0 or 1, so a fill that rounds
	// differently from Cairo shows at once.
	const VColor colours[] = { kWhiteColor, kRed, kTransparentColor, VColor{ 0, 0, 255, 128 }, VColor{ 10, 200, 30, 1 } };
	for (const VColor& colour : colours) {
		SCOPED_TRACE(testing::Message() << int(colour.fRed) << "," << int(colour.fGreen) << "," << int(colour.fBlue) << "," << int(colour.fAlpha));
		VRefPtr<VImage> expected = VImage::Create(kWidth, kHeight);
		ASSERT_TRUE(expected);
		cairo_t* cairo = cairo_create(expected->GetCairoSurface());
		// SOURCE replaces the pixel, alpha included, so the reference does not depend on what the
		// image held before.
		cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgba(cairo, colour.GetRed(), colour.GetGreen(), colour.GetBlue(), colour.GetAlpha());
		cairo_paint(cairo);
		cairo_destroy(cairo);
		VRefPtr<VImage> made = VImage::CreateFilled(kWidth, kHeight, colour);
		VRefPtr<VImage> later = VImage::Create(kWidth, kHeight);
		ASSERT_TRUE(made && later);
		// Blue goes in first to show that the second fill replaces rather than blends: blended,
		// the transparent colour would leave the blue standing.
		later->Fill(kBlue);
		later->Fill(colour);
		for (sLONG y = 0; y < kHeight; ++y)
			for (sLONG x = 0; x < kWidth; ++x) {
				ASSERT_EQ(made->GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
				ASSERT_EQ(later->GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
			}
		{
			// The inner block ends the context before the image is read and cloned. The rectangle
			// covers the single pixel (1, 1), so the far corner must still hold the first colour
			// in the copy.
			VImageGraphicContext context(*made);
			context.SetFillColor(kBlue);
			context.FillRect({ 1, 1, 2, 2 });
		}
		EXPECT_EQ(made->GetPixel(1, 1), kBlue);
		VRefPtr<VImage> copy = made->Clone();
		ASSERT_TRUE(copy);
		EXPECT_EQ(copy->GetPixel(1, 1), kBlue);
		EXPECT_EQ(copy->GetPixel(kWidth - 1, kHeight - 1), expected->GetPixel(kWidth - 1, kHeight - 1));
	}
	// Catches the errors raised by the refused creations. The code read at the end belongs to the
	// last of them, the overwide image.
	StErrorContextInstaller errors(false);
	EXPECT_FALSE(VImage::CreateFilled(0, 5, kWhiteColor)) << "out of the limits";
	// One pixel over the limit in width and a single row high: the length of a side is what is
	// refused here, not the number of pixels.
	EXPECT_FALSE(VImage::CreateFilled(VImage::kMaxDimension + 1, 1, kWhiteColor));
	EXPECT_EQ(errors.GetLastError(), VE_PICTURE_TOO_LARGE);
}

TEST_F(ImageContextTest, FillsFramesAndOvalsCoverTheirPixels)
{
	fContext->SetFillColor(kRed);
	fContext->FillRect({ 10, 10, 30, 30 });
	fContext->SetLineColor(kBlue);
	fContext->SetLineWidth(2);
	// A width of 2 inside 40..60 covers columns 40 and 41 on the left, 58 and 59 on the right. A
	// line centred on the edge would colour column 39 and leave 41 white.
	fContext->FrameRect({ 40, 10, 60, 30 });
	fContext->FillOval({ 10, 40, 50, 80 });
	EXPECT_EQ(At(10, 10), kRed);
	EXPECT_EQ(At(29, 29), kRed);
	EXPECT_EQ(At(30, 30), kWhiteColor); // right and bottom edges are outside
	// The frame's line runs inside the rectangle.
	EXPECT_EQ(At(40, 20), kBlue);
	EXPECT_EQ(At(41, 20), kBlue);
	EXPECT_EQ(At(42, 20), kWhiteColor);
	EXPECT_EQ(At(59, 20), kBlue);
	EXPECT_EQ(At(60, 20), kWhiteColor);
	// The oval fills its centre, not its corners.
	EXPECT_EQ(At(30, 60), kRed);
	// The oval has its centre at (30, 60) and a radius of 20. The middle of pixel (11, 41) lies
	// about 26 away from it, well outside the curve.
	EXPECT_EQ(At(11, 41), kWhiteColor);
}

TEST_F(ImageContextTest, ClipsNarrowAndRestoreWidensBack)
{
	fContext->SetFillColor(kRed);
	fContext->SaveState();
	VRegion clip(VRect{ 0, 0, 20, 20 });
	clip.Add(VRect{ 50, 50, 60, 60 });
	fContext->ClipRegion(clip);
	fContext->ClipRect({ 10, 0, 100, 100 }); // narrows: only [10,20) and the second square
	fContext->FillRect({ 0, 0, 100, 80 });
	// Pixel (5, 5) is in the region but left of the rectangle, and (30, 30) is in the rectangle
	// but in neither square. Each would turn red if one of the two clips were dropped or replaced
	// the other.
	EXPECT_EQ(At(5, 5), kWhiteColor);
	EXPECT_EQ(At(15, 15), kRed);
	EXPECT_EQ(At(55, 55), kRed);
	EXPECT_EQ(At(30, 30), kWhiteColor);
	// One restore drops both clips, since both were set after the same save. The blue pixel at
	// (30, 30), white a moment ago, proves that they are gone.
	fContext->RestoreState();
	fContext->RestoreState(); // unbalanced: ignored
	fContext->SetFillColor(kBlue);
	fContext->FillRect({ 30, 30, 31, 31 });
	EXPECT_EQ(At(30, 30), kBlue);
}

TEST_F(ImageContextTest, TransformsMoveWhatIsDrawnAndEraseReplacesAlpha)
{
	fContext->SetFillColor(kRed);
	fContext->Translate(50, 10);
	fContext->Rotate(90); // x runs down, y runs left
	// A point (x, y) lands at (50 - y, 10 + x), so (10, 5) goes to (45, 20), the pixel tested
	// next.
	fContext->FillRect({ 0, 0, 20, 10 }); // device (40..50, 10..30)
	EXPECT_EQ(At(45, 20), kRed);
	EXPECT_EQ(At(55, 20), kWhiteColor);
	// Replaces the accumulated transform with the identity. Without it the erase below would land
	// in the turned coordinates and miss (2, 2).
	fContext->SetTransform({});
	fContext->EraseRect({ 0, 0, 5, 5 }, kTransparentColor);
	EXPECT_EQ(At(2, 2), kTransparentColor);
	// Over a cleared pixel, blending alpha 128 gives 128; over the white background it would give
	// 255. The check thus shows both that the erase removed the alpha and that the fill blends.
	fContext->SetFillColor(VColor::FromRGB(0x0000FF, 128));
	fContext->FillRect({ 0, 0, 5, 5 });
	EXPECT_EQ(At(2, 2).fAlpha, 128);
}

TEST_F(ImageContextTest, TextDrawsInsideItsMeasuredBoxAboveTheBaseline)
{
	VFont font(VString("DejaVu Sans"), 20);
	fContext->SetFont(font);
	fContext->SetTextColor(kBlackColor);
	VTextMetrics metrics = font.MeasureText(VString("HH"));
	ASSERT_GT(metrics.fWidth, 10);
	// The point is the left end of the baseline, not the top of the text, so the glyphs are
	// expected in the rows above 40.
	fContext->DrawText(VString("HH"), { 10, 40 });
	sLONG inked = 0, outside = 0;
	for (sLONG y = 0; y < 80; ++y) {
		for (sLONG x = 0; x < 100; ++x) {
			if (At(x, y) == kWhiteColor)
				continue;
			// The measured box with one pixel of slack at its edges, as anti-aliased outlines can
			// spill into the neighbouring pixel.
			bool inside = x >= 9 && x <= 11 + metrics.fWidth && y >= 39 - metrics.fAscent && y <= 40;
			(inside ? inked : outside) += 1;
		}
	}
	EXPECT_GT(inked, 40);
	EXPECT_EQ(outside, 0); // capitals sit on the baseline: nothing below it
}

TEST_F(ImageContextTest, DottedFramesStartEachSideAtItsCornerAndSolidComesBack)
{
	fContext->SetLineColor(kBlue);
	// Turned off so that each pixel is either the full colour or untouched, which the exact
	// comparisons below rely on.
	fContext->SetAntiAliasing(false);
	fContext->SetLineStdPattern(1003);
	// Columns 10 to 20 and rows 10 to 17. With 11 columns the dots fall on both ends of the top
	// row; the even height shows that the bottom row starts afresh at its left corner instead of
	// carrying on from a side.
	const VRect frame{ 10, 10, 21, 18 }; // odd width, even height
	fContext->FrameRect(frame);
	for (sLONG x = 10; x < 21; ++x) {
		const VColor expected = (x - 10) % 2 == 0 ? kBlue : kWhiteColor;
		EXPECT_EQ(At(x, 10), expected) << x;
		EXPECT_EQ(At(x, 17), expected) << x;
	}
	// The sides: from two below the top, every other pixel, above the bottom row.
	for (sLONG y = 11; y < 17; ++y) {
		// Rows 12, 14 and 16 are blue, 11, 13 and 15 white. The sides start one whole period below
		// the top row, which has already drawn the corner.
		const VColor expected = y >= 12 && (y - 12) % 2 == 0 ? kBlue : kWhiteColor;
		EXPECT_EQ(At(10, y), expected) << y;
		EXPECT_EQ(At(20, y), expected) << y;
	}
	EXPECT_EQ(At(15, 14), kWhiteColor);

	// This number clears the dashes, so the next frame must have an unbroken top row.
	fContext->SetLineStdPattern(1000);
	EXPECT_TRUE(fContext->GetLineDashPattern().empty());
	fContext->FrameRect({ 30, 10, 41, 18 });
	for (sLONG x = 30; x < 41; ++x)
		EXPECT_EQ(At(x, 10), kBlue) << x;
}

TEST_F(ImageContextTest, DashedFramesKeepTheirColourPeriodAndClip)
{
	// A translucent colour: a filled pixel of it is what every dash pixel must read.
	const VColor ink = VColor::FromRGB(0x204080, 128);
	fContext->SetFillColor(ink);
	fContext->FillRect({ 0, 0, 1, 1 });
	// The reference value, taken from a fill rather than worked out. A pixel painted twice, say
	// where two sides meet, would come out darker than this and fail. If it equalled white, the
	// checks below could pass with nothing drawn, hence the assertion.
	const VColor dot = At(0, 0);
	ASSERT_NE(dot, kWhiteColor);
	fContext->SetLineColor(ink);
	fContext->SetLineStdPattern(1004);
	fContext->SaveState();
	// Cuts the frame at column 20, in the middle of its top row: the dashes at 10..12 and 16..18
	// remain, while the one at 22..24 and the whole right side disappear. The dashes must still
	// count from the frame's corner, not from the clip.
	fContext->ClipRect({ 0, 0, 20, 80 });
	const VRect frame{ 10, 10, 25, 22 }; // three on, three off
	fContext->FrameRect(frame);
	fContext->RestoreState();
	for (sLONG x = 10; x < 25; ++x) {
		const VColor expected = x < 20 && (x - 10) % 6 < 3 ? dot : kWhiteColor;
		EXPECT_EQ(At(x, 10), expected) << x;
		EXPECT_EQ(At(x, 21), expected) << x;
	}
	// The sides from one period below the top, above the bottom row; the right one clipped.
	for (sLONG y = 11; y < 21; ++y) {
		// The period is 6, so the side starts at row 16: rows 16 to 18 are inked, 19 and 20 are
		// not, and row 21 belongs to the bottom line.
		EXPECT_EQ(At(10, y), y >= 16 && (y - 16) % 6 < 3 ? dot : kWhiteColor) << y;
		EXPECT_EQ(At(24, y), kWhiteColor) << y;
	}
	EXPECT_EQ(At(15, 15), kWhiteColor);
}

TEST_F(ImageContextTest, AntiAliasingOffLeavesNoPartlyCoveredPixel)
{
	fContext->SetLineColor(kBlackColor);
	// The pass with anti-aliasing on is the control: it shows that this slanted line does produce
	// grey pixels and that the loop counts them.
	for (bool on : { true, false }) {
		// Wipes the previous pass, whose grey pixels would otherwise be counted again.
		fImage->Fill(kWhiteColor);
		fContext->SetAntiAliasing(on);
		fContext->DrawLine({ 5, 5 }, { 90, 37 });
		sLONG grey = 0;
		for (sLONG y = 0; y < 80; ++y) {
			for (sLONG x = 0; x < 100; ++x) {
				const VColor c = At(x, y);
				if (c != kWhiteColor && c != kBlackColor)
					++grey;
			}
		}
		if (on)
			EXPECT_GT(grey, 0);
		else
			EXPECT_EQ(grey, 0);
	}
}

// Lines along pixel rows and columns against the same lines drawn with plain Cairo where
// they cover whole pixels: the row or column below or right of a whole coordinate.
TEST_F(ImageContextTest, AxisLinesCoverWholePixelsAsPlainCairoDrawsThem)
{
	// A line of odd device width on a whole coordinate is expected half a pixel further down or
	// right. At y 10 with width 1, Cairo would half cover rows 9 and 10; at 10.5 it fills row 10.
	// An even width already fits: width 2 at y 60 fills rows 59 and 60. The width after scaling
	// decides, so width 1 at scale 2 is not moved. Width 0 stays one device pixel at any of the
	// scales tried, and a line already at 70.5 stays there.
	struct Case {
		const char* fName;
		VPoint fFrom, fTo;
		double fWidth;
		double fScale; // the context's, both ways
		VPoint fCairoFrom, fCairoTo; // device space
		double fCairoWidth;
	} cases[] = {
		{ "one pixel across", { 5, 10 }, { 60, 10 }, 1, 1, { 5, 10.5 }, { 60, 10.5 }, 1 },
		{ "one pixel down", { 20, 5 }, { 20, 70 }, 1, 1, { 20.5, 5 }, { 20.5, 70 }, 1 },
		{ "drawn backwards", { 60, 30 }, { 5, 30 }, 1, 1, { 60, 30.5 }, { 5, 30.5 }, 1 },
		{ "hairline", { 5, 40 }, { 60, 40 }, 0, 1, { 5, 40.5 }, { 60, 40.5 }, 1 },
		{ "three pixels", { 5, 50 }, { 60, 50 }, 3, 1, { 5, 50.5 }, { 60, 50.5 }, 3 },
		{ "two pixels stay centred", { 5, 60 }, { 60, 60 }, 2, 1, { 5, 60 }, { 60, 60 }, 2 },
		{ "already on the pixel", { 5, 70.5 }, { 60, 70.5 }, 1, 1, { 5, 70.5 }, { 60, 70.5 }, 1 },
		{ "hairline scaled", { 3, 10 }, { 30, 10 }, 0, 2, { 6, 20.5 }, { 60, 20.5 }, 1 },
		{ "scaled width", { 35, 5 }, { 35, 30 }, 1, 2, { 70, 10 }, { 70, 60 }, 2 },
	};
	for (const Case& test : cases) {
		fImage->Fill(kWhiteColor);
		// Keeps the scale within this case; without the restore the scales would multiply from
		// case to case.
		fContext->SaveState();
		fContext->Scale(test.fScale, test.fScale);
		fContext->SetLineColor(kBlackColor);
		fContext->SetLineWidth(test.fWidth);
		fContext->DrawLine(test.fFrom, test.fTo);
		fContext->RestoreState();

		VRefPtr<VImage> expected = VImage::Create(100, 80);
		ASSERT_TRUE(expected);
		expected->Fill(kWhiteColor);
		cairo_t* cairo = cairo_create(expected->GetCairoSurface());
		cairo_set_source_rgb(cairo, 0, 0, 0);
		cairo_set_line_width(cairo, test.fCairoWidth);
		cairo_move_to(cairo, test.fCairoFrom.fX, test.fCairoFrom.fY);
		cairo_line_to(cairo, test.fCairoTo.fX, test.fCairoTo.fY);
		cairo_stroke(cairo);
		cairo_destroy(cairo);
		// Cairo asks for a flush before a surface's memory is read directly, as GetPixel is about
		// to be used.
		cairo_surface_flush(expected->GetCairoSurface());

		sLONG different = 0, grey = 0;
		for (sLONG y = 0; y < 80; ++y) {
			for (sLONG x = 0; x < 100; ++x) {
				different += At(x, y) != expected->GetPixel(x, y);
				// Matching alone would also hold if both lines were blurred alike, so grey pixels
				// are counted separately and must be absent.
				grey += At(x, y) != kWhiteColor && At(x, y) != kBlackColor;
			}
		}
		EXPECT_EQ(different, 0) << test.fName;
		EXPECT_EQ(grey, 0) << test.fName;
	}
}

TEST_F(ImageContextTest, StyledTextWrapsInItsBoxAndMeasuresWhatItDraws)
{
	VFont font(VString("DejaVu Sans"), 12);
	fContext->SetFont(font);
	const VString text("one two three four five six");
	VRect single, wrapped;
	// The box is 60 wide. On a single line the bounds are the text's own width, whatever the box
	// allows; wrapped, they stay within the 60 and grow downwards instead.
	fContext->GetStyledTextBoxBounds(text, { 5, 7, 65, 70 }, VGraphicContext::kStyledTextSingleLine, single);
	fContext->GetStyledTextBoxBounds(text, { 5, 7, 65, 70 }, 0, wrapped);
	EXPECT_EQ(single.fLeft, 5);
	EXPECT_EQ(single.fTop, 7);
	EXPECT_DOUBLE_EQ(single.GetWidth(), font.MeasureText(text).fWidth);
	EXPECT_DOUBLE_EQ(single.GetHeight(), font.GetLineHeight());
	EXPECT_LE(wrapped.GetWidth(), 60);
	EXPECT_GE(wrapped.GetHeight(), 3 * font.GetLineHeight() - 1);

	// Drawn, each line goes through DrawText, one line height apart, left at the box.
	VRecordingGraphicContext recording;
	recording.SetFont(font);
	// The carriage return ends a line when wrapping, giving two calls; in single-line mode it
	// becomes a space, giving one.
	recording.DrawStyledText(VString("ab\rcd"), { 5, 7, 65, 70 }, 0);
	const auto& calls = recording.GetCalls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0].fText, "ab");
	EXPECT_EQ(calls[1].fText, "cd");
	EXPECT_EQ(calls[0].fArguments[0], 5);
	// The first two arguments are the baseline point, so the first line sits one ascent below the
	// box's top at 7.
	EXPECT_DOUBLE_EQ(calls[0].fArguments[1], 7 + font.GetAscent());
	EXPECT_DOUBLE_EQ(calls[1].fArguments[1] - calls[0].fArguments[1], font.GetLineHeight());
	// Empties the list so that index 0 below is the call of the second drawing.
	recording.ClearCalls();
	recording.DrawStyledText(VString("ab\rcd"), { 5, 7, 65, 70 }, VGraphicContext::kStyledTextSingleLine);
	ASSERT_EQ(recording.GetCalls().size(), 1u);
	EXPECT_EQ(recording.GetCalls()[0].fText, "ab cd");
}

TEST(StyledTextBoxLinesTest, ATextWrapsOnlyWhenItDoesNotFit)
{
	const VFont font(VString("DejaVu Sans"), 12);
	// The widths in the table derive from this measure, so the cases sit right at the limit:
	// exactly this width still fits on one line, one unit less breaks at the space. Trailing
	// spaces are dropped, an empty text still gives one empty line, and a newline breaks even
	// where there is room.
	const double natural = font.MeasureText(VString("one two")).fWidth;
	const struct {
		const char* fText;
		double fWidth;
		std::vector<std::string> fLines;
	} cases[] = {
		{ "one two", natural, { "one two" } },
		{ "one two", natural + 50, { "one two" } },
		{ "one two", natural - 1, { "one", "two" } },
		{ "one two   ", natural + 50, { "one two" } },
		{ "", 40, { "" } },
		{ "one\ntwo", natural + 50, { "one", "two" } },
	};
	for (const auto& c : cases) {
		// Starts as true so that the check fails unless the function itself writes false.
		bool overflow = true;
		const std::vector<VString> lines = VGraphicContext::GetStyledTextBoxLines(font, VString(c.fText), c.fWidth, &overflow);
		std::vector<std::string> texts;
		for (const VString& line : lines)
			texts.push_back(line.ToUTF8());
		EXPECT_EQ(texts, c.fLines) << c.fText << " in " << c.fWidth;
		EXPECT_FALSE(overflow) << c.fText << " in " << c.fWidth;
	}
	// A word wider than the box is broken all the same.
	bool overflow = false;
	const std::vector<VString> lines = VGraphicContext::GetStyledTextBoxLines(font, VString("abcdefghijklmnop"), 20, &overflow);
	EXPECT_GT(lines.size(), 1u);
}

TEST(TextLegacyTest, SetsTheLegacyBitsForItsLifetime)
{
	VRecordingGraphicContext context;
	context.SetTextRenderingMode(0x23);
	{
		// Going from 0x23 to 0x13 clears bit 0x20, sets bit 0x10 and keeps the low bits 0x03. The
		// end of the block brings back the old mode as a whole.
		StUseTextLegacy legacy(context);
		EXPECT_EQ(context.GetTextRenderingMode(), 0x13u);
	}
	EXPECT_EQ(context.GetTextRenderingMode(), 0x23u);
}

TEST_F(ImageContextTest, PicturesDecodeAndDrawScaledAndComposed)
{
	// The smallest picture that shows left from right: one red pixel, one blue. The block below
	// ends its context before the image is encoded.
	VRefPtr<VImage> source = VImage::Create(2, 1);
	{
		VImageGraphicContext paint(*source);
		paint.SetFillColor(kRed);
		paint.FillRect({ 0, 0, 1, 1 });
		paint.SetFillColor(kBlue);
		paint.FillRect({ 1, 0, 2, 1 });
	}
	VPicture picture;
	ASSERT_EQ(picture.SetImage(*source, VPictureCodec::GetPNGCodec()), VE_OK);
	EXPECT_TRUE(fContext->DrawPicture(picture, { 0, 0, 40, 20 }));
	// Each source pixel becomes 20 wide. The points tested lie well away from the seam at x 20,
	// where scaling may mix the two colours.
	EXPECT_EQ(At(5, 10), kRed);
	EXPECT_EQ(At(35, 10), kBlue);

	// Beside: the two pictures take 4 source pixels' width, scaled to 80.
	VPicture composed;
	composed.BuildComposed(PC_HORIZONTAL, picture, picture);
	EXPECT_TRUE(fContext->DrawPicture(composed, { 0, 40, 80, 60 }));
	// Four source pixels over 80 give 20 each: red, blue, red, blue. At 45 this is the second
	// picture's red pixel and at 75 its blue one; a lone picture stretched to 80 would show blue
	// at 45.
	EXPECT_EQ(At(45, 50), kRed);
	EXPECT_EQ(At(75, 50), kBlue);

	StErrorContextInstaller errors(false);
	VPicture junk;
	const char bytes[] = "not a picture";
	junk.EncapsulateBlob(bytes, sizeof(bytes));
	// Undecodable bytes make the drawing answer false and leave the reason as the last error.
	EXPECT_FALSE(fContext->DrawPicture(junk, { 0, 0, 10, 10 }));
	EXPECT_EQ(vGetLastError(), VE_PICTURE_UNKNOWN_FORMAT);
}

TEST(RecordingContextTest, ListsCallsWithTheClipAndTransformInForce)
{
	VRecordingGraphicContext context;
	context.SetFillColor(kRed);
	context.FillRect({ 0, 0, 10, 10 });
	context.SaveState();
	context.ClipRect({ 0, 0, 50, 40 });
	// The clip was set before the move and the turn, so it stays at (0, 0, 50, 40) in device
	// space, whereas the text's point (1, 2) lands at (98, 1). The text is listed although it
	// falls outside the clip.
	context.Translate(100, 0);
	context.Rotate(90);
	context.DrawText(VString("Hi"), { 1, 2 });
	context.ClipRect({ 0, 0, 10, 10 }); // device (90..100, 0..10), outside the first clip
	context.FillOval({ 0, 0, 5, 5 });
	context.RestoreState();
	context.DrawLine({ 0, 0 }, { 5, 5 });

	const auto& calls = context.GetCalls();
	// Four drawing calls; the changes of state, clip and transform make no entries of their own.
	ASSERT_EQ(calls.size(), 4u);
	EXPECT_EQ(calls[0].fOperation, "FillRect");
	EXPECT_FALSE(calls[0].fClipped);
	EXPECT_EQ(calls[0].fColor, kRed);
	EXPECT_EQ(calls[1].fOperation, "DrawText");
	EXPECT_EQ(calls[1].fText, "Hi");
	EXPECT_EQ(calls[1].fTransform, (VAffineTransform{ 0, 1, -1, 0, 100, 0 }));
	EXPECT_EQ(calls[1].fClip, (std::vector<VRect>{ { 0, 0, 50, 40 } }));
	// The flag tells a clip that lets nothing through from no clip at all, since the list of
	// rectangles is empty in both cases. The oval is recorded even though none of it could show.
	EXPECT_TRUE(calls[2].fClipped);
	EXPECT_TRUE(calls[2].fClip.empty()); // the two clips do not meet
	EXPECT_FALSE(calls[3].fClipped);
	EXPECT_TRUE(calls[3].fTransform.IsIdentity());
	// The colour is the text's black, not the red set for fills, and the keys come in alphabetical
	// order. No dash entry appears, as no pattern was in force.
	EXPECT_EQ(calls[1].ToJSON(), R"({"args":[1.0,2.0,12.0],"clip":[[0.0,0.0,50.0,40.0]],"color":"#000000","matrix":[0.0,1.0,-1.0,0.0,100.0,0.0],"op":"DrawText","text":"Hi"})");
	// A dash pattern shows on the calls drawn under it, and only there.
	context.SetLineStdPattern(1003);
	context.FrameRect({ 0, 0, 4, 4 });
	EXPECT_EQ(context.GetCalls().back().fDash, (std::vector<double>{ 1, 1 }));
	EXPECT_NE(context.GetCalls().back().ToJSON().find(R"("dash":[1.0,1.0])"), std::string::npos);
	EXPECT_EQ(calls[0].ToJSON().find("dash"), std::string::npos);
}

TEST(PDFContextTest, WritesAPageAndReportsAnUnwritableFile)
{
	// The process number keeps test processes running at the same time out of each other's folder.
	std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_pdf_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	std::string path = (folder / "page.pdf").string();
	{
		VPDFGraphicContext pdf(VString(path), 200, 100);
		ASSERT_TRUE(pdf.IsValid());
		pdf.SetFillColor(kRed);
		pdf.FillRect({ 10, 10, 50, 50 });
		pdf.DrawText(VString("Marrowin"), { 10, 80 });
		// Closing finishes the file, so it has to come before the bytes are read below.
		EXPECT_EQ(pdf.Close(), VE_OK);
	}
	std::ifstream in(path, std::ios::binary);
	// The extra parentheses around the first iterator keep the line from being parsed as the
	// declaration of a function.
	std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	EXPECT_EQ(content.substr(0, 5), "%PDF-");
	EXPECT_NE(content.find("/MediaBox [ 0 0 200 100 ]"), std::string::npos);

	StErrorContextInstaller errors(false);
	// The parent folders do not exist, so the file cannot be created. The object is still
	// constructed; the failure shows through IsValid and again as the result of Close.
	VPDFGraphicContext missing(VString((folder / "no" / "such" / "x.pdf").string()), 10, 10);
	EXPECT_FALSE(missing.IsValid());
	EXPECT_EQ(missing.Close(), VE_PAINT_SURFACE_FAILED);
	std::filesystem::remove_all(folder);
}

} // namespace

// A rectangle is clipped out only when the clip lets none of its pixels through (anti-aliased
// edges included): a fill the context skips for it leaves exactly what Cairo's own clipped fill
// leaves, under translations, scales and narrowed clips.
TEST_F(ImageContextTest, RectanglesClippedOutLeaveWhatCairoWouldLeave)
{
	// Clips are in device space, the rectangle in the coordinates after the move and the scale:
	// device x is x * fScale + fDX. With a move of 40, 45..50 becomes 85..90 and misses a clip at
	// 40..50, while -1..1 becomes 39..41 and meets it. At scale 2, 10..15 becomes 20..30, which
	// starts just where the clip ends. A clip ending at 10.5 and a rectangle starting at 10.2
	// share pixel 10, so that one counts as visible.
	const struct {
		const char* fName;
		double fScale, fDX;
		std::vector<VRect> fClips;
		VRect fRect;
		bool fClippedOut;
	} cases[] = {
		{ "no clip", 1, 0, {}, { 90, 70, 120, 90 }, false },
		{ "touching the clip's corner", 1, 0, { { 20, 20, 60, 60 } }, { 0, 0, 20, 20 }, true },
		{ "one pixel into the clip", 1, 0, { { 20, 20, 60, 60 } }, { 0, 0, 21, 21 }, false },
		{ "below the clip", 1, 0, { { 20, 20, 60, 60 } }, { 20, 60, 60, 80 }, true },
		{ "a fraction into a fractional clip's last pixel", 1, 0, { { 0, 0, 10.5, 10 } }, { 10.2, 0, 30, 10 }, false },
		{ "inside the clip only before the translation", 1, 40, { { 40, 0, 50, 10 } }, { 45, 0, 50, 10 }, true },
		{ "inside the clip once translated", 1, 40, { { 40, 0, 50, 10 } }, { -1, 0, 1, 10 }, false },
		{ "past the clip before the scale, inside it after", 0.5, 0, { { 0, 0, 20, 20 } }, { 30, 0, 50, 5 }, false },
		{ "inside the clip before the scale, past it after", 2, 0, { { 0, 0, 20, 20 } }, { 10, 0, 15, 5 }, true },
		{ "two clips that meet nowhere", 1, 0, { { 0, 0, 10, 10 }, { 50, 50, 60, 60 } }, { 0, 0, 100, 80 }, true },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		fImage->Fill(kWhiteColor);
		// The clips in device space, the transform after them.
		fContext->SaveState();
		for (const VRect& clip : c.fClips)
			fContext->ClipRect(clip);
		fContext->Translate(c.fDX, 0);
		fContext->Scale(c.fScale, c.fScale);
		EXPECT_EQ(fContext->IsClippedOut(c.fRect), c.fClippedOut);
		fContext->SetFillColor(kRed);
		fContext->FillRect(c.fRect);
		fContext->RestoreState();
		// Ends the context before the image is compared; a new one is made at the end of the loop
		// for the next case.
		fContext.reset();

		VRefPtr<VImage> expected = VImage::Create(100, 80);
		ASSERT_TRUE(expected);
		expected->Fill(kWhiteColor);
		cairo_t* cairo = cairo_create(expected->GetCairoSurface());
		// Each cairo_clip narrows the clip in force and uses up the path, so several rectangles
		// intersect just as the context's clips do.
		for (const VRect& clip : c.fClips) {
			cairo_rectangle(cairo, clip.fLeft, clip.fTop, clip.GetWidth(), clip.GetHeight());
			cairo_clip(cairo);
		}
		cairo_translate(cairo, c.fDX, 0);
		cairo_scale(cairo, c.fScale, c.fScale);
		cairo_set_source_rgb(cairo, 1, 0, 0);
		cairo_rectangle(cairo, c.fRect.fLeft, c.fRect.fTop, c.fRect.GetWidth(), c.fRect.GetHeight());
		cairo_fill(cairo);
		cairo_destroy(cairo);
		cairo_surface_flush(expected->GetCairoSurface());
		sLONG differences = 0, painted = 0;
		for (sLONG y = 0; y < 80; ++y) {
			for (sLONG x = 0; x < 100; ++x) {
				differences += At(x, y) != expected->GetPixel(x, y);
				painted += At(x, y) != kWhiteColor;
			}
		}
		EXPECT_EQ(differences, 0);
		// Checks the answer in both directions: a rectangle reported as clipped out leaves no ink,
		// and one reported as visible must leave some.
		EXPECT_EQ(painted == 0, c.fClippedOut);
		fContext = std::make_unique<VImageGraphicContext>(*fImage);
	}
}

// A picture without a transparent pixel is copied into pixels rather than blended: the pixels
// come out as blending gives them, at whole or fractional places, scaled, turned and clipped;
// a picture with one translucent pixel is still blended.
TEST(OpaquePictureTest, CopiedPicturesDrawAsBlendedOnes)
{
	// Builds a 6 by 4 picture whose pixels differ from one another, so a shifted or badly scaled
	// copy shows. Red reaches 5 * 40 = 200 and green 3 * 60 = 180, so neither runs over into the
	// next channel. The corner alone decides whether the picture is opaque.
	auto makePicture = [](uint32_t inCorner) {
		VRefPtr<VImage> image = VImage::Create(6, 4);
		for (sLONG y = 0; y < 4; ++y) {
			// Rows are found by the stride in bytes, which may be more than the six pixels take.
			auto* row = reinterpret_cast<uint32_t*>(image->GetData() + y * image->GetStride());
			for (sLONG x = 0; x < 6; ++x)
				row[x] = 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x20u;
		}
		reinterpret_cast<uint32_t*>(image->GetData())[0] = inCorner;
		// The pixels were written straight into memory, so the image is told of the change before
		// it is encoded.
		image->MarkDirty();
		VPicture picture;
		EXPECT_EQ(picture.SetImage(*image, VPictureCodec::GetPNGCodec()), VE_OK);
		return picture;
	};
	// The second corner has alpha 0x80 with its channels already multiplied by it, as Cairo stores
	// them, so none may exceed 0x80.
	const VPicture opaque = makePicture(0xFF102030u), translucent = makePicture(0x80080808u);
	struct Case {
		const char* fName;
		VRect fDestination;
		double fDegrees;
		VRect fClip;
	};
	const Case cases[] = {
		{ "whole", { 4, 4, 10, 8 }, 0, {} },
		{ "fractional and scaled", { 3.3, 5.6, 40.1, 30.7 }, 0, {} },
		{ "turned", { 20, 2, 44, 18 }, 17, {} },
		{ "clipped", { 0, 0, 48, 32 }, 0, { 5.5, 3, 30, 21.25 } },
	};
	for (const VPicture* picture : { &opaque, &translucent }) {
		// The blended side draws the image decoded from the same picture, so both paths start from
		// identical pixels and a difference can come from the drawing alone.
		VRefPtr<VImage> decoded;
		ASSERT_EQ(picture->GetImage(decoded), VE_OK);
		for (const Case& c : cases) {
			SCOPED_TRACE(testing::Message() << c.fName << (picture == &opaque ? " opaque" : " translucent"));
			VRefPtr<VImage> drawn = VImage::CreateFilled(50, 40, VColor::FromRGB(0x33CC66));
			VRefPtr<VImage> blended = VImage::CreateFilled(50, 40, VColor::FromRGB(0x33CC66));
			// Draws the same destination along either path. The clip is set before the turn and so
			// stays upright in device space, an empty one meaning no clip. The context ends with
			// the lambda, before any pixel is compared.
			auto paint = [&](VImage& ioTarget, bool inAsPicture) {
				VImageGraphicContext context(ioTarget);
				if (!c.fClip.IsEmpty())
					context.ClipRect(c.fClip);
				context.Rotate(c.fDegrees);
				if (inAsPicture)
					EXPECT_TRUE(context.DrawPicture(*picture, c.fDestination));
				else
					context.DrawImage(*decoded, c.fDestination);
			};
			paint(*drawn, true);
			paint(*blended, false);
			int differing = 0;
			for (sLONG y = 0; y < 40; ++y)
				for (sLONG x = 0; x < 50; ++x)
					differing += drawn->GetPixel(x, y) == blended->GetPixel(x, y) ? 0 : 1;
			EXPECT_EQ(differing, 0);
			// The background stays around the picture.
			EXPECT_EQ(drawn->GetPixel(49, 39), VColor::FromRGB(0x33CC66));
		}
	}
}
