/*
 * Binds poppler's functions at run time and opens PDF files through them. The first GetLibrary
 * call loads the library and its outcome, a filled table or null, is kept for the rest of the
 * process. Callers pass that table to OpenDocument, and the unique_ptr types give their GObject
 * references back through ObjectRelease.
 */
#include "platform/paint/print/PopplerLibrary.h"

#include "platform/base/RuntimeModules.h"

#include <glib-object.h>

#include <dlfcn.h>
#include <filesystem>

namespace ulmo::poppler {

namespace {

const Library* OpenLibrary()
{
	static Library library;
	void* handle = ::dlopen("libpoppler-glib.so.8", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// The chain stops at the first function not found, so a partly filled table is not handed out.
	const bool bound = ResolveLibraryFunction(handle, "poppler_document_new_from_file", library.fNewFromFile)
		&& ResolveLibraryFunction(handle, "poppler_document_get_n_pages", library.fPageCount)
		&& ResolveLibraryFunction(handle, "poppler_document_get_page", library.fGetPage) && ResolveLibraryFunction(handle, "poppler_page_get_size", library.fGetSize)
		&& ResolveLibraryFunction(handle, "poppler_page_get_text", library.fGetText) && ResolveLibraryFunction(handle, "poppler_page_render", library.fRender)
		&& ResolveLibraryFunction(handle, "poppler_page_render_for_printing", library.fRenderForPrinting);
	return bound ? &library : nullptr;
}

} // namespace

const Library* GetLibrary()
{
	static const Library* sLibrary = OpenLibrary();
	return sLibrary;
}

void ObjectRelease::operator()(void* inObject) const
{
	if (inObject)
		g_object_unref(inObject);
}

Document OpenDocument(const Library& inLibrary, const std::string& inPath)
{
	// g_filename_to_uri refuses relative paths, so the path is made absolute first.
	std::error_code ec;
	const std::filesystem::path path = std::filesystem::absolute(inPath, ec);
	if (ec || !std::filesystem::is_regular_file(path, ec))
		return nullptr;
	GError* error = nullptr;
	gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
	if (!uri) {
		g_clear_error(&error);
		return nullptr;
	}
	Document document(inLibrary.fNewFromFile(uri, nullptr, &error));
	g_free(uri);
	g_clear_error(&error);
	return document;
}

} // namespace ulmo::poppler
