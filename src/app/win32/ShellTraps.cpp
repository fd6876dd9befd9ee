/*
 * Puts its own window and cursor routines into the emulation's trap table and does the real work
 * through the routines it displaced. InstallShellTraps saves each table entry in HeldTraps before
 * replacing it, and RemoveShellTraps puts it back. A creation computes the window's level, finds
 * its place with FindLevelPosition, makes the record hidden, gives it a state and only then shows,
 * orders and activates it. The other traps read that state to learn a window's level and process.
 * The shared flags have no lock, so all calls belong on one task.
 */
#include "app/win32/ShellTraps.h"

#include "app/scheduler/VQzScheduler.h"
#include "app/windows/WindowPlacement.h"
#include "platform/emulation/MacResources.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzWindowManager.h"
#include "runtime/windows/WindowLayer.h"

using namespace ulmo;

namespace {

// The record kind of the library's own windows, which the traps leave to it.
constexpr int16_t kLibraryWindowKind = 26;
// The record kind of floating and plain windows once made.
constexpr int16_t kFloatingRecordKind = 14;
// Windows parked further left stay hidden.
constexpr double kParkedLeft = -5000;
// How far below the toolbar a window is moved: its height less this.
constexpr double kToolbarOverlap = 10;

// The routines are the table entries saved at installation and are null at other times, which is
// how Own tells the two cases apart. The remaining fields carry state from one trap to another or
// from a setter to the next creation.
struct HeldTraps {
	bool fInstalled = false;
	NewWindowRoutine fNewWindow = nullptr;
	NewWindowRoutine fNewCWindow = nullptr;
	WindowRoutine fCloseWindow = nullptr;
	WindowRoutine fShowWindow = nullptr;
	WindowRoutine fHideWindow = nullptr;
	WindowRoutine fSelectWindow = nullptr;
	FrontWindowRoutine fFrontWindow = nullptr;
	SetCursorRoutine fSetCursor = nullptr;
	bool fCreating = false; // a creation is under way
	int fNesting = 0; // inside the library's creation or a disposal
	sLONG fNextKind = 0;
	bool fPlacedMark = false;
};

HeldTraps& Held()
{
	static HeldTraps sHeld;
	return sHeld;
}

// The routine while installed; the one the table runs otherwise.
template <typename Routine>
Routine Own(Routine inHeld, int16_t inTrap)
{
	// While installed, the table holds the replacement, so calling through it from inside a trap
	// would recurse without end; the held routine avoids that.
	return inHeld ? inHeld : reinterpret_cast<Routine>(EmuGetTrapAddress(inTrap, kToolTrapKind));
}

void OwnShow(WindowPtr inWindow) { Own(Held().fShowWindow, kShowWindowTrapNumber)(inWindow); }
void OwnHide(WindowPtr inWindow) { Own(Held().fHideWindow, kHideWindowTrapNumber)(inWindow); }
void OwnSelect(WindowPtr inWindow) { Own(Held().fSelectWindow, kSelectWindowTrapNumber)(inWindow); }
void OwnClose(WindowPtr inWindow) { Own(Held().fCloseWindow, kCloseWindowTrapNumber)(inWindow); }

// kInFrontOfAllWindows is a marker passed in place of a record and must not be dereferenced.
bool IsRecord(WindowPtr inWindow) { return inWindow && inWindow != kInFrontOfAllWindows; }

// Numbers of 0 or less and processes that are not found count as not ending, so windows made
// outside a process can still be shown.
bool IsProcessEndingNow(sLONG inProcess)
{
	if (inProcess <= 0)
		return false;
	VRefPtr<VQzTask> process(FindProcessByNumber(inProcess), false);
	return process && process->HasRequest(kProcessAbortRequest);
}

// The level of a record's window, 0 without a state.
sLONG LevelOf(WindowPtr inWindow)
{
	VWindow* window = MakeWindowFromMacWindow(inWindow);
	return window && VQzWindowManager::GetApplicationManager() && VQzWindowManager::GetApplicationManager()->GetWindowState(window) ? GetWindowKind(window) : 0;
}

// Null both for the last record and for one that is not in the list.
WindowPtr RecordBehind(WindowPtr inWindow)
{
	for (WindowPtr record = EmuGetFirstWindow(); record; record = record->fNextWindow) {
		if (record == inWindow)
			return record->fNextWindow;
	}
	return nullptr;
}

// Whether the record lies directly behind the other.
bool IsDirectlyBehind(WindowPtr inWindow, WindowPtr inOther) { return IsRecord(inOther) && RecordBehind(inOther) == inWindow; }

WindowPtr FirstVisible()
{
	for (WindowPtr record = EmuGetFirstWindow(); record; record = record->fNextWindow) {
		if (record->fVisible)
			return record;
	}
	return nullptr;
}

// The frame's content origin in MDI mode (0, 0 otherwise).
VPoint ClientOrigin()
{
	const VRect origin = MainFrameRectToGlobal(VRect{ 0, 0, 0, 0 });
	return { origin.fLeft, origin.fTop };
}

// The common part of both creation routines.
WindowPtr CreateWindowThroughTrap(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon, bool inColour)
{
	HeldTraps& held = Held();
	held.fCreating = true;
	VRect bounds = inBounds;
	// The mark serves one creation: it is taken and cleared here even when no toolbar would have
	// moved the window.
	const bool placed = held.fPlacedMark;
	held.fPlacedMark = false;
	const double toolbarHeight = GetToolbarWindowHeight();
	// A window whose top would lie under the toolbar is moved down. With a toolbar height of 40, a
	// client origin at 0 and a top of 20, the offset is 40 - 10 = 30 and the new top is 50.
	if (!placed && toolbarHeight > 0 && toolbarHeight > bounds.fTop - ClientOrigin().fY)
		bounds = bounds.Offset(0, toolbarHeight - kToolbarOverlap);
	NewWindowRoutine create = inColour ? Own(held.fNewCWindow, kNewCWindowTrapNumber) : Own(held.fNewWindow, kNewWindowTrapNumber);
	int16_t definition = inDefinitionCode;
	// Definition 32 is replaced before the level is computed, and its kind is set in the shared
	// field because the activation test at the end reads it there.
	if (definition == 32) {
		definition = kAltDialogBoxProc;
		held.fNextKind = kNeverActiveWindowKind;
	}
	const sLONG level = ComputeWindowKind(definition, held.fNextKind);
	WindowPtr position = FindLevelPosition(inBehind, level);
	// A process being aborted still gets its record, but the window is neither shown nor
	// activated.
	const sLONG current = CurrentProcessNumber.load();
	const bool mayShow = !IsProcessEndingNow(current);
	const bool floating = EmuGetOption(kEmuOptionFloatingWindows) != 0;

	// While the count is above zero, a hide that comes back through HideWindowTrap goes straight
	// to the emulation, without touching other windows or the active one.
	++held.fNesting;
	// The record is made hidden whatever inVisible says, so that it has its final bounds, process
	// and level before it appears.
	WindowPtr record = create(bounds, inTitle, false, definition, position, inGoAwayFlag, inRefCon);
	--held.fNesting;
	if (record) {
		VWindow* window = MakeWindowFromMacWindow(record);
		MoveWindow(window, bounds.fLeft, bounds.fTop, false);
		CreateWindowState(window, current, level);
		if (inVisible && mayShow)
			OwnShow(record);
		// The emulation may have put the record elsewhere than asked. It is moved only when it is
		// not yet in its place, which spares needless reordering.
		if (position == kInFrontOfAllWindows) {
			if (record != FirstVisible())
				BringEmulatedWindowToFront(window);
		} else if (IsRecord(position) && !IsDirectlyBehind(record, position)) {
			SendWindowBehind(window, MakeWindowFromMacWindow(position));
		}
		if (floating || inRefCon == -1111)
			record->fWindowKind = kFloatingRecordKind;
	}
	// Cleared after each creation, so the floating option applies to one window; its value was
	// read before the create call.
	EmuSetOption(kEmuOptionFloatingWindows, 0);
	// fCreating is still set during this check, so a FrontWindowTrap call from it gets the first
	// visible record, whichever process owns it.
	CheckFrontWindowNow();
	held.fCreating = false;
	// The test uses the caller's inBehind, not the computed position: a window asked for in front
	// is activated even when a higher level keeps it further back.
	if (record && inVisible && mayShow && inBehind == kInFrontOfAllWindows && held.fNextKind != kNeverActiveWindowKind)
		ActivateWindow(MakeWindowFromMacWindow(record), false);
	return record;
}

// The table's routines have no colour argument, so each of the two creation traps needs an adapter
// that supplies it.
WindowPtr NewWindowReplacement(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon)
{
	return NewWindowTrap(inBounds, inTitle, inVisible, inDefinitionCode, inBehind, inGoAwayFlag, inRefCon, false);
}

WindowPtr NewCWindowReplacement(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon)
{
	return NewWindowTrap(inBounds, inTitle, inVisible, inDefinitionCode, inBehind, inGoAwayFlag, inRefCon, true);
}

// The old entry must be read before the new one is set, or the held routine would be the
// replacement itself. Sharing one Routine type makes the compiler check that both have the same
// signature, which the table's untyped pointers cannot do.
template <typename Routine>
bool Route(Routine& outHeld, Routine inReplacement, int16_t inTrap)
{
	outHeld = reinterpret_cast<Routine>(EmuGetTrapAddress(inTrap, kToolTrapKind));
	return EmuSetTrapAddress(reinterpret_cast<void*>(inReplacement), inTrap, kToolTrapKind);
}

// Clearing the held routine sends Own back to the table, which from here on has the emulation's
// entry again.
template <typename Routine>
void Restore(Routine& ioHeld, int16_t inTrap)
{
	EmuSetTrapAddress(reinterpret_cast<void*>(ioHeld), inTrap, kToolTrapKind);
	ioHeld = nullptr;
}

} // namespace

