#include "platform/panes/VScrollView.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VToolTipsManager.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// Records where its mouse-downs land, in its own (content) coordinates.
class ContentFrame : public VUserFrame {
public:
	void DoMouseDown(const VMouseEvent&, const VPoint& inPoint) override { fLast = inPoint; }
	VPoint fLast{ -1, -1 };
};

} // namespace

TEST(FrameLibrary, ScrollViewPlacesItsFrameAndBarsAndScrollsByPages)
{
	VScrollView view(false, true);
	auto* content = new ContentFrame;
	view.SetUserFrame(content);
	view.SetCoordsBy(10, 20, 115, 100);
	EXPECT_EQ(content->GetWidth(), 100); // the vertical bar takes its 15 pixels
	content->SetVirtualSize(100, 1000);
	VScrollBar* bar = view.GetScrollBar(true);
	ASSERT_TRUE(bar);
	EXPECT_FALSE(view.GetScrollBar(false));
	EXPECT_EQ(bar->GetThumbRect(), VRect::FromSize(2, 0, 11, 20)); // 10% of the track, 20 at least

	// A click below the thumb scrolls a page: the content's visible height.
	bar->MouseDown(VMouseEvent{ { 7, 50 }, VMouseButton::kLeft, 0, 1 });
	EXPECT_EQ(content->GetVirtualY(), 100);
	EXPECT_EQ(bar->GetThumbRect().fTop, 80.0 * 100 / 900);
	// Steps, and the position kept inside the content.
	view.SetVerticalScrollStep(30);
	EXPECT_TRUE(view.Scroll(1, 0, 2, true));
	EXPECT_EQ(content->GetVirtualY(), 160);
	EXPECT_TRUE(view.Scroll(1, 0, 100, true));
	EXPECT_EQ(content->GetVirtualY(), 900);
	EXPECT_FALSE(view.Scroll(1, 0, 1, true));

	// A point of the view reaches the content with the scroll added; back in the window the
	// view's own place is added.
	view.MouseDown(VMouseEvent{ { 30, 40 }, VMouseButton::kLeft, 0, 1 });
	EXPECT_EQ(content->fLast, (VPoint{ 30, 940 }));
	EXPECT_EQ(content->FrameToHwnd(VPoint{ 30, 940 }), (VPoint{ 40, 60 }));
	EXPECT_EQ(content->GlobalToFrame(VPoint{ 40, 60 }), (VPoint{ 30, 940 }));
	// Everything shown: no thumb, clicks on the bar do nothing.
	content->SetVirtualSize(100, 50);
	EXPECT_EQ(content->GetVirtualY(), 0);
	EXPECT_TRUE(bar->GetThumbRect().IsEmpty());
}

TEST(FrameLibrary, AutoHiddenBarsShowOnlyWhileTheContentDoesNotFit)
{
	VScrollView view(true, true);
	auto* content = new ContentFrame;
	view.SetUserFrame(content);
	view.SetCoordsBy(0, 0, 115, 115);
	view.SetAutoHideHScrollbars(true, false);
	view.SetAutoHideVScrollbars(true, false);
	content->SetVirtualSize(100, 100);
	view.AdjustScrollbarsState(false);
	EXPECT_FALSE(view.IsHScrollBarVisible());
	EXPECT_FALSE(view.IsVScrollBarVisible());
	EXPECT_EQ(content->GetWidth(), 115);
	EXPECT_EQ(view.GetScrollBar(true)->GetHeight(), 0); // nothing of it draws or takes a click
	// Taller than the view: the vertical bar, whose room leaves 100 pixels, still wide enough.
	content->SetVirtualSize(100, 300);
	view.AdjustScrollbarsState(false);
	EXPECT_FALSE(view.IsHScrollBarVisible());
	EXPECT_TRUE(view.IsVScrollBarVisible());
	EXPECT_EQ(content->GetWidth(), 100);
	// 110 wide fits 115 but not the 100 the vertical bar leaves: both bars.
	content->SetVirtualSize(110, 300);
	view.AdjustScrollbarsState(false);
	EXPECT_TRUE(view.IsHScrollBarVisible());
	EXPECT_TRUE(view.IsVScrollBarVisible());
	EXPECT_EQ(content->GetHeight(), 100);
	// A bar not allowed never shows; allowing one later makes it.
	VScrollView plain(false, false);
	auto* inner = new ContentFrame;
	plain.SetUserFrame(inner);
	plain.SetCoordsBy(0, 0, 100, 100);
	inner->SetVirtualSize(500, 500);
	plain.AdjustScrollbarsState(false);
	EXPECT_FALSE(plain.IsHScrollBarVisible());
	EXPECT_EQ(plain.GetScrollBar(true), nullptr);
	plain.AllowVScroll(true, false);
	ASSERT_NE(plain.GetScrollBar(true), nullptr);
	EXPECT_TRUE(plain.IsVScrollBarVisible());
	EXPECT_TRUE(plain.IsVScrollAllowed());
	EXPECT_EQ(inner->GetWidth(), 100 - VScrollBar::kThickness);
}

