#pragma once

// The window server's windows and their manager. The server keeps every window in one
// front-to-back order: a window of a higher layer is always in front of those of lower
// layers, and a new or raised window goes in front of its layer. Every window has a back
// buffer of its content's size that code draws into; what waits to be drawn is the window's
// invalid region, handed out as update events. The server draws the frames and title bars
// itself and composes any window, or a screen of them, into an image or a PNG file. A
// backend shows the windows: headless (nothing shown; input is injected at global points) or
// a display (VPaneBackend.h). Main thread only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/paint/VImage.h"
#include "platform/panes/VGeometry.h"
#include "platform/panes/VPaneBackend.h"
#include "platform/panes/VPaneEvent.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ulmo {

class VGraphicContext;
class VImageGraphicContext;
class VWindowMgr;

// Style bits of a window.
enum : uint32_t {
	kWindowPopupStyle = 1 << 0,
	// Pop-up lists: type-ahead, combo box and drop-down lists.
	kWindowTypeAheadListStyle = 1 << 2,
	kWindowComboListStyle = 1 << 3,
	kWindowDropDownListStyle = 1 << 4,
	// The window's look lets it collapse to its title bar.
	kWindowCollapsibleLook = 1 << 5,
	// The window's content is laid out right to left.
	kWindowLayoutRTLStyle = 1 << 6,
	// The window's title bar shows a close box: a click in it asks the window to close.
	kWindowCloseBoxLook = 1 << 7
};

// A window that takes its own clicks, one no language process owns (a progress window):
// the server hands it the left button's downs in it, and the up that follows, on the main
// thread and in place of the sink. The window may close meanwhile.
class IWindowClickHandler {
public:
	virtual ~IWindowClickHandler() = default;
	virtual void HandleClick(VWindow* inWindow, const VPaneEvent& inEvent) = 0;
};

class VWindow : public IRefCountable {
public:
	// A window of the server has a native handle (never 0) until it is closed.
	uintptr_t GetNativeHandle() const { return fHandle; }
	bool HasNativeHandle() const { return fHandle != 0; }
	const VRect& GetFrame() const { return fFrame; }
	const VRect& GetContentRect() const { return fContent; }
	// Moves and resizes: the content keeps its insets in the frame.
	void SetFrame(const VRect& inFrame);
	bool IsVisible() const { return fVisible; }
	sLONG GetWindowLayer() const { return fLayer; }
	VWindow* GetParent() const { return fParent; }
	// True when inAncestor is this window's parent, or the parent's, and so on.
	bool IsDescendantOf(const VWindow* inAncestor) const;
	uint32_t GetStyle() const { return fStyle; }
	void SetStyle(uint32_t inStyle) { fStyle = inStyle; }
	// A window the mouse passes through (a drag's image): never found by a hit.
	void SetIgnoresMouse(bool inIgnores) { fIgnoresMouse = inIgnores; }
	bool IgnoresMouse() const { return fIgnoresMouse; }
	void GetTitle(VString& outTitle) const { outTitle = fTitle; }
	const VString& GetTitle() const { return fTitle; }
	void SetTitle(const VString& inTitle);
	// A global point in the coordinates of the content's top left corner.
	VPoint GlobalToLocal(const VPoint& inPoint) const { return { inPoint.fX - fContent.fLeft, inPoint.fY - fContent.fTop }; }

	// --- Drawing. The back buffer has the content's size (at least one pixel each way) and
	// keeps what was drawn across a resize, where it fits; new parts start white.
	VImage& GetBackBuffer();
	// A context over the back buffer in local coordinates.
	std::unique_ptr<VImageGraphicContext> NewContentContext();
	// Local coordinates; the part outside the content is dropped.
	void Invalidate(const VRegion& inRegion);
	void InvalidateContent();
	const VRegion& GetInvalidRegion() const { return fInvalid; }
	void Validate(const VRegion& inRegion);
	void ValidateAll() { fInvalid.Clear(); }
	// Shows what the back buffer holds now (the backend uploads it), the size grip drawn
	// over it first.
	void Present();

	// --- The grow box: the size grip, a child control in the content's bottom-right corner
	// that draws itself over the back buffer when the window is shown (VWindow_grip.cpp).
	static constexpr sLONG kSizeGripControlID = 23130;
	static constexpr double kSizeGripSize = 15;
	void SetGrowBox(bool inGrowBox);
	bool HasGrowBox() const { return fGrowBox; }
	// The size grip's rectangle in local coordinates; false without a grow box.
	bool GetSizeGripRect(VRect& outRect) const;
	// The grip's look into a context of the content's coordinates.
	void DrawSizeGrip(VGraphicContext& inContext) const;

