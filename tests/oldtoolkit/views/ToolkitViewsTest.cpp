#include "oldtoolkit/views/VPlugIn.h"
#include "oldtoolkit/views/VToolkitViews.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace oldulmo;
using ulmo::VPoint;
using ulmo::VRect;

namespace {

// A view that records what reaches it, and fills its frame when drawn.
class Probe : public VView {
public:
	using VView::VView;
	bool MouseDown(const VMouseClick& inClick) override
	{
		fPresses.push_back({ inClick.fX, inClick.fY });
		return true;
	}
	bool Notify(VFrame* inSender, int32_t inCommand, int32_t inValue) override
	{
		fCommands.push_back({ inCommand, inValue });
		fSender = inSender;
		return true;
	}
	void Invalidate() override
	{
		++fInvalidated;
		VView::Invalidate();
	}
	void Draw(ulmo::VGraphicContext& ioContext, const VRect& inVisible) override
	{
		ioContext.EraseRect(VRect::FromSize(GetLeft(), GetTop(), GetWidth(), GetHeight()), ulmo::VColor::FromRGB(0x102030));
		DrawChildren(ioContext, inVisible);
	}
	std::vector<std::pair<int32_t, int32_t>> fPresses;
	std::vector<std::pair<int32_t, int32_t>> fCommands;
	VFrame* fSender = nullptr;
	int fInvalidated = 0;
};

} // namespace

// Children sit in their parent's coordinates; a scrolled parent moves them by its scroll.
// A point finds the deepest view, a view's pane position adds up the parents' origins.
TEST(ToolkitViews, PointsFindTheDeepestViewThroughScrolledParents)
{
	VView root;
	root.SetBounds(0, 0, 400, 200);
	VScrolledView pane(&root, 1000, 200);
	pane.SetBounds(10, 20, 300, 100);
	Probe row(&pane);
	row.SetBounds(150, 1, 100, 40);
	Probe box(&row);
	box.SetBounds(2, 20, 30, 12);

	EXPECT_EQ(root.FindViewAt({ 10 + 150 + 5, 20 + 1 + 5 }), &row);
	EXPECT_EQ(root.FindViewAt({ 10 + 150 + 2 + 1, 20 + 1 + 20 + 1 }), &box);
	EXPECT_EQ(root.FindViewAt({ 5, 5 }), &root) << "outside every child";
	EXPECT_EQ(root.FindViewAt({ 500, 5 }), nullptr) << "outside the root";
	EXPECT_EQ(box.GetPanePosition().fX, 10 + 150 + 2);
	EXPECT_EQ(box.GetPanePosition().fY, 20 + 1 + 20);

	pane.SetScrollPosition(100, 0);
	EXPECT_EQ(root.FindViewAt({ 10 + 50 + 5, 20 + 1 + 5 }), &row) << "scrolled by 100";
	EXPECT_EQ(row.GetPanePosition().fX, 10 + 150 - 100);
	EXPECT_EQ(root.FindViewAt({ 10 + 150 + 5, 20 + 1 + 5 }), &pane) << "the row has moved away";
}

// The tree drops a view when it goes, and children reattached take the order asked.
TEST(ToolkitViews, ViewsLeaveTheTreeWhenTheyGoAndReattachInOrder)
{
	VView parent;
	auto first = std::make_unique<VView>(&parent);
	VView second(&parent);
	VView third(&parent);
	ASSERT_EQ(parent.GetChildren(), (std::vector<VView*>{ first.get(), &second, &third }));
	third.AttachTo(parent, nullptr);
	EXPECT_EQ(parent.GetChildren(), (std::vector<VView*>{ &third, first.get(), &second }));
	second.AttachTo(parent, &third);
	EXPECT_EQ(parent.GetChildren(), (std::vector<VView*>{ &third, &second, first.get() }));
	first.reset();
	EXPECT_EQ(parent.GetChildren(), (std::vector<VView*>{ &third, &second }));
	{
		VView gone;
		second.AttachTo(gone, nullptr);
		EXPECT_EQ(second.GetParent(), &gone);
	}
	EXPECT_EQ(second.GetParent(), nullptr) << "its parent went first";
}

