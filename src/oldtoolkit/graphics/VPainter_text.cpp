// Painter text: the font realised from the attributes, the pen position, drawing at it and
// justified in rectangles, and measuring.

#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VFont.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace oldulmo {

namespace {

// Rounds toward zero: 2.7 gives 2 and -2.7 gives -2. Callers that want the nearest whole number
// add 0.5 first.
int32_t Trunc(double inValue) { return int32_t(std::trunc(inValue)); }

constexpr char16_t kEllipsis[] = u"\u2026";
constexpr char16_t kThreeDots[] = u"...";

} // namespace

// --- The font list

namespace {

// Only A to Z are folded; other letters compare by unit value, so names that differ in the case of
// an accented letter count as different fonts.
char16_t FoldCase(char16_t inUnit) { return inUnit >= u'A' && inUnit <= u'Z' ? char16_t(inUnit + 32) : inUnit; }

// The sort and both binary searches in FindFontRecord must share this ordering, or lookups would
// miss names that are in the list.
bool NameBefore(std::u16string_view inA, std::u16string_view inB)
{
	return std::lexicographical_compare(inA.begin(), inA.end(), inB.begin(), inB.end(), [](char16_t inX, char16_t inY) { return FoldCase(inX) < FoldCase(inY); });
}

// The sorted list points into the records, and so does each VFontBuffer. A deque leaves its
// elements in place on push_back, where a vector could move them and leave those pointers
// dangling; records are never removed.
struct FontList {
	std::mutex mutex;
	std::deque<VFontRecord> records; // stable addresses
	std::vector<const VFontRecord*> sorted;
	bool enumerated = false;
};

FontList& GetFontList()
{
	static FontList sList;
	return sList;
}

} // namespace

// The first call fills the list from the installed families; later calls search it and, if asked,
// add to it. The returned pointer stays valid after the lock is released. An unknown name gives
// null, or with inCreate a new record with only its face name set.
const VFontRecord* FindFontRecord(const std::u16string& inName, bool inCreate)
{
	FontList& list = GetFontList();
	std::lock_guard lock(list.mutex);
	if (!list.enumerated) {
		list.enumerated = true;
		for (const ulmo::VString& family : ulmo::VFont::GetInstalledFamilyNames()) {
			VFontRecord record;
			record.faceName = std::u16string(family.View());
			record.fullName = record.faceName;
			list.records.push_back(std::move(record));
			list.sorted.push_back(&list.records.back());
		}
		std::stable_sort(list.sorted.begin(), list.sorted.end(), [](const VFontRecord* inA, const VFontRecord* inB) { return NameBefore(inA->faceName, inB->faceName); });
	}
	const auto found = std::lower_bound(list.sorted.begin(), list.sorted.end(), inName, [](const VFontRecord* inRecord, const std::u16string& inKey) { return NameBefore(inRecord->faceName, inKey); });
	// The search stops at the first record not ordered before the name. If the name is not before
	// that record either, the two are equal apart from ASCII case: "arial" finds "Arial".
	if (found != list.sorted.end() && !NameBefore(inName, (*found)->faceName))
		return *found;
	if (!inCreate)
		return nullptr;
	VFontRecord record;
	record.faceName = inName.substr(0, 63);
	list.records.push_back(std::move(record));
	const VFontRecord* added = &list.records.back();
	list.sorted.insert(std::upper_bound(list.sorted.begin(), list.sorted.end(), added, [](const VFontRecord* inA, const VFontRecord* inB) { return NameBefore(inA->faceName, inB->faceName); }), added);
	return added;
}

// --- The font buffer

VFontBuffer::VFontBuffer(uint32_t inOwner, const VFontRecord* inRecord, int16_t inPixelSize, uint8_t inStyle)
	: ownerNumber(inOwner)
	, fontRecord(inRecord)
	, pixelSize(inPixelSize)
	, style(inStyle)
{}

