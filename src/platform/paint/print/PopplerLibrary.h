#pragma once

// poppler's GLib interface, opened at its first use: only comparing printed documents and
// converting them to other formats read PDF files.

#include <cairo.h>
#include <glib.h>

#include <memory>
#include <string>

namespace ulmo::poppler {

typedef struct _PopplerDocument PopplerDocument;
typedef struct _PopplerPage PopplerPage;

struct Library {
	PopplerDocument* (*fNewFromFile)(const char* inURI, const char* inPassword, GError** outError) = nullptr;
	int (*fPageCount)(PopplerDocument* inDocument) = nullptr;
	PopplerPage* (*fGetPage)(PopplerDocument* inDocument, int inIndex) = nullptr;
	void (*fGetSize)(PopplerPage* inPage, double* outWidth, double* outHeight) = nullptr;
	char* (*fGetText)(PopplerPage* inPage) = nullptr;
	void (*fRender)(PopplerPage* inPage, cairo_t* inCairo) = nullptr;
	void (*fRenderForPrinting)(PopplerPage* inPage, cairo_t* inCairo) = nullptr;
};

// Null when the library or one of its functions is missing.
const Library* GetLibrary();

struct ObjectRelease {
	void operator()(void* inObject) const;
};
using Document = std::unique_ptr<PopplerDocument, ObjectRelease>;
using Page = std::unique_ptr<PopplerPage, ObjectRelease>;

// The PDF file at that path (absolute or not); null when it is missing or no PDF.
Document OpenDocument(const Library& inLibrary, const std::string& inPath);

} // namespace ulmo::poppler
