// The classic painter's range widgets: progress blocks, ruler thumbs, stepper halves and the
// scroll bar's parts.

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ulmo;

namespace {

// Draws range widgets through the classic painter into a recording context and checks the recorded
// calls, the rectangles the painter works out and the part codes it returns for a point. Widget
// hands each object pointers to the fixture's thermometer and scroll blocks, so a test steers the
// painter by changing those blocks, and reads the ruler's thumb rectangle back from one of them.
// Draw replaces the previous recording, while the content and hit tests ask the painter directly
// and need no drawing first.
constexpr VColor kRangeHighlight = VColor::FromRGB(0x0A246A);

class ClassicRangeTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	// The object borrows the fixture's two blocks and owns neither. A block changed after this
	// call still reaches the object, which the focus and scroll bar tests rely on.
	VIObj Widget(sWORD inAppearance, const VRect& inRect)
	{
		VIObj object;
		object.fAppearance = inAppearance;
		object.SetFrameFromRect(inRect);
		object.fThermoInfo = &fThermo;
		object.fScrollInfo = &fScroll;
		return object;
	}
	// The returned reference is to the context's own list, which the next Draw clears. A test that
	// compares two drawings must copy the first list.
	const std::vector<VDrawCall>& Draw(VIObj& ioObject)
	{
		fContext.ClearCalls();
		GCVI_Handler::DrawObject(fPainter, fContext, ioObject, 0);
		return fContext.GetCalls();
	}
	// Colour stands in for the kind of part drawn: a progress block is recognised by the highlight
	// colour alone, so the test need not know the order of the calls.
	int CountColor(const std::vector<VDrawCall>& inCalls, const VColor& inColor) const
	{
		return int(std::count_if(inCalls.begin(), inCalls.end(), [&](const VDrawCall& inCall) { return inCall.fColor == inColor; }));
	}

	GCVI_Handler_WindowsClassic fPainter;
	VRecordingGraphicContext fContext;
	VI_ThermoRulerInfoBlock fThermo;
	VI_ScrollBarInfoBlock fScroll;
};

TEST_F(ClassicRangeTest, WidgetsWithoutAFormObjectDrawOnATemporaryBlock)
{
	// A paint object carrying no block draws as one with a new block would (an empty track),
	// without a crash, and keeps no pointer to the block afterwards.
	VIObj bound = Widget(kVIProgressIndicator, { 0, 0, 92, 16 });
	// A copy, not a reference, because the Draw calls in the loop below clear the recording it
	// would refer to.
	const std::vector<VDrawCall> withBlock = Draw(bound);
	for (sWORD appearance : { kVIProgressIndicator, kVIRuler, kVIScrollBar, kVITabControl }) {
		VIObj bare;
		bare.fAppearance = appearance;
		bare.SetFrameFromRect({ 0, 0, 92, 16 });
		const bool drawn = !Draw(bare).empty();
		// A classic scroll bar and a tab control without tabs draw nothing of their own.
		EXPECT_EQ(drawn, appearance == kVIProgressIndicator || appearance == kVIRuler) << appearance;
		// The temporary block ends with the drawing, so a pointer left in the object would dangle
		// and the next drawing would read freed memory.
		EXPECT_EQ(bare.fThermoInfo, nullptr);
		EXPECT_EQ(bare.fScrollInfo, nullptr);
		EXPECT_EQ(bare.fTabInfo, nullptr);
	}
	VIObj bare;
	bare.fAppearance = kVIProgressIndicator;
	bare.SetFrameFromRect({ 0, 0, 92, 16 });
	const std::vector<VDrawCall> without = Draw(bare);
	// The sizes must agree before the loop indexes both lists with one counter.
	ASSERT_EQ(without.size(), withBlock.size());
	for (size_t i = 0; i < without.size(); ++i)
		EXPECT_EQ(without[i].ToJSON(), withBlock[i].ToJSON()) << i;
}

// The number of blocks follows the value's share of the range. The values 400 and -50 give the
// same counts as 100 and 0, and the range from 10 to 10 must not lead to a division by its zero
// length.
TEST_F(ClassicRangeTest, DeterminateProgressDrawsWholeBlocksOnTheTrack)
{
	struct Case {
		double fMinimum, fMaximum, fValue;
		int fBlocks;
	} cases[] = {
		{ 0, 100, 50, 5 }, // 50 % of a 92-pixel track
		{ 0, 100, 100, 10 },
		{ 0, 100, 0, 0 },
		{ 10, 10, 10, 0 }, // an empty range draws no blocks
		{ 0, 100, 400, 10 }, // clamped to the range
		{ 0, 100, -50, 0 },
	};
	for (const Case& test : cases) {
		fThermo.fMinimum = test.fMinimum;
		fThermo.fMaximum = test.fMaximum;
		fThermo.fValue = test.fValue;
		VIObj bar = Widget(kVIProgressIndicator, { 0, 0, 92, 16 });
		const std::vector<VDrawCall>& calls = Draw(bar);
		EXPECT_EQ(CountColor(calls, kRangeHighlight), test.fBlocks) << test.fValue;
		for (const VDrawCall& call : calls) {
			if (call.fColor == kRangeHighlight) {
				EXPECT_LE(call.fArguments[2], 90) << test.fValue; // never past the track's end less 2
			}
		}
	}
}

