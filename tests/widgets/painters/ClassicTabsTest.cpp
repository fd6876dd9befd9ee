// The classic painter's tab controls: which tabs show, with labels or not, and their arrows.

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ulmo;

namespace {

// Lays out and draws a tab control with the classic painter, then checks the layout that drawing
// leaves in the tab block: visible range, overflow, hidden labels, arrows and tab rectangles. A
// test fills the block with AddTabs, may preset the selection or first visible tab, and calls
// Draw, which points the object at that block. Until a drawing has run, the layout fields hold no
// result to check. One test draws on an image instead, because the torn edge is judged by its
// pixels.
class ClassicTabsTest : public ::testing::Test {
protected:
	void SetUp() override { fPainter.Init(); }
	// Tabs are added to those already present, so a second layout in one test must clear the block
	// first. The picture size is set for the whole block and is 0 without pictures.
	void AddTabs(int inCount, bool inPictures)
	{
		for (int index = 0; index < inCount; ++index) {
			VI_TabInfo tab;
			tab.fLabel = VString("Tab number");
			tab.fHasPicture = inPictures;
			fBlock.fTabs.push_back(tab);
		}
		fBlock.fPictureSize = inPictures ? 16 : 0;
	}
	const std::vector<VDrawCall>& Draw(double inWidth)
	{
		fObject.fAppearance = kVITabControl;
		fObject.fWidgetKind = 16;
		fObject.SetFrameFromRect({ 0, 0, inWidth, 120 });
		fObject.fTabInfo = &fBlock;
		fContext.ClearCalls();
		GCVI_Handler::DrawObject(fPainter, fContext, fObject, 0);
		return fContext.GetCalls();
	}
	// Counts the text calls of the latest Draw on the recording context, so it must be called
	// before another drawing replaces them.
	size_t Labels() const
	{
		const std::vector<VDrawCall>& calls = fContext.GetCalls();
		return size_t(std::count_if(calls.begin(), calls.end(), [](const VDrawCall& inCall) { return inCall.fOperation == "DrawText"; }));
	}

