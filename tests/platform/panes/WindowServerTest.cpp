// The headless window server: the front-to-back order with its layers, hits, the iterator,
// the keyboard focus and injected input; the screens a display tells.

#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

class RecordingSink : public IPaneEventSink {
public:
	void PostPaneEvent(const VPaneEvent& inEvent) override { fEvents.push_back(inEvent); }
	std::vector<VPaneEvent> fEvents;
};

class WindowServerTest : public ::testing::Test {
protected:
	void TearDown() override { VWindowMgr::Get().Reset(); }

	VWindow* Shown(const VRect& inFrame, sLONG inLayer, VWindow* inParent = nullptr)
	{
		VWindow* window = fServer.NewWindow(inFrame, inFrame, inLayer, inParent);
		fServer.ShowWindow(window, true);
		return window;
	}

	std::vector<VWindow*> Walk(uint32_t inFlags, VWindow* inFirst = nullptr)
	{
		std::vector<VWindow*> seen;
		for (VWindowListIterator iterator(inFlags, inFirst); VWindow* window = iterator.Current(); iterator.Next())
			seen.push_back(window);
		return seen;
	}

	VWindowMgr& fServer = VWindowMgr::Get();
};

TEST_F(WindowServerTest, HigherLayersStayInFrontAndRaisingStaysInTheLayer)
{
	VWindow* document = Shown({ 0, 0, 100, 100 }, 2);
	VWindow* palette = Shown({ 50, 50, 150, 150 }, 3);
	VWindow* second = Shown({ 20, 20, 120, 120 }, 2);
	EXPECT_EQ(fServer.GetWindows(), (std::vector<VWindow*>{ palette, second, document }));
	fServer.BringToFront(document);
	EXPECT_EQ(fServer.GetWindows(), (std::vector<VWindow*>{ palette, document, second }));
	EXPECT_EQ(fServer.GetFrontWindow(), palette);
	fServer.ShowWindow(palette, false);
	EXPECT_EQ(fServer.GetFrontWindow(), document);
}

// A frame brought to the front keeps the windows it holds in front of it (and their clicks);
// a window sent behind its siblings stays in front of the frame that holds it.
TEST_F(WindowServerTest, AFrameRaisedKeepsItsWindowsInFront)
{
	VWindow* frame = Shown({ 0, 0, 500, 500 }, 2);
	VWindow* first = Shown({ 10, 10, 100, 100 }, 2, frame);
	VWindow* second = Shown({ 50, 50, 150, 150 }, 2, frame);
	VWindow* other = Shown({ 600, 0, 700, 100 }, 2);
	fServer.BringToFront(frame);
	EXPECT_EQ(fServer.GetWindows(), (std::vector<VWindow*>{ second, first, frame, other }));
	EXPECT_EQ(fServer.FindWindowByHit({ 20, 20 }), first);
	fServer.SendBehindSiblings(second);
	EXPECT_EQ(fServer.GetWindows(), (std::vector<VWindow*>{ first, second, frame, other }));
	fServer.SendBehindSiblings(other);
	EXPECT_EQ(fServer.GetWindows().back(), other);
}

// The display moved a window: it and the windows it holds take the place, their insets kept.
TEST_F(WindowServerTest, ADisplayMoveTakesTheWindowsInside)
{
	VWindow* frame = fServer.NewWindow({ 0, 0, 500, 500 }, { 0, 20, 500, 500 }, 2);
	VWindow* inside = Shown({ 10, 40, 100, 100 }, 2, frame);
	VWindow* apart = Shown({ 600, 0, 700, 100 }, 2);
	fServer.FollowDisplayMove(frame, { 30, 70 });
	EXPECT_EQ(frame->GetFrame(), (VRect{ 30, 50, 530, 550 }));
	EXPECT_EQ(frame->GetContentRect(), (VRect{ 30, 70, 530, 550 }));
	EXPECT_EQ(inside->GetFrame(), (VRect{ 40, 90, 130, 150 }));
	EXPECT_EQ(apart->GetFrame(), (VRect{ 600, 0, 700, 100 }));
}

