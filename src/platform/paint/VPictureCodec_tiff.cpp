// TIFF through libtiff over memory: the first directory decoded through libtiff's RGBA
// reader (any photometric, bit depth and compression it knows; associated alpha comes back
// premultiplied), written as LZW-compressed 8-bit RGBA with associated alpha. libtiff's
// messages are kept for the error rather than printed, and its allocations are bounded.

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintTIFF.h"
#include "platform/paint/VPictureCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace ulmo {

namespace {

// libtiff, opened at the first TIFF read or written: it maps some eight libraries of its own
// (its compressions), which every program would otherwise load at its start.
struct TIFFFunctions {
	// The types come from libtiff's own declarations, so a call through a pointer is checked like
	// a direct one, while decltype by itself makes no link-time reference to the library.
	decltype(&::TIFFOpenOptionsAlloc) fOpenOptionsAlloc = nullptr;
	decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) fOpenOptionsSetErrorHandlerExtR = nullptr;
	decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) fOpenOptionsSetWarningHandlerExtR = nullptr;
	decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) fOpenOptionsSetMaxSingleMemAlloc = nullptr;
	decltype(&::TIFFClientOpenExt) fClientOpenExt = nullptr;
	decltype(&::TIFFOpenOptionsFree) fOpenOptionsFree = nullptr;
	decltype(&::TIFFGetField) fGetField = nullptr;
	decltype(&::TIFFClose) fClose = nullptr;
	decltype(&::TIFFReadRGBAImageOriented) fReadRGBAImageOriented = nullptr;
	decltype(&::TIFFSetField) fSetField = nullptr;
	decltype(&::TIFFDefaultStripSize) fDefaultStripSize = nullptr;
	decltype(&::TIFFWriteScanline) fWriteScanline = nullptr;
	decltype(&::TIFFWriteDirectory) fWriteDirectory = nullptr;
};

