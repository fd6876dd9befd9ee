// SVG through librsvg, opened at its first use: read only, drawn as vectors at the scale of the
// context it draws on, decoded to an image at its own size. The data is parsed from memory
// with no base location, so the document can reach no file or address outside itself (librsvg
// loads an external resource only relative to a base); its size is bounded before parsing and
// librsvg's own limits on elements and entity expansion stay on.

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <cairo.h>
#include <glib-object.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace ulmo {

namespace {

// The largest document read (bytes).
constexpr VSize kMaxSVGBytes = 32 * 1024 * 1024;
// How far into the data the root element is looked for.
constexpr VSize kSignatureReach = 4096;

typedef struct _RsvgHandle RsvgHandle;
struct RsvgRectangle {
	double x, y, width, height;
};
struct RsvgLength {
	double length;
	int unit;
};

struct RsvgLibrary {
	RsvgHandle* (*fNewFromData)(const uint8_t* inData, gsize inLength, GError** outError) = nullptr;
	void (*fSetDPI)(RsvgHandle* inHandle, double inDPI) = nullptr;
	gboolean (*fGetSizeInPixels)(RsvgHandle* inHandle, double* outWidth, double* outHeight) = nullptr;
	void (*fGetDimensions)(RsvgHandle* inHandle, gboolean* outHasWidth, RsvgLength* outWidth, gboolean* outHasHeight, RsvgLength* outHeight, gboolean* outHasViewBox, RsvgRectangle* outViewBox) = nullptr;
	gboolean (*fRender)(RsvgHandle* inHandle, cairo_t* inCairo, const RsvgRectangle* inViewport, GError** outError) = nullptr;
};

const RsvgLibrary* OpenLibrary()
{
	static RsvgLibrary library;
	void* handle = ::dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "rsvg_handle_new_from_data", library.fNewFromData) && ResolveLibraryFunction(handle, "rsvg_handle_set_dpi", library.fSetDPI)
		&& ResolveLibraryFunction(handle, "rsvg_handle_get_intrinsic_size_in_pixels", library.fGetSizeInPixels)
		&& ResolveLibraryFunction(handle, "rsvg_handle_get_intrinsic_dimensions", library.fGetDimensions)
		&& ResolveLibraryFunction(handle, "rsvg_handle_render_document", library.fRender);
	return bound ? &library : nullptr;
}

const RsvgLibrary* GetLibrary()
{
	static const RsvgLibrary* sLibrary = OpenLibrary();
	return sLibrary;
}

struct HandleRelease {
	void operator()(RsvgHandle* inHandle) const { g_object_unref(inHandle); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleRelease>;

bool StartsWith(std::string_view inText, std::string_view inPrefix)
{
	return inText.substr(0, inPrefix.size()) == inPrefix;
}

// Past what may come before the root element: a byte order mark, white space, the XML
// declaration, processing instructions, comments and the document type.
std::string_view SkipProlog(std::string_view inText)
{
	if (StartsWith(inText, "\xEF\xBB\xBF"))
		inText.remove_prefix(3);
	for (;;) {
		const size_t start = inText.find_first_not_of(" \t\r\n");
		if (start == std::string_view::npos)
			return {};
		inText.remove_prefix(start);
		std::string_view end;
		if (StartsWith(inText, "<?"))
			end = "?>";
		else if (StartsWith(inText, "<!--"))
			end = "-->";
		else if (StartsWith(inText, "<!DOCTYPE"))
			end = inText.find('[') < inText.find('>') ? "]>" : ">";
		else
			return inText;
		const size_t close = inText.find(end);
		if (close == std::string_view::npos)
			return {};
		inText.remove_prefix(close + end.size());
	}
}

class VSVGCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "svg"; }
	std::string_view GetMIMEType() const override { return "image/svg+xml"; }

