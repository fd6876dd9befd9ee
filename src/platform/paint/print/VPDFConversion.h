#pragma once

// A printed PDF written again in another format: PostScript (every page), EPS and SVG (the
// first page, as those formats hold one), PNG, JPEG and TIFF (the first page at 72 dpi on
// white, TIFF uncompressed RGB).

#include "platform/base/VTypes.h"

#include <string>

namespace ulmo {

enum class EPrintFileFormat {
	kPDF,
	kPNG,
	kJPEG,
	kTIFF,
	kPostScript,
	kEPS,
	kSVG,
};

// The file's extension with its dot: ".pdf", ".png", ".jpg", ".tif", ".ps", ".eps", ".svg".
const char* GetPrintFileExtension(EPrintFileFormat inFormat);

// Writes the PDF at inPDF as inOut in that format (a PDF is copied). VE_PAINT_SURFACE_FAILED
// when the PDF cannot be read (or poppler is missing) or the output cannot be written; the
// output is then not left half written.
[[nodiscard]] VError ConvertPrintedPDF(const std::string& inPDF, const std::string& inOut, EPrintFileFormat inFormat);

} // namespace ulmo