const TIFFFunctions* OpenTIFFFunctions()
{
	static TIFFFunctions library;
	// RTLD_NOW resolves the library's functions here, so an unusable library fails at this call
	// and not in the middle of a picture. RTLD_LOCAL keeps its symbols from serving libraries
	// loaded later.
	void* handle = ::dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// The chain stops at the first name not found and leaves the later pointers null, which is why
	// a partly filled table is answered as null below.
	const bool bound = ResolveLibraryFunction(handle, "TIFFOpenOptionsAlloc", library.fOpenOptionsAlloc)
		&& ResolveLibraryFunction(handle, "TIFFOpenOptionsSetErrorHandlerExtR", library.fOpenOptionsSetErrorHandlerExtR)
		&& ResolveLibraryFunction(handle, "TIFFOpenOptionsSetWarningHandlerExtR", library.fOpenOptionsSetWarningHandlerExtR)
		&& ResolveLibraryFunction(handle, "TIFFOpenOptionsSetMaxSingleMemAlloc", library.fOpenOptionsSetMaxSingleMemAlloc)
		&& ResolveLibraryFunction(handle, "TIFFClientOpenExt", library.fClientOpenExt)
		&& ResolveLibraryFunction(handle, "TIFFOpenOptionsFree", library.fOpenOptionsFree)
		&& ResolveLibraryFunction(handle, "TIFFGetField", library.fGetField)
		&& ResolveLibraryFunction(handle, "TIFFClose", library.fClose)
		&& ResolveLibraryFunction(handle, "TIFFReadRGBAImageOriented", library.fReadRGBAImageOriented)
		&& ResolveLibraryFunction(handle, "TIFFSetField", library.fSetField)
		&& ResolveLibraryFunction(handle, "TIFFDefaultStripSize", library.fDefaultStripSize)
		&& ResolveLibraryFunction(handle, "TIFFWriteScanline", library.fWriteScanline)
		&& ResolveLibraryFunction(handle, "TIFFWriteDirectory", library.fWriteDirectory);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const TIFFFunctions* GetTIFFFunctions()
{
	// Initialised once, even when several threads arrive together. A failure is remembered too, so
	// a missing library is not looked for again.
	static const TIFFFunctions* sLibrary = OpenTIFFFunctions();
	return sLibrary;
}

// Its functions, once GetTIFFFunctions() has answered.
const TIFFFunctions& Tiff()
{
	// Dereferences without a test. OpenTIFF checks before its first use, and the other callers
	// hold a TIFF that it opened.
	return *GetTIFFFunctions();
}

// The bytes libtiff reads or writes, with the position and the first message it gave.
struct TIFFMemory {
	// Decoding sets fRead to the caller's bytes, encoding sets fWrite to the caller's vector.
	// Neither is owned, and both must outlive the TIFF handle.
	const uBYTE* fRead = nullptr;
	std::vector<uBYTE>* fWrite = nullptr;
	toff_t fSize = 0;
	toff_t fPosition = 0;
	std::string fMessage;
	bool fReadPastEnd = false; // a read or a seek asked for bytes the data does not have
};

// Writing reads back what it wrote (the directories are linked).
tmsize_t ReadProc(thandle_t inHandle, void* outBuffer, tmsize_t inCount)
{
	auto* memory = static_cast<TIFFMemory*>(inHandle);
	const uBYTE* bytes = memory->fWrite ? memory->fWrite->data() : memory->fRead;
	if (!bytes || inCount < 0)
		return 0;
	// Noted before the count is cut down: with 100 bytes and the position at 90, a request for 20
	// sets the flag and still returns the 10 that are left.
	if (memory->fPosition >= memory->fSize || toff_t(inCount) > memory->fSize - memory->fPosition)
		memory->fReadPastEnd = inCount > 0;
	if (memory->fPosition >= memory->fSize)
		return 0;
	const toff_t count = std::min<toff_t>(toff_t(inCount), memory->fSize - memory->fPosition);
	std::memcpy(outBuffer, bytes + memory->fPosition, size_t(count));
	memory->fPosition += count;
	return tmsize_t(count);
}

// Overwrites in place and grows the vector only past its end, since libtiff goes back to fill in
// offsets it could not know earlier. When reading there is no fWrite, and nothing is accepted.
tmsize_t WriteProc(thandle_t inHandle, void* inBuffer, tmsize_t inCount)
{
	auto* memory = static_cast<TIFFMemory*>(inHandle);
	if (!memory->fWrite || inCount < 0)
		return 0;
	const toff_t end = memory->fPosition + toff_t(inCount);
	// With 200 bytes held, 50 written at position 180 end at 230, so the vector grows by 30. After
	// a seek beyond the end, resize fills the gap with zeros.
	if (end > memory->fWrite->size())
		memory->fWrite->resize(size_t(end));
	std::memcpy(memory->fWrite->data() + memory->fPosition, inBuffer, size_t(inCount));
	memory->fPosition = end;
	// The size is the furthest end reached, so a write that patches an offset near the start does
	// not shorten the data.
	memory->fSize = std::max(memory->fSize, end);
	return inCount;
}

toff_t SeekProc(thandle_t inHandle, toff_t inOffset, int inWhence)
{
	auto* memory = static_cast<TIFFMemory*>(inHandle);
	// Offsets are unsigned, so a step backwards relies on wraparound: position 100 plus -4 taken
	// as a toff_t gives 96.
	toff_t base = inWhence == SEEK_CUR ? memory->fPosition : inWhence == SEEK_END ? memory->fSize : 0;
	memory->fPosition = base + inOffset;
	// Only reading counts this as missing data; a writer may seek past the end and fill the place
	// afterwards.
	if (memory->fRead && memory->fPosition > memory->fSize)
		memory->fReadPastEnd = true;
	return memory->fPosition;
}

// The bytes belong to the caller, so closing the TIFF has nothing to release here.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t inHandle) { return static_cast<TIFFMemory*>(inHandle)->fSize; }

// Answering 0 offers no mapping, which leaves ReadProc as the way to the data.
int MapProc(thandle_t, void**, toff_t*) { return 0; }

void UnmapProc(thandle_t, void*, toff_t) {}

// Keeps the first message, as later ones tend to follow from it, and cuts it at 255 characters.
// Returning 1 tells libtiff that the message is dealt with, so its global handler does not print
// it.
int KeepMessage(TIFF*, void* inData, const char*, const char* inFormat, va_list inArguments)
{
	auto* memory = static_cast<TIFFMemory*>(inData);
	if (memory->fMessage.empty()) {
		char text[256];
		std::vsnprintf(text, sizeof(text), inFormat, inArguments);
		memory->fMessage = text;
	}
	return 1;
}

// A warning does not fail a picture; the 1 keeps it from libtiff's global handler as well.
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Opened over the memory, reading ("r") or writing ("w"); null when libtiff refuses.
TIFF* OpenTIFF(TIFFMemory& ioMemory, const char* inMode)
{
	// Tested before the first Tiff(), which would otherwise dereference null. The message reaches
	// the caller's error through ioMemory.
	if (!GetTIFFFunctions()) {
		ioMemory.fMessage = "libtiff.so.6 cannot be loaded";
		return nullptr;
	}
	TIFFOpenOptions* options = Tiff().fOpenOptionsAlloc();
	if (!options)
		return nullptr;
	// The handler receives the address of ioMemory, so that object must stay where it is until the
	// TIFF is closed.
	Tiff().fOpenOptionsSetErrorHandlerExtR(options, KeepMessage, &ioMemory);
	Tiff().fOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
	// No single block beyond the largest image's pixels.
	Tiff().fOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(VImage::kMaxPixels * 4));
	TIFF* tiff = Tiff().fClientOpenExt("memory", inMode, &ioMemory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options);
	// libtiff takes what it needs from the options during the open, so they are freed whether or
	// not it succeeded.
	Tiff().fOpenOptionsFree(options);
	return tiff;
}

