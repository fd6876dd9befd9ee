// The size grip of a window with a grow box: its square in the content's bottom-right
// corner, drawn over the back buffer when the window is shown, following a resize.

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
