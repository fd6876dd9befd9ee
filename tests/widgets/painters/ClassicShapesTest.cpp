// The classic painter's shapes over the recording context.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Draws single shapes with the classic painter and checks them in two ways: as recorded calls, for
// order, colour, arguments and dash pattern, and as pixels of an image, for what really lands on
// screen. Both helpers set the object's context, then prepare its colours, then draw it, and that
// order matters because drawing uses what the earlier steps put in the object. The painter also
// writes back to the object, shrinking its rectangle or setting its not-drawn mark, so several
// tests look at the object after the drawing.
class ClassicShapesTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	VIObj Shape(sWORD inAppearance, sWORD inStyle, const VRect& inRect)
	{
		VIObj object;
		object.fAppearance = inAppearance;
		object.fBorderStyle = inStyle;
		object.SetFrameFromRect(inRect);
		return object;
	}
	// The shapes drawn on an image of the colour, as a window's back buffer is.
	VRefPtr<VImage> DrawOnImage(std::vector<VIObj> inShapes, sLONG inWidth, sLONG inHeight, const VColor& inBackground)
	{
		VRefPtr<VImage> image = VImage::Create(inWidth, inHeight);
		if (!image)
			return image;
		image->Fill(inBackground);
		VImageGraphicContext context(*image);
		for (VIObj& shape : inShapes) {
			shape.fContext = &context;
			fPainter.PrepareColors(shape);
			fPainter.DrawWidget(shape);
		}
		return image;
	}
	// The object is passed by reference because tests read its changed fields afterwards. The
	// returned list belongs to the context and lasts until the next Draw.
	const std::vector<VDrawCall>& Draw(VIObj& ioObject)
	{
		fContext.ClearCalls();
		ioObject.fContext = &fContext;
		fPainter.PrepareColors(ioObject);
		fPainter.DrawWidget(ioObject);
		return fContext.GetCalls();
	}
	GCVI_Handler_WindowsClassic fPainter;
	VRecordingGraphicContext fContext;
};

TEST_F(ClassicShapesTest, StylesLeftToTheCallerSetTheNotDrawnMark)
{
	struct Case {
		sWORD fAppearance;
		sWORD fStyle;
	} cases[] = { { kVIRoundRectangle, 3 }, { kVIRoundRectangle, 1 }, { kVIOval, 1 }, { kVIRectangle, 0 } };
	for (const Case& test : cases) {
		VIObj shape = Shape(test.fAppearance, test.fStyle, { 0, 0, 40, 20 });
		EXPECT_TRUE(Draw(shape).empty()) << test.fAppearance << "/" << test.fStyle;
		// The mark tells the caller that the painter left this style alone. An empty recording by
		// itself would not say so to code that only sees the object.
		EXPECT_EQ(shape.fNotDrawn, 1);
	}
}

TEST_F(ClassicShapesTest, RaisedRectangleShrinksThePaintObject)
{
	VIObj shape = Shape(kVIRectangle, 3, { 10, 10, 50, 30 });
	const std::vector<VDrawCall>& calls = Draw(shape);
	// The raised edge takes one pixel from each side, so the object is left with the area inside
	// it: 10 to 50 becomes 11 to 49, and the width is 49 - 11 = 38.
	EXPECT_EQ(shape.fRect, (VRect{ 11, 11, 49, 29 }));
	EXPECT_EQ(shape.fWidth, 38);
	ASSERT_EQ(calls.size(), 8u);
	// The order matters where edges meet, since a later edge covers the corner pixel of an earlier
	// one.
	EXPECT_EQ(calls[0].fColor, kWhiteColor); // highlight left edge first
	EXPECT_EQ(calls[2].fColor, VColor::FromRGB(0x808080));
	EXPECT_EQ(shape.fNotDrawn, 0);
}

