#include "platform/paint/VPixelRows.h"

#include "platform/paint/VImage.h"

#include <cstring>

namespace ulmo {

void PremultiplyBGRARows(uBYTE* ioRows, sLONG inWidth, sLONG inHeight, sLONG inStride)
{
	for (sLONG y = 0; y < inHeight; ++y) {
		uBYTE* pixel = ioRows + size_t(y) * size_t(inStride);
		for (sLONG x = 0; x < inWidth; ++x, pixel += 4) {
			uint32_t b = pixel[0], g = pixel[1], r = pixel[2], a = pixel[3];
			if (a != 255) {
				r = (r * a + 127) / 255;
				g = (g * a + 127) / 255;
				b = (b * a + 127) / 255;
			}
			uint32_t value = (a << 24) | (r << 16) | (g << 8) | b;
			std::memcpy(pixel, &value, 4);
		}
	}
}

std::vector<uBYTE> StraightBGRARows(const VImage& inImage)
{
	const sLONG width = inImage.GetWidth(), height = inImage.GetHeight(), stride = inImage.GetStride();
	std::vector<uBYTE> straight(size_t(width) * size_t(height) * 4);
	const uBYTE* source = inImage.GetData();
	for (sLONG y = 0; y < height; ++y) {
		const uBYTE* row = source + size_t(y) * size_t(stride);
		uBYTE* out = &straight[size_t(y) * size_t(width) * 4];
		for (sLONG x = 0; x < width; ++x, row += 4, out += 4) {
			uint32_t value;
			std::memcpy(&value, row, 4);
			const uint32_t a = value >> 24;
			if (a == 255 || a == 0) {
				// Opaque or empty: the bytes are already B, G, R, A.
				std::memcpy(out, &value, 4);
				continue;
			}
			auto channel = [&](int inShift) { return uBYTE((((value >> inShift) & 0xFF) * 255 + a / 2) / a); };
			out[0] = channel(0);
			out[1] = channel(8);
			out[2] = channel(16);
			out[3] = uBYTE(a);
		}
	}
	return straight;
}

} // namespace ulmo
