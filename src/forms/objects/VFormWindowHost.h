#pragma once

// Shows a running form in a window of the window server and hands the window's input to its
// data-entry context: mouse and keys at global points become form coordinates (a click while
// a drop-down's list is open goes to the list), two clicks close in time and place are a
// double click, and the form is drawn into the window's back buffer when it changed. A window
// made with a grow box shows its size grip; dragging the grip resizes the window as the
// window server's live resize does (not while the window is maximized). The form's scroll bars take their presses first, and the
// wheel scrolls the form where no object lies under the mouse.

#include "platform/panes/VPaneEvent.h"

namespace ulmo {
class VWindow;
}
class saisierec;

class VFormWindowHost final : public ulmo::IPaneEventSink {
public:
	// The window is the entry context's (SetWindow); neither is owned.
	VFormWindowHost(saisierec& inEntry, ulmo::VWindow* inWindow);
	~VFormWindowHost() override;
	VFormWindowHost(const VFormWindowHost&) = delete;
	VFormWindowHost& operator=(const VFormWindowHost&) = delete;

	void PostPaneEvent(const ulmo::VPaneEvent& inEvent) override;
	// Draws the form when it changed (or when forced) and shows it.
	void Redraw(bool inForce = false);
	// Deferred: events leave the drawing to the owner's next Redraw (a run's turn), so that
	// events coming together are drawn once; else each event draws at once.
	void SetDeferredDrawing(bool inDeferred) { fDeferredDrawing = inDeferred; }
	ulmo::VWindow* GetWindow() const { return fWindow; }
	bool IsDraggingSizeGrip() const { return fGripDrag; }

private:
	// A left press in the size grip starts a live resize that follows the mouse until its
	// button comes up; whether the event was the grip's.
	bool TrackSizeGrip(const ulmo::VPaneEvent& inEvent);
	// A left press in a scroll bar of the form, and the moves and release that follow while
	// the bar tracks it; whether the event was the scroller's.
	bool TrackScroller(const ulmo::VPaneEvent& inEvent, const ulmo::VPoint& inLocal);
	void DrawAfterEvent(bool inWhole);
	// A maximized window shows no grip (and takes no drag there) until it is restored.
	void UpdateSizeGrip();

	saisierec& fEntry;
	ulmo::VWindow* fWindow;
	ulmo::sLONG8 fLastClickTime = -1000000;
	ulmo::VPoint fLastClickAt;
	int32_t fClickCount = 0;
	bool fDeferredDrawing = false;
	bool fWholePending = false; // a deferred drawing of the whole form
	bool fGripHidden = false; // while the window is maximized
	bool fGripDrag = false;
	ulmo::VPoint fGripStart; // global
	ulmo::VPoint fGripStartSize; // the content's width and height
	double fGripStartRight = 0; // the frame's right edge, kept by a grip at the bottom left
};