// Widths are kept in pages of 256, made on first use: U+2026 is entry 0x26 of page 0x20. The
// caller must have realised part 1 of the font, as MeasureChar does; otherwise UpdateFont below
// could replace the very buffer that owns this page.
uint16_t VFontBuffer::GetCharWidth(char16_t inUnit, VPainter& ioPainter, double inFactor)
{
	std::unique_ptr<uint16_t[]>& page = fPages[inUnit >> 8];
	if (!page) {
		// A failed allocation gives 0 for this call only, while a failed measurement is stored as
		// 0 and not tried again.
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

void VPainter::MakeFontBuffer(double inFactor)
{
	const double dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 72;
	// Points become pixels, rounded to nearest: 12 points at 96 dpi give 16.5, cut to 16.
	const double size = fontSizeInPixels ? fontSize * inFactor : dpi * fontSize / 72 * inFactor + 0.5;
	fontBuffer = std::make_unique<VFontBuffer>(painterNumber, FindFontRecord(fontName, true), int16_t(size), fontStyle);
}

// Realises what is both asked for and flagged as stale: 1 is the buffer, 2 the GDI font, 4 the
// metrics. Each part needs the one below it, so 4 pulls in 2 and 2 pulls in 1. Without a DC, flag
// 2 stays set and the font is made on a later call that has one.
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
		MakeFontBuffer(inFactor);
		fontRebuildFlags &= ~1;
	}
	if ((fontRebuildFlags & 2) && (parts & 2) && hdc) {
		// A negative height asks GDI for the character height without internal leading; a positive
		// one would mean the whole cell.
		const LONG height = -Trunc(fontSizeInPixels ? fontSize : dpi * fontSize / 72 * inFactor + 0.5);
		// Escapement and orientation: the angle's whole part, in tenths of a degree.
		const std::u16string& face = fontBuffer ? fontBuffer->fontRecord->faceName : fontName;
		HFONT font = CreateFontW(height, fontStyle & 1 ? 700 : 400, fontStyle & 2, fontStyle & 4, face.c_str(), LONG(Trunc(textAngle) * 10));
		// GDI cannot delete a font while it is selected, so the old one goes only after the new
		// one is in. savedFont is left alone.
		if (HGDIOBJ displaced = SelectObject(hdc, font); displaced && displaced != savedFont)
			DeleteObject(displaced);
		fontRebuildFlags &= ~2;
	}
	if ((parts & 4) && fontBuffer && fontBuffer->ascent < 1 && hdc) {
		TEXTMETRICW metrics;
		GetTextMetricsW(hdc, &metrics);
		fontIsTrueType = metrics.tmPitchAndFamily & TMPF_TRUETYPE;
		// External leading is counted into the ascent and comes out of the leading again, so the
		// three values still add up to tmHeight. With ascent 15, descent 4 and external leading 1,
		// they are 16, 4 and -1, in all 19.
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
	// The angle is built into the GDI font, so a change makes all three parts stale; the work
	// waits for the next UpdateFont.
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
	// The pen is kept in device units, relative to the origin: x 10 with zoom 2 and scale 1.5 is
	// stored as 30. GetPenPosition divides the same factors out again.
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
	// The rounding error is carried to the next move so that fractional advances don't drift. From
	// 10, two moves of 3.4 give 13 with 0.4 left, then 17 with -0.2 left. The transformed branch
	// and the vertical direction carry nothing.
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
	// Four values per position, which PopPenPosition takes off in reverse order; the two must
	// change together. Fractions of the pen coordinates are dropped here.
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
	// TextOutW is given 0, 0 because the text is meant to start at the current position, which GDI
	// uses and advances when the alignment has TA_UPDATECP. The pen is then read back from there,
	// less the origin.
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
	// GDI measures in device pixels; the scale is divided out, but the zoom is not.
	return scaled ? float(size.cx / scaleH) : float(size.cx);
}

float VPainter::MeasureChar(char16_t inUnit, double inFactor)
{
	// Part 1 has to be settled before the buffer is used, since GetCharWidth calls UpdateFont
	// itself.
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
	// From here on the rectangle, text width and line metrics are all in device units, as the GDI
	// calls need.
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
			// An ellipsis of 4 pixels or less is replaced by three full stops, which are measured
			// anew.
			if (ellipsisWidth <= 4) {
				ellipsis = kThreeDots;
				ellipsisLength = 3;
				ellipsisWidth = Trunc(MeasureChars(ellipsis, 3, 1.0));
			}
			if (scaled)
				ellipsisWidth = Trunc(ellipsisWidth * zoomH * scaleH);
			// Keeps the characters that fit beside the ellipsis: with width 100 and an ellipsis of
			// 12, those within 88. The text then counts as filling the width, so right and centre
			// alignment both start it at the left edge.
			LONG fit = 0;
			GetTextExtentExPointW(hdc, chars, count, width - ellipsisWidth, &fit, nullptr, nullptr);
			count = fit;
			textWidth = width;
		}
		// 0 is left, one pixel in, 2 is right and anything else is centred; the vertical choice
		// works alike with top and bottom.
		const int32_t left = inHorizontal == 0 ? x + 1 + originX : inHorizontal == 2 ? x + originX + width - textWidth : x + originX + ((width - textWidth) >> 1);
		const int32_t top = inVertical == 0 ? y + originY : inVertical == 2 ? y + originY + height - lineHeight : y + originY + ((height - lineHeight) >> 1);
		// The current position is set on the baseline, and the ellipsis follows the text because
		// the first TextOutW moves that position on.
		MoveToEx(hdc, left, top + ascent, nullptr);
		TextOutW(hdc, 0, 0, chars, count);
		if (ellipsis)
			TextOutW(hdc, 0, 0, ellipsis, ellipsisLength);
		return;
	}
	// Several lines, each broken after the last space that lets it fit.
	const UINT align = TA_BASELINE | (inHorizontal == 0 ? TA_LEFT : inHorizontal == 2 ? TA_RIGHT : TA_CENTER);
	// This alignment has no TA_UPDATECP, so ExtTextOutW uses the coordinates it is given: the left
	// edge, right edge or middle of each line.
	const int32_t anchorX = inHorizontal == 0 ? originX + x : inHorizontal == 2 ? originX + x + width : originX + x + (width >> 1);
	const UINT previousAlign = ::SetTextAlign(hdc, align);
	int32_t blockHeight = lineHeight;
	// The line count is an estimate from the total width: 250 in a width of 100 gives 3 lines. It
	// only places the block; the loop below decides the real breaks.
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
		// The remaining width is reckoned by subtraction, not measured again: 250 less a line of
		// 92 leaves 158. Extents include the trailing space. If no space lets a line fit, all the
		// remaining text is drawn as one clipped line and the loop ends.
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

