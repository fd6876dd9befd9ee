/*
 * Keeps a table of window records keyed by native handle and carries out Toolbox calls on the
 * server windows those records hold. The public calls that create, show, hide, select, dispose or
 * find a front window, or set the cursor, go through a trap table that runs either an installed
 * replacement or the Own routine here. Front-to-back order belongs to the server, so the links
 * between records are rebuilt on request and go stale once the order changes. A parent set
 * beforehand serves a single creation, and the region saved when an update begins is what its end
 * validates.
 */
#include "platform/emulation/MacWindows.h"

#include "platform/emulation/MacResources.h"

#include "platform/panes/VWindow.h"

#include <map>

using namespace ulmo;

namespace {

// The server's layers of document, floating and modal windows (the window manager reads the
// same numbers back as window levels).
constexpr sLONG kDocumentLayer = 2;
constexpr sLONG kFloatingLayer = 3;
constexpr sLONG kModalLayer = 4;

// The map holds plain pointers: a record is allocated by OwnNewCWindow and freed by
// OwnMacDisposeWindow, which also removes its entry.
struct EmulatedWindows {
	std::map<uintptr_t, WindowPtr> fByHandle;
	VRefPtr<VWindow> fNextParent;
};

EmulatedWindows& Windows()
{
	static EmulatedWindows sWindows;
	return sWindows;
}

// Integer division ignores the low four bits, so a base code and its 15 variants match: 1984 to
// 1999 give 124, 720 to 735 give 45.
bool IsFloatingCode(int16_t inCode) { return inCode / 16 == 124 || inCode / 16 == 45; }

// Frame insets of a definition code: left, top (title bar), right, bottom.
VRect FrameInsets(int16_t inCode, bool inFloating)
{
	// Tested before the floating case, so these codes stay frameless even while the floating
	// option is set, although LayerOf still puts them in the floating layer then.
	if (inCode == kPlainWindowProc || inCode == kPlainDialogBoxProc || inCode == kToolbarWindowProc)
		return {};
	if (inFloating || IsFloatingCode(inCode))
		return { 1, 16, 1, 1 };
	if (inCode == kDialogBoxProc || inCode == kAltDialogBoxProc)
		return { 2, 2, 2, 2 };
	return { 1, 22, 1, 1 };
}

sLONG LayerOf(int16_t inCode, bool inFloating)
{
	if (inFloating || IsFloatingCode(inCode))
		return kFloatingLayer;
	if (inCode == kDialogBoxProc || inCode == kMovableDialogBoxProc)
		return kModalLayer;
	return kDocumentLayer;
}

bool IsLive(WindowPtr inWindow)
{
	// kInFrontOfAllWindows is not an address and must be ruled out before the record is read.
	// Asking the server last makes a record count as dead once its window has gone, even though
	// the record still exists.
	return inWindow && inWindow != kInFrontOfAllWindows && inWindow->fWindow && VWindowMgr::Get().IsWindow(inWindow->fWindow.Get());
}

} // namespace

// The emulation's own routines, which the traps run unless replaced.
static WindowPtr OwnNewCWindow(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon);
static void OwnMacShowWindow(WindowPtr inWindow);
static void OwnMacHideWindow(WindowPtr inWindow);
static void OwnMacSelectWindow(WindowPtr inWindow);
static void OwnMacDisposeWindow(WindowPtr inWindow);

WindowPtr EmuGetWindowOfNativeHandle(uintptr_t inHandle)
{
	auto& byHandle = Windows().fByHandle;
	auto found = byHandle.find(inHandle);
	return found != byHandle.end() && IsLive(found->second) ? found->second : nullptr;
}

uintptr_t EmuGetNativeHandleOfWindow(WindowPtr inWindow) { return IsLive(inWindow) ? inWindow->fWindow->GetNativeHandle() : 0; }

WindowPtr EmuGetFirstWindow()
{
	WindowPtr first = nullptr;
	WindowPtr last = nullptr;
	// Server windows without a record are passed over, so the links join only emulated windows.
	for (VWindow* window : VWindowMgr::Get().GetWindows()) {
		WindowPtr record = EmuGetWindowOfNativeHandle(window->GetNativeHandle());
		if (!record)
			continue;
		record->fVisible = window->IsVisible();
		(last ? last->fNextWindow : first) = record;
		last = record;
	}
	// The last record may still carry a link from an earlier order, which would make a walk run on
	// or loop.
	if (last)
		last->fNextWindow = nullptr;
	return first;
}

