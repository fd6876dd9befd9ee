#pragma once

// Percent escapes of URLs and of paths written as URLs: bytes written as %HH and read back.

#include <string>
#include <string_view>

namespace ulmo {

// The value of a hexadecimal digit; -1 for any other character.
int HexDigitValue(char inChar);

// Every byte but the ASCII letters and digits, "-._~" and the characters of inAlsoKept
// becomes %HH (upper-case digits).
std::string PercentEncode(std::string_view inText, std::string_view inAlsoKept);

// The %HH escapes undone. Strict: a "%" without two hexadecimal digits after it, or %00,
// makes the answer false (outText is then incomplete). Otherwise such a "%" stays as it is.
bool PercentDecode(std::string_view inText, std::string& outText, bool inStrict);

} // namespace ulmo
