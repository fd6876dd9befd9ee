/*
 * Pixel memory is obtained, filled, read and written out as PNG here. Create lets Cairo allocate
 * it, while CreateFilled allocates for itself when the colour needs no rounding; both hand the
 * surface to a VImage, whose destructor gives it back. Direct access goes through GetData, which
 * first flushes Cairo's pending drawing, and a write must end with MarkDirty so that Cairo notices
 * the new pixels.
 */
#include "platform/paint/VImage.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VFile.h"
#include "platform/paint/VPaintPNG.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace ulmo {

bool VImage::FitsLimits(sLONG8 inWidth, sLONG8 inHeight)
{
	// The sides are checked before the product, which therefore cannot overflow. Both limits
	// count: 8192 by 8192 is exactly kMaxPixels and fits, while 16384 by 16384 passes the side
	// check but has four times too many pixels.
	return inWidth > 0 && inHeight > 0 && inWidth <= kMaxDimension && inHeight <= kMaxDimension && inWidth * inHeight <= kMaxPixels;
}

VRefPtr<VImage> VImage::CreateToCover(double inWidth, double inHeight)
{
	// Written as a negation so that NaN, which fails every comparison, is refused too, before the
	// cast to an integer. 10.2 by 4 becomes 11 by 4; zero is left for Create to refuse.
	if (!(inWidth <= kMaxDimension && inHeight <= kMaxDimension)) {
		vThrowError(VE_PICTURE_TOO_LARGE);
		return nullptr;
	}
	return Create(sLONG(std::ceil(inWidth)), sLONG(std::ceil(inHeight)));
}

VRefPtr<VImage> VImage::Create(sLONG inWidth, sLONG inHeight)
{
	if (!FitsLimits(inWidth, inHeight)) {
		vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(inWidth) + "x" + std::to_string(inHeight)));
		return nullptr;
	}
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight);
	// Cairo reports failure through the surface's status, not by a null pointer, and the error
	// surface is destroyed like any other.
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		vThrowError(VE_MEMORY_FULL);
		return nullptr;
	}
	return VRefPtr<VImage>(new VImage(surface, inWidth, inHeight), false);
}

namespace {

// Cairo tells user data apart by the key's address, so its content does not matter.
const cairo_user_data_key_t kOwnPixelsKey{};

void FreePixels(void* inData) { std::free(inData); }

// An opaque or transparent colour as a pixel Cairo would paint; false for one in between,
// whose rounding is Cairo's own.
bool PlainPixel(const VColor& inColor, uint32_t& outPixel)
{
	if (inColor.fAlpha == 0) {
		outPixel = 0;
		return true;
	}
	if (inColor.fAlpha != 255)
		return false;
	// Full alpha makes premultiplied and plain components equal, so they are packed unchanged:
	// opaque red is 0xFFFF0000.
	outPixel = 0xFF000000u | (uint32_t(inColor.fRed) << 16) | (uint32_t(inColor.fGreen) << 8) | uint32_t(inColor.fBlue);
	return true;
}

// The first row pixel by pixel, the others copied from it.
void FillRows(uBYTE* ioData, sLONG inWidth, sLONG inHeight, sLONG inStride, uint32_t inPixel)
{
	if (inHeight <= 0)
		return;
	std::fill_n(reinterpret_cast<uint32_t*>(ioData), size_t(inWidth), inPixel);
	const size_t rowBytes = size_t(inWidth) * 4;
	for (sLONG y = 1; y < inHeight; ++y)
		std::memcpy(ioData + size_t(y) * size_t(inStride), ioData, rowBytes);
}

} // namespace

