/*
 * Evaluates tokenized expressions into language values and reads the variables, parameters,
 * fields, literals and pointers they name. EvaluateExpression drives the work: it takes tokens
 * from the cursor, has a reader fill one operand at a time, and combines that operand with the
 * value accumulated so far. Indexes, parentheses and indirect parameters call it again on the same
 * cursor, so each nested call consumes its own closing token. Failures travel through the error
 * code kept by the language context, which is why the readers test that code after nested
 * evaluations. The read position and the stop flags on the cursor are shared by all of these
 * calls.
 */
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/plugins/PluginCommandCalls.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/ObjectNotation.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/objects/VQzPointerContexts.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/objects/VQzTokenStringMap.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VTask.h"
#include "platform/engine/DBQzErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ulmo;

// --- Shared helpers

int16_t GetCursorErrorCode(calculLink& inCursor)
{
	VDBLanguageContext* context = inCursor.GetContext();
	// A cursor without a context reports 0, so an error raised there cannot be seen through this
	// call.
	return context ? context->PeekLanguageErrorCode() : 0;
}

bool IsContextUnicode(VDBLanguageContext* inContext)
{
	VDBLanguageRoot* root = inContext ? inContext->GetRoot() : nullptr;
	// Unicode is assumed when there is no context or no root to ask.
	return root ? root->IsUnicodeMode() : true;
}

uBYTE GetVariableScope(uBYTE inTokenKind)
{
	// Scopes are numbered 0 for local, 1 for process and 2 for interprocess variables, the same
	// numbers ParseVariableDesignator derives from a name's prefix. A kind that is not a variable
	// token also answers 1, so test it with IsVariableToken first.
	return inTokenKind == TokenLocalVariable       ? 0
		: inTokenKind == TokenInterprocessVariable ? 2
												   : 1;
}

bool IsVariableToken(uBYTE inKind)
{
	return inKind == TokenProcessVariable || inKind == TokenLocalVariable || inKind == TokenInterprocessVariable;
}

bool IsNumericValueKind(uBYTE inKind)
{
	return inKind == lkReal || inKind == lkLongInteger || inKind == lkInt64 || inKind == lkInteger;
}

bool PeekKind(calculLink& ioCursor, uBYTE inKind)
{
	return ioCursor.PeekToken()[0] == inKind;
}

// Fills outShallow with a cell that the callers here only look at or copy from and never clear.
// Use ReadVariableOwned for a value that must outlive a change to the variable.
bool ReadVariableShallow(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inName, LanguageValue& outShallow, bool* outDeclared, uint32_t inOwnerID)
{
	outShallow.fKind = lkUndefined;
	bool declared = false;
	if (!inContext)
		return false;
	bool found = inContext->EvaluateTokens(inScope, inName, inOwnerID, outShallow, declared);
	if (outDeclared)
		*outDeclared = declared;
	return found;
}

bool ReadVariableOwned(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inName, LanguageValue& outValue, uint32_t inOwnerID)
{
	LanguageValue shallow;
	ReadVariableShallow(inContext, inScope, inName, shallow, nullptr, inOwnerID);
	outValue.fKind = lkUndefined;
	// An undefined variable is no failure: the answer is true with an undefined value. False comes
	// only from a copy that did not succeed.
	if (shallow.fKind == lkUndefined)
		return true;
	return AssignLanguageValue(shallow, outValue);
}

void SetRealValue(LanguageValue& outCell, double inValue)
{
	outCell.fKind = lkReal;
	outCell.fMode = 0;
	CellSet<double>(&outCell, kValueOffset, inValue);
}

