// The runner of compiled methods: expressions on their cell, number and real paths, the
// stores and the lines.

#include "language/interpreter/compiled/CompiledMethodInternal.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/compiled/CompiledTextCompare.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "values/LanguageArray.h"
#include "values/LanguageValueJSON.h"
#include "language/objects/VQzMemberFunctions.h"
#include "values/VQzPointer.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/DirectBodies.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONIter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <bit>
#include <typeinfo>
#include <new>

namespace compiled {

// "$a{index}:=value" as the walk writes it, in the array's own cell; false, nothing changed
// nor raised, for what the walk refuses or converts (then the walk runs the line): another
// kind of value than the array holds, an index out of range or not a number, no array.
template <bool kPointed, bool kNumbersTried>
bool CompiledRun::StoreElementIn(const CompiledLine& inLine, LanguageValue* ioPointed)
{
	if (!kNumbersTried && !inLine.fValue.fHasCalls && !inLine.fEnd.fHasCalls && StoreNumberElement<kPointed>(inLine, ioPointed))
		return true;
	if (!kPointed && inLine.fEnd.fOneSize && inLine.fValue.fShape == CompiledExpression::Shape::kOperand && !inLine.fValue.fHasCalls && StoreTextAtOwnSize(inLine))
		return true;
	// A command that failed ends the line with its error, as in the walk.
	auto failedCall = [&] { return EndFailedEvaluation(); };
	int32_t position = -1;
	// An index of array_size steps ("$a{array_size($a)}") on the number path, which reads the
	// counts and raises nothing (the cells evaluate it again when it declines). Not before a
	// value with calls: the walk that takes over a call of the value finds the index's results.
	if (inLine.fEnd.fArraySizes != CompiledExpression::ArraySizes::kAlone || inLine.fValue.fHasCalls || !IndexOfArraySizes(inLine.fEnd, position)) {
		if (!Evaluate(inLine.fEnd))
			return failedCall();
		// A long or a real index read here, as LanguageValueToLong reads it, without the call.
		const LanguageValue& index = fRegisters[0];
		const bool indexed = index.fKind == lkLongInteger ? (position = CellGet<int32_t>(&index, kValueOffset), true)
			: index.fKind == lkReal                         ? (position = RoundToLong(CellGet<double>(&index, kValueOffset)), true)
															: IsNumericValueKind(index.fKind) && LanguageValueToLong(index, &position, false);
		ClearRegistersBelow(inLine.fEnd.fRegisters);
		if (!indexed || position < 0)
			return false;
	}
	VQzVariable* variable = kPointed ? nullptr : Bind(inLine.fSlot);
	if (!kPointed && !variable)
		return false;
	LanguageValue& array = kPointed ? *ioPointed : variable->GetRecord().fCell;
	// A lone variable's or parameter's text into an element of a text array in range: the
	// element shares its buffer, as the walk's copy of the value does.
	if (array.fKind == lkUnicodeTextArray && inLine.fValue.fShape == CompiledExpression::Shape::kOperand && position <= GetArrayCount(array))
		if (const MemHandle h = GetArrayHandle(array); h && StoreLoneTextElement(inLine.fValue.fOperations[0], reinterpret_cast<uBYTE*>(*h) + size_t(position) * VInlineString::kSize)) {
			EndCalls();
			return true;
		}
	if (!Evaluate(inLine.fValue))
		return failedCall();
	const uBYTE valueKind = fRegisters[0].fKind;
	bool fits;
	switch (array.fKind) {
		case lkRealArray:
		case lkLongArray:
		case lkIntegerArray: fits = valueKind == lkReal || valueKind == lkLongInteger; break;
		case lkUnicodeTextArray:
		case lkTextArray: fits = valueKind == lkUnicodeText || valueKind == lkTextHandle; break;
		case lkBooleanArray: fits = valueKind == lkBoolean; break;
		case lkDateArray: fits = valueKind == lkDate; break;
		default: fits = false; break;
	}
	if (!fits || position > GetArrayCount(array)) {
		ClearRegisters();
		return false;
	}
	// A text made by the line moves into a text element: its record is the register's own.
	if (const MemHandle h = GetArrayHandle(array); array.fKind == lkUnicodeTextArray && valueKind == lkUnicodeText && h) {
		uBYTE* const element = reinterpret_cast<uBYTE*>(*h) + size_t(position) * VInlineString::kSize;
		VInlineString::Release(element);
		std::memcpy(element, CellBytes(fRegisters[0]) + kInlineStringOffset, VInlineString::kSize);
		fRegisters[0].fKind = lkUndefined;
		fRegisters[0].fMode = 0;
		ClearRegisters();
		EndCalls();
		return true;
	}
	// The value is the line's own: moved into the element where SetArrayElementValue copies it,
	// with its errors.
	const int32_t result = SetLanguageArrayElement(array, position, -1, fRegisters[0], kSetElementConvert | kSetElementMove);
	ClearRegisters();
	EndCalls();
	if (result != kLvOK)
		RaiseFrameError(result == kLvOutOfRange ? kErrorOutOfRange : kErrorWrongKind, fRun.fFrame);
	return true;
}

// "[Table]Field:=value" through the field access, as the walk writes it; false, nothing
// written nor raised, for what the walk runs: a value the operations do not take, a write the
// field access refuses (the walk tries it again and raises its error at its offset).
bool CompiledRun::StoreField(const CompiledLine& inLine)
{
	if (!Evaluate(inLine.fValue))
		return EndFailedEvaluation();
	const CompiledField& field = fMethod.fFields[inLine.fSlot];
	FieldPath path;
	path.fCount = 0;
	const bool written = !FieldAccessSlot().Get().WriteField(fContext, field.fTable, field.fField, path, -1, fRegisters[0]).IsError();
	ClearRegisters();
	if (!written)
		return false;
	EndCalls();
	return true;
}

// The element an index register designates, read as the walk reads $a{i}; false, nothing
// raised, for what the walk refuses (no array, an index out of range or not a number) or
// reads otherwise (blobs, rows of two-dimensional arrays): the walk then reads the line.
// Elements of the usual kinds go straight from the array's storage into the register.
bool CompiledRun::ReadElement(const CompiledOperation& inOperation)
{
	LanguageValue& index = fRegisters[inOperation.fTarget];
	int32_t position = -1;
	if (!ElementPosition(index, position))
		return false;
	const VQzVariable* variable = Bind(inOperation.fOperand.fIndex);
	if (!variable)
		return false;
	return ReadElementAt(variable->GetCell(), position, index);
}

namespace {

// A loop over a text array reads the next elements next, and their buffers, after a sort, lie
// anywhere in memory: those of the element a few on are fetched meanwhile, their count and
// their last unit (a short text's buffer may straddle two lines).
[[gnu::always_inline]] inline void FetchTextElementAhead(const LanguageValue& inArray, const uBYTE* inStorage, int32_t inPosition)
{
	constexpr int32_t kAhead = 4;
	if (inPosition + kAhead > GetArrayCount(inArray))
		return;
	const uBYTE* const ahead = inStorage + size_t(inPosition + kAhead) * VInlineString::kSize;
	if (const UniChar* units = VInlineString::GetBuffer(ahead)) {
		__builtin_prefetch(VString::BufferHeader(units));
		__builtin_prefetch(units + std::max<sLONG>(VInlineString::GetLength(ahead), 1) - 1);
	}
}

} // namespace

// The element read for the operation after it, which reads its register at once. An element of
// the usual kinds goes straight into a load's register, as the load would move the read copy
// there. A text element added to or compared with a text is that operation's operand where it
// is in the array's storage, without a reference of its own taken and dropped again: between
// the read and the end of the next operation nothing runs that could change or drop the array
// or its element (the append, the join of the texts after it, the comparison call no command
// and run no method), and they only read the element's characters. Anything else is read into
// the register for the next operation to take as ReadElement reads it.
const CompiledOperation* CompiledRun::ReadElementForNext(const CompiledOperation* inElement, const CompiledOperation* inEnd)
{
	LanguageValue& index = fRegisters[inElement->fTarget];
	int32_t position = -1;
	if (!ElementPosition(index, position))
		return nullptr;
	const VQzVariable* variable = Bind(inElement->fOperand.fIndex);
	if (!variable)
		return nullptr;
	const LanguageValue& array = variable->GetCell();
	const CompiledOperation* const next = inElement + 1;
	LanguageValue& target = fRegisters[next->fTarget];
	if (next->fCode == CompiledOpCode::kLoad) {
		const uBYTE* const storage = ElementStorage(array, position);
		if (!storage)
			return ReadElementAt(array, position, index) ? inElement : nullptr;
		if (array.fKind == lkUnicodeTextArray)
			FetchTextElementAhead(array, storage, position);
		if (target.fKind != lkUndefined)
			ClearLanguageValue(target);
		return ReadElementAt(array, position, target) ? next : nullptr;
	}
	const uBYTE* storage = array.fKind == lkUnicodeTextArray && target.fKind == lkUnicodeText ? ElementStorage(array, position) : nullptr;
	if (!storage)
		return ReadElementAt(array, position, index) ? inElement : nullptr;
	LanguageValue element;
	element.fKind = lkUnicodeText;
	element.fMode = 0;
	std::memcpy(CellBytes(element) + kInlineStringOffset, storage + size_t(position) * VInlineString::kSize, VInlineString::kSize);
	FetchTextElementAhead(array, storage, position);
	if (next->fOperator != OpPlus)
		return CompareTexts(target, element, next->fOperator) ? next : nullptr;
	uBYTE* const record = CellBytes(target) + kInlineStringOffset;
	const std::u16string_view piece = VInlineString::View(CellBytes(element) + kInlineStringOffset);
	if ((fAppendTarget && VInlineString::AppendPastSharer(record, CellBytes(*fAppendTarget) + kInlineStringOffset, piece)) || VInlineString::AppendInPlace(record, piece))
		return next;
	if (next->fJoinsNext)
		return JoinTexts(target, element, next, inEnd);
	return AppendToSharedText(target, element) ? next : nullptr;
}

[[gnu::always_inline]] inline bool CompiledRun::NumberElementInto(const CompiledOperation& inOperation, NumberValue& target)
{
	int32_t position = -1;
	if (!ElementPosition(target, position))
		return false;
	const VQzVariable* variable = Bind(inOperation.fOperand.fIndex);
	if (!variable)
		return false;
	const LanguageValue& array = variable->GetCell();
	const uBYTE* storage = ElementStorage(array, position);
	if (!storage)
		return false;
	const size_t at = size_t(position);
	switch (array.fKind) {
		case lkLongArray:
			target.fKind = lkLongInteger;
			target.fLong = CellGet<int32_t>(storage, at * 4);
			return true;
		case lkRealArray:
			target.fKind = lkReal;
			target.fReal = CellGet<double>(storage, at * 8);
			return true;
		case lkIntegerArray:
			target.fKind = lkLongInteger;
			target.fLong = CellGet<int16_t>(storage, at * 2);
			return true;
		case lkBooleanArray:
			target.fKind = lkBoolean;
			target.fBoolean = ((storage[at / 8] >> (at % 8)) & 1) != 0;
			return true;
		default:
			return false;
	}
}

bool CompiledRun::ReadNumberElement(const CompiledOperation& inOperation)
{
	return NumberElementInto(inOperation, fNumbers[inOperation.fTarget]);
}

[[gnu::always_inline]] inline bool CompiledRun::ReadRealElement(const CompiledOperation& inOperation, double& ioRegister)
{
	// The index as ElementPosition reads a real.
	const int32_t position = RoundToLong(ioRegister);
	if (position < 0)
		return false;
	const VQzVariable* variable = Bind(inOperation.fOperand.fIndex);
	if (!variable)
		return false;
	const LanguageValue& array = variable->GetCell();
	const uBYTE* storage = ElementStorage(array, position);
	if (!storage)
		return false;
	const size_t at = size_t(position);
	switch (array.fKind) {
		case lkRealArray: ioRegister = CellGet<double>(storage, at * 8); return true;
		case lkLongArray: ioRegister = double(CellGet<int32_t>(storage, at * 4)); return true;
		case lkIntegerArray: ioRegister = double(CellGet<int16_t>(storage, at * 2)); return true;
		default: return false;
	}
}

template <bool kPointed>
bool CompiledRun::StoreNumberElement(const CompiledLine& inLine, LanguageValue* ioPointed)
{
	int32_t position = -1;
	if (!WholeOfShape(inLine.fEnd, position)) {
		NumberValue index;
		if (!EvaluateNumbers(inLine.fEnd, index) || !ElementPosition(index, position))
			return false;
	} else if (position < 0) {
		return false;
	}
	VQzVariable* variable = kPointed ? nullptr : Bind(inLine.fSlot);
	if (!kPointed && !variable)
		return false;
	LanguageValue& array = kPointed ? *ioPointed : variable->GetRecord().fCell;
	const uBYTE kind = array.fKind;
	if (kind != lkLongArray && kind != lkRealArray && kind != lkIntegerArray && kind != lkBooleanArray)
		return false;
	if (!ElementStorage(array, position))
		return false;
	// A whole value into a long element: the long the reals' value rounds to (a real element
	// takes the reals' own, a negative zero included).
	NumberValue value;
	int32_t whole = 0;
	const bool isWhole = kind == lkLongArray && WholeOfShape(inLine.fValue, whole);
	// A lone element ("$a{$j}") read at once: in its own kind where the reals' road would give
	// it as a real, the same number once stored into a long, real or boolean element.
	if (isWhole) {
		value.fKind = lkReal;
		value.fReal = double(whole);
	} else if (!(inLine.fValue.fLoneElement && kind != lkIntegerArray && LoneElement(inLine.fValue, value)) && !EvaluateNumbers(inLine.fValue, value)) {
		return false;
	}
	if (kind == lkBooleanArray ? value.fKind != lkBoolean : value.fKind != lkReal && value.fKind != lkLongInteger)
		return false;
	// Read again after the value: the handle is the array's, whatever the value's path did.
	uBYTE* storage = reinterpret_cast<uBYTE*>(*GetArrayHandle(array));
	const size_t at = size_t(position);
	// A real into a long element rounds as the general conversion rounds it; a long into a real
	// element is exact.
	if (kind == lkLongArray) {
		CellSet<int32_t>(storage, at * 4, isWhole ? whole : value.fKind == lkLongInteger ? value.fLong : RoundToLong(value.fReal));
	} else if (kind == lkRealArray) {
		CellSet<double>(storage, at * 8, value.fKind == lkReal ? value.fReal : double(value.fLong));
	} else if (kind == lkBooleanArray) {
		uBYTE& byte = storage[at / 8];
		byte = value.fBoolean ? uBYTE(byte | (1u << (at % 8))) : uBYTE(byte & ~(1u << (at % 8)));
	} else {
		// Another number kind converts as the general element write converts it.
		LanguageValue cell;
		SetNumberCell(value, cell);
		if (const int32_t result = SetLanguageArrayElement(array, position, -1, cell, kSetElementConvert | kSetElementMove); result != kLvOK) {
			EnsureBound(); // (the run's loop tries the store before it binds the line)
			RaiseFrameError(result == kLvOutOfRange ? kErrorOutOfRange : kErrorWrongKind, fRun.fFrame);
		}
	}
	EndCalls();
	return true;
}

// StorePointedElement's, in the pointers' source.
template bool CompiledRun::StoreElementIn<true>(const CompiledLine&, LanguageValue*);

bool CompiledRun::ReadField(const CompiledOperation& inOperation)
{
	const CompiledField& field = fMethod.fFields[inOperation.fOperand.fIndex];
	LanguageValue& target = fRegisters[inOperation.fTarget];
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	FieldPath path;
	path.fCount = 0;
	// An error is the walk's to raise, at its offset: the line goes to it.
	if (FieldAccessSlot().Get().ReadField(fContext, field.fTable, field.fField, path, target).IsError()) {
		ClearLanguageValue(target);
		return false;
	}
	target.fMode = 0;
	return true;
}

namespace {

// A path step's JSON value into its register as the walk's SetFromJSON sets it; false for what
// the walk reads otherwise (a member function, an object that reads itself) and, at the path's
// end, for what is no number, boolean, text, object, collection or nothing (the operations move
// only those on).
bool SetPathValue(const VJSONValue& inValue, LanguageValue& ioTarget, VDBLanguageContext* inContext, bool inPathEnd)
{
	if (const VJSONObject* inner = inValue.GetObject(); inner && inner->GetImplementation())
		return false;
	if (inPathEnd && !(inValue.IsUndefined() || inValue.IsNull() || inValue.IsString() || inValue.IsNumber() || inValue.IsBool() || inValue.IsObject() || inValue.IsArray()))
		return false;
	if (ioTarget.fKind != lkUndefined)
		ClearLanguageValue(ioTarget);
	ioTarget.fMode = 0;
	if (inValue.IsUndefined())
		return true;
	bool owned = false;
	if (SetLanguageValueFromJSON(inValue, ioTarget, inContext->GetCodeModeFlags(), &owned) != 0)
		ClearLanguageValue(ioTarget);
	ioTarget.fMode = 0;
	return true;
}

} // namespace

namespace {

// A character index that is no long integer read as LanguageValueToLong reads it: false for
// what is no number.
[[gnu::noinline]] bool CharacterPosition(const LanguageValue& inIndex, int32_t& outPosition)
{
	if (inIndex.fKind == lkReal) {
		outPosition = RoundToLong(CellGet<double>(&inIndex, kValueOffset));
		return true;
	}
	return IsNumericValueKind(inIndex.fKind) && LanguageValueToLong(inIndex, &outPosition, false);
}

} // namespace

bool CompiledRun::ReadCharacter(const CompiledOperation& inOperation)
{
	const VQzVariable* variable = Bind(inOperation.fOperand.fIndex);
	if (!variable || variable->GetCell().fKind != lkUnicodeText)
		return false;
	// Both registers found before the buffer's count is taken (an atomic step the compiler
	// reads nothing across).
	LanguageValue* const registers = fRegisters.data();
	const LanguageValue& index = registers[inOperation.fMember];
	LanguageValue& target = registers[inOperation.fTarget];
	int32_t position;
	if (index.fKind == lkLongInteger)
		position = CellGet<int32_t>(&index, kValueOffset);
	else if (index.fKind == lkReal)
		position = RoundToLong(CellGet<double>(&index, kValueOffset));
	else if (!CharacterPosition(index, position))
		return false;
	// GetTextCharacter's Unicode road inline: a place out of the text is the walk's to report.
	const uBYTE* const record = CellBytes(variable->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(record);
	if (!units || position < 1 || position > VInlineString::GetLength(record))
		return false;
	const UniChar* const buffer = VString::RetainUnitBuffer(units[size_t(position) - 1]);
	if (!buffer) [[unlikely]]
		throw std::bad_alloc();
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	target.fKind = lkUnicodeText;
	target.fMode = 0;
	VInlineString::InitWithBuffer(CellBytes(target) + kInlineStringOffset, buffer, 1);
	return true;
}

const UniChar* CompiledRun::UnitOfText(uint16_t inSlot, int64_t inPosition)
{
	const VQzVariable* const text = Bind(inSlot);
	if (!text || text->GetCell().fKind != lkUnicodeText)
		return nullptr;
	const uBYTE* const record = CellBytes(text->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(record);
	if (!units || inPosition < 1 || inPosition > VInlineString::GetLength(record))
		return nullptr;
	return units + (inPosition - 1);
}

bool CompiledRun::UnitOfCharacterRead(const CompiledOperation& inIndex, const CompiledOperation& inRead, std::u16string_view& outUnit)
{
	// The index as its load would put it in the read's register.
	const LanguageValue* index;
	const CompiledOperand& operand = inIndex.fOperand;
	if (operand.fSource == CompiledSource::kVariable) {
		const VQzVariable* const variable = Bind(operand.fIndex);
		if (!variable)
			return false;
		index = &variable->GetCell();
	} else if (operand.fSource == CompiledSource::kParameter) {
		if (!(index = ParameterCell(operand.fIndex)))
			return false;
	} else {
		index = &fMethod.GetConstant(operand.fIndex).fValue;
	}
	int32_t position;
	if (index->fKind == lkLongInteger)
		position = CellGet<int32_t>(index, kValueOffset);
	else if (index->fKind == lkReal)
		position = RoundToLong(CellGet<double>(index, kValueOffset));
	else
		return false;
	const UniChar* const unit = UnitOfText(inRead.fOperand.fIndex, position);
	if (!unit)
		return false;
	outUnit = std::u16string_view(unit, 1);
	return true;
}

VariableRecord* CompiledRun::TextOverTextRecord(uint16_t inSlot)
{
	VQzVariable* const variable = Bind(inSlot);
	if (!variable)
		return nullptr;
	VariableRecord& record = variable->GetRecord();
	if (record.fCell.fKind != lkUnicodeText || record.IsDeclared() || !fTables[fSlotScopes[inSlot]]->IsUnicodeMode())
		return nullptr;
	return &record;
}

namespace {

// One unit written as a variable's whole text into inBuffer (its own, of room for it): a fresh
// tag, the record holding another text; what Assign does then: counted, forced.
[[gnu::always_inline]] inline void StoreOneUnit(VariableRecord& ioRecord, uBYTE* ioBytes, UniChar* ioBuffer, UniChar inUnit)
{
	ioBuffer[0] = inUnit;
	ioBuffer[1] = 0;
	VInlineString::InitWithBuffer(ioBytes, ioBuffer, 1);
	++ioRecord.fCounter;
	ioRecord.fCell.fMode = 0;
}

} // namespace

// The usual line first, with no frame of saved registers: "$c:=$t[[$i]]", $i a bound variable
// holding a whole number, $t a bound text, $c a bound undeclared text whose buffer is its own;
// AssignCharacterOtherwise for the rest, from the start (nothing is changed before the store).
bool CompiledRun::AssignCharacter(const CompiledLine& inLine)
{
	// The generations looked at once for the line's three slots (an atomic load each time
	// otherwise); nothing below calls, and every decline is a jump to the other road.
	const CompiledOperation* const operations = inLine.fValue.fOperations.data();
	if (inLine.fValue.fOperations.size() != 2 || VQzVariables::GetLastGeneration() != fGenerationsAt)
		return AssignCharacterOtherwise(inLine);
	VQzVariable* const* const cells = fSlotCells;
	const CompiledOperand& from = operations[0].fOperand;
	const LanguageValue* at;
	if (from.fSource == CompiledSource::kVariable) {
		const VQzVariable* const variable = cells[from.fIndex];
		if (!variable)
			return AssignCharacterOtherwise(inLine);
		at = &variable->GetCell();
	} else if (from.fSource == CompiledSource::kConstant) {
		const CompiledConstant& constant = fMethod.GetConstant(from.fIndex);
		if (constant.IsText())
			return AssignCharacterOtherwise(inLine);
		at = &constant.fValue;
	} else {
		return AssignCharacterOtherwise(inLine);
	}
	const VQzVariable* const source = cells[operations[1].fOperand.fIndex];
	if (!source || source->GetCell().fKind != lkUnicodeText)
		return AssignCharacterOtherwise(inLine);
	const uBYTE* const text = CellBytes(source->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(text);
	const int32_t length = VInlineString::GetLength(text);
	// A place within the text: a whole real (any other, NaN included, is the other road's) or
	// a long.
	const LanguageValue& index = *at;
	int32_t position;
	if (index.fKind == lkReal) {
		const double real = CellGet<double>(&index, kValueOffset);
		if (!(real >= 1.0 && real <= double(length)))
			return AssignCharacterOtherwise(inLine);
		position = int32_t(real);
		if (double(position) != real)
			return AssignCharacterOtherwise(inLine);
	} else if (index.fKind == lkLongInteger) {
		position = CellGet<int32_t>(&index, kValueOffset);
		if (position < 1 || position > length)
			return AssignCharacterOtherwise(inLine);
	} else {
		return AssignCharacterOtherwise(inLine);
	}
	if (!units)
		return AssignCharacterOtherwise(inLine);
	VQzVariable* const target = cells[inLine.fSlot];
	if (!target)
		return AssignCharacterOtherwise(inLine);
	VariableRecord& record = target->GetRecord();
	uBYTE* const bytes = CellBytes(record.fCell) + kInlineStringOffset;
	UniChar* const buffer = const_cast<UniChar*>(VInlineString::GetBuffer(bytes));
	if (record.fCell.fKind != lkUnicodeText || record.IsDeclared() || !buffer || VString::GetBufferRefCount(buffer) != 1 || VString::GetBufferCapacity(buffer) < 1 || !fTables[fSlotScopes[inLine.fSlot]]->IsUnicodeMode())
		return AssignCharacterOtherwise(inLine);
	// The record's fresh tag drawn from this thread's block with no call (the other road draws
	// a block when none is left: nothing is changed before).
	const UniChar unit = units[size_t(position) - 1];
	if (!VInlineString::InitWithBufferInBlock(bytes, buffer, 1))
		return AssignCharacterOtherwise(inLine);
	buffer[0] = unit;
	buffer[1] = 0;
	// What Assign does then: counted, forced.
	++record.fCounter;
	record.fCell.fMode = 0;
	fBindPending = true;
	return true;
}

bool CompiledRun::AssignCharacterOtherwise(const CompiledLine& inLine)
{
	const CompiledOperation* const operations = inLine.fValue.fOperations.data();
	const size_t count = inLine.fValue.fOperations.size();
	const LanguageValue* const index = View(operations[0].fOperand);
	if (!index)
		return false;
	int64_t position;
	if (index->fKind == lkLongInteger) {
		position = CellGet<int32_t>(index, kValueOffset);
	} else if (index->fKind == lkReal) {
		const double real = CellGet<double>(index, kValueOffset);
		if (count == 2) {
			position = RoundToLong(real);
		} else {
			// Whole constants added to a whole real give the whole the walk rounds; any other
			// real is the usual road's.
			if (!(real > -2147483647.0 && real < 2147483647.0) || double(int32_t(real)) != real)
				return false;
			position = int32_t(real);
		}
	} else {
		return false;
	}
	for (size_t i = 1; i + 1 < count; ++i) {
		const CompiledConstant& constant = fMethod.GetConstant(operations[i].fOperand.fIndex);
		const int32_t by = constant.fKind == lkLongInteger ? constant.fLong : constant.fNearest;
		position = operations[i].fOperator == OpPlus ? position + by : position - by;
		if (position <= -2147483647 || position >= 2147483647)
			return false;
	}
	const UniChar* const read = UnitOfText(operations[count - 1].fOperand.fIndex, position);
	if (!read)
		return false;
	const UniChar unit = *read;
	VariableRecord* const target = TextOverTextRecord(inLine.fSlot);
	if (!target)
		return false;
	VariableRecord& record = *target;
	uBYTE* const bytes = CellBytes(record.fCell) + kInlineStringOffset;
	UniChar* buffer = const_cast<UniChar*>(VInlineString::GetBuffer(bytes));
	if (!buffer || VString::GetBufferRefCount(buffer) != 1 || VString::GetBufferCapacity(buffer) < 1) {
		// A buffer of the variable's own from then on: the text it held let go (a one-unit
		// text's buffer is shared by every text of that unit).
		buffer = fOuter->fTextSpares.Take(1);
		if (!buffer)
			buffer = VInlineString::NewBuffer(1);
		if (!buffer) [[unlikely]]
			throw std::bad_alloc();
		fOuter->fTextSpares.KeepOrRelease(bytes);
	}
	StoreOneUnit(record, bytes, buffer, unit);
	fBindPending = true;
	return true;
}

namespace {

// The place "[number]" designates in a collection as the walk reads a real index (a whole
// number in range without a call); false for none.
[[gnu::always_inline]] inline bool CollectionPlace(double inNumber, int32_t& outAt)
{
	int32_t at = int32_t(inNumber >= 0 && inNumber <= 2147483647.0 ? inNumber : -1.0);
	if (double(at) != inNumber) {
		int32_t rounded = -1;
		if (!ObjectNotationIndex(inNumber, rounded))
			return false;
		at = rounded;
	}
	outAt = at;
	return at >= 0;
}

} // namespace

bool CompiledRun::AssignElement(const CompiledLine& inLine)
{
	const CompiledOperation* const operations = inLine.fValue.fOperations.data();
	const size_t count = inLine.fValue.fOperations.size();
	// The index as the operations would leave it in its register.
	const LanguageValue* const index = View(operations[0].fOperand);
	double number;
	if (index->fKind == lkReal) {
		number = CellGet<double>(index, kValueOffset);
		for (size_t i = 1; i + 1 < count; ++i)
			CombineReals(number, fMethod.GetConstant(operations[i].fOperand.fIndex).fReal, operations[i], fMethod);
	} else if (index->fKind == lkLongInteger && count == 2) {
		number = CellGet<int32_t>(index, kValueOffset);
	} else {
		return false;
	}
	int32_t at;
	if (!CollectionPlace(number, at))
		return false;
	const VQzVariable* const source = Bind(operations[count - 1].fOperand.fIndex);
	if (!source || source->GetCell().fKind != lkCollection)
		return false;
	const auto* const collection = static_cast<const VJSONArray*>(GetCellReference(source->GetCell()));
	if (!collection)
		return false;
	const VJSONValue* const values = collection->GetValues().data();
	const size_t bytes = size_t(reinterpret_cast<const char*>(std::to_address(collection->GetValues().end())) - reinterpret_cast<const char*>(values));
	if (size_t(at) * sizeof(VJSONValue) >= bytes)
		return false;
	const VJSONValue& element = values[at];
	if (element.GetType() == JSON_string) {
		// StoreLocal's text over a text, the element's buffer shared.
		VariableRecord* const target = TextOverTextRecord(inLine.fSlot);
		if (!target)
			return false;
		const UniChar* const buffer = element.GetStringBuffer();
		uBYTE old[VInlineString::kSize];
		std::memcpy(old, CellBytes(target->fCell) + kInlineStringOffset, sizeof(old));
		VString::RetainBuffer(buffer);
		StoreTextHead(target->fCell, buffer ? sLONG(element.GetStringView().size()) : 0, buffer, uLONG(VString::GetBufferCapacity(buffer)) & 0x7FFFFFFF, VInlineString::NextTag());
		++target->fCounter;
		fOuter->fTextSpares.KeepOrRelease(old);
	} else if (element.GetType() == JSON_number) {
		// StoreLocal's real over a real.
		VQzVariable* const variable = Bind(inLine.fSlot);
		if (!variable || variable->GetCell().fKind != lkReal)
			return false;
		VariableRecord& record = variable->GetRecord();
		++record.fCounter;
		CellSet<double>(&record.fCell, kValueOffset, element.GetNumber());
		record.fCell.fMode = 0;
	} else {
		return false;
	}
	fBindPending = true;
	return true;
}

bool CompiledRun::ReadIndex(const CompiledOperation& inOperation)
{
	// The usual base, a variable, first: its road taken without PathBase's tests.
	const LanguageValue* base;
	if (inOperation.fOperand.fSource == CompiledSource::kVariable) [[likely]] {
		const VQzVariable* const variable = Bind(inOperation.fOperand.fIndex);
		if (!variable)
			return false;
		base = &variable->GetCell();
	} else if (base = PathBase(inOperation.fOperand); !base) {
		return false;
	}
	LanguageValue* const registers = fRegisters.data();
	LanguageValue& index = registers[inOperation.fMember];
	if (base->fKind == lkCollection) {
		auto* collection = static_cast<VJSONArray*>(GetCellReference(*base));
		// The index's number read as LanguageValueToReal reads it (a real or a long integer in
		// line, a whole real in range without a call).
		int32_t at;
		if (index.fKind == lkReal) {
			if (!CollectionPlace(CellGet<double>(&index, kValueOffset), at))
				return false;
		} else if (index.fKind == lkLongInteger) {
			at = CellGet<int32_t>(&index, kValueOffset);
		} else if (double number = 0; !IsNumericValueKind(index.fKind) || !LanguageValueToReal(index, &number, false) || !ObjectNotationIndex(number, at)) {
			return false;
		}
		if (!collection || at < 0)
			return false;
		// The place checked in bytes (the count would take a division).
		const VJSONValue* const values = collection->GetValues().data();
		const size_t bytes = size_t(reinterpret_cast<const char*>(std::to_address(collection->GetValues().end())) - reinterpret_cast<const char*>(values));
		if (size_t(at) * sizeof(VJSONValue) >= bytes)
			return false;
		const VJSONValue* const element = values + at;
		LanguageValue& target = registers[inOperation.fTarget];
		if (element->GetType() == JSON_string && target.fKind == lkUndefined) {
			// A text into an empty register, in line: it shares the element's buffer.
			const UniChar* const buffer = element->GetStringBuffer();
			VString::RetainBuffer(buffer);
			StoreTextHead(target, buffer ? sLONG(element->GetStringView().size()) : 0, buffer, uLONG(VString::GetBufferCapacity(buffer)) & 0x7FFFFFFF, VInlineString::NextTag());
			CellSet<uint32_t>(&target, kLentConstantOffset, 0); // no lent constant
			return true;
		}
		return ReadElementOtherwise(*collection, *element, inOperation);
	}
	if (base->fKind != lkObject || !IsTextKind(index.fKind))
		return false;
	auto* object = static_cast<VJSONObject*>(GetCellReference(*base));
	if (object && ReadNumberByKey(*object, index, fRegisters[inOperation.fTarget]))
		return true;
	return object && ReadPropertyByKey(*object, index, inOperation);
}

bool CompiledRun::ReadElementOtherwise(VJSONArray& inCollection, const VJSONValue& inElement, const CompiledOperation& inOperation)
{
	if (ReadPlainWhereItIs(inElement, fRegisters[inOperation.fTarget]))
		return true;
	VRefPtr<VJSONArray> hold(&inCollection); // the register may be the base
	const VJSONValue copy = inElement;
	return SetPathValue(copy, fRegisters[inOperation.fTarget], fContext, inOperation.fPathEnd);
}

bool CompiledRun::ReadPropertyByKey(VJSONObject& inObject, const LanguageValue& inKey, const CompiledOperation& inOperation)
{
	VString name;
	if (inObject.GetImplementation() || !LanguageValueToString(inKey, name))
		return false;
	VRefPtr<VJSONObject> hold(&inObject);
	const VJSONValue property = inObject.GetProperty(name);
	return SetPathValue(property, fRegisters[inOperation.fTarget], fContext, inOperation.fPathEnd);
}

bool CompiledRun::ReadMember(const CompiledOperation& inOperation)
{
	const LanguageValue* base = PathBase(inOperation.fOperand);
	if (!base)
		return false;
	if (base->fKind == lkCollection) {
		// ".length" of a collection; its member functions are the walk's.
		auto* collection = static_cast<VJSONArray*>(GetCellReference(*base));
		if (!collection || fMethod.fMemberNames[inOperation.fMember].View() != u"length")
			return false;
		const int32_t count = int32_t(collection->GetCount());
		LanguageValue& target = fRegisters[inOperation.fTarget];
		if (target.fKind != lkUndefined)
			ClearLanguageValue(target);
		SetLongValue(target, count);
		target.fMode = 0;
		return true;
	}
	if (base->fKind != lkObject)
		return false;
	auto* object = static_cast<VJSONObject*>(GetCellReference(*base));
	if (!object || object->GetImplementation())
		return false;
	// The property read where it is: the base holds the object. A target register that is the
	// base is let go only once the value is read (a reference to it taken).
	LanguageValue& target = fRegisters[inOperation.fTarget];
	const sLONG at = FindProperty(*object, inOperation.fMember);
	const VJSONValue& property = at < 0 ? VJSONValue::sUndefined : object->GetValueAt(at);
	if (ReadPlainWhereItIs(property, target))
		return true;
	VRefPtr<VJSONObject> hold(&target == base ? object : nullptr);
	return SetPathValue(property, target, fContext, inOperation.fPathEnd);
}

bool CompiledRun::ReadBooleanMember(const CompiledOperation& inOperation, NumberValue& outValue)
{
	const LanguageValue* base = PathBase(inOperation.fOperand);
	if (!base || base->fKind != lkObject)
		return false;
	const auto* object = static_cast<const VJSONObject*>(GetCellReference(*base));
	if (!object || object->GetImplementation())
		return false;
	const sLONG at = FindProperty(*object, inOperation.fMember);
	if (at < 0 || !object->GetValueAt(at).IsBool())
		return false;
	outValue.fKind = lkBoolean;
	outValue.fBoolean = object->GetValueAt(at).GetBool();
	return true;
}

sLONG CompiledRun::FindPropertyElsewhere(const VJSONObject& inObject, uint16_t inName)
{
	const sLONG at = inObject.FindPropertyIndex(fMethod.fMemberNames[inName]);
	if (at >= 0) {
		CompiledRunScratch::KeptMember& kept = fScratch->fMembers[inName];
		kept.fPlace = uint32_t(at);
		// Objects of other layouts made alike hold the same buffer: shared once.
		const VString& found = inObject.GetNameAt(VIndex(at));
		if (found.View().data() != kept.fFoundUnits) {
			const UniChar* units = found.RetainBuffer();
			VString::ReleaseBuffer(kept.fFoundUnits);
			kept.fFoundUnits = units;
		}
	}
	return at;
}

bool CompiledRun::ReadNumberMember(const CompiledOperation& inOperation)
{
	// A register on this path holds a number, never an object: a longer path is the cells'.
	if (inOperation.fOperand.fSource == CompiledSource::kRegister)
		return false;
	const LanguageValue* base = PathBase(inOperation.fOperand);
	if (!base)
		return false;
	NumberValue& target = fNumbers[inOperation.fTarget];
	if (base->fKind == lkCollection) {
		const auto* collection = static_cast<const VJSONArray*>(GetCellReference(*base));
		if (!collection || fMethod.fMemberNames[inOperation.fMember].View() != u"length")
			return false;
		target.fKind = lkLongInteger;
		target.fLong = int32_t(collection->GetCount());
		return true;
	}
	if (base->fKind != lkObject)
		return false;
	const auto* object = static_cast<const VJSONObject*>(GetCellReference(*base));
	if (!object || object->GetImplementation())
		return false;
	const sLONG at = FindProperty(*object, inOperation.fMember);
	if (at < 0)
		return false;
	const VJSONValue& property = object->GetValueAt(at);
	if (property.IsNumber()) {
		target.fKind = lkReal;
		target.fReal = property.GetNumber();
		return true;
	}
	if (property.IsBool()) {
		target.fKind = lkBoolean;
		target.fBoolean = property.GetBool();
		return true;
	}
	return false;
}

const LanguageValue* CompiledRun::TakeTextConstant(uint16_t inIndex)
{
	const CompiledConstant& constant = fMethod.GetConstant(inIndex);
	LanguageValue& text = fTexts[inIndex];
	const VString& shared = fInterpreted.GetTokenStrings().GetString(constant.fPascal.data());
	if (shared.IsEmpty() && constant.fPascal[0] != 0)
		return nullptr;
	text.fMode = 0;
	SetLanguageValueFromString(shared, text);
	CellSet<uint32_t>(&text, kTextReserveOffset, 0);
	fScratch->fTextsContext = &fInterpreted;
	return &text;
}

bool CompiledRun::LendTextConstant(LanguageValue& outTarget, const LanguageValue& inText, uint16_t inIndex)
{
	if (!LoadOperand(outTarget, inText))
		return false;
	CellSet<uint32_t>(&outTarget, kLentConstantOffset, uint32_t(inIndex) + 1);
	return true;
}

bool CompiledRun::LoadOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand)
{
	if (inOperand.fKind != lkUnicodeText)
		return CopyOperand(outAccumulated, inOperand);
	// A text shares its buffer.
	outAccumulated.fKind = lkUnicodeText;
	outAccumulated.fMode = 0;
	VInlineString::InitCopy(CellBytes(outAccumulated) + kInlineStringOffset, CellBytes(inOperand) + kInlineStringOffset);
	return true;
}

// Two booleans, or two dates, under an operator their rows take (what the general operator
// gives, without its copies); false, nothing done, for the rest.
[[gnu::noinline]] static bool CombineBooleansOrDates(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator)
{
	if (ioAccumulated.fKind == lkBoolean) {
		const bool a = ioAccumulated.fPayload[0] != 0;
		const bool b = inOperand.fPayload[0] != 0;
		switch (inOperator) {
			case OpEqual: operators::SetBoolean(ioAccumulated, a == b); return true;
			case OpNotEqual: operators::SetBoolean(ioAccumulated, a != b); return true;
			case OpAnd: operators::SetBoolean(ioAccumulated, a && b); return true;
			case OpOr: operators::SetBoolean(ioAccumulated, a || b); return true;
			default: return false;
		}
	}
	// Their difference in days, or their order by year, month and day.
	const int16_t leftDay = CellGet<int16_t>(&ioAccumulated, kDateDayOffset), leftMonth = CellGet<int16_t>(&ioAccumulated, kDateMonthOffset), leftYear = CellGet<int16_t>(&ioAccumulated, kDateYearOffset);
	const int16_t rightDay = CellGet<int16_t>(&inOperand, kDateDayOffset), rightMonth = CellGet<int16_t>(&inOperand, kDateMonthOffset), rightYear = CellGet<int16_t>(&inOperand, kDateYearOffset);
	if (inOperator == OpMinus) {
		operators::SetReal(ioAccumulated, double(DaysSince1904(leftDay, leftMonth, leftYear)) - double(DaysSince1904(rightDay, rightMonth, rightYear)));
		return true;
	}
	if (!operators::IsComparisonOperator(inOperator))
		return false;
	auto key = [](int16_t inDay, int16_t inMonth, int16_t inYear) { return (int64_t(inYear) * 65536 + inMonth) * 65536 + inDay; };
	operators::SetBoolean(ioAccumulated, operators::CompareOrdered(key(leftDay, leftMonth, leftYear), key(rightDay, rightMonth, rightYear), inOperator));
	return true;
}

// The token walk's combination of an operand into the value so far, past a first operand.
bool CompiledRun::CombineOperand(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	uBYTE left = ioAccumulated.fKind;
	uBYTE right = inOperand.fKind;
	if ((left == lkReal || left == lkLongInteger) && (right == lkReal || right == lkLongInteger) && !(left == lkLongInteger && right == lkLongInteger)) {
		double a = left == lkReal ? CellGet<double>(&ioAccumulated, kValueOffset) : double(CellGet<int32_t>(&ioAccumulated, kValueOffset));
		double b = right == lkReal ? CellGet<double>(&inOperand, kValueOffset) : double(CellGet<int32_t>(&inOperand, kValueOffset));
		if (inMinus)
			b = right == lkReal ? -b : double(int32_t(0u - uint32_t(CellGet<int32_t>(&inOperand, kValueOffset))));
		if (operators::CombineReals(a, b, inOperator)) {
			operators::SetReal(ioAccumulated, a);
			return true;
		}
		if (operators::IsComparisonOperator(inOperator)) {
			operators::SetBoolean(ioAccumulated, operators::CompareReals(a, b, inOperator, Precision()));
			return true;
		}
	} else if (left == lkLongInteger && right == lkLongInteger) {
		int32_t a = CellGet<int32_t>(&ioAccumulated, kValueOffset);
		int32_t b = CellGet<int32_t>(&inOperand, kValueOffset);
		if (inMinus)
			b = int32_t(0u - uint32_t(b));
		if (operators::CombineLongs(a, b, inOperator)) {
			operators::SetLong(ioAccumulated, a);
			return true;
		}
		if (operators::IsComparisonOperator(inOperator)) {
			operators::SetBoolean(ioAccumulated, operators::CompareOrdered(a, b, inOperator));
			return true;
		}
	} else if (left == lkUnicodeText && right == lkUnicodeText && inOperator == OpPlus && !inMinus) {
		if (fAppendTarget && VInlineString::AppendPastSharer(CellBytes(ioAccumulated) + kInlineStringOffset, CellBytes(*fAppendTarget) + kInlineStringOffset, VInlineString::View(CellBytes(inOperand) + kInlineStringOffset)))
			return true;
		// The value so far is this run's own: extended in place when its buffer is not shared.
		if (VInlineString::AppendInPlace(CellBytes(ioAccumulated) + kInlineStringOffset, VInlineString::View(CellBytes(inOperand) + kInlineStringOffset)))
			return true;
		return AppendToSharedText(ioAccumulated, inOperand);
	} else if (left == lkUnicodeText && right == lkUnicodeText && !inMinus && operators::IsComparisonOperator(inOperator)) {
		return CompareTexts(ioAccumulated, inOperand, inOperator);
	} else if (left == right && (left == lkBoolean || left == lkDate) && !inMinus && CombineBooleansOrDates(ioAccumulated, inOperand, inOperator)) {
		return true;
	}
	return CombineGenerally(ioAccumulated, inOperand, inOperator, inMinus);
}

bool CompiledRun::LoadReference(const CompiledOperation& inOperation, LanguageValue& outTarget)
{
	if (inOperation.fCode != CompiledOpCode::kLoad)
		return false;
	const LanguageValue* cell = nullptr;
	switch (inOperation.fOperand.fSource) {
		case CompiledSource::kRegister: cell = &fRegisters[inOperation.fOperand.fIndex]; break;
		case CompiledSource::kVariable:
			if (const VQzVariable* variable = Bind(inOperation.fOperand.fIndex))
				cell = &variable->GetCell();
			break;
		case CompiledSource::kParameter: cell = ParameterCell(inOperation.fOperand.fIndex); break;
		case CompiledSource::kCallResult: cell = &fCallResults[inOperation.fOperand.fIndex]; break;
		case CompiledSource::kConstant: break;
	}
	if (!cell || (cell->fKind != lkObject && cell->fKind != lkCollection && cell->fKind != lkPointer) || &outTarget == cell)
		return false;
	outTarget.fKind = lkUndefined;
	if (!AssignLanguageValue(*cell, outTarget)) {
		ClearLanguageValue(outTarget);
		return false;
	}
	outTarget.fMode = 0;
	return true;
}

bool CompiledRun::TakeMovedResult(const CompiledOperation& inLoad)
{
	LanguageValue& target = fRegisters[inLoad.fTarget];
	if (MoveCallResult(inLoad.fOperand.fIndex, target))
		return true;
	// A kind the load reads otherwise: read as the evaluation reads it.
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	const LanguageValue* operand = View(inLoad.fOperand);
	if (operand ? Combine(target, *operand, inLoad.fOperator, inLoad.fMinus) : LoadReference(inLoad, target))
		return true;
	ClearRegisters();
	return false;
}

bool CompiledRun::TakeMemberArgument(const CompiledOperation& inLoad)
{
	LanguageValue& result = fCallResults[inLoad.fOperand.fIndex];
	LanguageValue& target = fRegisters[inLoad.fTarget];
	if (target.fKind != lkUndefined)
		ClearLanguageValue(target);
	if (result.fKind == lkObject || result.fKind == lkCollection) {
		CopyCellBytes(target, result);
		target.fMode = 0;
		result.fKind = lkUndefined; // its mode stays, for a put back
		return true;
	}
	const LanguageValue* operand = View(inLoad.fOperand);
	return operand ? Combine(target, *operand, inLoad.fOperator, inLoad.fMinus) : LoadReference(inLoad, target);
}

// The cold ends of Combine, apart so that its own paths stay light.
bool CompiledRun::CopyOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand)
{
	outAccumulated.fKind = lkUndefined;
	if (!AssignLanguageValue(inOperand, outAccumulated)) {
		ClearLanguageValue(outAccumulated);
		return false;
	}
	outAccumulated.fMode = 0;
	return true;
}

bool CompiledRun::AppendToSharedText(LanguageValue& ioAccumulated, const LanguageValue& inOperand)
{
	const std::u16string_view right = VInlineString::View(CellBytes(inOperand) + kInlineStringOffset);
	const JoinPiece piece{ right.data(), right.size() };
	return JoinInNewBuffer(ioAccumulated, &piece, 1);
}

// The units of a piece of a join: the short ones (most of them) by a few moves, without a call.
[[gnu::always_inline]] inline void CopyUnits(UniChar* outTo, const UniChar* inFrom, size_t inCount)
{
	if (inCount > 8) {
		std::memcpy(outTo, inFrom, inCount * sizeof(UniChar));
	} else if (inCount >= 4) {
		// Two moves of four units, overlapping as much as the count asks.
		std::memcpy(outTo, inFrom, 8);
		std::memcpy(outTo + inCount - 4, inFrom + inCount - 4, 8);
	} else if (inCount >= 2) {
		std::memcpy(outTo, inFrom, 4);
		std::memcpy(outTo + inCount - 2, inFrom + inCount - 2, 4);
	} else if (inCount == 1) {
		*outTo = *inFrom;
	}
}

bool CompiledRun::MoveJoined(uBYTE* ioRecord, size_t inLength, const JoinPiece* inPieces, size_t inCount, VIndex inRoom)
{
	// Every holder of the buffer must be known, to follow it where it moves: this register
	// alone, or with the line's append target (the variable the line stores into, whose own
	// text, shorter, stays as it is); and no piece may be read from it.
	UniChar* const buffer = const_cast<UniChar*>(VInlineString::GetBuffer(ioRecord));
	const sLONG count = VString::GetBufferRefCount(buffer);
	// The variable's cell: its record is the run's to write, as EndAppendTarget does.
	uBYTE* const sharer = fAppendTarget ? CellBytes(*const_cast<LanguageValue*>(fAppendTarget)) + kInlineStringOffset : nullptr;
	if (count != 1 && !(count == 2 && sharer && VInlineString::GetBuffer(sharer) == buffer && size_t(VInlineString::GetLength(sharer)) <= inLength))
		return false;
	const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
	const uintptr_t end = reinterpret_cast<uintptr_t>(buffer + VString::GetBufferCapacity(buffer) + 1);
	for (size_t i = 0; i < inCount; ++i) {
		const uintptr_t from = reinterpret_cast<uintptr_t>(inPieces[i].fUnits);
		if (inPieces[i].fCount > 0 && from < end && from + inPieces[i].fCount * sizeof(UniChar) > start)
			return false;
	}
	UniChar* const moved = VString::MoveBuffer(buffer, VIndex(inLength), inRoom);
	if (!moved)
		return false;
	UniChar* at = moved + inLength;
	for (size_t i = 0; i < inCount; ++i) {
		CopyUnits(at, inPieces[i].fUnits, inPieces[i].fCount);
		at += inPieces[i].fCount;
	}
	*at = 0;
	if (count == 2)
		VInlineString::Rebuffer(sharer, moved);
	// The reference moved with the buffer: the record takes it over.
	VInlineString::InitWithBuffer(ioRecord, moved, sLONG(at - moved));
	return true;
}

bool CompiledRun::JoinInNewBuffer(LanguageValue& ioAccumulated, const JoinPiece* inPieces, size_t inCount, bool inViewed)
{
	uBYTE* const record = CellBytes(ioAccumulated) + kInlineStringOffset;
	const std::u16string_view left = VInlineString::View(record);
	sLONG8 length = sLONG8(left.size());
	for (size_t i = 0; i < inCount; ++i)
		length += sLONG8(inPieces[i].fCount);
	// Nothing to append: the value so far stays what it is, buffer shared (a view takes a
	// reference of its own).
	if (length == sLONG8(left.size())) {
		if (inViewed) {
			VString::RetainBuffer(VInlineString::GetBuffer(record));
			CellSet<uLONG>(&ioAccumulated, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
		}
		return true;
	}
	// One buffer of the value's own takes every piece, each copied once, with half as much
	// room again as the joined length, so that the next pieces of the chain go in place. The
	// room follows the length, not the shared buffer's size: a text shared anew before each
	// append would otherwise grow its buffer by half on every line, whatever it holds.
	constexpr sLONG8 kLargest = std::numeric_limits<VIndex>::max() - 1;
	sLONG8 room = length + length / 2;
	if (room < 15)
		room = 15;
	if (!inViewed && left.size() >= kMovedTextUnits && length <= kLargest && MoveJoined(record, left.size(), inPieces, inCount, VIndex(std::min(room, kLargest))))
		return true;
	UniChar* const chars = length > kLargest ? nullptr : NewTextResultBuffer(VIndex(std::min(room, kLargest)), &fOuter->fTextSpares);
	if (!chars) {
		if (!inViewed)
			VInlineString::Release(record);
		ioAccumulated.fKind = lkUndefined;
		return false;
	}
	// An empty view may have no characters at all to copy from.
	UniChar* at = chars;
	CopyUnits(at, left.data(), left.size());
	at += left.size();
	for (size_t i = 0; i < inCount; ++i) {
		CopyUnits(at, inPieces[i].fUnits, inPieces[i].fCount);
		at += inPieces[i].fCount;
	}
	*at = 0;
	if (!inViewed)
		VInlineString::Release(record);
	VInlineString::InitWithBuffer(record, chars, sLONG(length));
	return true;
}

// A text the next operations add to, begun with a copy of inText in a buffer of its own, so
// that they append in place: with room for the units the compiler expects and half as much
// again, as JoinInNewBuffer makes room. A long text is shared as LoadOperand shares it.
bool CompiledRun::StartText(LanguageValue& outTarget, const LanguageValue& inText, size_t inUnits)
{
	const std::u16string_view text = VInlineString::View(CellBytes(inText) + kInlineStringOffset);
	constexpr size_t kLongest = 1024;
	const size_t units = std::max(inUnits, text.size());
	UniChar* const chars = text.size() > kLongest ? nullptr : NewTextResultBuffer(VIndex(std::max<size_t>(units + units / 2, 15)), &fOuter->fTextSpares);
	if (!chars)
		return LoadOperand(outTarget, inText);
	CopyUnits(chars, text.data(), text.size());
	chars[text.size()] = 0;
	outTarget.fKind = lkUnicodeText;
	outTarget.fMode = 0;
	VInlineString::InitWithBuffer(CellBytes(outTarget) + kInlineStringOffset, chars, sLONG(text.size()));
	return true;
}

const CompiledOperation* CompiledRun::JoinTexts(LanguageValue& ioAccumulated, const LanguageValue& inFirst, const CompiledOperation* inOperation, const CompiledOperation* inEnd, bool inViewed)
{
	// The pieces: this operand and the texts the next operations add to the same register.
	// Nothing runs between them, so each is read where it is.
	constexpr size_t kMostPieces = 16;
	JoinPiece pieces[kMostPieces]; // set only as they are found
	const std::u16string_view first = VInlineString::View(CellBytes(inFirst) + kInlineStringOffset);
	pieces[0] = { first.data(), first.size() };
	size_t count = 1;
	const uint16_t target = inOperation->fTarget;
	const CompiledOperation* last = inOperation;
	for (const CompiledOperation* next = inOperation + 1; last->fJoinsNext && next != inEnd && count < kMostPieces; ++next) {
		if (next->fOperand.fSource == CompiledSource::kRegister && next->fOperand.fIndex == target)
			break;
		const LanguageValue* operand = View(next->fOperand);
		if (!operand || operand->fKind != lkUnicodeText)
			break;
		const std::u16string_view piece = VInlineString::View(CellBytes(*operand) + kInlineStringOffset);
		pieces[count++] = { piece.data(), piece.size() };
		last = next;
	}
	return JoinInNewBuffer(ioAccumulated, pieces, count, inViewed) ? last : nullptr;
}

// Two cells of plain kinds (dates and times among numbers): the general operator on their
// bytes, with no copy to make or free.
bool CompiledRun::CombinePlainCells(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	LanguageValue right;
	std::memcpy(&right, &inOperand, kPlainBytes);
	right.fMode = 0;
	LanguageValue result{ lkUndefined, 0, {} };
	if (ApplyOperator(ioAccumulated, right, inOperator, result, inMinus, fContext) != 0) {
		ClearLanguageValue(result);
		return false;
	}
	if (IsPlainKind(result.fKind)) {
		std::memcpy(&ioAccumulated, &result, kPlainBytes);
		ioAccumulated.fMode = 0;
	} else {
		CopyLanguageValue(result, ioAccumulated);
	}
	return true;
}

bool CompiledRun::CombineGenerally(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	if (IsPlainKind(ioAccumulated.fKind) && IsPlainKind(inOperand.fKind))
		return CombinePlainCells(ioAccumulated, inOperand, inOperator, inMinus);
	if (ioAccumulated.fKind == lkUnicodeText && inOperand.fKind == lkUnicodeText && !inMinus && operators::IsComparisonOperator(inOperator))
		return CompareTexts(ioAccumulated, inOperand, inOperator);
	// Every other pair: the general operator on a copy of the operand (it may change it).
	LanguageValue right2{ lkUndefined, 0, {} };
	if (!AssignLanguageValue(inOperand, right2)) {
		ClearLanguageValue(right2);
		return false;
	}
	LanguageValue result{ lkUndefined, 0, {} };
	int16_t error = ApplyOperator(ioAccumulated, right2, inOperator, result, inMinus, fContext);
	ClearLanguageValue(right2);
	if (error != 0) {
		ClearLanguageValue(result);
		return false;
	}
	ClearLanguageValue(ioAccumulated);
	CopyLanguageValue(result, ioAccumulated);
	return true;
}

void SetNumberCell(const NumberValue& inValue, LanguageValue& outCell)
{
	outCell.fKind = inValue.fKind;
	outCell.fMode = 0;
	switch (inValue.fKind) {
		case lkReal: CellSet<double>(&outCell, kValueOffset, inValue.fReal); break;
		case lkLongInteger: CellSet<int32_t>(&outCell, kValueOffset, inValue.fLong); break;
		case lkBoolean: outCell.fPayload[0] = inValue.fBoolean ? 1 : 0; break;
		default: break;
	}
}

// A cell's number or boolean (or nothing); false for any other kind.
[[gnu::always_inline]] inline bool NumberOfCell(const LanguageValue& inCell, NumberValue& outValue)
{
	outValue.fKind = inCell.fKind;
	switch (inCell.fKind) {
		case lkReal: outValue.fReal = CellGet<double>(&inCell, kValueOffset); return true;
		case lkLongInteger: outValue.fLong = CellGet<int32_t>(&inCell, kValueOffset); return true;
		case lkBoolean: outValue.fBoolean = inCell.fPayload[0] != 0; return true;
		case lkUndefined: return true;
		default: return false;
	}
}

// A constant's number (false for one that is none) and a variable's (or nothing).
[[gnu::always_inline]] inline bool CompiledRun::NumberOfConstant(uint16_t inIndex, NumberValue& outValue)
{
	const CompiledConstant& constant = fMethod.GetConstant(inIndex);
	outValue.fKind = constant.fKind;
	outValue.fReal = constant.fReal;
	outValue.fLong = constant.fLong;
	return constant.fKind != lkUndefined;
}

[[gnu::always_inline]] inline bool CompiledRun::NumberOfVariable(uint16_t inIndex, NumberValue& outValue)
{
	VQzVariable* variable = Bind(inIndex);
	if (!variable) {
		outValue.fKind = lkUndefined;
		return true;
	}
	return NumberOfCell(variable->GetCell(), outValue);
}

[[gnu::always_inline]] inline bool CompiledRun::NumberOperand(const CompiledOperand& inOperand, NumberValue& outValue)
{
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			outValue = fNumbers[inOperand.fIndex];
			return true;
		case CompiledSource::kConstant: return NumberOfConstant(inOperand.fIndex, outValue);
		case CompiledSource::kVariable: return NumberOfVariable(inOperand.fIndex, outValue);
		case CompiledSource::kParameter: {
			const LanguageValue* cell = ParameterCell(inOperand.fIndex);
			if (!cell) {
				outValue.fKind = lkUndefined;
				return true;
			}
			return NumberOfCell(*cell, outValue);
		}
		case CompiledSource::kCallResult:
			return NumberOfCell(fCallResults[inOperand.fIndex], outValue);
	}
	return false;
}

// The operator on two numbers or booleans, as the general operator gives it; false for what
// it does not take.
[[gnu::always_inline]] inline bool CompiledRun::CombineNumbers(NumberValue& target, const NumberValue& operand, uBYTE inOperator, bool inMinus)
{
	const uBYTE op = inOperator;
	const bool minus = inMinus;
	// Numbers first, the usual operands (the kinds' tests are disjoint: the order is free), each
	// by one dispatch on the operator.
	bool answer = false;
	if (target.fKind == lkLongInteger && operand.fKind == lkLongInteger) {
		int32_t a = target.fLong;
		const int32_t b = minus ? int32_t(0u - uint32_t(operand.fLong)) : operand.fLong;
		double quotient = 0;
		switch (operators::OperateLongs(a, b, op, quotient, answer)) {
			case operators::Outcome::kLong: target.fLong = a; return true;
			case operators::Outcome::kReal:
				target.fKind = lkReal;
				target.fReal = quotient;
				return true;
			case operators::Outcome::kBoolean:
				target.fKind = lkBoolean;
				target.fBoolean = answer;
				return true;
			default: return false;
		}
	}
	if ((target.fKind == lkReal || target.fKind == lkLongInteger) && (operand.fKind == lkReal || operand.fKind == lkLongInteger)) {
		double a = target.fKind == lkReal ? target.fReal : double(target.fLong);
		double b;
		if (operand.fKind == lkReal)
			b = minus ? -operand.fReal : operand.fReal;
		else
			b = double(minus ? int32_t(0u - uint32_t(operand.fLong)) : operand.fLong);
		switch (operators::OperateReals(a, b, op, answer, [this] { return Precision(); })) {
			case operators::Outcome::kReal:
				target.fKind = lkReal;
				target.fReal = a;
				return true;
			case operators::Outcome::kBoolean:
				target.fKind = lkBoolean;
				target.fBoolean = answer;
				return true;
			default: return false;
		}
	}
	// Booleans: the usual & and | of comparisons.
	if (target.fKind == lkBoolean) {
		if (operand.fKind != lkBoolean || minus)
			return false;
		const bool a = target.fBoolean;
		const bool b = operand.fBoolean;
		switch (op) {
			case OpEqual: target.fBoolean = a == b; return true;
			case OpNotEqual: target.fBoolean = a != b; return true;
			case OpAnd: target.fBoolean = a && b; return true;
			case OpOr: target.fBoolean = a || b; return true;
			default: return false;
		}
	}
	if (target.fKind == lkUndefined && op == OpMultiply && !minus) {
		target = operand;
		return true;
	}
	return false;
}

template <bool kCalls>
[[gnu::always_inline]] inline bool CompiledRun::RunNumbersInline(const CompiledExpression& inExpression)
{
	// Held apart: the registers' byte stores would otherwise have the run's members read again.
	NumberValue* const numbers = fNumbers;
	const CompiledOperation* const end = inExpression.fOperations.data() + inExpression.fOperations.size();
	for (const CompiledOperation* at = inExpression.fOperations.data(); at != end; ++at) {
		const CompiledOperation& operation = *at;
		NumberValue& target = numbers[operation.fTarget];
		// The usual loads and combinations by their step, which names the operand's source; the
		// others by their code.
		NumberValue operand;
		switch (operation.fStep) {
			case CompiledStep::kLoadVariable:
				if (!NumberOfVariable(operation.fOperand.fIndex, target))
					return false;
				continue;
			case CompiledStep::kLoadConstant:
				if (!NumberOfConstant(operation.fOperand.fIndex, target))
					return false;
				continue;
			case CompiledStep::kLoadRegister:
				target = numbers[operation.fOperand.fIndex];
				continue;
			case CompiledStep::kCombineVariable:
			case CompiledStep::kNumberVariable:
				if (!NumberOfVariable(operation.fOperand.fIndex, operand))
					return false;
				break;
			case CompiledStep::kCombineConstant:
			case CompiledStep::kNumberConstant:
				if (!NumberOfConstant(operation.fOperand.fIndex, operand))
					return false;
				break;
			case CompiledStep::kCombineRegister:
			case CompiledStep::kNumberRegister:
				operand = numbers[operation.fOperand.fIndex];
				break;
			case CompiledStep::kClear:
				target.fKind = lkUndefined;
				continue;
			case CompiledStep::kLoadTextConstant:
			case CompiledStep::kStartTextConstant:
			case CompiledStep::kLendTextConstant:
			case CompiledStep::kCombineTextConstant:
			case CompiledStep::kAppendTextConstant:
				return false; // a text constant
			case CompiledStep::kElement:
				if (!NumberElementInto(operation, target))
					return false;
				continue;
			case CompiledStep::kElementForNext:
				if (!NumberElementInto(operation, target))
					return false;
				// Its copy into another register taken here, without a dispatch of its own.
				if (at[1].fStep == CompiledStep::kLoadRegister) {
					++at;
					numbers[at->fTarget] = target;
				}
				continue;
			default:
				goto byCode;
		}
		if (!CombineNumbers(target, operand, operation.fOperator, operation.fMinus))
			return false;
		continue;
	byCode:
		switch (operation.fCode) {
			case CompiledOpCode::kClear:
				target.fKind = lkUndefined;
				break;
			case CompiledOpCode::kLoad:
				// A text key is read from its variable by the kIndex after it.
				if (!NumberOperand(operation.fOperand, target) && !LoadsIndexKey(at, end))
					return false;
				break;
			case CompiledOpCode::kCombine:
				if (!NumberOperand(operation.fOperand, operand) || !CombineNumbers(target, operand, operation.fOperator, operation.fMinus))
					return false;
				break;
			case CompiledOpCode::kCall:
				if (kCalls ? !CallWithNumbers(operation) : !ArraySizeOperand(operation))
					return false;
				break;
			case CompiledOpCode::kElement:
				if (!NumberElementInto(operation, target))
					return false;
				break;
			case CompiledOpCode::kMember:
				if (!ReadNumberMember(operation))
					return false;
				break;
			case CompiledOpCode::kIndex:
				if (!ReadNumberIndex(at, inExpression.fOperations.data()))
					return false;
				break;
			case CompiledOpCode::kField:
			case CompiledOpCode::kDereference:
			case CompiledOpCode::kCharacter:
			case CompiledOpCode::kPointerTo:
				return false; // read in cells
		}
	}
	return true;
}

// An fLoneElement expression's value: its index operand, then the element read at once.
[[gnu::always_inline]] inline bool CompiledRun::LoneElement(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledOperation* operations = inExpression.fOperations.data();
	return NumberOperand(operations[0].fOperand, outValue) && NumberElementInto(operations[1], outValue);
}

template <bool kCalls>
bool CompiledRun::RunNumbers(const CompiledExpression& inExpression)
{
	if (inExpression.fLoneElement && LoneElement(inExpression, fNumbers[0]))
		return true;
	return RunNumbersInline<kCalls>(inExpression);
}

template bool CompiledRun::RunNumbers<false>(const CompiledExpression&);

static_assert(uint8_t(CompiledRealStep::kLoadCallResult) == uint8_t(CompiledSource::kCallResult) && uint8_t(CompiledRealStep::kCombineCallResult) == uint8_t(CompiledRealStep::kCombineRegister) + uint8_t(CompiledSource::kCallResult), "a real step is its source past its code's first step");

template <bool kCalls, bool kMembers>
bool CompiledRun::RunReals(const CompiledExpression& inExpression, NumberValue& outValue)
{
	double registers[kMaxRegisters];
	// A cell read as a real (null: not there, or not a real).
	auto real = [](const LanguageValue* inCell, double& outReal) {
		if (!inCell || inCell->fKind != lkReal)
			return false;
		outReal = CellGet<double>(inCell, kValueOffset);
		return true;
	};
	// A call's result combined into a register: a long there meets a real (every register holds
	// one), which the operators take as the long's real.
	auto combinedResult = [](const LanguageValue& inCell, double& outReal) {
		if (inCell.fKind == lkReal) [[likely]] {
			outReal = CellGet<double>(&inCell, kValueOffset);
			return true;
		}
		if (inCell.fKind != lkLongInteger)
			return false;
		outReal = double(CellGet<int32_t>(&inCell, kValueOffset));
		return true;
	};
	for (const CompiledOperation& operation : inExpression.fOperations) {
		double b;
		const uint16_t index = operation.fOperand.fIndex;
		switch (operation.fRealStep) {
			case CompiledRealStep::kCall:
				if (!kCalls || !MakeCall(operation, true, registers + operation.fTarget))
					return false;
				continue;
			case CompiledRealStep::kKernelCall:
				if (!kCalls || !(OperandKernelStep(operation, registers + operation.fTarget) || KernelCallOnReals(operation, registers + operation.fTarget)))
					return false;
				continue;
			case CompiledRealStep::kLent:
				continue;
			case CompiledRealStep::kLoadRegister:
				registers[operation.fTarget] = registers[index];
				continue;
			case CompiledRealStep::kLoadConstant:
				registers[operation.fTarget] = fMethod.GetConstant(index).fReal;
				continue;
			case CompiledRealStep::kLoadParameter:
				if (!real(ParameterCell(index), registers[operation.fTarget]))
					return false;
				continue;
			case CompiledRealStep::kLoadCallResult:
				if (!real(&fCallResults[index], registers[operation.fTarget]))
					return false;
				continue;
			case CompiledRealStep::kLoadVariable: {
				VQzVariable* variable = Bind(index);
				if (!real(variable ? &variable->GetCell() : nullptr, registers[operation.fTarget]))
					return false;
				continue;
			}
			case CompiledRealStep::kMember:
				if constexpr (kMembers) {
					if (!ReadRealMember(operation, registers[operation.fTarget]))
						return IsLoneMember(inExpression) && ReadBooleanMember(operation, outValue);
					continue;
				} else {
					__builtin_unreachable(); // a kMembers expression's, without calls
				}
			case CompiledRealStep::kElement:
				if (!ReadRealElement(operation, registers[operation.fTarget]))
					return false;
				continue;
			case CompiledRealStep::kModuloConstant: {
				double& a = registers[operation.fTarget];
				a = double(operators::NearestLongOfWhole(a) % fMethod.GetConstant(index).fNearest);
				continue;
			}
#define QZ_REAL_ARITHMETIC(NAME, OPERATOR) \
	case CompiledRealStep::k##NAME##Register: \
		registers[operation.fTarget] OPERATOR## = registers[index]; \
		continue; \
	case CompiledRealStep::k##NAME##Constant: \
		registers[operation.fTarget] OPERATOR## = fMethod.GetConstant(index).fReal; \
		continue; \
	case CompiledRealStep::k##NAME##Parameter: \
		if (!real(ParameterCell(index), b)) \
			return false; \
		registers[operation.fTarget] OPERATOR## = b; \
		continue; \
	case CompiledRealStep::k##NAME##CallResult: \
		if (!combinedResult(fCallResults[index], b)) \
			return false; \
		registers[operation.fTarget] OPERATOR## = b; \
		continue; \
	case CompiledRealStep::k##NAME##Variable: { \
		VQzVariable* variable = Bind(index); \
		if (!real(variable ? &variable->GetCell() : nullptr, b)) \
			return false; \
		registers[operation.fTarget] OPERATOR## = b; \
		continue; \
	}
			QZ_REAL_ARITHMETIC(Add, +)
			QZ_REAL_ARITHMETIC(Subtract, -)
			QZ_REAL_ARITHMETIC(Multiply, *)
			QZ_REAL_ARITHMETIC(Divide, /)
#undef QZ_REAL_ARITHMETIC
			case CompiledRealStep::kCombineRegister:
				b = registers[index];
				break;
			case CompiledRealStep::kCombineConstant:
				b = fMethod.GetConstant(index).fReal;
				break;
			case CompiledRealStep::kCombineParameter:
				if (!real(ParameterCell(index), b))
					return false;
				break;
			case CompiledRealStep::kCombineCallResult:
				if (!combinedResult(fCallResults[index], b))
					return false;
				break;
			case CompiledRealStep::kCombineVariable: {
				VQzVariable* variable = Bind(index);
				if (!real(variable ? &variable->GetCell() : nullptr, b))
					return false;
				break;
			}
			default:
				__builtin_unreachable(); // every operation of an fReals expression has its step
		}
		double& a = registers[operation.fTarget];
		if (CombineReals(a, b, operation, fMethod))
			continue;
		// A comparison, the expression's last operation.
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareReals(a, b, operation.fOperator);
		return true;
	}
	outValue.fKind = lkReal;
	outValue.fReal = registers[0];
	return true;
}

bool CompiledRun::RunRealsWithMembers(const CompiledExpression& inExpression, NumberValue& outValue)
{
	return RunReals<false, true>(inExpression, outValue);
}

[[gnu::always_inline]] inline bool CompiledRun::WholeOfShape(const CompiledExpression& inExpression, int32_t& outValue)
{
	const CompiledExpression::Shape shape = inExpression.fShape;
	if (shape != CompiledExpression::Shape::kOperand && shape != CompiledExpression::Shape::kConstants)
		return false;
	const CompiledOperation* operations = inExpression.fOperations.data();
	double real;
	if (!RealOperand(operations[0].fOperand, nullptr, real) || !(real > -2147483647.0 && real < 2147483647.0))
		return false;
	int64_t whole = int32_t(real);
	if (double(whole) != real)
		return false;
	// Each step's exact result is a double too while it stays in the range, as the reals make it.
	const CompiledOperation* const end = operations + inExpression.fOperations.size();
	for (const CompiledOperation* operation = operations + 1; operation != end; ++operation) {
		const CompiledConstant& constant = fMethod.GetConstant(operation->fOperand.fIndex);
		if (double(constant.fNearest) != constant.fReal)
			return false;
		switch (operation->fOperator) {
			case OpPlus: whole += constant.fNearest; break;
			case OpMinus: whole -= constant.fNearest; break;
			case OpMultiply: whole *= constant.fNearest; break;
			case OpModulo: whole = operators::SafeRemainder(int32_t(whole), constant.fNearest); break; // RealModulo's
			default: return false; // a division, a comparison
		}
		if (whole <= -2147483647 || whole >= 2147483647)
			return false;
	}
	outValue = int32_t(whole);
	return true;
}

bool CompiledRun::EvaluateNumbersApart(const CompiledExpression& inExpression, NumberValue& outValue)
{
	return EvaluateNumbers(inExpression, outValue);
}

bool CompiledRun::RunNumbersPast(const CompiledOperation* inAt, const CompiledOperation* inEnd)
{
	NumberValue* const numbers = fNumbers;
	for (; inAt != inEnd; ++inAt) {
		const CompiledOperation& operation = *inAt;
		NumberValue& target = numbers[operation.fTarget];
		NumberValue operand;
		switch (operation.fCode) {
			case CompiledOpCode::kClear: target.fKind = lkUndefined; break;
			case CompiledOpCode::kLoad:
				if (!NumberOperand(operation.fOperand, target))
					return false;
				break;
			case CompiledOpCode::kCombine:
				if (!NumberOperand(operation.fOperand, operand) || !CombineNumbers(target, operand, operation.fOperator, operation.fMinus))
					return false;
				break;
			case CompiledOpCode::kMember:
				if (!ReadNumberMember(operation))
					return false;
				break;
			default: return false;
		}
	}
	return true;
}

bool CompiledRun::CallWithNumbers(const CompiledOperation& inOperation)
{
	// The arguments become cells in the registers the call moves them from.
	const size_t count = inOperation.fOperator;
	fRegistersUsed = true;
	for (size_t i = 0; i < count; ++i) {
		const NumberValue& argument = fNumbers[inOperation.fTarget + i];
		if (argument.fKind != lkReal && argument.fKind != lkLongInteger && argument.fKind != lkBoolean)
			return false;
		SetNumberCell(argument, fRegisters[inOperation.fTarget + i]);
	}
	return MakeCall(inOperation, true);
}

// CombineOperand on two numbers (longs, reals), inline, and the general operator's division of
// longs; false, with nothing done, for any other kinds or an operator it leaves to the general
// road.
[[gnu::always_inline]] inline bool CompiledRun::CombineNumberCells(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus, const int32_t* inRealLong)
{
	const uBYTE left = ioAccumulated.fKind;
	const uBYTE right = inOperand.fKind;
	if (left == lkLongInteger && right == lkLongInteger) {
		int32_t a = CellGet<int32_t>(&ioAccumulated, kValueOffset);
		int32_t b = CellGet<int32_t>(&inOperand, kValueOffset);
		if (inMinus)
			b = int32_t(0u - uint32_t(b));
		if (operators::CombineLongs(a, b, inOperator)) {
			CellSet<int32_t>(&ioAccumulated, kValueOffset, a);
			return true;
		}
		if (inOperator == OpDivide) {
			operators::SetReal(ioAccumulated, double(a) / double(b));
			return true;
		}
		if (!operators::IsComparisonOperator(inOperator))
			return false;
		operators::SetBoolean(ioAccumulated, operators::CompareOrdered(a, b, inOperator));
		return true;
	}
	if ((left != lkReal && left != lkLongInteger) || (right != lkReal && right != lkLongInteger))
		return false;
	double a = left == lkReal ? CellGet<double>(&ioAccumulated, kValueOffset) : double(CellGet<int32_t>(&ioAccumulated, kValueOffset));
	double b = right == lkReal ? CellGet<double>(&inOperand, kValueOffset) : double(CellGet<int32_t>(&inOperand, kValueOffset));
	if (inMinus)
		b = right == lkReal ? -b : double(int32_t(0u - uint32_t(CellGet<int32_t>(&inOperand, kValueOffset))));
	if (operators::CombineReals(a, b, inOperator, right == lkReal && !inMinus ? inRealLong : nullptr)) {
		operators::SetReal(ioAccumulated, a);
		return true;
	}
	if (!operators::IsComparisonOperator(inOperator))
		return false;
	operators::SetBoolean(ioAccumulated, operators::CompareReals(a, b, inOperator, Precision()));
	return true;
}

template <bool kPastCalls>
bool CompiledRun::EvaluateFrom(const CompiledExpression& inExpression)
{
	static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
	// The kinds the operators take as they stand (what View gives), and of them those a first
	// operand copies as its bytes.
	constexpr uint64_t kBytesKinds = (uint64_t(1) << lkReal) | (uint64_t(1) << lkDate) | (uint64_t(1) << lkUndefined) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkTime);
	constexpr uint64_t kViewedKinds = kBytesKinds | (uint64_t(1) << lkUnicodeText);
	static_assert(lkUnicodeText < 64 && lkTime < 64, "the kinds are bits of one word");
	auto viewed = [](const LanguageValue* inCell) -> const LanguageValue* { return inCell->fKind < 64 && ((kViewedKinds >> inCell->fKind) & 1) ? inCell : nullptr; };
	auto variableCell = [this](uint16_t inSlot) -> const LanguageValue* {
		VQzVariable* variable = Bind(inSlot);
		return variable ? &variable->GetCell() : &kUndefinedCell;
	};
	auto parameterCell = [this](uint16_t inIndex) -> const LanguageValue* {
		const LanguageValue* cell = ParameterCell(inIndex);
		return cell ? cell : &kUndefinedCell;
	};
	auto textConstant = [this](uint16_t inIndex) -> const LanguageValue* {
		// A text constant's cell, taken at its first use.
		const LanguageValue& text = fTexts[inIndex];
		if (text.fKind == lkUndefined) [[unlikely]]
			return TakeTextConstant(inIndex);
		return &text;
	};
	// The steps by CompiledStep, each a label of the loop below.
	static const void* const kSteps[] = { &&stepUndecided, &&stepLoadRegister, &&stepLoadVariable, &&stepLoadParameter, &&stepLoadCallResult, &&stepLoadConstant, &&stepLoadTextConstant, &&stepStartTextConstant, &&stepLoad, &&stepPassed, &&stepCombineRegister, &&stepCombineVariable, &&stepCombineParameter, &&stepCombineCallResult, &&stepCombineConstant, &&stepCombineTextConstant, &&stepNumberRegister, &&stepNumberVariable, &&stepNumberParameter, &&stepNumberCallResult, &&stepNumberConstant, &&stepAppendTextConstant, &&stepAppendRegister, &&stepAppendVariable, &&stepAppendParameter, &&stepAppendCallResult, &&stepCompareTexts, &&stepCall, &&stepKernelCall, &&stepArrayCall, &&stepClear, &&stepElement, &&stepElementForNext, &&stepField, &&stepMember, &&stepIndex, &&stepDereference, &&stepCharacter, &&stepPointerTo, &&stepLendTextConstant, &&stepViewForJoin, &&stepJoinFromView };
	static_assert(std::size(kSteps) == size_t(CompiledStep::kJoinFromView) + 1, "a label for every step");
	fRegistersUsed = true;
	// A view lives from its load to its join within one evaluation: every way out before the
	// join leaves its register undefined (DropViews), the join copies it out.
	// Made with the run's scratch, never resized.
	LanguageValue* const registers = fRegisters.data();
	const CompiledOperation* const end = std::to_address(inExpression.fOperations.end());
	// The operation's register, found by the steps that use it (a step that passes over its
	// operation, or hands it to a call, reads none).
	LanguageValue* target;
	for (const CompiledOperation* at = std::to_address(inExpression.fOperations.begin()); at != end; ++at) {
		const CompiledOperation& operation = *at;
		const LanguageValue* cell; // a load's operand, of any kind
		const LanguageValue* operand; // a combination's operand, of a kind the operators take
		bool done;
		CompiledStep step = operation.fStep;
		goto *kSteps[size_t(step)];
	stepUndecided:
		step = DecideStep(fMethod, inExpression, size_t(at - std::to_address(inExpression.fOperations.begin())));
		goto *kSteps[size_t(step)];
	stepPassed:
		continue; // read by the call where it is, or taken by the line's store
	stepLoadRegister:
		target = &registers[operation.fTarget];
		// The register is empty: Combine's first operand, without asking its kind. A
		// register may hold what the views do not give (an object or collection a path
		// ended on, an element of a pointer array): copied as the walk copies it.
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = &registers[operation.fOperand.fIndex];
		if (cell->fKind <= lkTime) [[likely]] {
			std::memcpy(target, cell, kPlainBytes);
			target->fMode = 0;
			continue;
		}
		done = LoadOperand(*target, *cell);
		goto finished;
	stepLoadConstant:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		std::memcpy(target, &fMethod.GetConstant(operation.fOperand.fIndex).fValue, kPlainBytes);
		target->fMode = 0;
		continue;
	stepLoadTextConstant:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = textConstant(operation.fOperand.fIndex);
		if (!cell) [[unlikely]] {
			done = false;
			goto finished;
		}
		done = LoadOperand(*target, *cell);
		goto finished;
	stepLendTextConstant:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = textConstant(operation.fOperand.fIndex);
		if (!cell) [[unlikely]] {
			done = false;
			goto finished;
		}
		// A reference from the reserve, inline (the constant's cell is this run's scratch's,
		// read and written by this run alone); else LendTextConstant takes one of its own.
		if (const uint32_t kept = CellGet<uint32_t>(cell, kTextReserveOffset); kept != 0 && cell->fKind == lkUnicodeText) [[likely]] {
			CellSet<uint32_t>(const_cast<LanguageValue*>(cell), kTextReserveOffset, kept - 1);
			std::memcpy(target, cell, kTextCellBytes);
			target->fMode = 0;
			CellSet<uLONG>(target, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
			CellSet<uint32_t>(target, kLentConstantOffset, uint32_t(operation.fOperand.fIndex) + 1);
			continue;
		}
		done = LendTextConstant(*target, *cell, operation.fOperand.fIndex);
		goto finished;
	stepStartTextConstant:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = textConstant(operation.fOperand.fIndex);
		if (!cell) [[unlikely]] {
			done = false;
			goto finished;
		}
		done = StartText(*target, *cell, operation.fMember);
		goto finished;
	stepLoadVariable:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = variableCell(operation.fOperand.fIndex);
		goto load;
	stepLoadParameter:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = parameterCell(operation.fOperand.fIndex);
		goto load;
	stepLoadCallResult:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = &fCallResults[operation.fOperand.fIndex];
		goto load;
	stepJoinFromView:
		// A view begins its join here, copied out with the pieces; a register its load did not
		// view, or an operand that is no text, takes the combination's road (a view as a text of
		// its own).
		target = &registers[operation.fTarget];
		operand = View(operation.fOperand);
		if (operand && (fViewed >> operation.fTarget) & 1) {
			if (target->fKind == lkUnicodeText && operand->fKind == lkUnicodeText) {
				fViewed &= ~(uint32_t(1) << operation.fTarget);
				at = JoinTexts(*target, *operand, at, end, true);
				done = at != nullptr;
				goto finished;
			}
			OwnView(*target, operation.fTarget);
		}
		goto combine;
	stepViewForJoin:
		// Nothing before the join reads the register or can change the cell (a parameter or a
		// local of this run; the steps between are loads, combinations and kernels' calls on
		// other registers): a text's record is copied as it stands, without a reference. The
		// line's append target is loaded as it is, for the join to grow its buffer in place.
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		cell = operation.fOperand.fSource == CompiledSource::kParameter ? parameterCell(operation.fOperand.fIndex) : variableCell(operation.fOperand.fIndex);
		if (cell->fKind == lkUnicodeText && cell != fAppendTarget) {
			std::memcpy(target, cell, kTextCellBytes);
			target->fMode = 0;
			fViewed |= uint32_t(1) << operation.fTarget;
			continue;
		}
	load:
		if (cell->fKind < 64 && ((kBytesKinds >> cell->fKind) & 1)) [[likely]] {
			std::memcpy(target, cell, kPlainBytes);
			target->fMode = 0;
			continue;
		}
		// A text shares its buffer; an object, collection or pointer is loaded as a
		// reference; the rest is the walk's.
		done = cell->fKind == lkUnicodeText ? LoadOperand(*target, *cell) : LoadReference(operation, *target);
		goto finished;
	stepLoad: {
		target = &registers[operation.fTarget];
		// A first operand with a sign or an operator before it.
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		operand = View(operation.fOperand);
		if (!operand) [[unlikely]] {
			done = LoadReference(operation, *target);
			goto finished;
		}
		if (operation.fOperator == OpMultiply && !operation.fMinus)
			done = Combine(*target, *operand, operation.fOperator, operation.fMinus);
		else
			done = CombineOperand(*target, *operand, operation.fOperator, operation.fMinus);
		goto finished;
		}
	stepCombineRegister:
		target = &registers[operation.fTarget];
		operand = &registers[operation.fOperand.fIndex];
		goto combine;
	stepCombineConstant:
		target = &registers[operation.fTarget];
		operand = &fMethod.GetConstant(operation.fOperand.fIndex).fValue;
		goto combine;
	stepCombineTextConstant:
		target = &registers[operation.fTarget];
		operand = textConstant(operation.fOperand.fIndex);
		goto combine;
	stepCombineVariable:
		target = &registers[operation.fTarget];
		operand = viewed(variableCell(operation.fOperand.fIndex));
		goto combine;
	stepCombineParameter:
		target = &registers[operation.fTarget];
		operand = viewed(parameterCell(operation.fOperand.fIndex));
		goto combine;
	stepCombineCallResult:
		target = &registers[operation.fTarget];
		operand = viewed(&fCallResults[operation.fOperand.fIndex]);
	combine:
		if (!operand) [[unlikely]] {
			done = false;
			goto finished;
		}
		// Texts added one after another into the same register: each in place while the
		// value's buffer takes it; the first it does not take joined at once with the
		// texts the next operations add.
		if (operation.fJoinsNext && target->fKind == lkUnicodeText && operand->fKind == lkUnicodeText) {
			uBYTE* const record = CellBytes(*target) + kInlineStringOffset;
			const std::u16string_view piece = VInlineString::View(CellBytes(*operand) + kInlineStringOffset);
			if ((fAppendTarget && VInlineString::AppendPastSharer(record, CellBytes(*fAppendTarget) + kInlineStringOffset, piece)) || VInlineString::AppendInPlace(record, piece))
				continue;
			at = JoinTexts(*target, *operand, at, end);
			done = at != nullptr;
			goto finished;
		}
		done = Combine(*target, *operand, operation.fOperator, operation.fMinus);
		goto finished;
		// Numbers combined in place; other kinds as kCombine's steps of the same source take them.
	stepNumberRegister:
		target = &registers[operation.fTarget];
		operand = &registers[operation.fOperand.fIndex];
		goto numbers;
	stepNumberConstant:
		target = &registers[operation.fTarget];
		operand = &fMethod.GetConstant(operation.fOperand.fIndex).fValue;
		// A modulo by a real constant takes the long the compiler rounded it to.
		if (CombineNumberCells(*target, *operand, operation.fOperator, operation.fMinus, &fMethod.GetConstant(operation.fOperand.fIndex).fNearest)) [[likely]]
			continue;
		goto combine;
	numbers:
		if (CombineNumberCells(*target, *operand, operation.fOperator, operation.fMinus)) [[likely]]
			continue;
		goto combine;
	stepNumberVariable:
		target = &registers[operation.fTarget];
		cell = variableCell(operation.fOperand.fIndex);
		goto cellNumbers;
	stepNumberParameter:
		target = &registers[operation.fTarget];
		cell = parameterCell(operation.fOperand.fIndex);
		goto cellNumbers;
	stepNumberCallResult:
		target = &registers[operation.fTarget];
		cell = &fCallResults[operation.fOperand.fIndex];
	cellNumbers:
		if (CombineNumberCells(*target, *cell, operation.fOperator, operation.fMinus)) [[likely]]
			continue;
		operand = viewed(cell);
		goto combine;
	// Texts appended in place; other kinds as kCombine's steps of the same source take them.
	stepAppendRegister:
		target = &registers[operation.fTarget];
		operand = &registers[operation.fOperand.fIndex];
		goto append;
	stepAppendVariable:
		target = &registers[operation.fTarget];
		operand = viewed(variableCell(operation.fOperand.fIndex));
		goto append;
	stepAppendParameter:
		target = &registers[operation.fTarget];
		operand = viewed(parameterCell(operation.fOperand.fIndex));
		goto append;
	stepAppendCallResult:
		target = &registers[operation.fTarget];
		operand = viewed(&fCallResults[operation.fOperand.fIndex]);
	append:
		if (!operand || operand->fKind != lkUnicodeText) [[unlikely]]
			goto combine;
		goto appendText;
	stepAppendTextConstant:
		target = &registers[operation.fTarget];
		operand = textConstant(operation.fOperand.fIndex);
		if (!operand) [[unlikely]]
			goto combine;
	appendText:
		if (target->fKind == lkUnicodeText) [[likely]] {
			uBYTE* const record = CellBytes(*target) + kInlineStringOffset;
			const std::u16string_view piece = VInlineString::View(CellBytes(*operand) + kInlineStringOffset);
			if ((fAppendTarget && VInlineString::AppendPastSharer(record, CellBytes(*fAppendTarget) + kInlineStringOffset, piece)) || VInlineString::AppendInPlace(record, piece))
				continue;
			done = AppendToSharedText(*target, *operand);
			goto finished;
		}
		goto combine;
	stepCompareTexts:
		target = &registers[operation.fTarget];
		operand = View(operation.fOperand);
		if (target->fKind == lkUnicodeText && operand && operand->fKind == lkUnicodeText) [[likely]] {
			done = CompareTexts(*target, *operand, operation.fOperator);
			goto finished;
		}
		goto combine;
	stepKernelCall: {
		const CompiledCall& call = *fMethod.fCalls[operation.fOperand.fIndex];
		if (kPastCalls && (call.fNested ? call.fOuter : call.fOrdinal) < fMadeCalls)
			continue;
		if (CallKernel(call, operation.fOperand.fIndex, operation.fOperator, &registers[operation.fTarget])) [[likely]]
			continue;
		goto makeCall;
	}
	stepArrayCall: {
		// MakeCall's road to its planned call, the step tried first.
		const CompiledCall& call = *fMethod.fCalls[operation.fOperand.fIndex];
		if (kPastCalls && call.fOrdinal < fMadeCalls)
			continue;
		if (!(call.fAfterLocals && fRun.fLocalsPointed) && !call.fChecksBefore && RunArrayStep(call.fCommand, call.fPlan.data(), call.fPlan.size(), call.fMatch, call.fArraySite, fCallResults[call.fOrdinal], nullptr)) [[likely]] {
			fMadeCalls = call.fOrdinal + 1;
			continue;
		}
		goto makeCall;
	}
	stepCall:
		// A call this line made already keeps its result (its arguments, read again, are
		// left in their registers for ClearRegisters).
		if (kPastCalls) {
			const CompiledCall& call = *fMethod.fCalls[operation.fOperand.fIndex];
			if ((call.fNested ? call.fOuter : call.fOrdinal) < fMadeCalls)
				continue;
		}
	makeCall:
		if (MakeCall(operation, false, nullptr, false, true))
			continue;
		if (fViewed != 0) [[unlikely]]
			DropViews();
		if (!fCallFailed)
			ClearRegisters();
		return false;
	stepClear:
		target = &registers[operation.fTarget];
		if (target->fKind != lkUndefined)
			ClearLanguageValue(*target);
		continue;
		// The reads of elements, fields and parts of values.
	stepElement: done = ReadElement(operation); goto finished;
	stepElementForNext:
		at = ReadElementForNext(at, end);
		done = at != nullptr;
		goto finished;
	stepField: done = ReadField(operation); goto finished;
	stepMember: done = ReadMember(operation); goto finished;
	stepIndex: done = ReadIndex(operation); goto finished;
	stepDereference: done = ReadDereference(operation); goto finished;
	stepCharacter: done = ReadCharacter(operation); goto finished;
	stepPointerTo: done = MakePointerTo(operation); goto finished;
	finished:
		if (!done) [[unlikely]] {
			if (fViewed != 0)
				DropViews();
			ClearRegisters();
			return false;
		}
	}
	return true;
}

template bool CompiledRun::EvaluateFrom<false>(const CompiledExpression&);
template bool CompiledRun::EvaluateFrom<true>(const CompiledExpression&);

inline bool CompiledRun::IsTextComparison(const CompiledOperation& inFirst, const CompiledOperation& inSecond)
{
	return inFirst.fCode == CompiledOpCode::kLoad && inSecond.fCode == CompiledOpCode::kCombine && !inFirst.fLent && inFirst.fOperator == OpMultiply && !inFirst.fMinus && !inSecond.fMinus &&
		inFirst.fTarget == inSecond.fTarget && operators::IsComparisonOperator(inSecond.fOperator);
}

inline int CompiledRun::CompareTextViews(std::u16string_view inLeft, std::u16string_view inRight, uBYTE inOperator)
{
	operators::OperatorSettings settings;
	settings.fContext = fContext;
	if (fContext && fContext->GetRoot())
		settings.fUnicodeMode = fContext->GetRoot()->IsUnicodeMode();
	if (!settings.fUnicodeMode)
		return -1;
	return operators::CompareUnicodeTexts(inLeft, inRight, inOperator, *settings.IntlManager()->GetCollator()) ? 1 : 0;
}

// A text "=" or "#" a text constant: EqualString_Like's answer, on its road for plain texts
// when the constant is told a plain pattern (CompareTextToPattern tells it once under the
// collator's ranks and wildcard).
[[gnu::always_inline]] inline int CompiledRun::CompareTextToConstant(std::u16string_view inText, uint16_t inConstant, std::u16string_view inPattern, bool inEqual)
{
	TextComparisons comparisons(TextCollator());
	if (!comparisons.fCollator)
		return -1;
	if (const CompiledRunScratch::PlainPattern* known = ToldPattern(inConstant, comparisons)) [[likely]]
		return EqualsToldPattern(inText, *known, comparisons) == inEqual ? 1 : 0;
	return CompareTextToPattern(inText, inConstant, inPattern, inEqual, *comparisons.fCollator);
}

// Two texts compared, read where they are ("$t=\"w7\"", "$a<$b"): what loading the first and
// combining the second answers (1 true, 0 false), without a copy of either; -1 for any other
// expression.
int CompiledRun::CompareTextOperands(const CompiledExpression& inExpression)
{
	const auto& operations = inExpression.fOperations;
	if (operations.size() != 2)
		return operations.size() == 3 ? ComparePropertyText(inExpression) : -1;
	const CompiledOperation& first = operations[0];
	const CompiledOperation& second = operations[1];
	if (!IsTextComparison(first, second))
		return -1;
	const LanguageValue* right = View(second.fOperand);
	if (!right || right->fKind != lkUnicodeText)
		return -1;
	const LanguageValue* left = View(first.fOperand);
	if (!left || left->fKind != lkUnicodeText)
		return -1;
	const std::u16string_view pattern = VInlineString::View(CellBytes(*right) + kInlineStringOffset);
	if (second.fOperand.fSource == CompiledSource::kConstant && (second.fOperator == OpEqual || second.fOperator == OpNotEqual))
		return CompareTextToConstant(VInlineString::View(CellBytes(*left) + kInlineStringOffset), second.fOperand.fIndex, pattern, second.fOperator == OpEqual);
	return CompareTextViews(VInlineString::View(CellBytes(*left) + kInlineStringOffset), pattern, second.fOperator);
}

// "$o.code=\"c7\"": a plain object's text property (read into its register, which the load
// takes) compared with a text as CompareTextOperands compares two.
int CompiledRun::ComparePropertyText(const CompiledExpression& inExpression)
{
	const CompiledOperation& member = inExpression.fOperations[0];
	const CompiledOperation& first = inExpression.fOperations[1];
	const CompiledOperation& second = inExpression.fOperations[2];
	if (member.fCode != CompiledOpCode::kMember || member.fMinus || !member.fPathEnd || member.fOperand.fSource == CompiledSource::kRegister || !IsTextComparison(first, second) ||
		first.fOperand.fSource != CompiledSource::kRegister || first.fOperand.fIndex != member.fTarget || second.fOperand.fSource == CompiledSource::kRegister)
		return -1;
	const LanguageValue* right = View(second.fOperand);
	if (!right || right->fKind != lkUnicodeText)
		return -1;
	const LanguageValue* base = PathBase(member.fOperand);
	if (!base || base->fKind != lkObject)
		return -1;
	const auto* object = static_cast<const VJSONObject*>(GetCellReference(*base));
	if (!object || object->GetImplementation())
		return -1;
	const sLONG at = FindProperty(*object, member.fMember);
	if (at < 0 || !object->GetValueAt(at).IsString())
		return -1;
	const std::u16string_view pattern = VInlineString::View(CellBytes(*right) + kInlineStringOffset);
	if (second.fOperand.fSource == CompiledSource::kConstant && (second.fOperator == OpEqual || second.fOperator == OpNotEqual))
		return CompareTextToConstant(object->GetValueAt(at).GetStringView(), second.fOperand.fIndex, pattern, second.fOperator == OpEqual);
	return CompareTextViews(object->GetValueAt(at).GetStringView(), pattern, second.fOperator);
}

int CompiledRun::CompareVariableToTextConstant(const CompiledExpression& inExpression)
{
	TextComparisons comparisons(TextCollator());
	return comparisons.fCollator ? CompareVariableToConstantUnder(inExpression, comparisons) : -1;
}

int CompiledRun::CompareToUntoldPattern(std::u16string_view inText, uint16_t inConstant, bool inEqual, const ulmo::VCollator& inCollator)
{
	const LanguageValue* pattern = &fTexts[inConstant];
	if (pattern->fKind == lkUndefined)
		pattern = TakeTextConstant(inConstant);
	if (!pattern || pattern->fKind != lkUnicodeText)
		return -1;
	return CompareTextToPattern(inText, inConstant, VInlineString::View(CellBytes(*pattern) + kInlineStringOffset), inEqual, inCollator);
}

// A condition answered without the walk, left as the walk leaves it: its result a boolean, the
// line bound when something reads it.
inline int CompiledRun::AnswerCondition(int inAnswer)
{
	fBindPending = true;
	LanguageValue& result = fRun.fResult;
	if (!IsPlainKind(result.fKind))
		ClearLanguageValue(result);
	operators::SetBoolean(result, inAnswer != 0);
	return inAnswer;
}

// The condition on its tokens, the line bound first when the run is made; a callee not made
// is bound only when the walk takes the condition.
inline int CompiledRun::ConditionOnTokens(const CompiledLine& inLine)
{
	if (fMade) {
		BindLine();
		return Condition(inLine, fRun.fTokens);
	}
	fBindPending = true;
	return Condition(inLine, fLineHandles[fRun.fLine - 1]);
}

namespace {

// AnswerCondition's road for a result that holds what is to be let go, out of line.
[[gnu::noinline]] int AnswerClearingResult(LanguageValue& ioResult, int inAnswer)
{
	ClearLanguageValue(ioResult);
	operators::SetBoolean(ioResult, inAnswer != 0);
	return inAnswer;
}

// AnswerCondition for a function that calls nothing else: its clearing a jump out of line.
[[gnu::always_inline]] inline int AnswerInLeaf(bool& ioBindPending, LanguageValue& ioResult, int inAnswer)
{
	ioBindPending = true;
	// Mostly the answer of the line's last turn: a boolean.
	if (ioResult.fKind != lkBoolean && !IsPlainKind(ioResult.fKind)) [[unlikely]]
		return AnswerClearingResult(ioResult, inAnswer);
	operators::SetBoolean(ioResult, inAnswer != 0);
	return inAnswer;
}

} // namespace

// A text against a told plain pattern first, with no frame of saved registers, answered as
// EqualsToldPattern answers from the units (one unit against one at once, as a character read
// from a text is); ConditionOfTextConstantOtherwise for the rest, the collator's comparisons.
int CompiledRun::ConditionOfTextConstant(const CompiledLine& inLine)
{
	const OutermostRun& outer = *fOuter;
	const ulmo::VCollator* const collator = outer.fTextCollator;
	if (ulmo::VCollator::GetSettingsSerial() != outer.fTextCollatorSerial || !collator) [[unlikely]]
		return ConditionOfTextConstantOtherwise(inLine);
	// The pattern first, then the variable: fewer values held at once (no frame).
	const CompiledRunScratch& scratch = *fScratch;
	const std::vector<CompiledRunScratch::PlainPattern>& patterns = scratch.fPlainPatterns;
	const uint16_t constant = inLine.fValue.fOperations[1].fOperand.fIndex;
	if (constant >= patterns.size())
		return ConditionOfTextConstantOtherwise(inLine);
	const CompiledRunScratch::PlainPattern& known = patterns[constant];
	const uint8_t* const rank = collator->GetPlainPrimaryRanks();
	if (!known.fPlain || known.fRanks != rank || known.fWild != collator->GetWildChar() || known.fTextsCleared != scratch.fTextsCleared)
		return ConditionOfTextConstantOtherwise(inLine);
	const VQzVariable* const variable = BoundVariable(inLine.fValue.fOperations[0].fOperand.fIndex);
	if (!variable || variable->GetCell().fKind != lkUnicodeText)
		return ConditionOfTextConstantOtherwise(inLine);
	const uBYTE* const record = CellBytes(variable->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(record);
	// Other sizes out of line: the one unit against one keeps no frame.
	if (!units || VInlineString::GetLength(record) != 1 || known.fSize != 1)
		return ConditionOfTextPattern(inLine, VInlineString::View(record), known);
	const UniChar unit = units[0];
	const UniChar pattern = known.fUnits[0];
	bool same = true;
	if (unit != pattern) {
		if (unit >= 128 || rank[unit] == 0)
			return ConditionOfTextConstantOtherwise(inLine);
		same = rank[unit] == rank[pattern];
	}
	return AnswerInLeaf(fBindPending, fRun.fResult, same == (inLine.fValue.fOperations[1].fOperator == OpEqual) ? 1 : 0);
}

// ConditionOfTextConstant's text of another size than one unit, or against a longer pattern,
// the pattern told plain under the collator's ranks.
int CompiledRun::ConditionOfTextPattern(const CompiledLine& inLine, std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern)
{
	const uint8_t* const rank = inPattern.fRanks;
	const UniChar* const pattern = inPattern.fUnits;
	const size_t size = inPattern.fSize;
	size_t from = 0; // the units before are plain
	if (inText.size() == size)
		while (from < size && (inText[from] == pattern[from] || (inText[from] < 128 && rank[inText[from]] == rank[pattern[from]])))
			++from;
	bool same;
	if (inText.size() == size && from == size)
		same = true;
	else if (AllPlainUnits(rank, inText.data() + from, inText.size() - from))
		same = false;
	else
		return ConditionOfTextConstantOtherwise(inLine);
	return AnswerInLeaf(fBindPending, fRun.fResult, same == (inLine.fValue.fOperations[1].fOperator == OpEqual) ? 1 : 0);
}

int CompiledRun::ConditionOfTextConstantOtherwise(const CompiledLine& inLine)
{
	// CompareVariableToTextConstant inline.
	TextComparisons comparisons(TextCollator());
	if (comparisons.fCollator)
		if (const int answer = CompareVariableToConstantUnder(inLine.fValue, comparisons); answer >= 0)
			return AnswerCondition(answer);
	return ConditionOfTwoOperands(inLine);
}

template <bool kInline>
[[gnu::always_inline]] inline int CompiledRun::AnswerOnNumbers(const CompiledLine& inLine)
{
	LanguageValue& result = fRun.fResult;
	if (!IsPlainKind(result.fKind))
		return -1;
	if (!(kInline ? RunNumbersInline<false>(inLine.fValue) : RunNumbers<false>(inLine.fValue))) {
		NoteNumbersMissed();
		return -1;
	}
	if (fNumbers[0].fKind != lkBoolean)
		return -1;
	// As ConditionOfTwoOperands leaves it.
	fBindPending = true;
	operators::SetBoolean(result, fNumbers[0].fBoolean);
	return fNumbers[0].fBoolean ? 1 : 0;
}

int CompiledRun::ConditionOnNumbers(const CompiledLine& inLine)
{
	return AnswerOnNumbers<false>(inLine);
}

int CompiledRun::ConditionNumbersFirst(const CompiledLine& inLine)
{
	if (!SkipsNumbers()) {
		if (const int answer = AnswerOnNumbers<true>(inLine); answer >= 0)
			return answer;
	} else if (const int answer = CompareTextOperands(inLine.fValue); answer >= 0) {
		return AnswerCondition(answer);
	}
	return ConditionOnTokens(inLine);
}

int CompiledRun::ConditionOfTwoOperands(const CompiledLine& inLine)
{
	if (const int answer = CompareTextOperands(inLine.fValue); answer >= 0)
		return AnswerCondition(answer);
	if (inLine.fNumbersFirst && !SkipsNumbers())
		if (const int answer = ConditionOnNumbers(inLine); answer >= 0)
			return answer;
	return ConditionOnTokens(inLine);
}

// A side's number: a long (outLong, outWhole) or a real (outReal).
[[gnu::always_inline]] inline bool CompiledRun::ComparedSide(const CompiledLine& inLine, const CompiledComparison::Side& inSide, bool& outLong, int32_t& outWhole, double& outReal)
{
	const LanguageValue* cell;
	if (inSide.fOperand.fSource == CompiledSource::kVariable) [[likely]] {
		const VQzVariable* variable = Bind(inSide.fOperand.fIndex);
		if (!variable)
			return false;
		cell = &variable->GetCell();
	} else if (inSide.fOperand.fSource == CompiledSource::kConstant) {
		outLong = inSide.fLong;
		outWhole = inSide.fWhole;
		outReal = inSide.fReal;
		if (inSide.fElement == kNoSlot) [[likely]]
			return true;
		NumberValue index;
		index.fKind = inSide.fLong ? lkLongInteger : lkReal;
		index.fLong = inSide.fWhole;
		index.fReal = inSide.fReal;
		return ElementSide(inLine, inSide, index, outLong, outWhole, outReal);
	} else {
		cell = ParameterCell(inSide.fOperand.fIndex);
		if (!cell)
			return false;
	}
	const uBYTE kind = cell->fKind;
	if (inSide.fElement != kNoSlot) {
		NumberValue index;
		if (!NumberOfCell(*cell, index))
			return false;
		return ElementSide(inLine, inSide, index, outLong, outWhole, outReal);
	}
	if (kind == lkLongInteger) {
		outLong = true;
		outWhole = CellGet<int32_t>(cell, kValueOffset);
		return true;
	}
	outLong = false;
	outReal = CellGet<double>(cell, kValueOffset);
	return kind == lkReal;
}

// The element at inIndex of a side's array, as the number path reads it.
[[gnu::always_inline]] inline bool CompiledRun::ElementSide(const CompiledLine& inLine, const CompiledComparison::Side& inSide, NumberValue& ioIndex, bool& outLong, int32_t& outWhole, double& outReal)
{
	if (!NumberElementInto(inLine.fValue.fOperations[inSide.fElement], ioIndex))
		return false;
	outLong = ioIndex.fKind == lkLongInteger;
	outWhole = ioIndex.fLong;
	outReal = ioIndex.fReal;
	return outLong || ioIndex.fKind == lkReal;
}

[[gnu::always_inline]] inline int CompiledRun::AnswerComparisons(const CompiledLine& inLine)
{
	// Every comparison is made, as the walk makes both sides of & and |: one that cannot be
	// answered here (or would raise) leaves the condition to the road past.
	const double precision = Precision();
	bool answer = false;
	const CompiledComparison* const first = fMethod.fComparisons.data() + inLine.fComparisonsAt;
	for (const CompiledComparison *at = first, *end = first + inLine.fComparisonCount; at != end; ++at) {
		const CompiledComparison& comparison = *at;
		bool compared;
		if (comparison.fVariableWithConstant) [[likely]] {
			const VQzVariable* variable = Bind(comparison.fLeft.fOperand.fIndex);
			if (!variable)
				return -1;
			const LanguageValue& cell = variable->GetCell();
			const CompiledComparison::Side& constant = comparison.fRight;
			if (cell.fKind == lkLongInteger) {
				const int32_t whole = CellGet<int32_t>(&cell, kValueOffset);
				compared = constant.fLong ? operators::CompareOrdered(whole, constant.fWhole, comparison.fOperator) : operators::CompareReals(double(whole), constant.fReal, comparison.fOperator, precision);
			} else if (cell.fKind == lkReal) {
				compared = operators::CompareReals(CellGet<double>(&cell, kValueOffset), constant.fLong ? double(constant.fWhole) : constant.fReal, comparison.fOperator, precision);
			} else {
				return -1;
			}
			answer = comparison.fJoin == OpAnd ? answer & compared : answer | compared;
			continue;
		}
		bool leftLong = false, rightLong = false;
		int32_t leftWhole = 0, rightWhole = 0;
		double leftReal = 0, rightReal = 0;
		if (!ComparedSide(inLine, comparison.fLeft, leftLong, leftWhole, leftReal) || !ComparedSide(inLine, comparison.fRight, rightLong, rightWhole, rightReal))
			return -1;
		if (leftLong && rightLong)
			compared = operators::CompareOrdered(leftWhole, rightWhole, comparison.fOperator);
		else
			compared = operators::CompareReals(leftLong ? double(leftWhole) : leftReal, rightLong ? double(rightWhole) : rightReal, comparison.fOperator, precision);
		answer = comparison.fJoin == OpAnd ? answer & compared : answer | compared;
	}
	return answer ? 1 : 0;
}

int CompiledRun::ConditionOfComparisons(const CompiledLine& inLine)
{
	if (IsPlainKind(fRun.fResult.fKind)) [[likely]]
		if (const int answer = AnswerComparisons(inLine); answer >= 0) {
			fBindPending = true;
			operators::SetBoolean(fRun.fResult, answer != 0);
			return answer;
		}
	switch (inLine.fRoadPastComparisons) {
		case CompiledLine::ConditionRoad::kTwoOperands: return ConditionOfTwoOperands(inLine);
		case CompiledLine::ConditionRoad::kTextConstant: return ConditionOfTextConstant(inLine);
		case CompiledLine::ConditionRoad::kNumbersFirst: return ConditionNumbersFirst(inLine);
		case CompiledLine::ConditionRoad::kWithCalls: return ConditionWithCalls(inLine);
		case CompiledLine::ConditionRoad::kOperandKernel: return ConditionOfOperandKernel(inLine);
		default: return ConditionOtherwise(inLine);
	}
}

int CompiledRun::Condition(const CompiledLine& inLine, MemHandle inTokens, bool inRealsTried)
{
	LanguageValue& result = fRun.fResult;
	NumberValue number;
	if (!inRealsTried && inLine.fValue.fShape != CompiledExpression::Shape::kNone && IsPlainKind(result.fKind) && RunRealsAlone(inLine.fValue, number)) {
		SetNumberCell(number, result);
		return number.fKind == lkBoolean ? (number.fBoolean ? 1 : 0) : -1;
	}
	if (inLine.fValue.fHasCalls && fContext->GetCatchErrors() != 0) [[unlikely]] {
		// Under an error method the walk goes on past a failed call in its own way: its
		// condition, then, is the walk's.
		EnsureBound();
		EvaluateCondition(fRun, inTokens, false, &result);
		fPrecisionKnown = false;
	} else if (inLine.fValue.fHasCalls) {
		ConditionValueWithCalls(inLine, inTokens, result);
	} else if (const int answer = inLine.fComparesTextConstant ? CompareVariableToTextConstant(inLine.fValue) : CompareTextOperands(inLine.fValue); answer >= 0) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		operators::SetBoolean(result, answer != 0);
	} else if (!inLine.fValue.IsEmpty() && EvaluateNumbers(inLine.fValue, number)) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		SetNumberCell(number, result);
	} else if (!inLine.fValue.IsEmpty() && Evaluate(inLine.fValue)) {
		ClearLanguageValue(result);
		if (IsPlainKind(fRegisters[0].fKind))
			std::memcpy(&result, &fRegisters[0], kPlainBytes);
		else
			CopyLanguageValue(fRegisters[0], result);
		fRegisters[0].fKind = lkUndefined;
	} else {
		EnsureBound();
		EvaluateCondition(fRun, inTokens, false, &result);
		fPrecisionKnown = false; // the condition may call a method that sets it
	}
	if (result.fKind == lkBoolean)
		return result.fPayload[0] != 0 ? 1 : 0;
	return result.fKind == lkUndefined ? -2 : -1;
}

