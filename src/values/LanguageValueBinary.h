#pragma once

// The binary form of value cells, arrays included, over handle streams: a kind byte, then
// the kind's payload. Blocks travel between machines, so every field is fixed; multi-byte
// integers follow the stream's byte-order flag (clear little-endian, set big-endian), which
// the reader must share with the writer. Reals are 80-bit extended, big-endian always.
// Every count, length and kind read is checked against the bytes that remain before
// anything is allocated: a damaged or hostile block gives an error, never an over-read.

#include "values/HandleStream.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

namespace ulmo {
class VJSONValue;
}
class VDBLanguageContext;

// 16-bit results of the writers and readers.
constexpr int16_t kBlobOK = 0;
constexpr int16_t kBlobEndOfData = -1; // also a block that is not well formed

// The longest name block of a variable pointer a reader accepts.
constexpr int32_t kMaxPointerNameBlock = 511;

// Writes the kind byte, then the payload; a kind without binary form fails with 59 after
// its kind byte.
[[nodiscard]] int16_t WriteValueToBlob(HandleStream& ioStream, const LanguageValue& inCell, VDBLanguageContext* inContext);
// Reads one value into a cell whose previous content is gone; on failure the cell is
// undefined (kind 5). A kind the reader does not know gives kind 5 and consumes one byte.
[[nodiscard]] int16_t ReadValueFromBlob(HandleStream& ioStream, LanguageValue& outCell, VDBLanguageContext* inContext);
// As ReadValueFromBlob; when the value is a pointer (23 or 40) the next value is read into
// outPointee, otherwise outPointee is made undefined.
[[nodiscard]] int16_t ReadValueAndPointee(HandleStream& ioStream, LanguageValue& outCell, LanguageValue& outPointee, VDBLanguageContext* inContext);

// A reference to a variable as process commands and the server send it.
struct LanguageVariableReference {
	uBYTE fScope = 0;
	uBYTE fName[256] = {}; // Pascal string
	uBYTE fFlags = 0;
	int32_t fIndex1 = -1;
	int32_t fIndex2 = -1;
};

// The name block, flags, the two indexes and, when inValue is given, the value.
[[nodiscard]] int16_t WriteVariableReferenceToBlob(HandleStream& ioStream, const LanguageVariableReference& inReference, const LanguageValue* inValue, VDBLanguageContext* inContext);
// Reads what the writer wrote; the value is read only when outValue is given (undefined
// after an error).
[[nodiscard]] int16_t ReadVariableReferenceFromBlob(HandleStream& ioStream, LanguageVariableReference& outReference, LanguageValue* outValue, VDBLanguageContext* inContext);

// A JSON value as a block: int32 marker length (0 for null), the marker "\"bin\"", int64
// length and the value's binary JSON form. A marker that is other JSON text is the value.
[[nodiscard]] int16_t WriteJSONToBlob(HandleStream& ioStream, const ulmo::VJSONValue& inValue);
[[nodiscard]] int16_t ReadJSONFromBlob(HandleStream& ioStream, ulmo::VJSONValue& outValue);