// Drawing: each child in its parent's coordinates, moved by the scrolled view's position;
// children outside the part drawn are skipped.
TEST(ToolkitViews, ChildrenDrawInTheirParentsCoordinatesMovedByTheScroll)
{
	VScrolledView pane(nullptr, 1000, 50);
	pane.SetBounds(0, 0, 200, 50);
	Probe near(&pane);
	near.SetBounds(120, 5, 50, 10);
	Probe far(&pane);
	far.SetBounds(600, 5, 50, 10);
	pane.SetScrollPosition(100, 0);
	ulmo::VRecordingGraphicContext context;
	pane.Draw(context, VRect::FromSize(0, 0, 200, 50));
	std::vector<std::vector<double>> erased;
	for (const ulmo::VDrawCall& call : context.GetCalls())
		if (call.fOperation == "EraseRect") {
			const VPoint at = call.fTransform.TransformPoint({ call.fArguments[0], call.fArguments[1] });
			erased.push_back({ at.fX, at.fY });
		}
	EXPECT_EQ(erased, (std::vector<std::vector<double>>{ { 20, 5 } })) << "the near child at 120 - 100; the far one not drawn";
}

// An edit box: the first character replaces its value, refused characters and characters
// past its length beep and change nothing, Return applies (the parent hears the command with
// its value), Escape puts the value back; losing the focus applies what was typed.
TEST(ToolkitViews, AnEditBoxAppliesWhatIsTypedToItsCommand)
{
	class Digits : public VEditBox {
	public:
		using VEditBox::VEditBox;

	protected:
		bool AcceptsChar(uint32_t inKey) const override { return inKey >= '0' && inKey <= '9'; }
	};
	Probe row;
	Digits box(&row, 1003, 3);
	box.GetCommand().SetValue(u"10");
	EXPECT_FALSE(box.KeyDown('5', 0)) << "not edited: keys are not its";

	box.Activate();
	EXPECT_EQ(box.GetShownText(), u"10");
	for (const uint32_t key : { uint32_t('4'), uint32_t('x'), uint32_t('2'), uint32_t('7'), uint32_t('9'), uint32_t(8) })
		EXPECT_TRUE(box.KeyDown(key, 0));
	EXPECT_EQ(box.GetShownText(), u"42") << "4 replaced 10, x refused, 9 past three, Backspace took the 7";
	EXPECT_TRUE(row.fCommands.empty());
	EXPECT_TRUE(box.KeyDown(13, 0));
	EXPECT_EQ(row.fCommands, (std::vector<std::pair<int32_t, int32_t>>{ { 1003, 42 } }));
	EXPECT_EQ(row.fSender, &box);
	EXPECT_EQ(box.GetCommand().GetValue(), u"42");
	EXPECT_FALSE(box.IsEditing());

	box.Activate();
	(void)box.KeyDown('7', 0);
	(void)box.KeyDown(27, 0);
	EXPECT_EQ(box.GetShownText(), u"42") << "Escape";
	EXPECT_EQ(row.fCommands.size(), 1u);

	box.Activate();
	(void)box.KeyDown('8', 0);
	box.Deactivate();
	EXPECT_EQ(row.fCommands.back(), (std::pair<int32_t, int32_t>{ 1003, 8 })) << "the focus lost applies";

	EXPECT_EQ(GetCommandOfView(row, 1003), &box.GetCommand());
	EXPECT_EQ(GetCommandOfView(row, 1004), nullptr);
}

