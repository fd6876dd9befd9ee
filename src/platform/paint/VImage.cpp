#include "platform/paint/VImage.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VErrorTry.h"
#include "platform/base/VFile.h"
#include "platform/paint/VPaintPNG.h"

#include <cairo.h>

#include <cstring>
#include <filesystem>

namespace ulmo {

bool VImage::FitsLimits(sLONG8 inWidth, sLONG8 inHeight)
{
	return inWidth > 0 && inHeight > 0 && inWidth <= kMaxDimension && inHeight <= kMaxDimension && inWidth * inHeight <= kMaxPixels;
}

VRefPtr<VImage> VImage::Create(sLONG inWidth, sLONG inHeight)
{
	if (!FitsLimits(inWidth, inHeight)) {
		vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(inWidth) + "x" + std::to_string(inHeight)));
		return nullptr;
	}
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight);
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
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
	if (alpha == 0)
		return kTransparentColor;
	auto channel = [&](int inShift) { return uint8_t((((pixel >> inShift) & 0xFF) * 255 + alpha / 2) / alpha); };
	return { channel(16), channel(8), channel(0), uint8_t(alpha) };
}

void VImage::Fill(const VColor& inColor)
{
	cairo_t* cr = cairo_create(fSurface);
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
