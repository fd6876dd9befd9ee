// The classic painter's shapes over the recording context.

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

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
		EXPECT_EQ(shape.fNotDrawn, 1);
	}
}

TEST_F(ClassicShapesTest, RaisedRectangleShrinksThePaintObject)
{
	VIObj shape = Shape(kVIRectangle, 3, { 10, 10, 50, 30 });
	const std::vector<VDrawCall>& calls = Draw(shape);
	EXPECT_EQ(shape.fRect, (VRect{ 11, 11, 49, 29 }));
	EXPECT_EQ(shape.fWidth, 38);
	ASSERT_EQ(calls.size(), 8u);
	EXPECT_EQ(calls[0].fColor, kWhiteColor); // highlight left edge first
	EXPECT_EQ(calls[2].fColor, VColor::FromRGB(0x808080));
	EXPECT_EQ(shape.fNotDrawn, 0);
}

TEST_F(ClassicShapesTest, DoubleLineOfNoWidthIsWhiteFaceShadowColumns)
{
	VIObj line = Shape(kVILine, 5, { 20, 10, 20, 60 });
	const std::vector<VDrawCall>& calls = Draw(line);
	ASSERT_EQ(calls.size(), 5u);
	// Columns 20, 21 and 22 from left to right, one pixel wide.
	EXPECT_EQ(calls[1].fArguments, (std::vector<double>{ 20, 59, 20, 10, 1 }));
	EXPECT_EQ(calls[1].fColor, kWhiteColor);
	EXPECT_EQ(calls[2].fArguments, (std::vector<double>{ 21, 59, 21, 11, 1 }));
	EXPECT_EQ(calls[2].fColor, VColor::FromRGB(0xD4D0C8));
	EXPECT_EQ(calls[4].fArguments, (std::vector<double>{ 22, 60, 22, 11, 1 }));
	EXPECT_EQ(calls[4].fColor, VColor::FromRGB(0x808080));
}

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
	EXPECT_EQ(calls[0].fOperation, "FrameClosedPolygon");
	EXPECT_EQ(calls[0].fColor, kWhiteColor);
}

} // namespace
