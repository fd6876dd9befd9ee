// The runner of compiled methods: the stores of the lines (locals, parameters and references
// assigned, commands and calls executed, texts appended in place) and the loop over them.
//
// Index of this file (sections marked "// ---"):
//  - Stores of locals, parameters and references
//  - Commands and calls executed
//  - Numbers updated in one step
//  - Texts appended in place
//  - The walk taking a run over
//  - The lines' steps
//  - The loop over the lines

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/compiled/CompiledTextCompare.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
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

#include <algorithm>
#include <bit>
#include <typeinfo>
#include <new>

namespace compiled {

// --- The lines' steps kept in line in the loop over the lines

// The steps of the loop's lines, each given the run it steps (the loop's own reference to it).
struct CompiledRun::LineSteps {
	// A number into the line's variable or parameter as the walk stores it; false when the
	// walk must.
	[[gnu::always_inline]] static inline bool StoreNumber(CompiledRun& ioRun, const CompiledLine& inLine, const NumberValue& inNumber);
	// A line whose expression holds calls: evaluated, then assigned or run as a call alone.
	template <LineStore kStore>
	[[gnu::always_inline]] static inline void ExecuteWithCalls(CompiledRun& ioRun, const CompiledLine& inLine);
	// The line's value evaluated (inEvaluated) or not: stored, or the line walked. Stored, only
	// the line's own registers are cleared, the mark of those an earlier line left kept.
	template <LineStore kStore = LineStore::kAny>
	[[gnu::always_inline]] static inline void StoreEvaluated(CompiledRun& ioRun, const CompiledLine& inLine, bool inEvaluated, bool inUsedBefore);
	template <class Operand>
	[[gnu::always_inline]] static inline bool UpdateNumber(CompiledRun& ioRun, const CompiledLine& inLine, const Operand& inBy);
	// A kUpdateByMember line's property read as a real: the update in one step, or false with
	// nothing done (no plain object, no such property, a property of another kind).
	[[gnu::always_inline]] static inline bool UpdateNumberByMember(CompiledRun& ioRun, const CompiledLine& inLine);
	[[gnu::always_inline]] static inline bool AppendToLocal(CompiledRun& ioRun, const CompiledLine& inLine);
	// A kIfParameter line whose parameter is a real or a long, compared as Condition does it:
	// true when its If goes on to the next line (the result set, where the run goes set), false
	// when the line must run as an If.
	[[gnu::always_inline]] static inline bool CompareParameter(CompiledRun& ioRun, const CompiledLine& inLine);
	// A kIfMemberCompared line whose property and operand hold reals, compared as RunReals
	// compares them: true when the If is done (the result set, where the run goes set), false
	// when the line must run as a kIfMembers.
	[[gnu::always_inline]] static inline bool CompareMember(CompiledRun& ioRun, const CompiledLine& inLine);
	[[gnu::always_inline]] static inline void RunAssignment(CompiledRun& ioRun, const CompiledLine& inLine);
	[[gnu::always_inline]] static inline void RunWhile(CompiledRun& ioRun, const CompiledLine& inLine, int32_t inCurrent);
	[[gnu::always_inline]] static inline void RunUntil(CompiledRun& ioRun, const CompiledLine& inLine);
	[[gnu::always_inline]] static inline void RunCommandLine(CompiledRun& ioRun, const CompiledLine& inLine, int32_t inCurrent);
	[[gnu::always_inline]] static inline void RunIfMembers(CompiledRun& ioRun, const CompiledLine& inLine);
	[[gnu::always_inline]] static inline void RunParameterLine(CompiledRun& ioRun, const CompiledLine& inLine);
	[[gnu::always_inline]] static inline void RunElementLine(CompiledRun& ioRun, const CompiledLine& inLine);
};

// --- Stores of locals, parameters and references

// The assignment of an undeclared local (or a declared one of the value's kind), as the
// walk's assignment does it; false when the walk must do it.
bool CompiledRun::StoreLocal(const CompiledLine& inLine, LanguageValue& ioValue)
{
	VQzVariable* variable = fSlotCells[inLine.fSlot];
	if (!variable) [[unlikely]] {
		// A callee's local, made again from the record its last call left where its place is known.
		if (AddKeptLocal(inLine.fSlot, ioValue))
			return true;
		variable = BindMissing(inLine.fSlot);
		if (!variable)
			return AddLocal(inLine.fSlot, ioValue);
	}
	VariableRecord& record = variable->GetRecord();
	const uBYTE kind = ioValue.fKind;
	// The usual stores, decided by the value's kind alone: the variable holds one of the same.
	constexpr uint64_t kSameKindBytes = (uint64_t(1) << lkReal) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkDate) | (uint64_t(1) << lkTime);
	static_assert(lkReal < 64 && lkLongInteger < 64 && lkBoolean < 64 && lkDate < 64 && lkTime < 64, "the kinds are bits of one word");
	if (kind == record.fCell.fKind) [[likely]] {
		// A text over a text, declared or not (a declared text takes a text as it is), in a
		// table of Unicode texts: Assign's move (counted, forced), the old text's buffer let go
		// unless the value is that very text.
		if (kind == lkUnicodeText && fTables[fSlotScopes[inLine.fSlot]]->IsUnicodeMode()) {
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

// StoreLocal's other stores: a value over one of another kind, a reference.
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
	if (variable->IsDeclared() && current.fKind != kind) {
		// A declared real takes a long as the real it is (exact); another number or boolean is
		// converted (StoreConverted); other kinds are the walk's.
		if (current.fKind != lkReal || kind != lkLongInteger) {
			if (!StoreConverted(variable->GetRecord(), value))
				return false;
			value.fKind = lkUndefined;
			return true;
		}
		VariableRecord& real = variable->GetRecord();
		++real.fCounter;
		CellSet<double>(&real.fCell, kValueOffset, double(CellGet<int32_t>(&value, kValueOffset)));
		value.fKind = lkUndefined;
		return true;
	}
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

bool CompiledRun::StoreConverted(VariableRecord& ioRecord, const LanguageValue& inValue)
{
	// A number or boolean over a declared one of another kind, converted as the walk's
	// assignment converts it (a real rounded into a long, a number into a boolean), counted.
	constexpr uint64_t kKinds = (uint64_t(1) << lkReal) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkBoolean);
	const uBYTE into = ioRecord.fCell.fKind;
	if (into == lkLongInteger && inValue.fKind == lkReal) {
		// A real into a declared long: rounded, as the general conversion rounds it.
		++ioRecord.fCounter;
		CellSet<int32_t>(&ioRecord.fCell, kValueOffset, RoundToLong(CellGet<double>(&inValue, kValueOffset)));
		ioRecord.fCell.fMode = 0;
		return true;
	}
	if (into >= 64 || inValue.fKind >= 64 || ((kKinds >> into) & 1) == 0 || ((kKinds >> inValue.fKind) & 1) == 0)
		return false;
	LanguageValue converted;
	converted.fKind = lkUndefined;
	converted.fMode = 0;
	if (!ConvertLanguageValueToKind(inValue, converted, into, 0, kConvertNumbersAndBooleans) || converted.fKind != into)
		return false;
	++ioRecord.fCounter;
	std::memcpy(&ioRecord.fCell, &converted, kPlainBytes);
	ioRecord.fCell.fMode = 0;
	return true;
}

bool CompiledRun::AddKeptLocal(uint16_t inSlot, LanguageValue& ioValue)
{
	if (fSlotScopes[inSlot] != kLocalScope)
		return false;
	VQzVariables* const table = fTables[kLocalScope];
	const uBYTE kind = ioValue.fKind;
	// AddLocal's kinds, as bits of one word.
	constexpr uint64_t kKinds = (uint64_t(1) << lkReal) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkDate) | (uint64_t(1) << lkTime) | (uint64_t(1) << lkObject) | (uint64_t(1) << lkCollection) | (uint64_t(1) << lkPointer);
	static_assert(lkReal < 64 && lkLongInteger < 64 && lkBoolean < 64 && lkDate < 64 && lkTime < 64 && lkObject < 64 && lkCollection < 64 && lkPointer < 64);
	if (kind == lkUnicodeText ? !table->IsUnicodeMode() : kind >= 64 || ((kKinds >> kind) & 1) == 0)
		return false;
	if (KeepsLocalsInFrame()) [[likely]] {
		// The slot's record holds nothing, counted from 1 and not declared, as the walk makes a
		// local: the value moves in whole.
		std::vector<std::unique_ptr<VQzVariable>>& records = fScratch->fFrameLocals;
		VQzVariable* const made = inSlot < records.size() ? records[inSlot].get() : nullptr;
		if (!made) [[unlikely]]
			return AddFrameRecord(inSlot, ioValue);
		CopyCellBytes(made->GetRecord().fCell, ioValue);
		made->GetRecord().fCell.fMode = 0;
		ioValue.fKind = lkUndefined;
		fSlotCells[inSlot] = made;
		return true;
	}
	const std::vector<CompiledRunScratch::SpareAt>& spareAt = fScratch->fSpareAt;
	if (inSlot >= spareAt.size() || fGenerations[kLocalScope] != table->GetGeneration())
		return false;
	const CompiledRunScratch::SpareAt& at = spareAt[inSlot];
	// The hint holds while the table is made from the records its last emptying kept: a
	// record not made again is the slot's variable missing, and goes where that order puts it.
	if (!table->IsSpareHintTrusted(fOuter->fCollator, at.fAt, at.fState) || table->GetLiveSpare(at.fAt))
		return false;
	VQzVariable* const made = table->AddSpare(at.fAt, ioValue);
	if (!made) {
		// The memory error is raised: the value is let go, as the walk lets it go.
		ClearLanguageValue(ioValue);
		RaiseError(kErrorMemoryFull);
		return true;
	}
	ioValue.fKind = lkUndefined;
	fSlotCells[inSlot] = made;
	return true;
}

bool CompiledRun::AddLocal(uint16_t inSlot, LanguageValue& ioValue)
{
	if (fSlotScopes[inSlot] != kLocalScope)
		return false;
	if (KeepsLocalsInFrame())
		return ioValue.fKind == lkUndefined || AddKeptLocal(inSlot, ioValue); // nothing made of an undefined value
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

namespace {

// A defined number into a parameter's cell as StoreNumber stores it.
[[gnu::always_inline]] inline bool StoreNumberInParameter(LanguageValue& ioCell, const NumberValue& inNumber)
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

} // namespace

bool CompiledRun::StoreLoneText(const CompiledLine& inLine)
{
	const CompiledOperand& from = inLine.fValue.fOperations.front().fOperand;
	const LanguageValue* lone = nullptr;
	if (from.fSource == CompiledSource::kParameter) {
		lone = ParameterCellInline(from.fIndex);
	} else if (const VQzVariable* variable = Bind(from.fIndex)) {
		lone = &variable->GetCell();
	}
	LanguageValue* const into = ParameterCellInline(inLine.fSlot);
	if (!lone || lone->fKind != lkUnicodeText || !into || into->fKind != lkUndefined || into->fMode != 0) [[unlikely]]
		return StoreParameter(inLine);
	into->fKind = lkUnicodeText;
	VInlineString::InitCopy(CellBytes(*into) + kInlineStringOffset, CellBytes(*lone) + kInlineStringOffset);
	return true;
}

// "$n:=value" as the walk writes a parameter when the value is a number, boolean or text that
// the cell takes as it is (an untyped cell, or a typed one of the value's kind); false when the
// walk must do it (conversions, errors, a parameter the run does not have).
bool CompiledRun::StoreParameter(const CompiledLine& inLine)
{
	const CompiledOperation* first = inLine.fValue.fOperations.empty() ? nullptr : &inLine.fValue.fOperations.front();
	// A lone text ("$0:=$1", "$0:=$result"): its buffer shared as the evaluation's load shares
	// it, without the operation loop and its register; straight into a parameter left empty.
	if (first && inLine.fValue.fShape == CompiledExpression::Shape::kOperand && first->fCode == Instruction::kLoad && first->fOperator == OpMultiply && !first->fMinus) {
		const LanguageValue* lone = nullptr;
		if (first->fOperand.fSource == CompiledSource::kParameter)
			lone = ParameterCell(first->fOperand.fIndex);
		else if (first->fOperand.fSource == CompiledSource::kVariable)
			if (const VQzVariable* variable = Bind(first->fOperand.fIndex))
				lone = &variable->GetCell();
		if (lone && lone->fKind == lkUnicodeText) {
			LanguageValue* const into = ParameterCell(inLine.fSlot);
			if (!into)
				return false;
			if (into->fKind == lkUndefined && into->fMode == 0) {
				// The local is read no more: its text moves into $0 (the record ends empty).
				if (inLine.fReturnsLastLocal && KeepsLocalsInFrame()) {
					LanguageValue& local = fSlotCells[first->fOperand.fIndex]->GetRecord().fCell;
					CopyCellBytes(*into, local);
					into->fMode = 0;
					local.fKind = lkUndefined;
					local.fMode = 0;
					return true;
				}
				return LoadOperand(*into, *lone);
			}
			LanguageValue value;
			LoadOperand(value, *lone);
			if (StoreParameterValueInline(inLine.fSlot, value))
				return true;
			ClearLanguageValue(value);
			return false;
		}
	}
	LanguageValue* cell = ParameterCell(inLine.fSlot);
	if (!cell)
		return false;
	// Numbers read no cell the walk resizes: the parameter's stays where it is. A value that
	// starts from a text constant or from a parameter holding a text ("$0:=$1+...") is no number.
	const bool text = first && (first->fStep == Instruction::kLoadTextConstant || first->fStep == Instruction::kStartTextConstant);
	const LanguageValue* from = first && first->fCode == Instruction::kLoad && first->fOperand.fSource == CompiledSource::kParameter ? ParameterCell(first->fOperand.fIndex) : nullptr;
	NumberValue number;
	if (!text && (!from || from->fKind != lkUnicodeText) && EvaluateNumbers(inLine.fValue, number) && number.fKind != lkUndefined)
		return StoreNumberInParameter(*cell, number);
	if (!Evaluate(inLine.fValue))
		return false;
	if (!StoreParameterValue(inLine.fSlot, fRegisters[0])) {
		ClearRegisters();
		return false;
	}
	// The evaluation may leave values past its result (an element read into its index's
	// register): the next line's steps take the registers empty.
	ClearRegistersFrom(1, inLine.fValue.fRegisters);
	return true;
}

bool CompiledRun::LineSteps::StoreNumber(CompiledRun& ioRun, const CompiledLine& inLine, const NumberValue& inNumber)
{
	if (inNumber.fKind == lkUndefined)
		return false;
	if (inLine.fKind == CompiledLineKind::kAssignParameter) {
		LanguageValue* cell = ioRun.ParameterCell(inLine.fSlot);
		return cell && StoreNumberInParameter(*cell, inNumber);
	}
	VQzVariable* variable = ioRun.fSlotCells[inLine.fSlot];
	if (!variable) [[unlikely]] {
		LanguageValue cell;
		SetNumberCell(inNumber, cell);
		if (ioRun.AddKeptLocal(inLine.fSlot, cell))
			return true;
		variable = ioRun.BindMissing(inLine.fSlot);
		if (!variable)
			return ioRun.AddLocal(inLine.fSlot, cell);
	}
	const LanguageValue* current = &variable->GetCell();
	if (!IsPlainKind(current->fKind))
		return false;
	VariableRecord& record = variable->GetRecord();
	if (variable->IsDeclared() && current->fKind != inNumber.fKind) {
		// A declared real takes a long as the real it is (exact); another number or boolean is
		// converted (StoreConverted); other kinds are the walk's.
		if (current->fKind != lkReal || inNumber.fKind != lkLongInteger) {
			LanguageValue cell;
			SetNumberCell(inNumber, cell);
			return ioRun.StoreConverted(record, cell);
		}
		++record.fCounter;
		SetNumberCell({ lkReal, false, 0, double(inNumber.fLong) }, record.fCell);
		return true;
	}
	// What the walk's assignment does for a number over a number.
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


// --- Commands and calls executed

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
	ForgetReadings(); // the command ran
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

template <CompiledRun::LineStore kStore>
void CompiledRun::LineSteps::ExecuteWithCalls(CompiledRun& ioRun, const CompiledLine& inLine)
{
	// Registers an earlier line left for the run's end (a command line's) stay marked.
	const bool usedBefore = ioRun.fRegistersUsed;
	// (A parameter's line takes the general store: specialised as well, it costs the line loop
	// more, in registers, than it saves.)
	constexpr LineStore kStored = kStore == LineStore::kVariable ? kStore : LineStore::kAny;
	// A value the number roads decline whatever its operands hold (a text constant in it) is
	// the cells' at once, as one whose roads missed is for a while.
	if (inLine.fValue.fTakesTextConstant && kStore != LineStore::kNothing) {
		StoreEvaluated<kStored>(ioRun, inLine, ioRun.Evaluate(inLine.fValue), usedBefore);
		return;
	}
	// A line whose number roads stopped at an operand of another kind ("$n:=$n+text_length($t)")
	// goes to the cells for a while: the roads give what the cells give, only slower there.
	if (ioRun.fNumbersMissed && kStore != LineStore::kNothing) [[unlikely]] {
		// A count for each of the method's lines (NoteNumbersMissed made them all).
		uint8_t& missed = ioRun.fScratch->fNumbersMissed.data()[ioRun.fRun.fLine - 1];
		if (missed != 0) {
			--missed;
			StoreEvaluated<kStored>(ioRun, inLine, ioRun.Evaluate(inLine.fValue), usedBefore);
			return;
		}
	}
	// Reals first: a call's arguments and result as reals, without cells in between.
	if (kStore != LineStore::kNothing && inLine.fValue.fReals) {
		NumberValue real;
		if (ioRun.RunReals<true>(inLine.fValue, real) && StoreNumber(ioRun, inLine, real)) {
			// Every call's result was read as a real.
			for (int32_t i = 0; i < ioRun.fMadeCalls; ++i)
				ioRun.fCallResults[i].fKind = lkUndefined;
			ioRun.fMadeCalls = 0;
			ioRun.fCallFailed = false;
			return;
		}
	}
	ioRun.ExecuteWithCallsOtherwise(inLine, usedBefore);
}

template <CompiledRun::LineStore kStore>
void CompiledRun::LineSteps::StoreEvaluated(CompiledRun& ioRun, const CompiledLine& inLine, bool inEvaluated, bool inUsedBefore)
{
	const bool variable = kStore == LineStore::kAny ? inLine.fKind == CompiledLineKind::kAssignVariable || inLine.fKind == CompiledLineKind::kUpdateVariable || inLine.fKind == CompiledLineKind::kUpdateByMember : kStore == LineStore::kVariable;
	const bool parameter = kStore == LineStore::kAny ? inLine.fKind == CompiledLineKind::kAssignParameter : kStore == LineStore::kParameter;
	// A value that is one call's result: the result taken from the call (the evaluation
	// passed over its load); a local stores it from the call's cell, a declined store leaving
	// it there for the walk.
	LanguageValue* value = &ioRun.fRegisters[0];
	bool evaluated = inEvaluated;
	if (evaluated && inLine.fMovesResult) {
		const CompiledOperation& load = inLine.fValue.fOperations.back();
		LanguageValue& result = ioRun.fCallResults[load.fOperand.fIndex];
		if (variable && inLine.fKind == CompiledLineKind::kAssignVariable && ioRun.IsMovedResultKind(result.fKind)) [[likely]]
			value = &result;
		else
			evaluated = ioRun.MoveCallResult(load.fOperand.fIndex, ioRun.fRegisters[0]) || ioRun.TakeMovedResult(load);
	}
	if (!evaluated && ioRun.fCallFailed) {
		ioRun.ClearRegisters();
		ioRun.EndCalls();
		return;
	}
	bool done = evaluated;
	if (evaluated && variable)
		done = ioRun.StoreLocal(inLine, *value);
	else if (evaluated && parameter)
		done = ioRun.StoreParameterValueInline(inLine.fSlot, ioRun.fRegisters[0]);
	// A declined store left the value as it was: a moved result goes back for the walk.
	if (!done && inLine.fMovesResult && evaluated)
		ioRun.PutBackMovedResult(inLine.fValue.fOperations.back());
	if (done) {
		// The line wrote no register past its own; a moved result may have gone through
		// register 0.
		ioRun.ClearRegistersFrom(0, 1);
		ioRun.ClearRegistersFrom(inLine.fFirstRegisterLeft, inLine.fValue.fRegisters);
		ioRun.fRegistersUsed = inUsedBefore;
		ioRun.EndCalls();
	} else {
		ioRun.ClearRegisters();
		ioRun.fRegistersUsed = false; // none left for the run's end to clear
		ioRun.EnsureBound();
		ioRun.WalkWithCalls(ioRun.fRun.fTokens, nullptr);
	}
}

void CompiledRun::ExecuteWithCallsOtherwise(const CompiledLine& inLine, bool inUsedBefore)
{
	if (inLine.fKind == CompiledLineKind::kCall) {
		// A call stores nothing: evaluated, only its expression's registers are cleared (a call
		// line moves no result); the rest as StoreEvaluated takes it. Registers an earlier line
		// left for the run's end (a command line's) stay the end's to clear.
		const bool usedBefore = inUsedBefore;
		if (Evaluate(inLine.fValue)) [[likely]] {
			// The line's last operation is its call. A project method's call made (on any road)
			// leaves its window undefined, its $0's register and its arguments' (they are moved
			// into the call), and nothing of the line writes below it: only the registers past
			// the window, where the arguments' own calls and indexes are evaluated, may hold a
			// value.
			const CompiledOperation& call = inLine.fValue.fOperations.back();
			ClearRegistersFrom(size_t(call.fTarget + call.fOperator), inLine.fValue.fRegisters);
			fRegistersUsed = usedBefore;
			EndCalls();
		} else {
			LineSteps::StoreEvaluated(*this, inLine, false, inUsedBefore);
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
	if (numbers && LineSteps::StoreNumber(*this, inLine, fNumbers[0])) {
		EndCalls();
		return;
	}
	ClearRegisters();
	// A road that made the calls and stopped past them (a result of another kind): the line
	// goes to the cells for a while, as one whose roads stop at an operand does.
	if (fMadeCalls > 0) [[unlikely]] {
		NoteNumbersMissed();
		ExecutePastCalls(inLine, inUsedBefore);
		return;
	}
	if (!numbers)
		NoteNumbersMissed();
	LineSteps::StoreEvaluated(*this, inLine, Evaluate(inLine.fValue), inUsedBefore);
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

void CompiledRun::ExecutePastCalls(const CompiledLine& inLine, bool inUsedBefore)
{
	LineSteps::StoreEvaluated(*this, inLine, EvaluateFrom<true>(inLine.fValue), inUsedBefore);
}

// --- Numbers updated in one step

// A line that updates a number (fUpdatesNumber, by a literal; kUpdateVariable, by a parameter
// or another variable), with a number in the variable and in inBy: what EvaluateNumbers and the
// store of a number over a number do, in one step; false, with nothing done, otherwise.
template <class Operand>
bool CompiledRun::LineSteps::UpdateNumber(CompiledRun& ioRun, const CompiledLine& inLine, const Operand& inBy)
{
	const uBYTE op = inLine.fUpdateOperator;
	VQzVariable* variable = ioRun.Bind(inLine.fSlot);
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
	if (variable->IsDeclared() && kind != result.fKind) {
		// A declared long takes the real rounded, as the store converts it.
		if (kind != lkLongInteger)
			return false;
		result.fKind = lkLongInteger;
		result.fLong = RoundToLong(result.fReal);
	}
	++record.fCounter;
	SetNumberCell(result, record.fCell);
	return true;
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
	return LineSteps::UpdateNumber(*this, inLine, by);
}

bool CompiledRun::LineSteps::UpdateNumberByMember(CompiledRun& ioRun, const CompiledLine& inLine)
{
	struct {
		uBYTE fKind = lkReal;
		double fReal = 0;
		int32_t fLong = 0;
	} by;
	return ioRun.ReadRealMember(inLine.fValue.fOperations[1], by.fReal) && UpdateNumber(ioRun, inLine, by);
}

// --- Texts appended in place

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

// "$s:="text"" over a text, in a table of Unicode texts (StoreLocal's test): the
// variable holds the constant's characters, written into its own buffer when it is their one
// holder and has the room (the appends that follow go on in place), else sharing the
// constant's buffer as the register the walk's store moves in would; false, nothing changed,
// for the general road.
bool CompiledRun::StoreTextConstant(const CompiledLine& inLine)
{
	const CompiledOperation& load = inLine.fValue.fOperations[0];
	if (inLine.fValue.fOperations.size() != 1 || load.fStep != Instruction::kLoadTextConstant)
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

// "$s:=$s+x" with a text, declared or not: the variable's text extended in place.
bool CompiledRun::LineSteps::AppendToLocal(CompiledRun& ioRun, const CompiledLine& inLine)
{
	if (inLine.fValue.fOperations[0].fStep == Instruction::kLoadTextConstant) [[unlikely]]
		return ioRun.StoreTextConstant(inLine);
	VQzVariable* variable = ioRun.Bind(inLine.fSlot);
	if (!variable || variable->GetCell().fKind != lkUnicodeText || !ioRun.TableOf(inLine.fSlot)->IsUnicodeMode())
		return false;
	// A variable operand bound as the target was (the generations just looked at) read at
	// once; any other through View.
	const CompiledOperand& by = inLine.fValue.fOperations[1].fOperand;
	const LanguageValue* operand;
	if (by.fSource != CompiledSource::kVariable)
		operand = ioRun.View(by);
	else if (const VQzVariable* const bound = ioRun.BoundVariable(by.fIndex))
		operand = &bound->GetCell();
	else
		operand = ioRun.View(by);
	if (!operand || operand->fKind != lkUnicodeText)
		return false;
	LanguageValue& cell = variable->GetRecord().fCell;
	uBYTE* const record = CellBytes(cell) + kInlineStringOffset;
	const uBYTE* const from = CellBytes(*operand) + kInlineStringOffset;
	const UniChar* const units = VInlineString::GetBuffer(from);
	// In the text's own buffer while it has the room; else a buffer grown, or a string that
	// grows it (which raises nothing either).
	const bool inPlace = units && VInlineString::GetLength(from) == 1 ? VInlineString::AppendUnitInPlace(record, units[0]) : VInlineString::AppendInPlace(record, VInlineString::View(from));
	if (!inPlace && !AppendIntoGrownBuffer(cell, VInlineString::View(from), ioRun.fOuter->fTextSpares) && !AppendGrowing(cell, *operand))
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

// --- The walk taking a run over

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


// --- The lines' steps

// A kernel's number stored, or a number updated by it, at once: the kernel reads its arguments
// where they are and runs nothing that could ask for a stop. (Apart from the line loop, which
// keeps its registers for the usual lines; the line is bound when something reads it.)
bool CompiledRun::AssignKernelNumber(const CompiledLine& inLine)
{
	NumberValue number;
	return OperandKernelSteps::OperandKernelOfExpression(*this, inLine.fValue, 0, number) && (inLine.fUpdatesByKernel ? LineSteps::UpdateNumber(*this, inLine, number) : LineSteps::StoreNumber(*this, inLine, number));
}

bool CompiledRun::LineSteps::CompareParameter(CompiledRun& ioRun, const CompiledLine& inLine)
{
	const CompiledOperation* operations = inLine.fValue.fOperations.data();
	const LanguageValue* cell = ioRun.ParameterCell(operations[0].fOperand.fIndex);
	LanguageValue& result = ioRun.fRun.fResult;
	if (!cell || !IsPlainKind(result.fKind))
		return false;
	// The constant is a real (the shape takes no other): a long is widened to a real against
	// it, as the operators widen it.
	double value;
	if (cell->fKind == lkReal)
		value = CellGet<double>(cell, kValueOffset);
	else if (cell->fKind == lkLongInteger)
		value = double(CellGet<int32_t>(cell, kValueOffset));
	else
		return false;
	const bool answer = ioRun.CompareReals(value, ioRun.fMethod.GetConstant(operations[1].fOperand.fIndex).fReal, operations[1].fOperator);
	ioRun.SetIfAnswer(inLine, result, answer);
	return true;
}

bool CompiledRun::LineSteps::CompareMember(CompiledRun& ioRun, const CompiledLine& inLine)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	LanguageValue& result = ioRun.fRun.fResult;
	double value;
	if (!IsPlainKind(result.fKind) || !ioRun.ReadRealMember(operations[0], value))
		return false;
	const CompiledOperation& comparison = operations.back();
	double operand;
	if (comparison.fRealStep == Instruction::kRealCombineConstant) {
		operand = ioRun.fMethod.GetConstant(comparison.fOperand.fIndex).fReal;
	} else {
		const LanguageValue* cell;
		if (comparison.fRealStep == Instruction::kRealCombineVariable) {
			const VQzVariable* variable = ioRun.Bind(comparison.fOperand.fIndex);
			cell = variable ? &variable->GetCell() : nullptr;
		} else {
			cell = ioRun.ParameterCell(comparison.fOperand.fIndex);
		}
		if (!cell || cell->fKind != lkReal)
			return false;
		operand = CellGet<double>(cell, kValueOffset);
	}
	const bool answer = ioRun.CompareReals(value, operand, comparison.fOperator);
	ioRun.SetIfAnswer(inLine, result, answer);
	return true;
}

// An assignment of a variable: its calls, the text appended in place, the numbers' road, the
// cells', or the walk.
void CompiledRun::LineSteps::RunAssignment(CompiledRun& ioRun, const CompiledLine& inLine)
{
	if (inLine.fValue.fHasCalls) {
		ioRun.fBindPending = true;
		// "$s:=$s+...": only commands are called after the variable is read (see
		// CallOperand), and the text grows in place as on the lines without calls. A made
		// run binds the line now, as its calls would; a callee not made is bound only when
		// something reads the line (its frame is not made for it).
		if (inLine.fLoadsTargetFirst) {
			if (ioRun.fMade)
				ioRun.BindCurrentLine();
			if (const VQzVariable* variable = ioRun.Bind(inLine.fSlot); variable && variable->GetCell().fKind == lkUnicodeText && ioRun.fMethod.GetSlotScope(inLine.fSlot) != kInterprocessScope)
				ioRun.fAppendTarget = &variable->GetCell();
		}
		ExecuteWithCalls<LineStore::kVariable>(ioRun, inLine);
		if (ioRun.fAppendTarget)
			ioRun.EndAppendTarget(inLine.fSlot);
		ioRun.CheckStop();
		return;
	}
	// The line is bound when something reads it (a run called directly makes no frame
	// for a line that only stores).
	ioRun.fBindPending = true;
	bool done = false;
	if (inLine.fAppendsToTarget)
		done = AppendToLocal(ioRun, inLine);
	// A lone text ("$r:=$1", "$r:=$t") is no number: its buffer shared as the evaluation's load
	// shares it, without the numbers' road, which would only decline it, nor the operation loop.
	const LanguageValue* const lone = done || inLine.fValue.fReadsTarget ? nullptr : ioRun.LoneText(inLine.fValue);
	if (lone && ioRun.fRegisters[0].fKind == lkUndefined) {
		ioRun.LoadOperand(ioRun.fRegisters[0], *lone);
		done = ioRun.StoreLocal(inLine);
		if (ioRun.fRegisters[0].fKind != lkUndefined) [[unlikely]]
			DropCell(ioRun.fRegisters[0]);
	}
	NumberValue number;
	if (!done && !lone && ioRun.EvaluateNumbers(inLine.fValue, number))
		done = StoreNumber(ioRun, inLine, number);
	if (!done) {
		// Not an interprocess variable: other processes may read it meanwhile.
		if (inLine.fValue.fReadsTarget)
			if (const VQzVariable* variable = ioRun.Bind(inLine.fSlot); variable && variable->GetCell().fKind == lkUnicodeText && ioRun.fMethod.GetSlotScope(inLine.fSlot) != kInterprocessScope)
				ioRun.fAppendTarget = &variable->GetCell();
		done = ioRun.Evaluate(inLine.fValue) && ioRun.StoreLocal(inLine);
		ioRun.ClearRegistersBelow(inLine.fValue.fRegisters);
	}
	if (!done)
		ioRun.WalkLine();
	if (ioRun.fAppendTarget)
		ioRun.EndAppendTarget(inLine.fSlot);
	if (!done)
		ioRun.CheckStop();
}

// A yield between two lines: the frames made first, then the stop asked meanwhile noted.
void CompiledRun::YieldInRun(int32_t& ioCurrent, uint32_t& ioLimit)
{
	// The frames are made only when something else may run and look at them.
	SettleBorrows();
	fContext->YieldPoint([](void* inRun) { static_cast<CompiledRun*>(inRun)->BindLine(); }, this);
	ForgetReadings();
	ioCurrent = fRun.fLine;
	LetGoStopRequest();
	// (An error the yield left skips the line: the error method comes first.)
	if (StopAsked() && !HasError())
		ioLimit = 0;
}

// A line's end other than the usual one: a stop asked before it, an error (its error method
// run), the method's end; false when the run ends here.
bool CompiledRun::EndLineOtherwise(const CompiledLine& inLine, int32_t& ioCurrent, uint32_t& ioLimit)
{
	const int32_t count = fMethod.GetLineCount();
	int16_t code = fErrorState->PeekOwnErrorCode();
	if (ioLimit == 0) [[unlikely]] {
		// A line that does nothing (reached as it is) looks for no stop, as in the walk.
		const CompiledLineKind kind = inLine.fKind;
		if (code == 0 && uint32_t(fNext - 1) < uint32_t(count) && (kind == CompiledLineKind::kNothing || kind == CompiledLineKind::kElse || kind == CompiledLineKind::kCaseBranch)) {
			ioCurrent = fNext;
			fRun.fLine = ioCurrent;
			return true;
		}
		// The stop asked before the line, seen after it as the line's own look would.
		ioLimit = uint32_t(count);
		CheckStop();
		code = fErrorState->PeekOwnErrorCode();
		if (code == 0 && uint32_t(fNext - 1) < ioLimit) {
			ioCurrent = fNext;
			fRun.fLine = ioCurrent;
			return true;
		}
	}
	const bool erred = code != 0;
	if (erred) {
		SettleBorrows(); // the error method (or the debugger) may read the variables
		BindLine();
		while (code != 0) {
			// As in the walk, a Case of whose branch failed then tests its next branches.
			bool handled = RunErrorMethodAfterLine(fRun, fFailedLine != 0 ? fFailedLine : ioCurrent, code);
			ForgetReadings(); // the error method ran
			code = fErrorState->PeekOwnErrorCode();
			if (code != 0 || !handled || fResumeBranch == 0)
				break;
			size_t from = fResumeBranch - 1;
			fFailedLine = 0;
			fResumeBranch = 0;
			fRun.fTokens = fLineHandles[ioCurrent - 1];
			TestBranches(inLine, from);
			code = fErrorState->PeekOwnErrorCode();
		}
		// A failed Case branch is only ever noted with an error: none after it.
		fFailedLine = 0;
		fResumeBranch = 0;
	}
	ioCurrent = fNext;
	fRun.fLine = ioCurrent;
	if (ioCurrent <= 0 || ioCurrent > count || (code != 0 && HasError()))
		return false;
	if (erred) {
		// The error method ran: its requests are let go, and a stop it asked for is seen
		// after the next line, as before any line.
		LetGoStopRequest();
		if (StopAsked())
			ioLimit = 0;
	}
	return true;
}

// A While line: its condition, the loop's record kept while it holds, its end jumped to when not.
void CompiledRun::LineSteps::RunWhile(CompiledRun& ioRun, const CompiledLine& inLine, int32_t inCurrent)
{
	int value = ioRun.Condition(inLine);
	// A condition without calls answering true or false ran nothing that asks for a stop.
	if (inLine.fValue.fHasCalls || uint32_t(value) > 1)
		ioRun.CheckStop();
	// Its End while comes back here with the loop still open (the walk closes it there and
	// opens it again): one record the whole loop, none made a turn.
	const bool open = !ioRun.fLoops.empty() && ioRun.fLoops.back().fReturnLine == inCurrent && ioRun.fLoops.back().fOpen == TokenWhile;
	if (value == 1) {
		if (!open)
			ioRun.fLoops.push_back({ inCurrent, TokenWhile });
		return;
	}
	if (open)
		ioRun.fLoops.pop_back();
	if (value != 0 && !ioRun.HasError())
		ioRun.RaiseError(kErrorBooleanExpected);
	ioRun.JumpPastNothing(inLine);
}

struct CompiledRun::WhileSteps {
	// An End while's test of its While's condition, the While's line passed at once as if run
	// when the condition is answered on numbers alone (a comparison with a constant of its
	// shape, its comparisons): counted for the yields, its answer in the result, the loop on or
	// closed. False, nothing done, for the While's own line to test it.
	[[gnu::always_inline]] static bool TestWhileAtItsEnd(CompiledRun& ioRun, const CompiledLine& inWhile, VYieldPacer& ioPacer)
	{
		// Its condition raises nothing and calls nothing; its line is counted as the loop would
		// count it, when its check would find no yield due (else the line runs, and answers again).
		// (A loop record that returns to a While is that While's.)
		if (!inWhile.fTestedAtItsEnd)
			return false;
		const int answer = CompiledExpression::ComparesConstant(inWhile.fValue.fShape) ? ioRun.ConditionComparingReal(inWhile.fValue) : ioRun.ConditionOfComparisonsAlone(inWhile);
		if (answer < 0 || !ioPacer.CountIfNotDue()) [[unlikely]]
			return false;
		if (answer == 1) {
			ioRun.fNext = inWhile.fFollow;
			return true;
		}
		ioRun.fLoops.pop_back();
		ioRun.JumpPastNothing(inWhile);
		return true;
	}
};

// An Until line: back to its Repeat while its condition is false.
void CompiledRun::LineSteps::RunUntil(CompiledRun& ioRun, const CompiledLine& inLine)
{
	if (!ioRun.PopLoop())
		return;
	int value = ioRun.Condition(inLine);
	if (inLine.fValue.fHasCalls || uint32_t(value) > 1)
		ioRun.CheckStop();
	if (value == 0) {
		ioRun.fNext = ioRun.fLoops.back().fReturnLine + 1;
		return;
	}
	if (value != 1 && !ioRun.HasError())
		ioRun.RaiseError(kErrorBooleanExpected);
	ioRun.fLoops.pop_back();
}

// A command line: an array edit in one step, a direct body on lone constants and variables at
// once, or the command's call.
void CompiledRun::LineSteps::RunCommandLine(CompiledRun& ioRun, const CompiledLine& inLine, int32_t inCurrent)
{
	if (inLine.fArrayEdit && ioRun.RunArrayEditLine(inLine)) {
		ioRun.CheckStop();
		return;
	}
	if (inLine.fDeclaresLocals && ioRun.DeclareFrameLocals(*inLine.fCommand)) {
		ioRun.CheckStop();
		return;
	}
	if (!inLine.fDirectBody || !inLine.fValue.IsEmpty() || !ioRun.CallDirectLine(inLine, inCurrent)) {
		ioRun.ExecuteCommand(inLine);
		ioRun.CheckStop();
	}
}

// An If on properties: on reals, the properties read where they are; anything else as an If.
void CompiledRun::LineSteps::RunIfMembers(CompiledRun& ioRun, const CompiledLine& inLine)
{
	LanguageValue& result = ioRun.fRun.fResult;
	NumberValue number;
	if (IsPlainKind(result.fKind) && ioRun.RunRealsWithMembers(inLine.fValue, number) && number.fKind == lkBoolean) {
		SetNumberCell(number, result);
		if (!number.fBoolean)
			ioRun.JumpPastNothing(inLine);
		return;
	}
	ioRun.RunIf(inLine);
}

// --- The loop over the lines

// A kAssignParameter line: its calls' road, its store, or the walk.
void CompiledRun::LineSteps::RunParameterLine(CompiledRun& ioRun, const CompiledLine& inLine)
{
	if (inLine.fValue.fHasCalls) {
		ioRun.fBindPending = true;
		ExecuteWithCalls<LineStore::kParameter>(ioRun, inLine);
	} else if (inLine.fStoresLoneOperand ? ioRun.StoreLoneText(inLine) : ioRun.StoreParameter(inLine)) {
		return; // the run's own steps: nothing asked for a stop
	} else {
		ioRun.WalkLine();
	}
	ioRun.CheckStop();
}

// A kAssignElement line: the numbers' road first, or a lone text's at the array's own count
// read at once, the line bound when something reads it (neither makes a call nor asks for a
// stop); the general store otherwise.
void CompiledRun::LineSteps::RunElementLine(CompiledRun& ioRun, const CompiledLine& inLine)
{
	if (!inLine.fValue.fHasCalls) {
		ioRun.fBindPending = true;
		if (inLine.fEnd.fQuickIndex && ioRun.QuickStoreNumberElement(inLine)) [[likely]]
			return;
		if (!inLine.fEnd.fHasCalls ? ioRun.StoreNumberElement<false>(inLine, nullptr) : inLine.fEnd.fOneSize && inLine.fValue.fShape == CompiledExpression::Shape::kOperand && ioRun.StoreTextAtOwnSize(inLine))
			return;
	}
	ioRun.RunStoreLine(&CompiledRun::StoreElement, inLine);
}

void CompiledRun::Run()
{
	// The lines that do not look for a stop themselves (the run's own steps alone: numbers,
	// conditions without calls, which cannot ask for one) are tested against the limit; the
	// others look themselves (CheckStop).
	uint32_t limit = 0;
	// The run whose lines the loop runs, which its steps are given.
	CompiledRun* run = this;
	if (!run->StartRun(limit))
		return;
	const CompiledLine* const lines = run->fMethod.fLines.data();
	// The line to run, then the line after it: the run's line is fRun.fLine, not kept apart.
	int32_t next = run->fRun.fLine;
	VYieldPacer& pacer = *run->fYieldPacer; // read once: the lines' calls cannot move it
	// The lines by CompiledLineKind, each a label of the loop below: one indirect jump a line.
	static const void* const kLines[] = { &&lineNothing, &&lineElse, &&lineTokenWalk, &&lineAssignVariable, &&lineUpdateVariable, &&lineUpdateByMember, &&lineAssignParameter, &&lineCall, &&lineIf, &&lineIfParameter, &&lineIfMembers, &&lineIfMemberCompared, &&lineWhile, &&lineEndWhile, &&lineRepeat, &&lineUntil, &&lineFor, &&lineEndFor, &&lineCaseOf, &&lineCaseBranch, &&lineForEach, &&lineEndForEach, &&lineAssignElement, &&lineCommand, &&lineAssignField, &&lineAssignMember, &&lineMemberCall, &&lineAssignPointed, &&lineAssignPointedElement, &&lineFollowPassing, &&lineAssignsCharacter, &&lineAssignsCharacterPassing, &&lineAssignsElement, &&lineAssignsElementPassing, &&lineAssignsKernel, &&lineAssignsKernelPassing, &&lineAppendsElement };
	static_assert(std::size(kLines) == size_t(CompiledLine::kAppendsElement) + 1, "a label for every kind of line");
	const VDBLanguageContext* const errorState = run->fErrorState;
	while (true) {
		// The error code is 0 here (a line that leaves one ends the run) unless a yield set it.
		bool yielded = false;
		if (pacer.Due()) [[unlikely]] {
			// (Through a copy: the line to run stays in a register.)
			int32_t at = next;
			run->YieldInRun(at, limit);
			next = at;
			yielded = true;
		}
		const CompiledLine& line = lines[next - 1];
		run->fNext = line.fFollow;
		if (yielded && run->HasError()) [[unlikely]]
			goto lineDone;
		goto *kLines[line.fDispatch];
	lineFollowPassing:
		// On past the lines that do nothing after it, counted for the yields at once.
		pacer.Count(line.fFollowPassed);
		goto *kLines[size_t(line.fKind)];
	lineTokenWalk:
		run->WalkLine();
		run->CheckStop();
		goto lineDone;
	lineAssignVariable: {
		if (line.fUpdatesNumber && LineSteps::UpdateNumber(*run, line, *line.fUpdateConstant))
			goto lineDone;
	assignment: // a kUpdateVariable line its one step did not take
		LineSteps::RunAssignment(*run, line);
		goto lineDone;
	}
	lineAssignParameter:
		LineSteps::RunParameterLine(*run, line);
		goto lineDone;
	lineAssignElement:
		LineSteps::RunElementLine(*run, line);
		goto lineDone;
	lineAssignPointed:
		run->RunPointedLine(line);
		goto lineDone;
	lineAssignPointedElement:
		run->RunPointedElementLine(line);
		goto lineDone;
	lineMemberCall:
		if (line.fPushes && run->RunPushLine(line))
			goto lineDone;
		run->RunPendingStoreLine(&CompiledRun::CallMemberLine, line);
		goto lineDone;
	lineAssignMember:
		if (line.fStoresIndexedNumber && run->StoreIndexedNumber(line))
			goto lineDone;
		run->RunPendingStoreLine(&CompiledRun::StoreMember, line);
		goto lineDone;
	lineAssignField:
		run->RunStoreLine(&CompiledRun::StoreField, line);
		goto lineDone;
	lineCall:
		run->fBindPending = true;
		LineSteps::ExecuteWithCalls<LineStore::kNothing>(*run, line);
		run->CheckStop();
		goto lineDone;
	lineCommand:
		LineSteps::RunCommandLine(*run, line, run->fRun.fLine);
		goto lineDone;
	lineIfMemberCompared:
		if (LineSteps::CompareMember(*run, line))
			goto lineDone;
	lineIfMembers:
		LineSteps::RunIfMembers(*run, line);
		goto lineDone;
	lineIfParameter:
		if (LineSteps::CompareParameter(*run, line))
			goto lineDone;
	lineIf:
		run->RunIf(line);
		goto lineDone;
	lineElse:
	lineCaseBranch:
		run->JumpPastNothing(line);
		goto lineDone;
	lineWhile:
		LineSteps::RunWhile(*run, line, run->fRun.fLine);
		goto lineDone;
	lineEndWhile:
		if (run->PopLoop()) {
			run->fNext = run->fLoops.back().fReturnLine;
			// (A stop asked is looked for at the While's line.)
			if (limit != 0)
				WhileSteps::TestWhileAtItsEnd(*run, lines[run->fNext - 1], pacer);
		}
		goto lineDone;
	lineRepeat:
		run->fLoops.push_back({ run->fRun.fLine, TokenRepeat });
		goto lineDone;
	lineUntil:
		LineSteps::RunUntil(*run, line);
		goto lineDone;
	lineFor:
		// Bound when something reads the line (a local's start needs no frame of a callee not made).
		run->fBindPending = true;
		run->DoFor(line);
		run->LetGoStopRequest(); // its bounds may call
		goto lineDone;
	lineCaseOf:
		// Bound when something reads the line: a branch's call, error, walk or stop binds it.
		run->fBindPending = true;
		run->TestBranches(line, 0);
		goto lineDone;
	lineEndFor:
		run->DoEndFor();
		goto lineDone;
	lineForEach:
		run->BindLine();
		run->DoForEach(line);
		run->LetGoStopRequest(); // its header may call
		goto lineDone;
	lineEndForEach:
		if (next = run->StepRealElement(); next == 0) {
			run->DoEndForEach();
			next = run->fNext;
		}
		run->LetGoStopRequest(); // its clause may call
		goto lineOn;
	lineUpdateVariable:
		if (run->UpdateNumberByOperand(line)) {
			next = line.fFollow;
			goto lineOn;
		}
		goto assignment; // the line as any assignment
	lineUpdateByMember:
		if (LineSteps::UpdateNumberByMember(*run, line))
			goto lineDone;
		goto assignment;
	lineAssignsCharacterPassing:
		pacer.Count(line.fFollowPassed);
	lineAssignsCharacter:
		if (run->AssignCharacter(line))
			goto lineDone;
		goto lineAssignVariable;
	lineAssignsElementPassing:
		pacer.Count(line.fFollowPassed);
	lineAssignsElement:
		if (run->AssignElement(line))
			goto lineDone;
		goto lineAssignVariable;
	lineAssignsKernelPassing:
		pacer.Count(line.fFollowPassed);
	lineAssignsKernel:
		run->fBindPending = true;
		if (run->AssignOperandKernel(line))
			goto lineDone;
		goto *kLines[size_t(line.fKind)];
	lineAppendsElement:
		if (run->RunAppendLines(line, pacer))
			goto lineDone;
		goto *kLines[size_t(line.fKind)];
	lineNothing:
	lineDone:
		next = run->fNext; // a hand-over leaves it 0
	lineOn: // a line of the run's own steps, next at hand: the next line's address waits on no store
		const int16_t code = errorState->PeekOwnErrorCode();
		if (code == 0 && uint32_t(next - 1) < limit) [[likely]] { // the usual line: no error, the next in the method
			run->fRun.fLine = next;
			continue;
		}
		run->fNext = next;
		if (run->fHandedOver)
			return;
		// The method's end (or a jump out of it) with no error nor stop: the run's usual end.
		if (code == 0 && limit != 0) [[likely]] {
			run->fRun.fLine = run->fNext;
			break;
		}
		int32_t at = run->fRun.fLine;
		if (!run->EndLineOtherwise(line, at, limit))
			break;
		next = at;
	}
	run->SettleBorrows();
	run->fLoops.clear();
}

} // namespace compiled
