#pragma once

// The reference cells that designate a language variable (or an element of one) by scope,
// owner and name: what a command's variable parameter holds, read by the commands and by
// the variable data sources alike.

#include "values/LanguageValue.h"
#include "platform/base/VTypes.h"

#include <cstdint>

class VDBLanguageContext;
namespace ulmo {
class VStream;
}

// A variable reference cell (second byte 1): kind 9 for a local variable, 42 for a process
// or interprocess one. Byte 2 the scope (0 local, 1 process, 2 interprocess), bytes 3-6 the
// owner context's id (0: the current one), 7-10 the element (-1: the whole variable), 11-14
// the column of a two-dimensional array (-1: none), then the name as a Pascal string.
constexpr int kVariableScopeOffset = 2;
constexpr int kVariableOwnerOffset = 3;
constexpr int kVariableElementOffset = 7;
constexpr int kVariableColumnOffset = 11;
constexpr int kVariableNameOffset = 15;
constexpr int kMaxVariableNameLength = int(sizeof(LanguageValue)) - kVariableNameOffset - 1;

// Makes a reference cell; a longer name is cut to kMaxVariableNameLength bytes.
void MakeVariableReferenceCell(LanguageValue& outCell, uint8_t inScope, uint32_t inOwnerID, const uBYTE* inPascalName, int32_t inElement = -1, int32_t inColumn = -1);
// Copies a variable's Pascal name, cut to kMaxVariableNameLength bytes.
void CopyVariableName(const uBYTE* inPascal, uBYTE* outPascal);

// A variable designation: element index and second index (-1: none), scope and name.
struct VariableDescriptor {
	int32_t fIndex1 = -1;
	int32_t fIndex2 = -1;
	uint8_t fScope = 0;
	uBYTE fName[256] = {};
};

// The scope of a value record that names no variable (a parameter's value alone).
constexpr uint8_t kAnonymousValueRecord = 3;
// A variable record as requests carry one: the two indexes (4 bytes each), the scope (1
// byte), the name as a Pascal string, then the value when one is given (its stream form).
[[nodiscard]] ulmo::VError WriteVariableToHandleStream(ulmo::VStream& ioStream, const VariableDescriptor& inDescriptor, const LanguageValue* inValue, VDBLanguageContext* inContext);
// Reads a record; the value only when outValue is given. False for a record that does not
// read whole (a scope past 2, a name past the bytes left).
bool ReadParameterFromHandleStream(ulmo::VStream& ioStream, VariableDescriptor& outDescriptor, LanguageValue* outValue, VDBLanguageContext* inContext);

// Fills the descriptor from a variable reference cell (kind 9 or 42, second byte 1); false
// for any other cell.
bool GetVariableDescriptor(const LanguageValue& inCell, VariableDescriptor& outDescriptor);