// --- Formatted text in a box

std::vector<RECT> VPainter::GetRotatedLineRects(const RECT& inBox, const std::vector<std::u16string>& inLines, int16_t inHorizontal, int16_t inVertical)
{
	// The metrics come from the font selected in the DC, so the caller must have realised it
	// first, as DrawTextBox does.
	TEXTMETRICW metrics;
	GetTextMetricsW(hdc, &metrics);
	const LONG s = metrics.tmHeight, d = metrics.tmDescent;
	const LONG n = LONG(inLines.size()), total = s * n;
	LONG L = inBox.left, T = inBox.top, R = inBox.right, B = inBox.bottom;
	const LONG W = R - L, H = B - T;
	if (IsTextRotated180()) {
		L += W;
		R += W;
		T = T - 1 + d + s;
		B = B - 1 + d + s;
		if (inVertical == 1)
			T += (B - total - T) / 2;
		else if (inVertical == 2)
			T = B - total;
	} else {
		// At 90 degrees text runs upward, so it starts from the bottom edge. The extra line height
		// added here is taken back by the first line's offset of -s.
		if (IsTextRotated90()) {
			R += s;
			L = R - W;
			T += H;
		}
		if (inHorizontal == 1)
			L += (W - total) / 2;
		else if (inHorizontal == 2)
			L += W - total;
	}
	std::vector<RECT> rects;
	for (LONG i = 0; i < n; ++i) {
		// MeasureChars divided the scale out; multiplying it back gives device pixels, like the
		// box.
		LONG w = LONG(MeasureChars(inLines[size_t(i)].data(), int32_t(inLines[size_t(i)].size()), 1.0));
		if (scaled)
			w = LONG(w * scaleH);
		RECT rect;
		if (IsTextRotated180()) {
			rect = { L, T + (n - 1 - i) * s, R, T + (n - i) * s };
			const LONG shift = inHorizontal == 0 ? -(W - w) : inHorizontal == 1 ? -((W - w) / 2) : 0;
			rect.left += shift;
			rect.right += shift;
		} else {
			// Each line is a column one line height apart. For three lines of 16 the offsets are
			// 48, 32, 16 at minus 90 degrees, so the first is rightmost, and -16, 0, 16 otherwise.
			const LONG o = IsTextRotatedMinus90() ? (n - i) * s : (i - 1) * s;
			rect = { L + o, T, R + o, T + s };
			// Shifts along the direction of the text. With height 100 and line width 40, the start
			// moves by -60, -30 or 0 from the bottom at 90 degrees, and by 0, 30 or 60 from the
			// top at minus 90.
			LONG shift = 0;
			if (inVertical == 0)
				shift = IsTextRotated90() ? -(H - w) : 0;
			else if (inVertical == 1)
				shift = IsTextRotated90() ? -((H - w) / 2) : (H - w) / 2;
			else if (inVertical == 2)
				shift = IsTextRotatedMinus90() ? H - w : 0;
			rect.top += shift;
			rect.bottom += shift;
		}
		rects.push_back(rect);
	}
	return rects;
}

