#pragma once

// The window layer: what the rest of the program calls to work with windows, over the
// application's window manager, the emulation's window records and the window server. A
// window is the server's (null for the null window); one the manager does not know gets the
// neutral answer (0, false, null) and is left alone. No function raises an error. Main task
// only. Split by family: identity and state fields (WindowLayer_identity.cpp), front, active,
// exclusive and pressed windows (WindowLayer.cpp), showing and order (WindowLayer_show.cpp),
// per-process work (WindowLayer_process.cpp), invalid regions (WindowLayer_regions.cpp) and
// the debugging description (WindowLayer_dump.cpp).

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace ulmo {
class VWindow;
}

struct WindowRecord;
class VQzFormRecord;
class VQzWindowManager;
class VQzWindowState;
struct VQzEvent;

// Window kinds (the manager's window levels).
enum : ulmo::sLONG {
	kDocumentWindowKind = 1,
	kFloatingWindowKind = 2,
	kToolbarWindowKind = 3,
	kModalWindowKind = 4,
	kDocumentLikeWindowKind = 5, // counts as a document, not activatable
	kActivatableDocumentLikeWindowKind = 6,
	kPopupListWindowKind = 7,
	kNeverActiveWindowKind = 8
};

// Kind codes the layer treats itself.
constexpr ulmo::OsType kSplashKindCode = ulmo::MakeOsType("CUST");
constexpr ulmo::OsType kDebuggerKindCode = ulmo::MakeOsType("DEBU");
constexpr ulmo::OsType kFormKindCode = ulmo::MakeOsType("FORM");
// The command posted to close a window.
constexpr ulmo::OsType kCloseWindowCommand = ulmo::MakeOsType("CLOS");

// --- Identity and conversion
WindowRecord* GetMacWindowOfWindow(const ulmo::VWindow* inWindow);
ulmo::VWindow* MakeWindowFromMacWindow(const WindowRecord* inMacWindow);
void SetWindowFromMacWindow(const WindowRecord* inMacWindow, ulmo::VWindow*& ioWindow);
// Stamp << 16 | slot; 0 for the null or an unknown window.
ulmo::sLONG GetWindowReference(const ulmo::VWindow* inWindow);
// Null for a stale or malformed reference.
ulmo::VWindow* GetWindowByReference(ulmo::sLONG inReference);
// The language's name for it: the window of a reference number, null when stale.
inline ulmo::VWindow* GetWindowFromReference(ulmo::sLONG inReference) { return GetWindowByReference(inReference); }
// Sets the owner, making the state (kind derived) when the window has none.
VQzWindowState* SetWindowProcess(ulmo::VWindow* inWindow, ulmo::sLONG inProcess);
VQzWindowState* CreateWindowState(ulmo::VWindow* inWindow, ulmo::sLONG inProcess, ulmo::sLONG inKind);
// The state of an emulated window; with inCreate one is made for the current process when
// missing. outExists tells whether it was there before.
VQzWindowState* GetMacWindowState(const WindowRecord* inMacWindow, bool inCreate, bool* outExists = nullptr);
// A non-zero requested kind wins; else 2 while the floating-window option is set; else by the
// definition code.
ulmo::sLONG ComputeWindowKind(int16_t inDefinitionCode, ulmo::sLONG inRequestedKind);
ulmo::sLONG GetKindOfMacWindow(const WindowRecord* inMacWindow);
void ForgetWindow(ulmo::VWindow* inWindow);
// Forgets every state whose window the server no longer has.
void PurgeDestroyedWindows();

