/*
 * Turns a form or a rectangle into a window on screen. A form's window starts in OpenFormWindow,
 * which works out size, type and position and hands them to CreateFormWindow; this sets the
 * creation flags, has the emulation make the window through NewFormWindow and
 * CreateEmulatedWindow, then pushes it on the process's window stack. Several inputs travel as
 * global state read while the window is being made (parent, kind, placed mark, floating option),
 * so they are set just before creation, and the kind and the floating option are cleared just
 * after. The remaining functions handle maximizing, restoring and resizing, and keep the main
 * frame's children in step with it.
 */
#include "app/windows/FormWindows.h"

#include "app/win32/ShellTraps.h"
#include "app/windows/WindowPlacement.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/application/FormGeometryFile.h"
#include "database/application/VQzDatabase.h"
#include "forms/context/FormWindowGeometry.h"
#include "forms/descriptions/VFormGeometry.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/emulation/MacResources.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/emulation/MacWindows.h"
#include "platform/panes/VWindow.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/PendingWindowSettings.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowGeometry.h"
#include "runtime/windows/WindowLayer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace ulmo;

namespace {

// Type bits that never take part in choosing the window.
constexpr sLONG kIgnoredTypeBits = 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x800 | 0x10000 | 0x40000;
// A rectangle this far down is off the screen on purpose.
constexpr int16_t kOffScreenBottom = -1000;
// The process whose next-window position the classic open-window command reads.
constexpr sLONG kApplicationProcessNumber = 1;

// Creating a window and computing the frame it is restored to both go through this conversion, so
// the two rectangles share one coordinate system.
VRect MacRectToContent(const MacRect& inRect) { return MainFrameRectToGlobal(VRect{ double(inRect.fLeft), double(inRect.fTop), double(inRect.fRight), double(inRect.fBottom) }); }

// The geometry stored for the form by the current user, when it was saved for the form as it
// is now (its stamp); never for the built-in dialogs.
VRefPtr<VFormGeometry> LoadStoredFormGeometry(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, uLONG inStamp)
{
	// Without a context there is no database to look in, and the caller falls back to the ordinary
	// placement. A form that belongs to no table is looked up under table number 0.
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	if (!database || database->IsInternalDialogs())
		return {};
	VRefPtr<VFile> file(GetFormGeometryFile(database, inTable ? inTable->GetNumber() : 0, inForm.fName), false);
	return VRefPtr<VFormGeometry>(LoadFormGeometryFile(file.Get(), inStamp), false);
}

// Maximized with the rectangle to be restored to. Inside an MDI client it stays so only
// while the client's active child is maximized, as MDI children go together; otherwise it
// is restored at once (to the rectangle).
void OpenWindowMaximized(VWindow* inWindow, const VRect& inRestoreFrame)
{
	// When the window could not be maximized there is nothing to undo, so it is left as it is.
	if (!MaximizeWindow(inWindow, nullptr, &inRestoreFrame))
		return;
	VWindow* client = GetMDIClientWindow();
	// Outside the MDI client the window depends on no other one and simply stays maximized.
	if (!client || !inWindow->IsDescendantOf(client))
		return;
	// The new window does not count as its own model: if it is already the active one, the test
	// fails and it is restored. It stays maximized only when a different child of the client is
	// active and maximized.
	VWindow* active = GetActiveManagedWindow();
	if (active && active != inWindow && active->IsDescendantOf(client) && IsWindowMaximized(active))
		return;
	(void)RestoreWindow(inWindow);
}

} // namespace

// The constants are recognized on their own axis only. For example 0x30000 gives 2 horizontally,
// but as a vertical position it matches no case and gives 8, so it would be taken as the
// coordinate 196608.
int GetFormWindowPlacementCode(sLONG inPosition, bool inHorizontal)
{
	if (inHorizontal) {
		switch (inPosition) {
			case kFormWindowHorizontallyCentred: return 1;
			case kFormWindowOnLeft: return 0;
			case kFormWindowOnRight: return 2;
			default: return 8;
		}
	}
	switch (inPosition) {
		case kFormWindowVerticallyCentred: return 1;
		case kFormWindowOnTop: return 0;
		case kFormWindowAtBottom: return 2;
		default: return 8;
	}
}

