/*
 * Feeds a window's events to the form shown in it and paints the form back into the window. An
 * event is offered in turn to live resizing, the size grip, a window drag in progress and the
 * form's scroll bars; the first that takes it ends the search, and the rest goes to the entry
 * session as clicks, wheel turns and keys. Most paths end in DrawAfterEvent, which paints at once
 * or, while drawing is deferred, notes whether the next painting must be whole. The entry session
 * is borrowed by reference, so it must outlive the host.
 */
#include "forms/objects/VFormWindowHost.h"

#include "forms/context/VFormContext.h"
#include "forms/context/VFormScroller.h"
#include "forms/objects/IFormDropDownList.h"
#include "forms/objects/VFormObject_PopUpMenu.h"
#include "forms/entry/saisierec.h"

#include "runtime/windows/WindowLayer.h"

#include "platform/emulation/MacWindows.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VRegion.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <cmath>

using namespace ulmo;

namespace {

constexpr sLONG8 kDoubleClickMilliseconds = 500;
// Measured on each axis separately, so the second press may fall anywhere in a square around the
// first.
constexpr double kDoubleClickDistance = 4;
// The wheel delta of one notch.
constexpr double kWheelNotch = 120;

// The definitions form windows are made resizable with (a document with a grow box, and
// the resizable palette).
bool HasGrowBoxDefinition(int16_t inDefinitionCode) { return inDefinitionCode == kDocumentProc || inDefinitionCode == 8 || inDefinitionCode == 1990; }

} // namespace

VFormWindowHost::VFormWindowHost(saisierec& inEntry, VWindow* inWindow)
	: fEntry(inEntry)
	, fWindow(inWindow)
{
	// The session learns its window here, and the destructor takes it back.
	fEntry.SetWindow(inWindow);
	// An emulated window shows the grow box its definition gives.
	if (WindowPtr record = fWindow ? EmuGetWindowOfNativeHandle(fWindow->GetNativeHandle()) : nullptr)
		fWindow->SetGrowBox(HasGrowBoxDefinition(record->fDefinitionCode));
}

VFormWindowHost::~VFormWindowHost()
{
	// Cleared only while it is still this host's window: the session may have been given another
	// one since, and that must stay.
	if (fEntry.GetWindow() == fWindow)
		fEntry.SetWindow(nullptr);
}

