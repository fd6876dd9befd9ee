// Text calls over Pango: drawing at a point or the current position, extents and metrics.

#include "platform/win/gdi/GdiDC.h"

#include "platform/paint/VFont.h"

#include <cmath>

using ulmo::VColor;
using ulmo::VFont;
using ulmo::VGraphicContext;
using ulmo::VString;

namespace {

VFont FontOf(HDC inDC)
{
	HFONT font = inDC->GetState().fFont;
	const LONG height = font && font->fHeight ? std::abs(font->fHeight) : 12;
	const uint32_t style = (font && font->fWeight > 500 ? uint32_t(ulmo::kFontBold) : 0u) | (font && font->fItalic ? uint32_t(ulmo::kFontItalic) : 0u);
	return VFont(VString(font ? std::u16string_view(font->fFace) : std::u16string_view(u"DejaVu Sans")), double(height) * inDC->GetDPI() / 72, style);
}

std::string EscapedUTF8(const char16_t* inText, UINT inCount)
{
	const std::string utf8 = VString(std::u16string_view(inText, inCount)).ToUTF8();
	std::string escaped;
	for (char c : utf8) {
		if (c == '"' || c == '\\')
			escaped += '\\', escaped += c;
		else if (uint8_t(c) < 0x20) {
			char hex[8];
			std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(uint8_t(c)));
			escaped += hex;
		} else
			escaped += c;
	}
	return escaped;
}

double Advance(const VFont& inFont, const char16_t* inText, UINT inCount) { return inFont.GetTextWidth(VString(std::u16string_view(inText, inCount))); }

} // namespace

UINT GetTextAlign(HDC inDC) { return inDC ? inDC->GetState().fTextAlign : 0; }

BOOL GetCurrentPositionEx(HDC inDC, POINT* outPosition)
{
	if (!inDC || !outPosition)
		return 0;
	*outPosition = inDC->GetState().fPosition;
	return 1;
}

BOOL ExtTextOutW(HDC inDC, LONG inX, LONG inY, UINT inOptions, const RECT* inClip, const char16_t* inText, UINT inCount, const LONG* inAdvances)
{
	if (!inDC || (!inText && inCount)) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	GdiDC::State& state = inDC->GetState();
	const bool current = state.fTextAlign & TA_UPDATECP;
	const POINT at = current ? state.fPosition : POINT { inX, inY };
	if (inDC->IsLogging())
		inDC->Log("{\"call\":\"ExtTextOutW\",\"args\":[" + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(inOptions) + "],\"text\":\"" + EscapedUTF8(inText, inCount) + "\"}");
	const VFont font = FontOf(inDC);
	double width = 0;
	if (inAdvances)
		for (UINT i = 0; i < inCount; ++i)
			width += inAdvances[i];
	else
		width = Advance(font, inText, inCount);
	const ulmo::VTextMetrics metrics = font.MeasureText(VString(u"Xg"));
	double left = inDC->DeviceX(at.x);
	if ((state.fTextAlign & TA_CENTER) == TA_CENTER)
		left -= width / 2;
	else if (state.fTextAlign & TA_RIGHT)
		left -= width;
	const double baseline = inDC->DeviceY(at.y) + ((state.fTextAlign & TA_BASELINE) == TA_BASELINE ? 0 : metrics.fAscent);
	inDC->Paint([&](VGraphicContext& context) {
		if (inClip && (inOptions & ETO_CLIPPED))
			context.ClipRect({ double(inDC->DeviceX(inClip->left)), double(inDC->DeviceY(inClip->top)), double(inDC->DeviceX(inClip->right)), double(inDC->DeviceY(inClip->bottom)) });
		if (state.fBkMode == OPAQUE || (inOptions & ETO_OPAQUE)) {
			context.SetFillColor(VColor::WIN_FromCOLORREF(state.fBkColor & 0xFFFFFF));
			context.FillRect({ left, baseline - metrics.fAscent, left + width, baseline - metrics.fAscent + metrics.fHeight });
		}
		context.SetFont(font);
		context.SetTextColor(VColor::WIN_FromCOLORREF(state.fTextColor & 0xFFFFFF));
		if (!inAdvances) {
			context.DrawText(VString(std::u16string_view(inText, inCount)), { left, baseline });
			return;
		}
		double x = left;
		for (UINT i = 0; i < inCount; ++i) {
			context.DrawText(VString(std::u16string_view(inText + i, 1)), { x, baseline });
			x += inAdvances[i];
		}
	});
	if (current && !(state.fTextAlign & (TA_CENTER | TA_RIGHT)))
		state.fPosition.x += LONG(std::lround(width));
	return 1;
}

BOOL TextOutW(HDC inDC, LONG inX, LONG inY, const char16_t* inText, LONG inCount) { return ExtTextOutW(inDC, inX, inY, 0, nullptr, inText, UINT(std::max<LONG>(inCount, 0)), nullptr); }

BOOL GetTextExtentPoint32W(HDC inDC, const char16_t* inText, LONG inCount, SIZE* outSize)
{
	if (!inDC || !outSize || inCount < 0 || (!inText && inCount)) {
		SetLastError(kGdiErrorInvalidParameter);
		return 0;
	}
	const VFont font = FontOf(inDC);
	outSize->cx = LONG(std::lround(Advance(font, inText, UINT(inCount))));
	outSize->cy = LONG(std::lround(font.GetLineHeight()));
	return 1;
}

BOOL GetTextExtentExPointW(HDC inDC, const char16_t* inText, LONG inCount, LONG inMaxExtent, LONG* outFit, LONG* outExtents, SIZE* outSize)
{
	if (!inDC || inCount < 0 || (!inText && inCount)) {
		SetLastError(kGdiErrorInvalidParameter);
		return 0;
	}
	const VFont font = FontOf(inDC);
	LONG fit = 0;
	for (LONG i = 0; i < inCount; ++i) {
		const LONG extent = LONG(std::lround(Advance(font, inText, UINT(i + 1))));
		if (outExtents)
			outExtents[i] = extent;
		if (extent <= inMaxExtent && fit == i)
			fit = i + 1;
	}
	if (outFit)
		*outFit = fit;
	if (outSize)
		GetTextExtentPoint32W(inDC, inText, inCount, outSize);
	return 1;
}

BOOL GetTextMetricsW(HDC inDC, TEXTMETRICW* outMetrics)
{
	if (!inDC || !outMetrics)
		return 0;
	const VFont font = FontOf(inDC);
	*outMetrics = {};
	outMetrics->tmHeight = LONG(std::lround(font.GetLineHeight()));
	outMetrics->tmAscent = LONG(std::lround(font.GetAscent()));
	outMetrics->tmDescent = outMetrics->tmHeight - outMetrics->tmAscent;
	outMetrics->tmAveCharWidth = LONG(std::lround(Advance(font, u"x", 1)));
	outMetrics->tmPitchAndFamily = TMPF_TRUETYPE;
	return 1;
}