TEST_F(WindowServerTest, HitsFindTheFrontMostVisibleWindowUnderThePoint)
{
	VWindow* back = Shown({ 0, 0, 100, 100 }, 2);
	VWindow* front = Shown({ 50, 50, 150, 150 }, 2);
	struct Case {
		VPoint fWhere;
		VWindow* fHit;
	};
	for (const Case& test : { Case{ { 10, 10 }, back }, Case{ { 60, 60 }, front }, Case{ { 149, 149 }, front }, Case{ { 150, 150 }, nullptr }, Case{ { -1, 5 }, nullptr } })
		EXPECT_EQ(fServer.FindWindowByHit(test.fWhere), test.fHit) << test.fWhere.fX << "," << test.fWhere.fY;
	fServer.ShowWindow(front, false);
	EXPECT_EQ(fServer.FindWindowByHit({ 60, 60 }), back);
}

TEST_F(WindowServerTest, TheIteratorWalksFromAWindowAndFiltersHiddenAndChildWindows)
{
	VWindow* back = Shown({ 0, 0, 10, 10 }, 2);
	VWindow* hidden = fServer.NewWindow({ 0, 0, 10, 10 }, { 0, 0, 10, 10 }, 2);
	VWindow* child = Shown({ 0, 0, 5, 5 }, 2, back);
	VWindow* front = Shown({ 0, 0, 10, 10 }, 2);
	EXPECT_EQ(Walk(3), (std::vector<VWindow*>{ front, child, back }));
	EXPECT_EQ(Walk(1), (std::vector<VWindow*>{ front, back }));
	EXPECT_EQ(Walk(2), (std::vector<VWindow*>{ front, child, hidden, back }));
	EXPECT_EQ(Walk(3, child), (std::vector<VWindow*>{ child, back }));
	// Closing a parent frees its child from it.
	fServer.CloseWindow(back);
	EXPECT_EQ(child->GetParent(), nullptr);
	EXPECT_EQ(Walk(1), (std::vector<VWindow*>{ front, child }));
}

TEST_F(WindowServerTest, TheFocusLeavesAWindowThatIsHiddenOrClosed)
{
	VWindow* parent = Shown({ 0, 0, 10, 10 }, 2);
	VWindow* child = Shown({ 0, 0, 5, 5 }, 2, parent);
	fServer.SetFocusWindow(child);
	EXPECT_TRUE(child->IsDescendantOf(parent));
	fServer.ShowWindow(parent, false);
	EXPECT_EQ(fServer.GetFocusWindow(), nullptr);
	fServer.SetFocusWindow(parent);
	VRefPtr<VWindow> kept(parent);
	fServer.CloseWindow(parent);
	EXPECT_EQ(fServer.GetFocusWindow(), nullptr);
	EXPECT_FALSE(kept->HasNativeHandle());
	// A window the server does not know cannot take the focus.
	fServer.SetFocusWindow(kept.Get());
	EXPECT_EQ(fServer.GetFocusWindow(), nullptr);
}

TEST_F(WindowServerTest, InjectedInputReachesTheSinkWithTheButtonState)
{
	RecordingSink sink;
	fServer.SetEventSink(&sink);
	fServer.InjectMouseDown({ 5, 6 }, VMouseButton::kRight, kShiftKey);
	EXPECT_TRUE(fServer.IsButtonDown(VMouseButton::kRight));
	EXPECT_FALSE(fServer.IsButtonDown(VMouseButton::kLeft));
	fServer.InjectMouseUp({ 7, 8 }, VMouseButton::kRight);
	EXPECT_FALSE(fServer.IsButtonDown(VMouseButton::kRight));
	fServer.InjectKey('a', 0, true, true);
	fServer.InjectWheel({ 1, 2 }, -3);
	ASSERT_EQ(sink.fEvents.size(), 4u);
	EXPECT_EQ(sink.fEvents[0].fType, kMouseDownEvent);
	EXPECT_EQ(sink.fEvents[0].fWhere, (VPoint{ 5, 6 }));
	EXPECT_EQ(sink.fEvents[0].fModifiers, uint32_t(kShiftKey));
	EXPECT_EQ(sink.fEvents[1].fType, kMouseUpEvent);
	EXPECT_EQ(sink.fEvents[2].fType, kKeyDownEvent);
	EXPECT_TRUE(sink.fEvents[2].fAutoRepeat);
	EXPECT_EQ(sink.fEvents[2].fWhere, (VPoint{ 7, 8 })); // where the mouse is
	EXPECT_EQ(sink.fEvents[3].fWheelDelta, -3);
	EXPECT_LE(sink.fEvents[0].fTime, sink.fEvents[3].fTime);
}

