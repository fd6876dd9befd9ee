#pragma once

// Helpers the evaluator shares with the statement executor, the calls and object notation.

#include "values/LanguageValue.h"
#include "platform/base/VErrorOr.h"
#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/ServiceSlot.h"

#include <cstdint>

using ulmo::uBYTE;

class calcblock;
class calculLink;
class VDBLanguageContext;
class VQzPointer;
struct LanguageValue;

// The kinds whose cells own nothing: a byte copy is a whole copy, clearing frees nothing.
inline bool IsPlainKind(uBYTE inKind) { return IsValueInCellKind(inKind); }

// ClearLanguageValue, without the call for the kinds that own nothing.
inline void ClearCell(LanguageValue& ioCell)
{
	if (IsPlainKind(ioCell.fKind))
		ioCell.fKind = lkUndefined;
	else
		ClearLanguageValue(ioCell);
}

// The effective context's language error code (0 without a context).
int16_t GetCursorErrorCode(calculLink& inCursor);
// Whether the context's database keeps its texts in Unicode (true without a root).
bool IsContextUnicode(VDBLanguageContext* inContext);
// 0 local, 1 process, 2 interprocess for the variable token kinds 26, 9 and 35.
uBYTE GetVariableScope(uBYTE inTokenKind);
bool IsVariableToken(uBYTE inKind);
// Real, long integer, integer and 64-bit integer.
bool IsNumericValueKind(uBYTE inKind);
bool PeekKind(calculLink& ioCursor, uBYTE inKind);

// A variable's value as the context holds it (a shallow copy the caller must not free);
// false and kind 5 when there is none. inOwnerID: the holder a pointer names (for a local,
// the serial of its method run); 0 for the running method and the calling context.
bool ReadVariableShallow(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inName, LanguageValue& outShallow, bool* outDeclared, uint32_t inOwnerID = 0);
// An independent copy of a variable's value.
bool ReadVariableOwned(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inName, LanguageValue& outValue, uint32_t inOwnerID = 0);
// Element inIndex (inIndex2) of a variable, or its whole value (an array's selected element
// number as a real) for inIndex -1; an independent value.
bool ReadIndexedVariable(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inName, int32_t inIndex, int32_t inIndex2, LanguageValue& outValue, calcblock* inFrame, uint32_t inOwnerID = 0);
// What ReadIndexedVariable reads of a whole variable, from the variable's shallow cell.
bool ReadWholeVariable(const LanguageValue& inShallow, LanguageValue& outValue);
// Whether a pointer names the locals of a method run that has ended: such a pointer reaches
// no variable (never another run's of the same name).
bool IsPointerFrameEnded(VDBLanguageContext* inContext, const VQzPointer& inPointer);

void SetRealValue(LanguageValue& outCell, double inValue);
void SetLongValue(LanguageValue& outCell, int32_t inValue);

// The pointer a kind 40 cell holds (not retained), null for any other cell.
VQzPointer* GetCellPointerValue(const LanguageValue& inCell);
// The cell takes over the caller's reference (a null pointer makes a null pointer value).
void MakePointerValue(VQzPointer* inPointer, LanguageValue& outCell);
void PointerNameToPascal(const VQzPointer& inPointer, uBYTE* outPascal);
// A pointer's element indexes, or those in braces at the cursor when it has none.
bool ReadPointerIndexes(const VQzPointer& inPointer, int32_t& outIndex, int32_t& outIndex2, calculLink& ioCursor);
// The value a pointer designates.
bool ReadPointerTarget(const VQzPointer& inPointer, int32_t inIndex, int32_t inIndex2, LanguageValue& outValue, calculLink& ioCursor);

// A subfield's path below a subtable field: the field of each subtable in turn, the last
// one the subfield; no steps for a field of the table itself.
struct FieldPath {
	static constexpr int16_t kMaxSteps = 5;
	int16_t fCount = 0;
	int16_t fSteps[kMaxSteps] = { 0 };
};
// The path of a field reference token (the parser writes at most kMaxSteps); false for more.
bool ReadFieldTokenPath(const uBYTE* inToken, FieldPath& outPath);

// The fields the evaluator reads and the statements write; the database installs its access to
// the current records. Without it every field is unavailable. Failures are the database's
// errors; LanguageErrorOfFieldRead and LanguageErrorOfFieldWrite name the language's.
class IFieldAccess {
public:
	// inTable is never 0 (the cursor's table is filled in). With steps, inField is the
	// subtable field and the value is the current subrecord's. A field that holds no value
	// (no record) reads as undefined, without a failure.
	virtual ulmo::ErrorOr<void> ReadField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const FieldPath& inPath, LanguageValue& outValue) = 0;
	// inElement -1: the whole field; else the element (or character) index, 1-based.
	virtual ulmo::ErrorOr<void> WriteField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const FieldPath& inPath, int32_t inElement, const LanguageValue& inValue) = 0;

protected:
	~IFieldAccess() = default;
};
// Without a database: every read and write fails as unavailable.
class VNoFieldAccess : public IFieldAccess {
public:
	ulmo::ErrorOr<void> ReadField(VDBLanguageContext*, int16_t, int16_t, const FieldPath&, LanguageValue&) override;
	ulmo::ErrorOr<void> WriteField(VDBLanguageContext*, int16_t, int16_t, const FieldPath&, int32_t, const LanguageValue&) override;
};
VServiceSlot<IFieldAccess>& FieldAccessSlot();
// The language error a failed field read or write raises (never 0 for a failure).
int16_t LanguageErrorOfFieldRead(ulmo::VError inError);
int16_t LanguageErrorOfFieldWrite(ulmo::VError inError);
bool ReadFieldValue(calculLink& ioCursor, int16_t inTable, int16_t inField, LanguageValue& outValue, const FieldPath& inPath = FieldPath());
