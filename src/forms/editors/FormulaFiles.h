#pragma once

// Formula files ("qzfr"): a 16-bit big-endian byte length, then the formula's text in the
// Mac character set. A file is one only when its length is that count plus 2; loading one
// gives its text, never runs it.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <cstddef>
#include <optional>
#include <vector>

inline constexpr const char* kFormulaFileExtension = "qzfr";
inline constexpr const char* kFormulaFileKind = "com.qz.qz.formula";

// The text of a formula file's bytes; none when they are not one.
std::optional<ulmo::VString> ReadFormulaFileBytes(const ulmo::uBYTE* inBytes, size_t inSize);
// The bytes of a formula file holding the text (at most 32000 bytes of it); none when the
// text cannot be converted.
std::optional<std::vector<ulmo::uBYTE>> MakeFormulaFileBytes(const ulmo::VString& inText);
// The path a chosen path is written to: its extension, whatever it was, is "qzfr".
ulmo::VString FormulaFilePath(const ulmo::VString& inChosenPath);