// Splits a type into its modifiers and its base number. For example 0x2000 + 33 on a form of fixed
// size sets fMaximized, then selects case 33: definition code 1, modal kind, child of the form
// window. Fields that a case does not touch keep the defaults of VFormWindowType, among them kind
// 0 and a close box.
VFormWindowType DecodeFormWindowType(sLONG inType, bool inResizable)
{
	VFormWindowType window;
	// The lowest 32-bit value has no positive counterpart, so taking its absolute value would
	// overflow. It is read as type 0, which ends in the default case.
	const sLONG type = inType == std::numeric_limits<sLONG>::min() ? 0 : std::abs(inType);
	window.fMaximized = (type & kFormWindowMaximizedModifier) != 0;
	window.fExtraStyle = (type & kFormWindowExtraStyleModifier) != 0;
	// The two modifiers read above are among the masked bits, so they cannot keep a type from
	// matching its case.
	switch (type & ~kIgnoredTypeBits) {
		case 1:
			window.fDefinitionCode = 1;
			break;
		// The resizable variant changes to definition code 8 and therefore names its modal kind
		// explicitly; the fixed one leaves kind 0, to be derived from code 5.
		case 5:
			window.fDefinitionCode = inResizable ? 8 : 5;
			window.fKind = inResizable ? kModalWindowKind : 0;
			break;
		case 32:
			window.fDefinitionCode = 32;
			window.fKind = kNeverActiveWindowKind;
			window.fCloseBox = false;
			window.fRefCon = kPlainFormWindowRefCon;
			break;
		case 33:
		case 34:
			window.fDefinitionCode = inResizable ? 0 : 1;
			window.fKind = kModalWindowKind;
			window.fChildOfFormWindow = true;
			break;
		case kToolbarFormWindowType:
			window.fDefinitionCode = kToolbarFormWindowType;
			window.fKind = kToolbarWindowKind;
			window.fToolbar = true;
			break;
		// The kind stays 0 here. The floating character comes from fFloating, which
		// CreateFormWindow turns into the floating creation option.
		case 720:
		case 1984:
			window.fDefinitionCode = inResizable ? 1990 : 1984;
			window.fFloating = true;
			break;
		// Any number not listed opens an ordinary window, so an unknown type is not an error.
		default:
			window.fDefinitionCode = inResizable ? 8 : 4;
			break;
	}
	return window;
}

// This is an option of the emulation and not of one window: it stays in force for each later
// creation until it is cleared.
void SetFloatingWindowCreation(bool inFloating) { EmuSetOption(kEmuOptionFloatingWindows, inFloating ? 1 : 0); }

bool IsFloatingWindowCreation() { return EmuGetOption(kEmuOptionFloatingWindows) != 0; }

// The parent, the kind and the placed mark are not arguments of NewCWindow, so they must be set
// before that call.
WindowRecord* CreateEmulatedWindow(const MacRect& inRect, const VString& inTitle, int16_t inDefinitionCode, sLONG inKind, WindowRecord* inParent, uint32_t inFlags, int32_t inRefCon)
{
	// Titles are length-prefixed in the emulation.
	VString title = inTitle;
	// A one-byte length prefix counts up to 255; a longer title loses its end.
	if (title.GetLength() > 255)
		title.Truncate(255);
	VWindow* parent = MakeWindowFromMacWindow(inParent);
	// Without a parent the MDI client takes its place; when there is no client either, the
	// emulation is given null.
	EmuSetNextWindowParent(parent ? parent : GetMDIClientWindow());
	// The new-window trap reads both: the state's kind, and no move below the toolbar.
	SetNextWindowKind(inKind);
	SetPlacedWindowMark();
	WindowRecord* record = NewCWindow(MacRectToContent(inRect), title, (inFlags & kCreateWindowVisibleFlag) != 0, inDefinitionCode, kInFrontOfAllWindows, (inFlags & kWindowCloseBoxFlag) != 0, inRefCon);
	// Back to 0 whether or not a window was made, so that this kind does not stick to the next
	// window created elsewhere.
	SetNextWindowKind(0);
	// A rectangle whose bottom is -1000 or less keeps its place even when fitting is asked for: a
	// bottom of -1000 is left alone, -999 is pulled onto the screen.
	if (record && (inFlags & kFitWindowToScreenFlag) && inRect.fBottom > kOffScreenBottom)
		FitWindowToScreen(MakeWindowFromMacWindow(record), true, false);
	return record;
}