// Data that failed: cut short when libtiff looked past its end, else damaged.
VError ThrowTIFFError(const TIFFMemory& inMemory)
{
	// A classic TIFF header takes 8 bytes, so anything shorter counts as cut short even though
	// libtiff never saw it.
	const bool truncated = inMemory.fSize < 8 || inMemory.fReadPastEnd;
	return vThrowError(truncated ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA, VString(inMemory.fMessage));
}

// Opened for reading with the first directory's dimensions read; the error thrown otherwise (the
// file, when opened, is the caller's to close).
VError OpenWithDimensions(TIFFMemory& ioMemory, TIFF*& outTIFF, sLONG& outWidth, sLONG& outHeight)
{
	// The "m" in the mode turns off memory mapping, in keeping with MapProc. Data under 8 bytes is
	// not offered to libtiff at all.
	outTIFF = ioMemory.fSize >= 8 ? OpenTIFF(ioMemory, "rm") : nullptr;
	if (!outTIFF)
		return ThrowTIFFError(ioMemory);
	uint32_t width = 0, height = 0;
	if (!Tiff().fGetField(outTIFF, TIFFTAG_IMAGEWIDTH, &width) || !Tiff().fGetField(outTIFF, TIFFTAG_IMAGELENGTH, &height))
		return vThrowError(VE_PICTURE_BAD_DATA);
	// The tags are unsigned 32-bit. Without the clamp a width of 0xFFFFFFFF would become -1; with
	// it, Decode's limit check sees 2147483647.
	outWidth = sLONG(std::min<uint32_t>(width, 0x7FFFFFFF));
	outHeight = sLONG(std::min<uint32_t>(height, 0x7FFFFFFF));
	return VE_OK;
}

