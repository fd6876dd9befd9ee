#pragma once

// The frame library's frames: a tree of rectangles inside a window of the window server, each
// in its parent's coordinates, that draw themselves into the window's back buffer and take the
// mouse and keys the window receives. A frame owns its children. Main thread only.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/panes/VGeometry.h"
#include "platform/panes/VPaneEvent.h"

#include <memory>
#include <vector>

namespace ulmo {

class VFont;
class VGraphicContext;
class VWindow;

// A mouse event at a frame: the point is in the frame's own coordinates.
struct VMouseEvent {
	VPoint fWhere;
	VMouseButton fButton = VMouseButton::kLeft;
	uint32_t fModifiers = 0;
	// 2 for the second click of a double click.
	sLONG fClickCount = 1;
	// The same point in global (screen) coordinates, for events that cross frames (drags).
	VPoint fGlobal;
	const VPoint& GetGlobalPos() const { return fGlobal; }
};

// Key codes of the frames' key events.
enum : uint32_t {
	kFrameKeyBackspace = 8,
	kFrameKeyTab = 9,
	kFrameKeyReturn = 13,
	kFrameKeyEscape = 27,
	kFrameKeyPageUp = 33,
	kFrameKeyPageDown = 34,
	kFrameKeyEnd = 35,
	kFrameKeyHome = 36,
	kFrameKeyLeft = 37,
	kFrameKeyUp = 38,
	kFrameKeyRight = 39,
	kFrameKeyDown = 40,
	kFrameKeyEnter = 43,
	kFrameKeyDelete = 46
};

// A key: a key code above (0 for a key that only types) and the text it types.
struct VKeyEvent {
	uint32_t fKeyCode = 0;
	VString fText;
	uint32_t fModifiers = 0;
	// The window server's key (VPaneEvent::fKey) as a frame key: the arrows, Home, End, the
	// page keys, Backspace, Delete (127), Tab, Return and Escape get their codes, a character
	// its text.
	static VKeyEvent FromPaneKey(uint32_t inKey, uint32_t inModifiers);
};

// What takes the keyboard while it is on duty.
class IFocusable {
public:
	virtual ~IFocusable() = default;
	// True when the key was handled.
	virtual bool DoKeyDown(const VKeyEvent&) { return false; }
	virtual void DoLooseFocus() {}
	bool IsOnDuty() const { return fOnDuty; }
	// Losing the duty calls DoLooseFocus.
	void SetOnDuty(bool inOnDuty);

private:
	bool fOnDuty = false;
};

class VFrame : public IFocusable {
public:
	VFrame();
	~VFrame() override;
	VFrame(const VFrame&) = delete;
	VFrame& operator=(const VFrame&) = delete;

	// Takes the child (owned from then on); null does nothing.
	void AddChild(VFrame* inChild);
	// Gives the child back, without a parent; null when it is not a child of this frame.
	std::unique_ptr<VFrame> RemoveChild(VFrame* inChild);
	VFrame* GetParent() const { return fParent; }
	// The top frame sits in a window, its coordinates being the window's content's.
	void SetWindow(VWindow* inWindow) { fWindow = inWindow; }
	VWindow* GetWindow() const;

	// --- Geometry, in the parent's coordinates.
	virtual void SetCoordsBy(double inX, double inY, double inWidth, double inHeight);
	void SetSizeBy(double inWidth, double inHeight) { SetCoordsBy(fX, fY, inWidth, inHeight); }
	double GetX() const { return fX; }
	double GetY() const { return fY; }
	double GetWidth() const { return fWidth; }
	double GetHeight() const { return fHeight; }

	// A point or rectangle of this frame in the window's content coordinates.
	virtual VPoint FrameToHwnd(const VPoint& inPoint) const;
	VRect FrameToHwnd(const VRect& inRect) const;
	// A global point in this frame's coordinates (through its window's content).
	VPoint GlobalToFrame(const VPoint& inGlobal) const;
	// A point of the parent in this frame's coordinates.
	virtual VPoint ParentToFrame(const VPoint& inPoint) const { return { inPoint.fX - fX, inPoint.fY - fY }; }
	// The part of the window this frame shows (clipped by its ancestors), content coordinates.
	VRect GetVisibleWindowRect() const;

	// Active: its window is the front window, or it has no window server focus to lose.
	void SetActive(bool inActive) { fActive = inActive; }
	bool IsActive() const;
	// Marks the frame's part of the window to be drawn again: through the view that hosts its
	// top frame when there is one, else in the window.
	void Redraw();
	// A frame placed in a window by someone else's view (not its parent: it does not own the
	// frame) asks that view to invalidate; null: none. A host that goes leaves its frames
	// without one.
	void SetHostView(VFrame* inHost);
	VFrame* GetHostView() const { return fHost; }
	// Marks a rectangle of the window's content to be drawn again.
	virtual void InvalidateRect(const VRect& inRect);

	// --- Drawing: the frame, then its children, clipped to what each shows. The context draws
	// in the window's content coordinates.
	void Draw(VGraphicContext& inContext);
	// The context of the paint in progress, null outside a paint.
	static VGraphicContext* GetPaintContext();

	// --- Mouse: given to the child under the point, else to this frame.
	void MouseDown(const VMouseEvent& inEvent);
	void MouseMoved(const VMouseEvent& inEvent);
	virtual void DoMouseDown(const VMouseEvent&, const VPoint&) {}
	virtual void DoMouseMoved(const VMouseEvent&, const VPoint&) {}
	virtual void DoMouseEnter() {}
	virtual void DoMouseLeave() {}
	// Messages of the frame library; true when handled.
	virtual bool DoFrameMessage(sLONG) { return false; }
	// The tip at a point of the frame as it shows (its top left corner at 0, 0): its text and
	// the rectangle it covers in the frame's coordinates. None by default.
	virtual bool GetTipAtPoint(const VPoint&, VRect&, VString&) { return false; }
	// Whose the tip the last GetTipAtPoint gave is (the tips manager keeps it with the tip).
	virtual const void* GetTipCustomData() const { return nullptr; }

protected:
	virtual void DoDraw() {}
	// Over the children, once they are drawn.
	virtual void DoDrawOver() {}

private:
	VFrame* fParent = nullptr;
	VFrame* fHost = nullptr;
	std::vector<VFrame*> fHosted; // the frames whose host this is
	VWindow* fWindow = nullptr;
	std::vector<std::unique_ptr<VFrame>> fChildren;
	double fX = 0;
	double fY = 0;
	double fWidth = 0;
	double fHeight = 0;
	bool fActive = true;
};

// Modifier keys down: those of the event being handled and those the keyboard holds (the
// display's, or a driver's), as the frames and the language ask for them. Any thread.
class VEventMgr {
public:
	static bool IsShiftKeyDown();
	// The shortcut key is Control on Linux.
	static bool IsShortcutKeyDown();
	static bool IsAlternateKeyDown();
	// The Control key itself (the shortcut key too on Linux).
	static bool IsControlKeyDown();
	static bool IsCapsLockKeyDown();
	// Set by whoever hands the event to the frames.
	static void SetModifiers(uint32_t inModifiers);
	static uint32_t GetModifiers();
	// The keys held down outside any event (kShiftKey ...), until set again.
	static void SetHeldModifiers(uint32_t inModifiers);
	static uint32_t GetHeldModifiers();
};

} // namespace ulmo
