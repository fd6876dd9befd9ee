/*
 * Places a user frame beside its scroll bars and turns clicks on a bar into scrolling. The
 * position and content size live in the user frame: the bars read them afresh to draw and to test
 * clicks, so they keep no copy that could go stale. PlaceChildren decides which bars show and
 * sizes the children; changes of size, bar modes or frame run through it. A click goes from the
 * bar to Scroll, which moves the frame, then to AdjustScrollbarsState, which places and redraws.
 */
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

// Bars are created the first time they are asked for and kept from then on. Turning one off does
// not remove it; PlaceChildren gives it an empty size.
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
			// Suppose a bar is 15 thick, both hide by themselves, and a 100 by 100 view holds
			// content 95 wide and 120 high. Round one shows only the vertical bar, as 95 fits in
			// 100; round two has a width of 85 left, so the horizontal bar shows too.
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
	// A view smaller than a bar would give a negative size, hence the floor of 0.
	double w = std::max(0.0, GetWidth() - barW), h = std::max(0.0, GetHeight() - barH);
	if (fUserFrame)
		fUserFrame->SetCoordsBy(0, 0, w, h);
	// A bar not shown keeps no room: nothing of it draws or takes a click.
	if (fVerticalScrollBar)
		fVerticalScrollBar->SetCoordsBy(w, 0, barW, vertical ? h : 0);
	// Each bar stops where the other begins, so with both shown the bottom right corner belongs to
	// neither.
	if (fHorizontalScrollBar)
		fHorizontalScrollBar->SetCoordsBy(0, h, horizontal ? w : 0, barH);
	fPlacing = false;
}

void VScrollView::SetUserFrame(VUserFrame* inFrame)
{
	// The first frame stays for good: a later one, or null, is ignored.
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

// inUnit scales the amounts: 1 and 2 count steps, 3 the frame's visible size, 4 the whole
// content's size; other values, such as the 0 of IScrollable_DoScroll, leave them as plain
// distances. Scrolling 1 down by unit 3 in a frame 200 high asks for 200.
bool VScrollView::Scroll(sLONG inUnit, sLONG inHorizontal, sLONG inVertical, bool)
{
	if (!fUserFrame)
		return false;
	double dx = inHorizontal, dy = inVertical;
	if (inUnit == 1 || inUnit == 2) {
		dx *= fHorizontalStep;
		dy *= fVerticalStep;
	} else if (inUnit == 3) {
		dx *= fUserFrame->GetWidth();
		dy *= fUserFrame->GetHeight();
	} else if (inUnit == 4) {
		dx *= fUserFrame->GetVirtualWidth();
		dy *= fUserFrame->GetVirtualHeight();
	}
	// The position is read back after the move, so the result tells whether the frame really
	// moved, not whether a move was asked for.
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
	// The conversion drops fractions towards zero: 2.7 scrolls by 2, and 0.5 not at all.
	Scroll(0, sLONG(inDX), sLONG(inDY), true);
}

// --- VScrollBar

namespace {

constexpr VColor kScrollTrack = VColor::FromRGB(0xF0F0F0);
constexpr VColor kScrollThumb = VColor::FromRGB(0xC2C2C2);
constexpr double kMinThumb = 20;

} // namespace

// Uses the same computation as the drawing, so a click is tested against the thumb as shown.
VRect VScrollBar::GetThumbRect() const
{
	VUserFrame* frame = fView->GetUserFrame();
	if (!frame)
		return VRect();
	return fVertical ? ComputeThumbRect(true, GetHeight(), GetWidth(), frame->GetHeight(), frame->GetVirtualHeight(), frame->GetVirtualY())
					 : ComputeThumbRect(false, GetWidth(), GetHeight(), frame->GetWidth(), frame->GetVirtualWidth(), frame->GetVirtualX());
}

VRect VScrollBar::ComputeThumbRect(bool inVertical, double inTrack, double inThickness, double inShown, double inContent, double inPosition)
{
	// Content that fits has no thumb. Returning here also keeps the divisions below from a divisor
	// of zero.
	if (inContent <= inShown || inTrack <= 0)
		return VRect();
	// With a track of 200, 100 shown of 400 and position 150, the length is 200 * 100 / 400 = 50
	// and the start (200 - 50) * 150 / 300 = 75. With content of 4000 the length would be 5 and is
	// raised to 20, but never beyond the track.
	const double length = std::min(inTrack, std::max(kMinThumb, inTrack * inShown / inContent));
	// The position is clamped to the scrollable range, so the thumb stays inside the track even if
	// the frame reports a position past its content.
	const double start = (inTrack - length) * std::clamp(inPosition, 0.0, inContent - inShown) / (inContent - inShown);
	return inVertical ? VRect::FromSize(2, start, inThickness - 4, length) : VRect::FromSize(start, 2, length, inThickness - 4);
}

void VScrollBar::DrawBar(VView& ioView, const VRect& inBar, bool inVertical, double inShown, double inContent, double inPosition)
{
	ioView.SetFillColor(kScrollTrack);
	ioView.FillRect(inBar);
	VRect thumb = ComputeThumbRect(inVertical, inVertical ? inBar.GetHeight() : inBar.GetWidth(), inVertical ? inBar.GetWidth() : inBar.GetHeight(), inShown, inContent, inPosition);
	if (thumb.IsEmpty())
		return;
	ioView.SetFillColor(kScrollThumb);
	// The thumb was computed for a track starting at 0, so it is moved to where inBar lies in the
	// view.
	ioView.FillRect(VRect::FromSize(inBar.fLeft + thumb.fLeft, inBar.fTop + thumb.fTop, thumb.GetWidth(), thumb.GetHeight()));
}

void VScrollBar::DoDraw()
{
	// Without a frame the track shows alone.
	const VUserFrame* frame = fView->GetUserFrame();
	const VRect bar = VRect::FromSize(0, 0, GetWidth(), GetHeight());
	// Zero content is no larger than zero shown, so the thumb comes out empty.
	if (!frame)
		DrawBar(*this, bar, fVertical, 0, 0, 0);
	else if (fVertical)
		DrawBar(*this, bar, true, frame->GetHeight(), frame->GetVirtualHeight(), frame->GetVirtualY());
	else
		DrawBar(*this, bar, false, frame->GetWidth(), frame->GetVirtualWidth(), frame->GetVirtualX());
}

void VScrollBar::DoMouseDown(const VMouseEvent&, const VPoint& inPoint)
{
	VRect thumb = GetThumbRect();
	if (thumb.IsEmpty())
		return;
	double at = fVertical ? inPoint.fY : inPoint.fX;
	double start = fVertical ? thumb.fTop : thumb.fLeft;
	double end = fVertical ? thumb.fBottom : thumb.fRight;
	// For a thumb from 75 to 125, a click at 60 goes a page back, one at 125 a page on, and one at
	// 100 does nothing.
	sLONG pages = at < start ? -1 : at >= end ? 1 : 0;
	if (pages == 0)
		return;
	fView->Scroll(3, fVertical ? 0 : pages, fVertical ? pages : 0, true);
	fView->AdjustScrollbarsState(true);
}

} // namespace ulmo
