/*
 * Turns a finished PDF into another format in one of three ways: a file copy, pages replayed on a
 * Cairo PostScript or SVG surface, or pages rasterised and encoded as an image. ConvertPrintedPDF
 * picks the way, opens the document once and lends it to WriteVectorPages or WriteImage, which
 * answer only whether the output was written. On false it removes the output file, so the two need
 * not do so themselves.
 */
#include "platform/paint/print/VPDFConversion.h"

#include "platform/base/VErrorCodes.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintTIFF.h"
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
	// A document of five pages gives 5 here for PostScript but 1 for EPS and SVG; an empty one
	// gives 0 and ends below.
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
		// The surface is made only now because Cairo wants a size at creation, and the first page
		// supplies it.
		if (!surface) {
			surface = inFormat == EPrintFileFormat::kSVG ? cairo_svg_surface_create(inOut.c_str(), width, height) : cairo_ps_surface_create(inOut.c_str(), width, height);
			if (inFormat == EPrintFileFormat::kEPS)
				cairo_ps_surface_set_eps(surface, 1);
		} else if (inFormat == EPrintFileFormat::kPostScript) {
			// Cairo applies a PostScript page size only if it is set before anything is drawn on
			// that page, so this precedes cairo_create.
			cairo_ps_surface_set_size(surface, width, height);
		}
		cairo_t* cairo = cairo_create(surface);
		inPoppler.fRenderForPrinting(page.get(), cairo);
		cairo_show_page(cairo);
		cairo_destroy(cairo);
	}
	if (!surface)
		return false;
	// Finishing writes out what Cairo still buffers, so the status is read after it to catch late
	// write errors, and before the surface is destroyed.
	cairo_surface_finish(surface);
	const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy(surface);
	return written;
}

// The page drawn on white at 72 dpi; null for a page too small or too large to draw.
VRefPtr<VImage> RenderPage(const poppler::Library& inPoppler, poppler::PopplerDocument* inDocument, int inPage)
{
	poppler::Page page(inPoppler.fGetPage(inDocument, inPage));
	if (!page)
		return nullptr;
	double width = 0, height = 0;
	inPoppler.fGetSize(page.get(), &width, &height);
	// The test is a negated "all hold", so a NaN size is refused as well.
	if (!(width >= 1 && height >= 1 && width <= kLargestImagePage && height <= kLargestImagePage))
		return nullptr;
	// One pixel per point gives 72 dpi: an A4 page of 595.28 by 841.89 points becomes 595 by 842
	// pixels.
	VRefPtr<VImage> image = VImage::CreateFilled(sLONG(std::lround(width)), sLONG(std::lround(height)), kWhiteColor);
	if (!image)
		return nullptr;
	cairo_t* cairo = cairo_create(image->GetCairoSurface());
	inPoppler.fRender(page.get(), cairo);
	cairo_destroy(cairo);
	image->MarkDirty();
	return image;
}

// A TIFF holds every page, one directory each; PNG and JPEG the first page.
bool WriteImage(const poppler::Library& inPoppler, poppler::PopplerDocument* inDocument, const std::string& inOut, EPrintFileFormat inFormat)
{
	const int pages = inPoppler.fPageCount(inDocument);
	if (pages < 1)
		return false;
	std::vector<uBYTE> bytes;
	if (inFormat == EPrintFileFormat::kTIFF) {
		// Owns the page whose raw pointer the callback answers. The pointer is valid until the
		// next call replaces the page, so one rendered page at a time is held here.
		VRefPtr<VImage> current;
		const auto page = [&](int inPage) -> const VImage* {
			current = RenderPage(inPoppler, inDocument, inPage);
			return current.Get();
		};
		if (EncodeTIFFPages(pages, page, true, bytes) != VE_OK)
			return false;
	} else {
		const VRefPtr<VImage> image = RenderPage(inPoppler, inDocument, 0);
		if (!image || (inFormat == EPrintFileFormat::kPNG ? VPictureCodec::GetPNGCodec() : VPictureCodec::GetJPEGCodec()).Encode(*image, bytes) != VE_OK)
			return false;
	}
	std::ofstream file(inOut, std::ios::binary | std::ios::trunc);
	file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
	// The flush brings out errors of buffered writes. A file that failed to open also ends here as
	// false, since the stream keeps its failed state.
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
	// Reached only by a value that is none of the enumerators.
	return ".pdf";
}

VError ConvertPrintedPDF(const std::string& inPDF, const std::string& inOut, EPrintFileFormat inFormat)
{
	std::error_code ec;
	// The copy needs no poppler, and this branch alone reports the system's own error.
	if (inFormat == EPrintFileFormat::kPDF) {
		std::filesystem::copy_file(inPDF, inOut, std::filesystem::copy_options::overwrite_existing, ec);
		return ec ? MakePosixError(ec.value()) : VE_OK;
	}
	const poppler::Library* library = poppler::GetLibrary();
	// A missing library and an unreadable PDF both end as a null document, so one test covers
	// them.
	poppler::Document document = library ? poppler::OpenDocument(*library, inPDF) : nullptr;
	if (!document)
		return VE_PAINT_SURFACE_FAILED;
	const bool vector = inFormat == EPrintFileFormat::kPostScript || inFormat == EPrintFileFormat::kEPS || inFormat == EPrintFileFormat::kSVG;
	const bool written = vector ? WriteVectorPages(*library, document.get(), inOut, inFormat) : WriteImage(*library, document.get(), inOut, inFormat);
	// The error code is ignored: a conversion that failed early may have made no file to remove.
	if (!written)
		std::filesystem::remove(inOut, ec);
	return written ? VE_OK : VE_PAINT_SURFACE_FAILED;
}

} // namespace ulmo
