/*
 * Runs one tokenised statement line and writes its result. ExecuteStatementLine first offers the
 * line to the object path code, then walks the tokens and builds up a Target: a field, variable or
 * parameter, perhaps with an element or a character position. References come from ReadReference,
 * which also follows pointers. At the assign token the right side is evaluated and WriteTarget
 * hands it to the writer for that kind of target. Errors are raised on the cursor or frame, so
 * callers test the error code after a step to tell a failure from a plain "not found".
 */
#include "language/interpreter/Statements.h"
#include "language/interpreter/plugins/PluginCommandCalls.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/ObjectNotation.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "values/VQzPointer.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VInlineString.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace ulmo;

// CallOnLine asks this after the command has run: a number outside the list ends the line there,
// and a "->" after the call is not followed.
bool IsDereferencableCommand(int16_t inCommand)
{
	switch (inCommand) {
		case 252:
		case 253:
		case 278:
		case 304:
		case 308:
		case 1124:
		case 1265:
		case 1278:
			return true;
		default:
			return false;
	}
}

namespace {

// The kinds of variable that accept a null value in AssignVariableValue; for other kinds a null
// raises an error.
bool IsPictureLikeKind(uBYTE inKind)
{
	return inKind == lkPicture || inKind == lkObject || inKind == lkPointer || inKind == lkCollection;
}

// Applied before a value goes into a variable that imposes no kind, so a 64-bit integer is kept
// there as a real. Beyond 2^53 digits are lost: 9007199254740993 becomes 9007199254740992.
void Int64ToReal(LanguageValue& ioValue)
{
	if (ioValue.fKind != lkInt64)
		return;
	double value = double(CellGet<int64_t>(&ioValue, kValueOffset));
	SetRealValue(ioValue, value);
}

// The reference designated by a pointer, element indexes included.
bool ReferenceFromPointer(const VQzPointer& inPointer, LanguageReference& outReference, int32_t& outElement, int32_t& outElement2, calculLink& ioCursor)
{
	if (inPointer.IsField()) {
		outReference.fKind = 3;
		outReference.fTable = inPointer.GetTable();
		outReference.fField = inPointer.GetField();
		// fSteps has room for kMaxReferenceSteps entries, so the count is capped before the loop
		// copies the path.
		outReference.fStepCount = std::min<int16_t>(inPointer.GetPathCount(), kMaxReferenceSteps);
		for (int16_t i = 0; i < outReference.fStepCount; ++i)
			outReference.fSteps[i] = inPointer.GetPathStep(i);
		outElement = outElement2 = -1;
		return true;
	}
	// Tested before the reference is filled: a local variable goes away with its run, and its name
	// alone could match a variable of another run.
	if (IsPointerFrameEnded(ioCursor.GetContext(), inPointer)) {
		RaiseEvalError(kErrorUndefinedValue, &ioCursor);
		return false;
	}
	outReference.fKind = 9;
	outReference.fScope = inPointer.GetScope();
	// The owner travels with the reference so that later reads and writes reach the run the
	// pointer was made in; 0 would mean the calling context.
	outReference.fOwnerID = inPointer.GetOwnerID();
	PointerNameToPascal(inPointer, outReference.fName);
	return ReadPointerIndexes(inPointer, outElement, outElement2, ioCursor);
}

// Follows "->" after a value holding a pointer; false when no "->" follows or it is no pointer.
bool FollowPointerValue(LanguageValue& ioValue, LanguageReference& outReference, int32_t& outElement, int32_t& outElement2, calculLink& ioCursor)
{
	// This answer of false raises no error and consumes nothing, unlike the failures below it.
	// Callers tell the two apart by the cursor's error code.
	if (ioValue.fKind != lkPointer || !PeekKind(ioCursor, TokenDereference))
		return false;
	ioCursor.NextToken();
	VQzPointer* pointer = GetCellPointerValue(ioValue);
	if (!pointer) {
		RaiseEvalError(kErrorNullPointer, &ioCursor);
		return false;
	}
	return ReferenceFromPointer(*pointer, outReference, outElement, outElement2, ioCursor);
}

// Reads a variable or parameter token, up to two indexes and any chain of "->". False without an
// error means the tokens designate nothing, and ReadReference then puts the cursor back.
bool ReadVariableReference(LanguageReference& outReference, calculLink& ioCursor, int32_t& outElement, int32_t& outElement2, int32_t& outFieldElement)
{
	uint16_t start = ioCursor.GetReadOffset();
	const uBYTE* token = ioCursor.NextToken();
	VDBLanguageContext* context = ioCursor.GetContext();
	if (token[0] == TokenParameter) {
		// A parameter designates only through a pointer it holds.
		int32_t number = CellGet<int16_t>(token, 2);
		LanguageValue** cells = ioCursor.GetParameters();
		// Cells run from 0 to the parameter count inclusive, and the handle must really hold them:
		// $2 needs room for three cells. An indirect parameter carries -1, fails the first test
		// and is left for ReadParameterTarget.
		if (number >= 0 && number <= ioCursor.GetParameterCount() && cells && *cells && GetMemHandleSize(reinterpret_cast<MemHandle>(cells)) >= int32_t((number + 1) * sizeof(LanguageValue))) {
			LanguageValue& cell = (*cells)[number];
			if (cell.fKind == lkPointer && PeekKind(ioCursor, TokenDereference)) {
				// The pointer kind and the "->" were tested just above, so false here cannot mean
				// that nothing follows.
				if (!FollowPointerValue(cell, outReference, outElement, outElement2, ioCursor))
					return false;
				// The reference is already filled from the pointer; the code in between would
				// overwrite it with bytes of the parameter token.
				goto follow;
			}
		}
		ioCursor.SetReadOffset(start);
		return false;
	}
	outReference.fKind = 9;
	outReference.fScope = GetVariableScope(token[0]);
	// The name is a Pascal string, so the length byte plus its characters are copied: at most 256
	// bytes, exactly what fName holds.
	std::memcpy(outReference.fName, token + 2, size_t(token[2]) + 1);
	if (PeekKind(ioCursor, TokenOpenBrace)) {
		if (!ReadIndexExpression(TokenOpenBrace, outElement, ioCursor))
			return false;
		if (PeekKind(ioCursor, TokenOpenBrace) && !ReadIndexExpression(TokenOpenBrace, outElement2, ioCursor))
			return false;
	}
follow:
	// Every "->" after a variable holding a pointer moves to what it designates.
	while (outReference.fKind == 9 && PeekKind(ioCursor, TokenDereference)) {
		StLanguageValue value;
		// Reads the indexed element if there is an index, otherwise the whole variable. When it
		// holds no pointer the loop stops with "->" unread and the variable itself as the
		// reference.
		ReadIndexedVariable(context, outReference.fScope, outReference.fName, outElement, outElement2, *value, &ioCursor.GetFrame(), outReference.fOwnerID);
		if (value->fKind != lkPointer)
			break;
		// The indexes read so far belong to the variable holding the pointer. In ptrs{3}-> the 3
		// picks the pointer and must not carry over to what it designates.
		outElement = outElement2 = -1;
		if (!FollowPointerValue(*value, outReference, outElement, outElement2, ioCursor))
			return false;
	}
	// An empty name designates nothing, so the kind goes to 22 and the answer is false. An index
	// that follows is still evaluated, and one that is no number raises an error.
	if (outReference.fKind == 9 && outReference.fName[0] == 0) {
		outReference.fKind = 22;
		if (PeekKind(ioCursor, TokenOpenBrace)) {
			ioCursor.NextToken();
			StLanguageValue index;
			EvaluateExpression(*index, ioCursor, false);
			if (!IsNumericValueKind(index->fKind) || !LanguageValueToLong(*index, &outFieldElement, false))
				RaiseEvalError(kErrorNumberExpected, &ioCursor);
		}
		return false;
	}
	return true;
}

// The token holds the field at byte 2, the table at 4, the step count at 6 and two-byte steps from
// 8 on, so the third step sits at 12. A table of 0 is kept as it is and resolved in WriteField.
bool ReadFieldReference(LanguageReference& outReference, calculLink& ioCursor, int32_t& outFieldElement)
{
	const uBYTE* token = ioCursor.NextToken();
	outReference.fKind = 3;
	outReference.fField = CellGet<int16_t>(token, 2);
	outReference.fTable = CellGet<int16_t>(token, 4);
	int16_t steps = CellGet<int16_t>(token, 6);
	// The count comes from the token and bounds the writes into fSteps, so a bad one is refused
	// before the loop.
	if (steps < 0 || steps > kMaxReferenceSteps) {
		RaiseEvalError(kErrorInvalidExpression, &ioCursor);
		return false;
	}
	outReference.fStepCount = steps;
	for (int16_t i = 0; i < steps; ++i)
		outReference.fSteps[i] = CellGet<int16_t>(token, 8 + 2 * i);
	if (PeekKind(ioCursor, TokenOpenBrace) && !ReadIndexExpression(TokenOpenBrace, outFieldElement, ioCursor))
		return false;
	return true;
}

// The kind also steers the walk along the line: while it is kNone a reference may still be read as
// the target, and an assignment to kNone evaluates its right side but writes nothing.
enum class TargetKind {
	kNone,
	kField,
	kVariable,
	kParameter
};

// Filled in steps while the line is read, then passed as const to the writers. Which members count
// depends on fKind: variables use fElement and fElement2, fields use fFieldElement, parameters use
// fParameter. The character position can accompany each of them.
struct Target {
	TargetKind fKind = TargetKind::kNone;
	LanguageReference fReference;
	int32_t fElement = -1;
	int32_t fElement2 = -1;
	int32_t fFieldElement = -1;
	int32_t fParameter = -1;
	// "[[position]]" read: any position, -1 included (one out of the text raises 53).
	bool fHasCharacter = false;
	int32_t fCharacter = -1;
};

// Kinds other than 3 and 9 leave the target's kind unchanged.
void SetTargetFromReference(Target& ioTarget, const LanguageReference& inReference, int32_t inElement, int32_t inElement2, int32_t inFieldElement)
{
	ioTarget.fReference = inReference;
	if (inReference.fKind == 3) {
		ioTarget.fKind = TargetKind::kField;
		// An index written after a field arrives in inFieldElement, one that came with a pointer
		// in inElement; the first takes precedence.
		ioTarget.fFieldElement = inFieldElement != kNoElementIndex ? inFieldElement : inElement;
	} else if (inReference.fKind == 9) {
		ioTarget.fKind = TargetKind::kVariable;
		ioTarget.fElement = inElement;
		ioTarget.fElement2 = inElement2;
	}
}

// The whole field, one element and one character all go through a single number in the field
// write, so a character position replaces an element index when both are present.
void WriteField(const Target& inTarget, LanguageValue& ioValue, calculLink& ioCursor)
{
	// The field write takes -1 for the whole field: a character position names one from 1.
	if (inTarget.fHasCharacter && inTarget.fCharacter < 1) {
		RaiseEvalError(kErrorOutOfRange, &ioCursor);
		return;
	}
	// Table 0 in the reference stands for the cursor's own table.
	int16_t table = inTarget.fReference.fTable != 0 ? inTarget.fReference.fTable : ioCursor.GetTableNumber();
	// A field index is passed one higher, a character position unchanged: fFieldElement 4 becomes
	// 5, position 4 stays 4, and neither gives -1.
	int32_t element = inTarget.fHasCharacter ? inTarget.fCharacter
		: inTarget.fFieldElement != kNoElementIndex          ? inTarget.fFieldElement + 1
											   : -1;
	FieldPath path;
	path.fCount = std::min<int16_t>(inTarget.fReference.fStepCount, FieldPath::kMaxSteps);
	std::copy_n(inTarget.fReference.fSteps, path.fCount, path.fSteps);
	ErrorOr<void> written = FieldAccessSlot().Get().WriteField(ioCursor.GetContext(), table, inTarget.fReference.fField, path, element, ioValue);
	if (written.IsError())
		RaiseEvalError(LanguageErrorOfFieldWrite(written.GetError()), &ioCursor);
}

// Writes into an array element, a BLOB byte or one character of an array element. Other kinds of
// variable are refused, since an index means nothing for them.
void WriteVariableElement(const Target& inTarget, LanguageValue& ioValue, calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	const LanguageReference& reference = inTarget.fReference;
	// The variable's own cell is changed in place; a shallow copy shares its storage.
	LanguageValue shallow;
	LanguageValue* cell = context ? context->GetVariableCellFor(reference.fScope, reference.fName, reference.fOwnerID) : nullptr;
	if (!cell) {
		// The shallow value must not be cleared here: its storage still belongs to the variable.
		ReadVariableShallow(context, reference.fScope, reference.fName, shallow, nullptr, reference.fOwnerID);
		cell = &shallow;
	}
	if (!IsArrayKind(cell->fKind) && cell->fKind != lkBlob) {
		RaiseEvalError(kErrorArrayKindMismatch, &ioCursor);
		return;
	}
	if (inTarget.fHasCharacter) {
		StLanguageValue element;
		if (!GetArrayElementValue(*cell, inTarget.fElement, inTarget.fElement2, *element, &ioCursor.GetFrame()))
			return;
		// The character is changed in a separate value that is stored back afterwards, so a bad
		// position leaves the array as it was.
		if (!SetTextCharacter(*element, inTarget.fCharacter, ioValue, ioCursor))
			return;
		SetArrayElementValue(*cell, inTarget.fElement, inTarget.fElement2, *element, &ioCursor.GetFrame());
		return;
	}
	SetArrayElementValue(*cell, inTarget.fElement, inTarget.fElement2, ioValue, &ioCursor.GetFrame());
}

// Writes into the caller's parameter cells under the same bounds as ReadVariableReference. A
// number outside them is dropped without an error: with two parameters passed, assigning to $3 has
// no effect.
void WriteParameter(const Target& inTarget, LanguageValue& ioValue, calculLink& ioCursor)
{
	int32_t number = inTarget.fParameter;
	LanguageValue** cells = ioCursor.GetParameters();
	if (number < 0 || number > ioCursor.GetParameterCount() || !cells || !*cells || GetMemHandleSize(reinterpret_cast<MemHandle>(cells)) < int32_t((number + 1) * sizeof(LanguageValue)))
		return;
	LanguageValue& cell = (*cells)[number];
	if (inTarget.fHasCharacter) {
		SetTextCharacter(cell, inTarget.fCharacter, ioValue, ioCursor);
		return;
	}
	// The second byte marks a typed parameter; it keeps its mark.
	uBYTE typed = cell.fMode;
	// A typed parameter keeps its kind, so the value is converted to it. The mark is set again
	// afterwards because the conversion replaces the cell.
	if (typed != 0 && cell.fKind != ioValue.fKind) {
		if (ConvertForAssignment(ioValue, cell, ioCursor))
			cell.fMode = typed;
		return;
	}
	// Equal kinds are not enough for fixed texts: the width belongs to the parameter, so a text 20
	// wide going into one 10 wide is converted too.
	if (cell.fKind == lkFixedPascalText && ioValue.fKind == lkFixedPascalText && CellGet<int16_t>(&cell, kFixedWidthOffset) != CellGet<int16_t>(&ioValue, kFixedWidthOffset)) {
		if (ConvertForAssignment(ioValue, cell, ioCursor))
			cell.fMode = typed;
		return;
	}
	// An undefined value leaves the parameter as it is, while a null one raises an error.
	if (ioValue.fKind == lkUndefined)
		return;
	if (ioValue.fKind == lkNull) {
		RaiseEvalError(kErrorNoValue, &ioCursor);
		return;
	}
	ClearLanguageValue(cell);
	CopyLanguageValue(ioValue, cell);
	cell.fMode = typed;
	// The cell has taken over the contents; marking the source undefined keeps its owner from
	// releasing them a second time.
	ioValue.fKind = lkUndefined;
}

__attribute__((noinline)) void WriteTarget(const Target& inTarget, LanguageValue& ioValue, calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	switch (inTarget.fKind) {
		case TargetKind::kField:
			WriteField(inTarget, ioValue, ioCursor);
			break;
		case TargetKind::kVariable: {
			const LanguageReference& reference = inTarget.fReference;
			// The element is tested before the character because WriteVariableElement handles a
			// target that has both, as in arr{2}[[1]].
			if (inTarget.fElement != kNoElementIndex) {
				WriteVariableElement(inTarget, ioValue, ioCursor);
			} else if (inTarget.fHasCharacter) {
				StLanguageValue text;
				// Works on an owned copy and assigns it back after success, so a refused position
				// leaves the variable unchanged.
				ReadVariableOwned(context, reference.fScope, reference.fName, *text, reference.fOwnerID);
				if (SetTextCharacter(*text, inTarget.fCharacter, ioValue, ioCursor))
					context->AssignVariableFor(reference.fScope, reference.fName, reference.fOwnerID, *text);
			} else {
				AssignVariableValue(reference.fScope, reference.fName, reference.fOwnerID, ioValue, ioCursor);
			}
			break;
		}
		case TargetKind::kParameter:
			WriteParameter(inTarget, ioValue, ioCursor);
			break;
		case TargetKind::kNone:
			break;
	}
}

// Whether the line starts with an object path: a member or "[" at depth 0 before ":=".
bool StartsWithObjectPath(calculLink& ioCursor)
{
	uint16_t start = ioCursor.GetReadOffset();
	// Depth keeps members inside indexes and arguments from counting: o.n:=1 is a path,
	// arr{o.n}:=1 is not, and in x:=o.n the scan stops at the assign token first. A stray closing
	// token at depth 0 is ignored, so the depth stays at 0 or above.
	int32_t depth = 0;
	bool path = false;
	for (;;) {
		uBYTE kind = ioCursor.NextToken()[0];
		if (kind == TokenEnd || (kind == TokenAssign && depth == 0))
			break;
		if (kind == TokenOpenParen || kind == TokenOpenBrace || kind == TokenOpenCharIndex)
			++depth;
		else if ((kind == TokenCloseParen || kind == TokenCloseBrace || kind == TokenCloseCharIndex) && depth > 0)
			--depth;
		else if ((kind == TokenMember || kind == TokenOpenBracket) && depth == 0) {
			path = true;
			break;
		}
	}
	// The scan is pure lookahead; the caller reads the line again from its start.
	ioCursor.SetReadOffset(start);
	return path;
}

} // namespace

