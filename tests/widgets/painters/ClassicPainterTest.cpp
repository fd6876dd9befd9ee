// The classic painter's widgets as the calls they make on a recording context.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

constexpr VColor kClassicShadow = VColor::FromRGB(0x808080);
constexpr VColor kClassicFace = VColor::FromRGB(0xD4D0C8);

class ClassicPainterTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }

	VIObj MakeObject(sWORD inAppearance, sBYTE inKind, const VRect& inRect, const char* inTitle = "")
	{
		VIObj object;
		object.fAppearance = inAppearance;
		object.fWidgetKind = inKind;
		object.SetFrameFromRect(inRect);
		object.fTitle = VString(inTitle);
		return object;
	}
	const std::vector<VDrawCall>& Draw(VIObj& ioObject)
	{
		fContext.ClearCalls();
		GCVI_Handler::DrawObject(fPainter, fContext, ioObject, 0);
		return fContext.GetCalls();
	}
	static std::vector<VDrawCall> Texts(const std::vector<VDrawCall>& inCalls)
	{
		std::vector<VDrawCall> texts;
		std::copy_if(inCalls.begin(), inCalls.end(), std::back_inserter(texts), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawText"; });
		return texts;
	}
	static std::vector<double> RectOf(const VDrawCall& inCall) { return inCall.fArguments; }

	GCVI_Handler_WindowsClassic fPainter;
	VRecordingGraphicContext fContext;
};

TEST_F(ClassicPainterTest, DisabledPushButtonEmbossesItsTitle)
{
	VIObj enabled = MakeObject(kVIPushButton, 2, { 10, 10, 90, 34 }, "OK");
	const std::vector<VDrawCall> once = Texts(Draw(enabled));
	ASSERT_EQ(once.size(), 1u);
	EXPECT_EQ(once[0].fColor, kBlackColor);

	VIObj disabled = enabled;
	disabled.fFlags = 0;
	const std::vector<VDrawCall> twice = Texts(Draw(disabled));
	ASSERT_EQ(twice.size(), 2u);
	EXPECT_EQ(twice[0].fColor, kWhiteColor);
	EXPECT_EQ(twice[1].fColor, kClassicShadow);
	EXPECT_EQ(twice[0].fArguments[0], twice[1].fArguments[0] + 1);
	EXPECT_EQ(twice[0].fArguments[1], twice[1].fArguments[1] + 1);
	EXPECT_EQ(twice[1].fText, "OK");
}

// A push button's title draws as the styled text centred in its text rectangle would: one
// line at the line's own baseline (trailing spaces left out), several lines broken at the
// title's line ends.
TEST_F(ClassicPainterTest, AButtonTitleDrawsAsItsStyledText)
{
	for (const char* title : { "OK", "Retry  ", "Two\rlines", "A\nB" }) {
		SCOPED_TRACE(title);
		VIObj button = MakeObject(kVIPushButton, 2, { 10, 10, 120, 50 }, title);
		VRect box;
		fPainter.GetTextRect(button, box);
		const std::vector<VDrawCall> drawn = Texts(Draw(button));
		fContext.ClearCalls();
		const VTextMetrics metrics = fContext.GetFont().MeasureText(VString(title));
		const VRect centred = VRect::FromSize(std::round(box.fLeft + (box.GetWidth() - metrics.fWidth) / 2), std::round(box.fTop + (box.GetHeight() - metrics.fHeight) / 2), 0, metrics.fHeight);
		fContext.DrawStyledText(VString(title), centred, VGraphicContext::kStyledTextLayout);
		const std::vector<VDrawCall> styled = Texts(fContext.GetCalls());
		ASSERT_FALSE(styled.empty());
		ASSERT_EQ(drawn.size(), styled.size());
		for (size_t i = 0; i < drawn.size(); ++i) {
			EXPECT_EQ(drawn[i].fText, styled[i].fText);
			EXPECT_EQ(drawn[i].fArguments, styled[i].fArguments);
		}
	}
}