// The assignment of an undeclared local (or a declared one of the value's kind), as the
// walk's assignment does it; false when the walk must do it.
bool CompiledRun::StoreLocal(const CompiledLine& inLine, LanguageValue& ioValue)
{
	VQzVariable* const variable = Bind(inLine.fSlot);
	if (!variable) [[unlikely]]
		return AddLocal(inLine.fSlot, ioValue);
	VariableRecord& record = variable->GetRecord();
	const uBYTE kind = ioValue.fKind;
	// The usual stores, decided by the value's kind alone: the variable holds one of the same.
	constexpr uint64_t kSameKindBytes = (uint64_t(1) << lkReal) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkDate) | (uint64_t(1) << lkTime);
	static_assert(lkReal < 64 && lkLongInteger < 64 && lkBoolean < 64 && lkDate < 64 && lkTime < 64, "the kinds are bits of one word");
	if (kind == record.fCell.fKind) [[likely]] {
		// A text over a text of an undeclared variable (a declared one is the walk's), in a
		// table of Unicode texts: Assign's move (counted, forced), the old text's buffer let go
		// unless the value is that very text.
		if (kind == lkUnicodeText && !record.IsDeclared() && fTables[fSlotScopes[inLine.fSlot]]->IsUnicodeMode()) {
			LanguageValue old;
			std::memcpy(&old, &record.fCell, kTextCellBytes);
			++record.fCounter;
			MoveCellHead(record.fCell, ioValue);
			ioValue.fKind = lkUndefined;
			if (VInlineString::GetTag(CellBytes(old) + kInlineStringOffset) != VInlineString::GetTag(CellBytes(record.fCell) + kInlineStringOffset))
				fOuter->fTextSpares.KeepOrRelease(CellBytes(old) + kInlineStringOffset);
			return true;
		}
		// A number, boolean, date or time over one of its kind (a counter, a sum, a flag),
		// declared or not: what Assign does (counted, forced), on the cell's plain bytes.
		if (kind < 64 && ((kSameKindBytes >> kind) & 1)) {
			++record.fCounter;
			std::memcpy(&record.fCell, &ioValue, kPlainBytes);
			record.fCell.fMode = 0;
			ioValue.fKind = lkUndefined;
			return true;
		}
	}
	return StoreLocalOtherwise(inLine, *variable, ioValue);
}

