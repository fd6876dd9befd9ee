// The classic painter's answers: symbolic colours, widget colours, best sizes, border styles.

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Checks the values the classic painter returns for colours, sizes, border styles and grid cells,
// mostly without drawing. The tests fill in a code or an object by hand, call one query and
// compare the result with fixed values, using a table where a rule has several branches. The
// border test also draws its object, to show that the drawing agrees with the answer. The grid
// test calls a static function and needs nothing from the fixture's painter.
class ClassicMetricsTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	GCVI_Handler_WindowsClassic fPainter;
};

TEST_F(ClassicMetricsTest, SymbolicColours)
{
	struct Case {
		sWORD fCode;
		VColor fColor;
	} cases[] = {
		{ -5, VColor::FromRGB(0xDDDDDD) },
		{ -3, VColor::FromRGB(0x777777) },
		{ -6, VColor::FromRGB(0xEEEEEE) },
		{ -16, VColor::FromRGB(0xFFFFFF, 0) },
		{ -4, kWhiteColor },
		{ -1, kBlackColor },
		{ -62, kBlackColor },
		{ -11, VColor::FromRGB(0xD4D0C8) },
		{ -13, VColor::FromRGB(0x0A246A) },
	};
	for (const Case& test : cases) {
		VColor color;
		EXPECT_TRUE(fPainter.GetSymbolicColor(test.fCode, color, 0)) << test.fCode;
		EXPECT_EQ(color, test.fColor) << test.fCode;
	}
	// A code without an answer returns false and must leave the output alone, hence the
	// recognisable starting colour. ResolveColor still turns this same code into a grey, 0x828282.
	VColor untouched = VColor::FromRGB(0x123456);
	EXPECT_FALSE(fPainter.GetSymbolicColor(-51, untouched, 0));
	EXPECT_EQ(untouched, VColor::FromRGB(0x123456));
}

// Code 0 takes the colour from the RGBA value, so 0x336699FF gives 0x336699. Code -2 depends on
// the target: white when printing, the face grey on screen. A code with no fallback of its own,
// here -99, ends as black.
TEST_F(ClassicMetricsTest, ResolveColorFallsBackToGreysThenBlack)
{
	struct Case {
		VQzColor fColor;
		bool fPrinting;
		VColor fResolved;
	} cases[] = {
		{ VQzColor(0, 0x336699FF), false, VColor::FromRGB(0x336699) },
		{ VQzColor(-2, 0), true, kWhiteColor },
		{ VQzColor(-2, 0), false, VColor::FromRGB(0xD4D0C8) },
		{ VQzColor(-52, 0), false, VColor::FromRGB(0x2D2D2D) },
		{ VQzColor(-51, 0), false, VColor::FromRGB(0x828282) },
		{ VQzColor(-50, 0), false, VColor::FromRGB(0x4B4B4B) },
		{ VQzColor(-99, 0), false, kBlackColor },
	};
	for (const Case& test : cases) {
		VColor color;
		fPainter.ResolveColor(test.fColor, color, test.fPrinting, 0);
		EXPECT_EQ(color, test.fResolved) << test.fColor.GetCode();
	}
}

// On screen, a field frame of kind 0 has a white background only if it is enterable, while kind 23
// is white without that flag; printing gives white even to a disabled field. Disabling greys the
// text of fields and combo boxes, but a push button's text stays black.
TEST_F(ClassicMetricsTest, AutomaticColoursFollowClassKindAndState)
{
	struct Case {
		sWORD fAppearance;
		sBYTE fKind;
		uBYTE fFlags;
		bool fPrinting;
		VColor fText;
		VColor fBack;
	} cases[] = {
		{ kVIPushButton, 2, 0, false, kBlackColor, VColor::FromRGB(0xD4D0C8) },
		{ kVIFieldFrame, 0, kVIObjEnabled, false, kBlackColor, VColor::FromRGB(0xD4D0C8) },
		{ kVIFieldFrame, 0, kVIObjEnabled | kVIObjEnterable, false, kBlackColor, kWhiteColor },
		{ kVIFieldFrame, 0, 0, true, VColor::FromRGB(0x808080), kWhiteColor },
		{ kVIFieldFrame, 23, kVIObjEnabled, false, kBlackColor, kWhiteColor },
		{ kVIComboBox, 25, kVIObjEnabled, false, kBlackColor, kWhiteColor },
		{ kVIComboBox, 25, 0, false, VColor::FromRGB(0x808080), VColor::FromRGB(0xD4D0C8) },
	};
	for (const Case& test : cases) {
		VIObj object;
		object.fAppearance = test.fAppearance;
		object.fWidgetKind = test.fKind;
		object.fFlags = test.fFlags;
		object.fPrinting = test.fPrinting;
		VColor text, back;
		fPainter.GetColors(object, text, back);
		EXPECT_EQ(text, test.fText) << test.fAppearance << "/" << int(test.fKind);
		EXPECT_EQ(back, test.fBack) << test.fAppearance << "/" << int(test.fKind);
	}
}