// The splitter lays its header over the scrolled view, scrolls both within the document,
// and answers the draggers' notifications: the tracking start and end (the end redraws) and
// the horizontal scroll asked.
TEST(ToolkitViews, TheSplitterScrollsItsViewsTogetherAndHearsTheDraggers)
{
	Probe pane;
	auto* splitter = new VViewSplitter(&pane);
	std::unique_ptr<VViewSplitter> owned(splitter);
	auto* top = new VScrolledView(nullptr, 1500, 48);
	auto* preview = new VScrolledView(nullptr, 900, 500);
	splitter->SetTopView(top, true);
	splitter->SetScrolledView(preview, true);
	ASSERT_EQ(splitter->GetChildren(), (std::vector<VView*>{ top, preview }));
	splitter->SetBounds(0, 0, 300, 200);
	splitter->Layout(30);
	EXPECT_EQ(preview->GetTop(), 30);
	EXPECT_EQ(preview->GetHeight(), 170);

	splitter->ScrollTo(2000);
	EXPECT_EQ(preview->GetScrollX(), 600) << "the document's width less the splitter's";
	EXPECT_EQ(top->GetScrollX(), 600);

	class Dragger : public VDragger {
	public:
		using VDragger::VDragger;
		void Track(int32_t) override {}
	};
	{
		Dragger dragger(*preview);
		EXPECT_TRUE(splitter->IsTracking());
		EXPECT_TRUE(preview->GetParent()->Notify(preview, kNotifyScrollHorizontally, -250));
		EXPECT_EQ(top->GetScrollX(), 350);
		EXPECT_EQ(pane.fInvalidated, 0);
	}
	EXPECT_FALSE(splitter->IsTracking());
	EXPECT_EQ(pane.fInvalidated, 1) << "the tracking's end redraws";

	// A new top view in place of the one held: the previous one deleted, the order kept.
	auto* taller = new VScrolledView(nullptr, 1500, 48);
	splitter->SetTopView(taller, true);
	EXPECT_EQ(splitter->GetChildren(), (std::vector<VView*>{ taller, preview }));
}

// A scrolled view has both origins, each kept within its document less the view's size; a
// shorter document pulls the vertical origin back. Alone, it scrolls itself by the wheel's
// lines; in a splitter the splitter takes the wheel: up and down the scrolled view alone,
// sideways both views, and a taller layout keeps the origin within the lines.
TEST(ToolkitViews, AScrolledViewKeepsBothOriginsWithinItsDocument)
{
	VScrolledView alone(nullptr, 1000, 500);
	alone.SetBounds(0, 0, 300, 200);
	EXPECT_TRUE(alone.ScrollTo(2000, 900));
	EXPECT_EQ((std::pair{ alone.GetScrollX(), alone.GetScrollY() }), (std::pair{ 700, 300 }));
	EXPECT_FALSE(alone.ScrollTo(700, 400)) << "already at the end";
	alone.SetDocumentSize(1000, 250, false);
	EXPECT_EQ(alone.GetScrollY(), 50) << "the shorter document";
	EXPECT_TRUE(alone.ScrollTo(-5, -5));
	EXPECT_EQ((std::pair{ alone.GetScrollX(), alone.GetScrollY() }), (std::pair{ 0, 0 }));
	alone.SetWheelLine(10);
	EXPECT_TRUE(alone.MouseWheel(0, -2)) << "two notches towards the user";
	EXPECT_EQ(alone.GetScrollY(), 20);
	EXPECT_TRUE(alone.MouseWheel(0, 9));
	EXPECT_EQ(alone.GetScrollY(), 0);
	EXPECT_FALSE(alone.MouseWheel(0, 1)) << "at the top";

	Probe pane;
	auto* splitter = new VViewSplitter(&pane);
	std::unique_ptr<VViewSplitter> owned(splitter);
	auto* top = new VScrolledView(nullptr, 1500, 48);
	auto* preview = new VScrolledView(nullptr, 900, 750);
	preview->SetWheelLine(15);
	splitter->SetTopView(top, true);
	splitter->SetScrolledView(preview, true);
	splitter->SetBounds(0, 0, 300, 330);
	splitter->Layout(30);
	ASSERT_EQ(preview->GetHeight(), 300);
	EXPECT_FALSE(preview->MouseWheel(0, -1)) << "left to the splitter";
	EXPECT_TRUE(splitter->MouseWheel(0, -4));
	EXPECT_EQ((std::pair{ preview->GetScrollY(), top->GetScrollY() }), (std::pair{ 60, 0 })) << "the header pane stays";
	splitter->ScrollTo(250);
	EXPECT_EQ((std::pair{ preview->GetScrollX(), preview->GetScrollY(), }), (std::pair{ 250, 60 })) << "sideways keeps the lines";
	EXPECT_TRUE(splitter->MouseWheel(-2, 0));
	EXPECT_EQ((std::pair{ preview->GetScrollX(), top->GetScrollX() }), (std::pair{ 280, 280 }));
	splitter->ScrollVerticallyTo(5000);
	EXPECT_EQ(preview->GetScrollY(), 450) << "the lines' end";
	EXPECT_FALSE(splitter->MouseWheel(0, -1));
	splitter->SetBounds(0, 0, 300, 630);
	splitter->Layout(30);
	EXPECT_EQ(preview->GetScrollY(), 150) << "a taller view shows the end from further up";
}