// Each kind of token has its own way to a reference. The outputs are reset first, so callers need
// not initialise them.
bool ReadReference(LanguageReference& outReference, calculLink& ioCursor, int32_t& outElement, int32_t& outElement2, int32_t& outFieldElement)
{
	outReference.fKind = 22;
	outReference.fStepCount = 0;
	outElement = outElement2 = outFieldElement = -1;
	uint16_t start = ioCursor.GetReadOffset();
	uBYTE kind = ioCursor.PeekToken()[0];
	switch (kind) {
		case TokenCommand:
		case TokenOpenParen:
		case TokenMethodCall:
		case TokenPluginCommand: {
			StLanguageValue value;
			// The call or the parenthesised expression is really evaluated here, side effects
			// included; its value becomes a reference through a pointer followed by "->".
			EvaluateExpression(*value, ioCursor, true);
			if (GetCursorErrorCode(ioCursor) != 0)
				return false;
			if (FollowPointerValue(*value, outReference, outElement, outElement2, ioCursor))
				return outReference.fKind != 22;
			break;
		}
		case TokenFieldRef:
			return ReadFieldReference(outReference, ioCursor, outFieldElement);
		case TokenProcessVariable:
		case TokenLocalVariable:
		case TokenInterprocessVariable:
		case TokenParameter:
			if (ReadVariableReference(outReference, ioCursor, outElement, outElement2, outFieldElement))
				return true;
			if (GetCursorErrorCode(ioCursor) != 0)
				return false;
			break;
		case TokenInvalid:
			RaiseEvalError(kErrorInvalidExpression, &ioCursor);
			return false;
		default:
			break;
	}
	// A failed attempt may already have set kind 9 or 3, so the kind is reset along with the
	// cursor.
	outReference.fKind = 22;
	ioCursor.SetReadOffset(start);
	return false;
}