	GCVI_Handler_WindowsClassic fPainter;
	VRecordingGraphicContext fContext;
	VIObj fObject;
	VI_TabInfoBlock fBlock;
};

TEST_F(ClassicTabsTest, TabsThatFitResetTheFirstVisibleAndShowNoArrows)
{
	AddTabs(3, false);
	// A scroll position left from a narrower control: once all tabs fit, keeping it would hide the
	// first two with no arrows to bring them back.
	fBlock.fFirstVisible = 2;
	Draw(600);
	EXPECT_EQ(fBlock.fFirstVisible, 0);
	EXPECT_EQ(fBlock.fLastVisible, 2);
	EXPECT_FALSE(fBlock.fOverflow);
	EXPECT_FALSE(fBlock.fNoLabels);
	EXPECT_EQ(Labels(), 3u);
	EXPECT_EQ(fBlock.fTabs[0].fRect.fLeft, 0); // the selected first tab: 2 in, 2 wider
	// The selected tab is widened over its neighbour, so the two rectangles overlap by 2 pixels.
	EXPECT_EQ(fBlock.fTabs[1].fRect.fLeft, fBlock.fTabs[0].fRect.fRight - 2);
	EXPECT_EQ(fBlock.fPageRect.fTop, fBlock.fStripDepth);
}

TEST_F(ClassicTabsTest, TabsThatDoNotFitWithPicturesHideTheirLabels)
{
	AddTabs(8, true);
	Draw(300);
	// Labels are given up before arrows are used: 8 * (16 + 8) = 192 pixels fit in 300, so each
	// tab stays reachable by its picture.
	EXPECT_TRUE(fBlock.fNoLabels);
	EXPECT_EQ(Labels(), 0u);
	EXPECT_FALSE(fBlock.fOverflow); // 8 tabs of 16 + 8 pixels fit without labels
	EXPECT_EQ(fBlock.fLastVisible, 7);
}

TEST_F(ClassicTabsTest, TabsThatDoNotFitOverflowWithArrows)
{
	AddTabs(8, false);
	const std::vector<VDrawCall>& calls = Draw(300);
	EXPECT_TRUE(fBlock.fOverflow);
	// Without pictures, tabs with hidden labels would be blank, so the labels stay and the strip
	// overflows instead.
	EXPECT_FALSE(fBlock.fNoLabels);
	EXPECT_LT(fBlock.fLastVisible, 7);
	EXPECT_EQ(fBlock.fArrowReserve, 37);
	// The reserve is taken from the right end of the strip, so both arrows must lie between 300 -
	// 37 = 263 and 300.
	EXPECT_GE(fBlock.fLeftArrow.fLeft, 300 - 37);
	EXPECT_LE(fBlock.fRightArrow.fRight, 300);
	EXPECT_FALSE(calls.empty());
}

TEST_F(ClassicTabsTest, IndexesOutsideTheListNameNoTab)
{
	AddTabs(2, false);
	// The list holds indexes 0 and 1, so 5 selects nothing instead of being moved to the last tab,
	// while the first visible index of -3 is brought back to 0.
	fBlock.fSelected = 5;
	fBlock.fFirstVisible = -3;
	Draw(400);
	EXPECT_EQ(fBlock.fFirstVisible, 0);
	EXPECT_FALSE(fBlock.fTabs[0].fSelected);
	EXPECT_FALSE(fBlock.fTabs[1].fSelected);
	EXPECT_EQ(fBlock.GetTab(5), nullptr);
	EXPECT_EQ(fBlock.GetTab(-1), nullptr);
	EXPECT_EQ(Labels(), 2u);
	fBlock.fTabs.clear();
	Draw(400);
	// With an empty list the last visible index is -1, a value that must not be used as an index.
	EXPECT_EQ(fBlock.fLastVisible, -1);
	EXPECT_EQ(Labels(), 0u);
}

TEST_F(ClassicTabsTest, OverflowTearsTheLastVisibleTabBeforeTheArrows)
{
	AddTabs(8, false);
	VRefPtr<VImage> image = VImage::Create(300, 120);
	ASSERT_TRUE(image);
	image->Fill(VColor::FromRGB(0xD4D0C8));
	VImageGraphicContext context(*image);
	fObject.fAppearance = kVITabControl;
	fObject.fWidgetKind = 16;
	fObject.SetFrameFromRect({ 0, 0, 300, 120 });
	fObject.fTabInfo = &fBlock;
	GCVI_Handler::DrawObject(fPainter, context, fObject, 0);
	ASSERT_TRUE(fBlock.fOverflow);
	const VRect last = fBlock.fTabs[size_t(fBlock.fLastVisible)].fRect;
	// The last visible tab has to reach at least 258, the right-hand side of the tear, or there
	// would be no tab edge for the dashes to cut.
	ASSERT_GE(last.fRight, 300 - 37 - 5);
	// Dashes 3 high at 263 - 6 (dark shadow) and 263 - 7 (shadow), offset -1, 0, 1, 0 in turn.
	const VColor dark = fPainter.GetDarkShadowColor(), shadow = fPainter.GetShadowColor();
	const sLONG top = sLONG(last.fTop);
	const double offsets[4] = { -1, 0, 1, 0 };
	for (int dash = 0; dash < 4; ++dash) {
		// The middle row of each 3 pixel dash is sampled. The dark column falls at 256, 257, 258
		// and 257 in turn, with the shadow one pixel to its left.
		const sLONG y = top + 3 * dash + 1;
		const sLONG x = sLONG(257 + offsets[dash]);
		EXPECT_EQ(image->GetPixel(x, y), dark) << "dash " << dash;
		EXPECT_EQ(image->GetPixel(x - 1, y), shadow) << "dash " << dash;
	}
	// Nothing of the tabs shows past the tear, and a click there names no tab.
	const VRegion region = GCVI_Handler::GetTabRegion(fObject);
	EXPECT_TRUE(region.Contains({ 257, last.fTop + 2 }));
	EXPECT_FALSE(region.Contains({ 258, last.fTop + 2 }));
	EXPECT_EQ(image->GetPixel(262, sLONG(last.fTop) + 2), VColor::FromRGB(0xD4D0C8));
	// The point lies between the tear and the arrows at 263. The tab's full rectangle may extend
	// there, but clicks follow the visible part.
	EXPECT_EQ(fPainter.ClickTab(fObject, { 260, last.fTop + 2 }), -1);
	EXPECT_EQ(fPainter.ClickTab(fObject, { last.fLeft + 3, last.fTop + 2 }), fBlock.fLastVisible);
	// Tabs that fit are not torn.
	fBlock = {};
	AddTabs(2, false);
	const std::vector<VDrawCall>& calls = Draw(300);
	// The tear's columns would start between 255 and 258, so any filled rectangle starting from
	// 250 up to 260 would betray one.
	EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [&](const VDrawCall& inCall) { return inCall.fOperation == "FillRect" && inCall.fArguments[0] >= 250 && inCall.fArguments[0] < 260; }));
}

} // namespace
