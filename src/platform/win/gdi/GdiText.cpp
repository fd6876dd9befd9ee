// Text calls over Pango: drawing at a point or the current position, extents and metrics.

#include "platform/win/gdi/GdiDC.h"

#include "platform/paint/VFont.h"

#include <cmath>
#include <string>
#include <vector>

using ulmo::VColor;
using ulmo::VFont;
using ulmo::VGraphicContext;
using ulmo::VString;

namespace {

// Builds the font for the DC's current state. The DC must not be null, so callers check it first.
VFont FontOf(HDC inDC)
{
	HFONT font = inDC->GetState().fFont;
	// The sign of the height is dropped, and a missing font or a height of 0 counts as 12.
	const LONG height = font && font->fHeight ? std::abs(font->fHeight) : 12;
	const uint32_t style = (font && font->fWeight > 500 ? uint32_t(ulmo::kFontBold) : 0u) | (font && font->fItalic ? uint32_t(ulmo::kFontItalic) : 0u);
	// The height is scaled by DPI / 72: 12 at 96 DPI gives 16. Weights above 500 are bold, so 500
	// itself is still regular.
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
	// Null text is accepted when the count is 0.
	if (!inDC || (!inText && inCount)) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	// A reference, not a copy: the new current position written at the end has to reach the DC.
	GdiDC::State& state = inDC->GetState();
	const bool current = state.fTextAlign & TA_UPDATECP;
	// With TA_UPDATECP the current position replaces the coordinates passed in, and the log line
	// shows the position actually used.
	const POINT at = current ? state.fPosition : POINT { inX, inY };
	if (inDC->IsLogging())
		inDC->Log("{\"call\":\"ExtTextOutW\",\"args\":[" + std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(inOptions) + "],\"text\":\"" + EscapedUTF8(inText, inCount) + "\"}");
	const VFont font = FontOf(inDC);
	// The width decides alignment, background and the new position. The caller's advances replace
	// the measured width when given, to match how the characters are then placed.
	double width = 0;
	if (inAdvances)
		for (UINT i = 0; i < inCount; ++i)
			width += inAdvances[i];
	else
		width = Advance(font, inText, inCount);
	// Measured on a fixed sample with a capital and a descender, so the ascent and the background
	// height don't change with the text drawn.
	const ulmo::VTextMetrics metrics = font.MeasureText(VString(u"Xg"));
	// Placed from the reference point along the baseline, which a rotated font turns.
	const double referenceX = inDC->DeviceX(at.x), referenceY = inDC->DeviceY(at.y);
	double left = 0;
	// TA_CENTER (6) contains the bit of TA_RIGHT (2), so it is compared whole and tested first. A
	// test for the right bit alone would take centred text for right-aligned.
	if ((state.fTextAlign & TA_CENTER) == TA_CENTER)
		left -= width / 2;
	else if (state.fTextAlign & TA_RIGHT)
		left -= width;
	// With TA_BASELINE the reference point lies on the baseline itself; otherwise the baseline is
	// moved down from it by the ascent.
	const double baseline = (state.fTextAlign & TA_BASELINE) == TA_BASELINE ? 0 : metrics.fAscent;
	const LONG escapement = state.fFont ? state.fFont->fEscapement : 0;
	inDC->Paint([&](VGraphicContext& context) {
		// Clipping is set before the translation and rotation, so the clip rectangle stays upright
		// in device coordinates while the text turns.
		if (inClip && (inOptions & ETO_CLIPPED))
			context.ClipRect({ double(inDC->DeviceX(inClip->left)), double(inDC->DeviceY(inClip->top)), double(inDC->DeviceX(inClip->right)), double(inDC->DeviceY(inClip->bottom)) });
		context.Translate(referenceX, referenceY);
		if (escapement)
			context.Rotate(-escapement / 10.0);
		// The background is filled before the text is drawn, or it would cover it.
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
		// With advances each character is drawn on its own, so that the caller's spacing decides
		// where the next one starts.
		double x = left;
		for (UINT i = 0; i < inCount; ++i) {
			context.DrawText(VString(std::u16string_view(inText + i, 1)), { x, baseline });
			x += inAdvances[i];
		}
	});
	// The position moves along the baseline, and only for left-aligned text. With a width of 50
	// and an escapement of 900, x stays and y falls by 50, which is upwards.
	if (current && !(state.fTextAlign & (TA_CENTER | TA_RIGHT))) {
		const double angle = escapement / 10.0 * M_PI / 180;
		state.fPosition.x += LONG(std::lround(width * std::cos(angle)));
		state.fPosition.y -= LONG(std::lround(width * std::sin(angle)));
	}
	return 1;
}

// A negative count becomes 0 before the cast, which would otherwise make it a huge length.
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
		// Measures the whole prefix each time instead of adding up single characters, so that
		// kerning and shaping between neighbours are included.
		const LONG extent = LONG(std::lround(Advance(font, inText, UINT(i + 1))));
		if (outExtents)
			outExtents[i] = extent;
		// Counts only while all earlier prefixes fitted: extents of 5, 11 and 10 with a limit of
		// 10 give a fit of 1. The loop goes on after that, because outExtents is filled for the
		// whole text.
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
	// Taken as the difference of the rounded values, so ascent and descent add up exactly to the
	// height.
	outMetrics->tmDescent = outMetrics->tmHeight - outMetrics->tmAscent;
	outMetrics->tmAveCharWidth = LONG(std::lround(Advance(font, u"x", 1)));
	outMetrics->tmPitchAndFamily = TMPF_TRUETYPE;
	return 1;
}

