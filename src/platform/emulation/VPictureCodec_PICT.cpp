#include "platform/emulation/VPictureCodec_PICT.h"

#include "platform/base/VErrorContext.h"
#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>

using namespace ulmo;

namespace {

constexpr size_t kPictHeaderBytes = 18;

uint16_t Word(const uBYTE* inData, size_t inAt) { return uint16_t((inData[inAt] << 8) | inData[inAt + 1]); }

class VPICTCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "pict"; }
	std::string_view GetMIMEType() const override { return "image/pict"; }

	// A version 1 picture, or one of version 2 with a standard or an extended header.
	bool HasSignature(const void* inBytes, VSize inCount) const override
	{
		const auto* data = static_cast<const uBYTE*>(inBytes);
		if (!data || inCount < kPictHeaderBytes)
			return false;
		return Word(data, 10) == 0x1101 || (Word(data, 10) == 0x0011 && Word(data, 12) == 0x02FF && (Word(data, 16) == 0xFFFF || Word(data, 16) == 0xFFFE));
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		VRect frame;
		if (!GetPictureFrame(static_cast<const uBYTE*>(inBytes), inCount, frame))
			return vThrowError(VE_PICTURE_BAD_DATA);
		outWidth = sLONG(frame.GetWidth());
		outHeight = sLONG(frame.GetHeight());
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override
	{
		sLONG width = 0, height = 0;
		if (VError error = ReadDimensions(inBytes, inCount, width, height); error != VE_OK)
			return error;
		if (!VImage::FitsLimits(width, height))
			return vThrowError(VE_PICTURE_TOO_LARGE);
		outImage = RenderPicture(static_cast<const uBYTE*>(inBytes), inCount);
		return outImage ? VE_OK : vThrowError(VE_PICTURE_BAD_DATA);
	}

	// Over white: a picture has no transparency.
	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override
	{
		const sLONG width = inImage.GetWidth(), height = inImage.GetHeight();
		if (width > 0x3FFF / 4 * 4 || height > 0x7FFF)
			return vThrowError(VE_PICTURE_CANNOT_ENCODE);
		const uint16_t w = uint16_t(width), h = uint16_t(height);
		const uint16_t rowBytes = uint16_t(w * 4);
		outBytes.clear();
		PictBytesWriter pict(outBytes);
		pict.W(0).Rect(h, w).W(0x0011).W(0x02FF).W(0x0C00).L(0xFFFFFFFF);
		pict.L(0).L(0).L(uint32_t(w) << 16).L(uint32_t(h) << 16).L(0); // left, top, right, bottom; reserved
		pict.W(0x0001).W(10).Rect(h, w);
		pict.W(0x009A).L(0xFF).W(0x8000 | rowBytes).Rect(h, w).W(0).W(4).L(0).L(0x00480000).L(0x00480000);
		pict.W(16).W(32).W(3).W(8).L(0).L(0).L(0).Rect(h, w).Rect(h, w).W(0);
		std::vector<uBYTE> planes(size_t(w) * 3), packed;
		for (sLONG y = 0; y < height; ++y) {
			const auto* row = reinterpret_cast<const uint32_t*>(inImage.GetData() + size_t(y) * size_t(inImage.GetStride()));
			for (sLONG x = 0; x < width; ++x) {
				// Premultiplied over white: each component plus the part alpha leaves uncovered.
				const uint32_t pixel = row[x], uncovered = 255 - (pixel >> 24);
				planes[size_t(x)] = uBYTE(((pixel >> 16) & 0xFF) + uncovered);
				planes[size_t(w) + size_t(x)] = uBYTE(((pixel >> 8) & 0xFF) + uncovered);
				planes[2 * size_t(w) + size_t(x)] = uBYTE((pixel & 0xFF) + uncovered);
			}
			packed.clear();
			PackPictRow(planes.data(), planes.size(), packed);
			if (rowBytes > 250)
				pict.W(uint16_t(packed.size()));
			else
				outBytes.push_back(uBYTE(packed.size()));
			outBytes.insert(outBytes.end(), packed.begin(), packed.end());
		}
		if (outBytes.size() & 1)
			outBytes.push_back(0);
		pict.W(0x00FF);
		return VE_OK;
	}
};

} // namespace

const VPictureCodec& GetPICTCodec()
{
	static const VPICTCodec sCodec;
	return sCodec;
}

namespace {

const bool sPICTCodecRegistered = [] {
	VPictureCodec::RegisterCodec(GetPICTCodec(), { "pict", "pct", "pic" }, { "com.apple.pict", "image/x-pict", "image/x-macpict" });
	return true;
}();

} // namespace