TEST_F(ClassicPainterTest, CurrentOrDefaultButtonIsFramedBlackAndShrunk)
{
	for (uBYTE flags : { uBYTE(kVIObjEnabled | kVIObjCurrent), uBYTE(kVIObjEnabled | kVIObjDefault) }) {
		VIObj button = MakeObject(kVIPushButton, 28, { 10, 10, 90, 34 }, "Go");
		button.fFlags = flags;
		const std::vector<VDrawCall>& calls = Draw(button);
		ASSERT_GE(calls.size(), 5u);
		EXPECT_EQ(calls[0].fColor, kBlackColor);
		EXPECT_EQ(RectOf(calls[0]), (std::vector<double>{ 10, 10, 89, 11 })); // the frame's top row
		// The button itself starts one pixel in: its raised edge's light top row.
		EXPECT_EQ(RectOf(calls[4]), (std::vector<double>{ 11, 11, 88, 12 }));
	}
	VIObj plain = MakeObject(kVIPushButton, 2, { 10, 10, 90, 34 }, "Go");
	EXPECT_EQ(RectOf(Draw(plain)[0]), (std::vector<double>{ 10, 10, 89, 11 }));
	EXPECT_EQ(Draw(plain)[0].fColor, kClassicFace);
}

TEST_F(ClassicPainterTest, EmptyPushButtonDrawsNothing)
{
	for (const VRect& rect : { VRect{ 10, 10, 10, 30 }, VRect{ 10, 10, 50, 10 } }) {
		VIObj button = MakeObject(kVIPushButton, 2, rect, "OK");
		EXPECT_TRUE(Draw(button).empty());
	}
}

TEST_F(ClassicPainterTest, CheckBoxIsPlacedAtContentLeftCentredByHeight)
{
	VIObj box = MakeObject(kVICheckBox, 4, { 20, 40, 120, 60 }, "Agree");
	const std::vector<VDrawCall>& calls = Draw(box);
	ASSERT_FALSE(calls.empty());
	// The box's sunken edge starts at (20, 40 + (20 - 13) / 2).
	EXPECT_EQ(RectOf(calls[0]), (std::vector<double>{ 20, 43, 32, 44 }));
	EXPECT_EQ(calls[0].fColor, kClassicShadow);
	const std::vector<VDrawCall> texts = Texts(calls);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_GE(texts[0].fArguments[0], 36);
}

TEST_F(ClassicPainterTest, ThreeStateValueNeedsTheFlag)
{
	// The check mark is seven one-by-three columns; a three-state one is in the shadow colour.
	auto markColumns = [](const std::vector<VDrawCall>& inCalls, VColor& outColor) {
		int count = 0;
		for (const VDrawCall& call : inCalls) {
			if (call.fOperation == "FillRect" && call.fArguments[2] - call.fArguments[0] == 1 && call.fArguments[3] - call.fArguments[1] == 3) {
				++count;
				outColor = call.fColor;
			}
		}
		return count;
	};
	struct Case {
		sLONG fValue;
		uBYTE fFlags;
		int fColumns;
		VColor fMark;
	} cases[] = {
		{ 1, kVIObjEnabled, 7, kBlackColor },
		{ 2, kVIObjEnabled | kVIObjThreeState, 7, kClassicShadow },
		{ 2, kVIObjEnabled, 0, kBlackColor },
		{ 0, kVIObjEnabled | kVIObjThreeState, 0, kBlackColor },
	};
	for (const Case& test : cases) {
		VIObj box = MakeObject(kVICheckBox, 4, { 0, 0, 13, 13 });
		box.fValue = test.fValue;
		box.fFlags = test.fFlags;
		VColor mark = kBlackColor;
		EXPECT_EQ(markColumns(Draw(box), mark), test.fColumns) << test.fValue << " " << int(test.fFlags);
		EXPECT_EQ(mark, test.fMark);
	}
}

TEST_F(ClassicPainterTest, ComboBoxButtonIsTheRightmostSixteenPixels)
{
	VIObj combo = MakeObject(kVIComboBox, 25, { 0, 0, 120, 22 }, "Paris");
	const std::vector<VDrawCall>& calls = Draw(combo);
	// After the 8 rows and columns of the sunken edge, the button's raised edge starts at 102.
	ASSERT_GT(calls.size(), 8u);
	EXPECT_EQ(RectOf(calls[8]), (std::vector<double>{ 102, 2, 117, 3 }));
	const std::vector<VDrawCall> texts = Texts(calls);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_LT(texts[0].fArguments[0], 102);
}