// Goes from windows to emulated records and back, and gives the result both ways, in outWindow and
// as the return value.
VWindow* NewFormWindow(VWindow*& outWindow, const MacRect& inRect, const VString& inTitle, int16_t inDefinitionCode, sLONG inKind, VWindow* inParent, uint32_t inFlags, int32_t inRefCon)
{
	WindowRecord* record = CreateEmulatedWindow(inRect, inTitle, inDefinitionCode, inKind, GetMacWindowOfWindow(inParent), inFlags, inRefCon);
	outWindow = MakeWindowFromMacWindow(record);
	return outWindow;
}

// The order inside matters: the toolbar check comes before any state changes, the floating option
// surrounds the creation alone, and the stack entry is made last, once the final size is known.
VWindow* CreateFormWindow(VWindow*& outWindow, VDBLanguageContext* inContext, const MacRect& inRect, int16_t inDefinitionCode, sLONG inKind, bool inFloating, const VString& inTitle, const VString& inCloseBoxMethod, bool inCloseBox, bool inRestore, IRefCountable* inGeometry, VWindow* inParent, uint32_t inFlags)
{
	outWindow = nullptr;
	VWindowStack* stack = inContext ? inContext->GetWindowStack() : nullptr;
	bool floating = inFloating;
	if (inDefinitionCode == kToolbarFormWindowType) {
		// Refused before the floating option or the stack is touched, so nothing has to be undone.
		// outWindow is already null at this point.
		if (FindFormToolbarWindow()) {
			ThrowGenericError(inContext, kErrorSecondToolbarWindow);
			return nullptr;
		}
		floating = true;
	}
	uint32_t flags = inFlags;
	// A close-box method is enough to get the box. OpenLanguageWindow passes false for inCloseBox,
	// so there the box depends on the method or on the caller's own flag.
	if (!inCloseBoxMethod.IsEmpty() || inCloseBox)
		flags |= kWindowCloseBoxFlag;
	if (stack && stack->GetCount() > 0)
		stack->SaveTopActivatable();
	if (floating)
		SetFloatingWindowCreation(true);
	VWindow* window = nullptr;
	NewFormWindow(window, inRect, inTitle, inDefinitionCode, inKind, inParent, flags, inDefinitionCode == 32 ? kPlainFormWindowRefCon : kFormWindowRefCon);
	// Cleared even when no window was made; left set, it would turn the next ordinary window into
	// a palette.
	SetFloatingWindowCreation(false);
	if (window) {
		if (inFlags & kOpenWindowMaximizedFlag) {
			VRect restore;
			// inRect describes the content, while restoring needs the outer frame. If the
			// conversion fails, the frame the window was created with is used, which must be read
			// before maximizing changes it.
			if (!AdjustContentToFrameRect(window, MacRectToContent(inRect), restore))
				restore = window->GetFrame();
			OpenWindowMaximized(window, restore);
		}
		SetWindowIcons(window, kFormWindowIconResource);
		IRefCountable* geometry = inGeometry;
		// Measured after any maximizing, so a window that grew loses its geometry. For a rectangle
		// from 10 to 410 the width asked for is 400: a content width of 399.6 rounds to 400 and
		// keeps the geometry, 399.4 rounds to 399 and drops it.
		const VRect content = GetWindowContentRectLocal(window);
		if (std::lround(content.GetWidth()) != inRect.fRight - inRect.fLeft || std::lround(content.GetHeight()) != inRect.fBottom - inRect.fTop)
			geometry = nullptr;
		// Without a context there is no stack: the window is still made and returned, but no
		// process lists it.
		if (stack)
			stack->Push(window, inCloseBoxMethod, inRestore, geometry);
	}
	// The application process's next-window position served (or failed) this window.
	if (VRefPtr<VQzTask> application{ FindProcessByNumber(kApplicationProcessNumber), false })
		application->ResetNextWindowPosition();
	outWindow = window;
	return window;
}