bool InstallShellTraps()
{
	HeldTraps& held = Held();
	// Routing a second time would save the replacements as the held routines, and each would then
	// call itself.
	if (held.fInstalled)
		return true;
	bool answer = Route(held.fShowWindow, &ShowWindowTrap, kShowWindowTrapNumber);
	// Route stands left of && so that it runs even after an earlier one has failed.
	answer = Route(held.fHideWindow, &HideWindowTrap, kHideWindowTrapNumber) && answer;
	answer = Route(held.fNewCWindow, &NewCWindowReplacement, kNewCWindowTrapNumber) && answer;
	answer = Route(held.fSetCursor, &SetCursorTrap, kSetCursorTrapNumber) && answer;
	answer = Route(held.fNewWindow, &NewWindowReplacement, kNewWindowTrapNumber) && answer;
	answer = Route(held.fCloseWindow, &CloseWindowTrap, kCloseWindowTrapNumber) && answer;
	answer = Route(held.fFrontWindow, &FrontWindowTrap, kFrontWindowTrapNumber) && answer;
	answer = Route(held.fSelectWindow, &SelectWindowTrap, kSelectWindowTrapNumber) && answer;
	// Set even when a route failed, so that RemoveShellTraps still restores the entries that were
	// replaced.
	held.fInstalled = true;
	return answer;
}

