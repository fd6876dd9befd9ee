#pragma once

// Reading the parameters of a built-in command. A literal parameter is converted in place;
// a reference (field, variable, method parameter) or a conversion the fast path does not
// cover goes through a data source. A getter that fails raises its error on the block's
// frame and answers the neutral value of its type; an absent parameter answers it without
// an error unless said.

#include "language/registry/CommandCallBlock.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VString.h"

#include <string_view>

namespace ulmo {
class VJSONArray;
class VJSONObject;
class VJSONValue;
class VPicture;
class VTime;
}
struct VariableDescriptor;
class VQzPointer;

using ulmo::uBYTE;
using ulmo::UniChar;

int32_t GetParamLong(CommandCallBlock& ioBlock, int32_t inNumber);
// Outside -32768..32767 raises 53 and answers 0.
int16_t GetParamInteger(CommandCallBlock& ioBlock, int32_t inNumber);
double GetParamReal(CommandCallBlock& ioBlock, int32_t inNumber);
bool GetParamBoolean(CommandCallBlock& ioBlock, int32_t inNumber);
// The string is left as it was when the parameter is absent or no text.
bool GetParamString(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outText);
// At most inMaxLength bytes (Mac character set) after the length byte.
bool GetParamPascalString(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE* outPascal, int32_t inMaxLength);
// A new handle with the text's Mac bytes (the caller disposes it), or null.
MemHandle GetParamTextHandle(CommandCallBlock& ioBlock, int32_t inNumber);
void GetParamDate(CommandCallBlock& ioBlock, int32_t inNumber, DateFields& outDate);
// The date at 00:00:00 UTC; cleared when absent or on failure.
void GetParamDateAsTime(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VTime& outTime);
int32_t GetParamTime(CommandCallBlock& ioBlock, int32_t inNumber);
bool GetParamPicture(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VPicture& outPicture);
// A new handle with the picture's bytes (the caller disposes it), or null.
MemHandle GetParamMacPicture(CommandCallBlock& ioBlock, int32_t inNumber);
void GetParamJSON(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VJSONValue& outValue);
// An independent copy into a cell that holds nothing (the caller clears it).
void GetParamValue(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& outCell);
// Retained for the caller; unless quiet, an absent parameter or another kind raises 54.
ulmo::VJSONObject* GetParamObject(CommandCallBlock& ioBlock, int32_t inNumber, bool inQuiet);
ulmo::VJSONArray* GetParamCollection(CommandCallBlock& ioBlock, int32_t inNumber, bool inQuiet);
// The slot's previous pointer is released; it receives the parameter's pointer, retained.
void GetParamPointer(CommandCallBlock& ioBlock, int32_t inNumber, VQzPointer*& ioSlot);
// A data source on what the pointer parameter designates (the caller releases it), or null.
VDataSource* GetParamPointerTarget(CommandCallBlock& ioBlock, int32_t inNumber);
// The same for a pointer held elsewhere (an element of a pointer array): a variable or a
// field of the current record.
VDataSource* MakeDataSourceFromPointer(CommandCallBlock& ioBlock, VQzPointer* inPointer);
// A character set given by MIB number, by character-set code or by name.
ulmo::CharSet GetParamCharSet(CommandCallBlock& ioBlock, int32_t inNumber);
// 1 to 4; 1 when absent or unknown.
int32_t GetParamLineEndingMode(CommandCallBlock& ioBlock, int32_t inNumber);
// Only variable references qualify; when required, another parameter raises 30.
bool GetParamVariableDescriptor(CommandCallBlock& ioBlock, int32_t inNumber, VariableDescriptor& outDescriptor, bool inRequired);
// The BLOB's bytes replace the buffer's content.
bool GetParamBlobToBuffer(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VMemoryBuffer<>& outBuffer);
// A new handle with a copy of the BLOB's bytes (the caller disposes it); null for an empty
// BLOB or on failure (another kind raises its mismatch, a copy that does not fit -108).
MemHandle GetParamBlobHandle(CommandCallBlock& ioBlock, int32_t inNumber);

// Optional parameters: false for an absent one, without an error.
// A failed conversion answers false quietly and leaves the output.
bool GetOptionalParamLong(CommandCallBlock& ioBlock, int32_t inNumber, int32_t& outValue);
// False when not numeric; out of range raises 53 and writes 0.
bool GetOptionalParamInteger(CommandCallBlock& ioBlock, int32_t inNumber, int16_t& outValue);
bool GetOptionalParamReal(CommandCallBlock& ioBlock, int32_t inNumber, double& outValue);
// True when present; the output is written only for a boolean or a number.
bool GetOptionalParamBoolean(CommandCallBlock& ioBlock, int32_t inNumber, bool& outValue);
bool GetParamStringIfText(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outText);
// The units of a parameter that holds a Unicode text itself (not a reference), read where
// the cell keeps them: valid while the cell is. False for any other parameter.
bool GetParamUnicodeView(const CommandCallBlock& inBlock, int32_t inNumber, std::u16string_view& outUnits);
// A text parameter's units where the cell keeps them, else read into ioCopy (which then holds
// them): valid while both are.
std::u16string_view GetParamTextView(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& ioCopy);
bool GetOptionalParamPascalString(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE* outPascal, int32_t inMaxLength);