// StoreLocal's other stores: a value over one of another kind, a declared text, a reference.
bool CompiledRun::StoreLocalOtherwise(const CompiledLine& inLine, VQzVariable& ioVariable, LanguageValue& ioValue)
{
	LanguageValue& value = ioValue;
	VQzVariable* const variable = &ioVariable;
	const LanguageValue& current = variable->GetCell();
	uBYTE kind = value.fKind;
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText && kind != lkDate && kind != lkTime) {
		// Nothing over a variable that is not declared (nor an array): the walk leaves it as it is.
		if (kind == lkUndefined)
			return current.fKind == lkUndefined || (!variable->IsDeclared() && !IsArrayKind(current.fKind) && current.fKind != lkTextHandle);
		return (kind == lkObject || kind == lkCollection || kind == lkPointer) && StoreReference(*variable, value);
	}
	// A text or a number held now (the usual case) is neither an array nor a text handle: asked
	// inline, before the out-of-line test of the array kinds.
	const bool plainOrText = current.fKind == lkUnicodeText || IsPlainKind(current.fKind);
	if (!plainOrText && (IsArrayKind(current.fKind) || current.fKind == lkTextHandle))
		return false;
	if (variable->IsDeclared() && (current.fKind != kind || kind == lkUnicodeText))
		return false;
	if (kind == lkUnicodeText && !TableOf(inLine.fSlot)->IsUnicodeMode())
		return false;
	VariableRecord& record = variable->GetRecord();
	if (kind != lkUnicodeText && IsPlainKind(current.fKind)) {
		// Numbers over numbers: what Assign does (counted, forced), on the cell's plain bytes.
		++record.fCounter;
		std::memcpy(&record.fCell, &value, kPlainBytes);
		record.fCell.fMode = 0;
		value.fKind = lkUndefined;
		return true;
	}
	LanguageValue old;
	if (plainOrText) [[likely]] {
		// A text over a text or a number: Assign's move (counted, forced) with the old text's
		// buffer let go unless the value is that very text. Both cells are whole in their
		// first bytes.
		std::memcpy(&old, &record.fCell, kTextCellBytes);
		++record.fCounter;
		MoveCellHead(record.fCell, value);
		value.fKind = lkUndefined;
		// A number's cell keeps whatever bytes its register held past the number: its tag is no tag.
		// A small buffer the variable held alone serves the run's next text results.
		if (old.fKind == lkUnicodeText && (record.fCell.fKind != lkUnicodeText || VInlineString::GetTag(CellBytes(old) + kInlineStringOffset) != VInlineString::GetTag(CellBytes(record.fCell) + kInlineStringOffset)))
			fOuter->fTextSpares.KeepOrRelease(CellBytes(old) + kInlineStringOffset);
		return true;
	}
	std::memcpy(&old, &record.fCell, sizeof(LanguageValue));
	variable->Assign(&value, true, std::nullopt, std::nullopt);
	value.fKind = lkUndefined;
	if (!LanguageValuesShareStorage(old, record.fCell))
		FreeLanguageValueContents(old);
	return true;
}