// Mended: the highlight text colour only goes with the highlight fill, so a current combo box's
// title stays readable on its white field.
TEST_F(ClassicPainterTest, CurrentComboBoxTitleShowsOnItsField)
{
	const VColor highlight = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHT);
	const VColor highlightText = VWinClassicKit::GetSysColor(COLOR_HIGHLIGHTTEXT);
	VIObj combo = MakeObject(kVIComboBox, 25, { 0, 0, 120, 22 }, "Paris");
	combo.fFlags |= kVIObjCurrent;
	std::vector<VDrawCall> calls = Draw(combo);
	std::vector<VDrawCall> texts = Texts(calls);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].fColor, kBlackColor);
	EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [&](const VDrawCall& inCall) { return inCall.fColor == highlight; }));
	// A drop-down list: white on the highlight, with the focus rectangle.
	VIObj list = MakeObject(kVIComboBox, 26, { 0, 0, 120, 22 }, "Paris");
	list.fFlags |= kVIObjCurrent;
	calls = Draw(list);
	texts = Texts(calls);
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].fColor, highlightText);
	EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const VDrawCall& inCall) { return inCall.fColor == highlight; }));
}

TEST_F(ClassicPainterTest, GroupBoxTitleIsCutToTheBoxOrHidden)
{
	VIObj wide = MakeObject(kVIGroupBox, 0, { 0, 0, 200, 80 }, "Options");
	std::vector<VDrawCall> texts = Texts(Draw(wide));
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_FALSE(texts[0].fClipped);
	EXPECT_EQ(texts[0].fArguments[0], 6);

	VIObj cut = MakeObject(kVIGroupBox, 0, { 0, 0, 40, 80 }, "A very long title");
	texts = Texts(Draw(cut));
	ASSERT_EQ(texts.size(), 1u);
	ASSERT_TRUE(texts[0].fClipped);
	ASSERT_EQ(texts[0].fClip.size(), 1u);
	EXPECT_EQ(texts[0].fClip[0].fLeft, 6);
	EXPECT_EQ(texts[0].fClip[0].fRight, 34); // 40 - 12 wide

	VIObj narrow = MakeObject(kVIGroupBox, 0, { 0, 0, 11, 80 }, "Options");
	const std::vector<VDrawCall>& calls = Draw(narrow);
	EXPECT_TRUE(Texts(calls).empty());
	EXPECT_FALSE(calls.empty()); // the etched frame still shows
}

TEST_F(ClassicPainterTest, ButtonGridDrawsItsCellsAndTheSelectedOneSunken)
{
	auto count = [](const std::vector<VDrawCall>& inCalls, const VColor& inColor) {
		return std::count_if(inCalls.begin(), inCalls.end(), [&](const VDrawCall& inCall) { return inCall.fColor == inColor; });
	};
	VIObj grid = MakeObject(kVIButtonGrid, 22, { 0, 0, 100, 50 });
	grid.fGridColumns = 3;
	grid.fGridRows = 2;
	// Shadow and black lines before each of the 3 + 2 boundaries, highlight lines at each cell's edges.
	std::vector<VDrawCall> calls = Draw(grid);
	EXPECT_EQ(calls.size(), 15u);
	EXPECT_EQ(count(calls, kBlackColor), 5);
	grid.fValue = 5;
	calls = Draw(grid);
	ASSERT_EQ(calls.size(), 23u);
	EXPECT_EQ(calls[15].fArguments, (std::vector<double>{ 34, 25, 35, 50 })); // the cell's inner shadow line
	// Out of range values and empty grids name no cell; an empty grid draws its frame only.
	for (sLONG value : { 0, 7, -1 }) {
		grid.fValue = value;
		EXPECT_EQ(Draw(grid).size(), 15u) << value;
	}
	grid.fGridColumns = 0;
	grid.fValue = 1;
	calls = Draw(grid);
	EXPECT_EQ(calls.size(), 6u);
	EXPECT_EQ(count(calls, kBlackColor), 2);
}

TEST_F(ClassicPainterTest, SplitterWithoutBorderDrawsNothing)
{
	VIObj splitter = MakeObject(kVISplitter, 29, { 0, 0, 100, 6 });
	splitter.fBorderStyle = 0;
	EXPECT_TRUE(Draw(splitter).empty());
}

