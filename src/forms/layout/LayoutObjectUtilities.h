#pragma once

// Small operations the layout kinds share: the event mask as text, display formats told apart,
// and the entry properties of older binary records.

#include "forms/records/FormRecords.h"
#include "platform/base/VString.h"

#include <array>
#include <cstdint>
#include <span>

class EditableObject;

// 64 characters, "1" for a set bit and "0" for a clear one, bit 0 first.
void EventMaskToText(const EventSet& inEvents, ulmo::VString& outText);
// For the first 64 characters at most: "1" sets the bit of its place, "0" clears it, any other
// character leaves it.
void TextToEventMask(const ulmo::VString& inText, EventSet& ioEvents);

// Whether a display format (its bytes, the length byte aside) is text: a one-byte format whose
// byte is below 32 or in 101..131 is an older numeric format's code, a four-byte one whose first
// byte is 0 a coded value.
bool IsTextualPascalFormat(const uint8_t* inText, size_t inLength);
// The text of a chunk's display format bytes (UTF-8 when the stored form's string flags have 8,
// else Mac characters); empty for one that is not text.
ulmo::VString DisplayFormatOfBytes(std::span<const uint8_t> inText, uint16_t inStringFlags);

// The 68 bytes of an older record's entry properties into the object's entry record (made
// when it has none): the list numbers and their flags (bytes 0, 2, 3, 6, 8 and the word at 4;
// byte 7 cleared), the two bounds at 10 and 22 (a kind byte, a pad byte, a value; kinds 1 and
// 11 hold an 80-bit extended real, turned into a double), the bytes at 34 and 35, and the
// default value, a Mac string of at most 31 bytes at 36. False when no record can be made.
constexpr size_t kStoredEntryPropertiesSize = 68;
bool CopyEntryProperties(EditableObject& ioObject, const uint8_t inRecord[kStoredEntryPropertiesSize]);
// The 68 bytes as this program's older records hold them: a record of the other byte order has
// its word at 4 and the words of its date bounds turned (the extended reals are high byte
// first in either order).
std::array<uint8_t, kStoredEntryPropertiesSize> StoredEntryPropertiesInProgramOrder(const uint8_t inRecord[kStoredEntryPropertiesSize], bool inSwapped);
