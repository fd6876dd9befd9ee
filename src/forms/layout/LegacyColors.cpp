/*
 * Maps the colour numbers of older records to RGB longs. The palette is built once, from entries
 * fixed by index and then generated colours in the free places, and is widened to 16 bits a
 * component. The number lookup tries the basic colours, the automatic codes and a few constants
 * before it turns to the palette, and the pair converters at the end go through that one lookup.
 */
#include "forms/layout/LegacyColors.h"

#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include <array>
#include <initializer_list>

using namespace ulmo;

namespace {

constexpr std::array<sLONG, 8> kBasicColors = { 0x000000, 0xFFFFFF, 0xDD0806, 0x008011, 0x0000D4, 0x02ABEA, 0xF20884, 0xFCF305 };

constexpr size_t kPaletteSize = 256;

// The entries applications know by number; the others follow in cube order (six levels of
// each component, then four between them), each colour once.
std::array<sLONG, kPaletteSize> BuildPalette()
{
	std::array<sLONG, kPaletteSize> palette;
	std::array<bool, kPaletteSize> fixed {};
	const auto put = [&](size_t inIndex, sLONG inColor) {
		palette[inIndex] = inColor;
		fixed[inIndex] = true;
	};
	put(0, 0xFFFFFF);
	put(1, 0xFFFF00);
	put(2, 0xFF6600);
	put(3, 0xEE0000);
	put(4, 0xFF0099);
	put(5, 0x000099);
	put(6, 0x0000FF);
	put(7, 0x0099FF);
	put(8, 0x00BB00);
	put(15, 0x000000);
	constexpr sLONG kGreys[16] = { 0xFFFFFF, 0xEEEEEE, 0xDDDDDD, 0xCCCCCC, 0xC0C0C0, 0xAAAAAA, 0x999999, 0x888888, 0x777777, 0x666666, 0x555555, 0x404040, 0x333333, 0x222222, 0x111111, 0x000000 };
	for (size_t i = 0; i < 16; ++i)
		put(240 + i, kGreys[i]);
	// Only entries marked fixed are compared, since the others hold no value yet.
	const auto taken = [&](sLONG inColor) {
		for (size_t i = 0; i < kPaletteSize; ++i)
			if (fixed[i] && palette[i] == inColor)
				return true;
		return false;
	};
	size_t next = 0;
	const auto fill = [&](std::initializer_list<sLONG> inLevels) {
		for (const sLONG red : inLevels)
			for (const sLONG green : inLevels)
				for (const sLONG blue : inLevels) {
					const sLONG color = (red << 16) | (green << 8) | blue;
					// 0xFFFFFF is already at 0, so the first colour placed is 0xFFFFCC, at index
					// 9, the first free one.
					while (next < kPaletteSize && fixed[next])
						++next;
					if (next == kPaletteSize || taken(color))
						continue;
					put(next, color);
				}
	};
	fill({ 0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00 });
	// The cube brings 204 new colours for 230 free places; the first 26 of these 64 fill the rest,
	// so no entry stays unset.
	fill({ 0xE0, 0xA0, 0x60, 0x20 });
	return palette;
}

} // namespace

const ColorPalette& GetColorPalette()
{
	static const ColorPalette sPalette = [] {
		ColorPalette palette;
		const std::array<sLONG, kPaletteSize> colors = BuildPalette();
		palette.fHighestIndex = uint16_t(kPaletteSize - 1);
		for (size_t i = 0; i < kPaletteSize; ++i) {
			// Times 0x101 repeats the byte, 0xDD to 0xDDDD, so GetPaletteColor gets it back with a
			// shift by 8.
			const auto wide = [&](int inShift) { return uint16_t(((colors[i] >> inShift) & 0xFF) * 0x101); };
			palette.fEntries[i] = { wide(16), wide(8), wide(0) };
		}
		return palette;
	}();
	return sPalette;
}

sLONG GetPaletteColor(sLONG inIndex)
{
	const ColorPalette& palette = GetColorPalette();
	const sLONG last = palette.fHighestIndex;
	const ColorPalette::Entry& entry = palette.fEntries[size_t(inIndex < 0 || inIndex > last ? last : inIndex)];
	return (sLONG(entry.fRed >> 8) << 16) | (sLONG(entry.fGreen >> 8) << 8) | sLONG(entry.fBlue >> 8);
}

sLONG LegacyColorIndexToLong(int32_t inIndex, bool inBackground)
{
	if (inIndex >= 0 && inIndex < 8)
		return kBasicColors[size_t(inBackground && inIndex < 2 ? 1 - inIndex : inIndex)];
	if (inIndex == 1000 || inIndex == 1001)
		return inIndex == 1000 ? kColorCodeAutomaticForeground : kColorCodeAutomaticBackground;
	switch (inIndex) {
	// Files written with the older constant colour numbers, which no palette index names.
	case 30:
		return 0xFFFFFF;
	case 69:
		return 0xFFFF00;
	case 137:
		return 0xFF00FF;
	case 205:
		return 0xFF0000;
	default:
		// A number below 256 not met above goes negative and gets the last entry, black: 33 gives
		// -223, hence index 255.
		return GetPaletteColor(inIndex - 256);
	}
}

void ConvertColorNumbers(int32_t inForeground, int32_t inBackground, int32_t& outForeground, int32_t& outBackground)
{
	outForeground = LegacyColorIndexToLong(inForeground, false);
	outBackground = LegacyColorIndexToLong(inBackground, false);
}

void ConvertLegacyColorPair(int32_t inForeground, int32_t inBackground, VLayoutObjectDrawingSpec& ioDrawing)
{
	VQzColor line, fill;
	line.SetLongColor(LegacyColorIndexToLong(inForeground, false));
	// Only the fill asks for the exchange: the pair 0, 0 gives a black line and a white fill.
	fill.SetLongColor(LegacyColorIndexToLong(inBackground, true));
	ioDrawing.SetLineColor(line);
	ioDrawing.SetFillColor(fill);
}
