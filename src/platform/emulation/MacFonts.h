#pragma once

// Mac font numbers (of pictures and the older form formats) and the names they stand for.
// Numbers 0 and 1 are the standard fonts.

#include "platform/base/VString.h"

#include <cstdint>

// The name of a font number: the library's own table first, then the process's table of the
// numbers older documents name (MacFontNames' InitMacFontTable); the standard font's for 0, 1
// and numbers in neither.
ulmo::VString GetMacFontName(int16_t inNumber);
// The number of a name in the library's own table: 0 for an empty name, 1 for a name not in it.
int16_t GetMacFontNumber(const ulmo::VString& inName);

// The process's table, which the library's own numbers come before: a name for a number
// (an empty name takes the number out), and emptied.
void SetMacFontTableEntry(int16_t inNumber, const ulmo::VString& inName);
void ClearMacFontTable();
