// Painter attributes: setters that store and mark, the standard patterns, the making of
// pens and brushes, their selection and restoration, drawing modes and looks.

#include "oldtoolkit/graphics/VPainter.h"

#include <cmath>

namespace oldulmo {

namespace {

// Setters store attribute values and mostly just flag what has gone stale, so several changes in a
// row cost one rebuild. The Select methods then remake a stale pen or brush, select it, push the
// object it displaced on a restore stack and put the DC into the matching drawing mode. The
// Restore methods pop those stacks. Since null pens, null brushes and the back brush share
// objectRestoreStack, restores must mirror the selections in reverse order. realisedMode remembers
// the mode last applied to the DC, and kModeNone there forces the next SetDrawingMode to apply its
// state again.
constexpr VPattern kSolid { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };


bool AllRows(const VPattern& inPattern, uint8_t inRow)
{
	for (uint8_t row : inPattern)
		if (row != inRow)
			return false;
	return true;
}

// Rows of a four-row period repeated once, among the given ones.
bool RepeatsAnyOf(const VPattern& inPattern, std::initializer_list<std::array<uint8_t, 4>> inPeriods)
{
	for (const auto& period : inPeriods) {
		bool same = true;
		// Row i is held against period row i % 4, so row 5 must equal row 1. The loop stops at the
		// first mismatch.
		for (size_t i = 0; i < 8 && same; ++i)
			same = inPattern[i] == period[i % 4];
		if (same)
			return true;
	}
	return false;
}

bool RowsAre(const VPattern& inPattern, const VPattern& inRows) { return inPattern == inRows; }

// A one-bit 8 x 8 bitmap of the rows (each padded to 16 bits).
HBITMAP PatternBitmap(const VPattern& inRows)
{
	// CreateBitmap reads scan lines aligned to 16 bits, so row i goes to byte 2 * i and the odd
	// bytes stay zero as padding.
	uint8_t bits[16] = {};
	for (size_t i = 0; i < 8; ++i)
		bits[i * 2] = inRows[i];
	return CreateBitmap(8, 8, 1, 1, bits);
}

} // namespace

// A code outside 0 to 12 leaves ioPattern as it was, so a setter given one keeps its previous
// pattern.
void GetStandardPattern(int32_t inCode, VPattern& ioPattern)
{
	static constexpr VPattern kPatterns[] = {
		{ 0, 0, 0, 0, 0, 0, 0, 0 },
		{ 0, 0, 0, 0, 0, 0, 0, 0 },
		{ 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88 },
		{ 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA },
		{ 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77 },
		kSolid,
		kSolid,
		{ 0, 0, 0, 0xFF, 0, 0, 0, 0xFF },
		{ 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88 },
		{ 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88, 0xFF },
		{ 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10 },
		{ 0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08 },
		{ 0x10, 0x28, 0x44, 0x82, 0x01, 0x82, 0x44, 0x28 },
	};
	if (inCode >= 0 && inCode <= 12)
		ioPattern = kPatterns[inCode];
}

// --- Setters

uint32_t VPainter::StoredColor(uint32_t inColor) const
{
	// The screen has no palette, so no colour takes the palette-relative flag.
	return inColor & 0xFFFFFF;
}

void VPainter::SetPenSize(double inSize)
{
	penSize = inSize;
	penDirty = true;
}

void VPainter::SetPenPattern(int32_t inCode)
{
	GetStandardPattern(inCode, penPattern);
	penDirty = true;
}

void VPainter::SetPenPatternBits(const VPattern& inBits)
{
	penPattern = inBits;
	penDirty = true;
}

void VPainter::SetPenColor(uint32_t inColor)
{
	penColor = StoredColor(inColor);
	penDirty = true;
}

// The colour is looked up now and stored as a value: a later SetLook does not change it.
void VPainter::SetLookPenColor(int32_t inIndex)
{
	penColor = lookHandler->GetColor(inIndex);
	penDirty = true;
}

int16_t VPainter::SetPenMode(int16_t inMode)
{
	const int16_t previous = penMode;
	penMode = inMode;
	// The raster operation is part of the DC's state, not of the pen, so no pen is remade.
	// Forgetting the realised mode keeps SetDrawingMode from returning early with the old
	// operation still set.
	realisedMode = kModeNone;
	return previous;
}

void VPainter::SetPenStyle(uint8_t inStyle)
{
	penStyle = inStyle;
	penDirty = true;
}

void VPainter::SetFillPattern(int32_t inCode)
{
	GetStandardPattern(inCode, fillPattern);
	fillBrushDirty = true;
}

void VPainter::SetFillPatternBits(const VPattern& inBits)
{
	fillPattern = inBits;
	fillBrushDirty = true;
}

void VPainter::SetFillColor(uint32_t inColor)
{
	fillColor = StoredColor(inColor);
	fillBrushDirty = true;
}

void VPainter::SetLookFillColor(int32_t inIndex)
{
	fillColor = lookHandler->GetColor(inIndex);
	fillBrushDirty = true;
}

void VPainter::SetBackColor(uint32_t inColor)
{
	backColor = StoredColor(inColor);
	penDirty = fillBrushDirty = backBrushDirty = true;
}

void VPainter::SetLookBackColor(int32_t inIndex)
{
	backColor = lookHandler->GetColor(inIndex);
	penDirty = fillBrushDirty = backBrushDirty = true;
}

void VPainter::SetTextColor(uint32_t inColor)
{
	textColor = StoredColor(inColor);
	realisedMode = kModeNone;
}

void VPainter::SetLookTextColor(int32_t inIndex)
{
	textColor = lookHandler->GetColor(inIndex);
	realisedMode = kModeNone;
}

int16_t VPainter::SetTextMode(int16_t inMode)
{
	const int16_t previous = textMode;
	textMode = inMode;
	return previous;
}

int16_t VPainter::SetFontName(const std::u16string& inName)
{
	// The result is 0 when the name is already the current one, otherwise the rebuild flags just
	// stored.
	if (inName == fontName)
		return 0;
	fontName = inName.substr(0, 80);
	fontRebuildFlags = 7;
	return 7;
}

void VPainter::SetFontSize(double inSize, bool inInPixels)
{
	if (inSize == fontSize && inInPixels == fontSizeInPixels)
		return;
	fontSize = inSize;
	fontSizeInPixels = inInPixels;
	fontRebuildFlags = 7;
}

void VPainter::SetFontStyle(uint8_t inStyle)
{
	if (inStyle == fontStyle)
		return;
	fontStyle = inStyle;
	fontRebuildFlags = 7;
}

// Going through SetFontStyle means that setting a bit already set, or clearing one already clear,
// causes no font rebuild.
void VPainter::SetFontStyleBit(uint8_t inBit, bool inOn) { SetFontStyle(inOn ? uint8_t(fontStyle | inBit) : uint8_t(fontStyle & ~inBit)); }

void VPainter::SetLookFont(int32_t inKind)
{
	VLookFont font;
	if (!lookHandler->GetFont(inKind, font))
		font = { u"MS Sans Serif", 8, false, false };
	SetFontName(font.face);
	SetFontSize(font.size, false);
	SetFontPlain();
	SetFontBold(font.bold);
	SetFontItalic(font.italic);
}

int16_t VPainter::SetLook(int16_t inKind)
{
	const int16_t previous = lookKind;
	if (inKind < -1)
		return previous;
	int16_t kind = inKind;
	// Kinds are folded before they are stored: SetLook(5) stores 4, and the next call returns 4 as
	// the previous kind. Kinds 0, 6 and above pass through unchanged.
	if (kind == -1 || kind == 2 || kind == 3)
		kind = 6;
	else if (kind == 1 || kind == 4 || kind == 5)
		kind = 4;
	if (kind != lookKind) {
		lookKind = kind;
		// Kind 0 and kinds above 7 have no handler of their own: they take kind 6's.
		lookHandler = &GetLookHandler(kind);
	}
	return previous;
}

void VPainter::ResetAttributes()
{
	if (!hdc)
		return;
	SetLookBackColor(0);
	SetLookFillColor(10);
	SetLookPenColor(10);
	SetLookTextColor(10);
	// Pattern code 6 is solid, pen mode 0 copies, and text mode 1 draws text on a transparent
	// background.
	SetFillPattern(6);
	SetPenPattern(6);
	SetPenSize(1.0);
	SetPenMode(0);
	SetLookFont(5);
	SetTextMode(1);
}

// --- Making pens and brushes

HBRUSH VPainter::MakePatternBrush(const VPattern& inPattern, uint32_t inColor) const
{
	// Patterns with a direct GDI equivalent are tried first; whatever matches none of them ends as
	// a bitmap brush. The caller owns the result, which may be a stock object, and deleting one of
	// those does nothing.
	if (AllRows(inPattern, 0xFF))
		return CreateSolidBrush(inColor);
	if (AllRows(inPattern, 0))
		return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
	// One column in four is set, at any of the four offsets: 0x88 is 10001000, and 0x44 is the
	// same shifted by one.
	if (AllRows(inPattern, 0x88) || AllRows(inPattern, 0x44) || AllRows(inPattern, 0x22) || AllRows(inPattern, 0x11))
		return CreateHatchBrush(HS_VERTICAL, inColor);
	if (RepeatsAnyOf(inPattern, { { 0xFF, 0, 0, 0 }, { 0, 0xFF, 0, 0 }, { 0, 0, 0xFF, 0 }, { 0, 0, 0, 0xFF } }))
		return CreateHatchBrush(HS_HORIZONTAL, inColor);
	if (RowsAre(inPattern, { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 }))
		return CreateHatchBrush(HS_FDIAGONAL, inColor);
	if (RowsAre(inPattern, { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 }))
		return CreateHatchBrush(HS_BDIAGONAL, inColor);
	if (RowsAre(inPattern, { 0x01, 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82 }))
		return CreateHatchBrush(HS_DIAGCROSS, inColor);
	if (RepeatsAnyOf(inPattern, { { 0xFF, 0x88, 0x88, 0x88 }, { 0x88, 0xFF, 0x88, 0x88 }, { 0x88, 0x88, 0xFF, 0x88 }, { 0x88, 0x88, 0x88, 0xFF } }))
		return CreateHatchBrush(HS_CROSS, inColor);
	// The share of set bits picks the grey: 0x22 has 2 of 8 (light), 0x55 has 4 (middle), 0xDD has
	// 6 (dark). inColor plays no part in these stock brushes.
	if (scaled) {
		// Dithered bitmaps do not scale: the greys become stock brushes.
		if (RepeatsAnyOf(inPattern, { { 0x22, 0x88, 0x22, 0x88 }, { 0x88, 0x22, 0x88, 0x22 } }))
			return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
		if (RepeatsAnyOf(inPattern, { { 0x55, 0xAA, 0x55, 0xAA }, { 0xAA, 0x55, 0xAA, 0x55 } }))
			return static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
		if (RepeatsAnyOf(inPattern, { { 0xDD, 0x77, 0xDD, 0x77 }, { 0x77, 0xDD, 0x77, 0xDD } }))
			return static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
	}
	// The bitmap's 0 bits (the pattern's set bits) paint in the DC's text colour.
	VPattern inverted;
	// A row of 0x22 becomes 0xDD. inColor is not held in this brush, so the DC's text colour must
	// be right when it paints; SelectFillBrush and SetDrawingMode see to that.
	for (size_t i = 0; i < 8; ++i)
		inverted[i] = uint8_t(~inPattern[i]);
	HBITMAP bitmap = PatternBitmap(inverted);
	if (!bitmap)
		return nullptr;
	HBRUSH brush = CreatePatternBrush(bitmap);
	DeleteObject(bitmap);
	return brush;
}

// Builds a pen that the caller owns, or returns null on failure. It also sets penPointByPoint, and
// so changes the painter even when no pen results.
HPEN VPainter::MakePen()
{
	LOGBRUSH description { BS_SOLID, penColor, 0 };
	HBITMAP bitmap = nullptr;
	penPointByPoint = false;
	if (AllRows(penPattern, 0)) {
		description.lbStyle = BS_NULL;
	} else if (!AllRows(penPattern, 0xFF)) {
		// On these two system kinds the pen stays solid, and penPointByPoint records that the
		// pattern was not built into it.
		if (kPainterSystemKind == 3 || kPainterSystemKind == 5) {
			penPointByPoint = true;
		} else {
			bitmap = PatternBitmap(penPattern);
			description.lbStyle = BS_PATTERN;
			description.lbHatch = reinterpret_cast<uintptr_t>(bitmap);
		}
	}
	const DWORD caps = penSize >= 2.0 ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
	// The size loses its fraction before scaling, and the product is truncated again. With size
	// 2.7, both zooms 2 and both scales 1, the width is 2 * 2 * 1 = 4, not 5. A size below 1 gives
	// width 0.
	const DWORD width = DWORD(std::trunc(double(int32_t(penSize)) * ((zoomH + zoomV) / 2) * ((scaleH + scaleV) / 2)));
	HPEN made = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER | caps, width, &description, 0, nullptr);
	if (bitmap)
		DeleteObject(bitmap);
	// When the DC is already in frame mode, SelectPen's later SetDrawingMode returns at once, so
	// the new colour has to be set here.
	if (made && realisedMode == kModeFrame)
		::SetTextColor(hdc, penColor);
	return made;
}

