// Painter image copies: rectangles copied to other painters with a raster operation or blended
// with a constant alpha, copies with white left out, and blended highlights.

#include "oldtoolkit/graphics/VPainter.h"

namespace oldulmo {

namespace {

// The raster operation of a copy mode; 0 for modes that have none.
DWORD CopyOperation(int32_t inMode)
{
	// Modes 6 and 8 have no operation and come out as 0, as does the blend mode, which
	// CopyToPainter tests for separately.
	switch (inMode) {
	case 0: return SRCCOPY;
	case 1: return SRCPAINT;
	case 2: return SRCINVERT;
	case 3: return SRCERASE;
	case 4: return NOTSRCCOPY;
	case 5: return MERGEPAINT;
	case 7: return NOTSRCERASE;
	case 9: return SRCAND;
	default: return 0;
	}
}

constexpr int32_t kBlendMode = 10;

} // namespace

void VPainter::CopyToPainter(const VShape& inSource, VPainter& ioDestination, const VShape& inTarget, int32_t inMode)
{
	const DWORD operation = CopyOperation(inMode);
	if (!operation && inMode != kBlendMode)
		return;
	HDC target = ioDestination.GetDC();
	if (!target || !hdc)
		return;
	// Each side adds its own painter's origin; neither positions nor sizes are zoomed or scaled.
	const int32_t sx = inSource.x + originX, sy = inSource.y + originY;
	const int32_t tx = inTarget.x + ioDestination.originX, ty = inTarget.y + ioDestination.originY;
	// GDI uses these two colours when it converts between monochrome and colour bitmaps, so they
	// are set on the target for the copy and put back at the end.
	const COLORREF back = ::SetBkColor(target, bitmapBackColor);
	const COLORREF text = ::SetTextColor(target, bitmapForeColor);
	// Batched GDI drawing is finished before the pixels are copied.
	GdiFlush();
	if (inMode == kBlendMode) {
		// The four blend bytes travel in one number with the alpha in bits 16 to 23: an alpha of
		// 128 gives 0x00800000, which BlendCopy takes apart again.
		BlendCopy(target, tx, ty, inTarget.width, inTarget.height, hdc, sx, sy, inSource.width, inSource.height, uint32_t(AC_SRC_OVER) | uint32_t(blendAlpha) << 16);
	} else if (inSource.width == inTarget.width && inSource.height == inTarget.height) {
		BitBlt(target, tx, ty, inTarget.width, inTarget.height, hdc, sx, sy, operation);
	} else {
		// COLORONCOLOR drops surplus rows and columns instead of merging them, which would mix
		// colours. The target's former mode is put back after the copy.
		const LONG mode = SetStretchBltMode(target, COLORONCOLOR);
		StretchBlt(target, tx, ty, inTarget.width, inTarget.height, hdc, sx, sy, inSource.width, inSource.height, operation);
		SetStretchBltMode(target, mode);
	}
	GdiFlush();
	::SetBkColor(target, back);
	::SetTextColor(target, text);
}

int32_t VPainter::TransparentCopy(HDC inDestination, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, HDC inSource, int32_t inSourceX, int32_t inSourceY)
{
	// Pure white is the colour left out. Source and target share one size, so nothing is
	// stretched.
	TransparentBlt(inDestination, inX, inY, inWidth, inHeight, inSource, inSourceX, inSourceY, inWidth, inHeight, RGB(255, 255, 255));
	return 1;
}

int32_t VPainter::BlendCopy(HDC inDestination, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, HDC inSource, int32_t inSourceX, int32_t inSourceY, int32_t inSourceWidth, int32_t inSourceHeight, uint32_t inBlend)
{
	BLENDFUNCTION blend;
	blend.BlendOp = BYTE(inBlend);
	blend.BlendFlags = BYTE(inBlend >> 8);
	blend.SourceConstantAlpha = BYTE(inBlend >> 16);
	// A zero format byte, as CopyToPainter passes, means that the constant alpha alone decides the
	// blend and alpha in the pixels is ignored.
	blend.AlphaFormat = BYTE(inBlend >> 24);
	AlphaBlend(inDestination, inX, inY, inWidth, inHeight, inSource, inSourceX, inSourceY, inSourceWidth, inSourceHeight, blend);
	return 1;
}

void VPainter::HiliteRectBlended(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, int32_t inAlpha, int32_t inLookColor)
{
	if (inWidth <= 0 || inHeight <= 0)
		return;
	const VRect source(0, 0, inWidth, inHeight);
	VOffscreenPainter colour(inWidth, inHeight);
	colour.SetLook(lookKind);
	colour.SetLookFillColor(inLookColor);
	// Clamped before the narrowing, which would otherwise turn 300 into 44.
	colour.SetBlendAlpha(uint8_t(inAlpha < 0 ? 0 : inAlpha > 255 ? 255 : inAlpha));
	colour.FillShapeRect(source);
	// The colour is painted opaque off screen and blended on the way here. CopyToPainter adds this
	// painter's origin, so the position is passed without it.
	colour.CopyToPainter(source, *this, VRect(inX, inY, inWidth, inHeight), kBlendMode);
}

} // namespace oldulmo