// --- State fields
ulmo::sLONG GetWindowKind(const ulmo::VWindow* inWindow);
bool IsToolbarWindow(const ulmo::VWindow* inWindow);
bool IsDocumentLikeWindow(const ulmo::VWindow* inWindow);
VQzFormRecord* GetWindowFormRecord(const ulmo::VWindow* inWindow);
VQzFormRecord* SetWindowFormRecord(VQzFormRecord* inForm, const ulmo::VWindow* inWindow);
ulmo::OsType GetWindowKindCode(const ulmo::VWindow* inWindow);
VQzWindowState* SetWindowKindCode(const ulmo::VWindow* inWindow, ulmo::OsType inCode);
VQzWindowState* SetWindowBoundKindCode(const ulmo::VWindow* inWindow, ulmo::OsType inCode);
void ReplaceWindowKindCodes(ulmo::OsType inOldCode, ulmo::OsType inNewCode, bool inRestore);
VQzWindowState* AdjustWindowDisableCount(const ulmo::VWindow* inWindow, bool inDecrement);
ulmo::sLONG SetWindowDisableCount(const ulmo::VWindow* inWindow, ulmo::sLONG inValue, bool inAdd);
void SetWindowHiddenMark(ulmo::VWindow* inWindow, bool inMark);
bool HasWindowHiddenMark(const ulmo::VWindow* inWindow);
bool IsWindowUsable(const ulmo::VWindow* inWindow);
bool IsWindowFormFlagSet(const ulmo::VWindow* inWindow);
bool TestWindowPopupFlags(const ulmo::VWindow* inWindow);

// The process that takes key and mouse-down events while set; -1 when none.
extern std::atomic<ulmo::sLONG> EventOwnerProcess;

// The owning process of a window that has a state and whose process lives; else -1.
ulmo::sLONG GetWindowProcess(const ulmo::VWindow* inWindow);

// The window a mouse-down hit, which gets the mouse-up wherever the mouse is then.
ulmo::VWindow* GetPressedWindow();
void SetPressedWindow(ulmo::VWindow* inWindow);
void ClearPressedWindow();
// A window that takes every mouse event while set (a window tracking the mouse).
ulmo::VWindow* GetExclusiveWindow();
void SetExclusiveWindow(ulmo::VWindow* inWindow);
// A closed window is neither pressed nor exclusive any more.
void ForgetWindowForEvents(const ulmo::VWindow* inWindow);

// Front to back, the first visible window with a state of a kind other than toolbar (with
// inWithToolbars, any kind).
ulmo::VWindow* GetFrontManagedWindow(bool inWithToolbars);
// The first window of the toolbar kind front to back (a visible one with inVisibleOnly);
// null when none.
ulmo::VWindow* FindToolbarWindow(bool inVisibleOnly);
// The same of kind 1 or 4, and of kind 1, 4, 5 or 6.
ulmo::VWindow* GetFrontDocumentWindow();
ulmo::VWindow* GetFrontDocumentLikeWindow();
// The kind of the front document-like window, 1 without one.
ulmo::sLONG GetFrontWindowKind(ulmo::VWindow** outWindow = nullptr);
// The window property naming a pop-up's owner.
inline constexpr const char* kPopupParentProperty = "ULMW_PROP_HWND_PARENT";
// From the window holding the keyboard focus up through its parents (a pop-up's owner
// property before its parent), the first the emulation or the manager knows.
ulmo::VWindow* GetFocusedManagedWindow();
bool GetFocusedManagedWindow(ulmo::VWindow*& outWindow);
// The exclusive window when set, else the first active, activatable and visible one.
ulmo::VWindow* GetActiveManagedWindow();
bool IsWindowActive(const ulmo::VWindow* inWindow);
bool IsWindowActivatable(const ulmo::VWindow* inWindow);
// The server's own notion: the window holding the keyboard focus.
bool IsNativeWindowActive(const ulmo::VWindow* inWindow);
// Clearing the flag of the active window makes the manager choose another.
void SetWindowActivatable(ulmo::VWindow* inWindow, bool inActivatable);
bool IsExclusiveWindow(const ulmo::VWindow* inWindow);
// Posts "CLOS" to the process owning the exclusive window (unless it is inWindow).
void CloseExclusiveWindow();
void CloseExclusiveWindowUnless(const ulmo::VWindow* inWindow);
void PostCloseToWindow(const ulmo::VWindow* inWindow);
// Records the pressed window; true when no other window is exclusive, the event is not older
// than the last mouse-up and the left button is still down.
bool TrackPressedWindow(ulmo::VWindow* inWindow, ulmo::sLONG8 inEventTime);
void SetLastMouseUpTime(ulmo::sLONG8 inEventTime);
// Sets the server's cursor for the current process when the mouse is over its own window,
// its floating palette, or no other process's active window.
void SetCursorOverWindow(ulmo::sLONG inCursor, const ulmo::VWindow* inWindow);
// The server's cursor of a cursor number of the language and the plug-ins (a 'CURS' resource
// number of the older applications); 26 for a number of no cursor.
ulmo::sLONG CursorOfNumber(int32_t inNumber);
// Activates the window the keyboard focus is in, or the front one.
void UpdateActiveWindow(bool inRestricted);
bool ActivateWindow(ulmo::VWindow* inWindow, bool inImmediate);
void BringWindowToFront(ulmo::VWindow* inWindow);
// False when a visible modal window of the manager is in front of it.
bool IsWindowNotBehindModal(const ulmo::VWindow* inWindow);
// --- Showing, hiding, order, size
void ShowWindow(ulmo::VWindow* inWindow);
void HideWindow(ulmo::VWindow* inWindow);
void HideWindowAndUpdate(ulmo::VWindow* inWindow);
// Hides and disposes of the emulated window (the server's window without one).
void CloseWindow(ulmo::VWindow* inWindow);
void ShowAndSelectWindow(ulmo::VWindow* inWindow);
void SelectWindow(ulmo::VWindow* inWindow, bool inShow);
void BringEmulatedWindowToFront(ulmo::VWindow* inWindow);
void SendWindowBehind(ulmo::VWindow* inWindow, ulmo::VWindow* inOther);
// The content's top left to a global point.
void MoveWindow(ulmo::VWindow* inWindow, double inX, double inY, bool inBringToFront);
void ResizeWindow(ulmo::VWindow* inWindow, double inWidth, double inHeight, bool inUpdate);