namespace {

// The parts of a statement line, each out of line: a line that calls a method keeps only
// the frames of the part that makes the call on the stack while the method runs.

// A variable, field or parameter that starts the line and designates the target.
__attribute__((noinline)) bool ReadTargetReference(Target& ioTarget, calculLink& ioCursor)
{
	// Read into locals first, so a line that starts with no reference leaves the target at kNone.
	LanguageReference reference;
	int32_t element = -1;
	int32_t element2 = -1;
	int32_t fieldElement = -1;
	if (!ReadReference(reference, ioCursor, element, element2, fieldElement))
		return false;
	SetTargetFromReference(ioTarget, reference, element, element2, fieldElement);
	return true;
}

// "->" after a call's pointer result: what the pointer designates becomes the target.
__attribute__((noinline)) bool FollowResultToTarget(LanguageValue& ioResult, Target& ioTarget, calculLink& ioCursor)
{
	LanguageReference reference;
	int32_t element = -1;
	int32_t element2 = -1;
	if (!FollowPointerValue(ioResult, reference, element, element2, ioCursor))
		return false;
	// Indexes that come from a pointer are in element and element2; the field index is passed as
	// absent so that SetTargetFromReference falls back on element.
	SetTargetFromReference(ioTarget, reference, element, element2, -1);
	return true;
}

// A method or command call as a line; false when the line ends with it.
__attribute__((noinline)) bool CallOnLine(const uBYTE* inToken, Target& ioTarget, calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	StLanguageValue result;
	if (inToken[0] == TokenMethodCall) {
		int16_t code = CallProjectMethodFromTokens(inToken, *result, ioCursor);
		// The method's code is put on the context so that the common error check below sees it.
		if (context && code != 0)
			SetLanguageErrorCode(context, code);
	} else {
		int16_t command = CellGet<int16_t>(inToken, 2);
		CallCommandWithTokens(command, *result, ioCursor.GetFrame(), ioCursor);
		// The call has run once; only some commands' pointer results may name the target.
		if (!IsDereferencableCommand(command))
			return false;
	}
	if (GetCursorErrorCode(ioCursor) != 0)
		return false;
	// Without "->" this is false as well, which ends the line: a call's plain result is dropped.
	return FollowResultToTarget(*result, ioTarget, ioCursor);
}

// "$n" or "${expression}" as the target.
__attribute__((noinline)) bool ReadParameterTarget(const uBYTE* inToken, Target& ioTarget, calculLink& ioCursor)
{
	// Tested before anything else, so a refused cursor does not evaluate the expression in the
	// braces.
	if (!ioCursor.CanUseParameters()) {
		RaiseEvalError(kErrorParametersRefused, &ioCursor);
		return false;
	}
	int32_t number = CellGet<int16_t>(inToken, 2);
	// The number -1 marks the indirect form, whose real number is the value of the expression in
	// braces.
	if (number == -1 && PeekKind(ioCursor, TokenOpenBrace)) {
		ioCursor.NextToken();
		StLanguageValue value;
		EvaluateExpression(*value, ioCursor, false);
		double real = 0;
		if (GetCursorErrorCode(ioCursor) != 0)
			return false;
		// Infinities, NaN and values beyond 32 bits are refused before rounding, as the conversion
		// to int32_t could not hold them. Halves round away from zero: 2.5 gives parameter 3.
		if (!IsNumericValueKind(value->fKind) || !LanguageValueToReal(*value, &real, false) || !std::isfinite(real) || std::fabs(real) > 2147483647.0) {
			RaiseEvalError(kErrorBadIndirectParameter, &ioCursor);
			return false;
		}
		number = int32_t(std::lround(real));
	}
	ioTarget.fKind = TargetKind::kParameter;
	ioTarget.fParameter = number;
	return true;
}

// "[[position]]" after the target.
__attribute__((noinline)) bool ReadCharacterTarget(Target& ioTarget, calculLink& ioCursor)
{
	// The position is evaluated before the right side of the assignment. Its range is left to the
	// write, since the text's length is not known here.
	StLanguageValue value;
	EvaluateExpression(*value, ioCursor, false);
	if (GetCursorErrorCode(ioCursor) != 0)
		return false;
	int32_t position = -1;
	if (!IsNumericValueKind(value->fKind) || !LanguageValueToLong(*value, &position, false)) {
		RaiseEvalError(kErrorNumberExpected, &ioCursor);
		return false;
	}
	ioTarget.fHasCharacter = true;
	ioTarget.fCharacter = position;
	return true;
}

// ":=": the right side evaluated and written into the target.
__attribute__((noinline)) void AssignToTarget(const Target& inTarget, calculLink& ioCursor)
{
	// A whole variable of the running method or process may see its text grown in place
	// by the value (past its own characters until the value is written).
	const LanguageReference& reference = inTarget.fReference;
	// Limited to local and process variables reached directly, without an owner, index or
	// character position. An interprocess variable has scope 2 and is excluded.
	const bool grows = inTarget.fKind == TargetKind::kVariable && inTarget.fElement == kNoElementIndex && !inTarget.fHasCharacter && reference.fOwnerID == 0 && reference.fScope <= 1;
	if (grows) {
		ioCursor.fAppendTargetName = reference.fName;
		ioCursor.fAppendTargetScope = reference.fScope;
	}
	{
		StLanguageValue value;
		EvaluateExpression(*value, ioCursor, false);
		// Cleared as soon as the evaluation ends, before the error test, so the name is not left
		// on the cursor whether or not the write follows.
		ioCursor.fAppendTargetName = nullptr;
		if (GetCursorErrorCode(ioCursor) == 0)
			WriteTarget(inTarget, *value, ioCursor);
	}
	// Done even when the evaluation failed, because the text may have been extended by then. The
	// cell is looked up again, as the assignment may have changed the variable's kind or contents.
	if (grows) {
		VDBLanguageContext* context = ioCursor.GetContext();
		LanguageValue* cell = context ? context->GetVariableCellFor(reference.fScope, reference.fName, 0) : nullptr;
		if (cell && cell->fKind == lkUnicodeText)
			ulmo::VInlineString::TerminateInBuffer(CellBytes(*cell) + kInlineStringOffset);
	}
}

} // namespace

