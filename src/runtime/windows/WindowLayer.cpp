/*
 * Answers which window is in front, active, pressed or exclusive, and routes events, cursors and
 * activation accordingly. Searches walk the server's windows front to back and ask the manager for
 * each one's state, so a window without a state is passed over. The pressed and exclusive windows
 * and the last mouse-up time are kept here, while activation belongs to the manager, whose tracked
 * window follows the exclusive one. Without a manager the searches give null and activation does
 * nothing. Closing is only requested, by an event posted to the owning process.
 */
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/ModelessFormSeams.h"

#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayerInternal.h"
#include "runtime/windows/WindowSeams.h"
#include "runtime/windows/WindowStandIns.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace ulmo;
using windowlayer::Manager;

std::atomic<sLONG> EventOwnerProcess{ -1 };

namespace {

VRefPtr<VWindow> sPressed;
VRefPtr<VWindow> sExclusive;
// Starts at 0, so before the first recorded mouse-up no event with a time of 0 or more counts as
// old.
sLONG8 sLastMouseUpTime = 0;

bool IsDocumentKind(sLONG inKind) { return inKind == kDocumentWindowKind || inKind == kModalWindowKind; }

bool IsDocumentLikeKind(sLONG inKind)
{
	return IsDocumentKind(inKind) || inKind == kDocumentLikeWindowKind || inKind == kActivatableDocumentLikeWindowKind;
}

// Shared walk of the front-window searches: the first visible window that has a state and that
// inAccept takes. The state is tested first, so inAccept can use its reference freely.
template <class Predicate>
VWindow* FrontManaged(Predicate inAccept)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return nullptr;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		VQzWindowState* state = manager->GetWindowState(window);
		if (state && inAccept(window, *state))
			return window;
	}
	return nullptr;
}

} // namespace

sLONG GetWindowProcess(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow ? manager->GetWindowProcessIfAlive(inWindow) : -1;
}

VWindow* GetPressedWindow() { return sPressed.Get(); }

void SetPressedWindow(VWindow* inWindow) { sPressed.Set(inWindow); }

void ClearPressedWindow() { sPressed = nullptr; }

VWindow* GetExclusiveWindow() { return sExclusive.Get(); }

// Changes the exclusive window here and in the manager together; setting only one would let mouse
// routing and activation disagree. Null clears both.
void SetExclusiveWindow(VWindow* inWindow)
{
	sExclusive.Set(inWindow);
	// The manager's tracked window: only it counts as active and can be activated.
	if (VQzWindowManager* manager = Manager())
		manager->SetTrackedWindow(inWindow);
}

bool IsExclusiveWindow(const VWindow* inWindow) { return inWindow && sExclusive == inWindow; }

void PostCloseToWindow(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	// 0 stands for no manager, no window and no reference alike, so past the return below the
	// manager is known to exist.
	sLONG reference = manager && inWindow ? manager->GetReferenceOfWindow(inWindow) : 0;
	if (reference == 0)
		return;
	// The event names its target by reference number and not by pointer, and goes to the process
	// that the reference gives. The window is still open when this returns.
	VQzEvent event;
	event.fKind = sLONG(kCommandEventKind);
	event.fCommand = kCloseWindowCommand;
	event.fWindowRef = reference;
	event.fProcess = manager->GetProcessOfReference(reference);
	ProcessEventsSlot().Get().PostEventToProcess(event.fProcess, event);
}

void CloseExclusiveWindow()
{
	if (sExclusive)
		PostCloseToWindow(sExclusive.Get());
}

void CloseExclusiveWindowUnless(const VWindow* inWindow)
{
	if (sExclusive && sExclusive != inWindow)
		PostCloseToWindow(sExclusive.Get());
}

