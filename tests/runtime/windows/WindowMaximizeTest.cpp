// Maximized windows: zoomed to the area they may fill (their screen, or the MDI client's
// children's area), restored to the frame they had, and the state lost with a move.

#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

VRect XYWH(double inX, double inY, double inW, double inH) { return VRect::FromSize(inX, inY, inW, inH); }

class WindowMaximize : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().SetScreens({ XYWH(0, 0, 1000, 800), XYWH(1000, 0, 1600, 900) });
		VQzWindowManager::SetApplicationManager(&fManager);
	}
	void TearDown() override
	{
		SetMDIClientWindow(nullptr, 0);
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
		VQzWindowManager::SetApplicationManager(nullptr);
	}
	// A window with a 22-pixel title bar and a 1-pixel border elsewhere.
	VWindow* NewFramed(const VRect& inFrame, VWindow* inParent = nullptr)
	{
		VWindow* window = VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft + 1, inFrame.fTop + 22, inFrame.fRight - 1, inFrame.fBottom - 1 }, 0, inParent);
		VWindowMgr::Get().ShowWindow(window, true);
		CreateWindowState(window, 1, kDocumentWindowKind);
		return window;
	}
	VQzWindowManager fManager;
};

TEST_F(WindowMaximize, ZoomsToItsScreenAndRestoresItsFrame)
{
	VWindow* window = NewFramed(XYWH(1200, 100, 400, 300));
	EXPECT_FALSE(IsWindowMaximized(window));
	EXPECT_EQ(GetWindowScreenIndex(window), 1u);
	ASSERT_TRUE(MaximizeWindow(window));
	EXPECT_TRUE(IsWindowMaximized(window));
	EXPECT_EQ(window->GetFrame(), XYWH(1000, 0, 1600, 900)) << "the screen the window was on";
	EXPECT_EQ(window->GetContentRect(), XYWH(1001, 22, 1598, 877)) << "the frame's insets kept";

	VPoint at;
	VRect restore;
	ASSERT_TRUE(GetMaximizedInfos(window, &at, &restore));
	EXPECT_EQ(at, (VPoint{ 1000, 0 }));
	EXPECT_EQ(restore, XYWH(1201, 122, 398, 277)) << "the content it goes back to";

	// Maximizing again keeps the first frame to go back to.
	ASSERT_TRUE(MaximizeWindow(window));
	ASSERT_TRUE(RestoreWindow(window));
	EXPECT_FALSE(IsWindowMaximized(window));
	EXPECT_EQ(window->GetFrame(), XYWH(1200, 100, 400, 300));
	EXPECT_FALSE(RestoreWindow(window)) << "restored already";
	EXPECT_FALSE(GetMaximizedInfos(window, &at, &restore));

	EXPECT_FALSE(MaximizeWindow(nullptr));
	const VRect empty = XYWH(10, 10, 0, 50);
	EXPECT_FALSE(MaximizeWindow(window, &empty));
	EXPECT_FALSE(IsWindowMaximized(window));
}

TEST_F(WindowMaximize, AMoveOrAnotherSizeEndsTheState)
{
	VWindow* window = NewFramed(XYWH(100, 100, 400, 300));
	const VRect zoom = XYWH(50, 60, 700, 500);
	const VRect restore = XYWH(10, 20, 300, 200);
	ASSERT_TRUE(MaximizeWindow(window, &zoom, &restore));
	EXPECT_EQ(window->GetFrame(), zoom);
	VRect maximized, back;
	ASSERT_TRUE(GetMaximizedFrames(window, &maximized, &back));
	EXPECT_EQ(maximized, zoom);
	EXPECT_EQ(back, restore) << "the frame given to go back to";

	MoveWindow(window, 200, 200, false);
	EXPECT_FALSE(IsWindowMaximized(window)) << "moved by something else";
	EXPECT_FALSE(RestoreWindow(window));

	ASSERT_TRUE(MaximizeWindow(window));
	ResizeWindow(window, 100, 100, false);
	EXPECT_FALSE(IsWindowMaximized(window));

	// A closed window's state goes with it.
	ASSERT_TRUE(MaximizeWindow(window));
	CloseWindow(window);
	EXPECT_FALSE(IsWindowMaximized(window));
}