// --- Selecting and restoring

void VPainter::SetDrawingMode(int16_t inMode)
{
	if (inMode == realisedMode)
		return;
	realisedMode = inMode;
	if (!hdc)
		return;
	switch (inMode) {
	case kModeFrame:
	case kModeFill:
		// Mode 2 undoes itself: drawing the same shape twice with R2_NOTXORPEN brings back the
		// original pixels. A mode not listed leaves the DC's current raster operation in place.
		switch (penMode) {
		case 0: ::SetROP2(hdc, R2_COPYPEN); break;
		case 1:
		case 8: ::SetROP2(hdc, R2_MASKPEN); break;
		case 2: ::SetROP2(hdc, R2_NOTXORPEN); break;
		default: break;
		}
		::SetBkMode(hdc, OPAQUE);
		::SetBkColor(hdc, backColor);
		::SetTextColor(hdc, inMode == kModeFrame ? penColor : fillColor);
		break;
	// Erasing ignores penMode, so the background is painted over even while the pen is set to mask
	// or invert.
	case kModeErase:
		::SetROP2(hdc, R2_COPYPEN);
		::SetBkMode(hdc, OPAQUE);
		break;
	case kModeText:
		::SetROP2(hdc, R2_COPYPEN);
		if (textMode == 0)
			::SetBkMode(hdc, OPAQUE);
		else if (textMode == 1 || textMode == 8)
			::SetBkMode(hdc, TRANSPARENT);
		::SetBkColor(hdc, backColor);
		::SetTextColor(hdc, textColor);
		break;
	default: break;
	}
}