bool CompiledRun::AddLocal(uint16_t inSlot, LanguageValue& ioValue)
{
	if (fSlotScopes[inSlot] != kLocalScope)
		return false;
	const uBYTE kind = ioValue.fKind;
	if (kind == lkUndefined)
		return true;
	VQzVariables* const table = fTables[kLocalScope];
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkDate && kind != lkTime && kind != lkObject && kind != lkCollection && kind != lkPointer && !(kind == lkUnicodeText && table->IsUnicodeMode()))
		return false;
	const uBYTE* const name = fMethod.GetSlotName(inSlot);
	size_t position = 0;
	bool added;
	// The slot's own miss, when nothing was added or went since, says where the name goes.
	CompiledRunScratch::LocalMiss& miss = fScratch->Kept().fLocalMiss;
	if (miss.fSlot == inSlot && miss.fGeneration == table->GetGeneration() && miss.fCount == table->GetCount() && miss.fCollator == fOuter->fCollator) {
		miss.fGeneration = 0;
		if (miss.fSpare >= 0) {
			VQzVariable* const made = table->AddSpare(miss.fSpare, ioValue);
			if (made) {
				ioValue.fKind = lkUndefined;
				fSlotCells[inSlot] = made;
				return true;
			}
			added = false;
		} else {
			position = miss.fPosition;
			added = table->AddFoundMissing(name, std::move(miss.fName), position, ioValue);
		}
	} else {
		if (table->FindVariable(fOuter->fCollator, name, &position))
			return false;
		added = table->AddVariable(name, position, &ioValue, std::nullopt, std::nullopt, false);
	}
	if (!added) {
		// The memory error is raised: the value is let go, as the walk lets it go.
		ClearLanguageValue(ioValue);
		RaiseError(kErrorMemoryFull);
		return true;
	}
	// The table holds what the register held; the slot is the new variable (a table's
	// variables stay where they are while its generation holds).
	ioValue.fKind = lkUndefined;
	fSlotCells[inSlot] = table->GetVariableAt(position);
	return true;
}

