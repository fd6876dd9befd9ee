#pragma once

// Opening the windows of forms and the plain windows made the same way: the language's window
// types and position constants become a definition code, a window kind and creation flags;
// the window is made through the emulation, given the application icon, pushed on the calling
// process's window stack, placed and shown. Three layers: OpenFormWindow (a form's window),
// CreateFormWindow (a window for the stack) and CreateEmulatedWindow with NewFormWindow (any
// window). In MDI mode rectangles are in the main frame's content coordinates. Main task only.

#include "forms/context/FormWindowServices.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "resources/MacGeometry.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/windows/WindowSeams.h"

#include <cstdint>

namespace ulmo {
class IRefCountable;
class VWindow;
}
struct WindowRecord;
class VDBLanguageContext;

// Position constants given instead of a coordinate.
constexpr ulmo::sLONG kFormWindowHorizontallyCentred = 0x10000;
constexpr ulmo::sLONG kFormWindowOnLeft = 0x20000;
constexpr ulmo::sLONG kFormWindowOnRight = 0x30000;
constexpr ulmo::sLONG kFormWindowVerticallyCentred = 0x40000;
constexpr ulmo::sLONG kFormWindowOnTop = 0x50000;
constexpr ulmo::sLONG kFormWindowAtBottom = 0x60000;

// Modifier bits of a window type.
constexpr ulmo::sLONG kFormWindowMaximizedModifier = 0x2000;
constexpr ulmo::sLONG kFormWindowExtraStyleModifier = 0x4000;

// Creation flags of CreateEmulatedWindow and CreateFormWindow.
enum : uint32_t {
	kFitWindowToScreenFlag = 0x1, // move only, unless the bottom is -1000 or less
	kCreateWindowVisibleFlag = 0x2,
	kWindowCloseBoxFlag = 0x4,
	kWindowExtraStyleFlag = 0x40,
	kWindowOption34Flag = 0x1000,
	kOpenWindowMaximizedFlag = 0x2000
};

// The application's icon resource, given to every form window.
constexpr int16_t kFormWindowIconResource = 205;
// The reference constants of windows: a window of type 32, and every other.
constexpr int32_t kPlainFormWindowRefCon = -1111;
constexpr int32_t kFormWindowRefCon = 8;
// A window type opened as the form toolbar window.
constexpr ulmo::sLONG kToolbarFormWindowType = 35; // also its definition code

// The placement code of a position: 0 left or top, 1 centred, 2 right or bottom, 8 a
// coordinate (kept).
int GetFormWindowPlacementCode(ulmo::sLONG inPosition, bool inHorizontal);

// What a window type opens: the definition code, the kind (0: derived from the definition
// code by the window layer) and the rest of the type's table.
struct VFormWindowType {
	int16_t fDefinitionCode = 0;
	ulmo::sLONG fKind = 0;
	bool fFloating = false; // made with the floating-window creation flag
	bool fCloseBox = true;
	int32_t fRefCon = kFormWindowRefCon;
	bool fToolbar = false; // the form toolbar window: in the strip, no stored geometry
	bool fChildOfFormWindow = false; // a sheet of the process's document window, not shown here
	bool fMaximized = false; // modifier 0x2000
	bool fExtraStyle = false; // modifier 0x4000
};
// A negative type is taken as its absolute value; the modifiers are removed first.
// inResizable: the form has not both a fixed width and a fixed height.
VFormWindowType DecodeFormWindowType(ulmo::sLONG inType, bool inResizable);

// The floating-window creation flag: while set, new windows are floating palettes (kind 2).
void SetFloatingWindowCreation(bool inFloating);
bool IsFloatingWindowCreation();

// A window of the Mac rectangle's content, in front of all others, inside the parent's
// window (else, in MDI mode, inside the main frame); the new-window trap makes its state for
// the current process with the kind (0: from the definition code), and makes definition
// code 32 a window of definition 3 that never activates (kind 8). Null when the emulation
// makes none.
WindowRecord* CreateEmulatedWindow(const MacRect& inRect, const ulmo::VString& inTitle, int16_t inDefinitionCode, ulmo::sLONG inKind, WindowRecord* inParent, uint32_t inFlags, int32_t inRefCon);
// The same with the parent's emulated window, answered as a window (null when none).
ulmo::VWindow* NewFormWindow(ulmo::VWindow*& outWindow, const MacRect& inRect, const ulmo::VString& inTitle, int16_t inDefinitionCode, ulmo::sLONG inKind, ulmo::VWindow* inParent, uint32_t inFlags, int32_t inRefCon);
// A window pushed on the calling process's window stack (with its close-box method, restore
// flag and the geometry that placed it, which is dropped when the window's content is not
// of the rectangle's size). A second toolbar window (definition code 35) is refused with
// the language error -10613.
ulmo::VWindow* CreateFormWindow(ulmo::VWindow*& outWindow, VDBLanguageContext* inContext, const MacRect& inRect, int16_t inDefinitionCode, ulmo::sLONG inKind, bool inFloating, const ulmo::VString& inTitle, const ulmo::VString& inCloseBoxMethod, bool inCloseBox, bool inRestore, ulmo::IRefCountable* inGeometry, ulmo::VWindow* inParent, uint32_t inFlags);
// A form's window: its size and title from the loaded form, the type's window, placed by the
// positions and shown (a sheet stays hidden). With inRestore, the bounds of the user's
// geometry file for the form, when it was saved for the form as it is (its stamp), place it
// instead (pulled onto a screen), and the geometry goes on the stack with it for a form that
// memorizes its geometry. Null when the form does not load.
ulmo::VWindow* OpenFormWindow(ulmo::VWindow*& outWindow, VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRestore);

// The window's zoom box (the system's maximize and restore commands), refused (false) for a
// window behind a modal one: a window showing a form is maximized within the form's limits,
// any other to its whole available area; restoring takes it back to the frame it had.
bool HandleMaximizeCommand(ulmo::VWindow* inWindow);
bool HandleRestoreCommand(ulmo::VWindow* inWindow);

// The MDI frame's content takes the size the user gave it: the toolbar window follows its
// width, maximized children fill the new area (their forms following), and the active child,
// when maximized past its form's limits, is restored. False without a frame or for a size
// that is not above 0 each way.
bool ResizeMainFrameWindow(double inWidth, double inHeight);

// Activation passing between MDI children: when the child losing it is maximized, the child
// gaining it takes the maximized state (within its form's limits) and the other is restored;
// when the gaining child's form has limits that do not cover the children's area, the losing
// child is only restored. Forms follow their windows' sizes.
class VFormMDIActivation : public IMDIActivation {
public:
	void ChildActivated(ulmo::VWindow* inLosing, ulmo::VWindow* inGaining) override;
};

// The language commands' way in: the reference of OpenFormWindow's window.
class VFormWindowOpener : public IFormWindowOpener {
public:
	ulmo::sLONG OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, ulmo::sLONG inType, ulmo::sLONG inHorizontal, ulmo::sLONG inVertical, bool inRestore) override;
	ulmo::sLONG OpenLanguageWindow(VDBLanguageContext* inContext, const MacRect& inRect, int16_t inDefinitionCode, ulmo::sLONG inKind, bool inFloating, uint32_t inFlags, const ulmo::VString& inTitle, const ulmo::VString& inCloseMethod) override;
	void FitWindowToScreen(ulmo::VWindow* inWindow) override;
	void PlaceWindow(ulmo::VWindow* inWindow, const VQzWindowPlacement& inPlacement, bool inFit) override;
};
