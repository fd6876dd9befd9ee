#pragma once

// Follows the mouse from a press in a frame until the button is released. While a dragger
// runs it has the mouse to itself: the window server's input goes to it (window updates and
// close requests go on to the sink that had them), so every move reaches it wherever the
// pointer is; the release goes on to that sink once the drag is over. Escape, or the program's idle work taking the loop away, ends the drag as
// cancelled; a button found up without its release ends it where the pointer was last. One
// dragger runs at a time. Main thread only.

#include "platform/panes/VFrame.h"
#include "platform/panes/VPaneEvent.h"

#include <utility>

namespace ulmo {

class IScrollable;

class VFrameDragger {
public:
	// The frame the drag's points are given in (not owned); the type is the subclass's.
	explicit VFrameDragger(VFrame* inFrame, sLONG inDragType = 0);
	virtual ~VFrameDragger();
	VFrameDragger(const VFrameDragger&) = delete;
	VFrameDragger& operator=(const VFrameDragger&) = delete;

	VFrame* GetFrame() const { return fFrame; }
	sLONG GetDragType() const { return fDragType; }

	// Runs from the press of the left button until the drag ends; the window server's last
	// press handled once the button is up again moves straight to where it came up and ends
	// there. False, with nothing called, for another button, any other press without the
	// button down, while another drag runs or when DoStart refuses.
	bool Run(const VMouseEvent& inPress);
	// The pointer's global movement from the previous position to this move's.
	VPoint GetMouseDelta() const { return { fMouse.fX - fPrevious.fX, fMouse.fY - fPrevious.fY }; }
	// The pointer's global position now, and where the press was.
	const VPoint& GetMousePosition() const { return fMouse; }
	const VPoint& GetStartPosition() const { return fStart; }
	bool IsCancelled() const { return fCancelled; }
	// The dragger running, null when none.
	static VFrameDragger* GetTracking();
	// Ends the drag as cancelled (the next round of its loop).
	void Cancel();

	// While the pointer is outside the view's visible part, each move first scrolls the view
	// towards it: by the view's step of speed kAutoScrollLineSpeed within kAutoScrollPageDistance
	// of the edge, of kAutoScrollPageSpeed past that; an axis can be left out. Null: none.
	static constexpr sLONG kAutoScrollLineSpeed = 4;
	static constexpr sLONG kAutoScrollPageSpeed = 8;
	static constexpr double kAutoScrollPageDistance = 32;
	void SetAutoScrollView(IScrollable* inView, bool inNoHorizontal, bool inNoVertical);
	// The amounts a pointer at that point of the window's content scrolls the view by
	// (negative towards the start); 0 and 0 inside it or without one.
	std::pair<double, double> GetAutoScrollAmounts(const VPoint& inContentPoint) const;
	// While the pointer rests past the view's visible part, the view goes on scrolling by a
	// step each time its delay has passed since the last step (or the drag's start), the drag
	// following as for a move. Whether it scrolled at that time (milliseconds of
	// VSystem::GetTickCount).
	bool StepAutoScroll(const VPoint& inContentPoint, uLONG inNow);

protected:
	// The press, in the frame's coordinates; false refuses the drag.
	virtual bool DoStart(const VMouseEvent&) { return true; }
	// Each move of the pointer that changed its position.
	virtual void DoMove(const VMouseEvent&) {}
	// Once, at the release (or when the drag was cancelled).
	virtual void DoComplete(const VMouseEvent&) {}

private:
	class Sink;
	void HandleEvent(const VPaneEvent& inEvent);
	VMouseEvent MakeEvent(const VPoint& inGlobal, uint32_t inModifiers) const;
	void Finish(const VPoint& inGlobal, uint32_t inModifiers);

	VFrame* fFrame;
	sLONG fDragType;
	VPoint fStart;
	VPoint fPrevious;
	VPoint fMouse;
	VMouseButton fButton = VMouseButton::kLeft;
	uint32_t fModifiers = 0;
	bool fRunning = false;
	bool fCancelled = false;
	bool fReleased = false;
	VPaneEvent fRelease;
	IScrollable* fAutoScrollView = nullptr;
	bool fNoHorizontalScroll = false;
	bool fNoVerticalScroll = false;
	uLONG fLastAutoScroll = 0;
};

} // namespace ulmo