// A scroll bar's parts along either direction: an arrow at each end, the track, the thumb
// as long as the part shown (20 at least) and placed as the origin is. A press on an arrow
// scrolls a line, in the track a page, each kept within the document; the thumb dragged
// half its travel scrolls half the document past the part shown. A document that fits needs
// no bar and takes no press.
TEST(ToolkitViews, AScrollBarScrollsByItsArrowsTrackAndThumb)
{
	for (const bool vertical : { true, false }) {
		// The bar 12 by 200 pixels, from 20 along its direction.
		auto at = [&](double inAlong) { return vertical ? VPoint{ 106, 20 + inAlong } : VPoint{ 20 + inAlong, 106 }; };
		auto along = [&](const VRect& inRect) { return vertical ? std::pair{ inRect.fTop - 20, inRect.fBottom - 20 } : std::pair{ inRect.fLeft - 20, inRect.fRight - 20 }; };
		VScrollBar bar(vertical);
		bar.SetRect(vertical ? VRect{ 100, 20, 112, 220 } : VRect{ 20, 100, 220, 112 });
		bar.SetRange(1000, 200, 0);
		bar.SetSteps(16, 180);
		ASSERT_TRUE(bar.IsNeeded());
		EXPECT_EQ(along(bar.GetThumbRect()), (std::pair{ 12.0, 12.0 + 176 * 0.2 })) << "the track between the arrows";
		bar.SetRange(1000, 200, 800);
		EXPECT_EQ(along(bar.GetThumbRect()).second, 188) << "at the end";
		bar.SetRange(1000, 200, 0);
		EXPECT_EQ(bar.HitTest(at(5)), VScrollBar::kPartLineBack);
		EXPECT_EQ(bar.HitTest(at(20)), VScrollBar::kPartThumb);
		EXPECT_EQ(bar.HitTest(at(100)), VScrollBar::kPartPageForward);
		EXPECT_EQ(bar.HitTest(at(195)), VScrollBar::kPartLineForward);
		EXPECT_EQ(bar.HitTest(vertical ? VPoint{ 90, 50 } : VPoint{ 50, 90 }), VScrollBar::kPartNone);

		VScrollBar::EPart part = VScrollBar::kPartNone;
		EXPECT_EQ(bar.Press(at(195), part), 16);
		EXPECT_EQ(bar.Press(at(100), part), 16 + 180);
		EXPECT_EQ(bar.HitTest(at(20)), VScrollBar::kPartPageBack) << "the thumb moved down the track";
		EXPECT_EQ(bar.Press(at(20), part), 16);
		EXPECT_EQ(bar.Press(at(5), part), 0);
		EXPECT_EQ(bar.Press(at(5), part), 0) << "kept at the start";
		for (int i = 0; i < 6; ++i)
			(void)bar.Press(at(190), part);
		EXPECT_EQ(bar.GetOrigin(), 96);
		bar.SetRange(1000, 200, 790);
		EXPECT_EQ(bar.Press(at(195), part), 800) << "kept at the end";

		bar.SetRange(1000, 200, 0);
		const double travel = 176 - 176 * 0.2;
		EXPECT_EQ(bar.Press(at(25), part), 0);
		EXPECT_EQ(part, VScrollBar::kPartThumb);
		EXPECT_TRUE(bar.IsDragging());
		EXPECT_EQ(bar.DragTo(at(25 + travel / 2)), 400);
		EXPECT_EQ(bar.DragTo(at(500)), 800);
		EXPECT_EQ(bar.DragTo(at(-500)), 0);
		bar.Release();
		EXPECT_EQ(bar.DragTo(at(100)), 0) << "released";

		bar.SetRange(150, 200, 0);
		EXPECT_FALSE(bar.IsNeeded());
		EXPECT_EQ(bar.HitTest(at(100)), VScrollBar::kPartNone);
		ulmo::VRecordingGraphicContext context;
		bar.Draw(context);
		EXPECT_TRUE(context.GetCalls().empty()) << "no bar drawn";
	}
}

