// Off-screen images encoded as version-2 PICT pictures.

#include "oldtoolkit/graphics/VPainter.h"

#include "platform/paint/VImage.h"

#include <array>
#include <cstring>
#include <vector>

namespace oldulmo {

namespace {

// PackBits: runs of 2 to 128 equal bytes as (1 - n, byte), others as (n - 1, bytes).
std::vector<uint8_t> PackBits(const uint8_t* inBytes, size_t inCount)
{
	std::vector<uint8_t> packed;
	size_t i = 0;
	while (i < inCount) {
		size_t run = 1;
		// 128 is the longest run a header can express: 257 - 128 = 129, which is -127 as a signed
		// byte.
		while (i + run < inCount && run < 128 && inBytes[i + run] == inBytes[i])
			++run;
		if (run >= 2) {
			packed.push_back(uint8_t(257 - run));
			packed.push_back(inBytes[i]);
			i += run;
			continue;
		}
		size_t literal = 1;
		// A literal stops before two equal bytes so that they can start a run. The input 1 2 3 3
		// packs to 01 01 02 FF 03.
		while (i + literal < inCount && literal < 128 && !(i + literal + 1 < inCount && inBytes[i + literal] == inBytes[i + literal + 1]))
			++literal;
		packed.push_back(uint8_t(literal - 1));
		packed.insert(packed.end(), inBytes + i, inBytes + i + literal);
		i += literal;
	}
	return packed;
}

struct Rgb {
	uint8_t red, green, blue;
};

// The colours indexed images use, in place of a screen palette: for 8 bits a 6 x 6 x 6 cube
// then greys, for 4 bits the sixteen standard colours, for 2 bits four greys.
std::vector<Rgb> Palette(int32_t inDepth)
{
	std::vector<Rgb> colors;
	if (inDepth == 8) {
		// Six levels in steps of 51 reach from 0 to 255 and give 216 colours.
		for (int r = 0; r < 6; ++r)
			for (int g = 0; g < 6; ++g)
				for (int b = 0; b < 6; ++b)
					colors.push_back({ uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51) });
		// The remaining 40 entries are greys from 8 to 242 in steps of 6.
		for (int i = 0; colors.size() < 256; ++i)
			colors.push_back({ uint8_t(8 + i * 6), uint8_t(8 + i * 6), uint8_t(8 + i * 6) });
	} else if (inDepth == 4) {
		static constexpr Rgb kStandard[16] = { { 0, 0, 0 }, { 128, 0, 0 }, { 0, 128, 0 }, { 128, 128, 0 }, { 0, 0, 128 }, { 128, 0, 128 }, { 0, 128, 128 }, { 192, 192, 192 },
			{ 128, 128, 128 }, { 255, 0, 0 }, { 0, 255, 0 }, { 255, 255, 0 }, { 0, 0, 255 }, { 255, 0, 255 }, { 0, 255, 255 }, { 255, 255, 255 } };
		colors.assign(std::begin(kStandard), std::end(kStandard));
	} else {
		colors = { { 0, 0, 0 }, { 85, 85, 85 }, { 170, 170, 170 }, { 255, 255, 255 } };
	}
	return colors;
}

uint8_t NearestIndex(const std::vector<Rgb>& inPalette, uint32_t inPixel)
{
	const int r = (inPixel >> 16) & 0xFF, g = (inPixel >> 8) & 0xFF, b = inPixel & 0xFF;
	size_t best = 0;
	int bestDistance = INT32_MAX;
	for (size_t i = 0; i < inPalette.size(); ++i) {
		const int dr = r - inPalette[i].red, dg = g - inPalette[i].green, db = b - inPalette[i].blue;
		const int distance = dr * dr + dg * dg + db * db;
		// The strict comparison lets the lowest index win a tie. Squared distances reach at most 3
		// * 255 * 255 = 195075, well within an int.
		if (distance < bestDistance) {
			bestDistance = distance;
			best = i;
		}
	}
	return uint8_t(best);
}

void PutRect(VStream& ioStream, int32_t inTop, int32_t inLeft, int32_t inBottom, int32_t inRight)
{
	// QuickDraw order puts vertical before horizontal, and each edge keeps just its low 16 bits.
	for (int32_t edge : { inTop, inLeft, inBottom, inRight })
		ioStream.PutWord(uint16_t(edge));
}

// The fields of a pixel map from the version to the reserved long.
void PutPixMapFields(VStream& ioStream, uint16_t inPackType, uint16_t inPixelType, uint16_t inPixelSize, uint16_t inComponents, uint16_t inComponentSize)
{
	ioStream.PutWord(0); // version
	ioStream.PutWord(inPackType);
	ioStream.PutLong(0); // pack size
	// 72 in 16.16 fixed point, 0x00480000, once for each axis.
	ioStream.PutLong(72u << 16);
	ioStream.PutLong(72u << 16);
	ioStream.PutWord(inPixelType);
	ioStream.PutWord(inPixelSize);
	ioStream.PutWord(inComponents);
	ioStream.PutWord(inComponentSize);
	ioStream.PutLong(0); // plane bytes
	ioStream.PutLong(0); // table
	ioStream.PutLong(0); // reserved
}

void PutPackedRow(VStream& ioStream, const std::vector<uint8_t>& inRow, int32_t inRowBytes)
{
	const std::vector<uint8_t> packed = PackBits(inRow.data(), inRow.size());
	// The width of the count depends on the row bytes declared in the pixel map, not on the packed
	// size. ReadPackedRow uses the same limit of 250, so the two must change together.
	if (inRowBytes > 250)
		ioStream.PutWord(uint16_t(packed.size()));
	else
		ioStream.PutByte(uint8_t(packed.size()));
	ioStream.PutBytes(packed.data(), int32_t(packed.size()));
}

} // namespace

