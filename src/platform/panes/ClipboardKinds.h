#pragma once

// The scrap's kinds as the display clipboard's types: text as UTF-8 with the platform's line
// ends, rich text, pictures and file lists (a URI list) under their common types, and any other kind T under
// "application/x-qz-T", its bytes after a 4-byte count (least significant byte first).

#include "platform/base/VString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ulmo {

inline constexpr const char* kClipboardTextType = "text/plain;charset=utf-8";

// The scrap's text for the clipboard: a CR, alone or before an LF, ends its line with an LF.
std::string ClipboardTextOf(const VString& inText);
// The clipboard's text for the scrap: each line ends with a CR, whether it ended with CR LF,
// LF or CR.
VString ScrapTextOf(const std::string& inUTF8);

// The types the kind reads from, the first the one it is written as.
std::vector<std::string> ClipboardTypesOfKind(const std::string& inKind);
// The kind's bytes as the clipboard holds them.
std::string ClipboardBytesOf(const std::string& inKind, const std::vector<uint8_t>& inBytes);
// The clipboard's bytes as the kind's; false when they are not (a count past their end).
bool ScrapBytesOf(const std::string& inKind, const std::string& inBytes, std::vector<uint8_t>& outBytes);

} // namespace ulmo