void ExecuteStatementLine(calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	// Without a context there is no error code to read, and the line runs on to its end.
	auto failed = [&]() { return context && context->PeekLanguageErrorCode() != 0; };
	uint16_t lineStart = ioCursor.GetReadOffset();
	if (StartsWithObjectPath(ioCursor)) {
		// When the path code declines the line, the cursor goes back and the line is run as an
		// ordinary one.
		if (ExecuteObjectPathLine(ioCursor))
			return;
		ioCursor.SetReadOffset(lineStart);
	}
	Target target;
	// For arr{2}:=5 the first pass reads arr{2} as a variable target with element 2, and the
	// second meets the assign token, evaluates 5 and writes it. For t[[3]]:="x" a pass in between
	// adds the character position.
	while (!failed()) {
		const uBYTE* token = ioCursor.PeekToken();
		uBYTE kind = token[0];
		if (kind == TokenEnd || kind == TokenComment)
			return;
		if (kind == TokenInvalid || kind == TokenUnparsedLine || kind > kLastTokenKind + 1) {
			RaiseEvalError(kErrorInvalidExpression, &ioCursor);
			return;
		}
		// A parameter is tried as a reference first, for "$1->". If it holds no pointer to follow,
		// the cursor is back on the token and the switch below takes it as a plain parameter.
		if (target.fKind == TargetKind::kNone && (kind == TokenFieldRef || kind == TokenOpenParen || IsVariableToken(kind) || kind == TokenParameter)) {
			if (ReadTargetReference(target, ioCursor))
				continue;
			if (failed())
				return;
		}
		token = ioCursor.NextToken();
		kind = token[0];
		switch (kind) {
			case TokenParameter:
				if (!ReadParameterTarget(token, target, ioCursor))
					return;
				break;
			case TokenOpenCharIndex:
				if (!ReadCharacterTarget(target, ioCursor))
					return;
				break;
			case TokenMethodCall:
			case TokenCommand:
				if (!CallOnLine(token, target, ioCursor))
					return;
				break;
			// A plug-in call ends the line: what follows it is not read as a target or an
			// assignment.
			case TokenPluginCommand:
				CallPluginCommand(ioCursor, token + 2, nullptr);
				return;
			case TokenAssign:
				AssignToTarget(target, ioCursor);
				return;
			// Tokens with no role of their own at this level are passed over.
			default:
				break;
		}
	}
}