bool CompiledRun::StoreReference(VQzVariable& ioVariable, LanguageValue& ioValue)
{
	// An undeclared variable, or one declared of the value's kind, takes the reference as the
	// walk's assignment does (counted); arrays, text handles and other declarations are the walk's.
	const LanguageValue& current = ioVariable.GetCell();
	if (IsArrayKind(current.fKind) || current.fKind == lkTextHandle || (ioVariable.IsDeclared() && current.fKind != ioValue.fKind))
		return false;
	VariableRecord& record = ioVariable.GetRecord();
	LanguageValue old;
	std::memcpy(&old, &record.fCell, sizeof(LanguageValue));
	ioVariable.Assign(&ioValue, true, std::nullopt, std::nullopt);
	ioValue.fKind = lkUndefined;
	// The value held a reference of its own: the old one goes, even to the same object.
	FreeLanguageValueContents(old);
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::StoreNumberInParameter(LanguageValue& ioCell, const NumberValue& inNumber)
{
	const uBYTE typed = ioCell.fMode;
	if (typed != 0 && ioCell.fKind != inNumber.fKind)
		return false;
	if (!IsPlainKind(ioCell.fKind))
		ClearLanguageValue(ioCell);
	SetNumberCell(inNumber, ioCell);
	ioCell.fMode = typed;
	return true;
}

// "$n:=value" as the walk writes a parameter when the value is a number, boolean or text that
// the cell takes as it is (an untyped cell, or a typed one of the value's kind); false when the
// walk must do it (conversions, errors, a parameter the run does not have).
bool CompiledRun::StoreParameter(const CompiledLine& inLine)
{
	LanguageValue* cell = ParameterCell(inLine.fSlot);
	if (!cell)
		return false;
	// Numbers read no cell the walk resizes: the parameter's stays where it is. A value that
	// starts from a text constant or from a parameter holding a text ("$0:=$1+...") is no number.
	const CompiledOperation* first = inLine.fValue.fOperations.empty() ? nullptr : &inLine.fValue.fOperations.front();
	const bool text = first && (first->fStep == CompiledStep::kLoadTextConstant || first->fStep == CompiledStep::kStartTextConstant);
	const LanguageValue* from = first && first->fCode == CompiledOpCode::kLoad && first->fOperand.fSource == CompiledSource::kParameter ? ParameterCell(first->fOperand.fIndex) : nullptr;
	NumberValue number;
	if (!text && (!from || from->fKind != lkUnicodeText) && EvaluateNumbers(inLine.fValue, number) && number.fKind != lkUndefined)
		return StoreNumberInParameter(*cell, number);
	if (!Evaluate(inLine.fValue))
		return false;
	if (!StoreParameterValue(inLine.fSlot, fRegisters[0])) {
		ClearRegisters();
		return false;
	}
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::StoreNumber(const CompiledLine& inLine, const NumberValue& inNumber)
{
	if (inNumber.fKind == lkUndefined)
		return false;
	if (inLine.fKind == CompiledLineKind::kAssignParameter) {
		LanguageValue* cell = ParameterCell(inLine.fSlot);
		return cell && StoreNumberInParameter(*cell, inNumber);
	}
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable) {
		LanguageValue cell;
		SetNumberCell(inNumber, cell);
		return AddLocal(inLine.fSlot, cell);
	}
	const LanguageValue* current = &variable->GetCell();
	if (!IsPlainKind(current->fKind) || (variable->IsDeclared() && current->fKind != inNumber.fKind))
		return false;
	// What the walk's assignment does for a number over a number.
	VariableRecord& record = variable->GetRecord();
	++record.fCounter;
	SetNumberCell(inNumber, record.fCell);
	return true;
}

bool CompiledRun::StoreParameterValue(int32_t inNumber, LanguageValue& ioValue)
{
	LanguageValue* cell = ParameterCell(inNumber);
	if (!cell)
		return false;
	const uBYTE kind = ioValue.fKind;
	const uBYTE typed = cell->fMode;
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText) [[unlikely]] {
		// Dates, times, objects and collections move in as the others; an undefined value leaves
		// the parameter as it is, as in the walk.
		if ((kind != lkDate && kind != lkTime && kind != lkObject && kind != lkCollection && kind != lkUndefined) || (typed != 0 && cell->fKind != kind))
			return false;
		if (kind == lkUndefined)
			return true;
	} else if (typed != 0 && cell->fKind != kind) {
		return false;
	}
	// The value moves in whole: a number's bytes or a text's record.
	DropCell(*cell);
	CopyCellBytes(*cell, ioValue);
	cell->fMode = typed;
	ioValue.fKind = lkUndefined;
	return true;
}