void EmuSetNextWindowParent(VWindow* inParent) { Windows().fNextParent = VRefPtr<VWindow>(inParent); }

static WindowPtr OwnNewCWindow(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon)
{
	// Taken before the early returns, so a creation that fails still uses up the parent and cannot
	// leave it to a later window.
	VRefPtr<VWindow> parent = std::move(Windows().fNextParent);
	Windows().fNextParent = VRefPtr<VWindow>();
	if (inBounds.IsEmpty())
		return nullptr;
	bool floating = EmuGetOption(kEmuOptionFloatingWindows) != 0;
	VRect insets = FrameInsets(inDefinitionCode, floating);
	// Grows the content outwards by the insets: a document with content (100, 100, 300, 200) gets
	// the frame (99, 78, 301, 201).
	VRect frame{ inBounds.fLeft - insets.fLeft, inBounds.fTop - insets.fTop, inBounds.fRight + insets.fRight, inBounds.fBottom + insets.fBottom };
	VWindowMgr& server = VWindowMgr::Get();
	VWindow* window = server.NewWindow(frame, inBounds, LayerOf(inDefinitionCode, floating), parent.Get());
	if (!window)
		return nullptr;
	window->SetTitle(inTitle);
	if (inDefinitionCode == kDocumentProc || inDefinitionCode == kNoGrowDocumentProc)
		window->SetStyle(window->GetStyle() | kWindowCollapsibleLook);
	if (inGoAwayFlag)
		window->SetStyle(window->GetStyle() | kWindowCloseBoxLook);
	auto* record = new WindowRecord;
	record->fDefinitionCode = inDefinitionCode;
	record->fRefCon = inRefCon;
	record->fWindowKind = (inDefinitionCode == kDialogBoxProc || inDefinitionCode == kMovableDialogBoxProc) ? kDialogWindowKind : kUserWindowKind;
	record->fGoAwayFlag = inGoAwayFlag;
	// Records the option alone: a window made with kFloatingProc while the option is off has false
	// here.
	record->fCreatedFloating = floating;
	record->fPortRect = { 0, 0, inBounds.GetWidth(), inBounds.GetHeight() };
	record->fWindow = VRefPtr<VWindow>(window);
	Windows().fByHandle[window->GetNativeHandle()] = record;
	// Null and kInFrontOfAllWindows both fail this test, so the window stays where the server
	// placed it.
	if (IsLive(inBehind))
		MacSendBehind(record, inBehind);
	// Calls the emulation's routine directly, so a replaced show trap does not run during
	// creation.
	if (inVisible)
		OwnMacShowWindow(record);
	return record;
}

static void OwnMacShowWindow(WindowPtr inWindow)
{
	if (!IsLive(inWindow))
		return;
	VWindowMgr::Get().ShowWindow(inWindow->fWindow.Get(), true);
	inWindow->fVisible = 1;
}

static void OwnMacHideWindow(WindowPtr inWindow)
{
	if (!IsLive(inWindow))
		return;
	VWindowMgr::Get().ShowWindow(inWindow->fWindow.Get(), false);
	inWindow->fVisible = 0;
	inWindow->fHilited = 0;
}

static void OwnMacSelectWindow(WindowPtr inWindow)
{
	if (!IsLive(inWindow))
		return;
	VWindowMgr& server = VWindowMgr::Get();
	server.BringToFront(inWindow->fWindow.Get());
	// Walks the whole table rather than the list, so at most one record stays highlighted.
	for (auto& [handle, record] : Windows().fByHandle)
		record->fHilited = record == inWindow;
	// A hidden window is brought forward and highlighted but does not get the focus.
	if (inWindow->fWindow->IsVisible())
		server.SetFocusWindow(inWindow->fWindow.Get());
}

void MacBringToFront(WindowPtr inWindow)
{
	if (IsLive(inWindow))
		VWindowMgr::Get().BringToFront(inWindow->fWindow.Get());
}

void MacSendBehind(WindowPtr inWindow, WindowPtr inBehind)
{
	if (!IsLive(inWindow) || inWindow == inBehind)
		return;
	VWindowMgr::Get().SendBehind(inWindow->fWindow.Get(), IsLive(inBehind) ? inBehind->fWindow.Get() : nullptr);
}

