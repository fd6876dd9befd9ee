#pragma once

// Method text as files hold it (UTF-8, lines ended by LF, CR or CR LF) turned into the text
// the tokenizer takes: lines separated by CR. A final line end closes the last line; it
// does not open an empty one.

#include "platform/base/VString.h"

#include <filesystem>
#include <string_view>

ulmo::VString MethodTextFromBytes(std::string_view inBytes);
// False when the file cannot be read.
bool ReadMethodTextFile(const std::filesystem::path& inPath, ulmo::VString& outText);