// The variable's present state decides the outcome: an undefined one takes the value as it comes,
// an array changes its current element, a declared one converts the value to its own kind, and an
// undeclared one takes the value's kind.
int16_t AssignVariableValue(uBYTE inScope, const uBYTE* inName, uint32_t inOwnerID, LanguageValue& ioValue, calculLink& ioCursor)
{
	VDBLanguageContext* context = ioCursor.GetContext();
	if (!context)
		return 0;
	// A shallow view used to look at the kind and width; it is not cleared, since the variable
	// owns the storage.
	LanguageValue current;
	bool declared = false;
	ReadVariableShallow(context, inScope, inName, current, &declared, inOwnerID);
	auto write = [&]() {
		// -3: memory; a scope without a table (-1) has nowhere to keep the value.
		if (context->AssignVariableFor(inScope, inName, inOwnerID, ioValue) == -3)
			RaiseEvalError(kErrorMemoryFull, &ioCursor);
		ClearLanguageValue(ioValue);
		return context->PeekLanguageErrorCode();
	};
	if (ioValue.fKind == lkNull && !IsPictureLikeKind(current.fKind)) {
		RaiseEvalError(kErrorUndefinedValue, &ioCursor);
		return context->PeekLanguageErrorCode();
	}
	if (current.fKind == lkUndefined) {
		if (ioValue.fKind == lkUndefined)
			return 0;
		Int64ToReal(ioValue);
		return write();
	}
	// A number assigned to an array selects its current element and leaves the contents alone;
	// other kinds of value are refused.
	if (IsArrayKind(current.fKind)) {
		double real = 0;
		if (ioValue.fKind != lkReal && ioValue.fKind != lkLongInteger && ioValue.fKind != lkInt64 && ioValue.fKind != lkInteger) {
			RaiseEvalError(kErrorWrongKind, &ioCursor);
			return context->PeekLanguageErrorCode();
		}
		LanguageValueToReal(ioValue, &real, false);
		// The remainder keeps the rounding within 64 bits, then the low 16 bits are taken as
		// signed: 65538 selects 2 and 40000 gives -25536. Infinities and NaN select 0.
		int16_t selected = int16_t(int64_t(std::llround(std::isfinite(real) ? std::fmod(real, 4294967296.0) : 0)) & 0xFFFF);
		if (LanguageValue* cell = context->GetVariableCellFor(inScope, inName, inOwnerID))
			SetArrayCurrentElement(*cell, selected);
		else
			SetArrayCurrentElement(current, selected);
		ClearLanguageValue(ioValue);
		return 0;
	}
	// An undeclared variable holding a text handle keeps that kind when given another kind of
	// text, so such a value goes through the conversion below.
	bool textIntoText = current.fKind == lkTextHandle && IsTextKind(ioValue.fKind);
	if (!declared && !textIntoText) {
		if (ioValue.fKind == lkUndefined)
			return 0;
		Int64ToReal(ioValue);
		return write();
	}
	LanguageValue destination;
	destination.fKind = current.fKind;
	destination.fMode = 0;
	if (current.fKind == lkFixedPascalText) {
		// ConvertForAssignment takes the width from its destination, so the empty cell must carry
		// the variable's width before the call.
		CellSet<int16_t>(&destination, kFixedWidthOffset, CellGet<int16_t>(&current, kFixedWidthOffset));
		CellBytes(destination)[kFixedTextOffset] = 0;
	} else {
		InitLanguageValue(current.fKind, 0, destination);
	}
	if (!ConvertForAssignment(ioValue, destination, ioCursor)) {
		ClearLanguageValue(destination);
		return context->PeekLanguageErrorCode();
	}
	// The conversion left ioValue empty, so the result can move into it, and write() then stores
	// and clears it like any other value.
	CopyLanguageValue(destination, ioValue);
	return write();
}