	// The root element is svg (with or without a prefix).
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		if (!inBytes)
			return false;
		std::string_view root = SkipProlog(std::string_view(static_cast<const char*>(inBytes), std::min(inCount, kSignatureReach)));
		if (!StartsWith(root, "<"))
			return false;
		root.remove_prefix(1);
		const size_t nameEnd = root.find_first_of(" \t\r\n/>");
		if (nameEnd == std::string_view::npos)
			return false;
		std::string_view name = root.substr(0, nameEnd);
		if (const size_t colon = name.find(':'); colon != std::string_view::npos)
			name.remove_prefix(colon + 1);
		return name == "svg";
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		Handle handle;
		double width = 0, height = 0;
		if (VError error = Open(inBytes, inCount, handle, width, height); error != VE_OK)
			return error;
		outWidth = sLONG(std::ceil(width));
		outHeight = sLONG(std::ceil(height));
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		Handle handle;
		double width = 0, height = 0;
		if (VError error = Open(inBytes, inCount, handle, width, height); error != VE_OK)
			return error;
		const sLONG pixelsWide = sLONG(std::ceil(width)), pixelsHigh = sLONG(std::ceil(height));
		if (!VImage::FitsLimits(pixelsWide, pixelsHigh))
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(pixelsWide) + "x" + std::to_string(pixelsHigh)));
		VRefPtr<VImage> image = VImage::Create(pixelsWide, pixelsHigh);
		if (!image)
			return vGetLastError();
		cairo_t* cairo = cairo_create(image->GetCairoSurface());
		const bool drawn = Render(handle.get(), cairo, 0, 0, width, height);
		cairo_destroy(cairo);
		cairo_surface_flush(image->GetCairoSurface());
		image->MarkDirty();
		if (!drawn)
			return vThrowError(VE_PICTURE_BAD_DATA);
		outImage = image;
		return VE_OK;
	}

	VError Encode(const VImage&, std::vector<uBYTE>& outBytes) const override
	{
		// Pictures are read from SVG, never written to it.
		outBytes.clear();
		return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString("svg"));
	}

	bool RenderVectors(const void* inBytes, VSize inCount, cairo_t* inCairo, double inLeft, double inTop, double inWidth, double inHeight) const override
	{
		Handle handle;
		double width = 0, height = 0;
		if (Open(inBytes, inCount, handle, width, height) != VE_OK)
			return false;
		// The document's own size stretched to the rectangle, as an image would be.
		cairo_save(inCairo);
		cairo_translate(inCairo, inLeft, inTop);
		cairo_scale(inCairo, inWidth / width, inHeight / height);
		const bool drawn = Render(handle.get(), inCairo, 0, 0, width, height);
		cairo_restore(inCairo);
		return drawn;
	}

private:
	// The parsed document and its size in pixels at 72 dpi: its width and height, else its
	// view box's.
	static VError Open(const void* inBytes, VSize inCount, Handle& outHandle, double& outWidth, double& outHeight)
	{
		const RsvgLibrary* library = GetLibrary();
		if (!library)
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT, VString("librsvg"));
		if (!inBytes || inCount == 0)
			return vThrowError(VE_PICTURE_TRUNCATED);
		if (inCount > kMaxSVGBytes)
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(inCount) + " bytes"));
		GError* error = nullptr;
		outHandle.reset(library->fNewFromData(static_cast<const uint8_t*>(inBytes), gsize(inCount), &error));
		const std::string message = error && error->message ? error->message : "";
		g_clear_error(&error);
		if (!outHandle)
			return vThrowError(VE_PICTURE_BAD_DATA, VString(std::string_view(message)));
		library->fSetDPI(outHandle.get(), 72);
		if (!library->fGetSizeInPixels(outHandle.get(), &outWidth, &outHeight)) {
			gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
			RsvgLength width{}, height{};
			RsvgRectangle viewBox{};
			library->fGetDimensions(outHandle.get(), &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
			if (!hasViewBox)
				return vThrowError(VE_PICTURE_BAD_DATA, VString("no size"));
			outWidth = viewBox.width;
			outHeight = viewBox.height;
		}
		if (!(outWidth > 0 && outHeight > 0 && std::isfinite(outWidth) && std::isfinite(outHeight)))
			return vThrowError(VE_PICTURE_BAD_DATA, VString("no size"));
		if (!VImage::FitsLimits(sLONG(std::min(std::ceil(outWidth), 1e9)), sLONG(std::min(std::ceil(outHeight), 1e9))))
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(outWidth) + "x" + std::to_string(outHeight)));
		return VE_OK;
	}

	static bool Render(RsvgHandle* inHandle, cairo_t* inCairo, double inLeft, double inTop, double inWidth, double inHeight)
	{
		const RsvgRectangle viewport{ inLeft, inTop, inWidth, inHeight };
		GError* error = nullptr;
		const bool drawn = GetLibrary()->fRender(inHandle, inCairo, &viewport, &error);
		g_clear_error(&error);
		return drawn;
	}
};

} // namespace

const VPictureCodec& VPictureCodec::GetSVGCodec()
{
	static const VSVGCodec sCodec;
	return sCodec;
}

} // namespace ulmo
