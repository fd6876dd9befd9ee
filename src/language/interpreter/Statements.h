#pragma once

// Statement lines: a call, an assignment to a target (variable, array element, field,
// parameter, a character of a text, what a pointer designates) or an object path.

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"

#include "runtime/memory/MemHandles.h"

#include <cstdint>

using ulmo::uBYTE;

class calcblock;
class calculLink;
struct LanguageValue;

// The deepest subtable path a field token carries.
constexpr int16_t kMaxReferenceSteps = 5;

// What ReadReference found: a variable (kind 9, scope and Pascal name), a field or table
// (kind 3) or nothing (kind 22). A command receives it in place of a value cell for a
// reference argument; its second byte (1) tells it from a value cell (whose second byte is 0).
// Operator arguments are kind 0 with the operator code in fOperator; raw token arguments
// kind 34 with the buffer and the offset where they start.
struct LanguageReference {
	uBYTE fKind = 22;
	uBYTE fMarker = 1;
	uBYTE fOperator = 0;
	int32_t fElement = -1;
	int32_t fElement2 = -1;
	MemHandle fTokens = nullptr;
	int32_t fTokenOffset = 0;
	uBYTE fScope = 0; // 0 local, 1 process, 2 interprocess
	uBYTE fName[256] = { 0 }; // Pascal, UTF-8
	int16_t fTable = 0;
	int16_t fField = 0;
	// A subtable field's path: the field of each subtable in turn, below fField.
	int16_t fStepCount = 0;
	int16_t fSteps[kMaxReferenceSteps] = { 0 };
	uint32_t fOwnerID = 0; // 0: the calling context
};

// Runs the line from the cursor's read offset.
void ExecuteStatementLine(calculLink& ioCursor);

// Reads a reference at the cursor; false (cursor put back, outReference kind 22) when the
// tokens are no reference. Element indexes are -1 when none were given.
// Commands whose result may be dereferenced on the left side of an assignment.
bool IsDereferencableCommand(int16_t inCommand);
bool ReadReference(LanguageReference& outReference, calculLink& ioCursor, int32_t& outElement, int32_t& outElement2, int32_t& outFieldElement);

// Writes ioValue into a plain variable with the assignment rules (ioValue is consumed).
// Answers 0 or the error number raised.
int16_t AssignVariableValue(uBYTE inScope, const uBYTE* inName, uint32_t inOwnerID, LanguageValue& ioValue, calculLink& ioCursor);

// Writes element inIndex (inIndex, inIndex2) of an array, or byte inIndex of a BLOB (byte
// inIndex2 of BLOB inIndex of an array of BLOBs). Errors against the frame; false then.
bool SetArrayElementValue(LanguageValue& ioArray, int32_t inIndex, int32_t inIndex2, const LanguageValue& inValue, calcblock* inFrame);

// Replaces the character at the 1-based position by the first character of the value's text.
// Error 8 when ioText is no text, 53 outside the text.
bool SetTextCharacter(LanguageValue& ioText, int32_t inPosition, const LanguageValue& inValue, calculLink& ioCursor);

// Moves or converts ioValue into ioDestination's kind (ioValue is left empty); error 54 and
// false when the conversion fails.
bool ConvertForAssignment(LanguageValue& ioValue, LanguageValue& ioDestination, calculLink& ioCursor);
