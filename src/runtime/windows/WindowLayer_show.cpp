// The window layer: showing, hiding, selecting, order and size, through the emulated window
// when the window has one, else on the server directly.

#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/ModelessFormSeams.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowLayerInternal.h"
#include "runtime/windows/WindowStandIns.h"

#include <cmath>
#include <vector>

using namespace ulmo;
using namespace windowlayer;

namespace {

void CountChange()
{
	if (VQzWindowManager* manager = Manager())
		manager->CountWindowChange();
}

// Showing a window, or selecting it with inShow, takes back an earlier hidden mark; a window
// without a state has none to clear.
void ClearHiddenMark(VWindow* inWindow)
{
	if (VQzWindowState* state = StateOf(inWindow))
		state->SetHiddenMark(false);
}

void ShowEmulated(VWindow* inWindow, bool inVisible)
{
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow))
		inVisible ? MacShowWindow(record) : MacHideWindow(record);
	else
		VWindowMgr::Get().ShowWindow(inWindow, inVisible);
}

// An emulated window leaves order and focus to the emulation. On the server the order changes even
// for a hidden window, but focus goes only to a visible one.
void SelectEmulated(VWindow* inWindow)
{
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow)) {
		MacSelectWindow(record);
	} else {
		VWindowMgr::Get().BringToFront(inWindow);
		if (inWindow->IsVisible())
			VWindowMgr::Get().SetFocusWindow(inWindow);
	}
}

// The null test comes first, so the server is asked only about a real pointer. The functions below
// that take a window start with this test and do nothing when it fails.
bool IsLiveWindow(const VWindow* inWindow) { return inWindow && VWindowMgr::Get().IsWindow(inWindow); }

} // namespace

void ShowWindow(VWindow* inWindow)
{
	if (!IsLiveWindow(inWindow))
		return;
	ClearHiddenMark(inWindow);
	// While the owner is ending the window stays as it is, yet the mark above is cleared and the
	// change below is counted all the same.
	if (!IsOwnerEnding(inWindow))
		ShowEmulated(inWindow, true);
	CountChange();
}

// Tracking is ended even when the window is already hidden; the hiding and its count happen only
// on a real change from visible to hidden.
void HideWindow(VWindow* inWindow)
{
	if (!IsLiveWindow(inWindow))
		return;
	// Mouse tracking in its form ends: no tracked object any more.
	if (VQzFormRecord* form = GetWindowFormRecord(inWindow))
		++form->fEndTrackingCount;
	if (inWindow->IsVisible()) {
		ShowEmulated(inWindow, false);
		CountChange();
	}
}

void HideWindowAndUpdate(VWindow* inWindow)
{
	HideWindow(inWindow);
	// Runs even when HideWindow found nothing to hide.
	UpdateActiveWindow(true);
}

void CloseWindow(VWindow* inWindow)
{
	if (!IsLiveWindow(inWindow))
		return;
	// Going through HideWindow first ends the form's mouse tracking and counts the change while
	// the window still exists.
	if (inWindow->IsVisible())
		HideWindow(inWindow);
	// Holds a reference across the closing, because ForgetWindow and DialogWindowClosed still use
	// the pointer afterwards.
	VRefPtr<VWindow> keep(inWindow);
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow))
		MacDisposeWindow(record);
	else
		VWindowMgr::Get().CloseWindow(inWindow);
	// What the emulation's close-window trap does: the state goes with the window.
	ForgetWindow(inWindow);
	ModelessFormsSlot().Get().DialogWindowClosed(inWindow);
}

void ShowAndSelectWindow(VWindow* inWindow)
{
	if (!IsLiveWindow(inWindow))
		return;
	ClearHiddenMark(inWindow);
	// Unlike ShowWindow, this leaves before the count when the owner is ending.
	if (IsOwnerEnding(inWindow))
		return;
	ShowEmulated(inWindow, true);
	SelectEmulated(inWindow);
	CountChange();
	if (ActivatesOnSelect(inWindow))
		ActivateWindow(inWindow, false);
}