void VPainter::SelectPen(bool inWithNullBrush)
{
	if (penDirty) {
		// The old pen is deleted once its replacement exists, and stays in use if making one
		// fails. GDI does not delete a pen still selected in a DC, so earlier selections should be
		// restored before a changed pen is selected.
		if (HPEN made = MakePen()) {
			if (pen)
				DeleteObject(pen);
			pen = made;
		}
		penDirty = false;
	}
	// A null entry is pushed when there is no pen, so that RestorePen still has one entry to pop.
	penRestoreStack.push_back(pen ? SelectObject(hdc, pen) : nullptr);
	SetDrawingMode(kModeFrame);
	// With the null brush selected, closed shapes are outlined without being filled.
	if (inWithNullBrush)
		objectRestoreStack.push_back(SelectObject(hdc, GetStockObject(NULL_BRUSH)));
}

namespace {

// Reselects the object a selection displaced (none when it displaced nothing).
void PopSelection(HDC inDC, std::vector<HGDIOBJ>& ioStack)
{
	if (ioStack.empty())
		return;
	if (HGDIOBJ previous = ioStack.back())
		SelectObject(inDC, previous);
	ioStack.pop_back();
}

} // namespace

// The flag must equal the one given to SelectPen; otherwise a null-brush entry is left behind, or
// another selection's entry is popped.
void VPainter::RestorePen(bool inWithNullBrush)
{
	PopSelection(hdc, penRestoreStack);
	if (inWithNullBrush)
		PopSelection(hdc, objectRestoreStack);
}

