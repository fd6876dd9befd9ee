#pragma once

// A bitmap: 32-bit premultiplied ARGB pixels in a Cairo image surface, the form every
// picture decodes to, every back buffer is and every image graphic context draws into.
// Its size is checked against the limits before any pixel is allocated.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/paint/VColor.h"

#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace ulmo {

class VString;

class VImage : public IRefCountable {
public:
	static constexpr sLONG kMaxDimension = 16384;
	static constexpr sLONG8 kMaxPixels = sLONG8(64) << 20; // 256 MB of pixels

	// Within both limits and at least one pixel each way.
	static bool FitsLimits(sLONG8 inWidth, sLONG8 inHeight);
	// A transparent image; null with VE_PICTURE_TOO_LARGE (out of the limits) or
	// VE_MEMORY_FULL thrown.
	static VRefPtr<VImage> Create(sLONG inWidth, sLONG inHeight);
	// A transparent image of the size rounded up; beyond the limits (or not a number) null
	// with VE_PICTURE_TOO_LARGE thrown.
	static VRefPtr<VImage> CreateToCover(double inWidth, double inHeight);
	// An image of one colour, its pixels written once; null with the error thrown as Create.
	static VRefPtr<VImage> CreateFilled(sLONG inWidth, sLONG inHeight, const VColor& inColor);

	sLONG GetWidth() const { return fWidth; }
	sLONG GetHeight() const { return fHeight; }
	sLONG GetStride() const;
	// Rows of premultiplied pixels (0xAARRGGBB in native order). Call MarkDirty after writing.
	uBYTE* GetData();
	const uBYTE* GetData() const;
	void MarkDirty();
	// Not premultiplied; transparent outside the image.
	VColor GetPixel(sLONG inX, sLONG inY) const;
	void Fill(const VColor& inColor);
	// A copy of the pixels; null with the error thrown.
	VRefPtr<VImage> Clone() const;
	// Written as PNG beside the path and renamed into place: a failed write leaves nothing.
	[[nodiscard]] VError WritePNGFile(const VString& inPath) const;

	cairo_surface_t* GetCairoSurface() const { return fSurface; }

private:
	VImage(cairo_surface_t* inSurface, sLONG inWidth, sLONG inHeight);
	~VImage() override;

	cairo_surface_t* const fSurface;
	const sLONG fWidth;
	const sLONG fHeight;
};

} // namespace ulmo
