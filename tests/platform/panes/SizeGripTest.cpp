// The size grip of a window with a grow box: its square in the content's bottom-right
// corner (bottom-left in a window laid out right to left), drawn over the back buffer when
// the window is shown, following a resize.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

constexpr VColor kUnderGripColor = VColor::FromRGB(0xFF0000);
constexpr VColor kGripRidgeColor = VColor::FromRGB(0x808080);

class SizeGripTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr& server = VWindowMgr::Get();
		server.Reset();
		fWindow = server.NewWindow(VRect::FromSize(10, 10, 100, 80), VRect::FromSize(10, 10, 100, 80), 0);
		server.ShowWindow(fWindow, true);
		std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
		context->EraseRect(VRect::FromSize(0, 0, 100, 80), kUnderGripColor);
	}
	void TearDown() override { VWindowMgr::Get().Reset(); }
	VColor Pixel(sLONG inX, sLONG inY) { return fWindow->GetBackBuffer().GetPixel(inX, inY); }

	VWindow* fWindow = nullptr;
};

} // namespace

TEST_F(SizeGripTest, AGrowBoxDrawsItsGripInTheCornerWhenShown)
{
	VRect grip;
	EXPECT_FALSE(fWindow->GetSizeGripRect(grip));
	fWindow->Present();
	EXPECT_EQ(Pixel(97, 77), kUnderGripColor); // no grow box, no grip
	fWindow->SetGrowBox(true);
	ASSERT_TRUE(fWindow->GetSizeGripRect(grip));
	EXPECT_EQ(grip, VRect::FromSize(85, 65, 15, 15));
	fWindow->Present();
	// A ridge near the corner, the grip's face around it, the form's pixels outside it.
	EXPECT_EQ(Pixel(97, 77), kGripRidgeColor);
	EXPECT_NE(Pixel(86, 66), kUnderGripColor);
	EXPECT_EQ(Pixel(84, 77), kUnderGripColor);
	EXPECT_EQ(Pixel(97, 64), kUnderGripColor);
}

TEST_F(SizeGripTest, TheGripFollowsTheCornerAndGoingAwayRedrawsItsPlace)
{
	fWindow->SetGrowBox(true);
	fWindow->SetFrame(VRect::FromSize(10, 10, 140, 90));
	VRect grip;
	ASSERT_TRUE(fWindow->GetSizeGripRect(grip));
	EXPECT_EQ(grip, VRect::FromSize(125, 75, 15, 15));
	// A content smaller than the grip gives it the content's size.
	fWindow->SetFrame(VRect::FromSize(10, 10, 8, 30));
	ASSERT_TRUE(fWindow->GetSizeGripRect(grip));
	EXPECT_EQ(grip, VRect::FromSize(0, 22, 8, 8));
	fWindow->SetFrame(VRect::FromSize(10, 10, 100, 80));
	fWindow->ValidateAll();
	fWindow->SetGrowBox(false);
	EXPECT_FALSE(fWindow->GetSizeGripRect(grip));
	EXPECT_EQ(fWindow->GetInvalidRegion().GetBounds(), VRect::FromSize(85, 65, 15, 15));
}

TEST_F(SizeGripTest, AWindowLaidOutRightToLeftHasItsGripMirroredInTheBottomLeftCorner)
{
	fWindow->SetGrowBox(true);
	const struct {
		bool fRightToLeft;
		VRect fGrip;
		sLONG fRidgeX; // a ridge pixel near the grip's outer corner
		sLONG fOtherCornerX; // the opposite corner, the form's pixels
	} kCases[] = { { false, VRect::FromSize(85, 65, 15, 15), 97, 2 }, { true, VRect::FromSize(0, 65, 15, 15), 2, 97 } };
	for (const auto& each : kCases) {
		fWindow->SetStyle(each.fRightToLeft ? uint32_t(kWindowLayoutRTLStyle) : 0);
		fWindow->NewContentContext()->EraseRect(VRect::FromSize(0, 0, 100, 80), kUnderGripColor);
		VRect grip;
		ASSERT_TRUE(fWindow->GetSizeGripRect(grip));
		EXPECT_EQ(grip, each.fGrip) << each.fRightToLeft;
		fWindow->Present();
		EXPECT_EQ(Pixel(each.fRidgeX, 77), kGripRidgeColor) << each.fRightToLeft;
		EXPECT_EQ(Pixel(each.fOtherCornerX, 77), kUnderGripColor) << each.fRightToLeft;
		// The ridges run towards the window's inside: the grip's inner top corner is its face.
		EXPECT_NE(Pixel(each.fRightToLeft ? 13 : 86, 66), kUnderGripColor);
		EXPECT_NE(Pixel(each.fRightToLeft ? 13 : 86, 66), kGripRidgeColor);
		EXPECT_EQ(Pixel(each.fRidgeX, 63), kUnderGripColor);
	}
	// It follows the content's width from its left edge.
	fWindow->SetFrame(VRect::FromSize(10, 10, 140, 90));
	VRect grip;
	ASSERT_TRUE(fWindow->GetSizeGripRect(grip));
	EXPECT_EQ(grip, VRect::FromSize(0, 75, 15, 15));
}
