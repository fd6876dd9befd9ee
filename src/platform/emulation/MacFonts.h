#pragma once

// Mac font numbers (of pictures and the older form formats) and the names they stand for.
// Numbers 0 and 1 are the standard fonts.

#include "platform/base/VString.h"

#include <cstdint>

// The name of a font number: the standard font's for 0, 1 and numbers not in the table.
ulmo::VString GetMacFontName(int16_t inNumber);
// The number of a name: 0 for an empty name, 1 for a name not in the table.
int16_t GetMacFontNumber(const ulmo::VString& inName);
