#pragma once

// Raw (machine) forms of values, as the engine reads and writes cells and searches lists
// without making toolkit values: by value kind 1 and 2 one byte; 3 int16; 4 int32; 5 int64;
// 6 double; 7 float; 8 a time's stamp (int64); 9 a duration's milliseconds (int64); 10 and 14
// an int32 count of UTF-16 units, then the units; 13 the UUID's 16 bytes. Unaligned.

#include "platform/base/VTypes.h"
#include "platform/base/VValue.h"

namespace DBQzRawValue {

// Bytes of the raw form of the value as inKind; 0 for a kind without one.
ulmo::VSize GetSize(ulmo::ValueKind inKind, const ulmo::VValueSingle& inValue);
// Writes it at outDestination; the byte past it (outDestination for a kind without one).
ulmo::uBYTE* Write(ulmo::ValueKind inKind, const ulmo::VValueSingle& inValue, void* outDestination);
// A new value of inKind from a raw form (the caller deletes it); null for a kind without one.
ulmo::VValueSingle* NewValue(ulmo::ValueKind inKind, const void* inSource);

} // namespace DBQzRawValue
