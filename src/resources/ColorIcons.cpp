#include "resources/ColorIcons.h"

#include "platform/emulation/MacMemory.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureCodec.h"

#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kPixMapSize = 50;
constexpr size_t kBitMapSize = 14;
constexpr size_t kIconHeaderSize = kPixMapSize + 2 * kBitMapSize + 4; // and the data handle
constexpr sLONG kMaxIconSide = 1024;

// Reads big-endian numbers inside the data; every read past the end marks the reader failed.
class IconReader {
public:
	IconReader(const uBYTE* inData, size_t inSize)
		: fData(inData)
		, fSize(inSize)
	{}
	uint16_t Word(size_t inAt)
	{
		if (inAt + 2 > fSize) {
			fFailed = true;
			return 0;
		}
		return uint16_t((fData[inAt] << 8) | fData[inAt + 1]);
	}
	sWORD SignedWord(size_t inAt) { return sWORD(Word(inAt)); }
	bool Has(size_t inAt, size_t inCount) const { return inAt <= fSize && inCount <= fSize - inAt; }
	const uBYTE* At(size_t inAt) const { return fData + inAt; }
	bool Failed() const { return fFailed; }

private:
	const uBYTE* fData;
	size_t fSize;
	bool fFailed = false;
};

struct IconRect {
	sLONG fWidth = 0;
	sLONG fHeight = 0;
};

// The bounds rectangle (top, left, bottom, right) at the offset.
IconRect ReadBounds(IconReader& ioReader, size_t inAt)
{
	const sLONG top = ioReader.SignedWord(inAt), left = ioReader.SignedWord(inAt + 2);
	const sLONG bottom = ioReader.SignedWord(inAt + 4), right = ioReader.SignedWord(inAt + 6);
	return { right - left, bottom - top };
}

} // namespace

VRefPtr<VImage> DecodeColorIcon(const uBYTE* inData, size_t inSize)
{
	if (!inData)
		return nullptr;
	IconReader reader(inData, inSize);
	// The pixel map: base address (4), row bytes (2, high bits flags), bounds (8), version,
	// packing type, packing size, resolutions, pixel type, pixel size at 32.
	const size_t pixelRowBytes = reader.Word(4) & 0x3FFF;
	const IconRect bounds = ReadBounds(reader, 6);
	const uint16_t depth = reader.Word(kPixMapSize - 18);
	// The mask and the icon bit maps: base address (4), row bytes (2), bounds (8).
	const size_t maskRowBytes = reader.Word(kPixMapSize + 4) & 0x3FFF;
	const IconRect maskBounds = ReadBounds(reader, kPixMapSize + 6);
	const size_t iconRowBytes = reader.Word(kPixMapSize + kBitMapSize + 4) & 0x3FFF;
	if (reader.Failed() || bounds.fWidth <= 0 || bounds.fHeight <= 0 || bounds.fWidth > kMaxIconSide || bounds.fHeight > kMaxIconSide)
		return nullptr;
	if (depth != 1 && depth != 2 && depth != 4 && depth != 8)
		return nullptr;
	const size_t width = size_t(bounds.fWidth), height = size_t(bounds.fHeight);
	if (pixelRowBytes * 8 < width * depth)
		return nullptr;
	// A mask narrower or shorter than the icon leaves the rest out.
	const bool maskUsable = maskBounds.fWidth > 0 && maskBounds.fHeight > 0 && maskRowBytes * 8 >= size_t(maskBounds.fWidth);
	const size_t maskHeight = maskUsable ? size_t(maskBounds.fHeight) : 0;
	const size_t maskAt = kIconHeaderSize;
	const size_t iconAt = maskAt + maskRowBytes * maskHeight;
	const IconRect iconBounds = ReadBounds(reader, kPixMapSize + kBitMapSize + 6);
	const size_t tableAt = iconAt + iconRowBytes * size_t(iconBounds.fHeight > 0 ? iconBounds.fHeight : 0);
	// The colour table: seed (4), flags (2), the last entry's index (2), entries of value and
	// red, green, blue words.
	if (!reader.Has(tableAt, 8))
		return nullptr;
	const size_t entries = size_t(reader.Word(tableAt + 6)) + 1;
	const size_t pixelsAt = tableAt + 8 + entries * 8;
	if (!reader.Has(tableAt + 8, entries * 8) || !reader.Has(pixelsAt, pixelRowBytes * height))
		return nullptr;
	std::vector<uint32_t> colors(size_t(1) << depth, 0xFF000000u);
	for (size_t n = 0; n < entries; ++n) {
		const size_t at = tableAt + 8 + n * 8;
		// Device tables number their entries in order; the others give each entry's value.
		const size_t index = (reader.Word(tableAt + 4) & 0x8000) ? n : reader.Word(at);
		if (index < colors.size())
			colors[index] = 0xFF000000u | (uint32_t(reader.Word(at + 2) >> 8) << 16) | (uint32_t(reader.Word(at + 4) >> 8) << 8) | uint32_t(reader.Word(at + 6) >> 8);
	}
	VRefPtr<VImage> image = VImage::Create(bounds.fWidth, bounds.fHeight);
	if (!image)
		return nullptr;
	uBYTE* pixels = image->GetData();
	const sLONG stride = image->GetStride();
	for (size_t y = 0; y < height; ++y) {
		const uBYTE* row = reader.At(pixelsAt + y * pixelRowBytes);
		auto* out = reinterpret_cast<uint32_t*>(pixels + y * size_t(stride));
		for (size_t x = 0; x < width; ++x) {
			const size_t bit = x * depth;
			const size_t index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
			const bool shown = y < maskHeight && x < size_t(maskBounds.fWidth) && (reader.At(maskAt + y * maskRowBytes)[x / 8] & (0x80 >> (x % 8)));
			// Opaque or fully transparent: premultiplied is the colour or nothing.
			out[x] = shown ? colors[index] : 0;
		}
	}
	image->MarkDirty();
	return image;
}

bool MakePictureFromColorIcon(const uBYTE* inData, size_t inSize, VPicture& outPicture)
{
	VRefPtr<VImage> image = DecodeColorIcon(inData, inSize);
	if (!image)
		return false;
	VPicture picture;
	if (picture.SetImage(*image, VPictureCodec::GetPNGCodec()) != VE_OK || picture.IsEmpty())
		return false;
	outPicture = picture;
	return true;
}

bool MakePictureFromColorIcon(char** inIcon, VPicture& outPicture)
{
	return inIcon && *inIcon && MakePictureFromColorIcon(reinterpret_cast<const uBYTE*>(*inIcon), size_t(GetHandleSize(inIcon)), outPicture);
}

bool ConvertColorIconToPicture(const uBYTE* inData, size_t inSize, VPicture& outPicture) { return MakePictureFromColorIcon(inData, inSize, outPicture); }
