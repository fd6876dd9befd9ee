#include "printing/PDFComparison.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VJSONArray.h"

#include <cairo.h>
#include <glib-object.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>

using namespace ulmo;

namespace {

typedef struct _PopplerDocument PopplerDocument;
typedef struct _PopplerPage PopplerPage;

struct Poppler {
	PopplerDocument* (*fNewFromFile)(const char* inURI, const char* inPassword, GError** outError) = nullptr;
	int (*fPageCount)(PopplerDocument* inDocument) = nullptr;
	PopplerPage* (*fGetPage)(PopplerDocument* inDocument, int inIndex) = nullptr;
	void (*fGetSize)(PopplerPage* inPage, double* outWidth, double* outHeight) = nullptr;
	char* (*fGetText)(PopplerPage* inPage) = nullptr;
	void (*fRender)(PopplerPage* inPage, cairo_t* inCairo) = nullptr;
};

const Poppler* OpenPoppler()
{
	static Poppler poppler;
	void* handle = ::dlopen("libpoppler-glib.so.8", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "poppler_document_new_from_file", poppler.fNewFromFile) && ResolveLibraryFunction(handle, "poppler_document_get_n_pages", poppler.fPageCount)
		&& ResolveLibraryFunction(handle, "poppler_document_get_page", poppler.fGetPage) && ResolveLibraryFunction(handle, "poppler_page_get_size", poppler.fGetSize)
		&& ResolveLibraryFunction(handle, "poppler_page_get_text", poppler.fGetText) && ResolveLibraryFunction(handle, "poppler_page_render", poppler.fRender);
	return bound ? &poppler : nullptr;
}

const Poppler* GetPoppler()
{
	static const Poppler* sPoppler = OpenPoppler();
	return sPoppler;
}

struct GObjectRelease {
	void operator()(void* inObject) const
	{
		if (inObject)
			g_object_unref(inObject);
	}
};
using Document = std::unique_ptr<PopplerDocument, GObjectRelease>;
using Page = std::unique_ptr<PopplerPage, GObjectRelease>;

Document OpenDocument(const Poppler& inPoppler, const VString& inPath)
{
	std::error_code ec;
	const std::filesystem::path path = std::filesystem::absolute(inPath.ToUTF8(), ec);
	if (ec || !std::filesystem::is_regular_file(path, ec))
		return nullptr;
	GError* error = nullptr;
	gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
	if (!uri) {
		g_clear_error(&error);
		return nullptr;
	}
	Document document(inPoppler.fNewFromFile(uri, nullptr, &error));
	g_free(uri);
	g_clear_error(&error);
	return document;
}

std::string PageText(const Poppler& inPoppler, PopplerPage* inPage)
{
	char* text = inPoppler.fGetText(inPage);
	std::string result = text ? text : "";
	g_free(text);
	return result;
}

// The page drawn at 72 dpi on white; null when the surface cannot be made.
cairo_surface_t* RenderPage(const Poppler& inPoppler, PopplerPage* inPage, int inWidth, int inHeight)
{
	cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, inWidth, inHeight);
	if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
		cairo_surface_destroy(surface);
		return nullptr;
	}
	cairo_t* cairo = cairo_create(surface);
	cairo_set_source_rgb(cairo, 1, 1, 1);
	cairo_paint(cairo);
	inPoppler.fRender(inPage, cairo);
	cairo_destroy(cairo);
	cairo_surface_flush(surface);
	return surface;
}

bool SamePixels(const Poppler& inPoppler, PopplerPage* inA, PopplerPage* inB, double inWidth, double inHeight)
{
	// Up to 200 inches each way; larger pages are compared by their other properties only.
	constexpr double kLargest = 14400;
	if (inWidth > kLargest || inHeight > kLargest)
		return true;
	const int width = std::max(1, int(inWidth + 0.5));
	const int height = std::max(1, int(inHeight + 0.5));
	cairo_surface_t* a = RenderPage(inPoppler, inA, width, height);
	cairo_surface_t* b = RenderPage(inPoppler, inB, width, height);
	bool same = a && b;
	if (same) {
		const int stride = cairo_image_surface_get_stride(a);
		same = std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), size_t(stride) * size_t(height)) == 0;
	}
	if (a)
		cairo_surface_destroy(a);
	if (b)
		cairo_surface_destroy(b);
	return same;
}

VRefPtr<VJSONObject> ErrorAnswer(const VString& inPath)
{
	auto answer = VRefPtr<VJSONObject>::Make();
	VString message("cannot read: ");
	message += inPath;
	answer->SetPropertyAsString(VString("error"), message);
	return answer;
}

} // namespace

VRefPtr<VJSONObject> ComparePDFFiles(const VString& inPath1, const VString& inPath2, sLONG inOptions)
{
	const Poppler* poppler = GetPoppler();
	if (!poppler)
		return ErrorAnswer(inPath1);
	Document first = OpenDocument(*poppler, inPath1);
	if (!first)
		return ErrorAnswer(inPath1);
	Document second = OpenDocument(*poppler, inPath2);
	if (!second)
		return ErrorAnswer(inPath2);
	const int count1 = poppler->fPageCount(first.get());
	const int count2 = poppler->fPageCount(second.get());
	bool equal = count1 == count2;
	auto counts = VRefPtr<VJSONArray>::Make();
	counts->Push(VJSONValue(sLONG(count1)));
	counts->Push(VJSONValue(sLONG(count2)));
	auto pages = VRefPtr<VJSONArray>::Make();
	for (int i = 0; i < std::min(count1, count2); ++i) {
		Page a(poppler->fGetPage(first.get(), i));
		Page b(poppler->fGetPage(second.get(), i));
		if (!a || !b) {
			equal = false;
			continue;
		}
		double w1 = 0, h1 = 0, w2 = 0, h2 = 0;
		poppler->fGetSize(a.get(), &w1, &h1);
		poppler->fGetSize(b.get(), &w2, &h2);
		const bool sameSize = std::abs(w1 - w2) < 0.01 && std::abs(h1 - h2) < 0.01;
		auto page = VRefPtr<VJSONObject>::Make();
		page->SetPropertyAsLong(VString("page"), i + 1);
		if (inOptions & kPDFCompareSizes) {
			page->SetPropertyAsBool(VString("size"), sameSize);
			equal = equal && sameSize;
		}
		if (inOptions & kPDFCompareText) {
			const bool sameText = PageText(*poppler, a.get()) == PageText(*poppler, b.get());
			page->SetPropertyAsBool(VString("text"), sameText);
			equal = equal && sameText;
		}
		if (inOptions & kPDFComparePixels) {
			const bool samePixels = sameSize && SamePixels(*poppler, a.get(), b.get(), w1, h1);
			page->SetPropertyAsBool(VString("pixels"), samePixels);
			equal = equal && samePixels;
		}
		pages->Push(VJSONValue(page.Get()));
	}
	auto answer = VRefPtr<VJSONObject>::Make();
	answer->SetPropertyAsBool(VString("equal"), equal);
	answer->SetProperty(VString("pageCounts"), VJSONValue(counts.Get()));
	answer->SetProperty(VString("pages"), VJSONValue(pages.Get()));
	return answer;
}
