// The classic painter's bevel buttons: layout, frames by bevel style, arrows.

#include "platform/paint/VGraphicContext.h"
#include "platform/win/VWinClassicKit.h"
#include "widgets/painters/GCVI_Handler_WindowsClassic.h"

#include <cmath>

using namespace ulmo;

namespace {

// Places and paints bevel buttons, choosing each case by the style number in the widget's bevel
// info block. Layout comes first: it splits the widget's rectangle into a button area and an arrow
// rectangle and stores both in that block. Frame drawing reads the stored button area for the
// caption gradient, so it needs a layout made for the current rectangle. The arrow and the text
// colour are separate calls with their own style lists. Style 7 goes to the base painter for both
// layout and frame.
bool BevelStyleIn(sLONG inStyle, std::initializer_list<sLONG> inStyles)
{
	for (sLONG style : inStyles) {
		if (style == inStyle)
			return true;
	}
	return false;
}

} // namespace

void GCVI_Handler_WindowsClassic::LayoutBevel(VIObj& ioObject)
{
	VI_BevelInfoBlock& block = *ioObject.fBevelInfo;
	const sLONG style = block.fBevelStyle;
	const VRect rect = ioObject.fRect;
	if (style == 7) {
		GCVI_Handler::LayoutBevel(ioObject);
		return;
	}
	// Cleared first, so a button without an arrow does not keep the rectangle of an earlier
	// layout.
	block.fArrowRect = {};
	if (block.fPopUpArrowMode != 0) {
		// These two styles give the arrow its own full-height strip of 11 pixels: a widget from 0
		// to 100 gets a button area of 0 to 89 and an arrow strip of 89 to 100.
		if (BevelStyleIn(style, { 3, 1969 })) {
			block.fArrowRect = { rect.fRight - 11, rect.fTop, rect.fRight, rect.fBottom };
			block.fButtonArea = { rect.fLeft, rect.fTop, rect.fRight - 11, rect.fBottom };
		} else {
			// Here the arrow lies over the button area, which keeps the whole rectangle. A widget
			// of 80 by 24 has a content height of 20, so the side is 5, the top is 2 + 20 - 2 - 3
			// = 17 and the arrow rectangle runs from 71, 17 to 76, 22.
			const VRect content = rect.Inset(2, 2);
			const double height = content.GetHeight();
			const double side = height >= 48 ? 9 : height >= 32 ? 7
				: height >= 15                                  ? 5
																: 3;
			const double top = content.fTop + height - 2 - (std::floor(side / 2) + 1);
			block.fArrowRect = { content.fRight - 2 - side, top, content.fRight - 2, top + side };
			block.fButtonArea = rect;
		}
		return;
	}
	// Reached only without an arrow. Style 4 takes its insets from fBorderWidths in the order
	// left, top, right, bottom, so those must be filled in before layout.
	if (BevelStyleIn(style, { 0, 1971, 2000, 2020 }))
		block.fButtonArea = rect;
	else if (style == 4)
		block.fButtonArea = { rect.fLeft + block.fBorderWidths[0], rect.fTop + block.fBorderWidths[1], rect.fRight - block.fBorderWidths[2], rect.fBottom - block.fBorderWidths[3] };
	else if (BevelStyleIn(style, { 2001, 2002, 2010, 2011 }))
		block.fButtonArea = rect.Inset(1, 1);
	else
		block.fButtonArea = rect.Inset(2, 2);
}

