// PNG through libpng's simplified interface, which keeps libpng's error jumps inside
// libpng: failures come back as a zero result and a message.

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPaintPNG.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPixelRows.h"

#include <png.h>

#include <cstring>
#include <string>

namespace ulmo {

namespace {

// Its length is also the least size that BeginRead passes on to libpng.
constexpr uBYTE kPNGSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

VError ThrowPNGError(const png_image& inImage)
{
	std::string message = inImage.message;
	// How libpng says that the data stopped early.
	bool truncated = false;
	// One match is enough: "read beyond end of data" contains "beyond end" and gives
	// VE_PICTURE_TRUNCATED, while a message with none of these gives VE_PICTURE_BAD_DATA.
	for (const char* sign : { "EOF", "Not enough", "truncated", "beyond end" })
		truncated = truncated || message.find(sign) != std::string::npos;
	return vThrowError(truncated ? VE_PICTURE_TRUNCATED : VE_PICTURE_BAD_DATA, VString(message));
}

class VPNGCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "png"; }
	std::string_view GetMIMEType() const override { return "image/png"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		return inBytes && inCount >= sizeof(kPNGSignature) && std::memcmp(inBytes, kPNGSignature, sizeof(kPNGSignature)) == 0;
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		png_image image;
		if (VError error = BeginRead(image, inBytes, inCount); error != VE_OK)
			return error;
		// Capped so that the conversion to a signed value cannot turn negative.
		outWidth = sLONG(std::min<png_uint_32>(image.width, 0x7FFFFFFF));
		outHeight = sLONG(std::min<png_uint_32>(image.height, 0x7FFFFFFF));
		// Only the header was read, so the state libpng keeps for reading the pixels has to be
		// released here.
		png_image_free(&image);
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		outImage = nullptr;
		png_image image;
		if (VError error = BeginRead(image, inBytes, inCount); error != VE_OK)
			return error;
		if (!VImage::FitsLimits(image.width, image.height)) {
			png_image_free(&image);
			return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(image.width) + "x" + std::to_string(image.height)));
		}
		VRefPtr<VImage> result = VImage::Create(sLONG(image.width), sLONG(image.height));
		if (!result) {
			png_image_free(&image);
			return vGetLastError();
		}
		// Set after the header read, which fills in the file's own format. png_image_finish_read
		// then converts whatever colour type and depth the file has to 8-bit BGRA.
		image.format = PNG_FORMAT_BGRA;
		uBYTE* rows = result->GetData();
		if (!png_image_finish_read(&image, nullptr, rows, result->GetStride(), nullptr))
			return ThrowPNGError(image); // finish_read frees the image on failure
		// libpng delivers straight alpha while the image holds premultiplied pixels: a blue of 200
		// at alpha 128 becomes about 100.
		PremultiplyBGRARows(rows, result->GetWidth(), result->GetHeight(), result->GetStride());
		result->MarkDirty();
		outImage = result;
		return VE_OK;
	}

	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override { return EncodePNG(inImage, false, outBytes); }

private:
	// Reads the header into the image; the error thrown when it cannot.
	static VError BeginRead(png_image& outImage, const void* inBytes, VSize inCount);
};

} // namespace

VError EncodePNG(const VImage& inImage, bool inFast, std::vector<uBYTE>& outBytes)
{
	{
		const sLONG width = inImage.GetWidth(), height = inImage.GetHeight();
		// Undoes the premultiplication, since PNG stores straight alpha. The rows come without
		// padding, hence the stride of width * 4 below: 400 bytes for 100 pixels.
		const std::vector<uBYTE> straight = StraightBGRARows(inImage);
		png_image image;
		std::memset(&image, 0, sizeof(image));
		image.version = PNG_IMAGE_VERSION;
		image.width = png_uint_32(width);
		image.height = png_uint_32(height);
		image.format = PNG_FORMAT_BGRA;
		if (inFast)
			image.flags |= PNG_IMAGE_FLAG_FAST;
		// One pass into a buffer of the largest size the image can take.
		png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
		// The size goes into the write as the buffer's capacity and comes back as the bytes
		// written, to which the last resize cuts the buffer.
		outBytes.resize(size);
		if (!png_image_write_to_memory(&image, outBytes.data(), &size, 0, straight.data(), width * 4, nullptr)) {
			outBytes.clear();
			return vThrowError(VE_PICTURE_CANNOT_ENCODE, VString(image.message));
		}
		outBytes.resize(size);
		return VE_OK;
	}
}

// On success the caller holds libpng's read state and must end it with png_image_free or
// png_image_finish_read. On failure nothing is left to free.
VError VPNGCodec::BeginRead(png_image& outImage, const void* inBytes, VSize inCount)
{
	// libpng refuses an image whose version is not set or whose internal pointer is not null.
	std::memset(&outImage, 0, sizeof(outImage));
	outImage.version = PNG_IMAGE_VERSION;
	if (!inBytes || inCount < sizeof(kPNGSignature))
		return vThrowError(VE_PICTURE_TRUNCATED);
	if (!png_image_begin_read_from_memory(&outImage, inBytes, inCount))
		return ThrowPNGError(outImage);
	return VE_OK;
}

const VPictureCodec& VPictureCodec::GetPNGCodec()
{
	static const VPNGCodec sCodec;
	return sCodec;
}

} // namespace ulmo
