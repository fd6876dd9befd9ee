#pragma once

// Values as the debugger's watch list, the runtime explorer and value displays show and take
// them as text: control characters escaped, bytes in hexadecimal, sizes in bytes or
// kilobytes, and a typed text stored into a cell or one element of an array.

#include "values/LanguageValue.h"

#include "platform/base/VString.h"

#include <cstddef>
#include <cstdint>

// Backslash, LF, CR, TAB, FF and VT written as "\\", "\n", "\r", "\t", "\f" and "\v".
void EscapeControlCharacters(ulmo::VString& ioText);
// The escapes of EscapeControlCharacters read back, left to right, so that unescaping an
// escaped text gives the text again; a backslash before any other character stays.
void UnescapeControlCharacters(ulmo::VString& ioText);
// Two upper-case digits a byte, a space between bytes and a line feed after every 16th.
bool FormatBytesAsHex(const void* inBytes, size_t inCount, ulmo::VString& outText);
// Below 10240 bytes the count in the bytes format (list 852, item 12); from 10240 on the
// count divided by 1024 in the kilobytes format (item 13).
void FormatByteSize(int64_t inCount, ulmo::VString& outText);
// "0x" or "0X" and hexadecimal digits; any other text read as a decimal integer.
int64_t ParseLongWithHexPrefix(const ulmo::VString& inText);
// inPart * 100 / inWhole truncated, from the unsigned values; 0 when inWhole is 0.
int32_t ComputePercent(uint32_t inPart, uint32_t inWhole);

// Stores a typed text into the cell, or into one element of an array cell: inIndex -1 the
// array itself (nothing), -2 its current element number, 0..count an element. A BLOB takes
// a number of at most 255 as its byte inIndex. For a two-dimensional array inIndex chooses
// the row and inSecondIndex the element. Kinds without a text form change nothing. False
// when nothing was stored.
bool SetLanguageValueFromText(const ulmo::VString& inText, LanguageValue& ioCell, int32_t inIndex, int32_t inSecondIndex);

struct DateFields;
// The text's date in a date cell (the empty date when it is none); the date read.
DateFields SetDateCellFromText(const ulmo::VString& inText, LanguageValue& outCell);