// Has no fields: each call builds its own TIFFMemory and handle, so the shared instance carries
// nothing from one picture to the next.
class VTIFFCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "tiff"; }
	std::string_view GetMIMEType() const override { return "image/tiff"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		const auto* bytes = static_cast<const uBYTE*>(inBytes);
		// "II" marks little-endian and "MM" big-endian data, with the version number in that same
		// byte order: 42 for classic TIFF, 43 for BigTIFF. Only these four bytes are looked at, so
		// damaged data can still pass.
		return bytes && inCount >= 4
			&& ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0)
				|| (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43)));
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		TIFFMemory memory{ static_cast<const uBYTE*>(inBytes), nullptr, toff_t(inCount) };
		TIFF* tiff = nullptr;
		const VError error = OpenWithDimensions(memory, tiff, outWidth, outHeight);
		// The handle can be open even when the dimensions failed, so closing depends on the handle
		// and not on the error.
		if (tiff)
			Tiff().fClose(tiff);
		return error;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		sLONG width = 0, height = 0;
		TIFFMemory memory{ static_cast<const uBYTE*>(inBytes), nullptr, toff_t(inCount) };
		TIFF* tiff = nullptr;
		if (VError error = OpenWithDimensions(memory, tiff, width, height); error != VE_OK) {
			if (tiff)
				Tiff().fClose(tiff);
			return error;
		}
		// Checked before the image is created, so that a header claiming a huge size costs no
		// pixel memory.
		if (!VImage::FitsLimits(width, height)) {
			Tiff().fClose(tiff);
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(width) + "x" + std::to_string(height)));
		}
		VRefPtr<VImage> result = VImage::Create(width, height);
		// libtiff writes the raster as one unbroken run of width times height pixels, so rows with
		// padding at their end could not be read into directly.
		if (!result || result->GetStride() != width * 4) {
			Tiff().fClose(tiff);
			return result ? vThrowError(VE_PICTURE_BAD_DATA) : vGetLastError();
		}
		// Read into the image's own rows, then libtiff's packed A, B, G, R (premultiplied)
		// turned into native A, R, G, B in place.
		auto* raster = reinterpret_cast<uint32_t*>(result->GetData());
		// ORIENTATION_TOPLEFT puts the top row first, where libtiff's plain reader starts at the
		// bottom. The final 0 asks it not to stop at the first decoding error.
		const int read = Tiff().fReadRGBAImageOriented(tiff, uint32_t(width), uint32_t(height), raster, ORIENTATION_TOPLEFT, 0);
		Tiff().fClose(tiff);
		if (!read)
			return ThrowTIFFError(memory);
		for (size_t i = 0, count = size_t(width) * size_t(height); i < count; ++i) {
			const uint32_t p = raster[i];
			// Red and blue change places while alpha and green stay: libtiff's 0x80102040 has A
			// 80, B 10, G 20 and R 40, and becomes 0x80402010.
			raster[i] = (TIFFGetA(p) << 24) | (TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p);
		}
		result->MarkDirty();
		// Set only at the end, so after any failure the caller finds outImage null.
		outImage = result;
		return VE_OK;
	}

	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override
	{
		// A single page, whatever number is asked for, and always with alpha, even if every pixel
		// is opaque.
		return EncodeTIFFPages(1, [&inImage](int) { return &inImage; }, false, outBytes);
	}
};