namespace {

// A pane over one probe view with an edit box, whose drags track a dragger that records
// what reaches it.
class Pane : public VPlugIn {
public:
	Pane()
	{
		SetBounds(0, 0, 200, 100);
		fProbe = std::make_unique<Probe>(this);
		fProbe->SetBounds(10, 10, 100, 50);
		fBox = std::make_unique<VEditBox>(fProbe.get(), 1000, 4);
		fBox->SetBounds(5, 30, 30, 12);
		SetPaneContent(fProbe.get());
	}
	void PaneMouseDown(const VMouseClick& inClick) override
	{
		if (inClick.fY > 80) {
			struct Recorder : VDragger {
				Recorder(VView& inFrame, std::vector<int32_t>& ioMoves)
					: VDragger(inFrame)
					, fMoves(ioMoves)
				{}
				void Track(int32_t inMovement) override { fMoves.push_back(inMovement); }
				int32_t AutoScroll(int32_t inAmount) override
				{
					fMoves.push_back(1000 + inAmount);
					return 0;
				}
				void End() override { fMoves.push_back(-1); }
				std::vector<int32_t>& fMoves;
			};
			BeginTracking(std::make_unique<Recorder>(*fProbe, fMoves), inClick.fX);
			return;
		}
		VPlugIn::PaneMouseDown(inClick);
	}
	void PaneMouseHover(const VPoint& inPoint) override { VCursor::VSetCursor(inPoint.fX < 50 ? 13 : 0); }
	bool PaneKeyDown(uint32_t inKey, uint32_t) override
	{
		fKeys.push_back(inKey);
		return true;
	}
	std::unique_ptr<Probe> fProbe;
	std::unique_ptr<VEditBox> fBox;
	std::vector<int32_t> fMoves;
	std::vector<uint32_t> fKeys;
};

} // namespace