TEST_F(ClassicShapesTest, DoubleLineOfNoWidthIsWhiteFaceShadowColumns)
{
	VIObj line = Shape(kVILine, 5, { 20, 10, 20, 60 });
	const std::vector<VDrawCall>& calls = Draw(line);
	// The exact count is asserted first because the checks below index the calls by position.
	ASSERT_EQ(calls.size(), 5u);
	// Columns 20, 21 and 22 from left to right, one pixel wide.
	EXPECT_EQ(calls[1].fArguments, (std::vector<double>{ 20, 59, 20, 10, 1 }));
	// The arguments are the start point, the end point and the pen width, so this line runs
	// upwards from row 59 to row 10. The other two columns end at row 11.
	EXPECT_EQ(calls[1].fColor, kWhiteColor);
	EXPECT_EQ(calls[2].fArguments, (std::vector<double>{ 21, 59, 21, 11, 1 }));
	EXPECT_EQ(calls[2].fColor, VColor::FromRGB(0xD4D0C8));
	EXPECT_EQ(calls[4].fArguments, (std::vector<double>{ 22, 60, 22, 11, 1 }));
	EXPECT_EQ(calls[4].fColor, VColor::FromRGB(0x808080));
}

// The diameter is twice the radius but no more than the smaller side: radius 8 gives 16, cut to 10
// in a height of 10. A height of 11 also gives 10, not 11, and a negative radius counts as no
// rounding.
TEST_F(ClassicShapesTest, CornerDiameterIsCappedByTheSmallerSide)
{
	struct Case {
		VRect fRect;
		sWORD fRadius;
		double fDiameter;
	} cases[] = {
		{ { 0, 0, 20, 10 }, 8, 10 },
		{ { 0, 0, 20, 11 }, 8, 10 },
		{ { 0, 0, 40, 40 }, 8, 16 },
		{ { 0, 0, 40, 40 }, -4, 0 },
	};
	for (const Case& test : cases) {
		VIObj shape = Shape(kVIRoundRectangle, 5, test.fRect);
		shape.fCornerRadius = test.fRadius;
		EXPECT_EQ(GCVI_Handler_WindowsClassic::GetCornerDiameter(shape), test.fDiameter);
	}
	VIObj shape = Shape(kVIRoundRectangle, 5, { 0, 0, 20, 10 });
	shape.fCornerRadius = 8;
	const std::vector<VDrawCall>& calls = Draw(shape);
	ASSERT_EQ(calls.size(), 3u);
	// The frame is recorded as closed polygons, one for each of the three colour bands, starting
	// with the highlight on the outside.
	EXPECT_EQ(calls[0].fOperation, "FrameClosedPolygon");
	EXPECT_EQ(calls[0].fColor, kWhiteColor);
}

// Style 2 gives one pixel on and one off for four kinds of shape, while style 1 must record an
// empty pattern. Each shape is framed by a single call, so that call carries the whole pattern.
TEST_F(ClassicShapesTest, DottedStylesFrameWithTheDottedPattern)
{
	struct Case {
		sWORD fAppearance;
		sWORD fStyle;
		const char* fOperation;
		std::vector<double> fDash;
	} cases[] = {
		{ kVIOval, 2, "FrameOval", { 1, 1 } },
		{ kVIRoundRectangle, 2, "FrameClosedPolygon", { 1, 1 } },
		{ kVIRectangle, 2, "FrameRect", { 1, 1 } },
		{ kVILine, 2, "DrawLine", { 1, 1 } },
		{ kVILine, 1, "DrawLine", {} },
		{ kVIRectangle, 1, "FrameRect", {} },
	};
	for (const Case& test : cases) {
		VIObj shape = Shape(test.fAppearance, test.fStyle, { 10, 10, 50, 30 });
		shape.fCornerRadius = 6;
		const std::vector<VDrawCall>& calls = Draw(shape);
		ASSERT_EQ(calls.size(), 1u) << test.fOperation;
		EXPECT_EQ(calls[0].fOperation, test.fOperation);
		EXPECT_EQ(calls[0].fDash, test.fDash) << test.fOperation << "/" << test.fStyle;
		// The pattern is the call's alone.
		EXPECT_TRUE(fContext.GetLineDashPattern().empty());
	}
}

