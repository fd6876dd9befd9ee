#pragma once

// A view that shows one user frame through its bounds and scrolls it. Scrolling moves the
// user frame's virtual position by whole steps (unit 1, and unit 2 for the arrows' steps), by
// pages (unit 3), to the start or the end (unit 4) or by pixels (unit 0). Its scroll bars (along the right and bottom edges) show the visible part of the
// user frame's content; a click on a bar's track beside the thumb scrolls a page. Each bar is
// allowed or not; an allowed bar that hides automatically shows only while the content does
// not fit (the other bar's room counted).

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
	// Milliseconds between the steps a drag resting past the visible part scrolls by; 0: the
	// view scrolls only as the pointer moves.
	virtual sLONG IScrollable_GetDelay() const { return 0; }
};

class VScrollView;

class VScrollBar : public VView {
public:
	static constexpr double kThickness = 15;
	VScrollBar(VScrollView* inView, bool inVertical)
		: fView(inView)
		, fVertical(inVertical)
	{}
	bool IsVertical() const { return fVertical; }
	// The thumb in the bar's coordinates; empty when everything shows.
	VRect GetThumbRect() const;
	// A bar's thumb in a track of that length and thickness for the part shown of a content
	// at a position; empty when everything shows.
	static VRect ComputeThumbRect(bool inVertical, double inTrack, double inThickness, double inShown, double inContent, double inPosition);
	// A bar into a view during its paint: the track over the rectangle, then the thumb.
	static void DrawBar(VView& ioView, const VRect& inBar, bool inVertical, double inShown, double inContent, double inPosition);
	void DoMouseDown(const VMouseEvent& inEvent, const VPoint& inPoint) override;

protected:
	void DoDraw() override;

private:
	VScrollView* fView;
	bool fVertical;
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
	// Whether each bar shows now.
	bool IsHScrollBarVisible() const { return fHorizontalShown; }
	bool IsVScrollBarVisible() const { return fVerticalShown; }
	bool IsHScrollAllowed() const { return fHorizontalBar; }
	bool IsVScrollAllowed() const { return fVerticalBar; }
	bool IsAutoHideHScrollbars() const { return fHorizontalAutoHide; }
	bool IsAutoHideVScrollbars() const { return fVerticalAutoHide; }
	void AllowHScroll(bool inAllow, bool inRedraw) { SetBarModes(inAllow, fVerticalBar, fHorizontalAutoHide, fVerticalAutoHide, inRedraw); }
	void AllowVScroll(bool inAllow, bool inRedraw) { SetBarModes(fHorizontalBar, inAllow, fHorizontalAutoHide, fVerticalAutoHide, inRedraw); }
	void SetAutoHideHScrollbars(bool inAutoHide, bool inRedraw) { SetBarModes(fHorizontalBar, fVerticalBar, inAutoHide, fVerticalAutoHide, inRedraw); }
	void SetAutoHideVScrollbars(bool inAutoHide, bool inRedraw) { SetBarModes(fHorizontalBar, fVerticalBar, fHorizontalAutoHide, inAutoHide, inRedraw); }
	// Moves the user frame; true when it moved.
	virtual bool Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool inFlag);
	// The bars shown for the content's size now, the user frame fitted beside them.
	void AdjustScrollbarsState(bool inRedraw);
	sLONG GetScrollbarsAdjustments() const { return fAdjustments; }

	// While a drag passes: steps of the vertical scroll step, over the user frame's visible
	// part, scrolling by pixels.
	double IScrollable_GetStep(sLONG inIndex) const override { return inIndex > 0 ? fVerticalStep : 0; }
	void IScrollable_GetBounds(VRect& outRect) const override;
	void IScrollable_DoScroll(const VMouseEvent* inEvent, double inDX, double inDY) override;

	VScrollBar* GetScrollBar(bool inVertical) const { return inVertical ? fVerticalScrollBar : fHorizontalScrollBar; }

private:
	void PlaceChildren();
	void SetBarModes(bool inHorizontal, bool inVertical, bool inHorizontalAutoHide, bool inVerticalAutoHide, bool inRedraw);

	VUserFrame* fUserFrame = nullptr; // a child
	VScrollBar* fHorizontalScrollBar = nullptr; // a child, with the flag
	VScrollBar* fVerticalScrollBar = nullptr; // a child, with the flag
	bool fHorizontalBar; // allowed
	bool fVerticalBar;
	bool fHorizontalAutoHide = false;
	bool fVerticalAutoHide = false;
	bool fHorizontalShown;
	bool fVerticalShown;
	bool fPlacing = false;
	double fVerticalStep = 1;
	double fHorizontalStep = 1;
	sLONG fAdjustments = 0;
};

} // namespace ulmo