// Works on the storage of ioArray itself, so a shallow view of a variable is enough to change it.
// The value is left to the caller.
bool SetArrayElementValue(LanguageValue& ioArray, int32_t inIndex, int32_t inIndex2, const LanguageValue& inValue, calcblock* inFrame)
{
	auto setByte = [&](LanguageValue& ioBlob, int32_t inAt) {
		int32_t number = 0;
		if (!LanguageValueToLong(inValue, &number, true)) {
			RaiseFrameError(kErrorWrongKind, inFrame);
			return false;
		}
		int32_t size = CellGet<int32_t>(&ioBlob, kBlobSizeOffset);
		MemHandle handle = GetCellHandle(ioBlob, kBlobHandleOffset);
		if (inAt < 0 || inAt >= size || !handle) {
			RaiseFrameError(kErrorOutOfRange, inFrame);
			return false;
		}
		// Byte positions start at 0 and the low eight bits are kept: 300 stores 44 and -1 stores
		// 255.
		reinterpret_cast<uBYTE*>(*handle)[inAt] = uBYTE(number & 0xFF);
		return true;
	};
	if (ioArray.fKind == lkBlob)
		return setByte(ioArray, inIndex);
	if (!IsArrayKind(ioArray.fKind)) {
		RaiseFrameError(kErrorArrayKindMismatch, inFrame);
		return false;
	}
	if (ioArray.fKind == lkBlobArray && inIndex2 != kNoElementIndex) {
		int32_t count = GetArrayCount(ioArray);
		// Element 0 exists beside elements 1 to count, so both ends are allowed.
		if (inIndex < 0 || inIndex > count) {
			RaiseFrameError(kErrorOutOfRange, inFrame);
			return false;
		}
		// The element is a BLOB record (size, handle) inside the array: changed in place.
		uBYTE* element = GetArrayElementAddress(ioArray, inIndex);
		LanguageValue view;
		view.fKind = lkBlob;
		view.fMode = 0;
		// The view copies the record but shares its handle, so the byte lands in the array's own
		// BLOB. It must not be cleared, which would release that BLOB.
		std::memcpy(CellBytes(view) + kBlobSizeOffset, element, kBlobElementSize);
		return setByte(view, inIndex2);
	}
	LanguageValue copy;
	copy.fKind = lkUndefined;
	// The element is set from a separate copy because inValue is const and the store may convert
	// what it is given. The copy is cleared after success and failure alike.
	if (!AssignLanguageValue(inValue, copy)) {
		RaiseFrameError(kErrorMemoryFull, inFrame);
		return false;
	}
	int32_t result = SetLanguageArrayElement(ioArray, inIndex, inIndex2, copy, kSetElementConvert);
	ClearLanguageValue(copy);
	if (result != kLvOK) {
		RaiseFrameError(result == kLvOutOfRange ? kErrorOutOfRange : kErrorWrongKind, inFrame);
		return false;
	}
	return true;
}