TEST_F(ClassicMetricsTest, BestSizes)
{
	VIObj object;
	VRect size;
	object.fAppearance = kVICheckBox;
	EXPECT_TRUE(fPainter.GetBestSize(object, size, 0));
	EXPECT_EQ(size, VRect::FromSize(0, 0, 13, 13));
	EXPECT_EQ(object.fNotDrawn, -1);

	object.fAppearance = kVIStepper;
	EXPECT_TRUE(fPainter.GetBestSize(object, size, 0));
	EXPECT_EQ(size, VRect::FromSize(0, 0, 17, 23));

	// Titled: the text and the 16-pixel box column, capped by the maximum width.
	object.fAppearance = kVIRadioButton;
	object.fTitle = VString("A rather long radio title");
	EXPECT_TRUE(fPainter.GetBestSize(object, size, 0));
	EXPECT_GT(size.GetWidth(), 100);
	EXPECT_GE(size.GetHeight(), 13);
	// A maximum of 0 sets no limit, as the width above 100 shows; with 60 the same title is cut to
	// exactly 60.
	EXPECT_TRUE(fPainter.GetBestSize(object, size, 60));
	EXPECT_EQ(size.GetWidth(), 60);

	VIObj button;
	button.fAppearance = kVIPushButton;
	button.fTitle = VString("OK");
	VIObj combo = button;
	combo.fAppearance = kVIComboBox;
	VRect buttonSize, comboSize;
	ASSERT_TRUE(fPainter.GetBestSize(button, buttonSize, 0));
	ASSERT_TRUE(fPainter.GetBestSize(combo, comboSize, 0));
	// Both objects have the same title, so the font's measurements cancel out and only the fixed
	// differences between the two widgets remain.
	EXPECT_EQ(comboSize.GetWidth() - buttonSize.GetWidth(), 16);
	EXPECT_EQ(buttonSize.GetHeight() - comboSize.GetHeight(), 4);

	VIObj oval;
	oval.fAppearance = kVIOval;
	oval.SetFrameFromRect({ 0, 0, 30, 20 });
	// False means there is no best size for this class, yet the output is still written: it
	// becomes the object's own 30 by 20, replacing the radio button's size left in it.
	EXPECT_FALSE(fPainter.GetBestSize(oval, size, 0));
	EXPECT_EQ(size, VRect::FromSize(0, 0, 30, 20));
}

TEST_F(ClassicMetricsTest, SystemBorderIsSunkenOnTextEntriesOnly)
{
	VIObj object;
	object.fAppearance = kVIFieldFrame;
	// Style 6 is resolved by widget kind, to 4 for a text entry and -1 for a picture pop-up. An
	// explicit style such as 3 comes back unchanged.
	object.fBorderStyle = 6;
	object.fWidgetKind = 0; // text entry
	EXPECT_EQ(fPainter.GetEffectiveBorderStyle(object), 4);
	object.fWidgetKind = 17; // picture pop-up menu
	EXPECT_EQ(fPainter.GetEffectiveBorderStyle(object), -1);
	object.fBorderStyle = 3;
	EXPECT_EQ(fPainter.GetEffectiveBorderStyle(object), 3);

	// Drawn: the text entry gets a sunken edge, the picture pop-up nothing.
	VRecordingGraphicContext context;
	object.fBorderStyle = 6;
	object.SetFrameFromRect({ 10, 10, 60, 30 });
	GCVI_Handler::DrawObject(fPainter, context, object, 0);
	EXPECT_TRUE(context.GetCalls().empty());
	object.fWidgetKind = 0;
	GCVI_Handler::DrawObject(fPainter, context, object, 0);
	// The context keeps adding to its list, so the count of 8 holds only because the first drawing
	// left nothing there.
	ASSERT_EQ(context.GetCalls().size(), 8u);
	// The edge lies two pixels outside the frame, from 10 - 2 = 8 to 60 + 2 = 62; its top row
	// stops at 61, one pixel short of the outer right side.
	EXPECT_EQ(context.GetCalls()[0].fArguments, (std::vector<double>{ 8, 8, 61, 9 }));
}

TEST_F(ClassicMetricsTest, ButtonGridCells)
{
	VRect cell;
	// Cells count from 1, row by row: number 5 of 3 columns is the second column of the second
	// row. Its sides at 33.3 and 66.7 are cut down to 33 and 66.
	EXPECT_TRUE(GCVI_Handler::GetButtonGridCellRect({ 0, 0, 100, 50 }, 5, 3, 2, cell));
	EXPECT_EQ(cell, (VRect{ 33, 25, 66, 50 }));
	// The grid has 3 x 2 = 6 cells, so 7 and 0 name none; without columns or rows even cell 1 is
	// refused.
	EXPECT_FALSE(GCVI_Handler::GetButtonGridCellRect({ 0, 0, 100, 50 }, 7, 3, 2, cell));
	EXPECT_FALSE(GCVI_Handler::GetButtonGridCellRect({ 0, 0, 100, 50 }, 0, 3, 2, cell));
	EXPECT_FALSE(GCVI_Handler::GetButtonGridCellRect({ 0, 0, 100, 50 }, 1, 0, 2, cell));
	EXPECT_FALSE(GCVI_Handler::GetButtonGridCellRect({ 0, 0, 100, 50 }, 1, 3, 0, cell));
}

} // namespace