// --- The maximized state (WindowLayer_maximize.cpp). A maximized window keeps the frame it
// is restored to; it stays maximized while its frame is the one it was zoomed to (a move or a
// resize by anything else ends the state). Frames are global.
// The area a window may be zoomed to, global: for a child of the MDI client the client's
// content below its top inset (outMDI true), else the screen showing the window's centre (the
// first screen when none does). False, empty, for the null window.
bool GetWindowAvailableRect(const ulmo::VWindow* inWindow, ulmo::VRect& outArea, bool* outMDI = nullptr);
// The screen showing the window's centre (0 when none does).
size_t GetWindowScreenIndex(const ulmo::VWindow* inWindow);
// The area windows open in on a screen, in the coordinates they are placed in: the MDI
// client's content below its top inset (at its own origin) with a client, else the screen.
// False for a screen that does not exist (without a client).
bool GetAvailableWindowArea(size_t inScreen, ulmo::VRect& outArea);
// Zooms the window to inFrame (null: its whole available area), keeping inRestoreFrame (null:
// its frame now; an already maximized window keeps the one it has) to be restored to. False
// for the null or a closed window, or an empty frame.
bool MaximizeWindow(ulmo::VWindow* inWindow, const ulmo::VRect* inFrame = nullptr, const ulmo::VRect* inRestoreFrame = nullptr);
// Back to the frame kept; false when the window was not maximized.
bool RestoreWindow(ulmo::VWindow* inWindow);
bool IsWindowMaximized(const ulmo::VWindow* inWindow);
// Whether the window is maximized; then the frame it was zoomed to and the one it goes back
// to, global (the outs untouched otherwise).
bool GetMaximizedFrames(const ulmo::VWindow* inWindow, ulmo::VRect* outMaximized, ulmo::VRect* outRestore);
// Whether the window is maximized; then the maximized frame's top left and the content
// rectangle it is restored to, both as GetWindowContentRectGlobal gives rectangles (inside
// the MDI client: in its content's coordinates). The outs are untouched otherwise.
bool GetMaximizedInfos(const ulmo::VWindow* inWindow, ulmo::VPoint* outPoint, ulmo::VRect* outRestoreContent);

