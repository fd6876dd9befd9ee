#include "platform/paint/print/VPDFConversion.h"

#include "platform/base/VErrorCodes.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/print/PopplerLibrary.h"

#include <cairo-ps.h>
#include <cairo-svg.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ulmo {

namespace {

// Pages up to 200 inches each way are drawn as images.
constexpr double kLargestImagePage = 14400;

// Pages of the document drawn on a vector surface made for each page's size.
bool WriteVectorPages(const poppler::Library& inPoppler, poppler::PopplerDocument* inDocument, const std::string& inOut, EPrintFileFormat inFormat)
{
	const int pages = inFormat == EPrintFileFormat::kPostScript ? inPoppler.fPageCount(inDocument) : std::min(1, inPoppler.fPageCount(inDocument));
	if (pages < 1)
		return false;
	cairo_surface_t* surface = nullptr;
	for (int i = 0; i < pages; ++i) {
		poppler::Page page(inPoppler.fGetPage(inDocument, i));
		if (!page)
			break;
		double width = 0, height = 0;
		inPoppler.fGetSize(page.get(), &width, &height);
		if (!surface) {
			surface = inFormat == EPrintFileFormat::kSVG ? cairo_svg_surface_create(inOut.c_str(), width, height) : cairo_ps_surface_create(inOut.c_str(), width, height);
			if (inFormat == EPrintFileFormat::kEPS)
				cairo_ps_surface_set_eps(surface, 1);
		} else if (inFormat == EPrintFileFormat::kPostScript) {
			cairo_ps_surface_set_size(surface, width, height);
		}
		cairo_t* cairo = cairo_create(surface);
		inPoppler.fRenderForPrinting(page.get(), cairo);
		cairo_show_page(cairo);
		cairo_destroy(cairo);
	}
	if (!surface)
		return false;
	cairo_surface_finish(surface);
	const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy(surface);
	return written;
}

void PutLittle16(std::vector<uBYTE>& ioBytes, uint16_t inValue)
{
	ioBytes.push_back(uBYTE(inValue));
	ioBytes.push_back(uBYTE(inValue >> 8));
}

void PutLittle32(std::vector<uBYTE>& ioBytes, uint32_t inValue)
{
	PutLittle16(ioBytes, uint16_t(inValue));
	PutLittle16(ioBytes, uint16_t(inValue >> 16));
}

// A baseline TIFF: little-endian, one strip of 8-bit RGB, no compression.
std::vector<uBYTE> EncodeTIFF(const VImage& inImage)
{
	const uint32_t width = uint32_t(inImage.GetWidth());
	const uint32_t height = uint32_t(inImage.GetHeight());
	cairo_surface_t* surface = inImage.GetCairoSurface();
	cairo_surface_flush(surface);
	const uBYTE* pixels = cairo_image_surface_get_data(surface);
	const int stride = cairo_image_surface_get_stride(surface);
	struct Entry {
		uint16_t fTag, fType;
		uint32_t fCount, fValue;
	};
	constexpr uint32_t kHeader = 8;
	constexpr uint16_t kShort = 3, kLong = 4;
	const uint32_t stripBytes = width * height * 3;
	const Entry entries[] = {
		{ 256, kLong, 1, width }, { 257, kLong, 1, height }, { 258, kShort, 3, 0 }, // bits per sample: at the extra
		{ 259, kShort, 1, 1 }, { 262, kShort, 1, 2 }, { 273, kLong, 1, 0 },          // strip offset: after the extra
		{ 277, kShort, 1, 3 }, { 278, kLong, 1, height }, { 279, kLong, 1, stripBytes }, { 284, kShort, 1, 1 },
	};
	const uint32_t count = uint32_t(std::size(entries));
	const uint32_t extra = kHeader + 2 + count * 12 + 4;
	const uint32_t strip = extra + 6;
	std::vector<uBYTE> bytes = { 'I', 'I', 42, 0 };
	PutLittle32(bytes, kHeader);
	PutLittle16(bytes, uint16_t(count));
	for (const Entry& entry : entries) {
		PutLittle16(bytes, entry.fTag);
		PutLittle16(bytes, entry.fType);
		PutLittle32(bytes, entry.fCount);
		const uint32_t value = entry.fTag == 258 ? extra : entry.fTag == 273 ? strip : entry.fValue;
		if (entry.fType == kShort && entry.fCount == 1) {
			PutLittle16(bytes, uint16_t(value));
			PutLittle16(bytes, 0);
		} else {
			PutLittle32(bytes, value);
		}
	}
	PutLittle32(bytes, 0); // no next directory
	for (int i = 0; i < 3; ++i)
		PutLittle16(bytes, 8);
	bytes.reserve(bytes.size() + stripBytes);
	for (uint32_t y = 0; y < height; ++y) {
		const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
		for (uint32_t x = 0; x < width; ++x) {
			// Opaque ARGB32 on white: the components are the colour.
			bytes.push_back(uBYTE(row[x] >> 16));
			bytes.push_back(uBYTE(row[x] >> 8));
			bytes.push_back(uBYTE(row[x]));
		}
	}
	return bytes;
}

bool WriteImage(const poppler::Library& inPoppler, poppler::PopplerDocument* inDocument, const std::string& inOut, EPrintFileFormat inFormat)
{
	poppler::Page page(inPoppler.fPageCount(inDocument) > 0 ? inPoppler.fGetPage(inDocument, 0) : nullptr);
	if (!page)
		return false;
	double width = 0, height = 0;
	inPoppler.fGetSize(page.get(), &width, &height);
	if (!(width >= 1 && height >= 1 && width <= kLargestImagePage && height <= kLargestImagePage))
		return false;
	VRefPtr<VImage> image = VImage::CreateFilled(sLONG(std::lround(width)), sLONG(std::lround(height)), kWhiteColor);
	if (!image)
		return false;
	cairo_t* cairo = cairo_create(image->GetCairoSurface());
	inPoppler.fRender(page.get(), cairo);
	cairo_destroy(cairo);
	std::vector<uBYTE> bytes;
	if (inFormat == EPrintFileFormat::kTIFF)
		bytes = EncodeTIFF(*image);
	else if ((inFormat == EPrintFileFormat::kPNG ? VPictureCodec::GetPNGCodec() : VPictureCodec::GetJPEGCodec()).Encode(*image, bytes) != VE_OK)
		return false;
	std::ofstream file(inOut, std::ios::binary | std::ios::trunc);
	file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	return bool(file.flush());
}

} // namespace