// One directory of 8-bit RGB (opaque) or RGBA with associated alpha, LZW-compressed.
bool WriteTIFFDirectory(TIFF* ioTIFF, const VImage& inImage, bool inOpaque, uint16_t inPage, uint16_t inPages)
{
	const uint32_t width = uint32_t(inImage.GetWidth()), height = uint32_t(inImage.GetHeight());
	const uint16_t samples = inOpaque ? 3 : 4;
	const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
	Tiff().fSetField(ioTIFF, TIFFTAG_IMAGEWIDTH, width);
	Tiff().fSetField(ioTIFF, TIFFTAG_IMAGELENGTH, height);
	Tiff().fSetField(ioTIFF, TIFFTAG_BITSPERSAMPLE, 8);
	Tiff().fSetField(ioTIFF, TIFFTAG_SAMPLESPERPIXEL, samples);
	// Declares the fourth sample as premultiplied alpha, which matches the image's own pixels, so
	// they are written without conversion. With three samples there is nothing extra to declare.
	if (!inOpaque)
		Tiff().fSetField(ioTIFF, TIFFTAG_EXTRASAMPLES, 1, &extra);
	Tiff().fSetField(ioTIFF, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
	Tiff().fSetField(ioTIFF, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
	Tiff().fSetField(ioTIFF, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
	// The predictor tag belongs to the LZW codec, so libtiff knows it only once the compression
	// above has been set.
	Tiff().fSetField(ioTIFF, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
	Tiff().fSetField(ioTIFF, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
	// With 0 libtiff picks the rows per strip itself from the size of a scanline, so width, depth
	// and samples have to be set first.
	Tiff().fSetField(ioTIFF, TIFFTAG_ROWSPERSTRIP, Tiff().fDefaultStripSize(ioTIFF, 0));
	// A lone image gets no page tags; in a series each directory carries its page number, counted
	// from 0, and the total.
	if (inPages > 1) {
		Tiff().fSetField(ioTIFF, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
		Tiff().fSetField(ioTIFF, TIFFTAG_PAGENUMBER, inPage, inPages);
	}
	std::vector<uBYTE> line(size_t(width) * samples);
	for (uint32_t y = 0; y < height; ++y) {
		const auto* row = reinterpret_cast<const uint32_t*>(inImage.GetData() + size_t(y) * size_t(inImage.GetStride()));
		uBYTE* out = line.data();
		for (uint32_t x = 0; x < width; ++x, out += samples) {
			const uint32_t p = row[x];
			// Picks the bytes by shifting, in the order the file wants: 0x80402010 is written as
			// 40, 20, 10 and then, unless opaque, 80.
			out[0] = uBYTE(p >> 16), out[1] = uBYTE(p >> 8), out[2] = uBYTE(p);
			if (!inOpaque)
				out[3] = uBYTE(p >> 24);
		}
		if (Tiff().fWriteScanline(ioTIFF, line.data(), y, 0) != 1)
			return false;
	}
	// Finishes this directory; the next page then starts a fresh one on the same handle.
	return Tiff().fWriteDirectory(ioTIFF) == 1;
}

} // namespace

// Writes the pages into one TIFF, asking inPage for each image in turn. A null image, or a page
// that fails, stops the loop and fails the whole, and outBytes is then left empty. A page count of
// 0 or less is an error too.
VError EncodeTIFFPages(int inPageCount, const std::function<const VImage*(int)>& inPage, bool inOpaque, std::vector<uBYTE>& outBytes)
{
	outBytes.clear();
	TIFFMemory memory{ nullptr, &outBytes, 0 };
	TIFF* tiff = inPageCount > 0 ? OpenTIFF(memory, "w") : nullptr;
	if (!tiff)
		return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(memory.fMessage));
	bool written = true;
	for (int page = 0; page < inPageCount && written; ++page) {
		const VImage* image = inPage(page);
		// The page number tag holds two 16-bit values, so both are capped at 65535 rather than
		// wrapping round to small numbers.
		written = image && WriteTIFFDirectory(tiff, *image, inOpaque, uint16_t(std::min(page, 0xFFFF)), uint16_t(std::min(inPageCount, 0xFFFF)));
	}
	// Closing can still flush data through WriteProc into outBytes, so it has to come before the
	// vector is cleared or its final size is taken.
	Tiff().fClose(tiff);
	if (!written) {
		outBytes.clear();
		return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(memory.fMessage));
	}
	outBytes.resize(size_t(memory.fSize));
	return VE_OK;
}

const VPictureCodec& VPictureCodec::GetTIFFCodec()
{
	// Built at the first call and kept until the program ends, so callers may hold on to the
	// reference.
	static const VTIFFCodec sCodec;
	return sCodec;
}

} // namespace ulmo