void SelectWindow(VWindow* inWindow, bool inShow)
{
	if (!IsLiveWindow(inWindow))
		return;
	// A plain selection leaves the hidden mark alone; only a request to show overrides it.
	if (inShow)
		ClearHiddenMark(inWindow);
	// A hidden window is not selected unless it may also be shown.
	if ((!inWindow->IsVisible() && !inShow) || IsOwnerEnding(inWindow))
		return;
	if (inShow && !inWindow->IsVisible()) {
		ShowEmulated(inWindow, true);
		CountChange();
	}
	SelectEmulated(inWindow);
	if (ActivatesOnSelect(inWindow))
		ActivateWindow(inWindow, false);
}

void BringWindowToFront(VWindow* inWindow)
{
	if (!IsLiveWindow(inWindow) || !inWindow->IsVisible() || IsOwnerEnding(inWindow))
		return;
	SelectEmulated(inWindow);
	if (ActivatesOnSelect(inWindow))
		ActivateWindow(inWindow, false);
}

// Changes the order only: no visibility test, no focus and no activation, so it also works on a
// hidden window.
void BringEmulatedWindowToFront(VWindow* inWindow)
{
	if (!IsLiveWindow(inWindow))
		return;
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow))
		MacBringToFront(record);
	else
		VWindowMgr::Get().BringToFront(inWindow);
}

void SendWindowBehind(VWindow* inWindow, VWindow* inOther)
{
	if (!IsLiveWindow(inWindow))
		return;
	WindowRecord* record = GetMacWindowOfWindow(inWindow);
	WindowRecord* other = GetMacWindowOfWindow(inOther);
	// The emulation can order only windows that both have records, or one window against none. If
	// just one of the two has a record, the server orders them.
	if (record && (other || !inOther))
		MacSendBehind(record, other);
	else
		VWindowMgr::Get().SendBehind(inWindow, inOther);
}

void MoveWindow(VWindow* inWindow, double inX, double inY, bool inBringToFront)
{
	if (!IsLiveWindow(inWindow) || !std::isfinite(inX) || !std::isfinite(inY))
		return;
	// A copy, not a reference, since the offset of the inner windows is measured against it after
	// the move.
	const VRect before = inWindow->GetContentRect();
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow)) {
		MacMoveWindow(record, inX, inY, inBringToFront);
	} else {
		// The position is that of the content, so the frame shifts by the same distance: with the
		// frame's left at 92 and the content's at 100, moving to 150 shifts both by 50, and the
		// frame starts at 142.
		inWindow->SetFrame(inWindow->GetFrame().Offset(inX - before.fLeft, inY - before.fTop));
		if (inBringToFront)
			VWindowMgr::Get().BringToFront(inWindow);
	}
	// The windows inside it (the MDI frame's children, a document's sheets) keep their places
	// in it.
	const double dx = inWindow->GetContentRect().fLeft - before.fLeft, dy = inWindow->GetContentRect().fTop - before.fTop;
	if (dx == 0 && dy == 0)
		return;
	// Walks a copy of the server's list, so a change to that list during the loop cannot upset the
	// iteration.
	for (VWindow* window : std::vector<VWindow*>(VWindowMgr::Get().GetWindows())) {
		if (window == inWindow || !window->IsDescendantOf(inWindow))
			continue;
		windowlayer::OffsetMaximizedState(window, dx, dy);
		window->SetFrame(window->GetFrame().Offset(dx, dy));
	}
}

void ResizeWindow(VWindow* inWindow, double inWidth, double inHeight, bool inUpdate)
{
	// Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
	if (!IsLiveWindow(inWindow) || !(inWidth > 0) || !(inHeight > 0) || !std::isfinite(inWidth) || !std::isfinite(inHeight))
		return;
	if (WindowRecord* record = GetMacWindowOfWindow(inWindow)) {
		MacSizeWindow(record, inWidth, inHeight, inUpdate);
		return;
	}
	const VRect& frame = inWindow->GetFrame();
	const VRect& content = inWindow->GetContentRect();
	// The size is that of the content, so the borders are kept and the top left corner stays: a
	// frame from 0 to 316 around a content 300 wide, resized to 400, ends at 316 + 400 - 300 =
	// 416.
	inWindow->SetFrame({ frame.fLeft, frame.fTop, frame.fRight + inWidth - content.GetWidth(), frame.fBottom + inHeight - content.GetHeight() });
}
