#pragma once

// Texts between the Mac character set and Windows ANSI, byte for byte: the characters both
// sets have map to each other, the others are paired both ways; from Mac, the ellipsis becomes
// three full stops (so a text may grow to three times its length).

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes converted until the result holds inLimit bytes or more (the last ellipsis may
// pass it by two).
std::string ConvertMacWindowsBytes(const ulmo::uBYTE* inBytes, int32_t inSize, bool inMacToWindows, size_t inLimit);