// The thumb is 12 wide on a 100 wide track, so its left edge travels 100 - 12 = 88. Value 50 of 0
// to 100 gives 44, value 250 is held at 88, and an empty range leaves the thumb at 0.
TEST_F(ClassicRangeTest, RulerThumbFollowsTheValueAndStaysOnTheTrack)
{
	struct Case {
		double fMinimum, fMaximum, fValue, fThumbLeft;
	} cases[] = { { 0, 100, 50, 44 }, { 0, 100, 0, 0 }, { 0, 100, 250, 88 }, { 5, 5, 5, 0 } };
	for (const Case& test : cases) {
		fThermo.fMinimum = test.fMinimum;
		fThermo.fMaximum = test.fMaximum;
		fThermo.fValue = test.fValue;
		VIObj ruler = Widget(kVIRuler, { 0, 0, 100, 20 });
		Draw(ruler);
		// Drawing stores the thumb's rectangle in the shared block, which is why Draw is called
		// here although its recorded calls are ignored.
		EXPECT_EQ(fThermo.fThumbRect, VRect::FromSize(test.fThumbLeft, 0, 12, 14)) << test.fValue;
	}
}

TEST_F(ClassicRangeTest, FocusedRulerContentGrowsAcrossItsAxis)
{
	VIObj ruler = Widget(kVIRuler, { 10, 10, 110, 30 });
	VRect content;
	fPainter.GetContentRect(ruler, content);
	EXPECT_EQ(content, (VRect{ 10, 10, 110, 30 }));
	// Focus adds 2 pixels on both sides across the axis: top 10 becomes 8 and bottom 30 becomes
	// 32, while left and right stay.
	ruler.fFlags |= kVIObjShowFocus;
	fPainter.GetContentRect(ruler, content);
	EXPECT_EQ(content, (VRect{ 10, 8, 110, 32 }));
	// The object sees this through its pointer to the block. The growth now moves to the other
	// axis, left 10 to 8 and right 110 to 112.
	fThermo.fVertical = true;
	fPainter.GetContentRect(ruler, content);
	EXPECT_EQ(content, (VRect{ 8, 10, 112, 30 }));
	VIObj line = Widget(kVILine, { 10, 10, 110, 10 });
	// A double line has no height of its own, so its content grows by 3 on each side to hold the
	// columns or rows drawn beside it.
	line.fBorderStyle = 5;
	fPainter.GetContentRect(line, content);
	EXPECT_EQ(content, (VRect{ 7, 7, 113, 13 }));
}

TEST_F(ClassicRangeTest, StepperPressesTheHalfItsMouseStateNames)
{
	// The pressed half's frame starts dark: the first call of each half tells.
	constexpr VColor kDark = VColor::FromRGB(0x404040);
	constexpr VColor kLight = VColor::FromRGB(0xD4D0C8);
	struct Case {
		sLONG fState;
		// Only zero or not zero counts here: the number of calls is never compared, so 1 just
		// means that something is drawn.
		size_t fCalls; // 0: nothing drawn
		VColor fUpper, fLower;
	} cases[] = {
		{ 0, 1, kLight, kLight },
		{ 5, 1, kDark, kLight },
		{ 8, 1, kLight, kDark },
		{ 4, 0, {}, {} },
		{ 1, 0, {}, {} },
		{ 11, 0, {}, {} },
	};
	for (const Case& test : cases) {
		VIObj stepper = Widget(kVIStepper, { 0, 0, 17, 23 });
		stepper.fMouseState = test.fState;
		const std::vector<VDrawCall> calls = Draw(stepper);
		if (test.fCalls == 0) {
			EXPECT_TRUE(calls.empty()) << test.fState;
			continue;
		}
		ASSERT_FALSE(calls.empty()) << test.fState;
		EXPECT_EQ(calls.front().fColor, test.fUpper) << test.fState;
		// The stepper is 23 high and its lower half starts at row 11, so the first call whose
		// second argument is 11 is taken as that half's first frame line.
		auto lower = std::find_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fArguments[1] == 11; });
		ASSERT_NE(lower, calls.end());
		EXPECT_EQ(lower->fColor, test.fLower) << test.fState;
	}
}