// The window is recorded as pressed even when the answer is false, so the mouse-up still finds it.
bool TrackPressedWindow(VWindow* inWindow, sLONG8 inEventTime)
{
	SetPressedWindow(inWindow);
	if (sExclusive && sExclusive != inWindow)
		return false;
	// With a last mouse-up at 1000, a press stamped 900 is already over and gives false; one
	// stamped 1000 passes if the left button is still down.
	return inEventTime >= sLastMouseUpTime && VWindowMgr::Get().IsButtonDown(VMouseButton::kLeft);
}

void SetLastMouseUpTime(sLONG8 inEventTime) { sLastMouseUpTime = inEventTime; }

namespace {

// Cursor numbers of the language and the server's cursors; any other number shows 26.
struct CursorRow {
	int32_t fNumber;
	sLONG fCursor;
};
constexpr sLONG kUnlistedCursor = 26;
// Several numbers may share a cursor, but each number is listed once, so the order of rows does
// not matter: 4, 259 and 260 all give 4, while 0 is not listed and gives 26.
constexpr CursorRow kCursorRows[] = {
	{ 355, 0 }, { 1303, 0 },
	{ 1, 1 }, { 256, 1 },
	{ 2, 2 }, { 552, 2 }, { 1302, 2 },
	{ 4, 4 }, { 259, 4 }, { 260, 4 },
	{ 1300, 5 }, { 9000, 5 },
	{ 300, 6 }, { 1304, 6 }, { 9001, 6 }, { 9002, 6 },
	{ 9003, 8 }, { 9008, 8 },
	{ 9004, 9 }, { 9009, 9 },
	{ 9005, 10 },
	{ 9006, 11 },
	{ 9021, 13 },
	{ 351, 14 },
	{ 500, 15 }, { 9010, 15 },
	{ 352, 16 }, { 9011, 16 },
	{ 555, 18 }, { 803, 18 }, { 1301, 18 }, { 9013, 18 },
	{ 556, 19 }, { 9014, 19 },
	{ 550, 20 }, { 9015, 20 },
	{ 602, 21 }, { 9016, 21 },
	{ 9017, 22 },
	{ 9018, 23 },
	{ 9019, 24 },
	{ 9020, 25 },
	{ 560, 27 },
	{ 559, 28 },
	{ 502, 29 },
	{ 305, 30 },
	{ 804, 31 },
	{ 601, 32 },
};

} // namespace

sLONG CursorOfNumber(int32_t inNumber)
{
	const auto row = std::find_if(std::begin(kCursorRows), std::end(kCursorRows), [inNumber](const CursorRow& inRow) { return inRow.fNumber == inNumber; });
	return row != std::end(kCursorRows) ? row->fCursor : kUnlistedCursor;
}

void SetCursorOverWindow(sLONG inCursor, const VWindow* inWindow)
{
	VWindowMgr& server = VWindowMgr::Get();
	if (server.IsInBackground())
		return;
	VWindow* under = server.FindWindowByHit(server.GetMouseLocation());
	// A null inWindow skips this test, and the windows under the mouse and in front decide alone.
	if (inWindow && under && under != inWindow && IsWindowActive(under))
		return; // over another, active window
	const sLONG current = CurrentProcessNumber.load();
	// A floating window answers for itself: its owner may set the cursor whatever document is in
	// front, and another process may not, even if its own document is the front one.
	if (under && GetWindowKind(under) == kFloatingWindowKind) {
		if (GetWindowProcess(under) == current)
			server.SetCursor(inCursor);
		return;
	}
	VWindow* front = GetFrontDocumentWindow();
	// Elsewhere the front document's process decides; with no document window in front, whoever
	// calls may set the cursor.
	if (!front || GetWindowProcess(front) == current)
		server.SetCursor(inCursor);
}

// Drops what events still hold of a window by comparing pointers only.
void ForgetWindowForEvents(const VWindow* inWindow)
{
	if (inWindow && sExclusive == inWindow)
		SetExclusiveWindow(nullptr);
	// Clearing the exclusive window above has already cleared the tracked one; this covers a
	// window the manager tracks without it being exclusive here.
	if (VQzWindowManager* manager = Manager(); manager && inWindow && manager->GetTrackedWindow() == inWindow)
		manager->SetTrackedWindow(nullptr);
	if (inWindow && sPressed == inWindow)
		ClearPressedWindow();
}