const char* GetPrintFileExtension(EPrintFileFormat inFormat)
{
	switch (inFormat) {
		case EPrintFileFormat::kPDF: return ".pdf";
		case EPrintFileFormat::kPNG: return ".png";
		case EPrintFileFormat::kJPEG: return ".jpg";
		case EPrintFileFormat::kTIFF: return ".tif";
		case EPrintFileFormat::kPostScript: return ".ps";
		case EPrintFileFormat::kEPS: return ".eps";
		case EPrintFileFormat::kSVG: return ".svg";
	}
	return ".pdf";
}

VError ConvertPrintedPDF(const std::string& inPDF, const std::string& inOut, EPrintFileFormat inFormat)
{
	std::error_code ec;
	if (inFormat == EPrintFileFormat::kPDF) {
		std::filesystem::copy_file(inPDF, inOut, std::filesystem::copy_options::overwrite_existing, ec);
		return ec ? MakePosixError(ec.value()) : VE_OK;
	}
	const poppler::Library* library = poppler::GetLibrary();
	poppler::Document document = library ? poppler::OpenDocument(*library, inPDF) : nullptr;
	if (!document)
		return VE_PAINT_SURFACE_FAILED;
	const bool vector = inFormat == EPrintFileFormat::kPostScript || inFormat == EPrintFileFormat::kEPS || inFormat == EPrintFileFormat::kSVG;
	const bool written = vector ? WriteVectorPages(*library, document.get(), inOut, inFormat) : WriteImage(*library, document.get(), inOut, inFormat);
	if (!written)
		std::filesystem::remove(inOut, ec);
	return written ? VE_OK : VE_PAINT_SURFACE_FAILED;
}

} // namespace ulmo
