/*
 * Draws list and item decorations in fixed colours, chosen by state numbers, and keeps no state
 * between calls. Some calls paint straight into a graphic context, in its coordinates; the header
 * calls go through a view, in the view's coordinates. Marks are small polygons placed around a
 * centre rounded down to whole units.
 */
#include "platform/panes/VLookHelper.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/panes/VView.h"

#include <algorithm>
#include <cmath>

namespace ulmo {

namespace {

constexpr VColor kActiveSelection = VColor::FromRGB(0x3875D7);
constexpr VColor kInactiveSelection = VColor::FromRGB(0xD4D4D4);
constexpr VColor kHoverBackground = VColor::FromRGB(0xE5EEFB);
constexpr VColor kMark = VColor::FromRGB(0x6E6E6E);
constexpr VColor kMarkHover = VColor::FromRGB(0x1F4E9A);
constexpr VColor kHeaderFill = VColor::FromRGB(0xE8E8E8);
constexpr VColor kHeaderHoverFill = VColor::FromRGB(0xF6F8FC);
constexpr VColor kHeaderEdge = VColor::FromRGB(0xB0B0B0);
constexpr VColor kSortIndicator = VColor::FromRGB(0x555555);

} // namespace

void VLookHelper::DrawItemBackground(VGraphicContext& inContext, sLONG inState, const VRect& inRect)
{
	// Any state but active and hover, kPaintStatusNormal included, gets the inactive selection
	// colour, so a plain unselected item should not be passed here.
	inContext.SetFillColor(inState == kPaintStatusActive ? kActiveSelection : inState == kPaintStatusHover ? kHoverBackground : kInactiveSelection);
	inContext.FillRect(inRect);
}

void VLookHelper::DrawListHeader(VView& ioView, const VRect& inRect, sLONG inState)
{
	ioView.SetFillColor(inState == 2 ? kHeaderHoverFill : kHeaderFill);
	ioView.SetLineColor(kHeaderEdge);
	ioView.DrawRect(inRect);
}

VRect VLookHelper::DrawSortIndicator(VView& ioView, const VRect& inRect, sLONG inOrder)
{
	if (inOrder != 1 && inOrder != 2)
		return inRect;
	VRect title = inRect;
	// A rectangle from 0 to 100 across leaves the title 0 to 86. One narrower than the indicator's
	// room leaves a title of zero width, never a negative one.
	title.fRight = std::max(title.fLeft, title.fRight - kSortIndicatorRoom);
	if (VGraphicContext* context = ioView.BeginUsingContext(false)) {
		const double cx = std::floor(inRect.fRight - kSortIndicatorRoom / 2);
		const double cy = std::floor(inRect.fTop + inRect.GetHeight() / 2);
		// Down is positive, so the ascending arrow has its tip 3 above the centre and its base 2
		// below. For a right edge of 100, cx is 93 and the base runs from 89 to 97.
		const double tip = inOrder == 1 ? -3 : 3;
		const double base = inOrder == 1 ? 2 : -2;
		context->SetFillColor(kSortIndicator);
		// The context draws in window coordinates, so each corner is converted from the view's.
		context->FillPolygon({ ioView.FrameToHwnd(VPoint{ cx - 4, cy + base }), ioView.FrameToHwnd(VPoint{ cx + 4, cy + base }), ioView.FrameToHwnd(VPoint{ cx, cy + tip }) });
	}
	ioView.EndUsingContext();
	return title;
}

void VLookHelper::DrawCollapseExpand(VGraphicContext& inContext, sLONG inState, const VRect& inRect, bool inSelected, bool inActive)
{
	// The state carries two facts at once: 6 and 10 mean expanded, 5 and 10 mean hovered.
	bool expanded = inState == kPaintStatusActive || inState == kPaintStatusHoverActive;
	bool hovered = inState == kPaintStatusHover || inState == kPaintStatusHoverActive;
	// White wins over the hover colour on an active selection, where the blue mark would be hard
	// to see.
	VColor colour = (inSelected && inActive) ? kWhiteColor : hovered ? kMarkHover : kMark;
	double cx = std::floor(inRect.fLeft + inRect.GetWidth() / 2);
	double cy = std::floor(inRect.fTop + inRect.GetHeight() / 2);
	std::vector<VPoint> points;
	if (expanded)
		points = { { cx - 4, cy - 2 }, { cx + 4, cy - 2 }, { cx, cy + 3 } };
	else
		points = { { cx - 2, cy - 4 }, { cx + 3, cy }, { cx - 2, cy + 4 } };
	inContext.SetFillColor(colour);
	inContext.FillPolygon(points);
}

VColor VLookHelper::GetItemTextColor(sLONG inState)
{
	return inState == kPaintStatusActive ? kWhiteColor : kBlackColor;
}

VColor VLookHelper::GetLookColor(sLONG inNumber)
{
	// 54: the background of lists; the look has no other colour yet.
	return inNumber == 54 ? kWhiteColor : kBlackColor;
}

} // namespace ulmo