// Pop-up style windows (lists shown over a form) are never the front window of a search.
VWindow* GetFrontManagedWindow(bool inWithToolbars)
{
	return FrontManaged([&](VWindow* inWindow, const VQzWindowState& inState) { return (inWithToolbars || inState.GetLevel() != kToolbarWindowKind) && (inWindow->GetStyle() & kWindowPopupStyle) == 0; });
}

VWindow* FindToolbarWindow(bool inVisibleOnly)
{
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if ((!inVisibleOnly || window->IsVisible()) && GetWindowStateOfWindow(window) && GetWindowKind(window) == kToolbarWindowKind)
			return window;
	return nullptr;
}

VWindow* GetFrontDocumentWindow()
{
	return FrontManaged([](VWindow* inWindow, const VQzWindowState& inState) { return IsDocumentKind(inState.GetLevel()) && (inWindow->GetStyle() & kWindowPopupStyle) == 0; });
}

VWindow* GetFrontDocumentLikeWindow()
{
	return FrontManaged([](VWindow* inWindow, const VQzWindowState& inState) { return IsDocumentLikeKind(inState.GetLevel()) && (inWindow->GetStyle() & kWindowPopupStyle) == 0; });
}

sLONG GetFrontWindowKind(VWindow** outWindow)
{
	VWindow* window = GetFrontDocumentLikeWindow();
	if (outWindow)
		*outWindow = window;
	return window ? GetWindowKind(window) : kDocumentWindowKind;
}

// The result tells whether any window has the focus, not whether a managed one was found: focus in
// a window nobody knows gives true with outWindow null.
bool GetFocusedManagedWindow(VWindow*& outWindow)
{
	outWindow = nullptr;
	VWindow* focused = VWindowMgr::Get().GetFocusWindow();
	// A pop-up's owner is named by its parent property when set (lists shown over a form
	// are top-level windows of their own).
	size_t steps = VWindowMgr::Get().GetWindows().size();
	for (VWindow* window = focused; window && steps-- > 0;) {
		if (GetMacWindowOfWindow(window) || windowlayer::StateOf(window)) {
			outWindow = window;
			break;
		}
		VWindow* owner = (window->GetStyle() & kWindowPopupStyle) ? window->GetWindowProperty(kPopupParentProperty) : nullptr;
		window = owner ? owner : window->GetParent();
	}
	return focused != nullptr;
}

VWindow* GetFocusedManagedWindow()
{
	VWindow* window = nullptr;
	GetFocusedManagedWindow(window);
	return window;
}

bool IsWindowActive(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow && manager->IsActive(inWindow);
}

bool IsWindowActivatable(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	return manager && inWindow && manager->IsActivatable(inWindow);
}

bool IsNativeWindowActive(const VWindow* inWindow) { return inWindow && VWindowMgr::Get().GetFocusWindow() == inWindow; }

void SetWindowActivatable(VWindow* inWindow, bool inActivatable)
{
	VQzWindowManager* manager = Manager();
	if (!manager || !inWindow)
		return;
	// The manager re-chooses from the keyboard focus: a window that may no longer be active
	// gives it up first, so that another one is chosen.
	VWindowMgr& server = VWindowMgr::Get();
	// Focus in a descendant counts as focus in the window. This must come before SetActivatable,
	// which makes the new choice.
	if (!inActivatable && manager->IsActive(inWindow) && server.GetFocusWindow() && (server.GetFocusWindow() == inWindow || server.GetFocusWindow()->IsDescendantOf(inWindow)))
		server.SetFocusWindow(nullptr);
	manager->SetActivatable(inWindow, inActivatable);
}

VWindow* GetActiveManagedWindow()
{
	VQzWindowManager* manager = Manager();
	return manager ? manager->GetActiveWindow() : nullptr;
}