// There are three ways through: a toolbar window goes into its strip, a window with readable
// stored bounds reopens there, and any other is created hidden, placed by its position codes and
// then shown. The first two return early and so ask for visibility at creation.
VWindow* OpenFormWindow(VWindow*& outWindow, VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, sLONG inType, sLONG inHorizontal, sLONG inVertical, bool inRestore)
{
	outWindow = nullptr;
	int32_t width = 0;
	int32_t height = 0;
	bool fixedWidth = false;
	bool fixedHeight = false;
	VString title;
	VFormGeometrySettings memory;
	if (!ComputeFormWindowSettings(inContext, inTable, inForm, width, height, nullptr, &fixedWidth, &fixedHeight, &title, &memory))
		return nullptr;
	// Fixing one dimension still counts as resizable; only a form with both width and height fixed
	// gets the fixed variants.
	const VFormWindowType type = DecodeFormWindowType(inType, !(fixedWidth && fixedHeight));
	VWindow* parent = nullptr;
	if (type.fChildOfFormWindow && inContext) {
		VWindow* front = inContext->GetWindowStack()->GetFrontWindow();
		// Only a document window in front can carry the sheet. With another kind there, or none,
		// parent stays null and the window opens and is shown like any other.
		if (front && GetWindowKind(front) == kDocumentWindowKind)
			parent = front;
	}
	uint32_t flags = type.fExtraStyle ? uint32_t(kWindowExtraStyleFlag) : 0u;
	VWindow* window = nullptr;
	if (type.fToolbar) {
		// The position arguments play no part here, and only the form's height matters, since the
		// strip supplies the rest.
		const VRect strip = GetToolbarStripRect(height);
		const MacRect rect = ConvertVRectToMacRect(strip.fLeft, strip.fTop, strip.GetWidth(), strip.GetHeight());
		CreateFormWindow(window, inContext, rect, type.fDefinitionCode, type.fKind, type.fFloating, title, VString(), type.fCloseBox, inRestore, nullptr, nullptr, flags | kCreateWindowVisibleFlag);
		if (window) {
			SetWindowKindCode(window, kFormKindCode);
			// The client area is laid out again only once the toolbar window exists.
			LayOutMDIClientForToolbar();
		}
		outWindow = window;
		return window;
	}
	if (inRestore) {
		// The window as the user left it, made in its place; the geometry goes with the window
		// only for a form that memorizes its objects too.
		VRefPtr<VFormGeometry> geometry = LoadStoredFormGeometry(inContext, inTable, inForm, memory.fGeometryStamp);
		GeometryRect bounds;
		bool maximized = false;
		// If there is no stored geometry or its bounds cannot be read, control drops to the
		// ordinary placement below.
		if (geometry && geometry->ReadBoundsAndMaximized(bounds, &maximized, nullptr, nullptr, nullptr)) {
			const MacRect rect = ConvertVRectToMacRect(bounds.fLeft, bounds.fTop, bounds.fWidth, bounds.fHeight);
			flags |= kFitWindowToScreenFlag;
			// Either source is enough: the state saved with the geometry or the modifier in the
			// type. Only the saved state affects keepObjects.
			if (maximized || type.fMaximized)
				flags |= kOpenWindowMaximizedFlag;
			if (!parent)
				flags |= kCreateWindowVisibleFlag;
			// Objects saved from a maximized window were laid out for its maximized size: they
			// do not go with the window, which opens at the rectangle or maximized.
			const bool keepObjects = memory.fMemorizeGeometry && !maximized;
			CreateFormWindow(window, inContext, rect, type.fDefinitionCode, type.fKind, type.fFloating, title, VString(), type.fCloseBox, inRestore, keepObjects ? geometry.Get() : nullptr, parent, flags);
			if (window)
				SetWindowKindCode(window, kFormKindCode);
			outWindow = window;
			return window;
		}
	}
	const int horizontal = GetFormWindowPlacementCode(inHorizontal, true);
	const int vertical = GetFormWindowPlacementCode(inVertical, false);
	// An axis given by a constant starts at 0 and is moved later. For example a horizontal 0x10000
	// with a vertical 40 gives codes 1 and 8, so the window is made at left 0, top 40 and then
	// centred across.
	const double left = horizontal == 8 ? inHorizontal : 0;
	const double top = vertical == 8 ? inVertical : 0;
	// An empty or negative size becomes 1, so the rectangle has an area.
	const MacRect rect = ConvertVRectToMacRect(left, top, width > 0 ? width : 1, height > 0 ? height : 1);
	CreateFormWindow(window, inContext, rect, type.fDefinitionCode, type.fKind, type.fFloating, title, VString(), type.fCloseBox, inRestore, nullptr, parent, flags);
	if (!window)
		return nullptr;
	// With two plain coordinates the creation rectangle is already the final place.
	if (horizontal != 8 || vertical != 8)
		PlaceWindowOnScreen(window, horizontal, vertical, 0, 0);
	// The type's modifier: maximized, to go back to where it was placed.
	if (type.fMaximized)
		OpenWindowMaximized(window, window->GetFrame());
	// Shown only after placing and maximizing, so it does not appear first at its provisional
	// position.
	if (!parent)
		ShowAndSelectWindow(window);
	SetWindowKindCode(window, kFormKindCode);
	outWindow = window;
	return window;
}

