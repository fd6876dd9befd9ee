#include "forms/context/VFormScroller.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/win/VWinClassicKit.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr double kSmallestThumb = 8;

// One bar along [inLow, inHigh) of the axis, inAcross its low edge across; the thumb shows
// the part inShown of inContent from inPosition.
void DrawBar(VGraphicContext& inContext, bool inVertical, double inLow, double inHigh, double inAcross, int32_t inShown, int32_t inContent, int32_t inPosition)
{
	const double bar = GetScrollBarWidth();
	auto rect = [&](double inFrom, double inTo) { return inVertical ? VRect{ inAcross, inFrom, inAcross + bar, inTo } : VRect{ inFrom, inAcross, inTo, inAcross + bar }; };
	VWinClassicKit::FillRect(inContext, rect(inLow, inHigh), VWinClassicKit::GetSysColor(COLOR_SCROLLBAR));
	const double length = inHigh - inLow;
	if (length < 2 * bar)
		return;
	VWinClassicKit::DrawFrameControl(inContext, rect(inLow, inLow + bar), DFC_SCROLL, inVertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
	VWinClassicKit::DrawFrameControl(inContext, rect(inHigh - bar, inHigh), DFC_SCROLL, inVertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
	const double track = length - 2 * bar;
	if (inContent <= inShown || track < kSmallestThumb)
		return; // nothing to scroll: no thumb
	const double thumb = std::max(kSmallestThumb, track * inShown / inContent);
	const double range = inContent - inShown;
	const double offset = (track - thumb) * std::clamp<double>(inPosition, 0, range) / range;
	VWinClassicKit::DrawFrameControl(inContext, rect(inLow + bar + offset, inLow + bar + offset + thumb), DFC_BUTTON, DFCS_BUTTONPUSH);
}

} // namespace

void VFormScroller::DrawBars(VGraphicContext& inContext, const MacRect& inFrame, int32_t inContentWidth, int32_t inContentHeight) const
{
	const double bar = GetScrollBarWidth();
	const bool vertical = IsVerticalBarVisible();
	const bool horizontal = IsHorizontalBarVisible();
	if (vertical)
		DrawBar(inContext, true, inFrame.fTop, inFrame.fBottom, inFrame.fRight, inFrame.fBottom - inFrame.fTop, inContentHeight, fY);
	if (horizontal)
		DrawBar(inContext, false, inFrame.fLeft, inFrame.fRight, inFrame.fBottom, inFrame.fRight - inFrame.fLeft, inContentWidth, fX);
	if (vertical && horizontal)
		VWinClassicKit::FillRect(inContext, VRect{ double(inFrame.fRight), double(inFrame.fBottom), inFrame.fRight + bar, inFrame.fBottom + bar }, VWinClassicKit::GetSysColor(COLOR_BTNFACE));
}
