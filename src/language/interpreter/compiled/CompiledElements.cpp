// The compiled steps on parts of values: array elements read and written in their cells,
// characters of texts, fields, and properties read into registers.

#include "language/interpreter/compiled/CompiledRun.h"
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
	// An index of one operand and constants read at once; one of array_size steps
	// ("$a{array_size($a)}") on the number path, which reads the counts and raises nothing (the
	// cells evaluate it again when it declines). Not before a value with calls: the walk that
	// takes over a call of the value finds the index's results.
	if (!(inLine.fEnd.fQuickIndex && QuickPosition(inLine.fEnd, position)) &&
		(inLine.fEnd.fArraySizes != CompiledExpression::ArraySizes::kAlone || inLine.fValue.fHasCalls || !IndexOfArraySizes(inLine.fEnd, position))) {
		if (!Evaluate(inLine.fEnd))
			return failedCall();
		// A long or a real index read here, as LanguageValueToLong reads it, without the call.
		const LanguageValue& index = fRegisters[0];
		const bool indexed = index.fKind == lkLongInteger ? (position = CellGet<int32_t>(&index, kValueOffset), true)
			: index.fKind == lkReal                         ? (position = operators::RoundToLongOfWhole(CellGet<double>(&index, kValueOffset)), true)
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
	if (result != kLvOK) {
		ForgetReadings();
		RaiseFrameError(result == kLvOutOfRange ? kErrorOutOfRange : kErrorWrongKind, fRun.fFrame);
	}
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
	if (next->fCode == Instruction::kLoad) {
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

// StorePointedElement's, in the pointers' source.
template bool CompiledRun::StoreElementIn<true>(const CompiledLine&, LanguageValue*);
template bool CompiledRun::StoreElementIn<false, true>(const CompiledLine&, LanguageValue*);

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
		outPosition = operators::RoundToLongOfWhole(CellGet<double>(&inIndex, kValueOffset));
		return true;
	}
	return IsNumericValueKind(inIndex.fKind) && LanguageValueToLong(inIndex, &outPosition, false);
}

} // namespace