// Splitters and double lines on screen: each of their one-pixel lines a column of its own
// colour, with no half-covered column beside it.
TEST_F(ClassicShapesTest, OnePixelLinesAreCrispOnAnImage)
{
	// Black is none of the lines' colours, so a half-covered pixel beside a line would differ from
	// the background and be caught.
	VRefPtr<VImage> image = DrawOnImage({ Shape(kVILine, 5, { 20, 10, 20, 60 }), Shape(kVILine, 3, { 5, 10, 5, 60 }) }, 40, 70, kBlackColor);
	ASSERT_TRUE(image);
	// Rows near the ends are left out because the columns do not all start and stop on the same
	// row.
	for (sLONG y = 12; y < 58; ++y) {
		EXPECT_EQ(image->GetPixel(19, y), kBlackColor) << y;
		EXPECT_EQ(image->GetPixel(20, y), kWhiteColor) << y;
		EXPECT_EQ(image->GetPixel(21, y), VColor::FromRGB(0xD4D0C8)) << y;
		EXPECT_EQ(image->GetPixel(22, y), VColor::FromRGB(0x808080)) << y;
		EXPECT_EQ(image->GetPixel(23, y), kBlackColor) << y;
		// Raised: the highlight on the line, its shadow one column right.
		EXPECT_EQ(image->GetPixel(4, y), kBlackColor) << y;
		EXPECT_EQ(image->GetPixel(5, y), kWhiteColor) << y;
		EXPECT_EQ(image->GetPixel(6, y), VColor::FromRGB(0x808080)) << y;
		EXPECT_EQ(image->GetPixel(7, y), kBlackColor) << y;
	}
}

// A rounded rectangle's frame lies inside it: straight sides on its outer rows and columns,
// corners cut.
TEST_F(ClassicShapesTest, RoundedFramesLieInsideTheirRectangle)
{
	VIObj shape = Shape(kVIRoundRectangle, 5, { 10, 5, 50, 35 });
	// Radius 8 keeps the curves within 10 to 18 and 42 to 50 across, and within 5 to 13 and 27 to
	// 35 down. The spans sampled below lie between them, on the straight sides.
	shape.fCornerRadius = 8;
	VRefPtr<VImage> image = DrawOnImage({ shape }, 60, 40, kBlackColor);
	ASSERT_TRUE(image);
	const VColor face = VColor::FromRGB(0xD4D0C8), shadow = VColor::FromRGB(0x808080);
	// From the outside in: highlight, two rows of face, shadow.
	const VColor rows[] = { kBlackColor, kWhiteColor, face, face, shadow, kBlackColor };
	// The first and last entries are background just outside and just inside the frame. Right and
	// bottom are exclusive, so with i = 1 the highlight is found at rows 5 and 34 and at columns
	// 10 and 49.
	for (sLONG i = 0; i < 6; ++i) {
		for (sLONG x = 25; x < 35; ++x) {
			EXPECT_EQ(image->GetPixel(x, 4 + i), rows[i]) << x << "," << 4 + i;
			EXPECT_EQ(image->GetPixel(x, 35 - i), rows[i]) << x << "," << 35 - i;
		}
		for (sLONG y = 17; y < 23; ++y) {
			EXPECT_EQ(image->GetPixel(9 + i, y), rows[i]) << 9 + i << "," << y;
			EXPECT_EQ(image->GetPixel(50 - i, y), rows[i]) << 50 - i << "," << y;
		}
	}
	EXPECT_EQ(image->GetPixel(10, 5), kBlackColor); // the corners are cut
	EXPECT_EQ(image->GetPixel(11, 6), kBlackColor);
	EXPECT_EQ(image->GetPixel(49, 34), kBlackColor);
}

} // namespace
