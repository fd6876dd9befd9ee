#pragma once

// A view split into panes, one of them active (the one that scrolls freely; the others follow
// it). It keeps the scroll bar modes: a bar is shown or not, and a shown bar that hides
// automatically shows only while the active pane's content does not fit. The frame messages
// of the scroll commands scroll the active pane.

#include "platform/panes/VView.h"

namespace ulmo {

class VUserFrame;

// Frame messages that scroll the active pane.
enum : sLONG {
	kPaneMessageStepUp = 3,
	kPaneMessageStepDown = 4,
	kPaneMessagePageUp = 5,
	kPaneMessagePageDown = 6,
	kPaneMessageStepLeft = 7,
	kPaneMessageStepRight = 8,
	kPaneMessageTopLeft = 9
};

// Scroll units: pixels, steps (a row down, a column step across), pages.
enum : sLONG {
	kScrollUnitPixel = 0,
	kScrollUnitStep = 1,
	kScrollUnitPage = 3
};

class VPaneSplitter : public VView {
public:
	static constexpr double kScrollBarThickness = 15;

	VUserFrame* GetActivePane() const { return fActivePane; }
	void ShowVScrollBars(bool inShow) { fVShown = inShow; }
	void ShowHScrollBars(bool inShow) { fHShown = inShow; }
	void SetAutoHideVScrollbars(bool inAutoHide) { fVAutoHide = inAutoHide; }
	void SetAutoHideHScrollbars(bool inAutoHide) { fHAutoHide = inAutoHide; }
	bool IsVScrollBarsShown() const { return fVShown; }
	bool IsHScrollBarsShown() const { return fHShown; }
	bool IsAutoHideVScrollbars() const { return fVAutoHide; }
	bool IsAutoHideHScrollbars() const { return fHAutoHide; }
	// Whether each bar takes room now.
	bool IsVScrollBarsVisible() const;
	bool IsHScrollBarsVisible() const;

	// Moves the active pane by the unit; true when it moved (then _DoScrollDone runs).
	virtual bool Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool inRedraw);
	bool DoFrameMessage(sLONG inMessage) override;

protected:
	void SetActivePane(VUserFrame* inPane) { fActivePane = inPane; }
	// The size of a step and of a page of the active pane, by axis.
	virtual double GetScrollStep(bool inVertical) const;
	double GetScrollPage(bool inVertical) const;
	// After the active pane moved by the amounts (pixels).
	virtual void _DoScrollDone(double inDX, double inDY);

private:
	VUserFrame* fActivePane = nullptr;
	bool fVShown = false;
	bool fHShown = false;
	bool fVAutoHide = false;
	bool fHAutoHide = false;
};

} // namespace ulmo
