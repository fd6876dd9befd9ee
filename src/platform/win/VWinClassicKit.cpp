#include "platform/win/VWinClassicKit.h"

#include "platform/paint/VGraphicContext.h"

#include <cmath>
#include <cstdlib>

namespace ulmo {

namespace {

// The classic scheme as GDI answers it: COLORREF values, 0x00BBGGRR.
struct ClassicColorEntry {
	sLONG fIndex;
	uint32_t fColorRef;
};

constexpr ClassicColorEntry kClassicColors[] = {
	{ COLOR_SCROLLBAR, 0xC8D0D4 },
	{ COLOR_BACKGROUND, 0xA56E3A },
	{ COLOR_ACTIVECAPTION, 0x6A240A },
	{ COLOR_INACTIVECAPTION, 0x808080 },
	{ COLOR_MENU, 0xC8D0D4 },
	{ COLOR_WINDOW, 0xFFFFFF },
	{ COLOR_WINDOWFRAME, 0x000000 },
	{ COLOR_MENUTEXT, 0x000000 },
	{ COLOR_WINDOWTEXT, 0x000000 },
	{ COLOR_CAPTIONTEXT, 0xFFFFFF },
	{ COLOR_ACTIVEBORDER, 0xC8D0D4 },
	{ COLOR_INACTIVEBORDER, 0xC8D0D4 },
	{ COLOR_APPWORKSPACE, 0x808080 },
	{ COLOR_HIGHLIGHT, 0x6A240A },
	{ COLOR_HIGHLIGHTTEXT, 0xFFFFFF },
	{ COLOR_BTNFACE, 0xC8D0D4 },
	{ COLOR_BTNSHADOW, 0x808080 },
	{ COLOR_GRAYTEXT, 0x808080 },
	{ COLOR_BTNTEXT, 0x000000 },
	{ COLOR_INACTIVECAPTIONTEXT, 0xC8D0D4 },
	{ COLOR_BTNHIGHLIGHT, 0xFFFFFF },
	{ COLOR_3DDKSHADOW, 0x404040 },
	{ COLOR_3DLIGHT, 0xC8D0D4 },
	{ COLOR_INFOTEXT, 0x000000 },
	{ COLOR_INFOBK, 0xE1FFFF },
	{ COLOR_HOTLIGHT, 0x800000 },
	{ COLOR_GRADIENTACTIVECAPTION, 0xF0CAA6 },
	{ COLOR_GRADIENTINACTIVECAPTION, 0xC0C0C0 },
	{ COLOR_MENUHILIGHT, 0x6A240A },
	{ COLOR_MENUBAR, 0xC8D0D4 },
};

struct PixelRect {
	sLONG fLeft, fTop, fRight, fBottom;
	bool IsEmpty() const { return fRight <= fLeft || fBottom <= fTop; }
	PixelRect Inset(sLONG inBy) const { return { fLeft + inBy, fTop + inBy, fRight - inBy, fBottom - inBy }; }
};

PixelRect ToPixels(const VRect& inRect)
{
	return { sLONG(std::lround(inRect.fLeft)), sLONG(std::lround(inRect.fTop)), sLONG(std::lround(inRect.fRight)), sLONG(std::lround(inRect.fBottom)) };
}

void FillPixels(VGraphicContext& inContext, sLONG inLeft, sLONG inTop, sLONG inRight, sLONG inBottom, const VColor& inColor)
{
	if (inRight <= inLeft || inBottom <= inTop)
		return;
	inContext.SetFillColor(inColor);
	inContext.FillRect({ double(inLeft), double(inTop), double(inRight), double(inBottom) });
}

// The fill colour comes back after each kit call.
class StKitFill {
public:
	explicit StKitFill(VGraphicContext& inContext)
		: fContext(inContext)
		, fSaved(inContext.GetFillColor())
	{}
	~StKitFill() { fContext.SetFillColor(fSaved); }

private:
	VGraphicContext& fContext;
	VColor fSaved;
};

// One border: the top and left in the first colour, the bottom and right (corners included)
// in the second, on the sides asked for.
void DrawBorder(VGraphicContext& inContext, const PixelRect& inRect, const VColor& inTopLeft, const VColor& inBottomRight, uLONG inFlags)
{
	if (inFlags & BF_TOP)
		FillPixels(inContext, inRect.fLeft, inRect.fTop, inRect.fRight - 1, inRect.fTop + 1, inTopLeft);
	if (inFlags & BF_LEFT)
		FillPixels(inContext, inRect.fLeft, inRect.fTop, inRect.fLeft + 1, inRect.fBottom - 1, inTopLeft);
	if (inFlags & BF_BOTTOM)
		FillPixels(inContext, inRect.fLeft, inRect.fBottom - 1, inRect.fRight, inRect.fBottom, inBottomRight);
	if (inFlags & BF_RIGHT)
		FillPixels(inContext, inRect.fRight - 1, inRect.fTop, inRect.fRight, inRect.fBottom, inBottomRight);
}

PixelRect ShrinkSides(const PixelRect& inRect, uLONG inFlags)
{
	PixelRect rect = inRect;
	if (inFlags & BF_LEFT)
		++rect.fLeft;
	if (inFlags & BF_TOP)
		++rect.fTop;
	if (inFlags & BF_RIGHT)
		--rect.fRight;
	if (inFlags & BF_BOTTOM)
		--rect.fBottom;
	return rect;
}

PixelRect DrawEdgePixels(VGraphicContext& inContext, PixelRect inRect, uLONG inEdge, uLONG inFlags)
{
	const VColor light = VWinClassicKit::GetSysColor(COLOR_3DLIGHT);
	const VColor highlight = VWinClassicKit::GetSysColor(COLOR_BTNHIGHLIGHT);
	const VColor shadow = VWinClassicKit::GetSysColor(COLOR_BTNSHADOW);
	const VColor dark = VWinClassicKit::GetSysColor(COLOR_3DDKSHADOW);
	if (inEdge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
		if (inEdge & BDR_RAISEDOUTER)
			DrawBorder(inContext, inRect, light, dark, inFlags);
		else
			DrawBorder(inContext, inRect, shadow, highlight, inFlags);
		inRect = ShrinkSides(inRect, inFlags);
	}
	if (inEdge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
		if (inEdge & BDR_RAISEDINNER)
			DrawBorder(inContext, inRect, highlight, shadow, inFlags);
		else
			DrawBorder(inContext, inRect, dark, light, inFlags);
		inRect = ShrinkSides(inRect, inFlags);
	}
	return inRect;
}

// A solid triangle pointing down (or up, left, right) centred in the rectangle, its base
// inWidth pixels (made odd).
void DrawArrowGlyph(VGraphicContext& inContext, const PixelRect& inRect, sLONG inWidth, uLONG inDirection, const VColor& inColor)
{
	if (inWidth % 2 == 0)
		--inWidth;
	if (inWidth < 1)
		return;
	const sLONG depth = (inWidth + 1) / 2;
	const bool horizontal = inDirection == DFCS_SCROLLLEFT || inDirection == DFCS_SCROLLRIGHT;
	const sLONG spanX = horizontal ? depth : inWidth;
	const sLONG spanY = horizontal ? inWidth : depth;
	const sLONG x0 = inRect.fLeft + (inRect.fRight - inRect.fLeft - spanX) / 2;
	const sLONG y0 = inRect.fTop + (inRect.fBottom - inRect.fTop - spanY) / 2;
	for (sLONG step = 0; step < depth; ++step) {
		const sLONG length = inWidth - 2 * step;
		switch (inDirection) {
			case DFCS_SCROLLUP: FillPixels(inContext, x0 + step, y0 + depth - 1 - step, x0 + step + length, y0 + depth - step, inColor); break;
			case DFCS_SCROLLLEFT: FillPixels(inContext, x0 + depth - 1 - step, y0 + step, x0 + depth - step, y0 + step + length, inColor); break;
			case DFCS_SCROLLRIGHT: FillPixels(inContext, x0 + step, y0 + step, x0 + step + 1, y0 + step + length, inColor); break;
			default: FillPixels(inContext, x0 + step, y0 + step, x0 + step + length, y0 + step + 1, inColor); break;
		}
	}
}

// The arrow in the text colour, or embossed (highlight at +1, +1, then shadow) when inactive.
void DrawStateArrow(VGraphicContext& inContext, const PixelRect& inRect, sLONG inWidth, uLONG inDirection, uLONG inState)
{
	if (inState & DFCS_INACTIVE) {
		DrawArrowGlyph(inContext, { inRect.fLeft + 1, inRect.fTop + 1, inRect.fRight + 1, inRect.fBottom + 1 }, inWidth, inDirection, VWinClassicKit::GetSysColor(COLOR_BTNHIGHLIGHT));
		DrawArrowGlyph(inContext, inRect, inWidth, inDirection, VWinClassicKit::GetSysColor(COLOR_BTNSHADOW));
	} else {
		DrawArrowGlyph(inContext, inRect, inWidth, inDirection, VWinClassicKit::GetSysColor(COLOR_BTNTEXT));
	}
}

void DrawPushFrame(VGraphicContext& inContext, const PixelRect& inRect, uLONG inState)
{
	PixelRect inside;
	if (inState & DFCS_PUSHED) {
		// Pressed: a dark frame, then a shadow frame.
		DrawBorder(inContext, inRect, VWinClassicKit::GetSysColor(COLOR_3DDKSHADOW), VWinClassicKit::GetSysColor(COLOR_3DDKSHADOW), BF_RECT);
		inside = inRect.Inset(1);
		DrawBorder(inContext, inside, VWinClassicKit::GetSysColor(COLOR_BTNSHADOW), VWinClassicKit::GetSysColor(COLOR_BTNSHADOW), BF_RECT);
		inside = inside.Inset(1);
	} else {
		inside = DrawEdgePixels(inContext, inRect, EDGE_RAISED, BF_RECT);
	}
	FillPixels(inContext, inside.fLeft, inside.fTop, inside.fRight, inside.fBottom, VWinClassicKit::GetSysColor(COLOR_BTNFACE));
}

// The 13 by 13 box centred in the rectangle.
PixelRect CentredBox(const PixelRect& inRect, sLONG inSize)
{
	const sLONG left = inRect.fLeft + (inRect.fRight - inRect.fLeft - inSize) / 2;
	const sLONG top = inRect.fTop + (inRect.fBottom - inRect.fTop - inSize) / 2;
	return { left, top, left + inSize, top + inSize };
}

void DrawCheckBox(VGraphicContext& inContext, const PixelRect& inRect, uLONG inState)
{
	const PixelRect box = CentredBox(inRect, 13);
	const PixelRect inside = DrawEdgePixels(inContext, box, EDGE_SUNKEN, BF_RECT);
	const bool grey = (inState & (DFCS_INACTIVE | DFCS_PUSHED)) || (inState & DFCS_BUTTON3STATE && inState & DFCS_CHECKED);
	FillPixels(inContext, inside.fLeft, inside.fTop, inside.fRight, inside.fBottom, VWinClassicKit::GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
	if (!(inState & DFCS_CHECKED))
		return;
	// The 7 by 7 mark: three-pixel columns falling then rising.
	static constexpr sLONG kMarkTops[7] = { 2, 3, 4, 3, 2, 1, 0 };
	const VColor mark = VWinClassicKit::GetSysColor((inState & (DFCS_INACTIVE | DFCS_BUTTON3STATE)) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
	const sLONG x0 = inside.fLeft + 1;
	const sLONG y0 = inside.fTop + 1;
	for (sLONG column = 0; column < 7; ++column)
		FillPixels(inContext, x0 + column, y0 + kMarkTops[column], x0 + column + 1, y0 + kMarkTops[column] + 3, mark);
}

void DrawRadioBox(VGraphicContext& inContext, const PixelRect& inRect, uLONG inState)
{
	const PixelRect box = CentredBox(inRect, 12);
	const bool grey = inState & (DFCS_INACTIVE | DFCS_PUSHED);
	const VColor shadow = VWinClassicKit::GetSysColor(COLOR_BTNSHADOW);
	const VColor highlight = VWinClassicKit::GetSysColor(COLOR_BTNHIGHLIGHT);
	const VColor dark = VWinClassicKit::GetSysColor(COLOR_3DDKSHADOW);
	const VColor light = VWinClassicKit::GetSysColor(COLOR_3DLIGHT);
	const VColor inside = VWinClassicKit::GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW);
	const VColor dot = VWinClassicKit::GetSysColor(inState & DFCS_INACTIVE ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
	// Each pixel by its distance from the centre (in half pixels squared): rings outside in.
	for (sLONG y = 0; y < 12; ++y) {
		sLONG runStart = 0;
		const VColor* runColor = nullptr;
		for (sLONG x = 0; x <= 12; ++x) {
			const VColor* color = nullptr;
			if (x < 12) {
				const sLONG dx = 2 * x - 11;
				const sLONG dy = 2 * y - 11;
				const sLONG distance = dx * dx + dy * dy; // (2r)^2
				const bool topLeft = x + y < 11;
				if (distance <= 16 && (inState & DFCS_CHECKED))
					color = &dot;
				else if (distance <= 64)
					color = &inside;
				else if (distance <= 100)
					color = topLeft ? &dark : &light;
				else if (distance <= 144)
					color = topLeft ? &shadow : &highlight;
			}
			if (color != runColor) {
				if (runColor != nullptr)
					FillPixels(inContext, box.fLeft + runStart, box.fTop + y, box.fLeft + x, box.fTop + y + 1, *runColor);
				runColor = color;
				runStart = x;
			}
		}
	}
}

} // namespace

VColor VWinClassicKit::GetSysColor(sLONG inIndex)
{
	for (const ClassicColorEntry& entry : kClassicColors) {
		if (entry.fIndex == inIndex)
			return VColor::WIN_FromCOLORREF(entry.fColorRef);
	}
	return kBlackColor;
}

sLONG VWinClassicKit::GetSystemMetrics(sLONG inIndex)
{
	switch (inIndex) {
		case SM_CXVSCROLL:
		case SM_CYHSCROLL:
		case SM_CYVTHUMB:
		case SM_CXHTHUMB: return 16;
		case SM_CXEDGE:
		case SM_CYEDGE: return 2;
		case SM_CXFOCUSBORDER:
		case SM_CYFOCUSBORDER: return 1;
		default: return 0;
	}
}

void VWinClassicKit::FillRect(VGraphicContext& inContext, const VRect& inRect, const VColor& inColor)
{
	StKitFill fill(inContext);
	const PixelRect rect = ToPixels(inRect);
	FillPixels(inContext, rect.fLeft, rect.fTop, rect.fRight, rect.fBottom, inColor);
}

void VWinClassicKit::FrameRect(VGraphicContext& inContext, const VRect& inRect, const VColor& inColor)
{
	StKitFill fill(inContext);
	const PixelRect rect = ToPixels(inRect);
	if (rect.IsEmpty())
		return;
	DrawBorder(inContext, rect, inColor, inColor, BF_RECT);
}

void VWinClassicKit::DrawEdge(VGraphicContext& inContext, const VRect& inRect, uLONG inEdge, uLONG inFlags)
{
	StKitFill fill(inContext);
	const PixelRect rect = ToPixels(inRect);
	if (rect.IsEmpty())
		return;
	const PixelRect inside = DrawEdgePixels(inContext, rect, inEdge, inFlags);
	if (inFlags & BF_MIDDLE)
		FillPixels(inContext, inside.fLeft, inside.fTop, inside.fRight, inside.fBottom, GetSysColor(COLOR_BTNFACE));
}

void VWinClassicKit::DrawFrameControl(VGraphicContext& inContext, const VRect& inRect, uLONG inType, uLONG inState)
{
	StKitFill fill(inContext);
	const PixelRect rect = ToPixels(inRect);
	if (rect.IsEmpty())
		return;
	const uLONG kind = inState & 0xFF;
	switch (inType) {
		case DFC_BUTTON:
			if (kind & DFCS_BUTTONPUSH)
				DrawPushFrame(inContext, rect, inState);
			else if (kind & DFCS_BUTTONRADIO)
				DrawRadioBox(inContext, rect, inState);
			else
				DrawCheckBox(inContext, rect, inState);
			break;
		case DFC_SCROLL: {
			DrawPushFrame(inContext, rect, inState);
			const PixelRect inside = rect.Inset(2);
			const sLONG size = std::min(inside.fRight - inside.fLeft, inside.fBottom - inside.fTop);
			const sLONG width = std::max<sLONG>(1, size / 2 + 1);
			const uLONG direction = kind == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : kind;
			const sLONG shift = (inState & DFCS_PUSHED) ? 1 : 0;
			DrawStateArrow(inContext, { inside.fLeft + shift, inside.fTop + shift, inside.fRight + shift, inside.fBottom + shift }, width, direction, inState);
			break;
		}
		case DFC_MENU:
		case DFC_POPUPMENU: {
			if (!(inState & DFCS_TRANSPARENT))
				FillPixels(inContext, rect.fLeft, rect.fTop, rect.fRight, rect.fBottom, GetSysColor(COLOR_MENU));
			const sLONG size = std::min(rect.fRight - rect.fLeft, rect.fBottom - rect.fTop);
			DrawStateArrow(inContext, rect, std::max<sLONG>(1, size / 2 + 1), kind == DFCS_MENUARROWDOWN ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, inState);
			break;
		}
		default: break;
	}
}

void VWinClassicKit::DrawFocusRect(VGraphicContext& inContext, const VRect& inRect)
{
	StKitFill fill(inContext);
	const PixelRect rect = ToPixels(inRect);
	if (rect.IsEmpty())
		return;
	auto dot = [&](sLONG inX, sLONG inY) {
		if (((inX - rect.fLeft) + (inY - rect.fTop)) % 2 == 0)
			FillPixels(inContext, inX, inY, inX + 1, inY + 1, kBlackColor);
	};
	for (sLONG x = rect.fLeft; x < rect.fRight; ++x) {
		dot(x, rect.fTop);
		if (rect.fBottom - 1 > rect.fTop)
			dot(x, rect.fBottom - 1);
	}
	for (sLONG y = rect.fTop + 1; y < rect.fBottom - 1; ++y) {
		dot(rect.fLeft, y);
		if (rect.fRight - 1 > rect.fLeft)
			dot(rect.fRight - 1, y);
	}
}

void VWinClassicKit::DrawTextA(VGraphicContext& inContext, const VString& inText, const VRect& inRect, uLONG inFormat)
{
	if (inText.IsEmpty())
		return;
	const VTextMetrics metrics = inContext.GetFont().MeasureText(inText);
	double x = inRect.fLeft;
	if (inFormat & DT_CENTER)
		x = inRect.fLeft + (inRect.GetWidth() - metrics.fWidth) / 2;
	else if (inFormat & DT_RIGHT)
		x = inRect.fRight - metrics.fWidth;
	double y = inRect.fTop;
	if ((inFormat & DT_SINGLELINE) && (inFormat & DT_VCENTER))
		y = inRect.fTop + (inRect.GetHeight() - metrics.fHeight) / 2;
	else if ((inFormat & DT_SINGLELINE) && (inFormat & DT_BOTTOM))
		y = inRect.fBottom - metrics.fHeight;
	inContext.DrawText(inText, { std::round(x), std::round(y) + metrics.fAscent });
}

} // namespace ulmo
