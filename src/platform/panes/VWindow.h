#pragma once

// The window server's windows and their manager. The server keeps every window in one
// front-to-back order: a window of a higher layer is always in front of those of lower
// layers, and a new or raised window goes in front of its layer. Headless: nothing is drawn;
// tests and the application read the state back and inject input at global points, which
// the server hands to its event sink. Main thread only.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/panes/VPaneEvent.h"

#include <vector>

namespace ulmo {

class VWindowMgr;

// Style bits of a window.
enum : uint32_t {
	kWindowPopupStyle = 1 << 0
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
	void GetTitle(VString& outTitle) const { outTitle = fTitle; }
	void SetTitle(const VString& inTitle) { fTitle = inTitle; }
	// A global point in the coordinates of the content's top left corner.
	VPoint GlobalToLocal(const VPoint& inPoint) const { return { inPoint.fX - fContent.fLeft, inPoint.fY - fContent.fTop }; }

private:
	friend class VWindowMgr;
	VWindow() = default;
	~VWindow() override = default;

	uintptr_t fHandle = 0;
	VRect fFrame;
	VRect fContent;
	bool fVisible = false;
	sLONG fLayer = 0;
	VWindow* fParent = nullptr;
	uint32_t fStyle = 0;
	VString fTitle;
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
	void BringToFront(VWindow* inWindow);
	// Every window, front to back.
	const std::vector<VWindow*>& GetWindows() const { return fOrder; }
	bool IsWindow(const VWindow* inWindow) const;

	// The front-most visible window; null when none.
	VWindow* GetFrontWindow() const;
	// The front-most visible window whose frame holds the global point.
	VWindow* FindWindowByHit(const VPoint& inWhere) const;

	// Keyboard focus: null when no window has it.
	VWindow* GetFocusWindow() const { return fFocus; }
	void SetFocusWindow(VWindow* inWindow);
	bool IsInBackground() const { return fInBackground; }
	void SetInBackground(bool inBackground) { fInBackground = inBackground; }

	// --- Input. Each event goes to the sink (none: dropped).
	void SetEventSink(IPaneEventSink* inSink) { fSink = inSink; }
	void InjectMouseDown(const VPoint& inWhere, VMouseButton inButton = VMouseButton::kLeft, uint32_t inModifiers = 0);
	void InjectMouseUp(const VPoint& inWhere, VMouseButton inButton = VMouseButton::kLeft, uint32_t inModifiers = 0);
	void InjectKey(uint32_t inKey, uint32_t inModifiers = 0, bool inDown = true, bool inAutoRepeat = false);
	void InjectWheel(const VPoint& inWhere, double inDelta, uint32_t inModifiers = 0);
	bool IsButtonDown(VMouseButton inButton) const;
	VPoint GetMouseLocation() const { return fMouse; }

	// Closes every window and forgets the sink, the focus and the input state (tests).
	void Reset();

private:
	VWindowMgr() = default;
	void Post(VPaneEvent& ioEvent);
	size_t IndexOf(const VWindow* inWindow) const;
	void InsertInFront(VWindow* inWindow);

	std::vector<VWindow*> fOrder; // retained, front to back
	VWindow* fFocus = nullptr;
	IPaneEventSink* fSink = nullptr;
	uintptr_t fNextHandle = 1;
	VPoint fMouse;
	uint32_t fButtons = 0;
	bool fInBackground = false;
};

} // namespace ulmo