void VPainter::SelectFillBrush(bool inWithNullPen)
{
	if (fillBrushDirty) {
		if (HBRUSH made = MakePatternBrush(fillPattern, fillColor)) {
			if (fillBrush)
				DeleteObject(fillBrush);
			fillBrush = made;
			// A bitmap brush takes its colour from the DC, and SetDrawingMode skips a DC already
			// in fill mode, so a changed fill colour is passed on here.
			if (realisedMode == kModeFill)
				::SetTextColor(hdc, fillColor);
		}
		fillBrushDirty = false;
	}
	brushRestoreStack.push_back(fillBrush ? SelectObject(hdc, fillBrush) : nullptr);
	SetDrawingMode(kModeFill);
	if (inWithNullPen)
		objectRestoreStack.push_back(SelectObject(hdc, GetStockObject(NULL_PEN)));
}

void VPainter::RestoreFillBrush(bool inWithNullPen)
{
	PopSelection(hdc, brushRestoreStack);
	if (inWithNullPen)
		PopSelection(hdc, objectRestoreStack);
}

void VPainter::SelectBackBrush()
{
	if (backBrushDirty) {
		if (backBrush)
			DeleteObject(backBrush);
		backBrush = CreateSolidBrush(backColor);
		backBrushDirty = false;
	}
	SetDrawingMode(kModeErase);
	// The pen goes on the stack first and the brush above it. Two entries are pushed even without
	// a back brush, because RestoreBackBrush pops two.
	objectRestoreStack.push_back(SelectObject(hdc, GetStockObject(NULL_PEN)));
	objectRestoreStack.push_back(backBrush ? SelectObject(hdc, backBrush) : nullptr);
}

void VPainter::RestoreBackBrush()
{
	// The first pop puts back the brush, the second the pen.
	PopSelection(hdc, objectRestoreStack);
	PopSelection(hdc, objectRestoreStack);
}

} // namespace oldulmo