TEST_F(WindowMaximize, AnMDIChildFillsTheChildrenArea)
{
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(30, 40, 800, 600), XYWH(30, 62, 800, 578), 0);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMDIClientWindow(frame, 20);
	VWindow* child = NewFramed(XYWH(130, 162, 300, 200), frame);

	VRect area;
	bool mdi = false;
	ASSERT_TRUE(GetWindowAvailableRect(child, area, &mdi));
	EXPECT_TRUE(mdi);
	EXPECT_EQ(area, XYWH(30, 82, 800, 558)) << "below the bar the client's inset keeps";
	ASSERT_TRUE(GetWindowAvailableRect(frame, area, &mdi));
	EXPECT_FALSE(mdi);
	EXPECT_EQ(area, XYWH(0, 0, 1000, 800));
	ASSERT_TRUE(GetAvailableWindowArea(0, area));
	EXPECT_EQ(area, XYWH(0, 20, 800, 558)) << "in the client's own coordinates, any screen";
	ASSERT_TRUE(GetAvailableWindowArea(5, area));

	ASSERT_TRUE(MaximizeWindow(child));
	EXPECT_EQ(child->GetFrame(), XYWH(30, 82, 800, 558));
	VPoint at;
	VRect restore;
	ASSERT_TRUE(GetMaximizedInfos(child, &at, &restore));
	EXPECT_EQ(at, (VPoint{ 0, 20 })) << "in the client's content coordinates";
	EXPECT_EQ(restore, XYWH(101, 122, 298, 177));

	// Without a client the screens answer, and only those that exist.
	SetMDIClientWindow(nullptr, 0);
	ASSERT_TRUE(GetAvailableWindowArea(1, area));
	EXPECT_EQ(area, XYWH(1000, 0, 1600, 900));
	EXPECT_FALSE(GetAvailableWindowArea(2, area));
}

// Activation passing between MDI children: the maximized state goes with it; a window outside
// the client changes nothing.
TEST_F(WindowMaximize, MaximizedMDIChildrenFollowTheActivation)
{
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(30, 40, 800, 600), XYWH(30, 62, 800, 578), 0);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMDIClientWindow(frame, 20);
	VWindow* first = NewFramed(XYWH(130, 162, 300, 200), frame);
	VWindow* second = NewFramed(XYWH(200, 200, 250, 150), frame);
	VWindow* outside = NewFramed(XYWH(900, 100, 200, 100));
	ASSERT_TRUE(ActivateWindow(first, true));
	ASSERT_TRUE(MaximizeWindow(first));

	ASSERT_TRUE(ActivateWindow(second, true));
	EXPECT_TRUE(IsWindowMaximized(second));
	EXPECT_EQ(second->GetFrame(), XYWH(30, 82, 800, 558));
	EXPECT_FALSE(IsWindowMaximized(first));
	EXPECT_EQ(first->GetFrame(), XYWH(130, 162, 300, 200));

	ASSERT_TRUE(ActivateWindow(outside, true));
	EXPECT_TRUE(IsWindowMaximized(second)) << "not an MDI child";
	EXPECT_EQ(outside->GetFrame(), XYWH(900, 100, 200, 100));
	// Back from outside: activation went from no child, nothing follows.
	ASSERT_TRUE(ActivateWindow(first, true));
	EXPECT_FALSE(IsWindowMaximized(first));
	EXPECT_TRUE(IsWindowMaximized(second));
}

// Moving the frame carries its children: their places in it stay, a maximized one stays
// maximized and goes back to its rectangle in the frame.
TEST_F(WindowMaximize, ChildrenMoveWithTheFrame)
{
	VWindow* frame = VWindowMgr::Get().NewWindow(XYWH(30, 40, 800, 600), XYWH(30, 62, 800, 578), 0);
	VWindowMgr::Get().ShowWindow(frame, true);
	SetMDIClientWindow(frame, 20);
	VWindow* plain = NewFramed(XYWH(130, 162, 300, 200), frame);
	VWindow* zoomed = NewFramed(XYWH(200, 200, 250, 150), frame);
	VWindow* outside = NewFramed(XYWH(900, 100, 200, 100));
	ASSERT_TRUE(MaximizeWindow(zoomed));

	MoveWindow(frame, 10, 32, false); // the content 20 left and 30 up
	EXPECT_EQ(frame->GetFrame(), XYWH(10, 10, 800, 600));
	EXPECT_EQ(plain->GetFrame(), XYWH(110, 132, 300, 200));
	EXPECT_EQ(outside->GetFrame(), XYWH(900, 100, 200, 100));
	EXPECT_TRUE(IsWindowMaximized(zoomed));
	EXPECT_EQ(zoomed->GetFrame(), XYWH(10, 52, 800, 558));
	ASSERT_TRUE(RestoreWindow(zoomed));
	EXPECT_EQ(zoomed->GetFrame(), XYWH(180, 170, 250, 150));
	MoveWindow(frame, 10, 32, false); // where it is: nothing moves
	EXPECT_EQ(plain->GetFrame(), XYWH(110, 132, 300, 200));
}

TEST_F(WindowMaximize, AnEmulatedWindowsPortFollows)
{
	WindowRecord* record = NewCWindow(XYWH(100, 100, 300, 200), VString("Doc"), true, kDocumentProc, kInFrontOfAllWindows, true, 8);
	ASSERT_TRUE(record);
	VWindow* window = MakeWindowFromMacWindow(record);
	ASSERT_TRUE(MaximizeWindow(window));
	EXPECT_EQ(window->GetFrame(), XYWH(0, 0, 1000, 800));
	EXPECT_EQ(record->fPortRect, (VRect{ 0, 0, window->GetContentRect().GetWidth(), window->GetContentRect().GetHeight() }));
	ASSERT_TRUE(RestoreWindow(window));
	EXPECT_EQ(window->GetContentRect(), XYWH(100, 100, 300, 200));
	EXPECT_EQ(record->fPortRect, XYWH(0, 0, 300, 200));
	MacDisposeWindow(record);
}

} // namespace
