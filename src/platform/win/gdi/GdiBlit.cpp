// Copies between device contexts: BitBlt, StretchBlt, TransparentBlt and AlphaBlend.

#include "platform/win/gdi/GdiDC.h"

#include <cstring>
#include <optional>

using ulmo::VImage;
using ulmo::VRect;
using ulmo::VRegion;

namespace {

// Works on all 32 bits, so the complementing operations also flip the alpha byte; Blit masks the
// result to 24 bits and sets alpha itself. SRCCOPY and any code not listed take the default and
// copy the source.
uint32_t CombineSource(DWORD inROP, uint32_t inSource, uint32_t inDest)
{
	switch (inROP) {
	case SRCPAINT: return inDest | inSource;
	case SRCAND: return inDest & inSource;
	case MERGEPAINT: return inDest | ~inSource;
	case SRCINVERT: return inDest ^ inSource;
	case SRCERASE: return inSource & ~inDest;
	case NOTSRCCOPY: return ~inSource;
	case NOTSRCERASE: return ~(inSource | inDest);
	default: return inSource;
	}
}

// One channel of the source over the destination at an alpha of 0 to 255.
uint32_t BlendChannel(uint32_t inSource, uint32_t inDest, uint32_t inAlpha) { return (inSource * inAlpha + inDest * (255 - inAlpha) + 127) / 255; }

// Blends the three colour bytes and leaves the top byte 0 for the caller to fill. Adding 127
// before the division rounds to nearest: source 200 over 100 at alpha 128 is (25600 + 12700 + 127)
// / 255 = 150.
uint32_t BlendPixel(uint32_t inSource, uint32_t inDest, uint32_t inAlpha)
{
	uint32_t result = 0;
	for (int shift = 0; shift < 24; shift += 8)
		result |= BlendChannel((inSource >> shift) & 0xFF, (inDest >> shift) & 0xFF, inAlpha) << shift;
	return result;
}

// The copy itself; key: the source colour (ARGB) left out; blend: AlphaBlend's.
BOOL Blit(const char* inCall, HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, DWORD inROP, std::optional<uint32_t> inKey, std::optional<BLENDFUNCTION> inBlend = std::nullopt)
{
	if (!inDest || !inSource) {
		SetLastError(kGdiErrorInvalidHandle);
		return 0;
	}
	// Logged before the image and size checks, so a call that then draws nothing still leaves its
	// line.
	if (inDest->IsLogging()) {
		if (inBlend) {
			// The blend as its four bytes packed in order, as the call passes it.
			const LONG packed = LONG(uint32_t(inBlend->BlendOp) | uint32_t(inBlend->BlendFlags) << 8 | uint32_t(inBlend->SourceConstantAlpha) << 16 | uint32_t(inBlend->AlphaFormat) << 24);
			inDest->Log(GdiCallLine(inCall, { inX, inY, inWidth, inHeight, inSourceX, inSourceY, inSourceWidth, inSourceHeight, packed }));
		} else
			inDest->Log(GdiCallLine(inCall, { inX, inY, inWidth, inHeight, inSourceX, inSourceY, inSourceWidth, inSourceHeight }));
	}
	VImage* source = inSource->GetImage();
	// An empty or negative size draws nothing and counts as success, provided the source has an
	// image. The early return also keeps the divisions by inWidth and inHeight below from dividing
	// by 0.
	if (!source || inWidth <= 0 || inHeight <= 0 || inSourceWidth <= 0 || inSourceHeight <= 0)
		return source != nullptr;
	const LONG left = inDest->DeviceX(inX), top = inDest->DeviceY(inY);
	// A one-bit source paints its 0 bits in the destination's text colour, its 1 bits in its
	// background colour.
	const bool mono = inSource->GetState().fBitmap && inSource->GetState().fBitmap->fBitsPixel == 1;
	// COLORREF keeps red in the low byte and ARGB keeps blue there, so the two swap: 0x000000FF
	// becomes 0xFFFF0000.
	const auto argb = [](COLORREF inColor) { return 0xFF000000u | ((inColor & 0xFF) << 16) | (inColor & 0xFF00) | ((inColor >> 16) & 0xFF); };
	const uint32_t zeros = argb(inDest->GetState().fTextColor), ones = argb(inDest->GetState().fBkColor);
	// Fetches the source pixel for an offset inside the destination box. False means the
	// destination pixel is to be left alone, either because the position falls outside the source
	// image or because the colour is the key. The division rounds down: a source 2 wide drawn 4
	// wide takes columns 0, 0, 1, 1. The product is 64-bit because two LONGs can overflow 32 bits.
	const auto sourcePixel = [&](LONG inDX, LONG inDY, uint32_t& outPixel) {
		const LONG sx = inSource->DeviceX(inSourceX) + LONG(int64_t(inDX) * inSourceWidth / inWidth);
		const LONG sy = inSource->DeviceY(inSourceY) + LONG(int64_t(inDY) * inSourceHeight / inHeight);
		if (sx < 0 || sy < 0 || sx >= source->GetWidth() || sy >= source->GetHeight())
			return false;
		std::memcpy(&outPixel, source->GetData() + sy * source->GetStride() + sx * 4, 4);
		// Done before the key test, so a key is compared with the text or background colour the
		// pixel turned into.
		if (mono)
			outPixel = (outPixel & 0xFFFFFF) ? ones : zeros;
		// Both sides are compared without alpha; TransparentBlt passes a key whose top byte is 0.
		return !inKey || (outPixel & 0xFFFFFF) != *inKey;
	};
	VImage* dest = inDest->GetImage();
	VRegion area = inDest->GetClipOrDevice();
	area.Intersect(VRegion(VRect { double(left), double(top), double(left + inWidth), double(top + inHeight) }));
	if (dest) {
		uint8_t* data = dest->GetData();
		for (const VRect& rect : area.GetRects())
			for (LONG y = LONG(rect.fTop); y < LONG(rect.fBottom); ++y)
				for (LONG x = LONG(rect.fLeft); x < LONG(rect.fRight); ++x) {
					uint32_t pixel, under;
					// Offsets count from the unclipped corner of the box, so clipping hides pixels
					// without shifting or rescaling the rest.
					if (!sourcePixel(x - left, y - top, pixel))
						continue;
					std::memcpy(&under, data + y * dest->GetStride() + x * 4, 4);
					uint32_t result;
					if (inBlend) {
						// With AC_SRC_ALPHA the two alphas multiply and round down: 128 and 128
						// give 64.
						const uint32_t alpha = inBlend->AlphaFormat == AC_SRC_ALPHA ? inBlend->SourceConstantAlpha * (pixel >> 24) / 255 : inBlend->SourceConstantAlpha;
						result = BlendPixel(pixel, under, alpha) | 0xFF000000u;
					} else
						result = (CombineSource(inROP, pixel, under) & 0xFFFFFF) | 0xFF000000u;
					std::memcpy(data + y * dest->GetStride() + x * 4, &result, 4);
				}
		dest->MarkDirty();
		return 1;
	}
	// A vector target: the source part scaled into the box (a key is drawn over, not left out).
	ulmo::VRefPtr<VImage> part = VImage::Create(inWidth, inHeight);
	// The call is already in the log here, even when this returns 0.
	if (!part || !inDest->GetTarget())
		return 0;
	uint8_t* data = part->GetData();
	// A blend's constant alpha makes the part translucent (premultiplied, as the image holds it).
	const uint32_t alpha = inBlend ? inBlend->SourceConstantAlpha : 255;
	for (LONG y = 0; y < inHeight; ++y)
		for (LONG x = 0; x < inWidth; ++x) {
			uint32_t pixel = 0;
			if (sourcePixel(x, y, pixel)) {
				// Blending against 0 scales the colour by alpha, which is the premultiplied form:
				// at alpha 128 a channel of 200 becomes 100. At 255 the pixel is stored as read.
				if (alpha != 255)
					pixel = BlendPixel(pixel, 0, alpha) | (alpha << 24);
				std::memcpy(data + y * part->GetStride() + x * 4, &pixel, 4);
			}
		}
	part->MarkDirty();
	inDest->Paint([&](ulmo::VGraphicContext& context) { context.DrawImage(*part, VRect { double(left), double(top), double(left + inWidth), double(top + inHeight) }); });
	return 1;
}

} // namespace

