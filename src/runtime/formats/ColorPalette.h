#pragma once

// The program's colour palette and the colour indexes forms and the language keep: 0 to 7
// the basic colours, 1000 (foreground) and 1001 (background) no colour, any other index v
// the palette entry v - 256, clamped to the palette (past either end: its last entry).

#include <cstdint>

constexpr int32_t kPaletteSize = 256;
constexpr int16_t kNoForegroundColor = 1000;
constexpr int16_t kNoBackgroundColor = 1001;

// Entry inIndex as 0xRRGGBB; an index outside the palette gives its last entry (black).
uint32_t GetPaletteColor(int32_t inIndex);
// The colours of a foreground and a background index as 0xRRGGBB: the basic colours for 0 to
// 7 (for the background 0 and 1 exchanged, so that 0 is white), -1 for a foreground of 1000,
// -2 for a background of 1001, else the palette entry.
void GetColorIndexPair(int16_t inForeground, int16_t inBackground, int32_t& outForeground, int32_t& outBackground);