// The plug-in pane routes the form area's events: presses to the view under them in its own
// coordinates, the keys to the focused edit box first, a press elsewhere applying it; a drag
// tracks each movement until the release ends it, past the visible width asking to scroll;
// the cursor the views ask is the area's.
TEST(ToolkitViews, ThePlugInPaneRoutesTheAreasEventsToItsViews)
{
	Pane pane;
	const MacRect area { 100, 50, 200, 250 }; // top, left, bottom, right in the window
	pane.AreaMouseDown(area, int16_t(50 + 10 + 40), int16_t(100 + 10 + 5), 0, 1);
	EXPECT_EQ(pane.fProbe->fPresses, (std::vector<std::pair<int32_t, int32_t>>{ { 40, 5 } }));

	pane.AreaMouseDown(area, int16_t(50 + 10 + 5 + 2), int16_t(100 + 10 + 30 + 2), 0, 1);
	EXPECT_EQ(pane.GetFocus(), pane.fBox.get()) << "a press in the box gives it the keyboard";
	EXPECT_TRUE(pane.fBox->IsEditing());
	EXPECT_TRUE(pane.AreaKeyDown('7', 0));
	EXPECT_TRUE(pane.fKeys.empty()) << "the box took it";
	pane.AreaMouseDown(area, int16_t(50 + 150), int16_t(100 + 5), 0, 1);
	EXPECT_EQ(pane.GetFocus(), nullptr);
	EXPECT_EQ(pane.fProbe->fCommands, (std::vector<std::pair<int32_t, int32_t>>{ { 1000, 7 } })) << "the press elsewhere applied the box";
	EXPECT_TRUE(pane.AreaKeyDown(127, 0));
	EXPECT_EQ(pane.fKeys, std::vector<uint32_t>{ 127 }) << "no focus: the pane's";

	pane.AreaMouseDown(area, int16_t(50 + 100), int16_t(100 + 90), 0, 1);
	ASSERT_NE(pane.GetTracker(), nullptr);
	pane.AreaMouseMove(area, int16_t(50 + 110), 0);
	pane.AreaMouseMove(area, int16_t(50 + 230), 0);
	pane.AreaMouseMove(area, int16_t(50 + 232), 0);
	pane.AreaMouseMove(area, int16_t(50 + 233), 0);
	pane.AreaMouseMove(area, int16_t(50 - 31), 0);
	pane.AreaMouseMove(area, int16_t(50 - 32), 0);
	pane.AreaMouseMove(area, int16_t(50 - 33), 0);
	pane.AreaMouseUp(area, int16_t(50 + 30), 0);
	// Inside the 200 pixels no scroll; past them by up to 32 a line (16), by more a page (the
	// visible width); the same leftwards.
	EXPECT_EQ(pane.fMoves, (std::vector<int32_t>{ 10, 120, 1016, 2, 1016, 1, 1200, -264, 1000 - 16, -1, 1000 - 16, -1, 1000 - 200, 63, -1 }))
		<< "moves, the scrolls past the edges, the release";
	EXPECT_EQ(pane.GetTracker(), nullptr);

	EXPECT_EQ(pane.AreaMouseHover(area, int16_t(50 + 20), int16_t(105)), 13);
	EXPECT_EQ(pane.AreaMouseHover(area, int16_t(50 + 90), int16_t(105)), 0);
	EXPECT_EQ(pane.GetScreenPosition().fX, 50);
	EXPECT_EQ(pane.fProbe->GetScreenPosition().fX, 50 + 10);

	// A focused view that goes leaves no focus behind.
	pane.SetFocus(pane.fBox.get());
	pane.fBox.reset();
	EXPECT_EQ(pane.GetFocus(), nullptr);
}

// The wheel at a point of the area goes to the view under it, then to its parents in turn
// until one scrolls: a row of a scrolled view passes it on to the view; outside every view
// nothing scrolls.
TEST(ToolkitViews, ThePlugInPaneGivesTheWheelToTheViewUnderTheMouse)
{
	Pane pane;
	VScrolledView lines(pane.fProbe.get(), 100, 400);
	lines.SetBounds(0, 0, 100, 50);
	lines.SetWheelLine(12);
	Probe row(&lines);
	row.SetBounds(0, 0, 100, 20);
	const MacRect area { 100, 50, 200, 250 };
	EXPECT_TRUE(pane.AreaMouseWheel(area, int16_t(50 + 10 + 5), int16_t(100 + 10 + 5), 0, -3));
	EXPECT_EQ(lines.GetScrollY(), 36) << "the row passed it to the view it lies in";
	EXPECT_EQ(pane.fProbe->fInvalidated, 1) << "the view drawn again";
	EXPECT_FALSE(pane.AreaMouseWheel(area, int16_t(50 + 150), int16_t(100 + 80), 0, -3)) << "under no scrolled view";
	EXPECT_EQ(lines.GetScrollY(), 36);
}

// The window server's buttons: held while pressed, no longer once released.
TEST(ToolkitViews, TheMouseButtonIsDownWhileTheServerHoldsIt)
{
	ulmo::VWindowMgr& server = ulmo::VWindowMgr::Get();
	server.InjectMouseDown({ 5, 5 });
	EXPECT_TRUE(IsMouseButtonDown());
	server.InjectMouseUp({ 5, 5 });
	EXPECT_FALSE(IsMouseButtonDown());
}