void MacMoveWindow(WindowPtr inWindow, double inLeft, double inTop, bool inFront)
{
	if (!IsLive(inWindow))
		return;
	VWindow* window = inWindow->fWindow.Get();
	const VRect& content = window->GetContentRect();
	// Shifts the whole frame by the distance the content has to travel, which keeps the size:
	// content at (100, 122) sent to (150, 200) offsets the frame by (50, 78).
	window->SetFrame(window->GetFrame().Offset(inLeft - content.fLeft, inTop - content.fTop));
	if (inFront)
		MacSelectWindow(inWindow);
}

void MacSizeWindow(WindowPtr inWindow, double inWidth, double inHeight, bool inUpdate)
{
	// Written as a negated comparison so that NaN is refused along with zero and negative sizes.
	if (!IsLive(inWindow) || !(inWidth > 0) || !(inHeight > 0))
		return;
	VWindow* window = inWindow->fWindow.Get();
	const VRect& frame = window->GetFrame();
	const VRect& content = window->GetContentRect();
	// A copy taken before the resize, since the areas already waiting to be redrawn must survive
	// the clearing below.
	VRegion before = window->GetInvalidRegion();
	window->SetFrame({ frame.fLeft, frame.fTop, frame.fRight + inWidth - content.GetWidth(), frame.fBottom + inHeight - content.GetHeight() });
	if (!inUpdate) {
		window->ValidateAll();
		window->Invalidate(before);
	}
	inWindow->fPortRect = { 0, 0, inWidth, inHeight };
}

namespace {

// The region an update began with, per window, validated at its end.
std::map<WindowPtr, VRegion>& UpdatesInProgress()
{
	static std::map<WindowPtr, VRegion> sUpdates;
	return sUpdates;
}

} // namespace

static void OwnMacDisposeWindow(WindowPtr inWindow)
{
	// Does not ask IsLive: a record whose server window has already gone must still be unlisted
	// and freed.
	if (!inWindow || inWindow == kInFrontOfAllWindows)
		return;
	auto& byHandle = Windows().fByHandle;
	// Searches by record, so no handle is needed from a window that may be closed.
	for (auto it = byHandle.begin(); it != byHandle.end(); ++it) {
		if (it->second == inWindow) {
			byHandle.erase(it);
			break;
		}
	}
	// The key is an address that a later record may reuse; a leftover entry would hand that record
	// a foreign update region.
	UpdatesInProgress().erase(inWindow);
	if (inWindow->fWindow)
		VWindowMgr::Get().CloseWindow(inWindow->fWindow.Get());
	delete inWindow;
}

void EmuDisposeAllWindows()
{
	auto& byHandle = Windows().fByHandle;
	// Disposal erases the entry, which ends the loop and invalidates iterators, so the first entry
	// is fetched afresh. Replaced dispose traps are bypassed.
	while (!byHandle.empty())
		OwnMacDisposeWindow(byHandle.begin()->second);
}

int16_t MacGetWindowDefinitionCode(WindowPtr inWindow) { return IsLive(inWindow) ? inWindow->fDefinitionCode : 0; }


void MacBeginUpdate(WindowPtr inWindow)
{
	// Beginning again before the end replaces the saved region.
	if (IsLive(inWindow))
		UpdatesInProgress()[inWindow] = inWindow->fWindow->GetInvalidRegion();
}

void MacEndUpdate(WindowPtr inWindow)
{
	auto& updates = UpdatesInProgress();
	auto found = updates.find(inWindow);
	if (found == updates.end())
		return;
	if (IsLive(inWindow)) {
		// Only the saved region is validated, so an area outside it that was invalidated during
		// the update stays pending.
		inWindow->fWindow->Validate(found->second);
		inWindow->fWindow->Present();
	}
	updates.erase(found);
}

VRegion MacGetUpdateRegion(WindowPtr inWindow) { return IsLive(inWindow) ? inWindow->fWindow->GetInvalidRegion() : VRegion(); }

void MacInvalidateRegion(WindowPtr inWindow, const VRegion& inRegion)
{
	if (IsLive(inWindow))
		inWindow->fWindow->Invalidate(inRegion);
}

