#pragma once

// Mac font numbers of the older form formats and the names they stand for (the emulation's
// table), and Mac text styles.

#include "platform/emulation/MacFonts.h"

// Mac text-style bits (1 bold, 2 italic, 4 underline, 8 outline, 16 shadow, 32 condense,
// 64 extend) and the toolkit's face flags (the same bits).
uint16_t MacStyleToFontFace(uint8_t inStyle);
uint8_t FontFaceToMacStyle(uint16_t inFace);