void RemoveShellTraps()
{
	HeldTraps& held = Held();
	if (!held.fInstalled)
		return;
	Restore(held.fCloseWindow, kCloseWindowTrapNumber);
	Restore(held.fFrontWindow, kFrontWindowTrapNumber);
	Restore(held.fNewWindow, kNewWindowTrapNumber);
	Restore(held.fShowWindow, kShowWindowTrapNumber);
	Restore(held.fHideWindow, kHideWindowTrapNumber);
	Restore(held.fSelectWindow, kSelectWindowTrapNumber);
	Restore(held.fNewCWindow, kNewCWindowTrapNumber);
	Restore(held.fSetCursor, kSetCursorTrapNumber);
	held.fInstalled = false;
}

bool AreShellTrapsInstalled() { return Held().fInstalled; }

// A creation does not clear this kind, unlike the placed mark: it stays in force until it is set
// again.
void SetNextWindowKind(sLONG inKind) { Held().fNextKind = inKind; }

sLONG GetNextWindowKind() { return Held().fNextKind; }

void SetPlacedWindowMark() { Held().fPlacedMark = true; }

WindowPtr NewWindowTrap(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon, bool inColour)
{
	return CreateWindowThroughTrap(inBounds, inTitle, inVisible, inDefinitionCode, inBehind, inGoAwayFlag, inRefCon, inColour);
}

