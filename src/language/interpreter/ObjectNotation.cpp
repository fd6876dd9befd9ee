/*
 * Runs object notation, the ".name" and "[...]" steps that follow a value, both inside expressions
 * and as whole statement lines. In an expression each step replaces the value cell with the
 * property, element or call result it leads to. A statement line is walked as JSON values, and its
 * latest step is held back until the next token shows whether it is called, stepped into or
 * assigned. Both ways share the reading of a step and the calling of a member function, and report
 * faults through the cursor, whose error code is tested after an evaluation before its value is
 * used.
 */
#include "language/interpreter/ObjectNotation.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/calculLink.h"
#include "language/objects/VQzMemberFunctions.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cmath>

using namespace ulmo;

namespace {

uint32_t ConversionOptions(calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	return context ? context->GetCodeModeFlags() : 0;
}

// Null both for a cell of another kind and for an object cell that refers to nothing; callers tell
// the two apart by fKind.
VJSONObject* CellObject(const LanguageValue& inCell)
{
	return inCell.fKind == lkObject ? static_cast<VJSONObject*>(GetCellReference(inCell)) : nullptr;
}

VJSONArray* CellCollection(const LanguageValue& inCell)
{
	return inCell.fKind == lkCollection ? static_cast<VJSONArray*>(GetCellReference(inCell)) : nullptr;
}

// An undefined value and one that cannot be converted both leave the cell cleared, and neither
// raises an error here.
void SetFromJSON(const VJSONValue& inValue, LanguageValue& ioCell, calculLink& ioCursor)
{
	ClearLanguageValue(ioCell);
	if (inValue.IsUndefined())
		return;
	bool owned = false;
	if (SetLanguageValueFromJSON(inValue, ioCell, ConversionOptions(ioCursor), &owned) != 0)
		ClearLanguageValue(ioCell);
}

} // namespace

// Compares rounding halves away from zero with rounding them to even, and refuses the number when
// they differ: 2.5 gives 3 and 2 and is refused, 3.5 gives 4 twice and is taken, 2.4 gives 2.
// Infinities and NaN are refused first, and the range test comes before the cast, which is
// undefined for values outside int32_t.
bool RoundedObjectNotationIndex(double inNumber, int32_t& outIndex)
{
	if (!std::isfinite(inNumber))
		return false;
	double away = std::round(inNumber);
	double even = std::nearbyint(inNumber);
	if (away != even || away < double(INT32_MIN) || away > double(INT32_MAX))
		return false;
	outIndex = int32_t(away);
	return true;
}

namespace {

// "(" after a member that is no function.
bool RefuseCall(calculLink& ioCursor, int16_t inError)
{
	// True only after an error was raised, so a caller can stop on it at once.
	if (!PeekKind(ioCursor, TokenOpenParen))
		return false;
	RaiseEvalError(inError, &ioCursor);
	return true;
}

// The native member function a property holds, null for any other value.
VQzMemberFunction* MemberFunctionOf(const VJSONValue& inProperty)
{
	// A function is kept as an object with a native implementation, so an ordinary object has to
	// be told apart by the cast.
	VJSONObject* object = inProperty.GetObject();
	return object ? dynamic_cast<VQzMemberFunction*>(object->GetImplementation()) : nullptr;
}

// Calls a member function with its receiver; its result, through JSON, becomes outValue.
void CallMember(VQzMemberFunction& inFunction, VJSONObject* inObject, VJSONArray* inArray, LanguageValue& outValue, calculLink& ioCursor)
{
	// The receiver may live only in outValue, which is cleared below, and the called code may drop
	// other references; these keep function and receiver alive until the call is done.
	VRefPtr<VQzMemberFunction> holdFunction(&inFunction);
	VRefPtr<VJSONObject> holdObject(inObject);
	VRefPtr<VJSONArray> holdArray(inArray);
	StLanguageValue result;
	CallCommandWithTokens(-1, *result, ioCursor.GetFrame(), ioCursor, &inFunction, inObject, inArray);
	// Cleared before the error test, so a failed call does not leave the receiver behind as its
	// own result.
	ClearLanguageValue(outValue);
	if (GetCursorErrorCode(ioCursor) != 0)
		return;
	VJSONValue json;
	// A function without a result, or with one that has no JSON form, leaves outValue cleared and
	// raises nothing here.
	if (result->fKind == lkUndefined || LanguageValueToJSON(*result, json, ConversionOptions(ioCursor)) != 0)
		return;
	SetFromJSON(json, outValue, ioCursor);
}

// Functions of a collection are looked up by name in the registered finder, while those of an
// object are values of its properties.
VQzMemberFunction* sFinderOrNull(const VString& inName)
{
	return CollectionMemberFinderSlot().Get().FindMemberFunction(inName);
}

} // namespace

