/*
 * Builds a fixed colour table at compile time and turns stored colour indexes into 0xRRGGBB
 * values. Pair lookups settle the no-colour marks first, then use the basic colours or the clamped
 * table read.
 */
#include "runtime/formats/ColorPalette.h"

#include <array>

namespace {

constexpr uint32_t kBasicColors[8] = { 0x000000, 0xFFFFFF, 0xDD0806, 0x008011, 0x0000D4, 0x02ABEA, 0xF20884, 0xFCF305 };

// The first sixteen entries, then a 6 x 6 x 6 colour cube with eight more greens and blues,
// then sixteen greys from white to black. Kept fixed: applications store the indexes.
constexpr std::array<uint32_t, kPaletteSize> MakePalette()
{
	std::array<uint32_t, kPaletteSize> palette{};
	constexpr uint32_t kFirst[16] = { 0xFFFFFF, 0xFFFF00, 0xFF6600, 0xEE0000, 0xFF0099, 0x000099, 0x0000FF, 0x0099FF,
		0x00BB00, 0x006600, 0x663300, 0x996633, 0xCCCCCC, 0x999999, 0x666666, 0x000000 };
	for (int i = 0; i < 16; ++i)
		palette[size_t(i)] = kFirst[i];
	// Blue runs fastest, so a cube colour is entry 16 + 36r + 6g + b: r 0, g 4, b 4 is entry 44,
	// 0x00CCCC.
	int at = 16;
	for (uint32_t r = 0; r < 6; ++r)
		for (uint32_t g = 0; g < 6; ++g)
			for (uint32_t b = 0; b < 6; ++b)
				palette[size_t(at++)] = (r * 0x33) << 16 | (g * 0x33) << 8 | (b * 0x33);
	constexpr uint32_t kExtra[8] = { 0x33CC66, 0x66CC99, 0x99FFCC, 0x336699, 0x6699CC, 0x99CCFF, 0xCC9966, 0xFFCC99 };
	for (uint32_t extra : kExtra)
		palette[size_t(at++)] = extra;
	constexpr uint32_t kGreys[16] = { 0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xC0C0C0, 0xAAAAAA, 0x999999, 0x888888,
		0x777777, 0x666666, 0x555555, 0x404040, 0x333333, 0x222222, 0x111111, 0x000000 };
	for (uint32_t grey : kGreys)
		palette[size_t(at++)] = grey;
	return palette;
}

constexpr std::array<uint32_t, kPaletteSize> kPalette = MakePalette();
// The first grey lands on 240 (16 + 216 + 8) only while the earlier runs keep their lengths.
static_assert(kPalette[255] == 0x000000 && kPalette[240] == 0xFFFFFF && kPalette[239] == 0xFFCC99);

int32_t IndexColor(int16_t inIndex)
{
	// Negative indexes and 8 to 255 fall below entry 0 here and come out black; 256 is entry 0,
	// white.
	return inIndex >= 0 && inIndex < 8 ? int32_t(kBasicColors[inIndex]) : int32_t(GetPaletteColor(int32_t(inIndex) - 256));
}

} // namespace

uint32_t GetPaletteColor(int32_t inIndex)
{
	return inIndex >= 0 && inIndex < kPaletteSize ? kPalette[size_t(inIndex)] : kPalette[kPaletteSize - 1];
}

void GetColorIndexPair(int16_t inForeground, int16_t inBackground, int32_t& outForeground, int32_t& outBackground)
{
	outForeground = inForeground == kNoForegroundColor ? -1 : IndexColor(inForeground);
	// Each side knows only its own mark: a background of 1000 becomes entry 744, past the end, so
	// black.
	if (inBackground == kNoBackgroundColor)
		outBackground = -2;
	else
		outBackground = IndexColor(inBackground == 0 ? 1 : inBackground == 1 ? 0 : inBackground);
}