bool CompiledRun::ReadCharacter(const CompiledOperation& inOperation)
{
	// The text of a variable or of a parameter ("$1[[i]]").
	const LanguageValue* text;
	if (inOperation.fOperand.fSource == CompiledSource::kVariable) [[likely]] {
		const VQzVariable* const variable = Bind(inOperation.fOperand.fIndex);
		text = variable ? &variable->GetCell() : nullptr;
	} else {
		text = ParameterCell(inOperation.fOperand.fIndex);
	}
	if (!text || text->fKind != lkUnicodeText)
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
		position = operators::RoundToLongOfWhole(CellGet<double>(&index, kValueOffset));
	else if (!CharacterPosition(index, position))
		return false;
	// GetTextCharacter's Unicode road inline: a place out of the text is the walk's to report.
	const uBYTE* const record = CellBytes(*text) + kInlineStringOffset;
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

namespace {

// The unit at a 1-based place of a bound variable's text; null when it holds no text or the
// place is out of it.
[[gnu::always_inline]] inline const UniChar* UnitOfText(const VQzVariable* inText, int64_t inPosition)
{
	if (!inText || inText->GetCell().fKind != lkUnicodeText)
		return nullptr;
	const uBYTE* const record = CellBytes(inText->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(record);
	if (!units || inPosition < 1 || inPosition > VInlineString::GetLength(record))
		return nullptr;
	return units + (inPosition - 1);
}

} // namespace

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
		position = operators::RoundToLongOfWhole(CellGet<double>(index, kValueOffset));
	else
		return false;
	const UniChar* const unit = UnitOfText(Bind(inRead.fOperand.fIndex), position);
	if (!unit)
		return false;
	outUnit = std::u16string_view(unit, 1);
	return true;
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
	// Nothing below calls, and every decline is a jump to the other road. The index's, the
	// text's and the target's variables are read at once: the line's two steps are the index's
	// load and the read (a kCombine between them is the other road's).
	const CompiledOperation* const operations = inLine.fValue.fOperations.data();
	VQzVariable* const* const cells = fSlotCells;
	const CompiledOperand& from = operations[0].fOperand;
	if (from.fSource != CompiledSource::kVariable || operations[1].fCode != Instruction::kCharacter)
		return AssignCharacterOtherwise(inLine);
	const VQzVariable* const variable = cells[from.fIndex];
	const VQzVariable* const source = cells[operations[1].fOperand.fIndex];
	VQzVariable* const target = cells[inLine.fSlot];
	if (!variable || !source || !target || source->GetCell().fKind != lkUnicodeText)
		return AssignCharacterOtherwise(inLine);
	const uBYTE* const text = CellBytes(source->GetCell()) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(text);
	const uint32_t length = uint32_t(VInlineString::GetLength(text));
	// A place within the text: a whole real (any other, NaN included, is the other road's) or
	// a long; 1 to the length, as an unsigned count from 0 (a negative length is past any).
	const LanguageValue& index = variable->GetCell();
	uint32_t from0;
	if (index.fKind == lkReal) {
		const double real = CellGet<double>(&index, kValueOffset);
		if (!(real >= 1.0 && real <= 2147483647.0))
			return AssignCharacterOtherwise(inLine);
		const int32_t position = int32_t(real);
		if (double(position) != real)
			return AssignCharacterOtherwise(inLine);
		from0 = uint32_t(position) - 1;
	} else if (index.fKind == lkLongInteger) {
		from0 = uint32_t(CellGet<int32_t>(&index, kValueOffset)) - 1;
	} else {
		return AssignCharacterOtherwise(inLine);
	}
	if (from0 >= length || !units)
		return AssignCharacterOtherwise(inLine);
	VariableRecord& record = target->GetRecord();
	uBYTE* const bytes = CellBytes(record.fCell) + kInlineStringOffset;
	UniChar* const buffer = const_cast<UniChar*>(VInlineString::GetBuffer(bytes));
	if (record.fCell.fKind != lkUnicodeText || record.IsDeclared() || !buffer || VString::GetBufferRefCount(buffer) != 1 || VString::GetBufferCapacity(buffer) < 1 || !fTables[fSlotScopes[inLine.fSlot]]->IsUnicodeMode())
		return AssignCharacterOtherwise(inLine);
	// The record's fresh tag drawn from this thread's block with no call (the other road draws
	// a block when none is left: nothing is changed before).
	const UniChar unit = units[from0];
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
			position = operators::RoundToLongOfWhole(real);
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
	const UniChar* const read = UnitOfText(Bind(operations[count - 1].fOperand.fIndex), position);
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

// The usual read first, with no frame of saved registers: a bound variable's collection, at a
// long or a whole real in range, its text element into an empty register sharing the element's
// buffer (the record's tag drawn with no call); ReadIndexOtherwise for the rest, from the start
// (nothing is changed before the register is written).
bool CompiledRun::ReadIndex(const CompiledOperation& inOperation)
{
	if (inOperation.fOperand.fSource != CompiledSource::kVariable)
		return ReadIndexOtherwise(inOperation);
	const VQzVariable* const variable = BoundVariable(inOperation.fOperand.fIndex);
	if (!variable || variable->GetCell().fKind != lkCollection)
		return ReadIndexOtherwise(inOperation);
	const auto* const collection = static_cast<const VJSONArray*>(GetCellReference(variable->GetCell()));
	LanguageValue* const registers = fRegisters.data();
	const LanguageValue& index = registers[inOperation.fMember];
	LanguageValue& target = registers[inOperation.fTarget];
	uint32_t at;
	if (index.fKind == lkReal) {
		const double real = CellGet<double>(&index, kValueOffset);
		if (!(real >= 0.0 && real <= 2147483647.0) || double(int32_t(real)) != real)
			return ReadIndexOtherwise(inOperation);
		at = uint32_t(int32_t(real));
	} else if (index.fKind == lkLongInteger) {
		at = uint32_t(CellGet<int32_t>(&index, kValueOffset));
	} else {
		return ReadIndexOtherwise(inOperation);
	}
	// The place checked in bytes (the count would take a division); a negative long is past any.
	if (!collection || target.fKind != lkUndefined)
		return ReadIndexOtherwise(inOperation);
	const VJSONValue* const values = collection->GetValues().data();
	const size_t bytes = size_t(reinterpret_cast<const char*>(std::to_address(collection->GetValues().end())) - reinterpret_cast<const char*>(values));
	if (size_t(at) * sizeof(VJSONValue) >= bytes || values[at].GetType() != JSON_string)
		return ReadIndexOtherwise(inOperation);
	const UniChar* const buffer = values[at].GetStringBuffer();
	uLONG tag;
	if (!buffer || !VSerialCounter::NextInBlock(tInlineStringTags, tag))
		return ReadIndexOtherwise(inOperation);
	VString::RetainBuffer(buffer);
	StoreTextHead(target, sLONG(values[at].GetStringView().size()), buffer, uLONG(VString::GetBufferCapacity(buffer)) & 0x7FFFFFFF, tag);
	CellSet<uint32_t>(&target, kLentConstantOffset, 0); // no lent constant
	return true;
}

bool CompiledRun::ReadIndexOtherwise(const CompiledOperation& inOperation)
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

} // namespace compiled
