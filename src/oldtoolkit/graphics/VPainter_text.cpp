// Painter text: the font realised from the attributes, the pen position, drawing at it and
// justified in rectangles, and measuring.

#include "oldtoolkit/graphics/VPainter.h"

#include <cmath>

namespace oldulmo {

namespace {

int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

constexpr char16_t kEllipsis[] = u"\u2026";
constexpr char16_t kThreeDots[] = u"...";

} // namespace

// --- The font buffer

VFontBuffer::VFontBuffer(uint32_t inOwner, std::u16string inFace, int16_t inPixelSize, uint8_t inStyle)
	: ownerNumber(inOwner)
	, face(std::move(inFace))
	, pixelSize(inPixelSize)
	, style(inStyle)
{}

uint16_t VFontBuffer::GetCharWidth(char16_t inUnit, VPainter& ioPainter, double inFactor)
{
	std::unique_ptr<uint16_t[]>& page = fPages[inUnit >> 8];
	if (!page) {
		page.reset(new (std::nothrow) uint16_t[256]);
		if (!page)
			return 0;
		std::fill_n(page.get(), 256, kNotMeasured);
	}
	uint16_t& width = page[inUnit & 255];
	if (width == kNotMeasured) {
		ioPainter.UpdateFont(2, inFactor);
		SIZE size;
		width = GetTextExtentPoint32W(ioPainter.GetDC(), &inUnit, 1, &size) ? uint16_t(size.cx) : 0;
	}
	return width;
}

// --- Realising the font

void VPainter::UpdateFont(int16_t inParts, double inFactor)
{
	if (fontRebuildFlags == 0 && fontBuffer && fontBuffer->ascent >= 1)
		return;
	int16_t parts = inParts;
	if (parts & 4)
		parts |= 2;
	if (parts & 2)
		parts |= 1;
	const double dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 72;
	if ((fontRebuildFlags & 1) && (parts & 1)) {
		const double size = fontSizeInPixels ? fontSize * inFactor : dpi * fontSize / 72 * inFactor + 0.5;
		fontBuffer = std::make_unique<VFontBuffer>(painterNumber, fontName, int16_t(size), fontStyle);
		fontRebuildFlags &= ~1;
	}
	if ((fontRebuildFlags & 2) && (parts & 2) && hdc) {
		const LONG height = -Trunc(fontSizeInPixels ? fontSize : dpi * fontSize / 72 * inFactor + 0.5);
		HFONT font = CreateFontW(height, fontStyle & 1 ? 700 : 400, fontStyle & 2, fontStyle & 4, fontName.c_str());
		if (HGDIOBJ displaced = SelectObject(hdc, font); displaced && displaced != savedFont)
			DeleteObject(displaced);
		fontRebuildFlags &= ~2;
	}
	if ((parts & 4) && fontBuffer && fontBuffer->ascent < 1 && hdc) {
		TEXTMETRICW metrics;
		GetTextMetricsW(hdc, &metrics);
		fontIsTrueType = metrics.tmPitchAndFamily & TMPF_TRUETYPE;
		double ascent = metrics.tmAscent + metrics.tmExternalLeading;
		double descent = metrics.tmDescent;
		double leading = metrics.tmHeight - metrics.tmDescent - ascent;
		if (IsTransformed()) {
			ascent = Trunc(ascent / (scaleV * zoomV));
			descent = Trunc(descent / (scaleV * zoomV));
			leading = Trunc(leading / (scaleV * zoomV));
		}
		fontBuffer->ascent = int16_t(Trunc(ascent / inFactor));
		fontBuffer->descent = int16_t(Trunc(descent / inFactor));
		fontBuffer->leading = int16_t(leading);
		fontRebuildFlags &= ~4;
	}
}

void VPainter::SelectTextFont(double inFactor)
{
	UpdateFont(2, inFactor);
	SetDrawingMode(kModeText);
}

void VPainter::SetTextAngle(double inDegrees)
{
	textAngle = inDegrees;
	fontRebuildFlags = 7;
}

int16_t VPainter::GetAscent()
{
	UpdateFont(4, 1.0);
	return fontBuffer ? fontBuffer->ascent : 0;
}

int16_t VPainter::GetDescent()
{
	UpdateFont(4, 1.0);
	return fontBuffer ? fontBuffer->descent : 0;
}

int16_t VPainter::GetLeading()
{
	UpdateFont(4, 1.0);
	return fontBuffer ? fontBuffer->leading : 0;
}

// --- The pen position

void VPainter::MoveTo(double inX, double inY, bool inForce)
{
	const double y = IsTransformed() ? zoomV * inY * scaleV : inY;
	penX = IsTransformed() ? zoomH * inX * scaleH : inX;
	if (inForce)
		penXRemainder = 0;
	penY = y;
}

void VPainter::MoveBy(double inDX, double inDY)
{
	if (IsTransformed()) {
		penX += Trunc(zoomH * inDX * scaleH);
		penY += Trunc(zoomV * inDY * scaleV);
		return;
	}
	const float advance = float(penX + inDX + penXRemainder);
	penX = Trunc(advance + 0.5);
	penXRemainder = float(advance - penX);
	penY += inDY;
}

void VPainter::MovePenBy(float inDX)
{
	if (IsTransformed()) {
		penX += Trunc(float(zoomH * inDX * scaleH));
		return;
	}
	const float advance = float(penX + inDX + penXRemainder);
	penX = Trunc(advance + 0.5);
	penXRemainder = float(advance - penX);
}

void VPainter::GetPenPosition(double& outX, double& outY) const
{
	outX = IsTransformed() ? penX / (scaleH * zoomH) : penX;
	outY = IsTransformed() ? penY / (scaleV * zoomV) : penY;
}

void VPainter::PushPenPosition()
{
	penPositionStack.Push(penXRemainder);
	penPositionStack.Push(Trunc(penX));
	penPositionStack.Push(Trunc(penY));
	penPositionStack.Push(0);
}

void VPainter::PopPenPosition()
{
	penPositionStack.Pop();
	penY = penPositionStack.Pop();
	penX = penPositionStack.Pop();
	penXRemainder = float(penPositionStack.Pop());
}

// --- Drawing

void VPainter::DrawChars(const char16_t* inChars, int32_t inCount, double inFactor)
{
	if (!hdc || inCount <= 0)
		return;
	SelectTextFont(inFactor);
	MoveToEx(hdc, Trunc(originX + penX), Trunc(originY + penY), nullptr);
	TextOutW(hdc, 0, 0, inChars, inCount);
	POINT position;
	GetCurrentPositionEx(hdc, &position);
	MoveToEx(hdc, 0, 0, nullptr);
	penX = position.x - originX;
	penY = position.y - originY;
}

float VPainter::MeasureChars(const char16_t* inChars, int32_t inCount, double inFactor)
{
	if (inCount < 1 || !hdc)
		return 0;
	UpdateFont(2, inFactor);
	SIZE size;
	GetTextExtentPoint32W(hdc, inChars, inCount, &size);
	return scaled ? float(size.cx / scaleH) : float(size.cx);
}

float VPainter::MeasureChar(char16_t inUnit, double inFactor)
{
	UpdateFont(1, inFactor);
	if (!fontBuffer)
		return 0;
	const float width = fontBuffer->GetCharWidth(inUnit, *this, inFactor);
	return scaled ? float(width / scaleH) : width;
}

void VPainter::DrawTextInRect(const std::u16string& inText, int16_t inHorizontal, int16_t inVertical, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, bool inSingleLine)
{
	if (inWidth <= 0 || inHeight <= 0 || inText.empty() || !hdc)
		return;
	UpdateFont(7, 1.0);
	SelectTextFont(1.0);
	const char16_t* chars = inText.data();
	int32_t count = int32_t(inText.size());
	int32_t x = inX, y = inY, width = inWidth, height = inHeight;
	int32_t textWidth = Trunc(MeasureChars(chars, count, 1.0));
	int32_t lineHeight = int16_t(fontBuffer->ascent + fontBuffer->descent + fontBuffer->leading);
	int32_t ascent = fontBuffer->ascent;
	if (scaled) {
		const double h = zoomH * scaleH, v = zoomV * scaleV;
		x = Trunc(x * h), width = Trunc(width * h), textWidth = Trunc(textWidth * h);
		y = Trunc(y * v), height = Trunc(height * v), lineHeight = Trunc(lineHeight * v), ascent = Trunc(ascent * v);
	}
	if (inSingleLine) {
		const char16_t* ellipsis = nullptr;
		int32_t ellipsisLength = 0;
		if (textWidth >= width) {
			ellipsis = kEllipsis;
			ellipsisLength = 1;
			int32_t ellipsisWidth = Trunc(MeasureChars(ellipsis, 1, 1.0));
			if (ellipsisWidth <= 4) {
				ellipsis = kThreeDots;
				ellipsisLength = 3;
				ellipsisWidth = Trunc(MeasureChars(ellipsis, 3, 1.0));
			}
			if (scaled)
				ellipsisWidth = Trunc(ellipsisWidth * zoomH * scaleH);
			LONG fit = 0;
			GetTextExtentExPointW(hdc, chars, count, width - ellipsisWidth, &fit, nullptr, nullptr);
			count = fit;
			textWidth = width;
		}
		const int32_t left = inHorizontal == 0 ? x + 1 + originX : inHorizontal == 2 ? x + originX + width - textWidth : x + originX + ((width - textWidth) >> 1);
		const int32_t top = inVertical == 0 ? y + originY : inVertical == 2 ? y + originY + height - lineHeight : y + originY + ((height - lineHeight) >> 1);
		MoveToEx(hdc, left, top + ascent, nullptr);
		TextOutW(hdc, 0, 0, chars, count);
		if (ellipsis)
			TextOutW(hdc, 0, 0, ellipsis, ellipsisLength);
		return;
	}
	// Several lines, each broken after the last space that lets it fit.
	const UINT align = TA_BASELINE | (inHorizontal == 0 ? TA_LEFT : inHorizontal == 2 ? TA_RIGHT : TA_CENTER);
	const int32_t anchorX = inHorizontal == 0 ? originX + x : inHorizontal == 2 ? originX + x + width : originX + x + (width >> 1);
	const UINT previousAlign = ::SetTextAlign(hdc, align);
	int32_t blockHeight = lineHeight;
	if (height > 2 * lineHeight && textWidth > width)
		blockHeight = std::min(lineHeight * (textWidth / width + 1), height);
	int32_t top = originY + y;
	if (inVertical == 2)
		top += height - blockHeight;
	else if (inVertical != 0 && height > blockHeight)
		top += (height - blockHeight) >> 1;
	const RECT clip { originX + x, top, originX + x + width, originY + y + height };
	const LONG previousMode = ::SetBkMode(hdc, TRANSPARENT);
	int32_t baseline = top + ascent;
	int32_t rest = textWidth;
	for (int32_t start = 0; start < count;) {
		int32_t end = count;
		int32_t lastExtent = rest;
		if (rest > width) {
			int32_t fitting = -1;
			for (int32_t i = start; i < count; ++i) {
				if (chars[i] != u' ')
					continue;
				SIZE extent;
				GetTextExtentPoint32W(hdc, chars + start, i + 1 - start, &extent);
				if (extent.cx > width)
					break;
				fitting = i + 1;
				lastExtent = extent.cx;
			}
			if (fitting > 0)
				end = fitting;
		}
		ExtTextOutW(hdc, anchorX, baseline, ETO_CLIPPED, &clip, chars + start, UINT(end - start), nullptr);
		baseline += lineHeight;
		rest -= lastExtent;
		start = end;
	}
	::SetBkMode(hdc, previousMode);
	::SetTextAlign(hdc, previousAlign);
}

} // namespace oldulmo
