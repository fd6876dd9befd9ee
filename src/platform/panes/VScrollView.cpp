#include "platform/panes/VScrollView.h"

#include <algorithm>
#include <cmath>

namespace ulmo {

VScrollView::VScrollView(bool inHorizontalBar, bool inVerticalBar)
	: fHorizontalBar(inHorizontalBar)
	, fVerticalBar(inVerticalBar)
	, fHorizontalShown(inHorizontalBar)
	, fVerticalShown(inVerticalBar)
{
	if (inHorizontalBar) {
		fHorizontalScrollBar = new VScrollBar(this, false);
		AddChild(fHorizontalScrollBar);
	}
	if (inVerticalBar) {
		fVerticalScrollBar = new VScrollBar(this, true);
		AddChild(fVerticalScrollBar);
	}
}

void VScrollView::SetBarModes(bool inHorizontal, bool inVertical, bool inHorizontalAutoHide, bool inVerticalAutoHide, bool inRedraw)
{
	fHorizontalBar = inHorizontal;
	fVerticalBar = inVertical;
	fHorizontalAutoHide = inHorizontalAutoHide;
	fVerticalAutoHide = inVerticalAutoHide;
	if (inHorizontal && !fHorizontalScrollBar) {
		fHorizontalScrollBar = new VScrollBar(this, false);
		AddChild(fHorizontalScrollBar);
	}
	if (inVertical && !fVerticalScrollBar) {
		fVerticalScrollBar = new VScrollBar(this, true);
		AddChild(fVerticalScrollBar);
	}
	PlaceChildren();
	if (inRedraw)
		Redraw();
}

void VScrollView::PlaceChildren()
{
	// Placing the user frame may lay its content out again and ask for the bars' state.
	if (fPlacing)
		return;
	fPlacing = true;
	const double thickness = VScrollBar::kThickness;
	bool horizontal = fHorizontalBar && !fHorizontalAutoHide;
	bool vertical = fVerticalBar && !fVerticalAutoHide;
	if (fUserFrame && ((fHorizontalBar && fHorizontalAutoHide) || (fVerticalBar && fVerticalAutoHide))) {
		// A bar shown takes room from the other direction: twice settles both.
		for (int round = 0; round < 2; ++round) {
			const double width = GetWidth() - (vertical ? thickness : 0);
			const double height = GetHeight() - (horizontal ? thickness : 0);
			if (fHorizontalBar && fHorizontalAutoHide)
				horizontal = fUserFrame->GetVirtualWidth() > width;
			if (fVerticalBar && fVerticalAutoHide)
				vertical = fUserFrame->GetVirtualHeight() > height;
		}
	}
	fHorizontalShown = horizontal;
	fVerticalShown = vertical;
	double barW = vertical ? thickness : 0;
	double barH = horizontal ? thickness : 0;
	double w = std::max(0.0, GetWidth() - barW), h = std::max(0.0, GetHeight() - barH);
	if (fUserFrame)
		fUserFrame->SetCoordsBy(0, 0, w, h);
	// A bar not shown keeps no room: nothing of it draws or takes a click.
	if (fVerticalScrollBar)
		fVerticalScrollBar->SetCoordsBy(w, 0, barW, vertical ? h : 0);
	if (fHorizontalScrollBar)
		fHorizontalScrollBar->SetCoordsBy(0, h, horizontal ? w : 0, barH);
	fPlacing = false;
}

void VScrollView::SetUserFrame(VUserFrame* inFrame)
{
	if (!inFrame || fUserFrame)
		return;
	AddChild(inFrame);
	fUserFrame = inFrame;
	PlaceChildren();
}

void VScrollView::SetCoordsBy(double inX, double inY, double inWidth, double inHeight)
{
	VView::SetCoordsBy(inX, inY, inWidth, inHeight);
	PlaceChildren();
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
		dx *= fUserFrame->GetWidth();
		dy *= fUserFrame->GetHeight();
	}
	double x = fUserFrame->GetVirtualX(), y = fUserFrame->GetVirtualY();
	fUserFrame->SetVirtualPosBy(dx, dy);
	return x != fUserFrame->GetVirtualX() || y != fUserFrame->GetVirtualY();
}

void VScrollView::AdjustScrollbarsState(bool inRedraw)
{
	++fAdjustments;
	PlaceChildren();
	if (inRedraw)
		Redraw();
}

void VScrollView::IScrollable_GetBounds(VRect& outRect) const
{
	outRect = fUserFrame ? fUserFrame->GetVisibleWindowRect() : GetVisibleWindowRect();
}

void VScrollView::IScrollable_DoScroll(const VMouseEvent*, double inDX, double inDY)
{
	Scroll(0, sLONG(inDX), sLONG(inDY), true);
}

// --- VScrollBar

namespace {

constexpr VColor kScrollTrack = VColor::FromRGB(0xF0F0F0);
constexpr VColor kScrollThumb = VColor::FromRGB(0xC2C2C2);
constexpr double kMinThumb = 20;

} // namespace

VRect VScrollBar::GetThumbRect() const
{
	VUserFrame* frame = fView->GetUserFrame();
	if (!frame)
		return VRect();
	double shown = fVertical ? frame->GetHeight() : frame->GetWidth();
	double content = fVertical ? frame->GetVirtualHeight() : frame->GetVirtualWidth();
	double position = fVertical ? frame->GetVirtualY() : frame->GetVirtualX();
	double track = fVertical ? GetHeight() : GetWidth();
	if (content <= shown || track <= 0)
		return VRect();
	double length = std::min(track, std::max(kMinThumb, track * shown / content));
	double start = (track - length) * position / (content - shown);
	return fVertical ? VRect::FromSize(2, start, GetWidth() - 4, length) : VRect::FromSize(start, 2, length, GetHeight() - 4);
}

void VScrollBar::DoDraw()
{
	SetFillColor(kScrollTrack);
	FillRect(VRect::FromSize(0, 0, GetWidth(), GetHeight()));
	VRect thumb = GetThumbRect();
	if (!thumb.IsEmpty()) {
		SetFillColor(kScrollThumb);
		FillRect(thumb);
	}
}

void VScrollBar::DoMouseDown(const VMouseEvent&, const VPoint& inPoint)
{
	VRect thumb = GetThumbRect();
	if (thumb.IsEmpty())
		return;
	double at = fVertical ? inPoint.fY : inPoint.fX;
	double start = fVertical ? thumb.fTop : thumb.fLeft;
	double end = fVertical ? thumb.fBottom : thumb.fRight;
	sLONG pages = at < start ? -1 : at >= end ? 1 : 0;
	if (pages == 0)
		return;
	fView->Scroll(3, fVertical ? 0 : pages, fVertical ? pages : 0, true);
	fView->AdjustScrollbarsState(true);
}

} // namespace ulmo