// Adds the text conversion and the errors around the overload that takes a VString, which does the
// replacement.
bool SetTextCharacter(LanguageValue& ioText, int32_t inPosition, const LanguageValue& inValue, calculLink& ioCursor)
{
	if (!IsTextKind(ioText.fKind)) {
		RaiseEvalError(kErrorTextExpected, &ioCursor);
		return false;
	}
	VString text;
	LanguageValueToString(inValue, text);
	VString first;
	// The number 42 gives "4". An empty text leaves nothing to put in place, which comes back as
	// kLvEmptyReplacement and raises the same error as a bad position.
	if (!text.IsEmpty())
		first = VString(text.GetUniChar(1));
	bool unicode = IsContextUnicode(ioCursor.GetContext()) || ioText.fKind == lkUnicodeText;
	// The second byte (a parameter's typed mark) survives the replacement.
	uBYTE mark = ioText.fMode;
	int32_t result = SetTextCharacter(ioText, inPosition, first, unicode);
	ioText.fMode = mark;
	if (result == kLvOutOfRange || result == kLvEmptyReplacement) {
		RaiseEvalError(kErrorOutOfRange, &ioCursor);
		return false;
	}
	if (result != kLvOK) {
		RaiseEvalError(kErrorTextExpected, &ioCursor);
		return false;
	}
	return true;
}

