// WebP through libwebp: decoded to straight BGRA, encoded losslessly so that a picture written
// and read again keeps its pixels.

#include "platform/base/RuntimeModules.h"
#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPixelRows.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace ulmo {

namespace {

// libwebp, opened at the first WebP picture read or written: no other use maps it.
struct WebPFunctions {
	decltype(&::WebPDecodeBGRAInto) fDecodeBGRAInto = nullptr;
	decltype(&::WebPEncodeLosslessBGRA) fEncodeLosslessBGRA = nullptr;
	decltype(&::WebPEncodeBGRA) fEncodeBGRA = nullptr;
	decltype(&::WebPFree) fFree = nullptr;
	// The header's WebPGetFeatures is an inline wrapper around this function, so this is the name
	// the library exports and dlopen's handle can find.
	decltype(&::WebPGetFeaturesInternal) fGetFeaturesInternal = nullptr;
};

const WebPFunctions* OpenWebPFunctions()
{
	static WebPFunctions library;
	void* handle = ::dlopen("libwebp.so.7", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// One missing name makes the whole library unavailable, even for work that would not have
	// needed that function.
	const bool bound = ResolveLibraryFunction(handle, "WebPDecodeBGRAInto", library.fDecodeBGRAInto)
		&& ResolveLibraryFunction(handle, "WebPEncodeLosslessBGRA", library.fEncodeLosslessBGRA)
		&& ResolveLibraryFunction(handle, "WebPEncodeBGRA", library.fEncodeBGRA)
		&& ResolveLibraryFunction(handle, "WebPFree", library.fFree)
		&& ResolveLibraryFunction(handle, "WebPGetFeaturesInternal", library.fGetFeaturesInternal);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const WebPFunctions* GetWebPFunctions()
{
	// The outcome of the first attempt, null included, stands for the rest of the run.
	static const WebPFunctions* sLibrary = OpenWebPFunctions();
	return sLibrary;
}

// Its functions, once GetWebPFunctions() has answered.
const WebPFunctions& WebP()
{
	// Needs a successful check beforehand: ReadFeatures makes it for reading, EncodeWithQuality
	// for writing.
	return *GetWebPFunctions();
}

class VWebPCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "webp"; }
	std::string_view GetMIMEType() const override { return "image/webp"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		const auto* bytes = static_cast<const uBYTE*>(inBytes);
		// Bytes 4 to 7 lie between the two marks and hold the RIFF size, which is not compared
		// here.
		return bytes && inCount >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0;
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		WebPBitstreamFeatures features;
		if (VError error = ReadFeatures(inBytes, inCount, features); error != VE_OK)
			return error;
		outWidth = features.width;
		outHeight = features.height;
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		WebPBitstreamFeatures features;
		// Besides the dimensions this guarantees that the library is loaded and that at least 12
		// bytes are present, and the code below relies on both.
		if (VError error = ReadFeatures(inBytes, inCount, features); error != VE_OK)
			return error;
		if (!VImage::FitsLimits(features.width, features.height))
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(features.width) + "x" + std::to_string(features.height)));
		VRefPtr<VImage> result = VImage::Create(features.width, features.height);
		if (!result)
			return vGetLastError();
		uBYTE* rows = result->GetData();
		// Counted by stride and not by width, as the decoder places each row a full stride after
		// the one before.
		const size_t size = size_t(result->GetStride()) * size_t(result->GetHeight());
		if (!WebP().fDecodeBGRAInto(static_cast<const uint8_t*>(inBytes), inCount, rows, size, result->GetStride())) {
			// The RIFF header's size tells data cut short from damaged data.
			const auto* bytes = static_cast<const uBYTE*>(inBytes);
			// The size is little-endian and leaves out the 8 bytes before its own count: a claim
			// of 1000 means 1008 bytes in all, so 600 bytes are cut short. Working in 64 bits
			// keeps the addition from overflowing.
			const uint64_t claimed = uint64_t(bytes[4]) | uint64_t(bytes[5]) << 8 | uint64_t(bytes[6]) << 16 | uint64_t(bytes[7]) << 24;
			return vThrowError(claimed + 8 > inCount ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA);
		}
		// WebP keeps straight alpha while the image's pixels are premultiplied, so the rows are
		// converted in place before the image is handed out.
		PremultiplyBGRARows(rows, result->GetWidth(), result->GetHeight(), result->GetStride());
		result->MarkDirty();
		outImage = result;
		return VE_OK;
	}

	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override { return EncodeWithQuality(inImage, -1, outBytes); }

	// Without a quality (below 0) lossless.
	VError EncodeWithQuality(const VImage& inImage, double inQuality, std::vector<uBYTE>& outBytes) const override
	{
		// Encoding does not pass through ReadFeatures, so the library has to be tested here before
		// WebP() is used.
		if (!GetWebPFunctions()) {
			outBytes.clear();
			return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString("libwebp.so.7 cannot be loaded"));
		}
		// The reverse of Decode's premultiplying, in rows of exactly width * 4 bytes, which is the
		// stride given to the encoder below.
		const std::vector<uBYTE> straight = StraightBGRARows(inImage);
		uint8_t* encoded = nullptr;
		const int width = inImage.GetWidth(), height = inImage.GetHeight();
		// Quality runs from 0 to 1 and libwebp's from 0 to 100, so 0.8 becomes 80 and 2.5 is held
		// at 100. Exactly 0 is lossy at the lowest quality; only a negative value selects
		// lossless.
		const size_t size = inQuality < 0 ? WebP().fEncodeLosslessBGRA(straight.data(), width, height, width * 4, &encoded)
										  : WebP().fEncodeBGRA(straight.data(), width, height, width * 4, float(std::min(inQuality, 1.0) * 100), &encoded);
		// A size of 0 is how libwebp reports failure. encoded may then still be null, which
		// WebPFree accepts.
		if (size == 0) {
			WebP().fFree(encoded);
			outBytes.clear();
			return vThrowError(VE_PICTURE_CANNOT_ENCODE);
		}
		// The buffer is libwebp's allocation, so it is copied first and then returned through
		// WebPFree.
		outBytes.assign(encoded, encoded + size);
		WebP().fFree(encoded);
		return VE_OK;
	}

private:
	// The header's features; what libwebp says of data that stops early or is not WebP.
	static VError ReadFeatures(const void* inBytes, VSize inCount, WebPBitstreamFeatures& outFeatures)
	{
		// Absent data is reported as cut short. The minimum of 12 also covers the size bytes that
		// Decode reads after a failure.
		if (!inBytes || inCount < 12)
			return vThrowError(VE_PICTURE_TRUNCATED);
		if (!GetWebPFunctions())
			return vThrowError(VE_PICTURE_UNKNOWN_FORMAT, VString("libwebp.so.7 cannot be loaded"));
		// The ABI version lets libwebp refuse a caller built against headers that do not match it.
		switch (WebP().fGetFeaturesInternal(static_cast<const uint8_t*>(inBytes), inCount, &outFeatures, WEBP_DECODER_ABI_VERSION)) {
			case VP8_STATUS_OK: return VE_OK;
			case VP8_STATUS_NOT_ENOUGH_DATA: return vThrowError(VE_PICTURE_TRUNCATED);
			default: return vThrowError(VE_PICTURE_BAD_DATA);
		}
	}
};

} // namespace

const VPictureCodec& VPictureCodec::GetWebPCodec()
{
	// One instance serves all callers; it has no fields, so nothing passes between calls.
	static const VWebPCodec sCodec;
	return sCodec;
}

} // namespace ulmo