	// --- The handler of the window's own clicks (not retained: the owner removes it before it
	// goes); null when the clicks go to the sink.
	void SetClickHandler(IWindowClickHandler* inHandler) { fClickHandler = inHandler; }
	IWindowClickHandler* GetClickHandler() const { return fClickHandler; }

	// --- A dialog window's mark that its content has an object taking keyboard entry (its
	// owner keeps it up to date); false until told.
	void SetHasEntryObject(bool inHas) { fHasEntryObject = inHas; }
	bool HasEntryObject() const { return fHasEntryObject; }

	// --- Collapsing: a collapsed window shows its title bar only; its frame stays the one it
	// is restored to.
	bool IsCollapsed() const { return fCollapsed; }
	// The part of the frame that shows.
	VRect GetShownFrame() const;

	// --- Icons: the small (16 x 16) and big (32 x 32) one; null when none is set (a display
	// then shows its own default).
	void SetIcons(VImage* inSmall, VImage* inBig);
	VImage* GetSmallIcon() const { return fSmallIcon.Get(); }
	VImage* GetBigIcon() const { return fBigIcon.Get(); }

	// --- Rectangles kept by name for the window's users; a name is set once at most.
	void SetRectProperty(std::string_view inName, const VRect& inRect);
	bool GetRectProperty(std::string_view inName, VRect& outRect) const;
	// False when the window had none.
	bool RemoveRectProperty(std::string_view inName);
	// Windows kept by name (by native handle: a closed window is no longer answered). Null
	// removes the property.
	void SetWindowProperty(std::string_view inName, const VWindow* inWindow);
	VWindow* GetWindowProperty(std::string_view inName) const;

private:
	friend class VWindowMgr;
	VWindow() = default;
	~VWindow() override = default;
	VRect GetLocalBounds() const { return { 0, 0, fContent.GetWidth(), fContent.GetHeight() }; }
	void FitBackBuffer();

	uintptr_t fHandle = 0;
	VRect fFrame;
	VRect fContent;
	bool fVisible = false;
	bool fIgnoresMouse = false;
	IWindowClickHandler* fClickHandler = nullptr;
	sLONG fLayer = 0;
	VWindow* fParent = nullptr;
	uint32_t fStyle = 0;
	VString fTitle;
	VRefPtr<VImage> fBackBuffer;
	VRefPtr<VImage> fSmallIcon;
	VRefPtr<VImage> fBigIcon;
	VRegion fInvalid; // local
	bool fCollapsed = false;
	bool fHasEntryObject = false;
	bool fGrowBox = false;
	std::vector<std::pair<std::string, VRect>> fRectProperties;
	std::vector<std::pair<std::string, uintptr_t>> fWindowProperties;
};

// Walks the windows from front to back, starting at a window (the front one by default).
class VWindowListIterator {
public:
	enum : uint32_t {
		kVisibleOnly = 1,
		kWithChildren = 2 // windows with a parent too
	};
	VWindowListIterator(uint32_t inFlags, VWindow* inFirst = nullptr);
	// The current window, then the next; null at the end.
	VWindow* Current() const { return fCurrent; }
	VWindow* Next();

private:
	bool Accepts(const VWindow* inWindow) const;
	void SkipRejected();

	const uint32_t fFlags;
	size_t fIndex = 0;
	VWindow* fCurrent = nullptr;
};

class VWindowMgr {
public:
	// The server of the program; made at the first call.
	static VWindowMgr& Get();

	// A hidden window in front of its layer; retained by the server until closed.
	VWindow* NewWindow(const VRect& inFrame, const VRect& inContent, sLONG inLayer, VWindow* inParent = nullptr);
	// Takes the window out of the order and forgets it (its children lose their parent, the
	// focus leaves it); the window keeps no native handle.
	void CloseWindow(VWindow* inWindow);
	void ShowWindow(VWindow* inWindow, bool inVisible);
	// To the front of its layer; the windows it holds stay in front of it, in their order.
	void BringToFront(VWindow* inWindow);
	// Collapses the window to its title bar, or expands it.
	void CollapseWindow(VWindow* inWindow, bool inCollapse);
	// Just behind the other window, whatever the layers say; with no other window, to the
	// back of its layer.
	void SendBehind(VWindow* inWindow, VWindow* inBehind);
	// The display moved the window (its content's top left now at the point): it and the
	// windows inside it take the place, so that the next update keeps it.
	void FollowDisplayMove(VWindow* inWindow, const VPoint& inContentTopLeft);
	// To the back of its layer among the windows that share its parent: behind them, in front
	// of the window that holds it.
	void SendBehindSiblings(VWindow* inWindow);
	// Every window, front to back.
	const std::vector<VWindow*>& GetWindows() const { return fOrder; }
	bool IsWindow(const VWindow* inWindow) const;
	// The window of a native handle; null when no window has it.
	VWindow* GetWindowByHandle(uintptr_t inHandle) const;