// --- Icons and the MDI frame
// The picture resource (PNG or JPEG data) an icon resource number names.
constexpr ulmo::OsType kIconPictureResourceType = ulmo::MakeOsType("qpct");
// Sets the window's small (16 x 16) and big (32 x 32) icons, scaled from the icon resource of
// the open resource files (the current one, then those opened before it: the application's
// among them). Nothing when the resource is missing or no picture, or the window has no
// native handle: the window keeps what it showed (a display's default icon at first).
void SetWindowIcons(ulmo::VWindow* inWindow, int16_t inIconResource);
// The window whose content holds the MDI children (the main frame; null in single-window
// mode), its top inset being what shows above the children's area (the frame's menu bar).
void SetMDIClientWindow(ulmo::VWindow* inClient, double inTopInset);
ulmo::VWindow* GetMDIClientWindow();
// Cascades the MDI client's visible children that are not disabled, the back one at the
// area's top left and each next one a title bar further down and right, cut to the area.
void CascadeMDIWindows();

// --- Per-process and all-window operations
void BringProcessWindowsToFront(ulmo::sLONG inProcess);
// The windows of the process's window stack (bottom to top) first, then its others, each
// group keeping its order.
void BringProcessWindowsToFrontInStackOrder(ulmo::sLONG inProcess, const std::vector<ulmo::VWindow*>& inStackWindows);
void ShowProcessWindows(ulmo::sLONG inProcess);
ulmo::sLONG HideProcessWindows(ulmo::sLONG inProcess);
void CloseProcessWindows(ulmo::sLONG inProcess);
void RequestProcessWindowsUpdate(ulmo::sLONG inProcess);
// The current process's windows, their form records, and the forms that run dialogs.
void CollectProcessWindows(std::vector<ulmo::VWindow*>& ioWindows);
void CollectProcessFormRecords(std::vector<VQzFormRecord*>& ioForms);
void CollectProcessDialogs(std::vector<VQzFormRecord*>& ioDialogs);
// Shows the current process's floating windows bound to the front document window's kind
// code and hides the others, when the front window changed.
void RefreshBoundWindows();
void HideBoundWindows();
// The window the application opens at start-up: its state goes with its process, the window
// stays. Null when none.
void SetApplicationStartupWindow(ulmo::VWindow* inWindow);

// --- Invalid regions, in global coordinates
void InvalidateWindowContent(const ulmo::VWindow* inWindow);
void InvalidateWindowRect(const ulmo::VWindow* inWindow, const ulmo::VRect& inRect);
// top, left, bottom, right
void InvalidateWindowMacRect(const ulmo::VWindow* inWindow, double inTop, double inLeft, double inBottom, double inRight);
void InvalidateWindowRegion(const ulmo::VWindow* inWindow, const ulmo::VRegion& inRegion);
void MarkWindowForUpdate(const ulmo::VWindow* inWindow);
void GetWindowInvalidRegion(const ulmo::VWindow* inWindow, ulmo::VRegion& outRegion);
bool TakeWindowInvalidRegion(const ulmo::VWindow* inWindow, ulmo::VRegion& outRegion);
// Takes the pending region into the server window's own invalid region.
void FlushWindowInvalidRegion(const ulmo::VWindow* inWindow);
// Nothing waits to be redrawn in the window any more (the emulation's update region too,
// unless the window is busy).
void ValidateWindowUpdate(const ulmo::VWindow* inWindow);
bool WindowNeedsUpdate(const ulmo::VWindow* inWindow);

// --- Debugging description
ulmo::VString DescribeWindowForDump(const ulmo::VString& inPrefix, const ulmo::VWindow* inWindow);
ulmo::VString DumpWindowLists(bool inVisibleOnly);

// Hands the event to the dialog delegate of the form it targets: the window its reference
// names, else the window under a click or the focused window for a key; then to the handler
// of the dialog record registered for that window. False when that window shows no dialog or
// its delegate did not take the event.
bool DispatchEventToDialogDelegate(const VQzEvent& inEvent);
// Brings the current process's windows up to date while no event waits: each dialog it
// shows gets its delegate's step, each dialog record it registered its handler's.
void RefreshProcessWindows();
