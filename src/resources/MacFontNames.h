#pragma once

// Mac font numbers of the older form formats and the names they stand for. Numbers 0 and 1
// are the standard fonts.

#include "platform/base/VString.h"

// The name of a font number: the standard font's for 0, 1 and numbers not in the table.
ulmo::VString GetMacFontName(int16_t inNumber);
// The number of a name: 0 for an empty name, 1 for a name not in the table.
int16_t GetMacFontNumber(const ulmo::VString& inName);
// Mac text-style bits (1 bold, 2 italic, 4 underline, 8 outline, 16 shadow, 32 condense,
// 64 extend) and the toolkit's face flags (the same bits).
uint16_t MacStyleToFontFace(uint8_t inStyle);
uint8_t FontFaceToMacStyle(uint16_t inFace);