bool ConvertForAssignment(LanguageValue& ioValue, LanguageValue& ioDestination, calculLink& ioCursor)
{
	// Equal kinds are moved without conversion. Fixed texts are excluded because their widths may
	// differ even when the kind is the same.
	if (ioValue.fKind == ioDestination.fKind && ioValue.fKind != lkFixedPascalText) {
		ClearLanguageValue(ioDestination);
		CopyLanguageValue(ioValue, ioDestination);
		ioValue.fKind = lkUndefined;
		return true;
	}
	int32_t width = ioDestination.fKind == lkFixedPascalText ? CellGet<int16_t>(&ioDestination, kFixedWidthOffset) : 0;
	uBYTE kind = ioDestination.fKind;
	LanguageValue converted;
	converted.fKind = lkUndefined;
	bool ok = ConvertLanguageValueToKind(ioValue, converted, kind, width, kConvertNumbersAndBooleans);
	// The source is released whether or not the conversion worked. The destination is cleared
	// later, after success, so a failure leaves its old contents in place.
	ClearLanguageValue(ioValue);
	if (!ok) {
		ClearLanguageValue(converted);
		RaiseEvalError(kErrorWrongKind, &ioCursor);
		return false;
	}
	ClearLanguageValue(ioDestination);
	// The converted contents now belong to the destination, so the local is not cleared here.
	CopyLanguageValue(converted, ioDestination);
	return true;
}
