#pragma once

// Byte-order swapping of 16-bit and 32-bit values in place (resources, pictures and records
// written on big-endian machines), the file kinds a type list names for a file dialog, and the
// frame of a widget paint object from a legacy rectangle.

#include "platform/base/VString.h"
#include "resources/MacGeometry.h"

#include <cstdint>

namespace ulmo {
class VFileDialogFilter;
}

int16_t ByteSwapShortInPlace(int16_t* ioValue);
void ByteSwapShort(int16_t* ioValue);
int16_t* ByteSwapShorts(int16_t* ioFirst, int32_t inCount);
// The values from first up to end: (byte distance + 1) / 2 of them; none when end is before
// first. The pointer after the last value swapped.
int16_t* ByteSwapShortRange(int16_t* ioFirst, const void* inEnd);
int16_t* ByteSwapShortsTo(int16_t* ioFirst, int32_t inIndex);
// From first up to end, end excluded.
int16_t* ByteSwapShortSpan(int16_t* ioFirst, int16_t* inEnd);
void ByteSwapLong(int32_t* ioValue);
int32_t* ByteSwapLongRange(int32_t* ioFirst, int32_t* inEnd);
int32_t* ByteSwapLongsTo(int32_t* ioFirst, int32_t inIndex);
int16_t ReadSwappedShort(const void* inValue);
int32_t ReadSwappedLong(const void* inValue);

// The kinds a type list names (split at ';'; "*", ".*" and "*.*" skipped): "TEXT" stands for
// "txt"; four characters are a Mac OS type, else an extension (one leading '.' dropped), else
// a kind identifier; a part nothing names becomes a transient kind whose extension is its
// first three characters. Each kind is added once.
void AddFileKindsFromTypeList(ulmo::VFileDialogFilter& ioFilter, const ulmo::VString& inTypes);
