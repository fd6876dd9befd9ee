/*
 * Turns scroll commands into moves of the active pane and decides when each scroll bar takes room.
 * DoFrameMessage maps a command to a unit and a signed count, Scroll converts these to pixels and
 * moves the pane, and _DoScrollDone gets the distance really covered. Without an active pane
 * nothing scrolls and an auto-hiding bar stays hidden.
 */
#include "platform/panes/cells/VPaneSplitter.h"

#include "platform/panes/VUserFrame.h"

namespace ulmo {

namespace {

// Whether the pane's content overflows it along the axis.
bool PaneOverflows(const VUserFrame* inPane, bool inVertical)
{
	if (!inPane)
		return false;
	// Strictly greater: content exactly as large as the pane needs no bar.
	return inVertical ? inPane->GetVirtualHeight() > inPane->GetHeight() : inPane->GetVirtualWidth() > inPane->GetWidth();
}

} // namespace

bool VPaneSplitter::IsVScrollBarsVisible() const { return fVShown && (!fVAutoHide || PaneOverflows(fActivePane, true)); }

bool VPaneSplitter::IsHScrollBarsVisible() const { return fHShown && (!fHAutoHide || PaneOverflows(fActivePane, false)); }

double VPaneSplitter::GetScrollStep(bool) const { return 10; }

double VPaneSplitter::GetScrollPage(bool inVertical) const
{
	if (!fActivePane)
		return 0;
	return inVertical ? fActivePane->GetHeight() : fActivePane->GetWidth();
}

bool VPaneSplitter::Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool inRedraw)
{
	if (!fActivePane)
		return false;
	double dx = inHorizontal;
	double dy = inVertical;
	// A step of -1 becomes -10 pixels, a page of 1 in a pane 300 high becomes 300; other units
	// pass through as pixels.
	if (inUnit == kScrollUnitStep) {
		dx *= GetScrollStep(false);
		dy *= GetScrollStep(true);
	} else if (inUnit == kScrollUnitPage) {
		dx *= GetScrollPage(false);
		dy *= GetScrollPage(true);
	}
	const double x = fActivePane->GetVirtualX();
	const double y = fActivePane->GetVirtualY();
	fActivePane->SetVirtualPosBy(dx, dy);
	// Measured, not taken from dx and dy: a pane that stayed put gives false, with no hook and no
	// redraw.
	const double movedX = fActivePane->GetVirtualX() - x;
	const double movedY = fActivePane->GetVirtualY() - y;
	if (movedX == 0 && movedY == 0)
		return false;
	_DoScrollDone(movedX, movedY);
	if (inRedraw)
		Redraw();
	return true;
}

void VPaneSplitter::_DoScrollDone(double, double) {}

bool VPaneSplitter::DoFrameMessage(sLONG inMessage)
{
	switch (inMessage) {
	case kPaneMessageStepUp:
		return Scroll(kScrollUnitStep, 0, -1, true);
	case kPaneMessageStepDown:
		return Scroll(kScrollUnitStep, 0, 1, true);
	case kPaneMessagePageUp:
		return Scroll(kScrollUnitPage, 0, -1, true);
	case kPaneMessagePageDown:
		return Scroll(kScrollUnitPage, 0, 1, true);
	case kPaneMessageStepLeft:
		return Scroll(kScrollUnitStep, -1, 0, true);
	case kPaneMessageStepRight:
		return Scroll(kScrollUnitStep, 1, 0, true);
	case kPaneMessageTopLeft:
		// From position (40, 250) this asks for (-40, -250), back to the origin.
		return fActivePane && Scroll(kScrollUnitPixel, sLONG(-fActivePane->GetVirtualX()), sLONG(-fActivePane->GetVirtualY()), true);
	default:
		return false;
	}
}

} // namespace ulmo
