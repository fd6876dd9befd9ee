#pragma once

// Mac font numbers of the older form formats and the names they stand for (the emulation's
// table, then the process's of the numbers documents of other systems name), and Mac text
// styles.

#include "platform/emulation/MacFonts.h"

// Fills the process's table (at start-up: the Japanese dialect names two of the numbers
// otherwise); ClearMacFontTable empties it.
void InitMacFontTable();

// Mac text-style bits (1 bold, 2 italic, 4 underline, 8 outline, 16 shadow, 32 condense,
// 64 extend) and the toolkit's face flags (the same bits).
uint16_t MacStyleToFontFace(uint8_t inStyle);
uint8_t FontFaceToMacStyle(uint16_t inFace);