namespace {

WindowPtr OwnMacFrontWindow()
{
	// Fetching the first record also refreshes fVisible from the server, so the test below sees
	// the current state.
	for (WindowPtr record = EmuGetFirstWindow(); record; record = record->fNextWindow) {
		if (record->fVisible)
			return record;
	}
	return nullptr;
}

void OwnMacSetCursor(int32_t inCursor) { VWindowMgr::Get().SetCursor(inCursor); }

struct TrapEntry {
	int16_t fTrap;
	void* fOwn;
	void* fRoutine;
};

TrapEntry* FindTrap(int16_t inTrap, int16_t inKind)
{
	// NewWindow and NewCWindow share a routine but have separate entries, so replacing one leaves
	// the other alone.
	static TrapEntry sTraps[] = {
		{ kNewWindowTrapNumber, reinterpret_cast<void*>(&OwnNewCWindow), nullptr },
		{ kNewCWindowTrapNumber, reinterpret_cast<void*>(&OwnNewCWindow), nullptr },
		{ kCloseWindowTrapNumber, reinterpret_cast<void*>(&OwnMacDisposeWindow), nullptr },
		{ kShowWindowTrapNumber, reinterpret_cast<void*>(&OwnMacShowWindow), nullptr },
		{ kHideWindowTrapNumber, reinterpret_cast<void*>(&OwnMacHideWindow), nullptr },
		{ kSelectWindowTrapNumber, reinterpret_cast<void*>(&OwnMacSelectWindow), nullptr },
		{ kFrontWindowTrapNumber, reinterpret_cast<void*>(&OwnMacFrontWindow), nullptr },
		{ kSetCursorTrapNumber, reinterpret_cast<void*>(&OwnMacSetCursor), nullptr },
	};
	if (inKind != kToolTrapKind)
		return nullptr;
	for (TrapEntry& entry : sTraps) {
		if (entry.fTrap == inTrap)
			return &entry;
	}
	return nullptr;
}

// The compiler cannot check the cast: Routine must be the exact type of the trap's function, and
// the trap must be in the table, or the caller would call through null.
template <typename Routine>
Routine TrapRoutine(int16_t inTrap)
{
	return reinterpret_cast<Routine>(EmuGetTrapAddress(inTrap, kToolTrapKind));
}

} // namespace

void* EmuGetTrapAddress(int16_t inTrap, int16_t inKind)
{
	TrapEntry* entry = FindTrap(inTrap, inKind);
	return entry ? (entry->fRoutine ? entry->fRoutine : entry->fOwn) : nullptr;
}

bool EmuSetTrapAddress(void* inRoutine, int16_t inTrap, int16_t inKind)
{
	TrapEntry* entry = FindTrap(inTrap, inKind);
	if (!entry)
		return false;
	// Putting back the address fetched earlier therefore resets the entry just as null does.
	entry->fRoutine = inRoutine == entry->fOwn ? nullptr : inRoutine;
	return true;
}

WindowPtr NewWindow(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon)
{
	return TrapRoutine<NewWindowRoutine>(kNewWindowTrapNumber)(inBounds, inTitle, inVisible, inDefinitionCode, inBehind, inGoAwayFlag, inRefCon);
}

WindowPtr NewCWindow(const VRect& inBounds, const VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon)
{
	return TrapRoutine<NewWindowRoutine>(kNewCWindowTrapNumber)(inBounds, inTitle, inVisible, inDefinitionCode, inBehind, inGoAwayFlag, inRefCon);
}

// A replacement that wants the previous behaviour must call the address it got from
// EmuGetTrapAddress before installing itself; calling the public function would enter the
// replacement again.
void MacDisposeWindow(WindowPtr inWindow) { TrapRoutine<WindowRoutine>(kCloseWindowTrapNumber)(inWindow); }
void MacShowWindow(WindowPtr inWindow) { TrapRoutine<WindowRoutine>(kShowWindowTrapNumber)(inWindow); }
void MacHideWindow(WindowPtr inWindow) { TrapRoutine<WindowRoutine>(kHideWindowTrapNumber)(inWindow); }
void MacSelectWindow(WindowPtr inWindow) { TrapRoutine<WindowRoutine>(kSelectWindowTrapNumber)(inWindow); }
WindowPtr MacFrontWindow() { return TrapRoutine<FrontWindowRoutine>(kFrontWindowTrapNumber)(); }
void MacSetCursor(int32_t inCursor) { TrapRoutine<SetCursorRoutine>(kSetCursorTrapNumber)(inCursor); }