VRefPtr<VImage> VImage::CreateFilled(sLONG inWidth, sLONG inHeight, const VColor& inColor)
{
	uint32_t pixel = 0;
	// A colour in between needs Cairo's rounding, and a size out of the limits gets its error
	// thrown by Create. Past this test the size is valid, so the allocation below cannot be asked
	// for a negative count.
	if (!PlainPixel(inColor, pixel) || !FitsLimits(inWidth, inHeight)) {
		VRefPtr<VImage> image = Create(inWidth, inHeight);
		if (image)
			image->Fill(inColor);
		return image;
	}
	// The pixels are written once, with the colour: no clearing before.
	const sLONG stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, inWidth);
	auto* data = static_cast<uBYTE*>(std::malloc(size_t(stride) * size_t(inHeight)));
	if (!data) {
		vThrowError(VE_MEMORY_FULL);
		return nullptr;
	}
	FillRows(data, inWidth, inHeight, stride, pixel);
	cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, inWidth, inHeight, stride);
	// Once attached, the pixels are freed by Cairo together with the surface. If either step fails
	// they still belong to this method and are freed by hand, after the surface that points at
	// them.
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_set_user_data(surface, &kOwnPixelsKey, data, FreePixels) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		std::free(data);
		vThrowError(VE_MEMORY_FULL);
		return nullptr;
	}
	return VRefPtr<VImage>(new VImage(surface, inWidth, inHeight), false);
}

VImage::VImage(cairo_surface_t* inSurface, sLONG inWidth, sLONG inHeight)
	: fSurface(inSurface)
	, fWidth(inWidth)
	, fHeight(inHeight)
{}

VImage::~VImage() { cairo_surface_destroy(fSurface); }

sLONG VImage::GetStride() const { return cairo_image_surface_get_stride(fSurface); }

uBYTE* VImage::GetData()
{
	cairo_surface_flush(fSurface);
	return cairo_image_surface_get_data(fSurface);
}

const uBYTE* VImage::GetData() const
{
	cairo_surface_flush(fSurface);
	return cairo_image_surface_get_data(fSurface);
}

void VImage::MarkDirty() { cairo_surface_mark_dirty(fSurface); }

VColor VImage::GetPixel(sLONG inX, sLONG inY) const
{
	if (inX < 0 || inY < 0 || inX >= fWidth || inY >= fHeight)
		return kTransparentColor;
	uint32_t pixel;
	std::memcpy(&pixel, GetData() + size_t(inY) * size_t(GetStride()) + size_t(inX) * 4, 4);
	uint32_t alpha = pixel >> 24;
	// Leaves before the division by alpha below.
	if (alpha == 0)
		return kTransparentColor;
	// Divides the alpha back out, rounded to nearest: a stored 64 under alpha 128 gives (64 * 255
	// + 64) / 128 = 128.
	auto channel = [&](int inShift) { return uint8_t((((pixel >> inShift) & 0xFF) * 255 + alpha / 2) / alpha); };
	return { channel(16), channel(8), channel(0), uint8_t(alpha) };
}

void VImage::Fill(const VColor& inColor)
{
	uint32_t pixel = 0;
	if (PlainPixel(inColor, pixel)) {
		FillRows(GetData(), fWidth, fHeight, GetStride(), pixel);
		MarkDirty();
		return;
	}
	cairo_t* cr = cairo_create(fSurface);
	// SOURCE replaces the old pixels; the default OVER would blend a translucent colour with them.
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(cr, inColor.GetRed(), inColor.GetGreen(), inColor.GetBlue(), inColor.GetAlpha());
	cairo_paint(cr);
	cairo_destroy(cr);
}

VRefPtr<VImage> VImage::Clone() const
{
	VRefPtr<VImage> copy = Create(fWidth, fHeight);
	if (copy) {
		sLONG stride = GetStride();
		// One block copy is enough because both surfaces have the same format and width, hence the
		// same stride.
		std::memcpy(copy->GetData(), GetData(), size_t(stride) * size_t(fHeight));
		copy->MarkDirty();
	}
	return copy;
}

VError VImage::WritePNGFile(const VString& inPath) const
{
	std::vector<uBYTE> bytes;
	// Files are captures for people and tools to look at: speed over size.
	QZ_TRY(EncodePNG(*this, true, bytes));
	std::error_code ec;
	std::filesystem::path path = std::filesystem::absolute(inPath.ToUTF8(), ec);
	VRefPtr<VFile> file(new VFile(VFilePath(VString(path.string()))), false);
	return file->SetContent(bytes.data(), bytes.size());
}

} // namespace ulmo
