// The classic painter's bevel buttons by style.

#include "platform/paint/VGraphicContext.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ulmo;

namespace {

// Checks how the classic painter draws bevel buttons of several styles, by reading back the calls
// it makes on a recording context. Four of the tests go through Draw, which builds a new bevel
// each time but points it at the fixture's one info block; Only then filters the recorded calls by
// operation. The block outlives the bevel, so a test can set a field before drawing and read the
// painter's layout from it afterwards. The group header test builds its own objects and blocks,
// because it varies the widget kind and mouse state that Draw keeps fixed.
class ClassicBevelTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	std::vector<VDrawCall> Draw(sLONG inStyle, sLONG inValue, uBYTE inFlags = kVIObjEnabled, const VRect& inRect = { 0, 0, 80, 24 })
	{
		VIObj bevel;
		bevel.fAppearance = kVIBevelButton;
		bevel.fWidgetKind = 18;
		bevel.fValue = inValue;
		bevel.fFlags = inFlags;
		bevel.fTitle = VString("Bevel");
		bevel.SetFrameFromRect(inRect);
		// Only the style is overwritten here; any other block field a test has set, such as the
		// pop-up arrow mode, is kept for the drawing.
		fBlock.fBevelStyle = inStyle;
		bevel.fBevelInfo = &fBlock;
		VRecordingGraphicContext context;
		GCVI_Handler::DrawObject(fPainter, context, bevel, 0);
		return context.GetCalls();
	}
	static std::vector<VDrawCall> Only(const std::vector<VDrawCall>& inCalls, const char* inOperation)
	{
		std::vector<VDrawCall> calls;
		std::copy_if(inCalls.begin(), inCalls.end(), std::back_inserter(calls), [&](const VDrawCall& inCall) { return inCall.fOperation == inOperation; });
		return calls;
	}

	GCVI_Handler_WindowsClassic fPainter;
	VI_BevelInfoBlock fBlock;
};

TEST_F(ClassicBevelTest, ToolbarAtRestIsFramedOnlyWhenSet)
{
	EXPECT_TRUE(Only(Draw(3, 0), "FillRect").empty());
	const std::vector<VDrawCall> frame = Only(Draw(3, 1), "FillRect");
	ASSERT_EQ(frame.size(), 4u);
	EXPECT_EQ(frame[0].fColor, kWhiteColor); // raised: highlight top first
	EXPECT_EQ(frame[3].fColor, VColor::FromRGB(0x808080));
}

TEST_F(ClassicBevelTest, HelpShowsAQuestionMarkEmbossedWhenDisabled)
{
	auto marks = [&](const std::vector<VDrawCall>& inCalls) {
		std::vector<VDrawCall> texts = Only(inCalls, "DrawText");
		// Draw titles each bevel "Bevel", so other texts are dropped to count the question marks
		// alone.
		std::erase_if(texts, [](const VDrawCall& inCall) { return inCall.fText != "?"; });
		return texts;
	};
	ASSERT_EQ(marks(Draw(11, 0)).size(), 1u);
	const std::vector<VDrawCall> disabled = marks(Draw(11, 0, 0));
	ASSERT_EQ(disabled.size(), 2u);
	EXPECT_EQ(disabled[0].fColor, kWhiteColor);
	EXPECT_EQ(disabled[1].fColor, VColor::FromRGB(0x808080));
	// The white copy lies one pixel to the right and is drawn first, so the shadow mark covers it
	// where they overlap.
	EXPECT_EQ(disabled[0].fArguments[0], disabled[1].fArguments[0] + 1);
}

TEST_F(ClassicBevelTest, DisclosureArrowFollowsTheValue)
{
	// The arrow's widest row is at the top when it points down, at the bottom when up.
	auto widestRowY = [&](const std::vector<VDrawCall>& inCalls) {
		double widest = 0, y = 0;
		for (const VDrawCall& call : Only(inCalls, "FillRect")) {
			const double width = call.fArguments[2] - call.fArguments[0];
			// The strict comparison keeps the first of equally wide rows. With no black fill at
			// all, both results would be 0 and the final check would fail.
			if (call.fColor == kBlackColor && width > widest) {
				widest = width;
				y = call.fArguments[1];
			}
		}
		return y;
	};
	const double down = widestRowY(Draw(6, 0, kVIObjEnabled, { 0, 0, 40, 40 }));
	const double up = widestRowY(Draw(6, 1, kVIObjEnabled, { 0, 0, 40, 40 }));
	EXPECT_LT(down, up);
}

TEST_F(ClassicBevelTest, PopUpArrowSquareGrowsWithTheButton)
{
	fBlock.fPopUpArrowMode = 1;
	struct Case {
		double fHeight, fSide;
	} cases[] = { { 40, 7 }, { 52, 9 }, { 20, 5 }, { 12, 3 } };
	for (const Case& test : cases) {
		// The calls are ignored: the drawing is run for the arrow rectangle it leaves in fBlock.
		Draw(2, 0, kVIObjEnabled, { 0, 0, 80, test.fHeight });
		EXPECT_EQ(fBlock.fArrowRect.GetWidth(), test.fSide) << test.fHeight;
		EXPECT_EQ(fBlock.fArrowRect.GetHeight(), test.fSide) << test.fHeight;
	}
}

TEST_F(ClassicBevelTest, GroupHeaderOfAToggleShowsItsSquareWhileTracked)
{
	for (sLONG mouse : { 0, 1, 2, 3, 4 }) {
		for (sBYTE kind : { sBYTE(18), sBYTE(19), sBYTE(20) }) {
			VIObj bevel;
			bevel.fAppearance = kVIBevelButton;
			bevel.fWidgetKind = kind;
			bevel.fMouseState = mouse;
			bevel.SetFrameFromRect({ 0, 0, 120, 30 });
			VI_BevelInfoBlock block;
			block.fBevelStyle = 2001;
			bevel.fBevelInfo = &block;
			VRecordingGraphicContext context;
			GCVI_Handler::DrawObject(fPainter, context, bevel, 0);
			const std::vector<VDrawCall> fills = Only(context.GetCalls(), "FillRect");
			// The square 6 pixels from the right edge, its top at the middle less 8: white top edge.
			const bool square = std::any_of(fills.begin(), fills.end(), [](const VDrawCall& inCall) {
				// In the 120 by 30 button the row ends at 120 - 6 = 114 and starts down at 30 / 2
				// - 8 = 7.
				return inCall.fColor == kWhiteColor && inCall.fArguments == std::vector<double>{ 97, 7, 114, 8 };
			});
			// Kind 18 shows no square in any state; kinds 19 and 20 show it in states 1 to 3 but
			// not in 0 or 4.
			EXPECT_EQ(square, kind != 18 && mouse >= 1 && mouse <= 3) << int(kind) << " in " << mouse;
		}
	}
}

} // namespace