TEST_F(ClassicPainterTest, PopUpDrawsItsArrowRightOfTheSeparator)
{
	VIObj popUp = MakeObject(kVIPopUpMenu, 5, { 0, 0, 100, 20 }, "One");
	const std::vector<VDrawCall>& calls = Draw(popUp);
	// The etched separator: a shadow column, then a highlight one, 14 pixels from the right.
	auto column = [&](double inX) {
		return std::find_if(calls.begin(), calls.end(), [&](const VDrawCall& inCall) { return inCall.fArguments == std::vector<double>{ inX, 1, inX + 1, 18 }; });
	};
	ASSERT_NE(column(84), calls.end());
	EXPECT_EQ(column(84)->fColor, kClassicShadow);
	ASSERT_NE(column(85), calls.end());
	EXPECT_EQ(column(85)->fColor, kWhiteColor);
	ASSERT_EQ(Texts(calls).size(), 1u);
	EXPECT_LT(Texts(calls)[0].fArguments[0], 84);

	// Formatted "!" shows as a control nowhere, and in the editor as a dotted frame only.
	popUp.fFormat = VString("!");
	EXPECT_TRUE(Draw(popUp).empty());
	popUp.fEditorFlag = 1;
	const std::vector<VDrawCall>& editor = Draw(popUp);
	ASSERT_FALSE(editor.empty());
	EXPECT_EQ(editor[0].fColor, VColor::FromRGB(0, 125));
}

} // namespace

namespace {

TEST_F(ClassicPainterTest, BooleanFieldIsACheckBoxOrTwoRadioButtons)
{
	auto titles = [&](VIObj& ioField) {
		std::vector<std::string> texts;
		for (const VDrawCall& call : Texts(Draw(ioField)))
			texts.push_back(call.fText);
		return texts;
	};
	VIObj field = MakeObject(kVIBooleanField, 4, { 0, 0, 300, 20 }, "Married");
	EXPECT_EQ(titles(field), (std::vector<std::string>{ "Married" }));
	field.fFormat = VString("Yes;No");
	field.fValue = 0;
	EXPECT_EQ(titles(field), (std::vector<std::string>{ "Yes", "No" }));
	// The radio dot (black fills inside the box) marks the second label for value 0, the first for 1.
	auto dotLeft = [&](VIObj& ioField) {
		for (const VDrawCall& call : Draw(ioField)) {
			if (call.fOperation == "FillRect" && call.fColor == kBlackColor)
				return call.fArguments[0];
		}
		return -1.0;
	};
	EXPECT_GT(dotLeft(field), 40);
	field.fValue = 1;
	EXPECT_LT(dotLeft(field), 13);
}

TEST_F(ClassicPainterTest, DialNeedleShowsTheValue)
{
	VI_ThermoRulerInfoBlock block;
	VIObj dial = MakeObject(kVIDial, 14, { 0, 0, 40, 40 });
	dial.fThermoInfo = &block;
	auto needleEnd = [&](double inValue) {
		block.fValue = inValue;
		const std::vector<VDrawCall>& calls = Draw(dial);
		const auto line = std::find_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawLine"; });
		EXPECT_NE(line, calls.end());
		return line == calls.end() ? VPoint{} : VPoint{ line->fArguments[2], line->fArguments[3] };
	};
	EXPECT_LT(needleEnd(0).fX, 20); // lower left
	EXPECT_GT(needleEnd(0).fY, 20);
	EXPECT_NEAR(needleEnd(50).fX, 20, 1e-9); // straight up
	EXPECT_LT(needleEnd(50).fY, 20);
	EXPECT_GT(needleEnd(100).fX, 20); // lower right
	EXPECT_EQ(needleEnd(400).fX, needleEnd(100).fX); // clamped
}

} // namespace

namespace {

TEST_F(ClassicPainterTest, StateOnlyWidgetsDrawWhenPressedOrSet)
{
	// Highlight buttons and radio pictures show nothing at rest, a frame when pressed or set.
	for (sWORD appearance : { kVIHighlightButton, kVIRadioPicture }) {
		VIObj widget = MakeObject(appearance, appearance == kVIHighlightButton ? 8 : 9, { 0, 0, 30, 20 });
		EXPECT_TRUE(Draw(widget).empty()) << appearance;
		widget.fValue = 1;
		EXPECT_EQ(Draw(widget).size(), 4u) << appearance;
		widget.fValue = 0;
		widget.fMouseState = 1;
		EXPECT_EQ(Draw(widget).size(), 4u) << appearance;
	}
	VIObj picture = MakeObject(kVIPictureButton, 27, { 0, 0, 30, 20 });
	picture.fValue = 1;
	EXPECT_TRUE(Draw(picture).empty());
}

TEST_F(ClassicPainterTest, FocusRingIsDottedThreePixelsOutside)
{
	VIObj field = MakeObject(kVIFieldFrame, 17, { 10, 10, 30, 20 });
	field.fBorderStyle = 0;
	EXPECT_TRUE(Draw(field).empty());
	field.fFlags |= kVIObjFocusRing;
	// One dotted black frame, whatever the ring's length.
	const std::vector<VDrawCall>& calls = Draw(field);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].fOperation, "FrameRect");
	EXPECT_EQ(calls[0].fColor, kBlackColor);
	EXPECT_EQ(calls[0].fArguments, (std::vector<double>{ 7, 7, 33, 23, 1 }));
	EXPECT_EQ(calls[0].fDash, (std::vector<double>{ 1, 1 }));
}