namespace {

// After the frame's size changed: the toolbar follows its width, maximized children go on
// filling the area, as far as their forms let them, and the active child maximized past its
// form's limits is restored.
void FollowMainFrameSize()
{
	VWindow* frame = GetMainFrameWindow();
	if (!frame)
		return;
	PlaceFormToolbarWindow();
	// The children are collected first, each with a reference held, because resizing runs other
	// code that could change the manager's list or release a window during the walk.
	std::vector<VRefPtr<VWindow>> maximized;
	for (VWindow* window : VWindowMgr::Get().GetWindows())
		if (window->GetParent() == frame && IsWindowMaximized(window))
			maximized.emplace_back(window);
	for (const VRefPtr<VWindow>& window : maximized)
		(void)MaximizeWithinFormLimits(window.Get(), nullptr);
	// The active child is looked up after the loop, so the test applies to the size it has now. A
	// form without limits stays maximized.
	VWindow* active = GetActiveManagedWindow();
	if (active && active->GetParent() == frame && IsWindowMaximized(active)) {
		VRefPtr<VValueBag> limits(new VValueBag, false);
		if (GetFormSizeLimits(active, limits.Get()) && !FitsFormSizeLimits(active, limits.Get()))
			(void)RestoreFormWindow(active);
	}
	InvalidateWindowContent(frame);
}

} // namespace

bool HandleMaximizeCommand(VWindow* inWindow)
{
	if (!inWindow || !IsWindowNotBehindModal(inWindow))
		return false;
	VRefPtr<VValueBag> limits(new VValueBag, false);
	// The bag is passed on only when the form has limits; null asks for the whole available area.
	if (!MaximizeWithinFormLimits(inWindow, GetFormSizeLimits(inWindow, limits.Get()) ? limits.Get() : nullptr))
		return false;
	// Children and toolbar depend on the frame's size, so they follow only when the frame itself
	// was maximized.
	if (inWindow == GetMainFrameWindow())
		FollowMainFrameSize();
	return true;
}

