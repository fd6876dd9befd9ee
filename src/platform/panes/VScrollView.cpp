#include "platform/panes/VScrollView.h"

#include <cmath>

namespace ulmo {

VScrollView::VScrollView(bool inHorizontalBar, bool inVerticalBar)
	: fHorizontalBar(inHorizontalBar)
	, fVerticalBar(inVerticalBar)
{}

void VScrollView::SetUserFrame(VUserFrame* inFrame)
{
	if (!inFrame || fUserFrame)
		return;
	AddChild(inFrame);
	fUserFrame = inFrame;
	inFrame->SetCoordsBy(0, 0, GetWidth(), GetHeight());
}

void VScrollView::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	VView::SetCoordsBy(inX, inY, inWidth, inHeight);
	if (fUserFrame)
		fUserFrame->SetCoordsBy(0, 0, GetWidth(), GetHeight());
}

bool VScrollView::Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool)
{
	if (!fUserFrame)
		return false;
	double dx = inHorizontal, dy = inVertical;
	if (inUnit == 1) {
		dx *= fHorizontalStep;
		dy *= fVerticalStep;
	} else if (inUnit == 3) {
		dx *= GetWidth();
		dy *= GetHeight();
	}
	double x = fUserFrame->GetVirtualX(), y = fUserFrame->GetVirtualY();
	fUserFrame->SetVirtualPosBy(dx, dy);
	return x != fUserFrame->GetVirtualX() || y != fUserFrame->GetVirtualY();
}

void VScrollView::AdjustScrollbarsState(bool inRedraw)
{
	++fAdjustments;
	if (inRedraw)
		Redraw();
}

} // namespace ulmo
