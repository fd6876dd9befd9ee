#pragma once

// The least of the older toolkit's views over our own drawing: frames in a tree, each placed in
// its parent's coordinates, drawing through the paint layer's context, answering presses, keys
// and commands; scrolled views with their document size; the splitter of a header pane over a
// scrolled view; edit boxes bound to commands; draggers run while a button is down; and the
// plug-in pane that hosts a tree of them in a form's plug-in area (`VPlugIn.h`).
//
// Coordinates: a view's frame is in its parent's coordinates. Draw is given the context in the
// parent's coordinates and the part to draw in them; a view drawing its children moves the
// context to its origin, less its scroll position for a scrolled view. Presses and the mouse are
// given in the view's own coordinates.

#include "oldtoolkit/frames/VToolkitFrame.h"
#include "platform/paint/VRect.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {
class VGraphicContext;
}

namespace oldulmo {

class VCommand;

// A press, in the coordinates of the view given it.
struct VMouseClick {
	int32_t fX = 0;
	int32_t fY = 0;
	bool fShift = false;
	bool fControl = false;
	int32_t fClickCount = 1;
};

// The notifications of the scrolling views: a tracking session begins, ends, and a horizontal
// scroll by the value is asked.
enum : int32_t { kNotifyTrackingEnd = -971, kNotifyTrackingStart = -972, kNotifyScrollHorizontally = -989 };

class VView : public VFrame {
public:
	// Appended to the parent's children when one is given; the parent does not own it.
	explicit VView(VView* inParent = nullptr);
	~VView() override;
	VView(const VView&) = delete;
	VView& operator=(const VView&) = delete;

	VView* GetParent() const { return fParent; }
	const std::vector<VView*>& GetChildren() const { return fChildren; }
	// Into the parent's children, after inAfter (first when null), out of any it was in.
	void AttachTo(VView& inParent, const VView* inAfter);
	void Detach();

	void SetPosition(int32_t inX, int32_t inY);
	void SetSize(int32_t inWidth, int32_t inHeight);
	int32_t GetLeft() const;
	int32_t GetTop() const;
	int32_t GetRight() const { return GetLeft() + GetWidth(); }
	int32_t GetBottom() const { return GetTop() + GetHeight(); }
	// The view's point of a point of its parent's.
	ulmo::VPoint ToLocal(const ulmo::VPoint& inParentPoint) const;
	// The view in the hosting pane's coordinates: the top left corner (where menus open).
	ulmo::VPoint GetPanePosition() const;
	// The view's origin in the window's coordinates: the hosting pane's screen position plus
	// the view's place in it.
	ulmo::VPoint GetScreenPosition() const override;

	// The view in its parent's coordinates, within inVisible: by default its children.
	virtual void Draw(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible);
	void DrawChildren(ulmo::VGraphicContext& ioContext, const ulmo::VRect& inVisible);
	// The view to be drawn again: its parents up to the pane that shows it.
	virtual void Invalidate();
	// A command of a control inside (sender), with its value; whether it was handled. By
	// default the parent's.
	virtual bool Notify(VFrame* inSender, int32_t inCommand, int32_t inValue);

