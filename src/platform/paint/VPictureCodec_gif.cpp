// GIF through giflib, opened at the first use: the first frame drawn on the logical screen
// (its transparent colour left transparent), read record by record so that later frames cost
// nothing; written as one GIF89a frame, with the exact palette when the picture has at most
// 256 colours (255 and a transparent one when some pixels are transparent), else giflib's
// median cut.

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPixelRows.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace ulmo {

namespace {

// giflib, opened at the first GIF read or written rather than by every program at its start.
struct GIFFunctions {
	// Each pointer takes its type from the declaration in gif_lib.h, so a call through it is
	// checked like a direct one. All of them stay null until OpenGIFFunctions binds them.
	decltype(&::DGifCloseFile) fDGifCloseFile = nullptr;
	decltype(&::DGifExtensionToGCB) fDGifExtensionToGCB = nullptr;
	decltype(&::DGifGetExtension) fDGifGetExtension = nullptr;
	decltype(&::DGifGetExtensionNext) fDGifGetExtensionNext = nullptr;
	decltype(&::DGifGetImageDesc) fDGifGetImageDesc = nullptr;
	decltype(&::DGifGetLine) fDGifGetLine = nullptr;
	decltype(&::DGifGetRecordType) fDGifGetRecordType = nullptr;
	decltype(&::DGifOpen) fDGifOpen = nullptr;
	decltype(&::EGifCloseFile) fEGifCloseFile = nullptr;
	decltype(&::EGifGCBToExtension) fEGifGCBToExtension = nullptr;
	decltype(&::EGifOpen) fEGifOpen = nullptr;
	decltype(&::EGifPutExtension) fEGifPutExtension = nullptr;
	decltype(&::EGifPutImageDesc) fEGifPutImageDesc = nullptr;
	decltype(&::EGifPutLine) fEGifPutLine = nullptr;
	decltype(&::EGifPutScreenDesc) fEGifPutScreenDesc = nullptr;
	decltype(&::EGifSetGifVersion) fEGifSetGifVersion = nullptr;
	decltype(&::GifErrorString) fGifErrorString = nullptr;
	decltype(&::GifFreeMapObject) fGifFreeMapObject = nullptr;
	decltype(&::GifMakeMapObject) fGifMakeMapObject = nullptr;
	decltype(&::GifQuantizeBuffer) fGifQuantizeBuffer = nullptr;
};

// Fills one static table and hands out its address only when each name was found. The handle is
// never closed on success, because the pointers stay in use until the program ends.
const GIFFunctions* OpenGIFFunctions()
{
	static GIFFunctions library;
	void* handle = ::dlopen("libgif.so.7", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// The chain stops at the first name that is missing. The table may then be partly filled, but
	// the null returned below keeps callers away from it.
	const bool bound = ResolveLibraryFunction(handle, "DGifCloseFile", library.fDGifCloseFile)
		&& ResolveLibraryFunction(handle, "DGifExtensionToGCB", library.fDGifExtensionToGCB)
		&& ResolveLibraryFunction(handle, "DGifGetExtension", library.fDGifGetExtension)
		&& ResolveLibraryFunction(handle, "DGifGetExtensionNext", library.fDGifGetExtensionNext)
		&& ResolveLibraryFunction(handle, "DGifGetImageDesc", library.fDGifGetImageDesc)
		&& ResolveLibraryFunction(handle, "DGifGetLine", library.fDGifGetLine)
		&& ResolveLibraryFunction(handle, "DGifGetRecordType", library.fDGifGetRecordType)
		&& ResolveLibraryFunction(handle, "DGifOpen", library.fDGifOpen)
		&& ResolveLibraryFunction(handle, "EGifCloseFile", library.fEGifCloseFile)
		&& ResolveLibraryFunction(handle, "EGifGCBToExtension", library.fEGifGCBToExtension)
		&& ResolveLibraryFunction(handle, "EGifOpen", library.fEGifOpen)
		&& ResolveLibraryFunction(handle, "EGifPutExtension", library.fEGifPutExtension)
		&& ResolveLibraryFunction(handle, "EGifPutImageDesc", library.fEGifPutImageDesc)
		&& ResolveLibraryFunction(handle, "EGifPutLine", library.fEGifPutLine)
		&& ResolveLibraryFunction(handle, "EGifPutScreenDesc", library.fEGifPutScreenDesc)
		&& ResolveLibraryFunction(handle, "EGifSetGifVersion", library.fEGifSetGifVersion)
		&& ResolveLibraryFunction(handle, "GifErrorString", library.fGifErrorString)
		&& ResolveLibraryFunction(handle, "GifFreeMapObject", library.fGifFreeMapObject)
		&& ResolveLibraryFunction(handle, "GifMakeMapObject", library.fGifMakeMapObject)
		&& ResolveLibraryFunction(handle, "GifQuantizeBuffer", library.fGifQuantizeBuffer);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const GIFFunctions* GetGIFFunctions()
{
	// The static is initialised by the first call only, so a failed load is remembered as well:
	// later calls return the same null without trying again.
	static const GIFFunctions* sLibrary = OpenGIFFunctions();
	return sLibrary;
}

// Its functions, once GetGIFFunctions() has answered.
const GIFFunctions& Gif()
{
	// Dereferences without a test. Encode calls GetGIFFunctions() itself beforehand, and the
	// reading side gets here only after GIFReader::Open has done so.
	return *GetGIFFunctions();
}

constexpr const char* kNoLibrary = "libgif.so.7 cannot be loaded";

// The data being read and how far giflib has got. The bytes are borrowed, and fPosition never
// exceeds fCount, which lets ReadGIF subtract the two without wrapping.
struct GIFInput {
	const uBYTE* fBytes;
	VSize fCount;
	VSize fPosition = 0;
	bool fReadPastEnd = false; // giflib asked for bytes the data does not have
};

// The read callback given to DGifOpen. It copies what is left when giflib asks for more, and
// giflib takes the short count as a failed read. With 100 bytes and the position at 96, a request
// for 9 copies 4, sets fReadPastEnd and leaves the position at 100.
int ReadGIF(GifFileType* inFile, GifByteType* outBuffer, int inCount)
{
	auto* input = static_cast<GIFInput*>(inFile->UserData);
	const VSize count = std::min<VSize>(VSize(std::max(inCount, 0)), input->fCount - input->fPosition);
	if (count < VSize(std::max(inCount, 0)))
		input->fReadPastEnd = true;
	std::memcpy(outBuffer, input->fBytes + input->fPosition, count);
	input->fPosition += count;
	return int(count);
}

// The write callback given to EGifOpen, whose user data is Encode's output vector. It appends and
// reports the full count, since giflib treats any other count as a write error.
int WriteGIF(GifFileType* inFile, const GifByteType* inBuffer, int inCount)
{
	auto* output = static_cast<std::vector<uBYTE>*>(inFile->UserData);
	output->insert(output->end(), inBuffer, inBuffer + inCount);
	return inCount;
}

// Data cut short when giflib read past its end, else damaged.
VError ThrowGIFError(int inError, const GIFInput& inInput)
{
	// The flag counts beside the two giflib codes, so a read that ran out of data is reported as
	// truncation whatever code giflib gave for it.
	const bool truncated = inInput.fReadPastEnd || inError == D_GIF_ERR_EOF_TOO_SOON || inError == D_GIF_ERR_READ_FAILED;
	const char* message = Gif().fGifErrorString(inError);
	return vThrowError(truncated ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA, VString(message ? message : ""));
}

// Closes the decoder however the read ends.
struct GIFReader {
	// Stays null unless DGifOpen succeeded, so the destructor closes only a decoder that exists,
	// and by then the library is known to be loaded.
	GifFileType* fFile = nullptr;
	const GIFInput* fInput = nullptr;
	~GIFReader()
	{
		if (fFile) {
			int error = 0;
			Gif().fDGifCloseFile(fFile, &error);
		}
	}
	// Keeps a pointer to ioInput, both here and in giflib's user data, so the input must outlive
	// the reader. The callers declare it first, which destroys it last.
	VError Open(const void* inBytes, VSize inCount, GIFInput& ioInput)
	{
		// 13 bytes are the 6 of the signature and the 7 of the logical screen descriptor, the
		// least DGifOpen has to read.
		if (!inBytes || inCount < 13)
			return vThrowError(VE_PICTURE_TRUNCATED);
		if (!GetGIFFunctions())
			return vThrowError(VE_PICTURE_BAD_DATA, VString(kNoLibrary));
		int error = 0;
		fInput = &ioInput;
		fFile = Gif().fDGifOpen(&ioInput, ReadGIF, &error);
		return fFile ? VE_OK : ThrowGIFError(error, ioInput);
	}
	// Uses the error giflib stored in the open file, so it may be called only after Open has
	// succeeded.
	VError Failed() const { return ThrowGIFError(fFile->Error, *fInput); }
};

class VGIFCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "gif"; }
	std::string_view GetMIMEType() const override { return "image/gif"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		// Looks at the signature alone. Data that passes here can still be refused by Open, for
		// instance when it has between 6 and 12 bytes.
		return inBytes && inCount >= 6 && (std::memcmp(inBytes, "GIF87a", 6) == 0 || std::memcmp(inBytes, "GIF89a", 6) == 0);
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		GIFInput input{ static_cast<const uBYTE*>(inBytes), inCount };
		GIFReader reader;
		if (VError error = reader.Open(inBytes, inCount, input); error != VE_OK)
			return error;
		// DGifOpen has already read the logical screen descriptor, so no record is needed. This is
		// the screen's size, which is also the size of the image Decode makes, and not that of the
		// first frame.
		outWidth = reader.fFile->SWidth;
		outHeight = reader.fFile->SHeight;
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		GIFInput input{ static_cast<const uBYTE*>(inBytes), inCount };
		GIFReader reader;
		if (VError error = reader.Open(inBytes, inCount, input); error != VE_OK)
			return error;
		GifFileType* gif = reader.fFile;
		// Checked on the header's numbers, before DecodeFrame allocates an image of that size.
		if (!VImage::FitsLimits(gif->SWidth, gif->SHeight))
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(gif->SWidth) + "x" + std::to_string(gif->SHeight)));
		// Carried from the graphics control extension to the image record that follows it.
		// NO_TRANSPARENT_COLOR is negative, so no pixel index can equal it.
		int transparent = NO_TRANSPARENT_COLOR;
		for (;;) {
			GifRecordType record = UNDEFINED_RECORD_TYPE;
			if (Gif().fDGifGetRecordType(gif, &record) == GIF_ERROR)
				return reader.Failed();
			// The file ended properly, but no image record came before the end.
			if (record == TERMINATE_RECORD_TYPE)
				return vThrowError(VE_PICTURE_BAD_DATA, VString("no image"));
			if (record == EXTENSION_RECORD_TYPE) {
				int code = 0;
				GifByteType* block = nullptr;
				if (Gif().fDGifGetExtension(gif, &code, &block) == GIF_ERROR)
					return reader.Failed();
				GraphicsControlBlock control;
				// The first byte of an extension block is its length and the data follows. If
				// several control blocks come before the image, the last valid one wins, and one
				// without a transparent colour resets the value.
				if (code == GRAPHICS_EXT_FUNC_CODE && block && Gif().fDGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
					transparent = control.TransparentColor;
				// The remaining sub-blocks of any extension, known or not, must be consumed, or
				// the next record type would be read from the middle of it. A null block marks the
				// end.
				while (block)
					if (Gif().fDGifGetExtensionNext(gif, &block) == GIF_ERROR)
						return reader.Failed();
				continue;
			}
			if (record == IMAGE_DESC_RECORD_TYPE)
				return DecodeFrame(gif, reader, transparent, outImage);
		}
	}

	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override;

private:
	static VError DecodeFrame(GifFileType* ioGif, const GIFReader& inReader, int inTransparent, VRefPtr<VImage>& outImage);
};

VError VGIFCodec::DecodeFrame(GifFileType* ioGif, const GIFReader& inReader, int inTransparent, VRefPtr<VImage>& outImage)
{
	if (Gif().fDGifGetImageDesc(ioGif) == GIF_ERROR)
		return inReader.Failed();
	const GifImageDesc& frame = ioGif->Image;
	// A frame's own palette takes precedence over the one shared by the whole file. A file may
	// have neither, which is refused below.
	const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : ioGif->SColorMap;
	// The frame's size is stored apart from the screen's and can be larger, so it gets its own
	// check before it sizes the line buffer.
	if (!colors || frame.Width <= 0 || frame.Height <= 0 || !VImage::FitsLimits(frame.Width, frame.Height))
		return vThrowError(VE_PICTURE_BAD_DATA, VString("bad frame"));
	VRefPtr<VImage> result = VImage::Create(ioGif->SWidth, ioGif->SHeight);
	if (!result)
		return vGetLastError();
	std::vector<GifPixelType> line(size_t(frame.Width));
	// Interlaced rows come in four passes.
	std::vector<int> order;
	if (frame.Interlace) {
		// With 10 rows the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The n-th line
		// decoded belongs to the n-th row in this list.
		for (const auto& [start, step] : { std::pair{ 0, 8 }, std::pair{ 4, 8 }, std::pair{ 2, 4 }, std::pair{ 1, 2 } })
			for (int y = start; y < frame.Height; y += step)
				order.push_back(y);
	} else {
		for (int y = 0; y < frame.Height; ++y)
			order.push_back(y);
	}
	uBYTE* rows = result->GetData();
	for (int y : order) {
		// Each line has to be decoded even when its row falls outside the screen, because the
		// compressed data can only be read in sequence.
		if (Gif().fDGifGetLine(ioGif, line.data(), frame.Width) == GIF_ERROR)
			return inReader.Failed();
		const int top = frame.Top + y;
		if (top < 0 || top >= ioGif->SHeight)
			continue;
		auto* row = reinterpret_cast<uint32_t*>(rows + size_t(top) * size_t(result->GetStride()));
		for (int x = 0; x < frame.Width; ++x) {
			const int left = frame.Left + x;
			const int index = line[size_t(x)];
			// Pixels off the screen, transparent ones and indexes beyond the palette are skipped,
			// and keep what VImage::Create put there.
			if (left < 0 || left >= ioGif->SWidth || index == inTransparent || index >= colors->ColorCount)
				continue;
			const GifColorType& c = colors->Colors[index];
			// On a little-endian machine this value lies in memory as blue, green, red, alpha.
			// Alpha is always 255 here, so premultiplying would change nothing.
			row[left] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
		}
	}
	result->MarkDirty();
	outImage = result;
	return VE_OK;
}

VError VGIFCodec::Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const
{
	outBytes.clear();
	if (!GetGIFFunctions())
		return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(kNoLibrary));
	const int width = inImage.GetWidth(), height = inImage.GetHeight();
	const size_t count = size_t(width) * size_t(height);
	const std::vector<uBYTE> straight = StraightBGRARows(inImage);
	// Pixels under half opacity are the transparent colour.
	bool anyTransparent = false;
	for (size_t i = 0; i < count && !anyTransparent; ++i)
		anyTransparent = straight[i * 4 + 3] < 128;
	// Index 255 is kept free for the transparent colour when there is one, leaving 0 to 254 for
	// real colours.
	const int maxColors = anyTransparent ? 255 : 256;
	std::vector<GifPixelType> indexes(count);
	std::vector<GifColorType> palette(256);
	int colorCount = 0;
	// Maps each colour to its palette index, given in the order of first appearance.
	std::unordered_map<uint32_t, int> exact;
	bool fits = true;
	for (size_t i = 0; i < count && fits; ++i) {
		if (straight[i * 4 + 3] < 128)
			continue;
		const uint32_t rgb = uint32_t(straight[i * 4 + 2]) << 16 | uint32_t(straight[i * 4 + 1]) << 8 | straight[i * 4];
		// One lookup both finds a known colour and adds a new one under the next free index. When
		// the palette is already full, the entry just added has no palette slot, but the loop ends
		// at once and the indexes are all redone by the quantizer.
		auto [at, added] = exact.try_emplace(rgb, colorCount);
		if (added) {
			if (colorCount == maxColors) {
				fits = false;
				break;
			}
			palette[size_t(colorCount++)] = { GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb) };
		}
		indexes[i] = GifPixelType(at->second);
	}
	if (!fits) {
		std::vector<GifByteType> red(count), green(count), blue(count);
		for (size_t i = 0; i < count; ++i)
			red[i] = straight[i * 4 + 2], green[i] = straight[i * 4 + 1], blue[i] = straight[i * 4];
		// An in and out argument: the most colours allowed on entry, the number produced on
		// return. Passing 255 keeps index 255 out of the quantizer's reach.
		colorCount = maxColors;
		if (Gif().fGifQuantizeBuffer(unsigned(width), unsigned(height), &colorCount, red.data(), green.data(), blue.data(), indexes.data(), palette.data()) == GIF_ERROR)
			return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	}
	const int transparent = anyTransparent ? 255 : NO_TRANSPARENT_COLOR;
	// Done after both ways of choosing indexes, since the quantizer gives transparent pixels an
	// ordinary index that has to be replaced.
	if (anyTransparent)
		for (size_t i = 0; i < count; ++i)
			if (straight[i * 4 + 3] < 128)
				indexes[i] = 255;
	// giflib accepts only powers of two as a map size, so all 256 entries go in, however few are
	// used. The unused ones stay black.
	ColorMapObject* map = Gif().fGifMakeMapObject(256, palette.data());
	int error = 0;
	GifFileType* gif = map ? Gif().fEGifOpen(&outBytes, WriteGIF, &error) : nullptr;
	bool written = gif != nullptr;
	if (gif) {
		// Must come before the screen descriptor, since that call writes the version signature.
		// The control extension used for transparency exists only in GIF89a.
		Gif().fEGifSetGifVersion(gif, true);
		written = Gif().fEGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
		// The control extension applies to the image that follows it, so it goes between the
		// screen and image descriptors.
		if (written && anyTransparent) {
			GraphicsControlBlock control = { DISPOSAL_UNSPECIFIED, false, 0, transparent };
			GifByteType extension[4];
			const size_t length = Gif().fEGifGCBToExtension(&control, extension);
			written = Gif().fEGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
		}
		written = written && Gif().fEGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
		for (int y = 0; y < height && written; ++y)
			written = Gif().fEGifPutLine(gif, &indexes[size_t(y) * size_t(width)], width) == GIF_OK;
		// The close stands first in the condition so that it runs even after a failed step. It
		// writes the trailer and frees the encoder, so its own failure also makes the file
		// unusable.
		written = Gif().fEGifCloseFile(gif, &error) == GIF_OK && written;
	}
	// Ours to free whether or not the encoder opened. The map can be null here, which giflib
	// accepts.
	Gif().fGifFreeMapObject(map);
	if (!written) {
		outBytes.clear();
		return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	}
	return VE_OK;
}

} // namespace

const VPictureCodec& VPictureCodec::GetGIFCodec()
{
	// The codec has no fields and its methods are const, so one instance made at the first call
	// serves every caller.
	static const VGIFCodec sCodec;
	return sCodec;
}

} // namespace ulmo
