/*
 * Keeps a scroll position within a content's size and applies it when points are converted.
 * Position changes all pass through SetVirtualPosBy, which clamps, stores, notifies and redraws.
 */
#include "platform/panes/VUserFrame.h"

#include "platform/panes/VScrollView.h"

#include <algorithm>

namespace ulmo {

void VUserFrame::SetVirtualSize(double inWidth, double inHeight)
{
	fVirtualWidth = std::max(0.0, inWidth);
	fVirtualHeight = std::max(0.0, inHeight);
	// A smaller content pulls the position back inside it.
	SetVirtualPosBy(0, 0);
}

void VUserFrame::SetVirtualPosBy(double inDX, double inDY)
{
	// Content 500 wide in a frame of 200 stops at 300. The inner max keeps the upper bound at 0
	// when the content is smaller than the frame, as clamp needs ordered bounds.
	double x = std::clamp(fVirtualX + inDX, 0.0, std::max(0.0, fVirtualWidth - GetWidth()));
	double y = std::clamp(fVirtualY + inDY, 0.0, std::max(0.0, fVirtualHeight - GetHeight()));
	if (x == fVirtualX && y == fVirtualY)
		return;
	fVirtualX = x;
	fVirtualY = y;
	// The hook runs with the new position already stored.
	DoVirtualPosChanged();
	Redraw();
}

void VUserFrame::AdjustScrollerState(bool inRedraw, bool)
{
	if (VScrollView* view = GetScrollView())
		view->AdjustScrollbarsState(inRedraw);
}

VScrollView* VUserFrame::GetScrollView() const
{
	return dynamic_cast<VScrollView*>(GetParent());
}

VPoint VUserFrame::FrameToHwnd(const VPoint& inPoint) const
{
	VPoint inParent{ inPoint.fX - fVirtualX + GetX(), inPoint.fY - fVirtualY + GetY() };
	return GetParent() ? GetParent()->FrameToHwnd(inParent) : inParent;
}

VPoint VUserFrame::ParentToFrame(const VPoint& inPoint) const
{
	// The inverse of FrameToHwnd's first step.
	return { inPoint.fX - GetX() + fVirtualX, inPoint.fY - GetY() + fVirtualY };
}

} // namespace ulmo
