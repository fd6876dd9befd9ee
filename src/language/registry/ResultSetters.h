#pragma once

// Giving a built-in command's results: its function result (the block's result cell), the
// variables passed to it by reference, and the success status of the process ("OK").
// A result cell that is empty or already of the value's kind is written in place; any other
// goes through a value data source that converts into the cell's kind. Parameter setters
// write through the parameter's data source: a literal or absent parameter raises 45.

#include "language/registry/CommandCallBlock.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"

namespace ulmo {
class VFile;
class VJSONArray;
class VJSONObject;
class VJSONValue;
class VPicture;
class VTime;
class VWindow;
}
class VDBQzTableProxy;
class VQzPointer;

using ulmo::uBYTE;
using ulmo::UniChar;

// --- Result
void SetResultLong(CommandCallBlock& ioBlock, int32_t inValue);
void SetResultReal(CommandCallBlock& ioBlock, double inValue);
// In place the result shares the string's buffer.
void SetResultString(CommandCallBlock& ioBlock, const ulmo::VString& inText);
void SetResultUnicodeChars(CommandCallBlock& ioBlock, const UniChar* inChars, int32_t inCount);
void SetResultPascalString(CommandCallBlock& ioBlock, const uBYTE* inPascal);
void SetResultBoolean(CommandCallBlock& ioBlock, bool inValue);
void SetResultDate(CommandCallBlock& ioBlock, const DateFields& inDate);
void SetResultTime(CommandCallBlock& ioBlock, int32_t inSeconds);
void SetResultPicture(CommandCallBlock& ioBlock, const ulmo::VPicture& inPicture);
// With inGiveAway the result takes the handle (the caller must not dispose of it); else a
// copy is taken and the caller keeps its handle.
void SetResultMacPicture(CommandCallBlock& ioBlock, MemHandle inHandle, bool inGiveAway);
void SetResultTextHandle(CommandCallBlock& ioBlock, MemHandle inHandle, bool inGiveAway);
void SetResultObject(CommandCallBlock& ioBlock, ulmo::VJSONObject* inObject);
void SetResultCollection(CommandCallBlock& ioBlock, ulmo::VJSONArray* inCollection);
// The JSON value converted into inKind: text kinds give Unicode text, the older pointer
// kind the pointer kind, 12 the value's own kind.
void SetResultJSON(CommandCallBlock& ioBlock, const ulmo::VJSONValue& inValue, uBYTE inKind);
void SetResultPointer(CommandCallBlock& ioBlock, VQzPointer* inPointer);
// The window's reference number (0 for none).
void SetResultWindowReference(CommandCallBlock& ioBlock, const ulmo::VWindow* inWindow);
void SetResultTablePointer(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable);
void SetResultPointerToField(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable, int16_t inField);

// --- Parameters passed by reference
void SetParamLong(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inValue);
// The numeric array (longs, integers or reals) parameter N names as a whole, where the call
// holds the variable: made of inCount values from element 0 (inCount - 1 elements, none for no
// values) in place, and counted as the variable's source counts a write of the whole array.
// False, nothing written, for anything else (the caller writes through the source).
bool SetHeldParamNumericArray(CommandCallBlock& ioBlock, int32_t inNumber, const int32_t* inValues, int32_t inCount);
// The record of the whole variable parameter N names when the call holds it, null otherwise: its
// kind read without a look-up. SetHeldNumericArray writes a numeric array record as
// SetHeldParamNumericArray writes (false, nothing written, for a record of another kind).
struct VariableRecord* GetHeldParamRecord(const CommandCallBlock& inBlock, int32_t inNumber);
bool SetHeldNumericArray(VariableRecord& ioRecord, const int32_t* inValues, int32_t inCount);
void SetParamReal(CommandCallBlock& ioBlock, int32_t inNumber, double inValue);
void SetParamBoolean(CommandCallBlock& ioBlock, int32_t inNumber, bool inValue);
void SetParamString(CommandCallBlock& ioBlock, int32_t inNumber, const ulmo::VString& inText);
void SetParamPascalString(CommandCallBlock& ioBlock, int32_t inNumber, const uBYTE* inPascal);
void SetParamTextBytes(CommandCallBlock& ioBlock, int32_t inNumber, const void* inBytes, int32_t inLength);
// The handle's Mac bytes; a null or empty handle writes an empty text. The caller keeps it.
void SetParamTextFromHandle(CommandCallBlock& ioBlock, int32_t inNumber, MemHandle inHandle);
void SetParamDate(CommandCallBlock& ioBlock, int32_t inNumber, const DateFields& inDate);
void SetParamDateFromTime(CommandCallBlock& ioBlock, int32_t inNumber, const ulmo::VTime& inTime);
void SetParamTime(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inSeconds);
bool SetParamPicture(CommandCallBlock& ioBlock, int32_t inNumber, const ulmo::VPicture& inPicture);
// The caller keeps its handle.
void SetParamMacPicture(CommandCallBlock& ioBlock, int32_t inNumber, MemHandle inHandle);
void SetParamPointer(CommandCallBlock& ioBlock, int32_t inNumber, VQzPointer* inPointer);
// The parameter takes the handle; when it cannot be written the handle is disposed.
bool SetParamBlobHandle(CommandCallBlock& ioBlock, int32_t inNumber, MemHandle inHandle);
bool SetParamBlobBytes(CommandCallBlock& ioBlock, int32_t inNumber, const void* inBytes, int32_t inLength);
// The out-parameter setter for BLOBs under the commands' own name.
inline bool SetParamBlob(CommandCallBlock& ioBlock, int32_t inNumber, const void* inBytes, int32_t inLength) { return SetParamBlobBytes(ioBlock, inNumber, inBytes, inLength); }

// --- Status of the process
// "OK" becomes 1 for any non-zero flag, else 0.
void SetSuccessFlag(CommandCallBlock& ioBlock, uBYTE inFlag);
void SetLastDocumentPath(CommandCallBlock& ioBlock, const ulmo::VString& inPath);
// The file's full path, or an empty text for no file.
void SetLastDocumentFromFile(CommandCallBlock& ioBlock, const ulmo::VFile* inFile);