TEST(FrameLibrary, FramesDrawClippedToWhatTheyShow)
{
	VScrollView view(false, false);
	view.SetCoordsBy(5, 5, 50, 40);
	auto* content = new VUserFrame;
	view.SetUserFrame(content);
	content->SetVirtualSize(50, 400);
	content->SetVirtualPosBy(0, 100);
	EXPECT_EQ(content->GetVisibleWindowRect(), VRect::FromSize(5, 5, 50, 40));
	VRecordingGraphicContext context;
	view.Draw(context);
	EXPECT_EQ(VFrame::GetPaintContext(), nullptr); // only during a paint
	VKeyEvent left = VKeyEvent::FromPaneKey(kKeyLeftArrow, kShiftKey);
	EXPECT_EQ(left.fKeyCode, uint32_t(kFrameKeyLeft));
	EXPECT_EQ(left.fModifiers, uint32_t(kShiftKey));
	VKeyEvent percent = VKeyEvent::FromPaneKey('%', 0);
	EXPECT_EQ(percent.fKeyCode, 0u); // a character is never taken for Left (37)
	EXPECT_EQ(percent.fText.ToUTF8(), "%");
	EXPECT_EQ(VKeyEvent::FromPaneKey(127, 0).fKeyCode, uint32_t(kFrameKeyDelete));
}

namespace {

// A tip over its left half, at the points it is asked for.
class TipFrame : public VView {
public:
	bool GetTipAtPoint(const VPoint& inPoint, VRect& outRect, VString& outText) override
	{
		fAsked = inPoint;
		if (inPoint.fX >= GetWidth() / 2)
			return false;
		outRect = VRect::FromSize(0, 0, GetWidth() / 2, 20);
		outText = "half";
		return true;
	}
	VPoint fAsked{ -1, -1 };
};

} // namespace

TEST(FrameLibrary, TipsShowOverTheirFrameInAWindowOfTheirOwn)
{
	VWindowMgr& server = VWindowMgr::Get();
	VRect content = VRect::FromSize(100, 50, 200, 100);
	VWindow* window = server.NewWindow(content, content, 2);
	auto* frame = new TipFrame;
	VView top;
	top.SetWindow(window);
	top.SetCoordsBy(0, 0, 200, 100);
	top.AddChild(frame);
	frame->SetCoordsBy(10, 20, 100, 40);

	VToolTipsManager& tips = VToolTipsManager::Get();
	tips.MouseRested(frame, { 100 + 10 + 5, 50 + 20 + 6 });
	EXPECT_EQ(frame->fAsked, (VPoint{ 5, 6 }));
	ASSERT_TRUE(tips.IsTipShown());
	EXPECT_EQ(tips.GetTipText().ToUTF8(), "half");
	VWindow* tip = tips.GetTipWindow();
	EXPECT_EQ(tip->GetWindowLayer(), VToolTipsManager::kTipWindowLayer);
	EXPECT_EQ(tip->GetParent(), window);
	EXPECT_TRUE(tip->IsVisible());
	EXPECT_NEAR(tip->GetFrame().fLeft, 100 + 10 - 3, 1);
	// The mouse goes through the tip to the window below it.
	server.ShowWindow(window, true);
	EXPECT_EQ(server.FindWindowByHit({ tip->GetFrame().fLeft + 2, tip->GetFrame().fTop + 2 }), window);
	// Resting where there is no tip closes it.
	tips.MouseRested(frame, { 100 + 10 + 80, 50 + 20 + 6 });
	EXPECT_FALSE(tips.IsTipShown());
	EXPECT_FALSE(server.IsWindow(tip));
	server.Reset();
}

namespace {

// A view that hosts frames it does not own, keeping the rectangles they invalidate.
class HostView : public VFrame {
public:
	void InvalidateRect(const VRect& inRect) override { fInvalidated.push_back(inRect); }
	std::vector<VRect> fInvalidated;
};

} // namespace

TEST(FrameLibrary, AHostedFrameAndItsChildrenInvalidateThroughTheirHostUntilItGoes)
{
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 200, 200), VRect::FromSize(0, 0, 200, 200), 0);
	ASSERT_TRUE(window);
	window->Validate(VRegion(VRect::FromSize(0, 0, 200, 200)));
	VFrame frame;
	frame.SetWindow(window);
	frame.SetCoordsBy(10, 20, 50, 40);
	auto* child = new VFrame;
	frame.AddChild(child);
	child->SetCoordsBy(5, 5, 10, 10);
	{
		HostView host;
		frame.SetHostView(&host);
		frame.Redraw();
		child->Redraw();
		EXPECT_EQ(host.fInvalidated, (std::vector<VRect>{ VRect::FromSize(10, 20, 50, 40), VRect::FromSize(15, 25, 10, 10) }));
		EXPECT_TRUE(window->GetInvalidRegion().IsEmpty()) << "the host decides";
	}
	// The host is gone: the frame invalidates its window itself.
	EXPECT_EQ(frame.GetHostView(), nullptr);
	child->Redraw();
	EXPECT_EQ(window->GetInvalidRegion().GetBounds(), VRect::FromSize(15, 25, 10, 10));
	// A frame that goes first leaves its host's list.
	HostView host;
	{
		VFrame brief;
		brief.SetHostView(&host);
	}
	frame.SetHostView(&host);
	frame.Redraw();
	EXPECT_EQ(host.fInvalidated.size(), 1u);
	VWindowMgr::Get().Reset();
}