TEST_F(ClassicPainterTest, FocusRingPixelsStartOnAtEachCorner)
{
	// Rings of odd and even sizes around an object at (5, 5): every side starts with a dot at
	// its corner, the sides only between the rows, one pixel on and one off.
	const struct {
		VRect fObject;
		std::vector<std::string> fRing; // from (2, 2)
	} kCases[] = {
		{ { 5, 5, 8, 7 }, { "#.#.#.#.#", ".........", "#.......#", ".........", "#.......#", ".........", "#.......#", "#.#.#.#.#" } },
		{ { 5, 5, 9, 8 }, { "#.#.#.#.#.", "..........", "#........#", "..........", "#........#", "..........", "#........#", "..........", "#.#.#.#.#." } },
		{ { 5, 5, 5, 5 }, { "#.#.#.", "......", "#....#", "......", "#....#", "#.#.#." } },
	};
	for (const auto& c : kCases) {
		VIObj field = MakeObject(kVIFieldFrame, 17, c.fObject);
		field.fBorderStyle = 0;
		field.fFlags |= kVIObjFocusRing;
		VRefPtr<VImage> image = VImage::Create(16, 16);
		image->Fill(kWhiteColor);
		{
			VImageGraphicContext context(*image);
			GCVI_Handler::DrawObject(fPainter, context, field, 0);
		}
		for (sLONG y = 0; y < 16; ++y) {
			for (sLONG x = 0; x < 16; ++x) {
				const size_t row = size_t(y - 2), column = size_t(x - 2);
				const bool on = y >= 2 && x >= 2 && row < c.fRing.size() && column < c.fRing[row].size() && c.fRing[row][column] == '#';
				EXPECT_EQ(image->GetPixel(x, y), on ? kBlackColor : kWhiteColor) << "ring of " << c.fRing[0].size() << " at " << x << "," << y;
			}
		}
	}
}

} // namespace

TEST_F(ClassicPainterTest, TextRectIsWhereThePainterPutsTheTitle)
{
	const struct {
		sWORD fAppearance;
		sBYTE fKind;
		uBYTE fFlags;
		VRect fFrame;
		const char* fTitle;
		VRect fText;
	} kCases[] = {
		{ kVIPushButton, 2, kVIObjEnabled, { 10, 10, 90, 34 }, "OK", { 10, 10, 90, 34 } },
		{ kVIPushButton, 2, kVIObjEnabled | kVIObjDefault, { 10, 10, 90, 34 }, "OK", { 11, 11, 89, 33 } },
		// Embossed: the title's own place, not its highlight at (+1, +1).
		{ kVIPushButton, 2, 0, { 10, 10, 90, 34 }, "OK", { 10, 10, 90, 34 } },
		{ kVIPushButton, 2, kVIObjEnabled | kVIObjCurrent, { 0, 0, 40, 20 }, "", { 1, 1, 39, 19 } },
		// No title drawn: the content rectangle.
		{ kVIRectangle, 0, kVIObjEnabled, { 5, 5, 50, 50 }, "", { 5, 5, 50, 50 } },
	};
	for (const auto& test : kCases) {
		VIObj object = MakeObject(test.fAppearance, test.fKind, test.fFrame, test.fTitle);
		object.fFlags = test.fFlags;
		VRect text;
		fPainter.GetTextRect(object, text);
		EXPECT_EQ(text, test.fText) << test.fAppearance << " " << int(test.fFlags);
		EXPECT_EQ(object.fContext, nullptr);
	}
	// A check box's title starts 16 pixels in, centred by its height, as drawn.
	VIObj box = MakeObject(kVICheckBox, 3, { 0, 0, 100, 40 }, "Check");
	VRect text;
	fPainter.GetTextRect(box, text);
	const std::vector<VDrawCall> texts = Texts(Draw(box));
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(text.fLeft, 16);
	EXPECT_EQ(text.fRight, 100);
	EXPECT_GT(text.fTop, 0);
	EXPECT_EQ(text.fTop, std::floor((40 - text.GetHeight()) / 2));
	EXPECT_EQ(texts[0].fArguments[0], 16);
}