void CompiledRun::ExecuteCommand(const CompiledLine& inLine)
{
	const CompiledCommandLine& command = *inLine.fCommand;
	const size_t count = command.fArguments.size();
	LanguageValue result;
	result.fKind = lkUndefined;
	result.fMode = 0;
	// Lone variables and constants only: an array step reads no tokens, the line is bound for
	// the command's call alone.
	const bool arrayStep = MayBeArrayStep(command.fCommand);
	if (arrayStep && inLine.fValue.IsEmpty() && RunArrayStep(command.fCommand, command.fArguments.data(), count, command.fMatch, command.fArraySite, result))
		return;
	BindLine();
	if (!inLine.fValue.IsEmpty() && !Evaluate(inLine.fValue)) {
		const bool failed = fCallFailed;
		ClearRegisters();
		EndCalls();
		if (!failed)
			WalkLine();
		return;
	}
	if (arrayStep && !inLine.fValue.IsEmpty() && RunArrayStep(command.fCommand, command.fArguments.data(), count, command.fMatch, command.fArraySite, result)) {
		EndCalls();
		return;
	}
	fPrecisionKnown = false; // the command may set it
	// A line of lone arguments met the direct road already (Execute): only the others ask.
	if ((inLine.fDirectBody && !inLine.fValue.IsEmpty() && CallDirectBody(command, result)) || CallCommandOnCells(command, result)) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		EndCalls();
		return;
	}
	CommandArgument arguments[kMaxCallArguments];
	for (size_t i = 0; i < count; ++i)
		PrepareArgument(command.fArguments[i], arguments[i]);
	int16_t code = 0;
	const bool called = CallCommandWithArguments(command.fCommand, arguments, int32_t(count), result, fRun, code, &command.fMatch, TaskErrors());
	if (!IsPlainKind(result.fKind))
		ClearLanguageValue(result);
	EndCalls();
	if (called)
		return;
	// Not matched as they stand: the walk evaluates the arguments again and matches them.
	for (size_t i = 0; i < count; ++i)
		if (!IsPlainKind(arguments[i].fValue.fKind))
			ClearLanguageValue(arguments[i].fValue);
	ClearRegisters();
	WalkLine();
}