// Styles without a branch here, such as 0 and 4, get no frame.
void GCVI_Handler_WindowsClassic::DrawBevelFrame(VIObj& ioObject)
{
	VGraphicContext& context = ioObject.GetContext();
	const VI_BevelInfoBlock& block = *ioObject.fBevelInfo;
	const sLONG style = block.fBevelStyle;
	const VRect rect = ioObject.fRect;
	const bool pressed = ioObject.fMouseState == 1;
	// The second colour is painted last and over the full length of its sides, so it owns the
	// top-right and bottom-left corner pixels.
	auto frame = [&](bool inRaised) {
		const VColor& first = inRaised ? GetHighlightColor() : GetShadowColor();
		const VColor& second = inRaised ? GetShadowColor() : GetHighlightColor();
		FillPixelRect(ioObject, { rect.fLeft, rect.fTop, rect.fRight - 1, rect.fTop + 1 }, first);
		FillPixelRect(ioObject, { rect.fLeft, rect.fTop, rect.fLeft + 1, rect.fBottom - 1 }, first);
		FillPixelRect(ioObject, { rect.fLeft, rect.fBottom - 1, rect.fRight, rect.fBottom }, second);
		FillPixelRect(ioObject, { rect.fRight - 1, rect.fTop, rect.fRight, rect.fBottom }, second);
	};
	if (BevelStyleIn(style, { 2, 11, 12, 13, 1973, 1974, 1970 })) {
		VWinClassicKit::DrawFrameControl(context, rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_INACTIVE | (pressed ? DFCS_PUSHED : 0));
		if (style == 11) {
			const VString mark("?");
			constexpr uLONG kFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
			// A disabled mark is embossed: the highlight copy goes down first, one pixel right and
			// down, and the shadow copy must follow to lie on top of it.
			if (!ioObject.IsEnabled()) {
				context.SetTextColor(VWinClassicKit::GetSysColor(COLOR_BTNHIGHLIGHT));
				VWinClassicKit::DrawTextA(context, mark, rect.Offset(1, 1), kFormat);
				context.SetTextColor(VWinClassicKit::GetSysColor(COLOR_BTNSHADOW));
			} else {
				context.SetTextColor(ioObject.fResolvedTextColor);
			}
			VWinClassicKit::DrawTextA(context, mark, rect, kFormat);
		}
	} else if (BevelStyleIn(style, { 3, 8, 9, 1969 })) {
		if ((style == 8 || style == 9) && ioObject.fValue == 0)
			FillPixelRect(ioObject, rect, GetFaceColor());
		// The editor flag forces state 3, so the button shows raised there whatever the mouse
		// does.
		const sLONG state = ioObject.fEditorFlag ? 3 : ioObject.fMouseState;
		// At rest the button stays flat unless its value is set; states 1 and 4 sink it, 2 and 3
		// raise it.
		if (state == 0) {
			if (ioObject.fValue != 0)
				frame(true);
		} else if (state == 1 || state == 4) {
			frame(false);
		} else if (state == 2 || state == 3) {
			frame(true);
		}
		if (block.fPopUpArrowMode == 0 || style == 8 || style == 9)
			return;
		// The divider straddles the edge of the arrow strip made by LayoutBevel: with a right side
		// of 100 it fills columns 88 and 89. Its two colours swap while pressed, to match the
		// sunken frame.
		if (block.fPopUpArrowMode == 2 && state != 0 && state != 4) {
			const bool swap = pressed && !ioObject.fEditorFlag;
			FillPixelRect(ioObject, { rect.fRight - 12, rect.fTop, rect.fRight - 11, rect.fBottom - 2 }, swap ? GetHighlightColor() : GetShadowColor());
			FillPixelRect(ioObject, { rect.fRight - 11, rect.fTop, rect.fRight - 10, rect.fBottom - 2 }, swap ? GetShadowColor() : GetHighlightColor());
		}
	} else if (style == 7) {
		GCVI_Handler::DrawBevelFrame(ioObject);
	} else if (style == 6) {
		// The square stays 19 pixels whatever the widget's size, and the floor keeps its offset
		// whole: a width of 30 gives 5.
		const VRect square = VRect::FromSize(rect.fLeft + std::floor((rect.GetWidth() - 19) / 2), rect.fTop + std::floor((rect.GetHeight() - 19) / 2), 19, 19);
		VWinClassicKit::DrawFrameControl(context, square, DFC_SCROLL, (ioObject.fValue == 0 ? DFCS_SCROLLDOWN : DFCS_SCROLLUP) | (pressed ? DFCS_PUSHED : 0));
	} else if (style == 1971) {
		VWinClassicKit::DrawEdge(context, rect, EDGE_ETCHED, BF_RECT);
	} else if (style == 2000) {
		FillPixelRect(ioObject, rect, GetFaceColor());
		context.SetLineColor(kBlackColor);
	} else if (style == 2001 || style == 2010) {
		// The caption gradient in one-pixel columns, then the edge.
		const VColor from = VWinClassicKit::GetSysColor(COLOR_ACTIVECAPTION), to = VWinClassicKit::GetSysColor(COLOR_GRADIENTACTIVECAPTION);
		const VRect content = block.fButtonArea;
		const double width = content.GetWidth();
		for (double x = 0; x < width; ++x) {
			// Dividing by width - 1 lets the last column reach the end colour exactly: at a width
			// of 101, column 50 is halfway. A single column would divide by zero, so it takes the
			// start colour.
			const double share = width > 1 ? x / (width - 1) : 0;
			auto mix = [&](uint8_t inFrom, uint8_t inTo) { return uint8_t(std::lround(inFrom + (inTo - inFrom) * share)); };
			FillPixelRect(ioObject, { content.fLeft + x, content.fTop, content.fLeft + x + 1, content.fBottom }, { mix(from.fRed, to.fRed), mix(from.fGreen, to.fGreen), mix(from.fBlue, to.fBlue), 255 });
		}
		// Drawn after the gradient, which starts only one pixel in and would cover part of the
		// two-pixel edge. The bottom stays open here and the top stays open for 2002 and 2011.
		VWinClassicKit::DrawEdge(context, rect, EDGE_RAISED, BF_TOP | BF_LEFT | BF_RIGHT);
	} else if (style == 2002 || style == 2011) {
		VWinClassicKit::DrawEdge(context, rect, EDGE_RAISED, BF_BOTTOM | BF_LEFT | BF_RIGHT);
	}
	// A group header of a 3D check box or radio button: its expand square, raised while tracked.
	const bool toggle = ioObject.fWidgetKind == 19 || ioObject.fWidgetKind == 20;
	if ((style == 2001 || style == 2010) && toggle && ioObject.fMouseState >= 1 && ioObject.fMouseState <= 3) {
		const double middle = rect.fTop + std::floor(rect.GetHeight() / 2);
		// In a widget of 200 by 24 the middle is 12, so the square runs from 177, 4 to 194, 21.
		const VRect square = VRect::FromSize(rect.fRight - 6 - 17, middle - 8, 17, 17);
		FillPixelRect(ioObject, { square.fLeft, square.fTop, square.fRight, square.fTop + 1 }, kWhiteColor);
		FillPixelRect(ioObject, { square.fLeft, square.fTop, square.fLeft + 1, square.fBottom }, kWhiteColor);
		FillPixelRect(ioObject, { square.fLeft, square.fBottom - 1, square.fRight, square.fBottom }, GetShadowColor());
		FillPixelRect(ioObject, { square.fRight - 1, square.fTop, square.fRight, square.fBottom }, GetShadowColor());
	}
}

void GCVI_Handler_WindowsClassic::DrawBevelArrow(VIObj& ioObject, const VRect& inRect)
{
	const sLONG style = ioObject.fBevelInfo->fBevelStyle;
	// Style 1970 shows its arrow only while its value is 0.
	if (!(BevelStyleIn(style, { 0, 3, 8, 9, 12, 13, 1974 }) || (style == 1970 && ioObject.fValue == 0)))
		return;
	VGraphicContext& context = ioObject.GetContext();
	context.SaveState();
	context.SetLineColor(ioObject.IsEnabled() && ioObject.fDrawingMode == 1 ? kBlackColor : GetShadowColor());
	DrawTriangle(context, inRect, style == 1970 ? 9 : inRect.GetWidth(), false);
	context.RestoreState();
}

// True means the caption text colour is now set on the context; false leaves the context's text
// colour untouched.
bool GCVI_Handler_WindowsClassic::SetBevelTextColor(VIObj& ioObject)
{
	const sLONG style = ioObject.fBevelInfo->fBevelStyle;
	if (style != 2001 && style != 2010)
		return false;
	ioObject.GetContext().SetTextColor(VWinClassicKit::GetSysColor(COLOR_CAPTIONTEXT));
	return true;
}
