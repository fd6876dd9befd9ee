#pragma once

// The delimiter and padding choices of the import/export editor: the popups' tables of
// localized keys and values, the texts that show a delimiter in one of three notations and
// their parsing back into bytes. A setting holds up to 3 bytes.

#include "platform/base/VString.h"

#include <cstddef>
#include <string>

class VQzDialog;

// How a delimiter text shows its bytes (the settings' "char_display_format").
enum : ulmo::sLONG { kDelimiterAsCharacters = 1, kDelimiterAsDecimal = 2, kDelimiterAsHexadecimal = 3 };

// The longest delimiter a setting keeps.
constexpr size_t kMaxDelimiterBytes = 3;

// One entry of a popup: its localization key and its bytes; the "other" entry has no value.
struct DelimiterEntry {
	const char* fKey;
	const char* fValue; // null for "ImpExp_Delimiter_Other"
};

struct DelimiterTable {
	const DelimiterEntry* fEntries;
	size_t fCount;
};

extern const DelimiterTable kFieldDelimiterTable;
extern const DelimiterTable kRecordDelimiterTable;
extern const DelimiterTable kFileDelimiterTable;
extern const DelimiterTable kAlphaPaddingTable;
extern const DelimiterTable kNumericPaddingTable;
extern const DelimiterTable kDatePaddingTable;

// The dialog's text array emptied, then filled with the localized text of each key of the
// table, in order.
void FillArrayFromKeyTable(VQzDialog& ioDialog, const char* inArray, const DelimiterTable& inTable);

// The 1-based entry whose value is the bytes (an empty value matches "None"); the last entry
// ("Other") when none has them.
size_t FindDelimiterEntry(const DelimiterTable& inTable, const std::string& inBytes);

// The bytes as the notation shows them: the characters (Mac character set), or each byte's
// decimal or two-digit upper-case hexadecimal code, separated by "/".
ulmo::VString FormatDelimiterText(const std::string& inBytes, ulmo::sLONG inNotation);
// The text read back, at most kMaxDelimiterBytes: in characters each character (Mac
// character set) is a byte, "/" included; in codes one byte per piece between "/" (its
// decimal value modulo 256, or its hexadecimal digits, any other character counting 0).
std::string ParseDelimiterText(const ulmo::VString& inText, ulmo::sLONG inNotation);

// Whether a typed text gives a delimiter as it stands: at most kMaxDelimiterBytes pieces (or
// characters), each a code of 0 to 255 in decimal, or of one or two hexadecimal digits, or a
// character of the Mac character set.
bool IsDelimiterTextInRange(const ulmo::VString& inText, ulmo::sLONG inNotation);

// The line-ending kind of a record delimiter: 1 CR, 2 CR LF, 3 LF, 4 any other.
ulmo::sLONG ClassifyRecordDelimiter(const std::string& inBytes);