std::unique_ptr<VPictData> VOffscreenPainter::MakePictData() const
{
	ulmo::VImage* image = hdc ? GetDCImage(hdc) : nullptr;
	if (!image)
		return nullptr;
	const int32_t depth = GetDeviceCaps(hdc, BITSPIXEL);
	if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
		return nullptr;
	// The image's size bounds the pixel map, while the painter's size gives the picture's frame
	// and the rectangles it is drawn in.
	const int32_t W = image->GetWidth(), H = image->GetHeight();
	const int32_t pictWidth = width, pictHeight = height;
	const auto pixel = [&](int32_t inX, int32_t inY) {
		uint32_t value;
		// Four bytes are read per pixel whatever the depth; the depth decides just the form in
		// which the pixels are written.
		std::memcpy(&value, image->GetData() + inY * image->GetStride() + inX * 4, 4);
		return value;
	};
	VHandle handle = nullptr;
	VHandleStream stream(&handle);
	if (stream.OpenWriting() != 0) {
		// Until it is given to the picture data at the end, the handle has to be disposed of on
		// each failing path.
		gMemoryMgr.DisposeHandle(handle);
		return nullptr;
	}
	// A zero size word, then the frame as top, left, bottom and right. These five words precede
	// the change of byte order below, and what follows it is big-endian.
	for (int32_t word : { 0, 0, 0, pictHeight, pictWidth })
		stream.PutWord(uint16_t(word));
	stream.SetByteOrder(kByteOrderUnchanged, kByteOrderBig);
	stream.PutWord(0x0011);
	stream.PutWord(0x02FF);
	stream.PutWord(0x0C00);
	stream.PutLong(0xFFFFFFFF);
	stream.PutLong(0);
	stream.PutLong(0);
	// The size in 16.16 fixed point: a width of 100 is written as 0x00640000.
	stream.PutLong(uint32_t(pictWidth) << 16);
	stream.PutLong(uint32_t(pictHeight) << 16);
	stream.PutLong(0);
	stream.PutWord(0x0001);
	stream.PutWord(10);
	PutRect(stream, 0, 0, pictHeight, pictWidth);
	if (depth >= 2 && depth <= 8) {
		// Rows are padded to four bytes: 10 pixels at depth 4 need 40 bits, which become 8 bytes.
		const int32_t dibRow = (depth * W + 31) / 32 * 4;
		const int32_t rowBytes = (dibRow + 1) & ~1;
		const std::vector<Rgb> palette = Palette(depth);
		stream.PutWord(0x0098);
		// The top bit marks a pixel map rather than a bit map; readers mask it off to get the row
		// bytes.
		stream.PutWord(uint16_t(rowBytes | 0x8000));
		PutRect(stream, 0, 0, H, W);
		PutPixMapFields(stream, 0, 0, uint16_t(depth), 1, uint16_t(depth));
		stream.PutLong(0); // seed
		stream.PutWord(0); // flags
		// A colour table stores its count less one, so 256 colours are written as 255.
		stream.PutWord(uint16_t(palette.size() - 1));
		for (size_t i = 0; i < palette.size(); ++i) {
			stream.PutWord(uint16_t(i));
			// Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 255
			// becomes 65535.
			stream.PutWord(uint16_t(palette[i].red * 257));
			stream.PutWord(uint16_t(palette[i].green * 257));
			stream.PutWord(uint16_t(palette[i].blue * 257));
		}
		// Source and destination are the same rectangle, so the pixels are not stretched.
		PutRect(stream, 0, 0, pictHeight, pictWidth);
		PutRect(stream, 0, 0, pictHeight, pictWidth);
		stream.PutWord(0);
		std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
		for (int32_t y = 0; y < H; ++y) {
			// Indexes are ORed in below, so bits of the previous row would show through if they
			// stayed.
			std::fill(row.begin(), row.end(), 0);
			for (int32_t x = 0; x < W; ++x) {
				const int32_t bit = x * depth;
				// The first pixel goes into the highest bits. At depth 4, pixel 3 starts at bit 12
				// and lands unshifted in the low half of byte 1.
				row[size_t(bit / 8)] |= uint8_t(NearestIndex(palette, pixel(x, y)) << (8 - depth - bit % 8));
			}
			// Rows under 8 bytes are written plain, without a count, which is how MakePixMapBitmap
			// expects them.
			if (rowBytes > 7)
				PutPackedRow(stream, row, rowBytes);
			else
				stream.PutBytes(row.data(), rowBytes);
		}
	} else if (depth >= 16) {
		// A 24-bit image is declared with four bytes per pixel, like a 32-bit one, though three
		// components are stored.
		const int32_t rowBytes = depth == 16 ? 2 * W : 4 * W;
		stream.PutWord(0x009A);
		stream.PutLong(255);
		stream.PutWord(uint16_t(rowBytes | 0x8000));
		PutRect(stream, 0, 0, H, W);
		PutPixMapFields(stream, depth == 16 ? 1 : 4, 16, depth == 16 ? 16 : 32, 3, depth == 16 ? 5 : 8);
		PutRect(stream, 0, 0, pictHeight, pictWidth);
		PutRect(stream, 0, 0, pictHeight, pictWidth);
		stream.PutWord(0);
		std::vector<uint8_t> planes(static_cast<size_t>(3 * W));
		for (int32_t y = 0; y < H; ++y) {
			if (depth == 16) {
				for (int32_t x = 0; x < W; ++x) {
					const uint32_t p = pixel(x, y);
					// The top five bits of each component are kept: 0xFF8000 has 31, 16 and 0 and
					// becomes 0x7E00.
					stream.PutWord(uint16_t((((p >> 19) & 31) << 10) | (((p >> 11) & 31) << 5) | ((p >> 3) & 31)));
				}
				continue;
			}
			for (int32_t x = 0; x < W; ++x) {
				const uint32_t p = pixel(x, y);
				// The row is split into a red, a green and a blue plane, which packs better than
				// mixed components: 100 pixels of one colour shrink from 300 bytes to 6.
				planes[size_t(x)] = uint8_t(p >> 16);
				planes[size_t(W + x)] = uint8_t(p >> 8);
				planes[size_t(2 * W + x)] = uint8_t(p);
			}
			PutPackedRow(stream, planes, rowBytes);
		}
	}
	// Opcodes in a version-2 picture start at even offsets, so an odd amount of pixel data gets a
	// padding byte.
	if (stream.GetPos() & 1)
		stream.PutByte(0);
	stream.PutWord(0x00FF);
	if (stream.CloseWriting(true) != 0) {
		gMemoryMgr.DisposeHandle(handle);
		return nullptr;
	}
	return std::make_unique<VPictData>(handle, true);
}

} // namespace oldulmo
