#pragma once

// The colour numbers of older records and chunks: 0 to 7 the basic colours, 1000 and 1001 the
// automatic foreground and background, from 256 the 256-colour palette. One mapping serves
// every older record (drawing chunks, shapes, static texts, fields, variables) and the
// language's colour codes.

#include "widgets/painters/VQzColor.h"

#include <array>
#include <cstdint>

class VLayoutObjectDrawingSpec;

// The 256-colour palette: its highest index and its entries' 16-bit red, green and blue.
struct ColorPalette {
	struct Entry {
		uint16_t fRed = 0, fGreen = 0, fBlue = 0;
	};
	uint16_t fHighestIndex = 0;
	std::array<Entry, 256> fEntries{};
};
const ColorPalette& GetColorPalette();

// The entry of the palette as an RGB long, the index clamped to the palette.
ulmo::sLONG GetPaletteColor(ulmo::sLONG inIndex);

// The colour of a colour number as an RGB long (0x00RRGGBB), or the automatic code -1 (1000)
// or -2 (1001). 0 and 1 are black and white, exchanged for a background; 2 to 7 red, green,
// blue, cyan, magenta and yellow; a number from 256 the palette entry number - 256, clamped to
// its last. Below the palette, the older constant numbers 30 (white), 33 (black), 69 (yellow),
// 137 (magenta) and 205 (red) keep their colours; any other gives the palette's last entry.
ulmo::sLONG LegacyColorIndexToLong(int32_t inIndex, bool inBackground);

// An older drawing record's two colour numbers as RGB longs (no exchange: the record says which
// colour is which).
void ConvertColorNumbers(int32_t inForeground, int32_t inBackground, int32_t& outForeground, int32_t& outBackground);

// An older record's foreground and background colour numbers into the drawing spec's line and
// fill colours (the background's 0 and 1 exchanged).
void ConvertLegacyColorPair(int32_t inForeground, int32_t inBackground, VLayoutObjectDrawingSpec& ioDrawing);