inline void CompiledRun::ExecuteWithCalls(const CompiledLine& inLine)
{
	// A line whose number roads stopped at an operand of another kind ("$n:=$n+text_length($t)")
	// goes to the cells for a while: the roads give what the cells give, only slower there.
	if (fNumbersMissed && inLine.fKind != CompiledLineKind::kCall) [[unlikely]] {
		// A count for each of the method's lines (NoteNumbersMissed made them all).
		uint8_t& missed = fScratch->fNumbersMissed.data()[fRun.fLine - 1];
		if (missed != 0) {
			--missed;
			StoreEvaluated(inLine, Evaluate(inLine.fValue));
			return;
		}
	}
	// Reals first: a call's arguments and result as reals, without cells in between.
	if (inLine.fKind != CompiledLineKind::kCall && inLine.fValue.fReals) {
		NumberValue real;
		if (RunReals<true>(inLine.fValue, real) && StoreNumber(inLine, real)) {
			// Every call's result was read as a real.
			for (int32_t i = 0; i < fMadeCalls; ++i)
				fCallResults[i].fKind = lkUndefined;
			fMadeCalls = 0;
			fCallFailed = false;
			return;
		}
	}
	ExecuteWithCallsOtherwise(inLine);
}

[[gnu::always_inline]] inline void CompiledRun::StoreEvaluated(const CompiledLine& inLine, bool inEvaluated)
{
	// A value that is one call's result: the result taken from the call (the evaluation
	// passed over its load); a local stores it from the call's cell, a declined store leaving
	// it there for the walk.
	LanguageValue* value = &fRegisters[0];
	bool evaluated = inEvaluated;
	if (evaluated && inLine.fMovesResult) {
		const CompiledOperation& load = inLine.fValue.fOperations.back();
		LanguageValue& result = fCallResults[load.fOperand.fIndex];
		if (inLine.fKind == CompiledLineKind::kAssignVariable && IsMovedResultKind(result.fKind)) [[likely]]
			value = &result;
		else
			evaluated = MoveCallResult(load.fOperand.fIndex, fRegisters[0]) || TakeMovedResult(load);
	}
	if (!evaluated && fCallFailed) {
		ClearRegisters();
		EndCalls();
		return;
	}
	bool done = evaluated;
	if (evaluated && (inLine.fKind == CompiledLineKind::kAssignVariable || inLine.fKind == CompiledLineKind::kUpdateVariable || inLine.fKind == CompiledLineKind::kUpdateByMember))
		done = StoreLocal(inLine, *value);
	else if (evaluated && inLine.fKind == CompiledLineKind::kAssignParameter)
		done = StoreParameterValueInline(inLine.fSlot, fRegisters[0]);
	// A declined store left the value as it was: a moved result goes back for the walk.
	if (!done && inLine.fMovesResult && evaluated)
		PutBackMovedResult(inLine.fValue.fOperations.back());
	ClearRegisters();
	fRegistersUsed = false; // none left for the run's end to clear
	if (done) {
		EndCalls();
	} else {
		EnsureBound();
		WalkWithCalls(fRun.fTokens, nullptr);
	}
}

void CompiledRun::ExecuteWithCallsOtherwise(const CompiledLine& inLine)
{
	if (inLine.fKind == CompiledLineKind::kCall) {
		// A call stores nothing: evaluated, only its expression's registers are cleared (a call
		// line moves no result); the rest as StoreEvaluated takes it.
		if (Evaluate(inLine.fValue)) [[likely]] {
			// The line's last operation is its call. A project method's call made (on any road)
			// leaves its window undefined, its $0's register and its arguments' (they are moved
			// into the call), and nothing of the line writes below it: only the registers past
			// the window, where the arguments' own calls and indexes are evaluated, may hold a
			// value.
			const CompiledOperation& call = inLine.fValue.fOperations.back();
			for (LanguageValue *cell = fRegisters.data() + call.fTarget + call.fOperator, *end = fRegisters.data() + inLine.fValue.fRegisters; cell < end; ++cell)
				if (cell->fKind != lkUndefined)
					DropCell(*cell);
			fRegistersUsed = false;
			EndCalls();
		} else {
			StoreEvaluated(inLine, false);
		}
		return;
	}
	// Past a call made on reals, the number path would call again: it is left out.
	const bool numbers = fMadeCalls == 0 && !fCallFailed && RunNumbers<true>(inLine.fValue);
	if (fCallFailed) {
		ClearRegisters();
		EndCalls();
		return;
	}
	if (numbers && StoreNumber(inLine, fNumbers[0])) {
		EndCalls();
		return;
	}
	ClearRegisters();
	// A road that made the calls and stopped past them (a result of another kind): the line
	// goes to the cells for a while, as one whose roads stop at an operand does.
	if (fMadeCalls > 0) [[unlikely]] {
		NoteNumbersMissed();
		ExecutePastCalls(inLine);
		return;
	}
	if (!numbers)
		NoteNumbersMissed();
	StoreEvaluated(inLine, Evaluate(inLine.fValue));
}

void CompiledRun::NoteNumbersMissed()
{
	// Tried again after that many runs: the operands' kinds may change.
	constexpr uint8_t kRunsInCells = 64;
	std::vector<uint8_t>& missed = fScratch->fNumbersMissed;
	const size_t line = size_t(fRun.fLine - 1);
	if (missed.empty())
		missed.assign(size_t(fMethod.GetLineCount()), 0);
	if (line < missed.size()) {
		missed[line] = kRunsInCells;
		fNumbersMissed = true;
	}
}

void CompiledRun::ExecutePastCalls(const CompiledLine& inLine)
{
	StoreEvaluated(inLine, EvaluateFrom<true>(inLine.fValue));
}

// A line that updates a number (fUpdatesNumber, by a literal; kUpdateVariable, by a parameter
// or another variable), with a number in the variable and in inBy: what EvaluateNumbers and the
// store of a number over a number do, in one step; false, with nothing done, otherwise.
template <class Operand>
bool CompiledRun::UpdateNumber(const CompiledLine& inLine, const Operand& inBy)
{
	const uBYTE op = inLine.fUpdateOperator;
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	VariableRecord& record = variable->GetRecord();
	if (inBy.fKind == lkReal && record.fCell.fKind == lkReal) {
		// A real by a real literal, the usual case: the kind stays.
		double result = CellGet<double>(&record.fCell, kValueOffset);
		++record.fCounter;
		operators::CombineReals(result, inBy.fReal, op);
		CellSet<double>(&record.fCell, kValueOffset, result);
		record.fCell.fMode = 0;
		return true;
	}
	const uBYTE kind = record.fCell.fKind;
	if (kind != lkReal && kind != lkLongInteger)
		return false;
	NumberValue result;
	if (kind == lkLongInteger && inBy.fKind == lkLongInteger) {
		result.fKind = lkLongInteger;
		result.fLong = CellGet<int32_t>(&record.fCell, kValueOffset);
		operators::CombineLongs(result.fLong, inBy.fLong, op);
	} else {
		result.fKind = lkReal;
		result.fReal = kind == lkReal ? CellGet<double>(&record.fCell, kValueOffset) : double(CellGet<int32_t>(&record.fCell, kValueOffset));
		operators::CombineReals(result.fReal, inBy.fKind == lkReal ? inBy.fReal : double(inBy.fLong), op);
	}
	if (variable->IsDeclared() && kind != result.fKind)
		return false;
	++record.fCounter;
	SetNumberCell(result, record.fCell);
	return true;
}

// A kUpdateVariable line's operand read as a number: the update in one step, or false with
// nothing done (another kind, a missing parameter, an undefined operand).
bool CompiledRun::UpdateNumberByOperand(const CompiledLine& inLine)
{
	const CompiledOperand& operand = inLine.fValue.fOperations[1].fOperand;
	// A bound variable that holds no number ("$s:=$s+$c" on texts) declines before the frame
	// the update keeps.
	const LanguageValue* bound = nullptr;
	if (operand.fSource == CompiledSource::kVariable && VQzVariables::GetLastGeneration() == fGenerationsAt)
		if (const VQzVariable* const variable = fSlotCells[operand.fIndex]) {
			bound = &variable->GetCell();
			const uBYTE kind = bound->fKind;
			if (kind != lkReal && kind != lkLongInteger)
				return false;
			// UpdateNumber's usual case with no frame either: a real by a real (the line's
			// operator one of +, - and *).
			const uBYTE op = inLine.fUpdateOperator;
			VQzVariable* const target = fSlotCells[inLine.fSlot];
			if (kind == lkReal && target && target->GetCell().fKind == lkReal) {
				VariableRecord& record = target->GetRecord();
				double result = CellGet<double>(&record.fCell, kValueOffset);
				++record.fCounter;
				operators::CombineReals(result, CellGet<double>(bound, kValueOffset), op);
				CellSet<double>(&record.fCell, kValueOffset, result);
				record.fCell.fMode = 0;
				return true;
			}
		}
	return UpdateNumberByOperandOtherwise(inLine, bound);
}

bool CompiledRun::UpdateNumberByOperandOtherwise(const CompiledLine& inLine, const LanguageValue* inBound)
{
	const CompiledOperand& operand = inLine.fValue.fOperations[1].fOperand;
	const LanguageValue* cell = inBound;
	if (!cell && operand.fSource == CompiledSource::kParameter) {
		cell = ParameterCell(operand.fIndex);
	} else if (!cell) {
		const VQzVariable* other = Bind(operand.fIndex);
		cell = other ? &other->GetCell() : nullptr;
	}
	if (!cell)
		return false;
	struct {
		uBYTE fKind;
		double fReal;
		int32_t fLong;
	} by{ cell->fKind, 0, 0 };
	if (by.fKind == lkReal)
		by.fReal = CellGet<double>(cell, kValueOffset);
	else if (by.fKind == lkLongInteger)
		by.fLong = CellGet<int32_t>(cell, kValueOffset);
	else
		return false;
	return UpdateNumber(inLine, by);
}

inline bool CompiledRun::UpdateNumberByMember(const CompiledLine& inLine)
{
	struct {
		uBYTE fKind = lkReal;
		double fReal = 0;
		int32_t fLong = 0;
	} by;
	return ReadRealMember(inLine.fValue.fOperations[1], by.fReal) && UpdateNumber(inLine, by);
}

// A text cell extended by another through a string, which grows its buffer; false when no
// memory could be had (the cell then holds what it held).
[[gnu::noinline]] bool AppendGrowing(LanguageValue& ioCell, const LanguageValue& inText)
{
	VString text;
	VInlineString::GetString(CellBytes(ioCell) + kInlineStringOffset, text);
	VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
	bool appended = true;
	try {
		AppendView(text, CellBytes(inText) + kInlineStringOffset);
	} catch (const std::bad_alloc&) {
		appended = false;
	}
	VInlineString::InitFromString(CellBytes(ioCell) + kInlineStringOffset, text);
	return appended;
}

namespace {

// A small text cell extended by characters into a buffer of its own grown as a string grows
// it (one of the run's spares when one serves: the buffers of the small texts the run let go),
// the old one let go after; false, nothing changed, when there are none to add, the text is
// past the spares' size (a string grows its own buffer where it is) or no buffer could be had.
[[gnu::noinline]] bool AppendIntoGrownBuffer(LanguageValue& ioCell, std::u16string_view inChars, KernelTextSpares& ioSpares)
{
	uBYTE* const record = CellBytes(ioCell) + kInlineStringOffset;
	const std::u16string_view text = VInlineString::View(record);
	const size_t length = text.size() + inChars.size();
	if (inChars.empty() || length > size_t(KernelTextSpares::kLargest))
		return false;
	// Within the spares' size, as the buffers they keep for the next texts.
	const VIndex capacity = std::min(VInlineString::GrownCapacity(VString::GetBufferCapacity(VInlineString::GetBuffer(record)), VIndex(length)), KernelTextSpares::kLargest);
	UniChar* const buffer = NewTextResultBuffer(capacity, &ioSpares);
	if (!buffer)
		return false;
	if (!text.empty())
		std::memcpy(buffer, text.data(), text.size() * sizeof(UniChar));
	std::memcpy(buffer + text.size(), inChars.data(), inChars.size() * sizeof(UniChar));
	buffer[length] = 0;
	ioSpares.KeepOrRelease(record);
	VInlineString::InitWithBuffer(record, buffer, sLONG(length));
	return true;
}

} // namespace