void VFormWindowHost::PostPaneEvent(const VPaneEvent& inEvent)
{
	VFormContext* context = fEntry.GetFormContext();
	if (!fWindow || !context)
		return;
	switch (inEvent.fType) {
		case kSizeMoveBeginEvent:
		case kSizeMoveEndEvent:
		case kWindowResizeEvent:
			// Size events of other windows are ignored.
			if (inEvent.fWindow != fWindow->GetNativeHandle())
				return;
			if (inEvent.fType == kSizeMoveBeginEvent)
				fEntry.BeginLiveResize();
			else if (inEvent.fType == kSizeMoveEndEvent)
				fEntry.EndLiveResize();
			else
				(void)fEntry.ResizeWindowContent(int32_t(inEvent.fWhere.fX), int32_t(inEvent.fWhere.fY));
			DrawAfterEvent(false);
			return;
		default: break;
	}
	// Done before the grip is tested, so that a window just maximized has no grip left to catch
	// the press.
	UpdateSizeGrip();
	if (TrackSizeGrip(inEvent)) {
		DrawAfterEvent(false);
		return;
	}
	// A window drag takes the mouse until its button comes up.
	if (fEntry.IsMovingWindow() && (inEvent.fType == kMouseMovedEvent || inEvent.fType == kMouseUpEvent)) {
		(void)fEntry.TrackWindowDrag(inEvent.fWhere.fX, inEvent.fWhere.fY);
		// The last position is tracked before the drag ends, so the window stops where the button
		// came up.
		if (inEvent.fType == kMouseUpEvent)
			fEntry.EndWindowDrag();
		return;
	}
	const VPoint local = fWindow->GlobalToLocal(inEvent.fWhere);
	int16_t x = int16_t(std::floor(local.fX));
	int16_t y = int16_t(std::floor(local.fY));
	// From here x and y are the form's coordinates, while local stays in the window's; the scroll
	// bars and the context menu need the latter.
	context->ConvertPointFromWindow(x, y);
	// Null when no list is open or the listener is of another type. While it is set, the scroll
	// bars, mouse moves, wheel and right clicks do not reach the form.
	auto* popUp = dynamic_cast<IFormDropDownList*>(fEntry.GetDropDownListener());
	if (!popUp && TrackScroller(inEvent, local)) {
		DrawAfterEvent(true);
		return;
	}
	switch (inEvent.fType) {
		case kMouseDownEvent:
			if (inEvent.fButton == VMouseButton::kRight && !popUp && fWindow->GetContentRect().Contains(inEvent.fWhere)) {
				// A context click: the object under it takes the focus and shows its menu.
				VFormObject* hit = nullptr;
				// The loop does not stop at the first match: where objects overlap, the last one
				// in the list is taken.
				for (VFormObject* object : context->GetCurrentObjects())
					if (object->IsClickTarget() && object->HitTest(x, y))
						hit = object;
				fEntry.SetHandledMouseEvent(VMouseEvent{ { double(x), double(y) }, VMouseButton::kRight, inEvent.fModifiers, 1, inEvent.fWhere });
				// An object that cannot take the focus shows its menu straight away; one that can
				// must first get it, and if GotoObject refuses, no menu appears.
				if (hit && !hit->IsInactive() && (!hit->CanTakeFocus(1, -1, nullptr, true) || fEntry.GotoObject(hit, saisierec::kFocusByClick)))
					(void)hit->PopUpContextMenu(local);
				break;
			}
			if (inEvent.fButton != VMouseButton::kLeft)
				break;
			if (popUp) {
				popUp->PopUpClick(inEvent.fWhere);
				// A click in the open list must not count as the first half of a double click on
				// the form.
				fClickCount = 0;
				break;
			}
			// A count that comes with the event is used as it is. Otherwise presses are chained by
			// time and place: a second one 300 ms later and 3 units away makes 2, one after 600 ms
			// starts again at 1.
			if (inEvent.fClickCount > 0)
				fClickCount = inEvent.fClickCount;
			else if (inEvent.fTime - fLastClickTime <= kDoubleClickMilliseconds && std::fabs(inEvent.fWhere.fX - fLastClickAt.fX) <= kDoubleClickDistance
				&& std::fabs(inEvent.fWhere.fY - fLastClickAt.fY) <= kDoubleClickDistance)
				++fClickCount;
			else
				fClickCount = 1;
			fLastClickTime = inEvent.fTime;
			fLastClickAt = inEvent.fWhere;
			if (fWindow->GetContentRect().Contains(inEvent.fWhere)) {
				// The position and the event are recorded before MouseDown, so code run by the
				// click can already ask for them.
				fEntry.SetLastClickWhere(inEvent.fWhere);
				fEntry.SetHandledMouseEvent(VMouseEvent{ { double(x), double(y) }, VMouseButton::kLeft, inEvent.fModifiers, fClickCount, inEvent.fWhere });
				fEntry.MouseDown(x, y, inEvent.fModifiers, fClickCount);
			}
			break;
		case kMouseUpEvent:
			if (inEvent.fButton == VMouseButton::kLeft && !popUp)
				fEntry.MouseUp(x, y, inEvent.fModifiers);
			break;
		case kMouseMovedEvent:
			if (!popUp)
				fEntry.MouseMoved(x, y);
			break;
		case kWheelEvent:
			// The object under the mouse scrolls its own content by the notches (sideways with
			// Shift); elsewhere the form scrolls.
			if (!popUp) {
				// A delta of 120 is one notch, -240 is two the other way, and finer wheels give
				// fractions.
				const double notches = inEvent.fWheelDelta / kWheelNotch;
				const bool sideways = (inEvent.fModifiers & kShiftKey) != 0;
				bool taken = false;
				// Objects are asked in list order until one takes the turn; an object under the
				// mouse that declines leaves it to the next, and finally to the form.
				for (VFormObject* object : context->GetCurrentObjects())
					if (object->IsClickTarget() && object->HitTest(x, y) && object->MouseWheelAt(x, y, sideways ? notches : 0, sideways ? 0 : notches, false)) {
						taken = true;
						break;
					}
				if (!taken)
					fEntry.HandleWheel(x, y, notches, sideways);
			}
			break;
		case kKeyDownEvent:
			if (popUp && inEvent.fKey == 27)
				popUp->ClosePopUp();
			else
				fEntry.KeyDown(inEvent.fKey, inEvent.fModifiers);
			break;
		// An update is painted at once, even while other drawing is deferred.
		case kUpdateEvent: Redraw(false); return;
		default: break;
	}
	DrawAfterEvent(false);
}