	// The deepest view that the point of this view's coordinates lies in: itself when no child
	// takes it; null when it lies outside.
	VView* FindViewAt(const ulmo::VPoint& inPoint);
	// A press in the view: whether it was handled.
	virtual bool MouseDown(const VMouseClick& /*inClick*/) { return false; }
	// Wheel steps over the view (notches, positive away from the user; inDeltaX sideways):
	// whether the view scrolled. The pane gives them to the view under the mouse, then to
	// its parents in turn until one scrolls.
	virtual bool MouseWheel(double /*inDeltaX*/, double /*inDeltaY*/) { return false; }
	// A key while the view has the focus (the pane's routing): whether it took it.
	virtual bool KeyDown(uint32_t /*inKey*/, uint32_t /*inModifiers*/) { return false; }
	// The focus given and taken back (an edit box applies what was typed when it loses it).
	virtual void Activate() {}
	virtual void Deactivate() {}
	// A view inside goes: what holds it lets go (the pane's focus). By default the parent's.
	virtual void ForgetView(VView& inView);

protected:
	VView* fParent = nullptr;
	std::vector<VView*> fChildren;
};

// A view whose content moves by its scroll position, a horizontal and a vertical origin,
// over a document of its size.
class VScrolledView : public VView {
public:
	explicit VScrolledView(VView* inParent = nullptr, int32_t inDocumentWidth = 0, int32_t inDocumentHeight = 0);
	// Frames of old painters' tests: a bare frame of that rectangle.
	VScrolledView(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight);
	bool GetScrollPosition(int32_t& outX, int32_t& outY) const override;
	// Both origins as given, unchecked.
	void SetScrollPosition(int32_t inX, int32_t inY);
	int32_t GetScrollX() const { return fScrollX; }
	int32_t GetScrollY() const { return fScrollY; }
	// The furthest origins: the document less the view's size (0 when it fits).
	int32_t GetMaxScrollX() const;
	int32_t GetMaxScrollY() const;
	// Both origins, each kept within 0 and its furthest; whether either moved.
	bool ScrollTo(int32_t inX, int32_t inY);
	// The scroll area: width, height, and whether the view is drawn again. The origins stay
	// within the new size.
	void SetDocumentSize(int32_t inWidth, int32_t inHeight, bool inRedraw);
	int32_t GetDocumentWidth() const { return fDocumentWidth; }
	int32_t GetDocumentHeight() const { return fDocumentHeight; }
	// A wheel notch scrolls this many pixels (a line of the content).
	void SetWheelLine(int32_t inPixels) { fWheelLine = std::max(1, inPixels); }
	int32_t GetWheelLine() const { return fWheelLine; }
	// Scrolls by the notches' lines and redraws; whether it moved. A view of a splitter
	// leaves the wheel to the splitter, which scrolls its views together.
	bool MouseWheel(double inDeltaX, double inDeltaY) override;

private:
	int32_t fScrollX = 0, fScrollY = 0;
	int32_t fDocumentWidth, fDocumentHeight;
	int32_t fWheelLine = 16;
};

// A command: its number and the value its control shows.
class VCommand : public VObject {
public:
	explicit VCommand(int32_t inNumber)
		: fNumber(inNumber)
	{}
	int32_t GetNumber() const { return fNumber; }
	void SetNumber(int32_t inNumber) { fNumber = inNumber; }
	// The control bound to it shows the value.
	void SetValue(const std::u16string& inValue) { fValue = inValue; }
	const std::u16string& GetValue() const { return fValue; }
	// The value as a whole number; 0 for a text that is none.
	int32_t GetLong() const;

private:
	int32_t fNumber;
	std::u16string fValue;
};

// A view bound to a command.
class VControl : public VView {
public:
	VControl(VView* inParent, int32_t inCommand);
	VCommand& GetCommand() { return fCommand; }
	const VCommand& GetCommand() const { return fCommand; }

private:
	VCommand fCommand;
};

// The command that the number names among the controls of the view and inside it; null for
// none.
VCommand* GetCommandOfView(VView& inView, int32_t inCommand);

// A one-line edit box showing its command's value. Activated (a press in it), it takes the
// keyboard: characters the box accepts, Backspace and Delete; Return, Enter or Tab apply what
// was typed (the command's value, then the parent's Notify with it), Escape puts the value back;
// losing the focus applies it too. The first character typed replaces the whole value.
class VEditBox : public VControl {
public:
	VEditBox(VView* inParent, int32_t inCommand, size_t inMaxLength);
	bool IsEditing() const { return fEditing; }
	// What the box shows: the text typed while it is edited, else its command's value.
	const std::u16string& GetShownText() const { return fEditing ? fText : GetCommand().GetValue(); }
	bool MouseDown(const VMouseClick& inClick) override;
	bool KeyDown(uint32_t inKey, uint32_t inModifiers) override;
	void Activate() override;
	void Deactivate() override;
	// Stops editing without applying.
	void Cancel();

protected:
	// Whether the character may be typed in the box.
	virtual bool AcceptsChar(uint32_t /*inKey*/) const { return true; }

private:
	void Apply();

	size_t fMaxLength;
	std::u16string fText;
	bool fEditing = false;
	bool fReplaces = false;
};

// A header pane on top of a scrolled view, both as wide as the splitter; the two scroll
// sideways together over the scrolled view's document width.
class VViewSplitter : public VView {
public:
	explicit VViewSplitter(VView* inParent = nullptr);
	~VViewSplitter() override;
	// The top view in place of the one held (deleted with inDeletePrevious); the splitter owns
	// the views it deletes.
	void SetTopView(VScrolledView* inView, bool inDeletePrevious);
	void SetScrolledView(VScrolledView* inView, bool inDeletePrevious);
	VScrolledView* GetTopView() const { return fTop; }
	VScrolledView* GetScrolledView() const { return fScrolled; }
	// The top view as high as it asks, the scrolled view under it, in the splitter's size.
	void Layout(int32_t inTopHeight);
	// The horizontal origin of both, kept within the document; the scrolled view keeps its
	// vertical origin (the header pane has none).
	void ScrollTo(int32_t inX);
	// The scrolled view's vertical origin, kept within its document.
	void ScrollVerticallyTo(int32_t inY);
	int32_t GetScrollX() const { return fScrolled ? fScrolled->GetScrollX() : 0; }
	int32_t GetScrollY() const { return fScrolled ? fScrolled->GetScrollY() : 0; }
	// The wheel over either view: sideways both, up and down the scrolled view, by its
	// wheel line.
	bool MouseWheel(double inDeltaX, double inDeltaY) override;
	bool IsTracking() const { return fTracking; }
	// Tracking start and end, and the horizontal scroll asked by a dragger.
	bool Notify(VFrame* inSender, int32_t inCommand, int32_t inValue) override;

private:
	VScrolledView* fTop = nullptr;
	VScrolledView* fScrolled = nullptr;
	bool fTracking = false;
};

// A scroll bar: an arrow at each end, the track between them and the thumb, which shows the
// visible part of a document and its place. A press on an arrow scrolls a line, in the track
// a page towards the press; the thumb follows the mouse while it is held. The bar computes
// the origins; its owner scrolls the views by them.
class VScrollBar {
public:
	enum EPart { kPartNone, kPartLineBack, kPartPageBack, kPartThumb, kPartPageForward, kPartLineForward };
	static constexpr int32_t kThickness = 12;
	static constexpr int32_t kMinThumbLength = 20;