// Reads one step from its first token. A member token carries the name itself; otherwise the
// expression in the brackets is evaluated, and a number gives an index while a text gives a name.
// On false an error has been raised and the path must stop.
bool ReadMemberName(bool inOfObject, const uBYTE* inToken, int32_t& outIndex, VString& outName, bool& outByName, calculLink& ioCursor)
{
	outIndex = -1;
	outName.Clear();
	outByName = true;
	if (inToken[0] == TokenMember) {
		ConvertFromPascalUTF8(inToken + 2, outName);
		return true;
	}
	StLanguageValue value;
	EvaluateExpression(*value, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return false;
	if (IsNumericValueKind(value->fKind)) {
		double number = 0;
		LanguageValueToReal(*value, &number, false);
		if (!ObjectNotationIndex(number, outIndex)) {
			RaiseEvalError(kErrorBadIndex, &ioCursor);
			return false;
		}
		outByName = false;
		// The index is also spelled out as a name, but outByName is false and tells callers to use
		// the number.
		outName.FromLong(outIndex);
		return true;
	}
	// A text in brackets works like a member after a dot, so it can name properties that the dot
	// form could not spell.
	if (IsTextKind(value->fKind) && LanguageValueToString(*value, outName))
		return true;
	RaiseEvalError(inOfObject ? kErrorBadObjectMember : kErrorBadCollectionMember, &ioCursor);
	return false;
}

// Follows steps until a token that starts none, which stays unread for the caller. inFirst is a
// step token the caller has already taken, or null to look for one here. On failure ioValue is
// cleared and ioFailed set.
void ApplyObjectNotation(bool& ioFailed, LanguageValue& ioValue, const uBYTE* inFirst, calculLink& ioCursor)
{
	const uBYTE* token = inFirst;
	while (!ioFailed && GetCursorErrorCode(ioCursor) == 0) {
		if (!token) {
			uBYTE next = ioCursor.PeekToken()[0];
			if (next != TokenMember && next != TokenOpenBracket)
				return;
			token = ioCursor.NextToken();
		}
		int32_t index = -1;
		VString name;
		bool byName = true;
		// Noted for the choice of error message, before the cell changes.
		bool ofObject = ioValue.fKind == lkObject;
		if (!ReadMemberName(ofObject, token, index, name, byName, ioCursor)) {
			ClearLanguageValue(ioValue);
			ioFailed = true;
			return;
		}
		// The token handed in serves for one step; later rounds peek for their own.
		token = nullptr;
		if (VJSONObject* object = CellObject(ioValue)) {
			// Storing the step's result clears the cell, which may be what keeps the object alive.
			VRefPtr<VJSONObject> hold(object);
			VJSONValue property;
			if (byName) {
				property = object->GetProperty(name);
				if (VDBLanguageContext* context = ioCursor.GetContext())
					context->CheckErrorsAfterCommand(false);
			} else {
				// Starts as a failure, so only a lookup that reports 0 counts as found.
				sLONG status = -1;
				property = object->GetPropertyByIndex(index, status);
				if (status != 0) {
					ClearLanguageValue(ioValue);
					RaiseEvalError(kErrorNoPropertyAtIndex, &ioCursor);
					ioFailed = true;
					return;
				}
			}
			// A function is called only when "(" follows; without it the function itself becomes
			// the value, as any property does below.
			if (VQzMemberFunction* function = MemberFunctionOf(property); function && PeekKind(ioCursor, TokenOpenParen)) {
				CallMember(*function, object, nullptr, ioValue, ioCursor);
				continue;
			}
			if (!MemberFunctionOf(property) && RefuseCall(ioCursor, kErrorNotFunction)) {
				ClearLanguageValue(ioValue);
				ioFailed = true;
				return;
			}
			// A missing property leaves the cell undefined, and further steps on that stay
			// undefined without an error: with no b in a, "a.b.c" is undefined.
			SetFromJSON(property, ioValue, ioCursor);
			continue;
		}
		if (VJSONArray* collection = CellCollection(ioValue)) {
			VRefPtr<VJSONArray> hold(collection);
			if (byName) {
				if (name.EqualToString(VString("length"), true)) {
					// The cell is cleared before the count is read; the hold above makes that
					// order possible.
					ClearLanguageValue(ioValue);
					SetLongValue(ioValue, int32_t(collection->GetCount()));
					continue;
				}
				VQzMemberFunction* function = sFinderOrNull(name);
				if (function && PeekKind(ioCursor, TokenOpenParen)) {
					CallMember(*function, nullptr, collection, ioValue, ioCursor);
					continue;
				}
				ClearLanguageValue(ioValue);
				// A function named without a call gives an undefined value and no error, unlike a
				// function held by an object's property.
				if (function)
					continue;
				RaiseEvalError(PeekKind(ioCursor, TokenOpenParen) ? kErrorNotFunction : kErrorNoCollectionFunction, &ioCursor);
				ioFailed = true;
				return;
			}
			// Elements count from 0: with three of them, 0 to 2 are valid, 3 is beyond the count
			// and -1 is a bad index. The negative test comes first because the cast would turn -1
			// into a huge size.
			if (index < 0 || VSize(index) >= collection->GetCount()) {
				ClearLanguageValue(ioValue);
				RaiseEvalError(index < 0 ? kErrorBadIndex : kErrorIndexBeyondCount, &ioCursor);
				ioFailed = true;
				return;
			}
			VJSONValue element = collection->GetNth(VSize(index));
			SetFromJSON(element, ioValue, ioCursor);
			continue;
		}
		// What is left has nothing to step into: an undefined value, an object or collection cell
		// without a reference, or a scalar. An error of 0 lets the path go on with an undefined
		// value.
		int16_t error = 0;
		if (ioValue.fKind == lkUndefined) {
			if (PeekKind(ioCursor, TokenOpenParen))
				error = kErrorNotObject;
		} else if (ioValue.fKind == lkObject) {
			// A name on a null object gives undefined; an index on it is an error.
			if (!byName)
				error = kErrorNullObjectPath;
		} else if (ioValue.fKind == lkCollection) {
			// The length of a null collection is 0, while other steps on it are refused.
			if (byName && name.EqualToString(VString("length"), true)) {
				SetLongValue(ioValue, 0);
				continue;
			}
			error = kErrorNullCollection;
		} else {
			error = kErrorNotObject;
		}
		ClearLanguageValue(ioValue);
		if (error != 0) {
			RaiseEvalError(error, &ioCursor);
			ioFailed = true;
			return;
		}
	}
}

// Runs a line that starts with an object path, either a member call or an assignment. False means
// that the line is no such path and that the read offset is back where it was, so the caller can
// read it another way. True means that the line was dealt with, also when an error was raised.
bool ExecuteObjectPathLine(calculLink& ioCursor)
{
	uint16_t start = ioCursor.GetReadOffset();
	StLanguageValue base;
	// Tells the evaluation that it stands at the start of a statement. It answers through
	// fMemberFollows, so an answer left from an earlier line has to be cleared first.
	ioCursor.fStatementPosition = true;
	ioCursor.fMemberFollows = false;
	ioCursor.fAssignmentFollows = false;
	EvaluateExpression(*base, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return true;
	if (!ioCursor.fMemberFollows) {
		ioCursor.SetReadOffset(start);
		return false;
	}
	// The evaluation has already taken the token of the first step, so it is picked up here and
	// not read again.
	const uBYTE* token = ioCursor.fStopToken;
	VJSONValue current;
	if (LanguageValueToJSON(*base, current, ConversionOptions(ioCursor)) != 0 || !(current.IsObject() || current.IsArray())) {
		int16_t error = kErrorNotObject;
		if (base->fKind == lkObject)
			error = kErrorNullObjectPath;
		else if (base->fKind == lkCollection)
			error = kErrorNullCollection;
		RaiseEvalError(error, &ioCursor);
		return true;
	}
	int32_t index = -1;
	VString name;
	bool byName = true;
	if (!ReadMemberName(current.IsObject(), token, index, name, byName, ioCursor))
		return true;
	bool called = false;
	// On each round current is the container reached and name or index is the step still to be
	// applied to it. For "a.b.c:=1" the loop starts with a and b pending; seeing ".c" it moves to
	// a.b with c pending, and ":=" ends it there, so the assignment knows both the container and
	// the member.
	for (;;) {
		uBYTE next = ioCursor.PeekToken()[0];
		if (next == TokenOpenParen) {
			VQzMemberFunction* function = nullptr;
			// A step by number never names a function, so a call after one is refused below.
			if (VJSONObject* object = current.GetObject())
				function = byName ? MemberFunctionOf(object->GetProperty(name)) : nullptr;
			else if (current.GetArray())
				function = byName ? sFinderOrNull(name) : nullptr;
			if (!current.IsObject() && !current.IsArray()) {
				RaiseEvalError(kErrorNotObject, &ioCursor);
				return true;
			}
			if (!function) {
				RaiseEvalError(kErrorNotMemberFunction, &ioCursor);
				return true;
			}
			StLanguageValue result;
			CallMember(*function, current.GetObject(), current.GetArray(), *result, ioCursor);
			if (GetCursorErrorCode(ioCursor) != 0)
				return true;
			called = true;
			// A result that is undefined leaves current undefined, so a step after the call is
			// refused while a line ending with the call is fine.
			current.SetUndefined();
			if (result->fKind != lkUndefined)
				LanguageValueToJSON(*result, current, ConversionOptions(ioCursor));
			next = ioCursor.PeekToken()[0];
			if (next != TokenMember && next != TokenOpenBracket)
				break;
			if (!current.IsObject() && !current.IsArray()) {
				RaiseEvalError(kErrorNotObject, &ioCursor);
				return true;
			}
			// More steps follow, so the call was only a way to the next container; called stays
			// true only when the path ends with the call.
			called = false;
			token = ioCursor.NextToken();
			if (!ReadMemberName(current.IsObject(), token, index, name, byName, ioCursor))
				return true;
			continue;
		}
		if (next != TokenMember && next != TokenOpenBracket)
			break;
		// The pending step is applied because another one follows it.
		VJSONValue step;
		if (VJSONObject* object = current.GetObject()) {
			if (byName) {
				step = object->GetProperty(name);
			} else {
				sLONG status = -1;
				step = object->GetPropertyByIndex(index, status);
				if (status != 0) {
					RaiseEvalError(kErrorNoPropertyAtIndex, &ioCursor);
					return true;
				}
			}
		} else if (VJSONArray* collection = current.GetArray()) {
			// A name on a collection means something here only as a function, and calls were
			// handled above.
			if (byName) {
				RaiseEvalError(kErrorCollectionByName, &ioCursor);
				return true;
			}
			if (index < 0 || VSize(index) >= collection->GetCount()) {
				RaiseEvalError(index < 0 ? kErrorBadIndex : kErrorIndexBeyondCount, &ioCursor);
				return true;
			}
			step = collection->GetNth(VSize(index));
		}
		// Stricter than in an expression: a missing or scalar value on the way is an error, since
		// nothing could be assigned inside it.
		if (!step.IsObject() && !step.IsArray()) {
			RaiseEvalError(kErrorNotObject, &ioCursor);
			return true;
		}
		current = step;
		token = ioCursor.NextToken();
		if (!ReadMemberName(current.IsObject(), token, index, name, byName, ioCursor))
			return true;
	}
	// The path ended with a call, so there is no member left to assign.
	if (called) {
		// The line is a call: nothing may follow it.
		uBYTE next = ioCursor.PeekToken()[0];
		if (next != TokenEnd && next != TokenComment)
			RaiseEvalError(kErrorPathWithoutTarget, &ioCursor);
		return true;
	}
	if (PeekKind(ioCursor, TokenOpenBrace)) {
		RaiseEvalError(kErrorBraceAfterPath, &ioCursor);
		return true;
	}
	// A character position given (-1 raises 53 as it is read) never sets the whole property.
	int32_t character = -1;
	const bool hasCharacter = PeekKind(ioCursor, TokenOpenCharIndex);
	if (hasCharacter && !ReadIndexExpression(TokenOpenCharIndex, character, ioCursor))
		return true;
	if (!PeekKind(ioCursor, TokenAssign)) {
		RaiseEvalError(kErrorPathWithoutTarget, &ioCursor);
		return true;
	}
	// Steps over the assignment token so that the evaluation starts at the right-hand side.
	ioCursor.NextToken();
	StLanguageValue right;
	EvaluateExpression(*right, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return true;
	// An undefined right side is not converted and stays undefined in value; the target decides
	// below what that does.
	VJSONValue value;
	if (right->fKind != lkUndefined && LanguageValueToJSON(*right, value, ConversionOptions(ioCursor)) != 0) {
		RaiseEvalError(kErrorBadObjectMember, &ioCursor);
		return true;
	}
	// A shared target changes only inside Use, and takes only shared or scalar values.
	if (VJSONObject* object = current.GetObject(); object && !object->IsWritable()) {
		RaiseEvalError(kErrorSharedNotInUse, &ioCursor);
		return true;
	}
	if (VJSONArray* collection = current.GetArray(); collection && !collection->IsWritable()) {
		RaiseEvalError(kErrorSharedNotInUse, &ioCursor);
		return true;
	}
	bool stored = true;
	if (VJSONObject* object = current.GetObject()) {
		// Properties can be read by position but are assigned by name only.
		if (!byName) {
			RaiseEvalError(kErrorNoPropertyAtIndex, &ioCursor);
			return true;
		}
		if (hasCharacter) {
			VJSONValue property = object->GetProperty(name);
			VString text;
			if (property.IsString()) {
				property.GetString(text);
				VString replacement;
				LanguageValueToString(*right, replacement);
				// Replaces one character with the first of the new text: position 2 of "abc" set
				// to "xyz" gives "axc". A position outside the text, an empty replacement or a
				// property that is no string changes nothing and raises no error.
				if (character >= 1 && character <= text.GetLength() && !replacement.IsEmpty()) {
					VString changed;
					text.GetSubString(1, character - 1, changed);
					changed.AppendUniChar(replacement.GetUniChar(1));
					VString rest;
					text.GetSubString(character + 1, text.GetLength() - character, rest);
					changed.AppendString(rest);
					stored = object->SetProperty(name, VJSONValue(changed));
				}
			}
		} else if (value.IsUndefined()) {
			// Assigning undefined removes the property instead of storing a value.
			object->RemoveProperty(name);
		} else {
			stored = object->SetProperty(name, value);
		}
	} else if (VJSONArray* collection = current.GetArray()) {
		if (byName) {
			RaiseEvalError(name.EqualToString(VString("length"), true) ? kErrorLengthAssigned : kErrorCollectionByName, &ioCursor);
			return true;
		}
		if (index < 0) {
			RaiseEvalError(kErrorBadIndex, &ioCursor);
			return true;
		}
		// Assigning past the end makes the collection grow: index 5 in one of two elements resizes
		// it to six.
		if (VSize(index) >= collection->GetCount() && !collection->Resize(VSize(index) + 1)) {
			RaiseEvalError(kErrorMemoryFull, &ioCursor);
			return true;
		}
		// An element cannot be taken out by assignment without moving those after it, so undefined
		// is stored as null.
		if (value.IsUndefined())
			value.SetNull();
		stored = collection->SetNth(VSize(index), value);
	}
	// Sharing is looked up only now because it decides how a refused store is reported.
	bool sharedTarget = (current.GetObject() && current.GetObject()->IsShared()) || (current.GetArray() && current.GetArray()->IsShared());
	if (!stored && sharedTarget) {
		// A shared target refuses a value that is neither shared nor scalar.
		RaiseEvalError(kErrorNotShared, &ioCursor);
		return true;
	}
	if (VDBLanguageContext* context = ioCursor.GetContext())
		context->CheckErrorsAfterCommand(false);
	return true;
}
