// BMP, our own reader and writer: the core (12-byte) and info (40 to 124-byte) headers;
// 1, 4 and 8-bit palettes, 16 (555 by default), 24 and 32-bit pixels, uncompressed or with bit
// field masks (an alpha mask gives transparency; 32-bit pixels without one are opaque), rows
// bottom up or, with a negative height, top down. Run-length and embedded JPEG or PNG data are
// refused. Written as 32-bit pixels with bit fields and straight alpha (a 108-byte header).

#include "platform/base/VErrorContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/paint/VPixelRows.h"

#include <bit>
#include <cstring>
#include <string>

namespace ulmo {

namespace {

// Offsets below counted from the file's start include these 14 bytes; those counted from dib do
// not.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kWrittenHeaderSize = 108;

// Joining single bytes, lowest first, works at any alignment and in any machine byte order: 36 00
// 00 00 (hex) gives 54.
uint32_t Read32(const uBYTE* inBytes) { return uint32_t(inBytes[0]) | uint32_t(inBytes[1]) << 8 | uint32_t(inBytes[2]) << 16 | uint32_t(inBytes[3]) << 24; }
uint16_t Read16(const uBYTE* inBytes) { return uint16_t(inBytes[0] | inBytes[1] << 8); }

// Overwrites four bytes in place, lowest first; the vector must already reach inAt + 4.
void Put32(std::vector<uBYTE>& ioBytes, size_t inAt, uint32_t inValue)
{
	for (int i = 0; i < 4; ++i)
		ioBytes[inAt + size_t(i)] = uBYTE(inValue >> (8 * i));
}

// A channel under a mask, brought to 8 bits (0 without a mask).
struct Channel {
	uint32_t fMask = 0;
	int fShift = 0;
	uint32_t fMax = 0;
	explicit Channel(uint32_t inMask = 0)
		: fMask(inMask)
	{
		// A zero mask keeps shift and maximum at 0, since its trailing zero count of 32 could not
		// be used as a shift.
		if (inMask) {
			fShift = std::countr_zero(inMask);
			fMax = inMask >> fShift;
		}
	}
	// The mask 0x7C00 has shift 10 and maximum 31, so a stored 31 becomes 255 and 16 becomes 16 *
	// 255 / 31 = 131. The test for a mask also avoids dividing by zero.
	uint32_t Of(uint32_t inPixel) const { return fMask ? ((inPixel & fMask) >> fShift) * 255 / fMax : 0; }
};

// The header's fields the decoder uses.
struct BMPHeader {
	uint32_t fPixelsAt = 0;
	uint32_t fHeaderSize = 0;
	// 64 bits, so that even the lowest 32-bit height, -2147483648, can be negated.
	int64_t fWidth = 0;
	int64_t fHeight = 0; // negative: top down
	uint32_t fBits = 0;
	uint32_t fCompression = 0;
	uint32_t fColorsUsed = 0;
	Channel fRed, fGreen, fBlue, fAlpha;
};

// Fills the fields for both ReadDimensions and Decode, checking the byte count before each group
// of reads. The image limits, the palette and the pixel offset are left to Decode.
VError ReadHeader(const uBYTE* inBytes, VSize inCount, BMPHeader& outHeader)
{
	// 18 bytes reach the end of the header size field, the furthest read before the next length
	// check.
	if (!inBytes || inCount < kFileHeaderSize + 4)
		return vThrowError(VE_PICTURE_TRUNCATED);
	outHeader.fPixelsAt = Read32(inBytes + 10);
	outHeader.fHeaderSize = Read32(inBytes + 14);
	const uint32_t size = outHeader.fHeaderSize;
	if (size != 12 && (size < 40 || size > 124))
		return vThrowError(VE_PICTURE_BAD_DATA, VString("header size"));
	if (inCount < kFileHeaderSize + size)
		return vThrowError(VE_PICTURE_TRUNCATED);
	const uBYTE* dib = inBytes + kFileHeaderSize;
	// The core header has unsigned 16-bit dimensions, so its rows are always bottom up;
	// compression and colour count stay 0.
	if (size == 12) {
		outHeader.fWidth = Read16(dib + 4);
		outHeader.fHeight = Read16(dib + 6);
		outHeader.fBits = Read16(dib + 10);
	} else {
		outHeader.fWidth = int32_t(Read32(dib + 4));
		// The signed cast keeps the direction: 0xFFFFFFFE becomes -2, two rows stored top down.
		outHeader.fHeight = int32_t(Read32(dib + 8));
		outHeader.fBits = Read16(dib + 14);
		outHeader.fCompression = Read32(dib + 16);
		outHeader.fColorsUsed = Read32(dib + 32);
	}
	if (outHeader.fCompression != 0 && outHeader.fCompression != 3 && outHeader.fCompression != 6)
		return vThrowError(VE_PICTURE_BAD_DATA, VString("compression " + std::to_string(outHeader.fCompression)));
	switch (outHeader.fBits) {
		case 1: case 4: case 8: case 24:
			if (outHeader.fCompression != 0)
				return vThrowError(VE_PICTURE_BAD_DATA, VString("masks on palette pixels"));
			break;
		// Default masks for 16 and 32-bit pixels; bit field data replaces them below. Alpha gets
		// no default, which Decode takes as opaque.
		case 16:
			outHeader.fRed = Channel(0x7C00), outHeader.fGreen = Channel(0x03E0), outHeader.fBlue = Channel(0x001F);
			break;
		case 32:
			outHeader.fRed = Channel(0xFF0000), outHeader.fGreen = Channel(0xFF00), outHeader.fBlue = Channel(0xFF);
			break;
		default:
			return vThrowError(VE_PICTURE_BAD_DATA, VString("bit count " + std::to_string(outHeader.fBits)));
	}
	if (outHeader.fCompression != 0) {
		// The masks: in the header from 52 bytes on, else right after it.
		const uint32_t masks = outHeader.fCompression == 6 ? 16 : 12;
		const uBYTE* at = size >= 52 ? dib + 40 : dib + size;
		if (inCount < size_t(at - inBytes) + masks)
			return vThrowError(VE_PICTURE_TRUNCATED);
		outHeader.fRed = Channel(Read32(at)), outHeader.fGreen = Channel(Read32(at + 4)), outHeader.fBlue = Channel(Read32(at + 8));
		// With 12 bytes of masks the check above stops short of the alpha mask, but a header of 56
		// bytes or more contains it and was itself checked whole.
		if (masks == 16 || size >= 56)
			outHeader.fAlpha = Channel(Read32(at + 12));
	}
	return VE_OK;
}

// Keeps no state: each call works from its arguments alone. Decode turns every pixel layout into
// 32-bit premultiplied pixels, and Encode writes one layout, which Decode reads back through the
// bit field path.
class VBMPCodec final : public VPictureCodec {
public:
	std::string_view GetName() const override { return "bmp"; }
	std::string_view GetMIMEType() const override { return "image/bmp"; }
	bool ValidateData(const void* inBytes, VSize inCount) const override
	{
		const auto* bytes = static_cast<const uBYTE*>(inBytes);
		if (!bytes || inCount < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M')
			return false;
		// The header size is tested too, because two letters alone would also match ordinary text
		// beginning with "BM".
		const uint32_t size = Read32(bytes + 14);
		return size == 12 || (size >= 40 && size <= 124);
	}

	VError ReadDimensions(const void* inBytes, VSize inCount, sLONG& outWidth, sLONG& outHeight) const override
	{
		BMPHeader header;
		if (VError error = ReadHeader(static_cast<const uBYTE*>(inBytes), inCount, header); error != VE_OK)
			return error;
		// Clamped to what sLONG holds: a height of -2147483648 is reported as 2147483647.
		outWidth = sLONG(std::min<int64_t>(header.fWidth, 0x7FFFFFFF));
		outHeight = sLONG(std::min<int64_t>(header.fHeight < 0 ? -header.fHeight : header.fHeight, 0x7FFFFFFF));
		return VE_OK;
	}

	VError Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const override;
	VError Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const override;
};

VError VBMPCodec::Decode(const void* inBytes, VSize inCount, VRefPtr<VImage>& outImage) const
{
	outImage = nullptr;
	const auto* bytes = static_cast<const uBYTE*>(inBytes);
	BMPHeader header;
	if (VError error = ReadHeader(bytes, inCount, header); error != VE_OK)
		return error;
	const int64_t width = header.fWidth, height = header.fHeight < 0 ? -header.fHeight : header.fHeight;
	if (!VImage::FitsLimits(width, height))
		return vThrowError(VE_PICTURE_TOO_LARGE, VString(std::to_string(width) + "x" + std::to_string(height)));
	// The palette follows the header (and the masks of a 40-byte header).
	uint32_t paletteCount = 0;
	if (header.fBits <= 8) {
		// A count of 0 means the full palette, 16 entries for 4 bits. More than 256 would overrun
		// the array below.
		paletteCount = header.fColorsUsed ? header.fColorsUsed : 1u << header.fBits;
		if (paletteCount > 256)
			return vThrowError(VE_PICTURE_BAD_DATA, VString("palette"));
	}
	const uint32_t entry = header.fHeaderSize == 12 ? 3 : 4;
	// Bit field data has no palette, so there this is only the lowest offset pixels may start at:
	// 14 + 40 + 12 = 66 for a 40-byte header with three masks.
	const size_t paletteAt = kFileHeaderSize + header.fHeaderSize + (header.fCompression != 0 && header.fHeaderSize < 52 ? (header.fCompression == 6 ? 16 : 12) : 0);
	if (inCount < paletteAt + size_t(paletteCount) * entry)
		return vThrowError(VE_PICTURE_TRUNCATED);
	// Rows are padded to 4 bytes: 3 pixels of 24 bits take (72 + 31) / 32 * 4 = 12 bytes, not 9.
	const size_t stride = ((size_t(width) * header.fBits + 31) / 32) * 4;
	// The offset is compared with inCount before the subtraction, which would otherwise wrap;
	// dividing by the stride avoids multiplying it by the height.
	if (header.fPixelsAt < paletteAt || header.fPixelsAt > inCount || (inCount - header.fPixelsAt) / stride < size_t(height))
		return vThrowError(header.fPixelsAt < paletteAt ? VE_PICTURE_BAD_DATA : VE_PICTURE_TRUNCATED);
	VRefPtr<VImage> result = VImage::Create(sLONG(width), sLONG(height));
	if (!result)
		return vGetLastError();
	uint32_t palette[256] = {};
	for (uint32_t i = 0; i < paletteCount; ++i) {
		const uBYTE* c = bytes + paletteAt + size_t(i) * entry;
		// Entries are stored blue, green, red; a fourth byte is ignored and the colour made
		// opaque.
		palette[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
	}
	uBYTE* rows = result->GetData();
	for (int64_t y = 0; y < height; ++y) {
		// In a bottom-up file of 3 rows, image row 0 comes from stored row 2.
		const uBYTE* source = bytes + header.fPixelsAt + size_t(header.fHeight < 0 ? y : height - 1 - y) * stride;
		auto* row = reinterpret_cast<uint32_t*>(rows + size_t(y) * size_t(result->GetStride()));
		for (int64_t x = 0; x < width; ++x) {
			uint32_t pixel = 0;
			switch (header.fBits) {
				case 1: case 4: case 8: {
					const size_t bit = size_t(x) * header.fBits;
					// The leftmost pixel is in the highest bits: with 4 bits, x = 0 shifts by 4
					// and x = 1 by 0.
					const uint32_t index = (source[bit / 8] >> (8 - header.fBits - bit % 8)) & ((1u << header.fBits) - 1);
					// An index past a short palette gives opaque black; the unused array slots
					// hold 0, which would be transparent.
					row[x] = index < paletteCount ? palette[index] : 0xFF000000u;
					continue;
				}
				case 24: row[x] = 0xFF000000u | uint32_t(source[x * 3 + 2]) << 16 | uint32_t(source[x * 3 + 1]) << 8 | source[x * 3]; continue;
				case 16: pixel = Read16(source + x * 2); break;
				default: pixel = Read32(source + x * 4); break;
			}
			const uint32_t alpha = header.fAlpha.fMask ? header.fAlpha.Of(pixel) : 255;
			// The image takes premultiplied colour: red 200 under alpha 128 is stored as 200 * 128
			// / 255 = 100.
			const uint32_t r = header.fRed.Of(pixel) * alpha / 255, g = header.fGreen.Of(pixel) * alpha / 255, b = header.fBlue.Of(pixel) * alpha / 255;
			row[x] = alpha << 24 | r << 16 | g << 8 | b;
		}
	}
	// The pixels were written directly through GetData, so the image is marked once they are all
	// in place.
	result->MarkDirty();
	outImage = result;
	return VE_OK;
}

VError VBMPCodec::Encode(const VImage& inImage, std::vector<uBYTE>& outBytes) const
{
	const uint32_t width = uint32_t(inImage.GetWidth()), height = uint32_t(inImage.GetHeight());
	const uint32_t pixelsAt = kFileHeaderSize + kWrittenHeaderSize;
	// Computed in 64 bits, since the file's size field has 32: 40000 by 40000 pixels need 6.4
	// billion bytes and are refused. The check also keeps the 32-bit pixel size written below from
	// overflowing.
	const uint64_t size = uint64_t(pixelsAt) + uint64_t(width) * height * 4;
	if (size > 0xFFFFFFFFu)
		return vThrowError(VE_PICTURE_CANNOT_ENCODE);
	const std::vector<uBYTE> straight = StraightBGRARows(inImage);
	// Fields not set below stay 0, and the one-byte plane and bit counts rely on their upper byte
	// being 0.
	outBytes.assign(size_t(size), 0);
	outBytes[0] = 'B', outBytes[1] = 'M';
	Put32(outBytes, 2, uint32_t(size));
	Put32(outBytes, 10, pixelsAt);
	Put32(outBytes, 14, kWrittenHeaderSize);
	Put32(outBytes, 18, width);
	// A positive height declares the rows bottom up, so it must agree with the copy loop at the
	// end.
	Put32(outBytes, 22, height);
	outBytes[26] = 1;
	outBytes[28] = 32;
	Put32(outBytes, 30, 3); // bit fields
	Put32(outBytes, 34, width * height * 4);
	Put32(outBytes, 38, 2835), Put32(outBytes, 42, 2835); // 72 dpi
	// Offset 54 is 14 + 40, where ReadHeader looks for the masks. They describe the bytes blue,
	// green, red, alpha, the order of the straight rows, which therefore need no conversion;
	// 4-byte pixels need no row padding either.
	Put32(outBytes, 54, 0x00FF0000), Put32(outBytes, 58, 0x0000FF00), Put32(outBytes, 62, 0x000000FF), Put32(outBytes, 66, 0xFF000000);
	Put32(outBytes, 70, 0x73524742); // "sRGB"
	// Bottom up: the image's last row first.
	for (uint32_t y = 0; y < height; ++y)
		std::memcpy(&outBytes[pixelsAt + size_t(y) * width * 4], &straight[size_t(height - 1 - y) * width * 4], size_t(width) * 4);
	return VE_OK;
}

} // namespace

const VPictureCodec& VPictureCodec::GetBMPCodec()
{
	// One instance for the whole program, as the codec searches compare codecs by address.
	static const VBMPCodec sCodec;
	return sCodec;
}

} // namespace ulmo