BOOL BitBlt(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, DWORD inROP)
{
	// Passing the destination size as the source size makes the scaling an identity, so pixels map
	// one to one.
	return Blit("BitBlt", inDest, inX, inY, inWidth, inHeight, inSource, inSourceX, inSourceY, inWidth, inHeight, inROP, std::nullopt);
}

BOOL StretchBlt(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, DWORD inROP)
{
	return Blit("StretchBlt", inDest, inX, inY, inWidth, inHeight, inSource, inSourceX, inSourceY, inSourceWidth, inSourceHeight, inROP, std::nullopt);
}

BOOL TransparentBlt(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, COLORREF inKey)
{
	// The key as an ARGB pixel's colour.
	const uint32_t key = ((inKey & 0xFF) << 16) | (inKey & 0xFF00) | ((inKey >> 16) & 0xFF);
	return Blit("TransparentBlt", inDest, inX, inY, inWidth, inHeight, inSource, inSourceX, inSourceY, inSourceWidth, inSourceHeight, SRCCOPY, key);
}

BOOL AlphaBlend(HDC inDest, LONG inX, LONG inY, LONG inWidth, LONG inHeight, HDC inSource, LONG inSourceX, LONG inSourceY, LONG inSourceWidth, LONG inSourceHeight, BLENDFUNCTION inBlend)
{
	// Refused before Blit is reached, so a call with another BlendOp is not logged.
	if (inBlend.BlendOp != AC_SRC_OVER) {
		SetLastError(kGdiErrorInvalidParameter);
		return 0;
	}
	return Blit("AlphaBlend", inDest, inX, inY, inWidth, inHeight, inSource, inSourceX, inSourceY, inSourceWidth, inSourceHeight, SRCCOPY, std::nullopt, inBlend);
}

LONG SetStretchBltMode(HDC inDC, LONG inMode)
{
	// Valid modes run from 1 to 4, which leaves 0 free to signal failure. A null DC is reported as
	// an invalid handle whatever the mode.
	if (!inDC || inMode < BLACKONWHITE || inMode > HALFTONE) {
		SetLastError(inDC ? kGdiErrorInvalidParameter : kGdiErrorInvalidHandle);
		return 0;
	}
	const LONG previous = inDC->GetState().fStretchMode;
	inDC->GetState().fStretchMode = inMode;
	return previous;
}

// The bitmap shares the caller's image instead of copying it, so a blit into a memory DC holding
// the bitmap writes straight into the caller's pixels. The bitmap itself is a heap object that the
// caller releases with DeleteObject.
HBITMAP CreateBitmapOverImage(VImage& inImage)
{
	auto* bitmap = new GdiBitmap;
	bitmap->fImage = ulmo::VRefPtr<VImage>(&inImage);
	return bitmap;
}