void SetLongValue(LanguageValue& outCell, int32_t inValue)
{
	outCell.fKind = lkLongInteger;
	outCell.fMode = 0;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

bool ReadIndexedVariable(VDBLanguageContext* inContext, uBYTE inScope, const uBYTE* inName, int32_t inIndex, int32_t inIndex2, LanguageValue& outValue, calcblock* inFrame, uint32_t inOwnerID)
{
	// The kind is overwritten without releasing anything, so the cell passed in must not own a
	// value.
	outValue.fKind = lkUndefined;
	LanguageValue shallow;
	ReadVariableShallow(inContext, inScope, inName, shallow, nullptr, inOwnerID);
	// Without an index the variable is read as a whole, and an array then gives a number rather
	// than its contents. With one, the variable must be an array or a blob.
	if (inIndex == kNoElementIndex)
		return ReadWholeVariable(shallow, outValue);
	return GetArrayElementValue(shallow, inIndex, inIndex2, outValue, inFrame);
}

bool ReadWholeVariable(const LanguageValue& inShallow, LanguageValue& outValue)
{
	outValue.fKind = lkUndefined;
	if (inShallow.fKind == lkUndefined)
		return true;
	// Plain kinds are copied cell for cell, while kinds that are neither plain nor arrays go
	// through AssignLanguageValue at the end, which can fail.
	if (IsPlainKind(inShallow.fKind)) {
		CopyLanguageValue(inShallow, outValue);
		return true;
	}
	if (IsArrayKind(inShallow.fKind)) {
		// An array used as a value stands for its current element number, delivered as a real:
		// with element 3 selected, the result is 3.0.
		SetRealValue(outValue, GetArrayCurrentElement(inShallow));
		return true;
	}
	return AssignLanguageValue(inShallow, outValue);
}

bool IsPointerFrameEnded(VDBLanguageContext* inContext, const VQzPointer& inPointer)
{
	// Only a pointer to a local variable with a recorded owner can outlive its method run. Fields,
	// other scopes and owner 0 are never reported as ended.
	if (!inPointer.IsVariable() || inPointer.GetScope() != kPointerLocal || inPointer.GetOwnerID() == 0 || !inContext)
		return false;
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(inContext->GetInterpretedContext());
	// The owner ID is the serial of a run on the execution stack, so failing to find it means the
	// run is over. Without an interpreted context there is no stack to search and the answer is
	// false.
	return interpreted && !interpreted->GetExecutionStack()->FindBySerial(inPointer.GetOwnerID());
}

VQzPointer* GetCellPointerValue(const LanguageValue& inCell)
{
	if (inCell.fKind == lkPointer)
		return static_cast<VQzPointer*>(GetCellReference(inCell));
	return nullptr;
}

// A null inPointer still yields a cell of pointer kind. ApplyDereference later finds the null
// through GetCellPointerValue and raises kErrorNullPointer.
void MakePointerValue(VQzPointer* inPointer, LanguageValue& outCell)
{
	outCell.fKind = lkPointer;
	outCell.fMode = 0;
	SetCellReference(outCell, inPointer);
}

void PointerNameToPascal(const VQzPointer& inPointer, uBYTE* outPascal)
{
	// A name of ASCII characters (no zero byte) goes through the text conversion unchanged.
	const uBYTE* stored = inPointer.GetPascalName();
	bool plain = true;
	for (int i = 1; i <= stored[0] && plain; ++i)
		plain = stored[i] != 0 && stored[i] < 128;
	if (plain) {
		// The first byte is the length, so a name of 5 characters copies 6 bytes. The destination
		// needs room for 256, the longest Pascal string with its length byte.
		std::memcpy(outPascal, stored, size_t(stored[0]) + 1);
		return;
	}
	ConvertToPascalUTF8(inPointer.GetName(), outPascal, 256);
}

bool ReadFieldTokenPath(const uBYTE* inToken, FieldPath& outPath)
{
	// The count stays 0 until every step is read, so a refused token leaves an empty path.
	outPath.fCount = 0;
	int16_t count = CellGet<int16_t>(inToken, 6);
	if (count < 0 || count > FieldPath::kMaxSteps)
		return false;
	// Steps are 16-bit numbers starting at byte 8 of the token: a count of 2 reads them at bytes 8
	// and 10. The count was checked against kMaxSteps above, which keeps the writes inside fSteps.
	for (int16_t i = 0; i < count; ++i)
		outPath.fSteps[i] = CellGet<int16_t>(inToken, 8 + 2 * i);
	outPath.fCount = count;
	return true;
}

bool ReadFieldValue(calculLink& ioCursor, int16_t inTable, int16_t inField, LanguageValue& outValue, const FieldPath& inPath)
{
	outValue.fKind = lkUndefined;
	// Table 0 in a token means the table the cursor is working on.
	int16_t table = inTable != 0 ? inTable : ioCursor.GetTableNumber();
	ErrorOr<void> read = FieldAccessSlot().Get().ReadField(ioCursor.GetContext(), table, inField, inPath, outValue);
	if (read.IsError()) {
		// The engine's error is translated to a language error number before it is raised, because
		// scripts and the evaluation loop see only those numbers.
		RaiseEvalError(LanguageErrorOfFieldRead(read.GetError()), &ioCursor);
		return false;
	}
	return true;
}

namespace {

// The language's own numbers pass as they are; a failure of no other meaning is unavailable.
int16_t LanguageErrorOfFieldFailure(VError inError)
{
	if (inError == VE_MEMORY_FULL)
		return kErrorMemoryFull;
	int16_t number = LanguageErrorNumberOf(inError);
	return number != 0 ? number : kErrorUnavailable;
}

} // namespace

int16_t LanguageErrorOfFieldRead(VError inError)
{
	// The same engine error means different things by direction: a path that leads to no subtable
	// is an invalid expression when read, but unavailable in LanguageErrorOfFieldWrite.
	return inError == VE_DBQZ_FIELD_NOT_SUBTABLE ? kErrorInvalidExpression : LanguageErrorOfFieldFailure(inError);
}

int16_t LanguageErrorOfFieldWrite(VError inError)
{
	if (inError == VE_DBQZ_FIELD_WRONG_KIND)
		return kErrorFieldRefused;
	if (inError == VE_DBQZ_FIELD_OUT_OF_RANGE)
		return kErrorOutOfRange;
	// A path that reaches no subfield has always been unavailable to a write.
	if (inError == VE_DBQZ_FIELD_NOT_SUBTABLE)
		return kErrorUnavailable;
	return LanguageErrorOfFieldFailure(inError);
}

ErrorOr<void> VNoFieldAccess::ReadField(VDBLanguageContext*, int16_t, int16_t, const FieldPath&, LanguageValue&)
{
	// With no field access behind it, a read fails with an error rather than returning an
	// undefined value that could pass for field contents.
	return VFailure(MakeLanguageError(kErrorUnavailable));
}

ErrorOr<void> VNoFieldAccess::WriteField(VDBLanguageContext*, int16_t, int16_t, const FieldPath&, int32_t, const LanguageValue&)
{
	return VFailure(MakeLanguageError(kErrorUnavailable));
}

QZ_DEFINE_SERVICE_SLOT(IFieldAccess, VNoFieldAccess, FieldAccessSlot);

// --- Literals

void LiteralTokenToValue(const uBYTE* inToken, LanguageValue& outCell, VDBLanguageContext* inContext)
{
	// An unknown literal kind falls through the switch and leaves this undefined value. The
	// literal's kind is at byte 2 of the token and its data starts at byte 4.
	outCell.fKind = lkUndefined;
	outCell.fMode = 0;
	switch (inToken[2]) {
		case kLiteralReal:
			SetRealValue(outCell, ConvertExtended80ToDouble(inToken + 4));
			break;
		case kLiteralDate:
			outCell.fKind = lkDate;
			std::memcpy(CellBytes(outCell) + kDateDayOffset, inToken + 4, 6);
			break;
		case kLiteralLong:
		case kLiteralTime:
			// The token's kind byte is used directly as the cell's kind, so kLiteralLong and
			// kLiteralTime must keep the same numbers as the matching value kinds.
			outCell.fKind = inToken[2];
			std::memcpy(CellBytes(outCell) + 2, inToken + 4, 4);
			break;
		case kLiteralLong8:
			outCell.fKind = lkInt64;
			std::memcpy(CellBytes(outCell) + 2, inToken + 4, 8);
			break;
		case kLiteralText: {
			const uBYTE* pascal = inToken + 4;
			if (IsContextUnicode(inContext)) {
				VString text;
				ConvertFromPascalUTF8(pascal, text);
				SetLanguageValueFromString(text, outCell);
			} else {
				// Outside Unicode mode, text sits inside the cell as a Pascal string with a
				// declared width of 255. ASCII bytes can be copied as they are, while anything
				// else is converted from UTF-8 first.
				outCell.fKind = lkFixedPascalText;
				CellSet<int16_t>(&outCell, kFixedWidthOffset, 255);
				uBYTE* target = CellBytes(outCell) + kFixedTextOffset;
				if (IsPascalTextASCII(pascal)) {
					std::memcpy(target, pascal, size_t(pascal[0]) + 1);
				} else {
					VString text;
					ConvertFromPascalUTF8(pascal, text);
					CopyStringToPascal(text, target, 256);
				}
			}
			break;
		}
		default:
			break;
	}
}

// --- Elements

bool GetArrayElementValue(const LanguageValue& inArray, int32_t inIndex, int32_t inIndex2, LanguageValue& outCell, calcblock* inFrame)
{
	outCell.fKind = lkUndefined;
	if (inArray.fKind == lkBlob) {
		// A blob is indexed as an array of bytes. An undefined result counts as out of range even
		// when the call itself reports success.
		if (GetBlobByte(inArray, inIndex, outCell) != kLvOK || outCell.fKind == lkUndefined) {
			RaiseFrameError(kErrorOutOfRange, inFrame);
			outCell.fKind = lkUndefined;
			return false;
		}
		return true;
	}
	if (!IsArrayKind(inArray.fKind)) {
		RaiseFrameError(kErrorArrayKindMismatch, inFrame);
		return false;
	}
	int32_t result;
	// Both special cases below return on success; on failure they leave their code in result and
	// share the error handling after the branches.
	if (inArray.fKind == lkTwoDimArray && inIndex2 == kNoElementIndex) {
		// A row alone reads as its selected element number.
		LanguageValue row;
		bool owned = false;
		result = GetLanguageArrayElement(inArray, inIndex, -1, row, &owned, false);
		if (result == kLvOK) {
			SetRealValue(outCell, GetArrayCurrentElement(row));
			if (owned)
				ClearLanguageValue(row);
			return true;
		}
	} else if (inArray.fKind == lkBlobArray && inIndex2 != kNoElementIndex) {
		LanguageValue blob;
		bool owned = false;
		result = GetLanguageArrayElement(inArray, inIndex, -1, blob, &owned, false);
		if (result == kLvOK) {
			// Two indexes on a blob array pick a blob and then a byte in it: {3}{10} fetches blob
			// 3, then this recursive call takes its byte 10. The blob is released only afterwards,
			// and only if the fetch made it ours.
			bool ok = GetArrayElementValue(blob, inIndex2, -1, outCell, inFrame);
			if (owned)
				ClearLanguageValue(blob);
			return ok;
		}
	} else {
		bool owned = false;
		result = GetLanguageArrayElement(inArray, inIndex, inIndex2, outCell, &owned, false);
	}
	if (result != kLvOK) {
		ClearLanguageValue(outCell);
		// Only kLvOutOfRange is reported as a range error; every other failure becomes
		// kErrorWrongKind.
		RaiseFrameError(result == kLvOutOfRange ? kErrorOutOfRange : kErrorWrongKind, inFrame);
		return false;
	}
	// Element storage kinds are widened to the kinds expressions work with: a 16-bit integer
	// becomes a long, and Pascal text becomes a text handle. If the text conversion fails, the
	// element keeps its stored kind.
	if (outCell.fKind == lkInteger) {
		SetLongValue(outCell, CellGet<int16_t>(&outCell, kValueOffset));
	} else if (outCell.fKind == lkFixedPascalText || outCell.fKind == lkPascalText) {
		LanguageValue text;
		text.fKind = lkUndefined;
		if (ConvertLanguageValueToKind(outCell, text, lkTextHandle, 0, 0)) {
			ClearLanguageValue(outCell);
			CopyLanguageValue(text, outCell);
		}
	}
	return true;
}

// --- Indexes

bool ReadIndexExpression(uBYTE inKind, int32_t& outIndex, calculLink& ioCursor)
{
	// -1 stands for no index until an expression has been read and accepted. False comes back both
	// when the expected opening token is not next, which raises nothing, and when the expression
	// fails, so callers peek for the token first.
	outIndex = -1;
	if (!PeekKind(ioCursor, inKind))
		return false;
	ioCursor.NextToken();
	StLanguageValue value;
	// The nested evaluation consumes the closing token as its stop. In {2}{3} the cursor therefore
	// stands on the second opening brace afterwards, which is what callers peek for.
	EvaluateExpression(*value, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return false;
	int32_t index = -1;
	if (!IsNumericValueKind(value->fKind) || !LanguageValueToLong(*value, &index, false)) {
		RaiseEvalError(kErrorNumberExpected, &ioCursor);
		return false;
	}
	// An expression that really computes -1 is refused, since callers would take that value for a
	// missing index.
	if (index == -1) {
		RaiseEvalError(kErrorOutOfRange, &ioCursor);
		return false;
	}
	outIndex = index;
	return true;
}

// The character at a 1-based position, in the text's own kind.
static bool TakeCharacter(LanguageValue& ioText, int32_t inPosition, VDBLanguageContext* inContext)
{
	bool unicode = IsContextUnicode(inContext) || ioText.fKind == lkUnicodeText;
	LanguageValue character;
	if (GetTextCharacter(ioText, inPosition, character, unicode) != kLvOK)
		return false;
	// The kind is remembered before the text is cleared because the character must go back in that
	// same kind. A bad position leaves the text untouched, but a failed conversion further down
	// leaves it cleared.
	uBYTE kind = ioText.fKind;
	ClearLanguageValue(ioText);
	if (character.fKind == kind) {
		CopyLanguageValue(character, ioText);
		return true;
	}
	LanguageValue converted;
	converted.fKind = lkUndefined;
	bool ok = ConvertLanguageValueToKind(character, converted, kind, kind == lkFixedPascalText ? 255 : 0, 0);
	ClearLanguageValue(character);
	if (!ok) {
		ClearLanguageValue(converted);
		return false;
	}
	CopyLanguageValue(converted, ioText);
	return true;
}

// Does nothing and answers true when no index follows or the operand is neither text nor a blob,
// so the readers can call it after any operand. Text takes the character brackets and a blob takes
// braces.
bool ApplyCharacterIndex(LanguageValue& ioOperand, calculLink& ioCursor)
{
	if (IsTextKind(ioOperand.fKind) && PeekKind(ioCursor, TokenOpenCharIndex)) {
		int32_t position = -1;
		if (!ReadIndexExpression(TokenOpenCharIndex, position, ioCursor))
			return false;
		if (!TakeCharacter(ioOperand, position, ioCursor.GetContext())) {
			RaiseEvalError(kErrorOutOfRange, &ioCursor);
			return false;
		}
		return true;
	}
	if (ioOperand.fKind == lkBlob && PeekKind(ioCursor, TokenOpenBrace)) {
		int32_t index = -1;
		if (!ReadIndexExpression(TokenOpenBrace, index, ioCursor))
			return false;
		LanguageValue byte;
		if (GetBlobByte(ioOperand, index, byte) != kLvOK || byte.fKind == lkUndefined) {
			// A byte out of range leaves a long 0 in place of the blob, besides raising the error.
			ClearLanguageValue(ioOperand);
			SetLongValue(ioOperand, 0);
			RaiseEvalError(kErrorOutOfRange, &ioCursor);
			return false;
		}
		ClearLanguageValue(ioOperand);
		CopyLanguageValue(byte, ioOperand);
	}
	return true;
}

// --- Pointers

bool ReadPointerTarget(const VQzPointer& inPointer, int32_t inIndex, int32_t inIndex2, LanguageValue& outValue, calculLink& ioCursor)
{
	if (inPointer.IsField()) {
		// A subfield's pointer keeps its path below the subtable field.
		FieldPath path;
		// The path is cut at kMaxSteps so that the copy stays inside fSteps.
		path.fCount = std::min<int16_t>(inPointer.GetPathCount(), FieldPath::kMaxSteps);
		for (int16_t i = 0; i < path.fCount; ++i)
			path.fSteps[i] = inPointer.GetPathStep(i);
		return ReadFieldValue(ioCursor, inPointer.GetTable(), inPointer.GetField(), outValue, path);
	}
	// The owner is tested before the variable is read, so a pointer to a local of a finished run
	// raises an error instead of reading as merely undefined.
	if (IsPointerFrameEnded(ioCursor.GetContext(), inPointer)) {
		outValue.fKind = lkUndefined;
		RaiseEvalError(kErrorUndefinedValue, &ioCursor);
		return false;
	}
	uBYTE name[256];
	PointerNameToPascal(inPointer, name);
	return ReadIndexedVariable(ioCursor.GetContext(), inPointer.GetScope(), name, inIndex, inIndex2, outValue, &ioCursor.GetFrame(), inPointer.GetOwnerID());
}

// The element indexes of a pointer, or those in braces that follow when it has none.
bool ReadPointerIndexes(const VQzPointer& inPointer, int32_t& outIndex, int32_t& outIndex2, calculLink& ioCursor)
{
	outIndex = inPointer.GetIndex1();
	outIndex2 = inPointer.GetIndex2();
	// A pointer that carries its own element index uses it, and braces after it stay unread on the
	// cursor. A field pointer does not take braces here either.
	if (outIndex != kNoElementIndex || inPointer.IsField())
		return true;
	if (PeekKind(ioCursor, TokenOpenBrace)) {
		if (!ReadIndexExpression(TokenOpenBrace, outIndex, ioCursor))
			return false;
		if (PeekKind(ioCursor, TokenOpenBrace) && !ReadIndexExpression(TokenOpenBrace, outIndex2, ioCursor))
			return false;
	}
	return true;
}

bool ApplyDereference(LanguageValue& ioOperand, calculLink& ioCursor)
{
	// True means that evaluation may go on, including when there was nothing to dereference. False
	// means the target could not be read.
	if (ioOperand.fKind != lkPointer || !PeekKind(ioCursor, TokenDereference))
		return true;
	ioCursor.NextToken();
	VQzPointer* pointer = GetCellPointerValue(ioOperand);
	if (!pointer) {
		ClearLanguageValue(ioOperand);
		RaiseEvalError(kErrorNullPointer, &ioCursor);
		return false;
	}
	// Clearing the operand gives up its reference to the pointer, yet the indexes and the target
	// are still read from that pointer below. This second reference keeps it alive until the
	// return.
	VRefPtr<VQzPointer> hold(pointer);
	ClearLanguageValue(ioOperand);
	int32_t index = -1;
	int32_t index2 = -1;
	if (!ReadPointerIndexes(*pointer, index, index2, ioCursor))
		return false;
	return ReadPointerTarget(*pointer, index, index2, ioOperand, ioCursor);
}

// Reads the target that follows the pointer sign and describes it without reading its value. Null
// is answered for a refused target, in some cases without an error raised, and the caller still
// wraps it in a pointer cell.
VQzPointer* MakePointerFromTokens(calculLink& ioCursor)
{
	const uBYTE* token = ioCursor.NextToken();
	uBYTE kind = token[0];
	if (kind == TokenFieldRef) {
		int16_t field = CellGet<int16_t>(token, 2);
		int16_t table = CellGet<int16_t>(token, 4);
		if (table == 0) {
			// The cursor's table; a subtable's path from its top table is not kept here.
			if (ioCursor.GetTableNumber() == 0)
				return nullptr;
			table = ioCursor.GetTableNumber();
		}
		FieldPath path;
		if (!ReadFieldTokenPath(token, path))
			return nullptr;
		return MakeFieldPointerWithPath(table, field, path.fCount, path.fSteps);
	}
	if (IsVariableToken(kind)) {
		uBYTE name[256];
		// The name is copied out of the token before the index expressions read further tokens
		// from the same cursor.
		std::memcpy(name, token + 2, size_t(token[2]) + 1);
		uBYTE scope = GetVariableScope(kind);
		int32_t index = -1;
		int32_t index2 = -1;
		if (PeekKind(ioCursor, TokenOpenBrace)) {
			if (!ReadIndexExpression(TokenOpenBrace, index, ioCursor))
				return nullptr;
			if (PeekKind(ioCursor, TokenOpenBrace) && !ReadIndexExpression(TokenOpenBrace, index2, ioCursor))
				return nullptr;
			// The variable is looked up only to check that it can be indexed. The pointer stores
			// name and indexes, not this cell.
			LanguageValue shallow;
			ReadVariableShallow(ioCursor.GetContext(), scope, name, shallow, nullptr);
			if (!IsArrayKind(shallow.fKind) && shallow.fKind != lkBlob) {
				RaiseEvalError(kErrorArrayKindMismatch, &ioCursor);
				index = index2 = -1;
			}
		}
		uBYTE next = ioCursor.PeekToken()[0];
		// A pointer can designate a variable or an element, but not a member inside an object, so
		// a member or bracket after the name is refused.
		if (next == TokenMember || next == TokenOpenBracket || next == TokenTransient45) {
			RaiseEvalError(kErrorPointerMember, &ioCursor);
			return nullptr;
		}
		// Bound to its holder: a local to this method run, wherever the pointer goes.
		return MakePointerFromDescription(scope, name, index, index2, ioCursor.GetContext());
	}
	RaiseEvalError(kErrorBadPointerTarget, &ioCursor);
	return nullptr;
}

int16_t ParseVariableDesignator(VDBLanguageContext* inContext, const VString& inText, VQzPointer** outPointer)
{
	*outPointer = nullptr;
	// For "$items{12}" the scope is 0 and the name starts at position 1. The brace is found at 6,
	// giving the name "items" and the index 12.
	VIndex length = inText.GetLength();
	VIndex position = 0;
	uBYTE scope = 1;
	if (length > 0 && inText[0] == '$') {
		scope = 0;
		position = 1;
	} else if (length > 1 && inText[0] == '<' && inText[1] == '>') {
		scope = 2;
		position = 2;
	} else if (length > 0 && inText[0] == 0x25CA) {
		scope = 2;
		position = 1;
	}
	// Names are kept without their scope mark, as the tokens have them.
	VIndex nameStart = position;
	VIndex brace = position;
	while (brace < length && inText[brace] != '{')
		++brace;
	VString name;
	// GetSubString counts from 1 while nameStart counts from 0, hence the + 1.
	inText.GetSubString(nameStart + 1, brace - nameStart, name);
	int32_t index = -1;
	if (brace < length) {
		VIndex digit = brace + 1;
		int64_t value = 0;
		bool any = false;
		while (digit < length && inText[digit] >= '0' && inText[digit] <= '9') {
			value = value * 10 + (inText[digit] - '0');
			// Clamping after each digit keeps the next value * 10 far inside 64 bits, however many
			// digits follow. An index above 2147483647 ends up as 2147483647.
			if (value > INT32_MAX)
				value = INT32_MAX;
			any = true;
			++digit;
		}
		if (!any || digit >= length || inText[digit] != '}')
			return kErrorMalformedReference;
		index = int32_t(value);
	}
	// An empty name is not malformed: the result is 0 with a null pointer. The braces are checked
	// first, so "{5}" gets this answer while "{x}" is an error.
	if (name.IsEmpty())
		return 0;
	*outPointer = inContext ? MakePointerFromDescription(scope, name, index, -1, inContext) : VQzPointer::MakeVariable(scope, name, index, -1);
	return 0;
}

// --- The evaluator

namespace {

// The operator waiting for its right operand. The idle state is OpMultiply with fPending false, so
// fPending is what tells a "*" actually read from no operator at all. fMinus records a sign that
// belongs to the coming operand.
struct PendingOperator {
	uBYTE fCode = OpMultiply;
	bool fPending = false;
	bool fMinus = false;
	void Reset()
	{
		fCode = OpMultiply;
		fPending = false;
		fMinus = false;
	}
};

// One set of stops serves every nesting level. The evaluation does not know which bracket opened
// it, so a caller that cares checks the stop flags on the cursor.
bool IsStopKind(uBYTE inKind)
{
	return inKind == TokenCloseParen || inKind == TokenSemicolon || inKind == TokenEnd || inKind == TokenCloseBrace || inKind == TokenCloseCharIndex || inKind == TokenCloseBracket;
}

void ApplyMembers(LanguageValue& ioOperand, calculLink& ioCursor)
{
	// At the start of a statement the member path may be the target of an assignment. It is left
	// unread here so that the evaluation loop meets the member token and hands it to the caller.
	if (ioCursor.fPathStart)
		return;
	uBYTE next = ioCursor.PeekToken()[0];
	if (next != TokenMember && next != TokenOpenBracket)
		return;
	bool failed = false;
	ApplyObjectNotation(failed, ioOperand, nullptr, ioCursor);
}

__attribute__((noinline)) void ReadVariableOperand(const uBYTE* inToken, LanguageValue& outOperand, calculLink& ioCursor)
{
	uBYTE kind = inToken[0];
	uBYTE scope = GetVariableScope(kind);
	uBYTE name[256];
	std::memcpy(name, inToken + 2, size_t(inToken[2]) + 1);
	if (scope == 0 && !ioCursor.CanUseParameters()) {
		RaiseEvalError(kErrorParametersRefused, &ioCursor);
		return;
	}
	VDBLanguageContext* context = ioCursor.GetContext();
	int32_t index = -1;
	int32_t index2 = -1;
	if (PeekKind(ioCursor, TokenOpenBrace)) {
		// A failed index leaves the operand undefined, and the error already raised ends the
		// evaluation loop.
		if (!ReadIndexExpression(TokenOpenBrace, index, ioCursor))
			return;
		LanguageValue shallow;
		ReadVariableShallow(context, scope, name, shallow, nullptr);
		if (!IsArrayKind(shallow.fKind) && shallow.fKind != lkBlob) {
			RaiseEvalError(kErrorArrayKindMismatch, &ioCursor);
			index = -1;
		} else if (PeekKind(ioCursor, TokenOpenBrace) && !ReadIndexExpression(TokenOpenBrace, index2, ioCursor)) {
			return;
		}
	}
	// An index that could not apply, or an index expression that failed, stops the read here,
	// before the variable's value is fetched.
	if (GetCursorErrorCode(ioCursor) != 0)
		return;
	// The variable is looked up again rather than through the earlier shallow cell, because the
	// second index expression may have run code that changed it.
	ReadIndexedVariable(context, scope, name, index, index2, outOperand, &ioCursor.GetFrame());
	// The order follows what a script can chain: the variable may hold a pointer, its target may
	// have members, a member may itself be a pointer, and the final text or blob may be indexed.
	// Each step does nothing when its token is not next.
	if (!ApplyDereference(outOperand, ioCursor))
		return;
	ApplyMembers(outOperand, ioCursor);
	if (!ApplyDereference(outOperand, ioCursor))
		return;
	ApplyCharacterIndex(outOperand, ioCursor);
}

__attribute__((noinline)) void ReadParameterOperand(const uBYTE* inToken, LanguageValue& outOperand, calculLink& ioCursor)
{
	int32_t number = CellGet<int16_t>(inToken, 2);
	// A stored number of -1 marks an indirect parameter, whose number is computed by the
	// expression in braces.
	if (number == -1 && PeekKind(ioCursor, TokenOpenBrace)) {
		ioCursor.NextToken();
		StLanguageValue value;
		EvaluateExpression(*value, ioCursor, false);
		if (GetCursorErrorCode(ioCursor) != 0)
			return;
		double real = 0;
		// The number is rounded, not truncated, so 2.6 selects parameter 3. The finite and
		// magnitude tests come first because converting a larger value to int32_t would not be
		// defined.
		if (IsNumericValueKind(value->fKind) && LanguageValueToReal(*value, &real, false) && std::isfinite(real) && std::fabs(real) < 2147483647.0)
			number = int32_t(std::lround(real));
		else
			RaiseEvalError(kErrorBadIndirectParameter, &ioCursor);
	} else if (number == -1) {
		RaiseEvalError(kErrorBadIndirectParameter, &ioCursor);
	}
	LanguageValue** cells = ioCursor.GetParameters();
	// A number beyond the parameters passed leaves the operand undefined. It is an error only
	// where the cursor may not use parameters at all.
	if (number < 0 || number > ioCursor.GetParameterCount() || !cells || !*cells) {
		if (!ioCursor.CanUseParameters())
			RaiseEvalError(kErrorParametersRefused, &ioCursor);
		return;
	}
	// Cells are numbered from 0, so parameter 3 needs room for 4 cells in the handle.
	if (GetMemHandleSize(reinterpret_cast<MemHandle>(cells)) < int32_t((number + 1) * sizeof(LanguageValue))) {
		if (!ioCursor.CanUseParameters())
			RaiseEvalError(kErrorParametersRefused, &ioCursor);
		return;
	}
	const LanguageValue& cell = (*cells)[number];
	if (IsArrayKind(cell.fKind)) {
		int32_t index = -1;
		if (PeekKind(ioCursor, TokenOpenBrace)) {
			if (!ReadIndexExpression(TokenOpenBrace, index, ioCursor))
				return;
			int32_t index2 = -1;
			if (PeekKind(ioCursor, TokenOpenBrace) && !ReadIndexExpression(TokenOpenBrace, index2, ioCursor))
				return;
			GetArrayElementValue(cell, index, index2, outOperand, &ioCursor.GetFrame());
		} else {
			// As with a variable, an array parameter without an index reads as its selected
			// element number.
			SetRealValue(outOperand, GetArrayCurrentElement(cell));
		}
	} else if (!AssignLanguageValue(cell, outOperand)) {
		ClearLanguageValue(outOperand);
	}
	if (!ApplyDereference(outOperand, ioCursor))
		return;
	ApplyMembers(outOperand, ioCursor);
	if (!ApplyDereference(outOperand, ioCursor))
		return;
	ApplyCharacterIndex(outOperand, ioCursor);
}

// "[[n]]" met where an operand is expected: a character of the accumulated value.
__attribute__((noinline)) void IndexAccumulated(LanguageValue& ioAccumulated, calculLink& ioCursor)
{
	// The loop has already consumed the opening token, so the position is evaluated directly;
	// ReadIndexExpression would look for that token again.
	StLanguageValue value;
	EvaluateExpression(*value, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return;
	int32_t position = 0;
	if (!IsNumericValueKind(value->fKind) || !LanguageValueToLong(*value, &position, false)) {
		RaiseEvalError(kErrorNumberExpected, &ioCursor);
		return;
	}
	uBYTE kind = ioAccumulated.fKind;
	if (kind != lkFixedPascalText && kind != lkUnicodeText && kind != lkTextHandle) {
		RaiseEvalError(kErrorTextExpected, &ioCursor);
		return;
	}
	if (!TakeCharacter(ioAccumulated, position, ioCursor.GetContext()))
		RaiseEvalError(kErrorOutOfRange, &ioCursor);
}

// Inside a method run, a text literal shares the string the run's context keeps for it.
__attribute__((noinline)) bool LiteralFromRunStrings(const uBYTE* inToken, LanguageValue& outOperand, calculLink& ioCursor)
{
	// False means that nothing was written to the operand, and the caller then converts the
	// literal with LiteralTokenToValue. That path serves other literal kinds, evaluations outside
	// a run and contexts that are not Unicode.
	if (inToken[2] != kLiteralText || !ioCursor.GetOwner())
		return false;
	VDBLanguageContext* context = ioCursor.GetContext();
	if (!context || !IsContextUnicode(context))
		return false;
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
	if (!interpreted)
		return false;
	const uBYTE* pascal = inToken + 4;
	const VString& text = interpreted->GetTokenStrings().GetString(pascal);
	// A cache that could not grow answers the empty string: convert instead.
	if (text.IsEmpty() && pascal[0] != 0)
		return false;
	outOperand.fMode = 0;
	SetLanguageValueFromString(text, outOperand);
	return true;
}

__attribute__((noinline)) void ReadConstant(const uBYTE* inToken, LanguageValue& outOperand)
{
	TokenRecord record;
	int32_t size = GetStoredTokenSize(inToken, kTokenImageSize);
	// The stored size is checked against the token image before the copy into the record. A token
	// that fails the check leaves the operand as it was.
	if (size <= 0 || size > kTokenImageSize)
		return;
	std::memcpy(record.fBytes, inToken, size_t(size));
	if (VQzConstantsManager* manager = GetConstantsManager())
		manager->GetConstantValueCell(record, outOperand);
}

// The accumulated value combined with an operand under the pending operator, out of the
// evaluation's frame: the evaluation recurses through calls and parentheses.
__attribute__((noinline)) void CombineOperand(LanguageValue& ioAccumulated, LanguageValue& ioOperand, PendingOperator& ioPending, calculLink& ioCursor, const uBYTE* inAppendTarget, uBYTE inAppendScope)
{
	// Joining two Unicode texts may extend the left one in place, which spares a full copy when a
	// loop builds a long string. A pending minus excludes it, and if the append is declined the
	// ordinary operator below does the work.
	if (ioPending.fCode == OpPlus && !ioPending.fMinus && ioAccumulated.fKind == lkUnicodeText && ioOperand.fKind == lkUnicodeText) {
		// The target is looked up again each time: the operands may have moved its cell.
		VDBLanguageContext* context = ioCursor.GetContext();
		const LanguageValue* target = inAppendTarget && context ? context->GetVariableCellFor(inAppendScope, inAppendTarget, 0) : nullptr;
		if (AppendTextInPlace(ioAccumulated, ioOperand, target, context)) {
			ClearCell(ioOperand);
			ioPending.Reset();
			return;
		}
	}
	LanguageValue result;
	result.fKind = lkUndefined;
	int16_t error = ApplyOperator(ioAccumulated, ioOperand, ioPending.fCode, result, ioPending.fMinus, ioCursor.GetContext());
	// The operand is released before the error test, so neither outcome leaves it behind for the
	// next round.
	ClearCell(ioOperand);
	if (error != 0) {
		ClearCell(result);
		RaiseEvalError(error, &ioCursor);
	} else {
		// The result is built in its own cell because the accumulated value is one of the inputs.
		// On an error the accumulated value therefore stays as it was.
		ClearCell(ioAccumulated);
		CopyLanguageValue(result, ioAccumulated);
	}
	ioPending.Reset();
}

// An evaluation with too little stack left raises the stack error and reads no further, as
// if the expression closed there.
[[gnu::cold]] __attribute__((noinline)) int16_t StopAtStackLimit(LanguageValue& outResult, calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	ClearCell(outResult);
	RaiseEvalError(kErrorStackOverflow, &ioCursor);
	// Callers stop on the context's error code, so it is set directly if raising the error did not
	// record one there.
	if (context && context->PeekLanguageErrorCode() == 0)
		SetLanguageErrorCode(context, kErrorStackOverflow);
	ioCursor.fStoppedAtSeparator = false;
	ioCursor.fStoppedAtClose = true;
	return context ? context->PeekLanguageErrorCode() : kErrorStackOverflow;
}

} // namespace

// Combines operands strictly from left to right, with no operator precedence: 2+3*4 takes 2, adds
// 3 to get 5, then multiplies by 4 to get 20. outResult is cleared on entry, so it must be an
// initialized cell. The return value is the context's error code, or 0 without a context.
int16_t EvaluateExpression(LanguageValue& outResult, calculLink& ioCursor, bool inStopBeforeAssignment, bool* outEndedOnOperand)
{
	// The flags a caller sets on the cursor apply to this evaluation only. They are taken and
	// reset before any token is read, otherwise a nested index or argument would act on them too.
	bool statementPosition = ioCursor.fStatementPosition;
	ioCursor.fStatementPosition = false;
	const uBYTE* appendTarget = ioCursor.fAppendTargetName;
	const uBYTE appendScope = ioCursor.fAppendTargetScope;
	ioCursor.fAppendTargetName = nullptr;
	bool operatorArgument = ioCursor.fOperatorArgument;
	ioCursor.fOperatorArgument = false;
	VDBLanguageContext* context = ioCursor.GetContext();
	// Nested parentheses and calls recurse through here, so the stack is tested at every entry and
	// deep nesting ends in a language error instead of a crash.
	if (VTask::GetCurrentFreeStackSize() < kMinimumStackForEvaluation)
		return StopAtStackLimit(outResult, ioCursor);
	ClearCell(outResult);
	LanguageValue operand;
	operand.fKind = lkUndefined;
	PendingOperator pending;
	bool savedPathStart = ioCursor.fPathStart;
	ioCursor.fPathStart = statementPosition;
	bool endedOnOperand = false;
	bool first = true;
	bool operandRead = false;
	bool operandDue = false; // an operator was read and no operand yet
	bool leadingMultiply = false;
	uBYTE stopKind = TokenEnd;
	uint16_t savedOffset = ioCursor.GetReadOffset();

	auto failed = [&]() { return context && context->PeekLanguageErrorCode() != 0; };
	auto combine = [&]() {
		if (outResult.fKind == lkUndefined && pending.fCode == OpMultiply && !pending.fMinus) {
			// Nothing to combine with: the operand, which the evaluation owns, moves over.
			CopyLanguageValue(operand, outResult);
			// Marking the operand undefined keeps the later ClearCell from releasing data that
			// outResult now holds.
			operand.fKind = lkUndefined;
			pending.Reset();
			return;
		}
		CombineOperand(outResult, operand, pending, ioCursor, appendTarget, appendScope);
	};

	while (!failed()) {
		// Remembers the position before each token, so that an assignment or dereference that ends
		// the expression can be put back for the caller.
		if (inStopBeforeAssignment)
			savedOffset = ioCursor.GetReadOffset();
		const uBYTE* token = ioCursor.NextToken();
		uBYTE kind = token[0];
		// In a statement such as "a.b:=1" the operand a leaves its member unread, and the loop
		// stops here on the member token. The caller finds the token in fStopToken and the reason
		// in the two flags.
		if (statementPosition) {
			if (kind == TokenMember || kind == TokenOpenBracket) {
				ioCursor.fMemberFollows = true;
				ioCursor.fStopToken = token;
				stopKind = kind;
				break;
			}
			if (kind == TokenAssign) {
				ioCursor.fAssignmentFollows = true;
				ioCursor.fStopToken = token;
				stopKind = kind;
				break;
			}
		}
		if (IsStopKind(kind) || (inStopBeforeAssignment && (kind == TokenAssign || kind == TokenDereference))) {
			stopKind = kind;
			break;
		}
		bool wasFirst = first;
		first = false;
		endedOnOperand = !(kind == TokenOperator || kind == TokenAssign);
		// In "1+" this is true after the plus and nothing resets it, which the check after the
		// loop reports. In "1+2" the operand 2 sets it back to false.
		operandDue = kind == TokenOperator || (operandDue && kind == TokenAssign);
		switch (kind) {
			case TokenOperator: {
				uBYTE code = token[2];
				if (wasFirst && code == OpMultiply) {
					// Nothing before it to multiply: "*2" is no expression (a lone "*" may be
					// a command's argument, which the call matches itself).
					leadingMultiply = true;
					if (!operatorArgument)
						RaiseEvalError(kErrorOperandKinds, &ioCursor);
				} else if (wasFirst && code == OpMinus) {
					// A leading "-" negates the first operand (there is nothing to subtract from).
					pending.fMinus = true;
				} else if (!pending.fPending) {
					pending.fCode = code;
					pending.fPending = true;
				} else if (code == OpMinus) {
					// In "3--2" the first minus is the pending operator and the second flips the
					// sign of the operand 2. A third would flip it back.
					pending.fMinus = !pending.fMinus;
				} else if (code != OpMultiply) {
					RaiseEvalError(kErrorTwoOperators, &ioCursor);
				}
				continue;
			}
			case TokenCommand:
				CallCommandWithTokens(CellGet<int16_t>(token, 2), operand, ioCursor.GetFrame(), ioCursor);
				// The result of a command, like that of a method, may be a pointer or an object,
				// so it goes through the same suffix steps as a variable. They are skipped after
				// an error.
				if (!failed() && ApplyDereference(operand, ioCursor)) {
					ApplyMembers(operand, ioCursor);
					ApplyCharacterIndex(operand, ioCursor);
				}
				break;
			case TokenLiteral:
				if (!LiteralFromRunStrings(token, operand, ioCursor))
					LiteralTokenToValue(token, operand, context);
				ApplyCharacterIndex(operand, ioCursor);
				break;
			case TokenFieldRef: {
				FieldPath path;
				if (!ReadFieldTokenPath(token, path))
					RaiseEvalError(kErrorInvalidExpression, &ioCursor);
				else if (ReadFieldValue(ioCursor, CellGet<int16_t>(token, 4), CellGet<int16_t>(token, 2), operand, path)) {
					ApplyMembers(operand, ioCursor);
					ApplyCharacterIndex(operand, ioCursor);
				}
				break;
			}
			case TokenOpenParen:
				// The nested call consumes the closing parenthesis and reports it in
				// fStoppedAtClose, leaving the cursor ready for what follows it.
				EvaluateExpression(operand, ioCursor, false);
				// "((1": a parenthesis the line leaves open has no value.
				if (!failed() && !ioCursor.fStoppedAtClose)
					RaiseEvalError(kErrorParenthesisExpected, &ioCursor);
				if (!failed() && ApplyDereference(operand, ioCursor))
					ApplyCharacterIndex(operand, ioCursor);
				break;
			case TokenProcessVariable:
			case TokenLocalVariable:
			case TokenInterprocessVariable:
				ReadVariableOperand(token, operand, ioCursor);
				break;
			case TokenMethodCall: {
				int16_t code = CallProjectMethodFromTokens(token, operand, ioCursor);
				// The method's own code must reach the context, because failed() looks nowhere
				// else.
				if (context && code != 0)
					SetLanguageErrorCode(context, code);
				if (!failed() && ApplyDereference(operand, ioCursor)) {
					ApplyMembers(operand, ioCursor);
					ApplyCharacterIndex(operand, ioCursor);
				}
				break;
			}
			case TokenParameter:
				ReadParameterOperand(token, operand, ioCursor);
				break;
			case TokenPluginCommand:
				CallPluginCommand(ioCursor, token + 2, &operand);
				break;
			case TokenDereference: {
				// Where an operand is expected, this token takes the address of what follows it.
				// After an operand the same token dereferences, and ApplyDereference normally
				// consumes it there.
				VQzPointer* pointer = MakePointerFromTokens(ioCursor);
				MakePointerValue(pointer, operand);
				break;
			}
			case TokenConstant:
				ReadConstant(token, operand);
				ApplyCharacterIndex(operand, ioCursor);
				break;
			case TokenAssign:
				if (!wasFirst)
					RaiseEvalError(kErrorAssignInExpression, &ioCursor);
				// A leading assignment sign is skipped and does not count as the first token, so a
				// minus right after it is still a leading minus.
				first = wasFirst;
				continue;
			case TokenInvalid:
			case TokenUnparsedLine:
				RaiseEvalError(kErrorInvalidExpression, &ioCursor);
				continue;
			case TokenOpenCharIndex:
				IndexAccumulated(outResult, ioCursor);
				continue;
			case TokenMember: {
				bool memberFailed = false;
				// A member token the operand readers left unread applies to the accumulated value,
				// so there is no new operand to combine.
				ApplyObjectNotation(memberFailed, outResult, token, ioCursor);
				continue;
			}
			default:
				continue;
		}
		// On failure the operand is dropped uncombined. outResult may still hold the value
		// accumulated before it, so callers must go by the error code.
		if (failed()) {
			ClearCell(operand);
			break;
		}
		// A command's argument may be a lone "*", which passed above without an error. Once an
		// operand follows it, the expression is refused there as well.
		if (leadingMultiply && !operandRead)
			RaiseEvalError(kErrorOperandKinds, &ioCursor);
		operandRead = true;
		if (failed()) {
			ClearCell(operand);
			break;
		}
		combine();
	}
	ClearCell(operand);
	// An operator with no operand after it ("1+", "(2*)") gives the expression no meaning. A
	// command's argument is left to the call, which refuses one that does not end on an
	// operand.
	if (operandDue && !failed() && !operatorArgument)
		RaiseEvalError(kErrorOperandKinds, &ioCursor);
	// Restores the enclosing evaluation's setting, which this one replaced on entry.
	ioCursor.fPathStart = savedPathStart;
	// The position goes back to just before the assignment or dereference token, so the caller
	// reads that token itself. Other stop tokens stay consumed.
	if (inStopBeforeAssignment && (stopKind == TokenAssign || stopKind == TokenDereference))
		ioCursor.SetReadOffset(savedOffset);
	// These flags describe the latest evaluation on the cursor, and a nested one overwrites them.
	// A caller must read them before it evaluates anything else.
	ioCursor.fStoppedAtSeparator = stopKind == TokenSemicolon;
	ioCursor.fStoppedAtClose = stopKind == TokenCloseParen;
	if (outEndedOnOperand)
		*outEndedOnOperand = endedOnOperand;
	return context ? context->PeekLanguageErrorCode() : 0;
}
