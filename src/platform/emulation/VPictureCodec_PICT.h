#pragma once

// Mac pictures ("PICT") as a picture codec: the data recognised by its header, decoded by the
// QuickDraw player, and images written as version 2 pictures of one 32-bit pixel map packed by
// component (what other programs read back at the same size). Pictures go through the
// QuickDraw bridge when one is installed; their files open with a header of 512 zero bytes.

#include "platform/paint/VPictureCodec.h"

class VPictureCodec_PICT final : public ulmo::VPictureCodec {
public:
	std::string_view GetName() const override { return "pict"; }
	std::string_view GetMIMEType() const override { return "image/pict"; }
	// A version 1 picture, or one of version 2 with a standard or an extended header.
	bool ValidateData(const void* inBytes, ulmo::VSize inCount) const override;
	[[nodiscard]] ulmo::VError ReadDimensions(const void* inBytes, ulmo::VSize inCount, ulmo::sLONG& outWidth, ulmo::sLONG& outHeight) const override;
	[[nodiscard]] ulmo::VError Decode(const void* inBytes, ulmo::VSize inCount, ulmo::VRefPtr<ulmo::VImage>& outImage) const override;
	// Over white: a picture has no transparency.
	[[nodiscard]] ulmo::VError Encode(const ulmo::VImage& inImage, std::vector<ulmo::uBYTE>& outBytes) const override;
	// The picture's Mac picture from the bridge (its own data at the identity matrix, else drawn
	// on white under its settings), header words big-endian; without a bridge as any codec. The
	// format is lossless: the quality is not used.
	[[nodiscard]] ulmo::VError EncodeToBlob(const ulmo::VPicture& inPicture, double inQuality, std::vector<ulmo::uBYTE>& outBytes) const override;
	// 512 zero bytes, then the picture.
	[[nodiscard]] ulmo::VError EncodeToFile(const ulmo::VPicture& inPicture, double inQuality, const ulmo::VFile& inFile) const override;
};

const VPictureCodec_PICT& GetPICTCodec();
