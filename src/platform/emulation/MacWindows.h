#pragma once

// Windows of the Mac Toolbox emulation: a window record for each emulated window, over a
// window of the window server that shows it. The records form one list, front to back as
// the server orders their windows, each linked to the next. A record's port rectangle is its
// content in local coordinates; its update region is the server window's invalid region.
// Main thread only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/panes/VGeometry.h"

#include <cstdint>

namespace ulmo {
class VWindow;
}

// Window kinds of a record.
enum : int16_t {
	kDialogWindowKind = 2,
	kUserWindowKind = 8
};

// Definition codes the emulation knows by their look (the others draw as documents).
enum : int16_t {
	kDocumentProc = 0,
	kDialogBoxProc = 1, // modal, no title bar
	kPlainDialogBoxProc = 2,
	kAltDialogBoxProc = 3,
	kNoGrowDocumentProc = 4,
	kMovableDialogBoxProc = 5, // modal, with a title bar
	kFloatingProc = 1984, // 124 * 16: a floating palette
	kFloatingSideProc = 720, // 45 * 16
	kToolbarWindowProc = 35, // the form toolbar's strip: no frame
	kPlainWindowProc = 255 // no frame at all
};

struct WindowRecord {
	int16_t fDefinitionCode = kDocumentProc;
	int32_t fRefCon = 0;
	int16_t fWindowKind = kUserWindowKind;
	uint8_t fVisible = 0;
	uint8_t fHilited = 0;
	uint8_t fGoAwayFlag = 0;
	bool fCreatedFloating = false; // made while the floating-window option was set
	ulmo::VRect fPortRect; // local: (0, 0, width, height) of the content
	WindowRecord* fNextWindow = nullptr; // the record behind, in the list
	ulmo::VRefPtr<ulmo::VWindow> fWindow; // the server's window
};
using WindowPtr = WindowRecord*;
// Passed as the window to go behind: in front of all.
inline WindowPtr const kInFrontOfAllWindows = reinterpret_cast<WindowPtr>(intptr_t(-1));

// The option (EmuSetOption) that, while non-zero, makes new windows floating palettes.
constexpr int32_t kEmuOptionFloatingWindows = 108;

// Trap numbers of the window routines a program may route through its own versions (tool
// traps, kind 1), and the routines' types. A replacement gets the routine's own arguments.
enum : int16_t {
	kNewWindowTrapNumber = int16_t(0xA913),
	kNewCWindowTrapNumber = int16_t(0xAA45),
	kCloseWindowTrapNumber = int16_t(0xA92D),
	kShowWindowTrapNumber = int16_t(0xA915),
	kHideWindowTrapNumber = int16_t(0xA916),
	kSelectWindowTrapNumber = int16_t(0xA91F),
	kFrontWindowTrapNumber = int16_t(0xA924),
	kSetCursorTrapNumber = int16_t(0xA851)
};
constexpr int16_t kToolTrapKind = 1;
using NewWindowRoutine = WindowPtr (*)(const ulmo::VRect& inBounds, const ulmo::VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon);
using WindowRoutine = void (*)(WindowPtr inWindow);
using FrontWindowRoutine = WindowPtr (*)();
using SetCursorRoutine = void (*)(int32_t inCursor);
// The routine a trap runs now (the emulation's own until replaced); null for a trap number
// or kind the table does not hold.
void* EmuGetTrapAddress(int16_t inTrap, int16_t inKind);
// Routes the trap to the routine (null: back to the emulation's own); false for a trap the
// table does not hold.
bool EmuSetTrapAddress(void* inRoutine, int16_t inTrap, int16_t inKind);

// The record of a server window's native handle; null when the emulation made none.
WindowPtr EmuGetWindowOfNativeHandle(uintptr_t inHandle);
// The native handle of a record's window; 0 for null or a disposed record.
uintptr_t EmuGetNativeHandleOfWindow(WindowPtr inWindow);
// The front record, the list relinked front to back; null when there is none.
WindowPtr EmuGetFirstWindow();
// Disposes every record still made, its server window included (a program that ends).
void EmuDisposeAllWindows();

// The server window the next new window is made inside (an MDI client or an owner), taken
// and cleared by the next NewCWindow; null: a top-level window.
void EmuSetNextWindowParent(ulmo::VWindow* inParent);

// A new window of content inBounds (global) with a title (plain text), its frame from the
// definition code. inBehind: the record to go behind, kInFrontOfAllWindows or null (also in
// front). Null when the server could not make it.
WindowPtr NewCWindow(const ulmo::VRect& inBounds, const ulmo::VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon);
// The black-and-white variant, made the same way here.
WindowPtr NewWindow(const ulmo::VRect& inBounds, const ulmo::VString& inTitle, bool inVisible, int16_t inDefinitionCode, WindowPtr inBehind, bool inGoAwayFlag, int32_t inRefCon);
// The front visible record; null when none.
WindowPtr MacFrontWindow();
// The server's cursor by number (see VWindowMgr::SetCursor).
void MacSetCursor(int32_t inCursor);
// NewWindow, NewCWindow, MacDisposeWindow, MacShowWindow, MacHideWindow, MacSelectWindow,
// MacFrontWindow and MacSetCursor run their trap's routine.
void MacShowWindow(WindowPtr inWindow);
void MacHideWindow(WindowPtr inWindow);
// Brings to the front and highlights it, unhighlighting the others.
void MacSelectWindow(WindowPtr inWindow);
// To the front without highlighting.
void MacBringToFront(WindowPtr inWindow);
// Just behind another (null: to the back of its layer).
void MacSendBehind(WindowPtr inWindow, WindowPtr inBehind);
// The content's top left to a global point; inFront brings it to the front too.
void MacMoveWindow(WindowPtr inWindow, double inLeft, double inTop, bool inFront);
// The content's size; inUpdate makes what it uncovers wait to be redrawn.
void MacSizeWindow(WindowPtr inWindow, double inWidth, double inHeight, bool inUpdate);
// Closes the server window and frees the record.
void MacDisposeWindow(WindowPtr inWindow);
int16_t MacGetWindowDefinitionCode(WindowPtr inWindow);
// An update's bracket: between them the update region is what is drawn; the end validates it.
void MacBeginUpdate(WindowPtr inWindow);
void MacEndUpdate(WindowPtr inWindow);
// The update region (empty for null).
ulmo::VRegion MacGetUpdateRegion(WindowPtr inWindow);
// Adds an area (local) to the update region.
void MacInvalidateRegion(WindowPtr inWindow, const ulmo::VRegion& inRegion);