	// The front-most visible window; null when none.
	VWindow* GetFrontWindow() const;
	// The front-most visible window whose frame holds the global point.
	VWindow* FindWindowByHit(const VPoint& inWhere) const;
	// The close box in the window's title bar, in global coordinates; empty without one.
	VRect GetCloseBoxRect(const VWindow* inWindow) const;

	// Keyboard focus: null when no window has it.
	VWindow* GetFocusWindow() const { return fFocus; }
	void SetFocusWindow(VWindow* inWindow);
	bool IsInBackground() const { return fInBackground; }
	// The cursor shown over the windows, by number (0 the arrow).
	sLONG GetCursor() const { return fCursor; }
	// Cursor numbers: 0 arrow, 1 I-beam, 2 cross, 3 plus, 4 watch; a display shows any other
	// as the arrow.
	void SetCursor(sLONG inCursor);
	// Whether the cursor shows: hidden, or obscured (hidden until the mouse next moves).
	bool IsCursorShown() const { return fCursorShown && !fCursorObscured; }
	void ShowCursor(bool inShow);
	void ObscureCursor();
	void SetInBackground(bool inBackground) { fInBackground = inBackground; }

	// --- Input. Each event goes to the sink (none: dropped).
	void SetEventSink(IPaneEventSink* inSink) { fSink = inSink; }
	IPaneEventSink* GetEventSink() const { return fSink; }
	void InjectMouseDown(const VPoint& inWhere, VMouseButton inButton = VMouseButton::kLeft, uint32_t inModifiers = 0);
	void InjectMouseUp(const VPoint& inWhere, VMouseButton inButton = VMouseButton::kLeft, uint32_t inModifiers = 0);
	void InjectKey(uint32_t inKey, uint32_t inModifiers = 0, bool inDown = true, bool inAutoRepeat = false);
	// Typed text: a key down and up for each character, or, for a text that holds a character
	// past U+FFFF, one commit of the whole text (no key code holds such a character).
	void InjectText(const VString& inText, uint32_t inModifiers = 0);
	// The input method's preedit (an empty text ends it) and its commit, queued as the keys
	// are: they reach the focused input after what was typed and clicked before them.
	void InjectComposition(const VString& inText, sLONG inCursor);
	void InjectCommit(const VString& inText);
	// Whether a preedit was injected and not yet ended or committed.
	bool IsComposing() const { return fComposing; }
	// Hands an input method's event, when it is taken, to the input method's client; a commit
	// no input takes comes again as keys. False for other events.
	bool DeliverInputMethodEvent(const VPaneEvent& inEvent);
	void InjectWheel(const VPoint& inWhere, double inDelta, uint32_t inModifiers = 0);
	void InjectMouseMoved(const VPoint& inWhere, uint32_t inModifiers = 0);
	// The window's close box was clicked (the window stays: its owner decides).
	void InjectCloseRequest(const VWindow* inWindow);
	// The user's live move or resize of the window: begin, the content size asked, end.
	void InjectSizeMove(const VWindow* inWindow, bool inBegin);
	void InjectWindowResize(const VWindow* inWindow, double inWidth, double inHeight);
	bool IsButtonDown(VMouseButton inButton) const;
	// The keyboard as the input left it: the keys held (each key event's key from its down to
	// its up; typed text holds none) and the modifiers of the last key or mouse event.
	// Backends note the keys that come to them without a key event, and the modifiers alone.
	void NoteKeyState(uint32_t inKey, bool inDown);
	void NoteHeldModifiers(uint32_t inModifiers) { fHeldModifiers = inModifiers; }
	const std::vector<uint32_t>& GetKeysDown() const { return fKeysDown; }
	uint32_t GetHeldModifiers() const { return fHeldModifiers; }
	// The keyboard went elsewhere: no key stays held.
	void ReleaseKeys();
	// Where the button last went down and came up. The server's last press handled while its
	// button is already up has its release waiting behind it, which came up there.
	VPoint GetLastPressLocation(VMouseButton inButton) const { return fPresses[size_t(inButton) % 3]; }
	VPoint GetLastReleaseLocation(VMouseButton inButton) const { return fReleases[size_t(inButton) % 3]; }
	// Milliseconds of the server's clock, as events carry them.
	static sLONG8 GetTime();
	// The server's clock moved on at once, as if that much time had passed before the next event
	// (a headless script's clicks apart by more than a double click's time, without waiting).
	static void MoveClockOn(sLONG8 inMilliseconds);
	VPoint GetMouseLocation() const { return fMouse; }

