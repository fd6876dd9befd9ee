#include "platform/emulation/PictOpcodes.h"
#include "platform/emulation/QuickDrawPicture.h"

#include "platform/base/VErrorContext.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

// The fixed part of the opcode's data: version, matrix, matte size and rectangle, mode, source
// rectangle, accuracy, mask size.
constexpr size_t kFixedPart = 68;
// The image description, up to and with its data size; the width and height within it.
constexpr size_t kDescriptionHead = 48;
constexpr size_t kDescriptionWidth = 32;
constexpr size_t kDescriptionDataSize = 44;
constexpr size_t kDescriptionDepth = 82;

uint32_t BigLong(const uBYTE* inData) { return (uint32_t(inData[0]) << 24) | (uint32_t(inData[1]) << 16) | (uint32_t(inData[2]) << 8) | inData[3]; }
uint16_t BigWord(const uBYTE* inData) { return uint16_t((inData[0] << 8) | inData[1]); }

// The opcode's image: its description's codec type, width, height and depth, and its bytes.
struct QuickTimeImage {
	std::string fCodec;
	int32_t fWidth = 0, fHeight = 0, fDepth = 0;
	const uBYTE* fData = nullptr;
	size_t fSize = 0;
	VRect fPlace; // the source rectangle through the matrix
};

bool ReadQuickTimeImage(const uBYTE* inData, size_t inSize, QuickTimeImage& outImage)
{
	if (!inData || inSize < kFixedPart)
		return false;
	const uint32_t matte = BigLong(inData + 38);
	const uint32_t mask = BigLong(inData + 64);
	if (matte > inSize - kFixedPart || mask > inSize - kFixedPart - matte)
		return false;
	const size_t description = kFixedPart + matte + mask;
	if (inSize - description < kDescriptionHead)
		return false;
	const uBYTE* head = inData + description;
	const uint32_t headSize = BigLong(head);
	if (headSize < kDescriptionHead || headSize > inSize - description)
		return false;
	outImage.fCodec.assign(reinterpret_cast<const char*>(head + 4), 4);
	outImage.fWidth = BigWord(head + kDescriptionWidth);
	outImage.fHeight = BigWord(head + kDescriptionWidth + 2);
	outImage.fDepth = headSize >= kDescriptionDepth + 2 ? BigWord(head + kDescriptionDepth) : 0;
	const size_t start = description + headSize;
	size_t length = BigLong(head + kDescriptionDataSize);
	if (length == 0 || length > inSize - start)
		length = inSize - start;
	outImage.fData = inData + start;
	outImage.fSize = length;
	// The matrix's scale and translation (16.16 fixed), applied to the source rectangle.
	const auto fixed = [&](size_t inIndex) { return double(int32_t(BigLong(inData + 2 + 4 * inIndex))) / 65536; };
	const auto word = [&](size_t inAt) { return double(int16_t(BigWord(inData + inAt))); };
	const double top = word(52), left = word(54), bottom = word(56), right = word(58);
	outImage.fPlace = { fixed(6) + left * fixed(0), fixed(7) + top * fixed(4), fixed(6) + right * fixed(0), fixed(7) + bottom * fixed(4) };
	return true;
}

// The codec of the image's type whose signature its bytes carry; null for another one.
const VPictureCodec* QuickTimeCodec(const QuickTimeImage& inImage)
{
	const VPictureCodec* codec = nullptr;
	if (inImage.fCodec == "jpeg")
		codec = &VPictureCodec::GetJPEGCodec();
	else if (inImage.fCodec == "png ")
		codec = &VPictureCodec::GetPNGCodec();
	return codec && codec->HasSignature(inImage.fData, inImage.fSize) ? codec : nullptr;
}

// A 32-bit raw image: rows of its width's pixels, the first byte of each unused.
VRefPtr<VImage> DecodeRawImage(const QuickTimeImage& inImage)
{
	const PictRect bounds { 0, 0, inImage.fHeight, inImage.fWidth };
	if (inImage.fDepth != 32 || !bounds.IsUsable() || inImage.fSize / 4 / size_t(inImage.fWidth) < size_t(inImage.fHeight))
		return nullptr;
	VRefPtr<VImage> image = VImage::Create(inImage.fWidth, inImage.fHeight);
	if (!image)
		return nullptr;
	for (int32_t y = 0; y < inImage.fHeight; ++y) {
		auto* row = reinterpret_cast<uint32_t*>(image->GetData() + size_t(y) * size_t(image->GetStride()));
		const uBYTE* from = inImage.fData + size_t(y) * size_t(inImage.fWidth) * 4;
		for (int32_t x = 0; x < inImage.fWidth; ++x, from += 4)
			row[x] = 0xFF000000u | (uint32_t(from[1]) << 16) | (uint32_t(from[2]) << 8) | from[3];
	}
	image->MarkDirty();
	return image;
}

} // namespace

bool DrawQuickTimeImageOpcode(VGraphicContext& ioContext, const uBYTE* inData, size_t inSize, uint16_t inOpcode)
{
	QuickTimeImage image;
	if ((inOpcode != 0x8200 && inOpcode != 0x8201) || !ReadQuickTimeImage(inData, inSize, image) || image.fPlace.IsEmpty())
		return false;
	VRefPtr<VImage> decoded;
	if (image.fCodec == "raw ") {
		decoded = DecodeRawImage(image);
	} else if (const VPictureCodec* codec = QuickTimeCodec(image)) {
		StErrorContextInstaller errors(false);
		if (codec->Decode(image.fData, image.fSize, decoded) != VE_OK)
			decoded = nullptr;
	}
	if (!decoded)
		return false;
	ioContext.DrawImage(*decoded, image.fPlace);
	return true;
}

bool ExtractPictCompressedImage(const uBYTE* inData, size_t inSize, std::vector<uBYTE>& outImage, std::string& outCodec)
{
	outImage.clear();
	outCodec.clear();
	VRect frame;
	int version = 0;
	if (!GetPictureFrame(inData, inSize, frame, &version) || version != 2)
		return false;
	PictReader reader(inData, inSize);
	reader.Skip(14);
	for (;;) {
		reader.AlignToWord();
		const uint16_t opcode = reader.Word();
		if (reader.Failed() || opcode == 0xFF)
			return false;
		const int32_t length = PictOpcodeDataLength(reader, opcode);
		if (length < 0)
			return false;
		if (opcode == 0x8200) {
			QuickTimeImage image;
			if (!reader.Has(size_t(length)) || !ReadQuickTimeImage(reader.Here(), size_t(length), image))
				return false;
			const VPictureCodec* codec = QuickTimeCodec(image);
			if (!codec)
				return false;
			outCodec = std::string(codec->GetName());
			outImage.assign(image.fData, image.fData + image.fSize);
			return true;
		}
		reader.Skip(size_t(length));
	}
}