// Returns true when the event belongs to the grip. The start point, content size and right edge
// are kept from the press, and each move is computed from them, so rounding does not add up over
// the drag.
bool VFormWindowHost::TrackSizeGrip(const VPaneEvent& inEvent)
{
	if (!fGripDrag) {
		VRect grip;
		if (inEvent.fType != kMouseDownEvent || inEvent.fButton != VMouseButton::kLeft || fEntry.GetDropDownListener() || !fWindow->GetSizeGripRect(grip)
			|| !grip.Contains(fWindow->GlobalToLocal(inEvent.fWhere)))
			return false;
		fGripDrag = true;
		fGripStart = inEvent.fWhere;
		fGripStartSize = { fWindow->GetContentRect().GetWidth(), fWindow->GetContentRect().GetHeight() };
		fGripStartRight = fWindow->GetFrame().fRight;
		fEntry.BeginLiveResize();
		return true;
	}
	// Other events, such as keys and updates, answer false and go on to the form during the drag.
	if (inEvent.fType != kMouseMovedEvent && inEvent.fType != kMouseUpEvent)
		return inEvent.fType == kMouseDownEvent; // the press in progress takes no other click
	// A window laid out right to left has its grip at the bottom left: it grows leftwards, its
	// right edge staying.
	const bool leftwards = VWindowMgr::IsWindowLayoutRTL(fWindow);
	// With a content width of 400, a move of 30 to the right gives 430, or 370 when the grip is at
	// the left.
	const double moved = std::floor(inEvent.fWhere.fX) - std::floor(fGripStart.fX);
	const double width = fGripStartSize.fX + (leftwards ? -moved : moved);
	const double height = fGripStartSize.fY + std::floor(inEvent.fWhere.fY) - std::floor(fGripStart.fY);
	(void)fEntry.ResizeWindowContent(int32_t(std::max(1.0, width)), int32_t(std::max(1.0, height)));
	// The resize may have moved the right edge, so the frame is shifted back without changing its
	// width: 100 to 530 with a starting right edge of 500 becomes 70 to 500.
	if (const VRect frame = fWindow->GetFrame(); leftwards && frame.fRight != fGripStartRight)
		fWindow->SetFrame({ frame.fLeft + fGripStartRight - frame.fRight, frame.fTop, fGripStartRight, frame.fBottom });
	// The release also sets the size above, and only then ends the live resize.
	if (inEvent.fType == kMouseUpEvent) {
		fGripDrag = false;
		fEntry.EndLiveResize();
	}
	return true;
}

// Works in window coordinates, not in the form's scrolled ones. True means the event must not
// reach the objects behind the bar.
bool VFormWindowHost::TrackScroller(const VPaneEvent& inEvent, const VPoint& inLocal)
{
	VFormScroller* scroller = fEntry.GetFormContext() ? fEntry.GetFormContext()->GetScroller() : nullptr;
	if (!scroller)
		return false;
	const int16_t x = int16_t(std::floor(inLocal.fX));
	const int16_t y = int16_t(std::floor(inLocal.fY));
	switch (inEvent.fType) {
		case kMouseDownEvent: {
			bool vertical = false;
			if (inEvent.fButton != VMouseButton::kLeft || !scroller->HitTest(x, y, vertical))
				return false;
			// A press in a bar is the bar's, taken or not.
			if (!fEntry.MayTakeInput(true, true) || !scroller->HandleMouseDown(x, y))
				return true;
			// The press is the bar's: an object tracking the mouse lets it go.
			fEntry.SetMouseTracker(nullptr);
			fClickCount = 0;
			return true;
		}
		case kMouseMovedEvent: return scroller->HandleMouseMoved(x, y);
		case kMouseUpEvent:
			if (!scroller->HandleMouseUp(x, y))
				return false;
			fEntry.SetMouseTracker(nullptr);
			return true;
		default: return false;
	}
}

void VFormWindowHost::DrawAfterEvent(bool inWhole)
{
	// While deferred, only the demand for a whole painting needs remembering; Redraw asks the
	// window and the session for the rest when it runs.
	if (!fDeferredDrawing) {
		Redraw(inWhole);
		return;
	}
	fWholePending = fWholePending || inWhole;
}

void VFormWindowHost::UpdateSizeGrip()
{
	if (!fWindow)
		return;
	// Maximizing takes the grip away and restoring gives it back. fGripHidden records that the
	// grip was removed here, so a window that never had one does not gain it.
	const bool maximized = IsWindowMaximized(fWindow);
	if (maximized && fWindow->HasGrowBox()) {
		fWindow->SetGrowBox(false);
		fGripHidden = true;
	} else if (!maximized && fGripHidden) {
		fWindow->SetGrowBox(true);
		fGripHidden = false;
	}
}

void VFormWindowHost::Redraw(bool inForce)
{
	// A suspended form leaves the window to the form that took it.
	if (!fWindow || fEntry.IsSuspended())
		return;
	UpdateSizeGrip();
	// A change of the form redraws it whole; else only what the window waits for.
	VRegion region = fWindow->GetInvalidRegion();
	const bool whole = inForce || fWholePending || fEntry.NeedsRedraw();
	fWholePending = false;
	if (whole)
		region = VRegion(VRect::FromSize(0, 0, fWindow->GetContentRect().GetWidth(), fWindow->GetContentRect().GetHeight()));
	if (region.IsEmpty())
		return;
	{
		// The block destroys the drawing context before the window is validated and presented.
		std::unique_ptr<VImageGraphicContext> context = fWindow->NewContentContext();
		fEntry.Draw(context.get(), region);
	}
	fWindow->ValidateAll();
	// Asked after ValidateAll, which would otherwise wipe out the new request along with the old
	// region.
	if (fEntry.TakeRedrawAfterUpdate())
		fWindow->InvalidateContent();
	fWindow->Present();
}
