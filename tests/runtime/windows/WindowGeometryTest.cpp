// The server's side of form window geometry: restore rectangles, frames from contents and
// collapsing windows to their title bars.

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowGeometry.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class WindowGeometryTest : public ::testing::Test {
protected:
	void SetUp() override { VQzWindowManager::SetApplicationManager(&fManager); }
	void TearDown() override
	{
		VWindowMgr::Get().Reset();
		VQzWindowManager::SetApplicationManager(nullptr);
	}
	VWindow* Framed(const VRect& inFrame, uint32_t inStyle)
	{
		VWindow* window = VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft + 1, inFrame.fTop + 22, inFrame.fRight - 1, inFrame.fBottom - 1 }, 2);
		window->SetStyle(inStyle);
		VWindowMgr::Get().ShowWindow(window, true);
		fManager.AddWindow(window, 2, kComputedWindowLevel);
		return window;
	}
	VQzWindowManager fManager;
};

TEST_F(WindowGeometryTest, RestoreRectanglesAndFramesFromContents)
{
	VWindow* window = Framed({ 10, 10, 210, 133 }, 0);
	VRect rect;
	EXPECT_FALSE(window->GetRectProperty(kRestoreClientRectProperty, rect));
	SaveRestoreClientRect(window);
	ASSERT_TRUE(window->GetRectProperty(kRestoreClientRectProperty, rect));
	EXPECT_EQ(rect, (VRect{ 11, 32, 209, 132 }));
	RemoveRestoreClientRect(window);
	EXPECT_FALSE(window->GetRectProperty(kRestoreClientRectProperty, rect));
	RemoveRestoreClientRect(window); // none: nothing happens
	SaveRestoreClientRect(nullptr);

	VRect frame;
	ASSERT_TRUE(AdjustContentToFrameRect(window, { 100, 100, 300, 200 }, frame));
	EXPECT_EQ(frame, (VRect{ 99, 78, 301, 201 }));
	EXPECT_FALSE(AdjustContentToFrameRect(window, { 5, 5, 5, 50 }, frame));
	EXPECT_FALSE(AdjustContentToFrameRect(nullptr, { 0, 0, 5, 5 }, frame));
}

TEST_F(WindowGeometryTest, CollapsingKeepsTheTitleBarAndTheRestoredFrame)
{
	VWindow* collapsible = Framed({ 0, 0, 100, 100 }, kWindowCollapsibleLook);
	VWindow* fixed = Framed({ 200, 0, 300, 100 }, 0);
	VWindow* toolbar = Framed({ 400, 0, 500, 100 }, kWindowCollapsibleLook);
	CreateWindowState(toolbar, 2, kToolbarWindowKind);
	CollapseAllWindows(true);
	EXPECT_TRUE(collapsible->IsCollapsed());
	EXPECT_FALSE(fixed->IsCollapsed());
	EXPECT_FALSE(toolbar->IsCollapsed());
	EXPECT_EQ(collapsible->GetShownFrame(), (VRect{ 0, 0, 100, 22 }));
	VRect restored;
	ASSERT_TRUE(GetRestoredWindowRect(collapsible, restored));
	EXPECT_EQ(restored, (VRect{ 0, 0, 100, 100 }));
	// Only the title bar takes clicks and shows on the screen.
	EXPECT_EQ(VWindowMgr::Get().FindWindowByHit({ 50, 10 }), collapsible);
	EXPECT_EQ(VWindowMgr::Get().FindWindowByHit({ 50, 50 }), nullptr);
	VWindowMgr::Get().SetScreens({ VRect{ 0, 0, 520, 120 } });
	VRefPtr<VImage> screen = VWindowMgr::Get().ComposeScreen();
	EXPECT_EQ(screen->GetPixel(50, 50), VColor::FromRGB(0x3A6EA5)); // the desktop shows
	EXPECT_EQ(screen->GetPixel(250, 50), kWhiteColor); // the window that cannot collapse
	collapsible->ValidateAll();
	CollapseVisibleWindows(false);
	EXPECT_FALSE(collapsible->IsCollapsed());
	EXPECT_FALSE(collapsible->GetInvalidRegion().IsEmpty()); // its content is drawn again
	VWindowMgr::Get().SetScreens({});
}

} // namespace