namespace {

// The lines of a formatted text: broken at CR, LF and CR LF, and with wrapping at spaces so
// that each fits the width (a word wider than it keeps a line of its own).
std::vector<std::u16string_view> FormattedLines(const VFont& inFont, std::u16string_view inText, bool inSingle, bool inWrap, double inWidth)
{
	std::vector<std::u16string_view> lines;
	std::vector<std::u16string_view> paragraphs;
	if (inSingle) {
		paragraphs.push_back(inText);
	} else {
		size_t start = 0;
		// Runs one step past the end so that the last paragraph is closed too. Empty text gives
		// one empty line, and text ending in a line break gives an empty last line.
		for (size_t i = 0; i <= inText.size(); ++i) {
			if (i < inText.size() && inText[i] != u'\r' && inText[i] != u'\n')
				continue;
			paragraphs.push_back(inText.substr(start, i - start));
			// Steps over the LF of a CR LF pair, so "a", CR, LF, "b" makes two lines, not three.
			if (i + 1 < inText.size() && inText[i] == u'\r' && inText[i + 1] == u'\n')
				++i;
			start = i + 1;
		}
	}
	for (std::u16string_view paragraph : paragraphs) {
		if (!inWrap) {
			lines.push_back(paragraph);
			continue;
		}
		while (true) {
			if (inFont.GetTextWidth(VString(paragraph)) <= inWidth || paragraph.find(u' ') == std::u16string_view::npos) {
				lines.push_back(paragraph);
				break;
			}
			// The last break after a space whose line fits; else the first one.
			size_t cut = std::u16string_view::npos;
			for (size_t space = paragraph.find(u' '); space != std::u16string_view::npos; space = paragraph.find(u' ', space + 1)) {
				// The first space is taken without a test, so cut is always set, even when the
				// first word is too wide. Later spaces replace it as long as the text before them
				// fits.
				if (cut != std::u16string_view::npos && inFont.GetTextWidth(VString(paragraph.substr(0, space))) > inWidth)
					break;
				cut = space;
			}
			lines.push_back(paragraph.substr(0, cut));
			// Drops the space at the break. Each pass shortens the paragraph by at least that one
			// character, so the loop ends.
			paragraph = paragraph.substr(cut + 1);
			// A trailing space at a break leaves nothing behind and adds no empty line.
			if (paragraph.empty())
				break;
		}
	}
	return lines;
}

} // namespace