TEST_F(ClassicRangeTest, AsynchronousIndicatorShowsTheChasingArrowsOfItsSize)
{
	fPainter.LoadPictures();
	ASSERT_NE(fPainter.GetAnimator(true), nullptr);
	ASSERT_NE(fPainter.GetAnimator(false), nullptr);
	EXPECT_EQ(fPainter.GetAnimator(true)->GetFrameCount(), 8);
	fThermo.fIndeterminate = true;
	fThermo.fAsynchronous = true;
	// The expected frame agrees with 10 modulo 8 = 2, so a position past the last frame wraps
	// round.
	fThermo.fIndeterminatePosition = 10; // frame 2 of 8
	struct Case {
		VRect fRect;
		// The larger strip is used as soon as one side reaches 32: 31 by 31 still takes the 16
		// pixel strip, while 32 by 20 and 20 by 40 take the other.
		double fStripWidth;
	} cases[] = { { { 0, 0, 20, 20 }, 16 }, { { 0, 0, 31, 31 }, 16 }, { { 0, 0, 32, 20 }, 32 }, { { 0, 0, 20, 40 }, 32 } };
	for (const Case& test : cases) {
		VIObj spinner = Widget(kVIProgressIndicator, test.fRect);
		const std::vector<VDrawCall>& calls = Draw(spinner);
		ASSERT_EQ(calls.size(), 1u);
		EXPECT_EQ(calls[0].fOperation, "DrawImage");
		EXPECT_EQ(calls[0].fArguments[4], test.fStripWidth) << test.fRect.fRight;
		// The strip is shifted up by two frames and clipped to the object.
		EXPECT_EQ(calls[0].fArguments[1], -2 * test.fRect.GetHeight());
		// The clip list may be read only when the call was clipped. Without the clip, the other
		// frames of the strip would show above and below the object.
		ASSERT_TRUE(calls[0].fClipped);
		EXPECT_EQ(calls[0].fClip[0], test.fRect);
	}
	// With the pictures released, an indicator of the same kind has to draw nothing rather than
	// use an animator that is gone.
	fPainter.Release();
	VIObj spinner = Widget(kVIProgressIndicator, { 0, 0, 20, 20 });
	EXPECT_TRUE(Draw(spinner).empty());
}

TEST_F(ClassicRangeTest, ScrollBarParts)
{
	// The fields are minimum, maximum, page size and value. The bar is 200 long with a 16 pixel
	// square arrow at each end, which leaves the track from 16 to 184.
	fScroll = { 0, 100, 10, 0 };
	VIObj bar = Widget(kVIScrollBar, { 0, 0, 200, 16 });
	VRect part;
	EXPECT_EQ(fPainter.HitTestPart(bar, { 5, 8 }, &part), 3);
	EXPECT_EQ(part, (VRect{ 0, 0, 16, 16 }));
	EXPECT_EQ(fPainter.HitTestPart(bar, { 195, 8 }), 4);
	// At value 0 the thumb lies against the first arrow, so x = 20 hits it (7) and x = 100 hits
	// the track after it (6).
	EXPECT_EQ(fPainter.HitTestPart(bar, { 20, 8 }), 7);
	EXPECT_EQ(fPainter.HitTestPart(bar, { 100, 8 }), 6);
	// The value 90 is the furthest position, maximum 100 less page 10. The thumb now lies at the
	// far end, so x = 20 is track before it (5) and x = 180 is the thumb.
	fScroll.fValue = 90;
	EXPECT_EQ(fPainter.HitTestPart(bar, { 20, 8 }), 5);
	EXPECT_EQ(fPainter.HitTestPart(bar, { 180, 8 }), 7);

	// Nothing to scroll: an empty range, or a page past it (which would divide by zero).
	for (VI_ScrollBarInfoBlock block : { VI_ScrollBarInfoBlock{ 0, 0, 0, 0 }, VI_ScrollBarInfoBlock{ 0, 50, 60, 0 }, VI_ScrollBarInfoBlock{ 0, 50, 50, 3 } }) {
		fScroll = block;
		// The same points that named arrows, thumb and track above now name no part, arrows
		// included. In the third block the page equals the range, so 50 - 50 = 0 would be the
		// divisor.
		for (double x : { 5.0, 20.0, 100.0, 195.0 })
			EXPECT_EQ(fPainter.HitTestPart(bar, { x, 8 }), 0) << block.fPageSize << " at " << x;
	}
}

} // namespace