// A click in the title bar's close box asks the window to close, once the button goes up in
// the box again; neither half reaches the sink as a click. Outside it, or in a window without
// one, the click is an ordinary one.
TEST_F(WindowServerTest, TheCloseBoxTakesAClickAndAsksTheWindowToClose)
{
	RecordingSink sink;
	fServer.SetEventSink(&sink);
	VWindow* plain = fServer.NewWindow({ 300, 0, 400, 100 }, { 301, 20, 399, 99 }, 2);
	fServer.ShowWindow(plain, true);
	VWindow* window = fServer.NewWindow({ 0, 0, 200, 100 }, { 1, 20, 199, 99 }, 2);
	fServer.ShowWindow(window, true);
	EXPECT_TRUE(fServer.GetCloseBoxRect(window).IsEmpty());
	window->SetStyle(window->GetStyle() | kWindowCloseBoxLook);
	const VRect box = fServer.GetCloseBoxRect(window);
	ASSERT_FALSE(box.IsEmpty());
	EXPECT_TRUE(box.fTop >= 0 && box.fBottom <= 20 && box.fLeft > 0);
	const VPoint inside{ (box.fLeft + box.fRight) / 2, (box.fTop + box.fBottom) / 2 };
	// Released outside the box: nothing.
	fServer.InjectMouseDown(inside);
	fServer.InjectMouseUp({ 100, 10 });
	EXPECT_TRUE(sink.fEvents.empty());
	fServer.InjectMouseDown(inside);
	fServer.InjectMouseUp(inside);
	ASSERT_EQ(sink.fEvents.size(), 1u);
	EXPECT_EQ(sink.fEvents[0].fType, kCloseRequestEvent);
	EXPECT_EQ(sink.fEvents[0].fWindow, window->GetNativeHandle());
	// The same place of a window without a close box is a click.
	fServer.InjectMouseDown({ inside.fX + 300, inside.fY });
	fServer.InjectMouseUp({ inside.fX + 300, inside.fY });
	ASSERT_EQ(sink.fEvents.size(), 3u);
	EXPECT_EQ(sink.fEvents[1].fType, kMouseDownEvent);
	EXPECT_EQ(sink.fEvents[2].fType, kMouseUpEvent);
}

// A window of no process takes its own clicks: its handler gets the down in it and the up
// that follows wherever the mouse went, the sink neither; a window behind it, or one without
// a handler, still posts its clicks. A handler that closes its window gets no up.
TEST_F(WindowServerTest, AWindowWithAClickHandlerTakesItsOwnClicks)
{
	struct Handler : IWindowClickHandler {
		std::vector<VPaneEvent> fEvents;
		bool fCloseOnDown = false;
		void HandleClick(VWindow* inWindow, const VPaneEvent& inEvent) override
		{
			fEvents.push_back(inEvent);
			if (fCloseOnDown)
				VWindowMgr::Get().CloseWindow(inWindow);
		}
	};
	RecordingSink sink;
	fServer.SetEventSink(&sink);
	Shown({ 0, 0, 300, 300 }, 2);
	VWindow* progress = Shown({ 100, 100, 200, 200 }, 3);
	Handler handler;
	progress->SetClickHandler(&handler);

	fServer.InjectMouseDown({ 150, 150 });
	fServer.InjectMouseUp({ 250, 250 }); // released over the other window
	ASSERT_EQ(handler.fEvents.size(), 2u);
	EXPECT_EQ(handler.fEvents[0].fType, kMouseDownEvent);
	EXPECT_EQ(handler.fEvents[1].fType, kMouseUpEvent);
	EXPECT_EQ(handler.fEvents[1].fWhere, (VPoint{ 250, 250 }));
	EXPECT_EQ(handler.fEvents[1].fWindow, progress->GetNativeHandle());
	EXPECT_TRUE(sink.fEvents.empty());

	fServer.InjectMouseDown({ 50, 50 });
	fServer.InjectMouseUp({ 150, 150 }); // the down went to the other window: so does the up
	EXPECT_EQ(handler.fEvents.size(), 2u);
	EXPECT_EQ(sink.fEvents.size(), 2u);

	progress->SetClickHandler(nullptr);
	fServer.InjectMouseDown({ 150, 150 });
	fServer.InjectMouseUp({ 150, 150 });
	EXPECT_EQ(sink.fEvents.size(), 4u);

	progress->SetClickHandler(&handler);
	handler.fCloseOnDown = true;
	fServer.InjectMouseDown({ 150, 150 });
	EXPECT_FALSE(fServer.IsWindow(progress));
	fServer.InjectMouseUp({ 150, 150 });
	EXPECT_EQ(handler.fEvents.size(), 3u);
	EXPECT_EQ(sink.fEvents.size(), 4u) << "the up of a closed window's click goes nowhere";
}