LONG DrawTextExW(HDC inDC, const char16_t* inText, LONG inCount, RECT* ioRect, UINT inFormat, void*)
{
	if (!inDC || !ioRect || (!inText && inCount)) {
		SetLastError(kGdiErrorInvalidParameter);
		return 0;
	}
	// A negative count means that the text ends at a zero. Null text with such a count was refused
	// above, so the length is never taken of a null pointer.
	const std::u16string_view text(inText, size_t(inCount < 0 ? std::char_traits<char16_t>::length(inText) : size_t(inCount)));
	const VFont font = FontOf(inDC);
	// The line height is rounded once and used for both the returned height and the line steps, so
	// the two agree.
	const double lineHeight = std::lround(font.GetLineHeight()), ascent = font.GetAscent();
	const double boxWidth = ioRect->right - ioRect->left;
	const std::vector<std::u16string_view> lines = FormattedLines(font, text, inFormat & DT_SINGLELINE, inFormat & DT_WORDBREAK, boxWidth);
	double widest = 0;
	for (std::u16string_view line : lines)
		widest = std::max(widest, font.GetTextWidth(VString(line)));
	const LONG height = LONG(lineHeight * double(lines.size()));
	if (inDC->IsLogging())
		inDC->Log("{\"call\":\"DrawTextExW\",\"args\":[" + std::to_string(ioRect->left) + "," + std::to_string(ioRect->top) + "," + std::to_string(ioRect->right) + "," + std::to_string(ioRect->bottom) + "," + std::to_string(inFormat) + "],\"text\":\"" + EscapedUTF8(text.data(), UINT(text.size())) + "\"}");
	// Only measures: the right and bottom edges are rewritten, left and top stay, and nothing is
	// painted. The width is rounded up so that the widest line fits.
	if (inFormat & DT_CALCRECT) {
		ioRect->right = ioRect->left + LONG(std::ceil(widest));
		ioRect->bottom = ioRect->top + height;
		return height;
	}
	GdiDC::State& state = inDC->GetState();
	const LONG escapement = state.fFont ? state.fFont->fEscapement : 0;
	const double left = inDC->DeviceX(ioRect->left), top = inDC->DeviceY(ioRect->top);
	inDC->Paint([&](VGraphicContext& context) {
		if (!(inFormat & DT_NOCLIP))
			context.ClipRect({ left, top, left + boxWidth, double(inDC->DeviceY(ioRect->bottom)) });
		// Laid out from the rectangle's top left, which a rotated font turns about.
		context.Translate(left, top);
		if (escapement)
			context.Rotate(-escapement / 10.0);
		context.SetFont(font);
		context.SetTextColor(VColor::WIN_FromCOLORREF(state.fTextColor & 0xFFFFFF));
		context.SetFillColor(VColor::WIN_FromCOLORREF(state.fBkColor & 0xFFFFFF));
		double y = 0;
		for (std::u16string_view line : lines) {
			// Whole units, as GDI places text.
			const double width = font.GetTextWidth(VString(line));
			const LONG units = LONG(std::lround(width)), room = LONG(boxWidth);
			// DT_RIGHT wins if both flags are set. In a room of 100, a line of 45 starts at 55
			// when right-aligned and at 27 when centred. A line wider than the room gets a
			// negative start and runs over the left edge.
			const double x = inFormat & DT_RIGHT ? room - units : inFormat & DT_CENTER ? (room - units) / 2 : 0;
			if (state.fBkMode == OPAQUE)
				context.FillRect({ x, y, x + width, y + lineHeight });
			context.DrawText(VString(line), { x, y + ascent });
			y += lineHeight;
		}
	});
	return height;
}