void UpdateActiveWindow(bool inRestricted)
{
	if (VQzWindowManager* manager = Manager()) {
		// Read before the manager chooses, since afterwards the window losing activation could no
		// longer be told to the MDI step.
		VWindow* before = manager->GetActiveWindow();
		manager->ActivateFrontWindow(inRestricted);
		windowlayer::FollowMDIActivation(before, manager->GetActiveWindow());
	}
}

// Refuses a window whose owning process is ending. The MDI step follows only a successful
// activation, so a refused one leaves the MDI children alone.
bool ActivateWindow(VWindow* inWindow, bool inImmediate)
{
	VQzWindowManager* manager = Manager();
	if (!manager || windowlayer::IsOwnerEnding(inWindow))
		return false;
	VWindow* before = manager->GetActiveWindow();
	if (!manager->TryActivateWindow(inWindow, inImmediate))
		return false;
	windowlayer::FollowMDIActivation(before, manager->GetActiveWindow());
	return true;
}

bool IsWindowNotBehindModal(const VWindow* inWindow)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return true;
	// The debugger is never held back by a dialog.
	if (GetWindowKindCode(inWindow) == kDebuggerKindCode)
		return true;
	for (VWindowListIterator iterator(VWindowListIterator::kVisibleOnly | VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		// Tested before the level, so a modal window is not held back by itself, only by another
		// modal window in front of it. A window the walk does not meet, such as a hidden one, gets
		// false as soon as any visible modal window exists.
		if (window == inWindow)
			return true;
		if (manager->GetWindowLevel(window) == kModalWindowLevel)
			return false;
	}
	return true;
}

bool DispatchEventToDialogDelegate(const VQzEvent& inEvent)
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return false;
	VWindow* window = nullptr;
	// A reference takes precedence over the kind of event: a stale one leaves the window null and
	// ends the dispatch, with no fallback to the window under the mouse or in focus.
	if (inEvent.fWindowRef != 0) {
		VQzWindowState* state = manager->GetWindowStateOfReference(inEvent.fWindowRef);
		window = state ? state->GetWindow() : nullptr;
	} else if (inEvent.IsMouse())
		window = VWindowMgr::Get().FindWindowByHit(inEvent.fInput.fWhere);
	else if (inEvent.IsKey())
		window = GetFocusedManagedWindow();
	else if (inEvent.fCode == kWindowCloseCode && inEvent.fInput.fWindow != 0)
		window = VWindowMgr::Get().GetWindowByHandle(inEvent.fInput.fWindow); // its close box
	if (!window)
		return false;
	VQzFormRecord* form = manager->GetFormContext(window);
	// The form's delegate is asked first; the dialog record handler sees the event only when there
	// is no form or its delegate did not take it.
	return (form && form->HandleDialogEvent(inEvent)) || ModelessFormsSlot().Get().HandleDialogRecordEvent(window, inEvent);
}

void RefreshProcessWindows()
{
	VQzWindowManager* manager = Manager();
	if (!manager)
		return;
	RefreshBoundWindows();
	const sLONG process = CurrentProcessNumber.load();
	// Collected first: a delegate's step may open or close windows.
	std::vector<VRefPtr<VQzFormRecord>> dialogs;
	// Hidden windows are walked too, so a dialog of this process gets its step even while it is
	// not visible. Records without a dialog and those of other processes are left out.
	for (VWindowListIterator iterator(VWindowListIterator::kWithChildren); VWindow* window = iterator.Current(); iterator.Next()) {
		VQzWindowState* state = manager->GetWindowState(window);
		VQzFormRecord* form = state ? state->GetFormContext() : nullptr;
		if (form && form->fDialog && state->GetProcess() == process)
			dialogs.emplace_back(form);
	}
	// The list holds references, so a record whose window an earlier step closed can still be
	// stepped here.
	for (const VRefPtr<VQzFormRecord>& form : dialogs)
		form->StepDialog();
	ModelessFormsSlot().Get().StepProcessDialogRecords();
}