void CloseWindowTrap(WindowPtr inWindow)
{
	if (!IsRecord(inWindow))
		return;
	HeldTraps& held = Held();
	++held.fNesting;
	// No other process runs while the window is half disposed of.
	VQzScheduler* scheduler = VQzScheduler::Get();
	if (scheduler)
		scheduler->HoldProcessSwitching(-1, false);
	// Looked up before the disposal, since the record must not be read after OwnClose.
	VWindow* window = MakeWindowFromMacWindow(inWindow);
	if (inWindow->fWindowKind != kLibraryWindowKind && window && GetWindowKind(window) == kNeverActiveWindowKind && IsNativeWindowActive(window)) {
		// A never-active window that had the focus hands it to the modal dialog in front.
		VWindow* front = GetFrontManagedWindow(false);
		if (front && front != window && GetWindowKind(front) == kModalWindowKind)
			VWindowMgr::Get().SetFocusWindow(front);
	}
	// The window's state is dropped while the window still exists; after OwnClose neither the
	// window nor the record is used.
	ForgetWindow(window);
	OwnClose(inWindow);
	--held.fNesting;
	// The hold is released only on the scheduler that took it, in case the current one changed
	// during the disposal.
	if (scheduler && scheduler == VQzScheduler::Get())
		scheduler->HoldProcessSwitching(-1, true);
	// Runs last, once the window is gone and both the nesting and the hold have ended.
	UpdateActiveWindow(true);
}

void ShowWindowTrap(WindowPtr inWindow)
{
	if (!IsRecord(inWindow))
		return;
	if (inWindow->fWindowKind == kLibraryWindowKind) {
		OwnShow(inWindow);
		return;
	}
	VWindow* window = MakeWindowFromMacWindow(inWindow);
	if (!window)
		return;
	const sLONG process = GetMacWindowProcess(inWindow);
	const double left = GetWindowContentRectGlobal(window).fLeft;
	// The mark goes even when the window is not shown below, because its process is ending or it
	// is parked: a left edge of -6000 stays hidden, one of -5000 is shown.
	SetWindowHiddenMark(window, false);
	if (!IsProcessEndingNow(process) && left >= kParkedLeft) {
		OwnShow(inWindow);
		CheckFrontWindowNow();
	}
}

void HideWindowTrap(WindowPtr inWindow)
{
	if (!IsRecord(inWindow))
		return;
	HeldTraps& held = Held();
	// Part of a creation or disposal, whose own code updates the front and active windows when it
	// is done.
	if (held.fNesting != 0) {
		OwnHide(inWindow);
		return;
	}
	if (inWindow->fWindowKind != kLibraryWindowKind) {
		VWindow* window = MakeWindowFromMacWindow(inWindow);
		if (window && window == GetFrontDocumentLikeWindow() && (window->GetStyle() & kWindowPopupStyle)) {
			// A pop-up's place goes to the pop-up behind it.
			const std::vector<VWindow*>& order = VWindowMgr::Get().GetWindows();
			// Only the first visible window after this one counts: a pop-up is brought forward,
			// anything else ends the search with no change. The break also matters because the
			// list is held by reference and bringing a window forward can reorder it.
			bool passed = false;
			for (VWindow* other : order) {
				if (other == window) {
					passed = true;
				} else if (passed && other->IsVisible()) {
					if (other->GetStyle() & kWindowPopupStyle)
						BringWindowToFront(other);
					break;
				}
			}
		}
	}
	OwnHide(inWindow);
	UpdateActiveWindow(true);
}

void SelectWindowTrap(WindowPtr inWindow)
{
	if (!IsRecord(inWindow))
		return;
	VWindow* window = MakeWindowFromMacWindow(inWindow);
	if (!window || !window->IsVisible() || window == GetToolbarWindow())
		return;
	if (inWindow->fWindowKind == kLibraryWindowKind) {
		OwnSelect(inWindow);
		return;
	}
	if (HasWindowHiddenMark(window))
		return;
	sLONG level = LevelOf(inWindow);
	// A window without a state is ordered as a document window.
	if (level == 0)
		level = kDocumentWindowKind;
	// The search passes over records of level 0, so a window without a state can come out as its
	// own position; the test below then leaves it where it is.
	WindowPtr position = FindLevelPosition(kInFrontOfAllWindows, level);
	if (position == kInFrontOfAllWindows) {
		OwnSelect(inWindow);
	} else if (IsRecord(position) && position != inWindow && !IsDirectlyBehind(inWindow, position)) {
		SendWindowBehind(window, MakeWindowFromMacWindow(position));
		InvalidateWindowContent(window);
	}
	// A floating window comes forward without becoming the active window.
	if (level != kFloatingWindowKind)
		ActivateWindow(window, false);
	CheckFrontWindowNow();
}

