// JPEG 2000 through libopenjp2, opened at its first use: JP2 files and bare codestreams read
// (gray, gray with alpha, RGB and RGBA, components of any precision scaled to 8 bits), JP2
// written losslessly so that a picture written and read again keeps its pixels. The header's
// size is checked against the image limits before anything is decoded; the library's messages
// are kept for the error, never printed.

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPixelRows.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ulmo {

namespace {

constexpr uBYTE kJP2Signature[] = { 0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A };
constexpr uBYTE kCodestreamSignature[] = { 0xFF, 0x4F, 0xFF, 0x51 };

// The library's entry points, typed from openjpeg.h so that calls through them are checked by the
// compiler. They are null until OpenLibrary has bound them.
struct OpenJPEG {
	decltype(&opj_create_decompress) fCreateDecompress = nullptr;
	decltype(&opj_create_compress) fCreateCompress = nullptr;
	decltype(&opj_destroy_codec) fDestroyCodec = nullptr;
	decltype(&opj_set_default_decoder_parameters) fDefaultDecoder = nullptr;
	decltype(&opj_set_default_encoder_parameters) fDefaultEncoder = nullptr;
	decltype(&opj_setup_decoder) fSetupDecoder = nullptr;
	decltype(&opj_setup_encoder) fSetupEncoder = nullptr;
	decltype(&opj_set_error_handler) fSetErrorHandler = nullptr;
	decltype(&opj_set_warning_handler) fSetWarningHandler = nullptr;
	decltype(&opj_set_info_handler) fSetInfoHandler = nullptr;
	decltype(&opj_read_header) fReadHeader = nullptr;
	decltype(&opj_decode) fDecode = nullptr;
	decltype(&opj_end_decompress) fEndDecompress = nullptr;
	decltype(&opj_start_compress) fStartCompress = nullptr;
	decltype(&opj_encode) fEncode = nullptr;
	decltype(&opj_end_compress) fEndCompress = nullptr;
	decltype(&opj_image_create) fImageCreate = nullptr;
	decltype(&opj_image_destroy) fImageDestroy = nullptr;
	decltype(&opj_stream_create) fStreamCreate = nullptr;
	decltype(&opj_stream_destroy) fStreamDestroy = nullptr;
	decltype(&opj_stream_set_read_function) fSetRead = nullptr;
	decltype(&opj_stream_set_write_function) fSetWrite = nullptr;
	decltype(&opj_stream_set_skip_function) fSetSkip = nullptr;
	decltype(&opj_stream_set_seek_function) fSetSeek = nullptr;
	decltype(&opj_stream_set_user_data) fSetUserData = nullptr;
	decltype(&opj_stream_set_user_data_length) fSetUserDataLength = nullptr;
};

// Returns the table only when all the names were found, since the codec calls these pointers
// without testing them one by one. The library stays loaded from then on.
const OpenJPEG* OpenLibrary()
{
	static OpenJPEG library;
	void* handle = ::dlopen("libopenjp2.so.7", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	const bool bound = ResolveLibraryFunction(handle, "opj_create_decompress", library.fCreateDecompress)
		&& ResolveLibraryFunction(handle, "opj_create_compress", library.fCreateCompress) && ResolveLibraryFunction(handle, "opj_destroy_codec", library.fDestroyCodec)
		&& ResolveLibraryFunction(handle, "opj_set_default_decoder_parameters", library.fDefaultDecoder)
		&& ResolveLibraryFunction(handle, "opj_set_default_encoder_parameters", library.fDefaultEncoder)
		&& ResolveLibraryFunction(handle, "opj_setup_decoder", library.fSetupDecoder) && ResolveLibraryFunction(handle, "opj_setup_encoder", library.fSetupEncoder)
		&& ResolveLibraryFunction(handle, "opj_set_error_handler", library.fSetErrorHandler)
		&& ResolveLibraryFunction(handle, "opj_set_warning_handler", library.fSetWarningHandler)
		&& ResolveLibraryFunction(handle, "opj_set_info_handler", library.fSetInfoHandler) && ResolveLibraryFunction(handle, "opj_read_header", library.fReadHeader)
		&& ResolveLibraryFunction(handle, "opj_decode", library.fDecode) && ResolveLibraryFunction(handle, "opj_end_decompress", library.fEndDecompress)
		&& ResolveLibraryFunction(handle, "opj_start_compress", library.fStartCompress) && ResolveLibraryFunction(handle, "opj_encode", library.fEncode)
		&& ResolveLibraryFunction(handle, "opj_end_compress", library.fEndCompress) && ResolveLibraryFunction(handle, "opj_image_create", library.fImageCreate)
		&& ResolveLibraryFunction(handle, "opj_image_destroy", library.fImageDestroy) && ResolveLibraryFunction(handle, "opj_stream_create", library.fStreamCreate)
		&& ResolveLibraryFunction(handle, "opj_stream_destroy", library.fStreamDestroy)
		&& ResolveLibraryFunction(handle, "opj_stream_set_read_function", library.fSetRead)
		&& ResolveLibraryFunction(handle, "opj_stream_set_write_function", library.fSetWrite)
		&& ResolveLibraryFunction(handle, "opj_stream_set_skip_function", library.fSetSkip)
		&& ResolveLibraryFunction(handle, "opj_stream_set_seek_function", library.fSetSeek)
		&& ResolveLibraryFunction(handle, "opj_stream_set_user_data", library.fSetUserData)
		&& ResolveLibraryFunction(handle, "opj_stream_set_user_data_length", library.fSetUserDataLength);
	return bound ? &library : nullptr;
}

const OpenJPEG* GetLibrary()
{
	// The outcome of the first call is kept, a failure included, so a missing library is looked
	// for only once.
	static const OpenJPEG* sLibrary = OpenLibrary();
	return sLibrary;
}

// The bytes a stream reads or the buffer it writes, with its position.
struct MemoryStream {
	const uBYTE* fBytes = nullptr;
	VSize fCount = 0;
	// Set for writing and null for reading. SkipBytes and SeekBytes use it to tell the two kinds
	// of stream apart. The vector belongs to the caller of Encode.
	std::vector<uBYTE>* fOutput = nullptr;
	VSize fPosition = 0;
};

// Read callback: a request larger than the remainder gets only what is left.
OPJ_SIZE_T ReadBytes(void* outBuffer, OPJ_SIZE_T inCount, void* inData)
{
	auto* stream = static_cast<MemoryStream*>(inData);
	const VSize left = stream->fCount - std::min(stream->fPosition, stream->fCount);
	// OpenJPEG expects -1, and not 0, as the sign that the stream has ended.
	if (left == 0)
		return OPJ_SIZE_T(-1);
	const VSize count = std::min<VSize>(inCount, left);
	std::memcpy(outBuffer, stream->fBytes + stream->fPosition, count);
	stream->fPosition += count;
	return count;
}

OPJ_SIZE_T WriteBytes(void* inBuffer, OPJ_SIZE_T inCount, void* inData)
{
	auto* stream = static_cast<MemoryStream*>(inData);
	std::vector<uBYTE>& output = *stream->fOutput;
	// The buffer grows only when the write passes its end, so bytes written after a seek back
	// replace the old ones. Writing 8 bytes at position 0 of a 100-byte output leaves it at 100
	// bytes. The encoder relies on this to fill in a box length once the codestream's size is
	// known.
	if (output.size() < stream->fPosition + inCount)
		output.resize(stream->fPosition + inCount);
	std::memcpy(output.data() + stream->fPosition, inBuffer, inCount);
	stream->fPosition += inCount;
	return inCount;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T inCount, void* inData)
{
	auto* stream = static_cast<MemoryStream*>(inData);
	// An output has no end of its own, so a forward skip is bounded by the data only when reading.
	const VSize end = stream->fOutput ? VSize(-1) : stream->fCount;
	if (inCount < 0) {
		const VSize back = std::min<VSize>(VSize(-inCount), stream->fPosition);
		stream->fPosition -= back;
		return -OPJ_OFF_T(back);
	}
	const VSize forward = std::min<VSize>(VSize(inCount), end - stream->fPosition);
	stream->fPosition += forward;
	return OPJ_OFF_T(forward);
}

OPJ_BOOL SeekBytes(OPJ_OFF_T inPosition, void* inData)
{
	auto* stream = static_cast<MemoryStream*>(inData);
	// Seeking exactly to the end of the input is allowed, and the next read then reports the end.
	// An output may be positioned beyond its present size, as WriteBytes fills the gap with zeros
	// when it grows the buffer.
	if (inPosition < 0 || (!stream->fOutput && VSize(inPosition) > stream->fCount))
		return OPJ_FALSE;
	stream->fPosition = VSize(inPosition);
	return OPJ_TRUE;
}

void KeepMessage(const char* inMessage, void* inData)
{
	auto* messages = static_cast<std::string*>(inData);
	// The length is tested before the append, so the text can pass 1024 by part of one message: at
	// 1000 characters another 100 are still added, and what follows is dropped.
	if (messages->size() < 1024 && inMessage)
		*messages += inMessage;
}

void IgnoreMessage(const char*, void*) {}

// A codec and a stream over memory, given back to the library at the end.
class Session {
public:
	// Takes ownership of inCodec, which may be null, but only borrows inMemory, which must outlive
	// the session. A failure leaves fCodec or fStream null for IsValid() to report.
	Session(const OpenJPEG& inLibrary, opj_codec_t* inCodec, MemoryStream& inMemory, bool inInput)
		: fLibrary(inLibrary)
		, fCodec(inCodec)
	{
		if (!fCodec)
			return;
		// Set before the codec does any work, so that errors from the first step on are collected.
		// The codec keeps the address of fMessages, so the session must not move.
		fLibrary.fSetErrorHandler(fCodec, &KeepMessage, &fMessages);
		fLibrary.fSetWarningHandler(fCodec, &IgnoreMessage, nullptr);
		fLibrary.fSetInfoHandler(fCodec, &IgnoreMessage, nullptr);
		fStream = fLibrary.fStreamCreate(64 * 1024, inInput ? OPJ_TRUE : OPJ_FALSE);
		if (!fStream)
			return;
		// The null is the function that would free the user data: the stream does not own the
		// memory.
		fLibrary.fSetUserData(fStream, &inMemory, nullptr);
		if (inInput) {
			// OpenJPEG uses this length to know how many bytes remain, and so to judge the lengths
			// it finds in the data.
			fLibrary.fSetUserDataLength(fStream, inMemory.fCount);
			fLibrary.fSetRead(fStream, &ReadBytes);
		} else {
			fLibrary.fSetWrite(fStream, &WriteBytes);
		}
		fLibrary.fSetSkip(fStream, &SkipBytes);
		fLibrary.fSetSeek(fStream, &SeekBytes);
	}
	// Runs before the members are destroyed, so fMessages still exists if the library reports
	// something while it closes. Each pointer may be null after a partial setup.
	~Session()
	{
		if (fImage)
			fLibrary.fImageDestroy(fImage);
		if (fStream)
			fLibrary.fStreamDestroy(fStream);
		if (fCodec)
			fLibrary.fDestroyCodec(fCodec);
	}
	// A copy would free the same codec, stream and image twice. Deleting it also rules out moves,
	// so ReadHeader passes the session on through a unique_ptr.
	Session(const Session&) = delete;
	Session& operator=(const Session&) = delete;

	bool IsValid() const { return fCodec && fStream; }

private:
	const OpenJPEG& fLibrary;

public:
	opj_codec_t* fCodec;
	opj_stream_t* fStream = nullptr;
	// Owned by the session as soon as it is set, either by ReadHeader for reading or by Encode for
	// writing.
	opj_image_t* fImage = nullptr;
	std::string fMessages;
};

class VJPEG2000Codec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "jpeg2000"; }
	std::string_view GetMIMEType() const override { return "image/jp2"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override { return FormatOf(inBytes, inCount) != OPJ_CODEC_UNKNOWN; }

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		MemoryStream memory;
		std::unique_ptr<Session> session;
		if (VError error = ReadHeader(inBytes, inCount, memory, session); error != VE_OK)
			return error;
		// The image is an area on a reference grid that need not start at 0: from x0 = 10 to x1 =
		// 110 it is 100 wide.
		outWidth = sLONG(session->fImage->x1 - session->fImage->x0);
		outHeight = sLONG(session->fImage->y1 - session->fImage->y0);
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		// Declared before the session, so that it is destroyed after the stream that points to it.
		MemoryStream memory;
		std::unique_ptr<Session> session;
		if (VError error = ReadHeader(inBytes, inCount, memory, session); error != VE_OK)
			return error;
		opj_image_t* header = session->fImage;
		const uint64_t width = header->x1 - header->x0, height = header->y1 - header->y0;
		// Sizes are capped at 2^30 before the conversion to a signed type, where 3000000000 could
		// turn negative and look small. The message below shows the uncapped numbers.
		if (width == 0 || height == 0 || !VImage::FitsLimits(sLONG(std::min<uint64_t>(width, 1u << 30)), sLONG(std::min<uint64_t>(height, 1u << 30))))
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(width) + "x" + std::to_string(height)));
		// The meaning of the components is taken from their number alone, and only one to four of
		// them have a meaning below.
		if (header->numcomps == 0 || header->numcomps > 4)
			return vThrowError(VE_PICTURE_BAD_DATA, VString(std::to_string(header->numcomps) + " components"));
		// Cannot be null here, as ReadHeader fails when the library is missing.
		const OpenJPEG& library = *GetLibrary();
		if (!library.fDecode(session->fCodec, session->fStream, header) || !library.fEndDecompress(session->fCodec, session->fStream))
			return vThrowError(memory.fPosition >= inCount ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA, VString(std::string_view(session->fMessages)));
		// Every component at the image's own size, of a precision that fits.
		for (OPJ_UINT32 c = 0; c < header->numcomps; ++c) {
			// Checked after decoding, since the header leaves data empty. The loops below use one
			// index, y * width + x, for all components, so a chroma plane of half the width would
			// be read past its end.
			const opj_image_comp_t& component = header->comps[c];
			if (!component.data || component.w != width || component.h != height || component.prec == 0 || component.prec > 16)
				return vThrowError(VE_PICTURE_BAD_DATA, VString("subsampled or unsupported components"));
		}
		VRefPtr<VImage> image = VImage::Create(sLONG(width), sLONG(height));
		if (!image)
			return vGetLastError();
		const bool color = header->numcomps >= 3;
		// One component is gray, two are gray and alpha, three are RGB, four are RGBA. When there
		// is alpha, it is the last one.
		const bool alpha = header->numcomps == 2 || header->numcomps == 4;
		// Brings one sample to 0..255, whatever its sign and precision.
		auto sample = [&](OPJ_UINT32 inComponent, size_t inIndex) -> uBYTE {
			const opj_image_comp_t& component = header->comps[inComponent];
			int64_t value = component.data[inIndex];
			// Signed samples are centred on zero. Adding half the range makes them start at 0:
			// with 8 bits, -128 becomes 0 and 127 becomes 255.
			if (component.sgnd)
				value += int64_t(1) << (component.prec - 1);
			const int64_t top = (int64_t(1) << component.prec) - 1;
			// Decoded values can fall slightly outside the range their precision allows, above all
			// after lossy compression, and would wrap in the conversion to a byte.
			value = std::clamp<int64_t>(value, 0, top);
			// Adding half of top rounds to the nearest value. With 12 bits, top is 4095 and 2048
			// gives (522240 + 2047) / 4095 = 128. With 8 bits the value comes back unchanged,
			// which the lossless round trip needs.
			return uBYTE((value * 255 + top / 2) / top);
		};
		uBYTE* rows = image->GetData();
		for (uint64_t y = 0; y < height; ++y) {
			uBYTE* pixel = rows + size_t(y) * size_t(image->GetStride());
			for (uint64_t x = 0; x < width; ++x, pixel += 4) {
				const size_t index = size_t(y * width + x);
				const uBYTE red = sample(0, index);
				// The bytes of a pixel are blue, green, red, alpha. A gray picture repeats its
				// single value in the three colours.
				pixel[2] = red;
				pixel[1] = color ? sample(1, index) : red;
				pixel[0] = color ? sample(2, index) : red;
				pixel[3] = alpha ? sample(header->numcomps - 1, index) : 255;
			}
		}
		// The samples were stored with straight alpha, so the colours are multiplied once all rows
		// are complete. Encode does the reverse through StraightBGRARows.
		PremultiplyBGRARows(rows, image->GetWidth(), image->GetHeight(), image->GetStride());
		image->MarkDirty();
		outImage = image;
		return VE_OK;
	}

	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override
	{
		outBytes.clear();
		const OpenJPEG* library = GetLibrary();
		if (!library)
			return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString("libopenjp2"));
		const std::vector<uBYTE> straight = StraightBGRARows(inImage);
		const sLONG width = inImage.GetWidth(), height = inImage.GetHeight();
		// Looks at the alpha bytes alone, 3, 7, 11 and so on, and stops at the first that is not
		// 255. An opaque picture is written without an alpha component.
		bool opaque = true;
		for (size_t i = 3; i < straight.size() && opaque; i += 4)
			opaque = straight[i] == 255;
		const OPJ_UINT32 count = opaque ? 3 : 4;
		// Zeroed, so the origin stays at 0 and the samples are unsigned. A dx and dy of 1 mean no
		// subsampling, which Decode requires.
		opj_image_cmptparm_t parameters[4] = {};
		for (OPJ_UINT32 c = 0; c < count; ++c) {
			parameters[c].dx = parameters[c].dy = 1;
			parameters[c].w = OPJ_UINT32(width);
			parameters[c].h = OPJ_UINT32(height);
			parameters[c].prec = 8;
		}
		opj_image_t* image = library->fImageCreate(count, parameters, OPJ_CLRSPC_SRGB);
		if (!image)
			return vThrowError(VE_PICTURE_CANNOT_ENCODE);
		// opj_image_create sizes the components but leaves the image area at zero, and the encoder
		// takes the picture's extent from that area.
		image->x1 = OPJ_UINT32(width);
		image->y1 = OPJ_UINT32(height);
		// Marks the fourth component as opacity, so that the JP2 header describes it as such to
		// other readers.
		if (!opaque)
			image->comps[3].alpha = 1;
		for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
			image->comps[0].data[i] = straight[i * 4 + 2];
			image->comps[1].data[i] = straight[i * 4 + 1];
			image->comps[2].data[i] = straight[i * 4];
			if (!opaque)
				image->comps[3].data[i] = straight[i * 4 + 3];
		}
		MemoryStream memory;
		memory.fOutput = &outBytes;
		Session session(*library, library->fCreateCompress(OPJ_CODEC_JP2), memory, false);
		// Handed over at once, even if the session is not valid, so its destructor frees the image
		// on each way out below.
		session.fImage = image;
		opj_cparameters_t settings;
		// Sets every field, so it has to come before the settings chosen here. It also leaves the
		// reversible transform selected.
		library->fDefaultEncoder(&settings);
		// Reversible wavelet, one lossless layer.
		settings.tcp_numlayers = 1;
		// A rate of 0 means no compression target for the layer, so nothing is thrown away.
		settings.tcp_rates[0] = 0;
		settings.cp_disto_alloc = 1;
		// The colour transform mixes the first three components for better compression. It is
		// reversible here, and is used only when there is no alpha.
		settings.tcp_mct = opaque ? 1 : 0;
		// Each resolution halves the smaller side: no more of them than it has halvings.
		settings.numresolution = 1;
		// For 100x20 the smaller side gives 20, 10, 5, 2, 1, hence 5 resolutions. A side of one
		// pixel gives 1, and from 32 pixels up the limit of 6 is reached.
		while (settings.numresolution < 6 && (std::min(width, height) >> settings.numresolution) > 0)
			++settings.numresolution;
		// OpenJPEG requires this order. The chain stops at the first failure, so a null codec or
		// stream is never used. The output is complete only after the last call, which flushes the
		// stream's buffer.
		const bool written = session.IsValid() && library->fSetupEncoder(session.fCodec, &settings, image) && library->fStartCompress(session.fCodec, image, session.fStream)
			&& library->fEncode(session.fCodec, session.fStream) && library->fEndCompress(session.fCodec, session.fStream);
		if (!written) {
			// Part of a file may already have been written, and the caller must not take it for a
			// picture.
			outBytes.clear();
			return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(std::string_view(session.fMessages)));
		}
		return VE_OK;
	}