void VPainter::DrawTextBox(const std::u16string& inText, int16_t inHorizontal, int16_t inVertical, const VShape& inShape, bool inWrap)
{
	if (!hdc)
		return;
	UpdateFont(7, 1.0);
	SelectTextFont(1.0);
	const double fh = IsTransformed() ? zoomH * scaleH : 1, fv = IsTransformed() ? zoomV * scaleV : 1;
	RECT box;
	// The box is inset by one unit on each side: x 10 and width 100, unscaled with origin 0, give
	// 11 to 109.
	box.left = LONG(std::ceil((inShape.x + 1) * fh)) + originX;
	box.top = LONG(std::ceil(inShape.y * fv)) + originY;
	box.right = LONG(std::ceil((inShape.width - 2) * fh)) + box.left;
	box.bottom = LONG(std::ceil(inShape.height * fv)) + box.top;
	UINT format = DT_EDITCONTROL | DT_NOPREFIX;
	if (inHorizontal == 1)
		format |= DT_CENTER;
	else if (inHorizontal == 2)
		format |= DT_RIGHT;
	if (inWrap)
		format |= DT_WORDBREAK;
	// DrawTextExW requires these alignment flags; the previous ones are put back at the end.
	const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
	// The clip: the box (and the DC's own clip), given back after.
	HRGN saved = CreateRectRgn(0, 0, 0, 0);
	const bool hadClip = GetClipRgn(hdc, saved) == 1;
	if (!IsTextRotated() || inWrap) {
		RECT moved = box;
		// GDI's own vertical alignment works only for single lines, so the text is measured with
		// DT_CALCRECT, which draws nothing, and the rectangle is moved instead.
		if (inVertical == 1 || inVertical == 2) {
			RECT measured = box;
			DrawTextExW(hdc, inText.data(), LONG(inText.size()), &measured, format | DT_CALCRECT, nullptr);
			const LONG textHeight = measured.bottom - measured.top;
			moved.top = inVertical == 1 ? moved.top + (box.bottom - box.top - textHeight) / 2 : box.bottom - textHeight;
		}
		// Text taller than the box can start above it, for example 10 above when 60 is centred in
		// 40; the larger top keeps the clip inside the box.
		IntersectClipRect(hdc, box.left, std::max(box.top, moved.top), box.right, box.bottom);
		DrawTextExW(hdc, inText.data(), LONG(inText.size()), &moved, format, nullptr);
	} else {
		std::vector<std::u16string> lines;
		size_t start = 0;
		// Running one step past the last character adds the final line, so empty text gives one
		// empty line and a closing return adds another.
		for (size_t i = 0; i <= inText.size(); ++i)
			if (i == inText.size() || inText[i] == u'\r') {
				lines.push_back(inText.substr(start, i - start));
				start = i + 1;
			}
		const std::vector<RECT> rects = GetRotatedLineRects(box, lines, inHorizontal, inVertical);
		IntersectClipRect(hdc, box.left, box.top, box.right, box.bottom);
		for (size_t i = 0; i < lines.size(); ++i) {
			RECT rect = rects[i];
			// The rectangles place the start of each line, not the area its turned glyphs cover,
			// so DrawTextExW must not clip to them; the clip region set above does that.
			DrawTextExW(hdc, lines[i].data(), LONG(lines[i].size()), &rect, format | DT_NOCLIP, nullptr);
		}
	}
	SelectClipRgn(hdc, hadClip ? saved : nullptr);
	DeleteObject(saved);
	SetTextAlign(hdc, align);
}

} // namespace oldulmo