// Skips visible pop-ups that belong to other processes, so a process does not take another's
// pop-up for its front window. Outside a process (current 0 or less) nothing is skipped, and
// during a creation the first visible record is returned as it is.
WindowPtr FrontWindowTrap()
{
	HeldTraps& held = Held();
	WindowPtr front = Own(held.fFrontWindow, kFrontWindowTrapNumber)();
	while (front && !front->fVisible)
		front = front->fNextWindow;
	if (held.fCreating)
		return front;
	const sLONG current = CurrentProcessNumber.load();
	for (WindowPtr record = front; record; record = record->fNextWindow) {
		if (!record->fVisible)
			continue;
		VWindow* window = MakeWindowFromMacWindow(record);
		if (!(window && TestWindowPopupFlags(window) && current > 0 && GetMacWindowProcess(record) != current))
			return record;
	}
	// Only pop-ups of other processes are visible, so the frontmost of them is the answer; null
	// when nothing is visible.
	return front;
}

// A process may change the cursor only while the deciding window is its own. That is the floating
// window under the mouse, else the front plain window; with no deciding window the change goes
// through.
void SetCursorTrap(int32_t inCursor)
{
	SetCursorRoutine set = Own(Held().fSetCursor, kSetCursorTrapNumber);
	VWindowMgr& server = VWindowMgr::Get();
	WindowPtr deciding = nullptr;
	VWindow* under = server.FindWindowByHit(server.GetMouseLocation());
	if (WindowPtr record = GetMacWindowOfWindow(under); record && LevelOf(record) == kFloatingWindowKind)
		deciding = record;
	else
		deciding = FindFrontPlainWindow();
	if (!deciding || GetMacWindowProcess(deciding) == CurrentProcessNumber.load())
		set(inCursor);
}

// Walks the list from front to back past the records of higher levels and those without a state.
// With levels 5, 3, 3, 1 for A, B, C, D and a new level of 3, asking for the front gives A, asking
// for C gives C, and asking for D gives C, because D's level is too low to go behind.
WindowPtr FindLevelPosition(WindowPtr inBehind, sLONG inLevel)
{
	if (!inBehind)
		return nullptr;
	WindowPtr previous = nullptr;
	bool passedBehind = false;
	WindowPtr record = EmuGetFirstWindow();
	for (; record; record = record->fNextWindow) {
		const sLONG kind = LevelOf(record);
		if (kind == 0 || kind > inLevel) {
			if (record == inBehind)
				passedBehind = true;
			previous = record;
			continue;
		}
		break;
	}
	if (!record)
		return inBehind == kInFrontOfAllWindows ? kInFrontOfAllWindows : nullptr;
	// The requested place lies ahead of this level's first window, or the level has no window yet,
	// so the new one goes to the front of its level. With nothing passed over, that is the front
	// of the list.
	if (inBehind == kInFrontOfAllWindows || passedBehind || LevelOf(record) < inLevel)
		return previous ? previous : kInFrontOfAllWindows;
	// The same level with the requested window still ahead: it is the place, unless a lower
	// level comes first.
	for (; record; record = record->fNextWindow) {
		const sLONG kind = LevelOf(record);
		if (kind != 0 && kind < inLevel)
			return previous;
		if (record == inBehind)
			return record;
		previous = record;
	}
	return nullptr;
}

WindowPtr FindFrontPlainWindow()
{
	for (WindowPtr record = EmuGetFirstWindow(); record; record = record->fNextWindow) {
		if (!record->fVisible)
			continue;
		VWindow* window = MakeWindowFromMacWindow(record);
		if (window && !TestWindowPopupFlags(window) && !IsToolbarWindow(window))
			return record;
	}
	return FirstVisible();
}

// Also -1 for a window without a state and while there is no window manager, so such a window
// matches no numbered process.
sLONG GetMacWindowProcess(WindowPtr inWindow)
{
	VWindow* window = IsRecord(inWindow) ? MakeWindowFromMacWindow(inWindow) : nullptr;
	VQzWindowManager* manager = VQzWindowManager::GetApplicationManager();
	VQzWindowState* state = window && manager ? manager->GetWindowState(window) : nullptr;
	return state ? state->GetProcess() : -1;
}