bool HandleRestoreCommand(VWindow* inWindow)
{
	if (!inWindow || !IsWindowNotBehindModal(inWindow) || !RestoreFormWindow(inWindow))
		return false;
	if (inWindow == GetMainFrameWindow())
		FollowMainFrameSize();
	return true;
}

bool ResizeMainFrameWindow(double inWidth, double inHeight)
{
	VWindow* frame = GetMainFrameWindow();
	// Written as a negated comparison so that NaN is refused too: NaN > 0 is false. Infinity
	// passes that test and is caught by isfinite.
	if (!frame || !(inWidth > 0) || !(inHeight > 0) || !std::isfinite(inWidth) || !std::isfinite(inHeight))
		return false;
	ResizeWindow(frame, inWidth, inHeight, true);
	FollowMainFrameSize();
	return true;
}


void VFormMDIActivation::ChildActivated(VWindow* inLosing, VWindow* inGaining)
{
	// There is a state to hand over only if the losing child is maximized and the gaining one is
	// not yet.
	if (!IsWindowMaximized(inLosing) || IsWindowMaximized(inGaining))
		return;
	VRefPtr<VValueBag> limits(new VValueBag, false);
	const bool limited = GetFormSizeLimits(inGaining, limits.Get());
	// The gaining child keeps its own size here. In the other case it is maximized first and the
	// losing child restored after it.
	if (limited && !MaximumSizeCoversScreen(inGaining, limits.Get())) {
		(void)RestoreFormWindow(inLosing);
		return;
	}
	(void)MaximizeWithinFormLimits(inGaining, limited ? limits.Get() : nullptr);
	(void)RestoreFormWindow(inLosing);
}

sLONG VFormWindowOpener::OpenFormWindow(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, const VFormInfo& inForm, sLONG inType, sLONG inHorizontal, sLONG inVertical, bool inRestore)
{
	VWindow* window = nullptr;
	::OpenFormWindow(window, inContext, inTable, inForm, inType, inHorizontal, inVertical, inRestore);
	return GetWindowReference(window);
}

// These windows have no parent, no stored geometry and no restore flag.
sLONG VFormWindowOpener::OpenLanguageWindow(VDBLanguageContext* inContext, const MacRect& inRect, int16_t inDefinitionCode, sLONG inKind, bool inFloating, uint32_t inFlags, const VString& inTitle, const VString& inCloseMethod)
{
	VWindow* window = nullptr;
	CreateFormWindow(window, inContext, inRect, inDefinitionCode, inKind, inFloating, inTitle, inCloseMethod, false, false, nullptr, nullptr, inFlags);
	// After a failure the pending settings are kept, since no window has used them.
	if (window) {
		// The pending size and title served this window only.
		PendingWindowSettings().Reset();
		if (inFlags & kCreateWindowVisibleFlag)
			ShowAndSelectWindow(window);
	}
	return GetWindowReference(window);
}

// The leading :: is needed: inside the class the bare name finds this method and not the free
// function.
void VFormWindowOpener::FitWindowToScreen(VWindow* inWindow) { ::FitWindowToScreen(inWindow, true, false); }

void VFormWindowOpener::PlaceWindow(VWindow* inWindow, const VQzWindowPlacement& inPlacement, bool inFit)
{
	if (!inWindow)
		return;
	float width = 0, height = 0;
	// The size applies only when both dimensions are given and positive; one alone is ignored.
	// Resizing comes before placing because a centred or right-aligned position depends on the
	// size.
	if (inPlacement.GetWidth(width) && inPlacement.GetHeight(height) && width > 0 && height > 0)
		ResizeWindow(inWindow, width, height, false);
	PlaceWindowOnScreen(inWindow, inPlacement.GetHorizontalCode(), inPlacement.GetVerticalCode(), inPlacement.GetHorizontalOffset(), inPlacement.GetVerticalOffset());
	// Comes last, so staying on the screen wins over the position asked for.
	if (inFit)
		::FitWindowToScreen(inWindow, true, false);
}