	// The main window's layout direction: left to right unless a backend that mirrors its
	// windows says otherwise.
	static bool IsMainWindowLayoutRTL() { return Get().fMainWindowLayoutRTL; }
	void SetMainWindowLayoutRTL(bool inRightToLeft) { fMainWindowLayoutRTL = inRightToLeft; }
	// The same for any window: its layout style bit.
	static bool IsWindowLayoutRTL(const VWindow* inWindow) { return inWindow && (inWindow->GetStyle() & kWindowLayoutRTLStyle) != 0; }

	// --- Screens: from $QZ_SCREENS ("WxH[+X+Y]" separated by commas; one 1920x1080 by
	// default), or as set. Screens beyond the first without a place go to the right.
	const std::vector<VRect>& GetScreens() const;
	void SetScreens(const std::vector<VRect>& inScreens);
	// False (screens untouched) for text that names no screen.
	static bool ParseScreens(std::string_view inText, std::vector<VRect>& outScreens);

	// --- Drawing
	// Posts an update event to the sink for each visible window with an invalid region, front
	// to back; answers how many.
	sLONG DispatchUpdates(IPaneEventSink& inSink);
	// The window as shown: its frame and title bar (when asked), its back buffer, and its
	// visible children composed into it. Null with the error thrown.
	VRefPtr<VImage> ComposeWindow(const VWindow* inWindow, bool inWithFrame = true) const;
	// The screen's desktop and its visible windows back to front, in their frames.
	VRefPtr<VImage> ComposeScreen(size_t inScreen = 0) const;
	// Written as PNG beside the path and renamed into place.
	[[nodiscard]] VError WriteWindowPNG(const VWindow* inWindow, const VString& inPath, bool inWithFrame = true) const;
	[[nodiscard]] VError WriteScreenPNG(size_t inScreen, const VString& inPath) const;
	// The frame's own drawing (border and title bar) in frame coordinates.
	void DrawFrame(VImageGraphicContext& inContext, const VWindow* inWindow) const;

	// --- Backend. Headless until one is set; the manager owns it.
	IPaneBackend& GetBackend() const { return *fBackend; }
	void SetBackend(std::unique_ptr<IPaneBackend> inBackend);
	// $QZ_DISPLAY=sdl with a display that opens: the display backend; else headless. The
	// reason the display did not open, when asked for, in outWhy.
	void StartBackend(VString* outWhy = nullptr);
	// Waits up to inMilliseconds for input from the backend (handed to the sink); false when
	// none came. Wake, from any thread, ends a wait.
	bool WaitForInput(sLONG inMilliseconds);
	void Wake();

	// Closes every window and forgets the sink, the focus and the input state (tests).
	void Reset();

private:
	friend class VWindow;
	VWindowMgr();
	~VWindowMgr();
	void Post(VPaneEvent& ioEvent);
	// A key down and up for each character a key code holds.
	void InjectKeysOf(const VString& inText, uint32_t inModifiers);
	void PostKey(uint32_t inKey, uint32_t inModifiers, bool inDown, bool inAutoRepeat);
	// The window (with its frame when asked) and its children, inOrigin being the global point
	// at the context's origin.
	void DrawWindow(VImageGraphicContext& inContext, const VWindow* inWindow, const VPoint& inOrigin, bool inWithFrame) const;
	size_t IndexOf(const VWindow* inWindow) const;
	void InsertInFront(VWindow* inWindow);

	std::vector<VWindow*> fOrder; // retained, front to back
	VWindow* fFocus = nullptr;
	IPaneEventSink* fSink = nullptr;
	uintptr_t fNextHandle = 1;
	VPoint fMouse;
	uint32_t fButtons = 0;
	std::vector<uint32_t> fKeysDown;
	uint32_t fHeldModifiers = 0;
	bool fCursorShown = true;
	bool fCursorObscured = false;
	void CursorShownChanged(bool inWasShown);
	VPoint fPresses[3]; // by button
	VPoint fReleases[3];
	uintptr_t fCloseBoxPressed = 0; // the window whose close box the button went down in
	uintptr_t fHandlerPressed = 0; // the window of its own clicks the button went down in
	bool fInBackground = false;
	bool fComposing = false;
	bool fMainWindowLayoutRTL = false;
	sLONG fCursor = 0;
	mutable std::vector<VRect> fScreens;
	std::unique_ptr<IPaneBackend> fBackend;
};

} // namespace ulmo