// "$s:="text"" over an undeclared text, in a table of Unicode texts (StoreLocal's test): the
// variable holds the constant's characters, written into its own buffer when it is their one
// holder and has the room (the appends that follow go on in place), else sharing the
// constant's buffer as the register the walk's store moves in would; false, nothing changed,
// for the general road.
bool CompiledRun::StoreTextConstant(const CompiledLine& inLine)
{
	const CompiledOperation& load = inLine.fValue.fOperations[0];
	if (inLine.fValue.fOperations.size() != 1 || load.fStep != CompiledStep::kLoadTextConstant)
		return false;
	VariableRecord* const target = TextOverTextRecord(inLine.fSlot);
	if (!target)
		return false;
	VariableRecord& record = *target;
	const LanguageValue* text = &fTexts[load.fOperand.fIndex];
	if (text->fKind == lkUndefined) [[unlikely]]
		text = TakeTextConstant(load.fOperand.fIndex);
	if (!text || text->fKind != lkUnicodeText)
		return false;
	const uBYTE* const constant = CellBytes(*text) + kInlineStringOffset;
	const std::u16string_view chars = VInlineString::View(constant);
	uBYTE* const bytes = CellBytes(record.fCell) + kInlineStringOffset;
	UniChar* const buffer = const_cast<UniChar*>(VInlineString::GetBuffer(bytes));
	if (buffer && VString::GetBufferRefCount(buffer) == 1 && size_t(VString::GetBufferCapacity(buffer)) >= chars.size()) {
		if (!chars.empty())
			std::memcpy(buffer, chars.data(), chars.size() * sizeof(UniChar));
		buffer[chars.size()] = 0;
		// A fresh tag: the record holds another text.
		VInlineString::InitWithBuffer(bytes, buffer, sLONG(chars.size()));
	} else {
		uBYTE old[VInlineString::kSize];
		std::memcpy(old, bytes, sizeof old);
		VInlineString::InitCopy(bytes, constant);
		fOuter->fTextSpares.KeepOrRelease(old);
	}
	// What Assign does: counted, forced.
	++record.fCounter;
	record.fCell.fMode = 0;
	return true;
}

// "$s:=$s+x" with an undeclared text: the variable's text extended in place.
bool CompiledRun::AppendToLocal(const CompiledLine& inLine)
{
	if (inLine.fValue.fOperations[0].fStep == CompiledStep::kLoadTextConstant) [[unlikely]]
		return StoreTextConstant(inLine);
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable || variable->IsDeclared() || variable->GetCell().fKind != lkUnicodeText || !TableOf(inLine.fSlot)->IsUnicodeMode())
		return false;
	// A variable operand bound as the target was (the generations just looked at) read at
	// once; any other through View.
	const CompiledOperand& by = inLine.fValue.fOperations[1].fOperand;
	const LanguageValue* operand;
	if (by.fSource != CompiledSource::kVariable)
		operand = View(by);
	else if (const VQzVariable* const bound = BoundVariable(by.fIndex))
		operand = &bound->GetCell();
	else
		operand = View(by);
	if (!operand || operand->fKind != lkUnicodeText)
		return false;
	LanguageValue& cell = variable->GetRecord().fCell;
	uBYTE* const record = CellBytes(cell) + kInlineStringOffset;
	const uBYTE* const from = CellBytes(*operand) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(from);
	// In the text's own buffer while it has the room; else a buffer grown, or a string that
	// grows it (which raises nothing either).
	const bool inPlace = units && VInlineString::GetLength(from) == 1 ? VInlineString::AppendUnitInPlace(record, units[0]) : VInlineString::AppendInPlace(record, VInlineString::View(from));
	if (!inPlace && !AppendIntoGrownBuffer(cell, VInlineString::View(from), fOuter->fTextSpares) && !AppendGrowing(cell, *operand))
		return false;
	// What Assign does with the variable's own cell: counted, forced.
	++variable->GetRecord().fCounter;
	cell.fMode = 0;
	return true;
}

// The assignment's variable terminated again in its buffer, where the value may have gone on.
void CompiledRun::EndAppendTarget(uint16_t inSlot)
{
	fAppendTarget = nullptr;
	if (VQzVariable* variable = Bind(inSlot); variable && variable->GetCell().fKind == lkUnicodeText) {
		// TerminateInBuffer's test inline: a text terminated where it ends (most are) is left alone.
		uBYTE* const record = CellBytes(variable->GetRecord().fCell) + kInlineStringOffset;
		const UniChar* const buffer = VInlineString::GetBuffer(record);
		const sLONG length = VInlineString::GetLength(record);
		if (buffer && length >= 0 && length <= VString::GetBufferCapacity(buffer) && buffer[length] != 0)
			VInlineString::TerminateInBuffer(record);
	}
}

void CompiledRun::HandOver()
{
	SettleBorrows(); // the walk's assignments release what the variables hold
	std::vector<OpenLoop> loops;
	loops.reserve(fLoops.size());
	for (RunLoop& loop : fLoops) {
		OpenLoop& open = loops.emplace_back();
		open.fReturnLine = loop.fReturnLine;
		open.fOpen = loop.fOpen;
		open.fForEach = std::move(loop.fForEach);
		if (loop.fFor) {
			open.fName = fMethod.GetSlotName(loop.fSlot);
			open.fStarted = loop.fStarted;
			open.fStep = loop.fStep;
			open.fEnd = loop.fEnd;
		}
	}
	ClearRegisters();
	BindLine();
	fRun.fDecodedLine = nullptr;
	fHandedOver = true;
	fNext = 0;
	ContinueMethodLines(fRun, fRun.fLine, loops.data(), loops.size());
}

void CompiledRun::Run()
{
	const int32_t count = fMethod.GetLineCount();
	// A direct call sized the table it gives, and so did the caller of a run in a kept working
	// state (the state's own table).
	if (!fRun.fLines || (fDepth == 0 && !fOutermostKept && GetMemHandleSize(fRun.fLines) < int32_t(count * sizeof(MemHandle))))
		return;
	fLineHandles = reinterpret_cast<MemHandle*>(*fRun.fLines);
	// The lines that do nothing first are passed, as every line's follow passes them: they look
	// for no stop (as in the walk) and count for the yields.
	fRun.fLine = fMethod.fFirstLine;
	const CompiledLine* const lines = fMethod.fLines.data();
	int32_t current = fRun.fLine; // kept at hand
	// Read once: the lines' calls cannot move them.
	VYieldPacer& pacer = *fYieldPacer;
	if (fMethod.fFirstPassed != 0)
		CountPassedLines(fMethod.fFirstPassed);
	// The lines by CompiledLineKind, each a label of the loop below: one indirect jump a line.
	static const void* const kLines[] = { &&lineNothing, &&lineElse, &&lineTokenWalk, &&lineAssignVariable, &&lineUpdateVariable, &&lineUpdateByMember, &&lineAssignParameter, &&lineCall, &&lineIf, &&lineIfParameter, &&lineIfMembers, &&lineIfMemberCompared, &&lineWhile, &&lineEndWhile, &&lineRepeat, &&lineUntil, &&lineFor, &&lineEndFor, &&lineCaseOf, &&lineCaseBranch, &&lineForEach, &&lineEndForEach, &&lineAssignElement, &&lineCommand, &&lineAssignField, &&lineAssignMember, &&lineMemberCall, &&lineAssignPointed, &&lineAssignPointedElement, &&lineFollowPassing, &&lineAssignsCharacter, &&lineAssignsCharacterPassing, &&lineAssignsElement, &&lineAssignsElementPassing };
	static_assert(std::size(kLines) == size_t(CompiledLine::kAssignsElementPassing) + 1, "a label for every kind of line");
	const VDBLanguageContext* const errorState = fErrorState;
	// What the usual line's test holds fNext under: the line count, or 0 while a stop asked
	// before the line (at the run's start, at a yield, by an error method) is to be looked
	// for after it. The lines of the run's own steps alone (numbers, conditions without calls)
	// do not look: they cannot ask for one. The others look themselves (CheckStop).
	uint32_t limit = uint32_t(count);
	LetGoStopRequest();
	if (StopAsked()) [[unlikely]]
		limit = 0;
	while (true) {
		// The error code is 0 here (a line that leaves one ends the run) unless a yield set it.
		bool yielded = false;
		if (pacer.Due()) [[unlikely]] {
			// The frames are made only when something else may run and look at them.
			SettleBorrows();
			fContext->YieldPoint([](void* inRun) { static_cast<CompiledRun*>(inRun)->BindLine(); }, this);
			fPrecisionKnown = false;
			yielded = true;
			current = fRun.fLine;
			LetGoStopRequest();
			// (An error the yield left skips the line: the error method comes first.)
			if (StopAsked() && !HasError())
				limit = 0;
		}
		const CompiledLine& line = lines[current - 1];
		fNext = line.fFollow;
		if (yielded && HasError()) [[unlikely]]
			goto lineDone;
		goto *kLines[line.fDispatch];
	lineFollowPassing:
		// On past the lines that do nothing after it, counted for the yields at once.
		pacer.Count(line.fFollowPassed);
		goto *kLines[size_t(line.fKind)];
	lineNothing:
		goto lineDone;
	lineTokenWalk:
		WalkLine();
		CheckStop();
		goto lineDone;
	lineAssignVariable: {
		if (line.fUpdatesNumber && UpdateNumber(line, *line.fUpdateConstant))
			goto lineDone;
	assignment: // a kUpdateVariable line its one step did not take
		if (line.fValue.fHasCalls) {
			fBindPending = true;
			// "$s:=$s+...": only commands are called after the variable is read (see
			// CallOperand), and the text grows in place as on the lines without calls. A made
			// run binds the line now, as its calls would; a callee not made is bound only when
			// something reads the line (its frame is not made for it).
			const CompiledOperation& first = line.fValue.fOperations[0];
			if (first.fCode == CompiledOpCode::kLoad && first.fOperand.fSource == CompiledSource::kVariable && first.fOperand.fIndex == line.fSlot) {
				if (fMade)
					BindCurrentLine();
				if (const VQzVariable* variable = Bind(line.fSlot); variable && variable->GetCell().fKind == lkUnicodeText && fMethod.GetSlotScope(line.fSlot) != kInterprocessScope)
					fAppendTarget = &variable->GetCell();
			}
			ExecuteWithCalls(line);
			if (fAppendTarget)
				EndAppendTarget(line.fSlot);
			CheckStop();
			goto lineDone;
		}
		// The line is bound when something reads it (a run called directly makes no frame
		// for a line that only stores).
		fBindPending = true;
		bool done = false;
		if (line.fAppendsToTarget)
			done = AppendToLocal(line);
		NumberValue number;
		if (!done && EvaluateNumbers(line.fValue, number))
			done = StoreNumber(line, number);
		if (!done) {
			// Not an interprocess variable: other processes may read it meanwhile.
			if (line.fValue.fReadsTarget)
				if (const VQzVariable* variable = Bind(line.fSlot); variable && variable->GetCell().fKind == lkUnicodeText && fMethod.GetSlotScope(line.fSlot) != kInterprocessScope)
					fAppendTarget = &variable->GetCell();
			done = Evaluate(line.fValue) && StoreLocal(line);
			ClearRegistersBelow(line.fValue.fRegisters);
		}
		if (!done)
			WalkLine();
		if (fAppendTarget)
			EndAppendTarget(line.fSlot);
		if (!done)
			CheckStop();
		goto lineDone;
	}
	lineAssignParameter:
		if (line.fValue.fHasCalls) {
			fBindPending = true;
			ExecuteWithCalls(line);
		} else if (!StoreParameter(line))
			WalkLine();
		CheckStop();
		goto lineDone;
	lineAssignElement:
		// The numbers' road first, or a lone text's at the array's own count read at once, the
		// line bound when something reads it (neither makes a call nor asks for a stop).
		if (!line.fValue.fHasCalls) {
			fBindPending = true;
			if (!line.fEnd.fHasCalls ? StoreNumberElement<false>(line, nullptr) : line.fEnd.fOneSize && line.fValue.fShape == CompiledExpression::Shape::kOperand && StoreTextAtOwnSize(line))
				goto lineDone;
		}
		RunStoreLine(&CompiledRun::StoreElement, line);
		goto lineDone;
	lineAssignPointed:
		RunPointedLine(line);
		goto lineDone;
	lineAssignPointedElement:
		RunPointedElementLine(line);
		goto lineDone;
	lineMemberCall:
		if (line.fPushes && RunPushLine(line))
			goto lineDone;
		RunStoreLine(&CompiledRun::CallMemberLine, line);
		goto lineDone;
	lineAssignMember:
		if (line.fStoresIndexedNumber && StoreIndexedNumber(line))
			goto lineDone;
		RunStoreLine(&CompiledRun::StoreMember, line);
		goto lineDone;
	lineAssignField:
		RunStoreLine(&CompiledRun::StoreField, line);
		goto lineDone;
	lineCall:
		fBindPending = true;
		ExecuteWithCalls(line);
		CheckStop();
		goto lineDone;
	lineCommand:
		if (line.fArrayEdit && RunArrayEditLine(line)) {
			CheckStop();
			goto lineDone;
		}
		// A line of lone constants and variables takes its direct body's road at once.
		if (!line.fDirectBody || !line.fValue.IsEmpty() || !CallDirectLine(line, current)) {
			ExecuteCommand(line);
			CheckStop();
		}
		goto lineDone;
	lineIfMemberCompared:
		if (CompareMember(line))
			goto lineDone;
	lineIfMembers: {
		// On reals, properties read where they are; anything else as an If.
		LanguageValue& result = fRun.fResult;
		NumberValue number;
		if (IsPlainKind(result.fKind) && RunRealsWithMembers(line.fValue, number) && number.fKind == lkBoolean) {
			SetNumberCell(number, result);
			if (!number.fBoolean)
				JumpPastNothing(line);
			goto lineDone;
		}
		RunIf(line);
		goto lineDone;
	}
	lineIfParameter:
		if (CompareParameter(line))
			goto lineDone;
	lineIf: {
		RunIf(line);
		goto lineDone;
	}
	lineElse:
		JumpPastNothing(line);
		goto lineDone;
	lineWhile: {
		int value = Condition(line);
		// A condition without calls answering true or false ran nothing that asks for a stop.
		if (line.fValue.fHasCalls || uint32_t(value) > 1)
			CheckStop();
		// Its End while comes back here with the loop still open (the walk closes it there and
		// opens it again): one record the whole loop, none made a turn.
		const bool open = !fLoops.empty() && fLoops.back().fReturnLine == current && fLoops.back().fOpen == TokenWhile;
		if (value == 1) {
			if (!open)
				fLoops.push_back({ current, TokenWhile });
			goto lineDone;
		}
		if (open)
			fLoops.pop_back();
		if (value != 0 && !HasError())
			RaiseError(kErrorBooleanExpected);
		JumpPastNothing(line);
		goto lineDone;
	}
	lineEndWhile:
		if (PopLoop())
			fNext = fLoops.back().fReturnLine;
		goto lineDone;
	lineRepeat:
		fLoops.push_back({ current, TokenRepeat });
		goto lineDone;
	lineUntil: {
		if (!PopLoop())
			goto lineDone;
		int value = Condition(line);
		if (line.fValue.fHasCalls || uint32_t(value) > 1)
			CheckStop();
		if (value == 0) {
			fNext = fLoops.back().fReturnLine + 1;
			goto lineDone;
		}
		if (value != 1 && !HasError())
			RaiseError(kErrorBooleanExpected);
		fLoops.pop_back();
		goto lineDone;
	}
	lineFor:
		// Bound when something reads the line: a local's start is stored here, without the
		// frame of a callee not made.
		fBindPending = true;
		DoFor(line);
		LetGoStopRequest(); // its bounds may call
		goto lineDone;
	lineCaseOf:
		// Bound when something reads the line: a branch's call, error, walk or stop binds it.
		fBindPending = true;
		TestBranches(line, 0);
		goto lineDone;
	lineCaseBranch:
		JumpPastNothing(line);
		goto lineDone;
	lineEndFor:
		DoEndFor();
		goto lineDone;
	lineForEach:
		BindLine();
		DoForEach(line);
		LetGoStopRequest(); // its header may call
		goto lineDone;
	lineEndForEach:
		DoEndForEach();
		LetGoStopRequest(); // its clause may call
		goto lineDone;
	lineUpdateVariable:
		if (UpdateNumberByOperand(line))
			goto lineDone;
		goto assignment; // the line as any assignment
	lineUpdateByMember:
		if (UpdateNumberByMember(line))
			goto lineDone;
		goto assignment;
	lineAssignsCharacterPassing:
		pacer.Count(line.fFollowPassed);
	lineAssignsCharacter:
		if (AssignCharacter(line))
			goto lineDone;
		goto lineAssignVariable;
	lineAssignsElementPassing:
		pacer.Count(line.fFollowPassed);
	lineAssignsElement:
		if (AssignElement(line))
			goto lineDone;
		goto lineAssignVariable;
	lineDone:
		int16_t code = errorState->PeekOwnErrorCode();
		// The usual line: no error, the next line in the method (a hand-over leaves fNext 0).
		if (code == 0 && uint32_t(fNext - 1) < limit) [[likely]] {
			current = fNext;
			fRun.fLine = current;
			continue;
		}
		if (fHandedOver)
			return;
		if (limit == 0) [[unlikely]] {
			// A line that does nothing (reached as it is) looks for no stop, as in the walk.
			const CompiledLineKind kind = line.fKind;
			if (code == 0 && uint32_t(fNext - 1) < uint32_t(count) && (kind == CompiledLineKind::kNothing || kind == CompiledLineKind::kElse || kind == CompiledLineKind::kCaseBranch)) {
				current = fNext;
				fRun.fLine = current;
				continue;
			}
			// The stop asked before the line, seen after it as the line's own look would.
			limit = uint32_t(count);
			CheckStop();
			code = errorState->PeekOwnErrorCode();
			if (code == 0 && uint32_t(fNext - 1) < limit) {
				current = fNext;
				fRun.fLine = current;
				continue;
			}
		}
		const bool erred = code != 0;
		if (erred) {
			SettleBorrows(); // the error method (or the debugger) may read the variables
			BindLine();
			while (code != 0) {
				// As in the walk, a Case of whose branch failed then tests its next branches.
				bool handled = RunErrorMethodAfterLine(fRun, fFailedLine != 0 ? fFailedLine : current, code);
				fPrecisionKnown = false; // the error method may have set it
				code = fErrorState->PeekOwnErrorCode();
				if (code != 0 || !handled || fResumeBranch == 0)
					break;
				size_t from = fResumeBranch - 1;
				fFailedLine = 0;
				fResumeBranch = 0;
				fRun.fTokens = fLineHandles[current - 1];
				TestBranches(line, from);
				code = fErrorState->PeekOwnErrorCode();
			}
			// A failed Case branch is only ever noted with an error: none after it.
			fFailedLine = 0;
			fResumeBranch = 0;
		}
		current = fNext;
		fRun.fLine = current;
		if (current <= 0 || current > count || (code != 0 && HasError()))
			break;
		if (erred) {
			// The error method ran: its requests are let go, and a stop it asked for is seen
			// after the next line, as before any line.
			LetGoStopRequest();
			if (StopAsked())
				limit = 0;
		}
	}
	SettleBorrows();
	fLoops.clear();
}

} // namespace compiled