	explicit VScrollBar(bool inVertical)
		: fVertical(inVertical)
	{}
	bool IsVertical() const { return fVertical; }
	// Where the bar lies (its owner's coordinates).
	void SetRect(const ulmo::VRect& inRect) { fRect = inRect; }
	const ulmo::VRect& GetRect() const { return fRect; }
	// The document's length, the part shown and its origin; a line and a page in pixels.
	void SetRange(int32_t inExtent, int32_t inVisible, int32_t inOrigin);
	void SetSteps(int32_t inLine, int32_t inPage);
	int32_t GetOrigin() const { return fOrigin; }
	int32_t GetMaxOrigin() const { return std::max(0, fExtent - fVisible); }
	// Whether the document is longer than the part shown.
	bool IsNeeded() const { return fVisible > 0 && fExtent > fVisible; }
	ulmo::VRect GetArrowRect(bool inForward) const;
	ulmo::VRect GetThumbRect() const;
	EPart HitTest(const ulmo::VPoint& inPoint) const;
	// A press at the point: the origin it scrolls to (the thumb's press begins its drag and
	// keeps the origin); the part pressed.
	int32_t Press(const ulmo::VPoint& inPoint, EPart& outPart);
	bool IsDragging() const { return fDragging; }
	// The mouse at the point while the thumb is held: the origin the thumb's place gives.
	int32_t DragTo(const ulmo::VPoint& inPoint);
	void Release() { fDragging = false; }
	void Draw(ulmo::VGraphicContext& ioContext) const;

private:
	double Along(const ulmo::VPoint& inPoint) const { return fVertical ? inPoint.fY - fRect.fTop : inPoint.fX - fRect.fLeft; }
	double Length() const { return fVertical ? fRect.GetHeight() : fRect.GetWidth(); }
	// The track's length between the arrows, and the thumb's within it.
	double TrackLength() const { return std::max(0.0, Length() - 2 * kThickness); }
	double ThumbLength() const;
	int32_t Clamped(int64_t inOrigin) const { return int32_t(std::clamp<int64_t>(inOrigin, 0, GetMaxOrigin())); }

	bool fVertical;
	ulmo::VRect fRect;
	int32_t fExtent = 0, fVisible = 0, fOrigin = 0;
	int32_t fLine = 16, fPage = 0;
	bool fDragging = false;
	double fDragAt = 0;
	int32_t fDragOrigin = 0;
};

// The drag of a press, for as long as the button stays down: the pane running the tracking
// loop gives it each horizontal movement and, when the mouse is past the frame's edge, the
// distance to scroll by; then it ends it and deletes it. The frame's parent hears the start
// and the end of the tracking.
class VDragger : public VObject {
public:
	explicit VDragger(VView& inFrame);
	~VDragger() override;
	VDragger(const VDragger&) = delete;
	VDragger& operator=(const VDragger&) = delete;

	VView& GetFrame() const { return fFrame; }
	virtual void Track(int32_t inMovement) = 0;
	// The mouse past the frame's visible part by the amount: what was scrolled.
	virtual int32_t AutoScroll(int32_t /*inAmount*/) { return 0; }
	// The button released, before the dragger goes.
	virtual void End() {}

private:
	VView& fFrame;
};

// The cursor of the window manager asked while the mouse moves over a view (0 the arrow, 13
// the horizontal resize); the pane routing the move shows it.
class VCursor {
public:
	static void VSetCursor(int32_t inCursor) { sAsked = inCursor; }
	// The cursor asked since the last call, -1 for none; cleared.
	static int32_t TakeAskedCursor()
	{
		const int32_t asked = sAsked;
		sAsked = -1;
		return asked;
	}

private:
	static thread_local int32_t sAsked;
};

// Whether the left or the right mouse button is held (the window server's state).
bool IsMouseButtonDown();
// Whether a keyboard key is held (the window server's state): a key whose Windows key code is
// 3, 8-9, 12-13, 16-20, 27, 32-57, 65-93, 96-135 or 144-145. Shift, Control, Alt and Command
// count; Caps Lock turned on does not, nor punctuation keys (their codes are above 185).
bool IsAnyKeyDown();
// The Windows key code of one of the window server's key codes; 0 for a key without one here.
int32_t WindowsKeyCodeOf(uint32_t inKey);

} // namespace oldulmo