private:
	// Compares the opening bytes with both signatures. Null data, or data shorter than a
	// signature, does not match it, so the answer is then OPJ_CODEC_UNKNOWN.
	static OPJ_CODEC_FORMAT FormatOf(const void* inBytes, VSize inCount)
	{
		const auto* bytes = static_cast<const uBYTE*>(inBytes);
		if (bytes && inCount >= sizeof(kJP2Signature) && std::memcmp(bytes, kJP2Signature, sizeof(kJP2Signature)) == 0)
			return OPJ_CODEC_JP2;
		if (bytes && inCount >= sizeof(kCodestreamSignature) && std::memcmp(bytes, kCodestreamSignature, sizeof(kCodestreamSignature)) == 0)
			return OPJ_CODEC_J2K;
		return OPJ_CODEC_UNKNOWN;
	}

	// The session with the header read (its image holds the sizes, no pixels yet).
	static VError ReadHeader(const void* inBytes, VSize inCount, MemoryStream& ioMemory, std::unique_ptr<Session>& outSession)
	{
		const OpenJPEG* library = GetLibrary();
		if (!library)
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT, VString("libopenjp2"));
		const OPJ_CODEC_FORMAT format = FormatOf(inBytes, inCount);
		// With fewer than 4 bytes not even the shorter signature can be recognised, so the data
		// counts as cut short.
		if (format == OPJ_CODEC_UNKNOWN)
			return vThrowError(inCount < sizeof(kCodestreamSignature) ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA);
		ioMemory.fBytes = static_cast<const uBYTE*>(inBytes);
		ioMemory.fCount = inCount;
		outSession = std::make_unique<Session>(*library, library->fCreateDecompress(format), ioMemory, true);
		opj_dparameters_t parameters;
		library->fDefaultDecoder(&parameters);
		// On this and later failures outSession is already set but not ready for use. Its
		// destructor releases whatever was created.
		if (!outSession->IsValid() || !library->fSetupDecoder(outSession->fCodec, &parameters))
			return vThrowError(VE_PICTURE_BAD_DATA);
		// The library allocates the image and stores it straight into the session, which then owns
		// it. Decode passes the same image on to receive the pixels.
		if (!library->fReadHeader(outSession->fStream, outSession->fCodec, &outSession->fImage) || !outSession->fImage)
			return vThrowError(ioMemory.fPosition >= inCount ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA, VString(std::string_view(outSession->fMessages)));
		return VE_OK;
	}
};

} // namespace

const VPictureCodec& VPictureCodec::GetJPEG2000Codec()
{
	// Made at the first call and shared from then on. It keeps no state between calls, as each
	// read or write has a session of its own.
	static const VJPEG2000Codec sCodec;
	return sCodec;
}

} // namespace ulmo