TEST_F(WindowServerTest, MovingAWindowKeepsItsContentInsets)
{
	VWindow* window = fServer.NewWindow({ 0, 0, 100, 100 }, { 1, 20, 99, 99 }, 2);
	window->SetFrame({ 10, 10, 210, 160 });
	EXPECT_EQ(window->GetContentRect(), (VRect{ 11, 30, 209, 159 }));
	EXPECT_EQ(window->GlobalToLocal({ 21, 40 }), (VPoint{ 10, 10 }));
}

TEST(RegionTest, UnionsKeepNoRectangleInsideAnother)
{
	VRegion region;
	region.Add(VRect{ 0, 0, 10, 10 });
	region.Add(VRect{ 2, 2, 5, 5 }); // inside: nothing added
	region.Add(VRect{ 5, 5, 5, 9 }); // empty
	EXPECT_EQ(region.GetRects().size(), 1u);
	region.Add(VRect{ -5, -5, 20, 20 }); // holds the first
	EXPECT_EQ(region.GetRects(), (std::vector<VRect>{ { -5, -5, 20, 20 } }));
	region.Add(VRect{ 30, 30, 40, 40 });
	EXPECT_EQ(region.GetBounds(), (VRect{ -5, -5, 40, 40 }));
	EXPECT_TRUE(region.Intersection({ 21, 21, 29, 29 }).IsEmpty());
	EXPECT_EQ(region.Intersection({ 15, 15, 35, 35 }).GetRects().size(), 2u);
	EXPECT_TRUE(region.Contains({ 39, 39 }));
	EXPECT_FALSE(region.Contains({ 25, 25 }));
}

// A display that tells its screens (none: it cannot tell).
class ScreensBackend : public IPaneBackend {
public:
	explicit ScreensBackend(std::vector<VRect> inScreens)
		: fScreens(std::move(inScreens))
	{}
	std::string_view GetName() const override { return "screens"; }
	void WindowCreated(VWindow*) override {}
	void WindowClosed(VWindow*) override {}
	void WindowShown(VWindow*, bool) override {}
	void WindowFrameChanged(VWindow*) override {}
	void WindowRaised(VWindow*) override {}
	void WindowTitleChanged(VWindow*) override {}
	void WindowPresented(VWindow*) override {}
	bool GetScreens(std::vector<VRect>& outScreens) const override
	{
		outScreens = fScreens;
		return !fScreens.empty();
	}
	void Flush() override {}
	bool WaitForInput(sLONG) override { return false; }
	void Wake() override {}

private:
	std::vector<VRect> fScreens;
};

// The screens are the display's own unless the environment names others; a display that
// cannot tell leaves them as they were.
TEST_F(WindowServerTest, TheScreensAreTheDisplaysUnlessTheEnvironmentNamesThem)
{
	const char* named = std::getenv("QZ_SCREENS");
	const std::string kept = named ? named : "";
	unsetenv("QZ_SCREENS");
	const std::vector<VRect> display{ VRect{ 0, 0, 1280, 1024 }, VRect{ 1280, 0, 2080, 600 } };
	fServer.SetScreens({ VRect{ 0, 0, 1920, 1080 } });
	fServer.SetBackend(std::make_unique<ScreensBackend>(display));
	EXPECT_EQ(fServer.GetScreens(), display);
	fServer.SetBackend(std::make_unique<ScreensBackend>(std::vector<VRect>{}));
	EXPECT_EQ(fServer.GetScreens(), display) << "a display that cannot tell changes nothing";
	setenv("QZ_SCREENS", "800x600", 1);
	fServer.SetScreens({ VRect{ 0, 0, 800, 600 } });
	fServer.SetBackend(std::make_unique<ScreensBackend>(display));
	EXPECT_EQ(fServer.GetScreens(), (std::vector<VRect>{ VRect{ 0, 0, 800, 600 } })) << "the environment wins";
	fServer.SetBackend(nullptr);
	fServer.SetScreens({});
	if (named)
		setenv("QZ_SCREENS", kept.c_str(), 1);
	else
		unsetenv("QZ_SCREENS");
}

} // namespace