// A key counts as held from its key down to its key up, whether it came as an event or was
// only noted (a character key whose text comes apart); typed text holds none. Keys without a
// counted Windows code, and Caps Lock turned on, hold nothing.
TEST(ToolkitViews, AKeyIsDownFromItsKeyDownToItsKeyUp)
{
	ulmo::VWindowMgr& server = ulmo::VWindowMgr::Get();
	server.Reset();
	struct Case {
		uint32_t fKey;
		int32_t fWindowsCode;
		bool fCounted;
	};
	const Case cases[] = {
		{ 'a', 65, true },
		{ 'Z', 90, true },
		{ '7', 55, true },
		{ ' ', 32, true },
		{ '\r', 13, true },
		{ '\t', 9, true },
		{ 8, 8, true },
		{ 27, 27, true },
		{ 127, 46, true },
		{ ulmo::kKeyLeftArrow, 37, true },
		{ ulmo::kKeyPageDown, 34, true },
		{ ulmo::kFirstFunctionKey, 112, true },
		{ ulmo::kFirstFunctionKey + 14, 126, true },
		{ ';', 0, false },
		{ '/', 0, false },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(WindowsKeyCodeOf(c.fKey), c.fWindowsCode) << c.fKey;
		server.InjectKey(c.fKey, 0, true);
		EXPECT_EQ(IsAnyKeyDown(), c.fCounted) << c.fKey;
		server.InjectKey(c.fKey, 0, true, true); // its repeat
		server.InjectKey(c.fKey, 0, false);
		EXPECT_FALSE(IsAnyKeyDown()) << c.fKey << " released";
	}

	// Two keys: held until both are up.
	server.NoteKeyState('x', true);
	server.InjectKey(ulmo::kKeyUpArrow, 0, true);
	server.InjectKey(ulmo::kKeyUpArrow, 0, false);
	EXPECT_TRUE(IsAnyKeyDown()) << "x still held";
	server.InjectText(ulmo::VString("xyz"));
	EXPECT_TRUE(IsAnyKeyDown()) << "typing x leaves the key held";
	server.NoteKeyState('x', false);
	EXPECT_FALSE(IsAnyKeyDown());

	// The modifiers: each key or mouse event's, or noted alone.
	server.InjectMouseDown({ 5, 5 }, ulmo::VMouseButton::kLeft, ulmo::kShiftKey);
	EXPECT_TRUE(IsAnyKeyDown()) << "Shift with the press";
	server.InjectMouseUp({ 5, 5 });
	EXPECT_FALSE(IsAnyKeyDown());
	for (const uint32_t modifier : { ulmo::kShiftKey, ulmo::kControlKey, ulmo::kAltKey, ulmo::kCommandKey }) {
		server.NoteHeldModifiers(modifier);
		EXPECT_TRUE(IsAnyKeyDown()) << modifier;
	}
	server.NoteHeldModifiers(ulmo::kCapsLockKey);
	EXPECT_FALSE(IsAnyKeyDown()) << "Caps Lock on is no key held";

	// The keyboard gone elsewhere holds nothing.
	server.NoteKeyState('q', true);
	server.NoteHeldModifiers(ulmo::kControlKey);
	server.ReleaseKeys();
	EXPECT_FALSE(IsAnyKeyDown());
	server.NoteKeyState('q', true);
	server.Reset();
	EXPECT_FALSE(IsAnyKeyDown()) << "the server's reset";
}

// The dock view lays its content out over the room it gives it; the plug-in pane is one.
TEST(ToolkitViews, ADockViewLaysItsContentOutOverItsRoom)
{
	VDockView dock;
	VView content(&dock);
	dock.LayoutContent(120, 80);
	EXPECT_EQ(content.GetWidth(), 0) << "no content set: nothing laid out";
	dock.SetPaneContent(&content);
	content.SetBounds(7, 9, 10, 10);
	dock.LayoutContent(120, 80);
	EXPECT_EQ(dock.GetPaneContent(), &content);
	EXPECT_EQ((std::vector<int32_t>{ content.GetLeft(), content.GetTop(), content.GetWidth(), content.GetHeight() }), (std::vector<int32_t>{ 0, 0, 120, 80 }));
}
