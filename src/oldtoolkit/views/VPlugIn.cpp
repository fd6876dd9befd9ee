/*
 * Connects form area objects to a tree of views laid out from (0, 0). The Area methods subtract
 * the area's top-left corner from the point and pass it to the matching Pane method; presses,
 * hovers, tips, wheel turns and context clicks first store the rectangle through TakeAreaRect, so
 * the view bounds are current. Once BeginTracking has set a dragger, mouse moves go to it instead
 * of PaneMouseDrag, until EndTracking. Its position, fTrackX, is kept in content coordinates, that
 * is, pane position plus scroll.
 */
#include "oldtoolkit/views/VPlugIn.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VPaneEvent.h"

#include <algorithm>
#include <cstdlib>

using ulmo::VGraphicContext;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VString;

namespace oldulmo {

void VDockView::LayoutContent(int32_t inWidth, int32_t inHeight)
{
	if (fContent)
		fContent->SetBounds(0, 0, inWidth, inHeight);
}

VPlugIn::VPlugIn() = default;

VPlugIn::~VPlugIn()
{
	// The dragger is destroyed here without its End being called, while the other members still
	// exist.
	fTracker.reset();
	fFocus = nullptr;
}

void VPlugIn::AttachToArea(VFormObject_Plugin& ioAreaObject, const VString& inName)
{
	// An area attached twice is listed once, so Invalidate asks it to redraw once. The name is
	// replaced on each call.
	if (std::find(fAreaObjects.begin(), fAreaObjects.end(), &ioAreaObject) == fAreaObjects.end())
		fAreaObjects.push_back(&ioAreaObject);
	fAreaName = inName;
	ioAreaObject.SetAreaHandler(this);
}

void VPlugIn::DetachFromAreas() { fAreaObjects.clear(); }

void VPlugIn::Invalidate()
{
	for (VFormObject_Plugin* area : fAreaObjects)
		area->InvalidateArea(nullptr, false);
}

VPoint VPlugIn::GetScreenPosition() const { return { double(fAreaRect.fLeft), double(fAreaRect.fTop) }; }

void VPlugIn::SetFocus(VView* inView)
{
	if (inView == fFocus)
		return;
	VView* previous = fFocus;
	// The new focus is stored before either view is notified, so code run by Deactivate already
	// finds it in fFocus.
	fFocus = inView;
	if (previous)
		previous->Deactivate();
	if (fFocus)
		fFocus->Activate();
}

void VPlugIn::ForgetView(VView& inView)
{
	// Walking up from the focus also catches a focused view nested inside inView. The pointer is
	// dropped without calling Deactivate, unlike in SetFocus.
	for (const VView* view = fFocus; view; view = view->GetParent())
		if (view == &inView) {
			fFocus = nullptr;
			break;
		}
}

void VPlugIn::BeginTracking(std::unique_ptr<VDragger> inDragger, int32_t inX)
{
	// An earlier drag is ended first, so its End still runs before the dragger is replaced.
	EndTracking();
	fTracker = std::move(inDragger);
	fTrackX = inX;
}

void VPlugIn::TrackTo(int32_t inX)
{
	if (!fTracker || inX == fTrackX)
		return;
	// Rows that shrink may scroll the content back: the mouse then lies further along it.
	const int32_t origin = GetContentScrollX();
	fTracker->Track(inX - fTrackX);
	// With inX 300 and a scroll that Track changes from 50 to 20, the pointer is now over content
	// position 270, and the next move is measured from there.
	fTrackX = inX + GetContentScrollX() - origin;
}

void VPlugIn::AutoScrollTo(int32_t inPaneX)
{
	if (!fTracker)
		return;
	// Past the edge by more than kAutoScrollPageDistance a page, else a line. The pointer stays
	// where it is on screen: the content under it moved by the scroll.
	const int32_t past = inPaneX > fVisibleWidth ? inPaneX - fVisibleWidth : inPaneX < 0 ? inPaneX : 0;
	if (past == 0)
		return;
	// The minimum of 1 keeps a page step from being zero when the visible width is.
	const int32_t step = std::abs(past) > kAutoScrollPageDistance ? std::max(1, fVisibleWidth) : kAutoScrollLine;
	fTrackX += fTracker->AutoScroll(past > 0 ? step : -step);
}

void VPlugIn::EndTracking()
{
	if (!fTracker)
		return;
	// The dragger is moved out before End runs, so a nested EndTracking finds none and cannot end
	// it twice.
	std::unique_ptr<VDragger> tracker = std::move(fTracker);
	tracker->End();
}

void VPlugIn::PaneMouseDown(const VMouseClick& inClick)
{
	// A press outside the focused view takes the focus back from it.
	if (fFocus) {
		const VView* hit = FindViewAt({ double(inClick.fX), double(inClick.fY) });
		if (hit != fFocus)
			SetFocus(nullptr);
	}
	// The view is looked up again because SetFocus may have run Deactivate since the first lookup.
	// A hit on the plug-in itself is not passed on, which would otherwise send the press back to
	// its own MouseDown.
	if (VView* hit = FindViewAt({ double(inClick.fX), double(inClick.fY) }); hit && hit != this) {
		const VPoint at = hit->GetPanePosition();
		// The view receives the press relative to itself: pane x 120 on a view at 100 arrives as
		// 20.
		VMouseClick local = inClick;
		local.fX -= int32_t(at.fX);
		local.fY -= int32_t(at.fY);
		// An edit box pressed takes the keyboard.
		if (dynamic_cast<VEditBox*>(hit))
			SetFocus(hit);
		(void)hit->MouseDown(local);
	}
}

void VPlugIn::TakeAreaRect(const MacRect& inArea)
{
	fAreaRect = inArea;
	SetBounds(0, 0, inArea.fRight - inArea.fLeft, inArea.fBottom - inArea.fTop);
	SetVisibleWidth(inArea.fRight - inArea.fLeft);
}

void VPlugIn::DrawArea(VGraphicContext& inContext, const MacRect& inArea)
{
	// Saving and restoring keeps the translation from leaking into whatever the caller draws next.
	inContext.SaveState();
	inContext.Translate(inArea.fLeft, inArea.fTop);
	Draw(inContext, VRect::FromSize(0, 0, inArea.fRight - inArea.fLeft, inArea.fBottom - inArea.fTop));
	inContext.RestoreState();
}

void VPlugIn::AreaMouseDown(const MacRect& inArea, int16_t inX, int16_t inY, uint32_t inModifiers, int32_t inClickCount)
{
	TakeAreaRect(inArea);
	VMouseClick click;
	click.fX = inX - inArea.fLeft;
	click.fY = inY - inArea.fTop;
	click.fShift = (inModifiers & ulmo::kShiftKey) != 0;
	// Control and Command both count as fControl.
	click.fControl = (inModifiers & (ulmo::kControlKey | ulmo::kCommandKey)) != 0;
	click.fClickCount = inClickCount;
	PaneMouseDown(click);
}

void VPlugIn::AreaMouseMove(const MacRect& inArea, int16_t inX, int16_t inY)
{
	const int32_t local = inX - inArea.fLeft;
	if (!fTracker) {
		PaneMouseDrag({ double(local), double(inY - inArea.fTop) });
		return;
	}
	// Tracking works in content coordinates: pane x 40 with a scroll of 200 is passed as 240.
	// AutoScrollTo takes the plain pane position, since it compares it with the visible width.
	TrackTo(local + GetContentScrollX());
	AutoScrollTo(local);
}

void VPlugIn::AreaMouseUp(const MacRect& inArea, int16_t inX, int16_t inY)
{
	const int32_t local = inX - inArea.fLeft;
	// The release point is tracked as a last move, without auto-scrolling. PaneMouseUp then runs
	// while the dragger is still set, and EndTracking comes last.
	if (fTracker)
		TrackTo(local + GetContentScrollX());
	else
		PaneMouseDrag({ double(local), double(inY - inArea.fTop) });
	PaneMouseUp();
	EndTracking();
}

bool VPlugIn::AreaKeyDown(uint32_t inKey, uint32_t inModifiers)
{
	// The focused view has first choice of the key; one it declines goes to the plug-in.
	if (fFocus && fFocus->KeyDown(inKey, inModifiers))
		return true;
	return PaneKeyDown(inKey, inModifiers);
}

bool VPlugIn::AreaContextClick(const MacRect& inArea, int16_t inX, int16_t inY)
{
	TakeAreaRect(inArea);
	return PaneContextClick({ double(inX - inArea.fLeft), double(inY - inArea.fTop) });
}

int32_t VPlugIn::AreaMouseHover(const MacRect& inArea, int16_t inX, int16_t inY)
{
	// A cursor asked for earlier is taken and discarded before the hover, so the result reflects
	// this hover.
	TakeAreaRect(inArea);
	(void)VCursor::TakeAskedCursor();
	PaneMouseHover({ double(inX - inArea.fLeft), double(inY - inArea.fTop) });
	return VCursor::TakeAskedCursor();
}

void VPlugIn::AreaMouseLeft() { PaneMouseLeft(); }

bool VPlugIn::AreaTipAt(const MacRect& inArea, int16_t inX, int16_t inY, VString& outText, MacRect& outRect)
{
	TakeAreaRect(inArea);
	VRect rect;
	if (!PaneTipAt({ double(inX - inArea.fLeft), double(inY - inArea.fTop) }, outText, rect))
		return false;
	// The tip's rectangle is moved back to the area's coordinates, in top, left, bottom, right
	// order. Without a tip outRect is left untouched.
	outRect = { int16_t(inArea.fTop + rect.fTop), int16_t(inArea.fLeft + rect.fLeft), int16_t(inArea.fTop + rect.fBottom), int16_t(inArea.fLeft + rect.fRight) };
	return true;
}

bool VPlugIn::PaneMouseWheel(const VPoint& inPoint, double inDeltaX, double inDeltaY)
{
	// The wheel is offered to the view under the point, then to each parent in turn, until one
	// accepts it.
	for (VView* view = FindViewAt(inPoint); view; view = view->GetParent())
		if (view->MouseWheel(inDeltaX, inDeltaY))
			return true;
	return false;
}

bool VPlugIn::AreaMouseWheel(const MacRect& inArea, int16_t inX, int16_t inY, double inDeltaX, double inDeltaY)
{
	TakeAreaRect(inArea);
	return PaneMouseWheel({ double(inX - inArea.fLeft), double(inY - inArea.fTop) }, inDeltaX, inDeltaY);
}

} // namespace oldulmo
