#pragma once

// A view that shows one user frame through its bounds and scrolls it. Scrolling moves the
// user frame's virtual position by whole steps (unit 1), by pages (unit 3) or by pixels
// (unit 0). The scroll bars are not drawn yet: the flags say whether the view has them.

#include "platform/panes/VUserFrame.h"

namespace ulmo {

// Something that scrolls while a drag passes over it.
class IScrollable {
public:
	virtual ~IScrollable() = default;
	virtual double IScrollable_GetStep(sLONG inIndex) const = 0;
	// The visible part, in the window's content coordinates.
	virtual void IScrollable_GetBounds(VRect& outRect) const = 0;
	virtual void IScrollable_DoScroll(const VMouseEvent* inEvent, double inDX, double inDY) = 0;
};

class VScrollView : public VView, public IScrollable {
public:
	VScrollView(bool inHorizontalBar, bool inVerticalBar);

	// Takes the frame (owned); it fills the view.
	void SetUserFrame(VUserFrame* inFrame);
	VUserFrame* GetUserFrame() const { return fUserFrame; }
	void SetCoordsBy(double inX, double inY, double inWidth, double inHeight) override;
	void SetVerticalScrollStep(double inStep) { fVerticalStep = inStep; }
	double GetVerticalScrollStep() const { return fVerticalStep; }
	void SetHorizontalScrollStep(double inStep) { fHorizontalStep = inStep; }
	bool IsHScrollBarVisible() const { return fHorizontalBar; }
	bool IsVScrollBarVisible() const { return fVerticalBar; }
	// Moves the user frame; true when it moved.
	virtual bool Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool inFlag);
	void AdjustScrollbarsState(bool inRedraw);
	sLONG GetScrollbarsAdjustments() const { return fAdjustments; }

private:
	VUserFrame* fUserFrame = nullptr; // a child
	bool fHorizontalBar;
	bool fVerticalBar;
	double fVerticalStep = 1;
	double fHorizontalStep = 1;
	sLONG fAdjustments = 0;
};

} // namespace ulmo
