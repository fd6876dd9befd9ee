#pragma once

// The retained string records of the Unicode block: a buffer of capacity + 1 UTF-16 units
// (rounded up to an even count) followed by a 32-bit reference count.

#include "plugins/entry/QzPluginAPI.h"

#include <cstdint>

namespace ulmo {
class VString;
}

// An empty record: no characters, length and capacity 0, a new tag.
void ClearInlineString(QzInlineString& outString);
// The record takes an exclusive copy of the units (count 1, capacity = length, a new tag);
// false, with an empty record, when no memory is left. The previous contents are not released.
bool FillInlineString(QzInlineString& outString, const uint16_t* inUnits, int32_t inLength);
bool FillInlineString(QzInlineString& outString, const ulmo::VString& inText);
// Gives back the record's reference; the buffer is freed when the count reaches 0. The
// record's fields stay as they are.
void ReleaseInlineString(const QzInlineString& inString);
// A new reference to the record's buffer.
void RetainInlineString(const QzInlineString& inString);
// Makes the record the only holder of a buffer whose capacity is its length.
void MakeInlineStringExclusive(QzInlineString& ioString);
int32_t GetInlineStringReferenceCount(const QzInlineString& inString);
ulmo::VString InlineStringToString(const QzInlineString& inString);
