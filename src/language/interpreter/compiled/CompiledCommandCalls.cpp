// Calls of commands from compiled lines: the arguments matched once, lent or evaluated, and the
// command's kernel, direct body or made frame called on them.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledKernelCalls.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"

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

bool CompiledRun::LoadLentArguments(const CompiledCall& inCall, const CompiledOperation& inOperation)
{
	for (const CompiledCall::LentArgument& lent : inCall.fLent) {
		LanguageValue& target = fRegisters[inOperation.fTarget + lent.fArgument];
		if (target.fKind != lkUndefined)
			ClearLanguageValue(target);
		// What the cell evaluation's load does.
		const CompiledOperation load{ Instruction::kLoad, OpMultiply, false, Instruction::kRealCall, uint16_t(inOperation.fTarget + lent.fArgument), lent.fOperand };
		const LanguageValue* operand = View(lent.fOperand);
		if (!(operand ? Combine(target, *operand, OpMultiply, false) : LoadReference(load, target)))
			return false;
	}
	return true;
}

uint64_t CompiledRun::ArgumentsBeforeKindsKey(const ArgumentsBefore& inBefore)
{
	const size_t count = inBefore.fShapes.size();
	if (count - 1 >= size_t(CommandMatchMemo::kMemoArguments)) // none, or more than a key holds
		return 0;
	const VDBLanguageRoot* const root = fContext ? fContext->GetRoot() : nullptr; // IsContextUnicode's reading
	uint64_t key = ArgumentsBeforeKeyBase(int32_t(count), !root || root->IsUnicodeMode() ? 1 : 0);
	for (size_t i = 0; i < count; ++i) {
		const ArgumentsBefore::Shape& shape = inBefore.fShapes[i];
		if (shape.fArgument.fOperator != CommandArgument::kNoOperatorArgument)
			return 0;
		uBYTE kind;
		const bool named = shape.fArgument.fSlot != kNoSlot;
		if (named) {
			const VQzVariable* variable = Bind(shape.fArgument.fSlot);
			if (!variable)
				return 0;
			kind = variable->GetCell().fKind;
		} else if (shape.fLent) {
			// A variable's cell (most lent arguments) found here, the other sources by LentCell.
			const CompiledOperand& operand = shape.fLentOperand;
			const VQzVariable* const variable = operand.fSource == CompiledSource::kVariable ? Bind(operand.fIndex) : nullptr;
			const LanguageValue* cell = variable ? &variable->GetCell() : LentCell(operand);
			kind = cell ? cell->fKind : uBYTE(lkUndefined);
		} else {
			kind = fRegisters[shape.fArgument.fRegister].fKind;
		}
		const uint64_t part = ArgumentsBeforeKeyPart(int32_t(i), kind, named);
		if (part == 0 && kind != 0)
			return 0;
		key |= part;
	}
	return key;
}

bool CompiledRun::ArgumentsLeadToCall(const CompiledCall& inCall)
{
	for (size_t i = 0; i < inCall.fValuesBefore; ++i) {
		const uBYTE kind = fRegisters[inCall.fValuesFrom + i].fKind;
		if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText)
			return false;
	}
	for (const std::shared_ptr<const ArgumentsBefore>& before : inCall.fBefore) {
		if (before->fStaticKey != 0 && KindsMatchedAsTheyStand(before->fMemo, before->fStaticKey))
			continue;
		// The memo read with the kinds where they stand, as CommandEvaluatesArgument reads it,
		// before the arguments are built for it.
		if (const uint64_t key = ArgumentsBeforeKindsKey(*before); key != 0 && KindsMatchedAsTheyStand(before->fMemo, key))
			continue;
		// The shapes the walk would meet: the values' kinds, the lone variables where they are.
		const size_t count = before->fShapes.size();
		CommandArgument shapes[kMaxCallArguments];
		for (size_t i = 0; i < count; ++i) {
			const ArgumentsBefore::Shape& shape = before->fShapes[i];
			CommandArgument& argument = shapes[i];
			argument.fOperator = shape.fArgument.fOperator;
			argument.fName = nullptr;
			argument.fCell = nullptr;
			argument.fValue.fKind = lkUndefined;
			if (shape.fArgument.fOperator != CommandArgument::kNoOperatorArgument)
				continue;
			if (shape.fArgument.fSlot != kNoSlot) {
				argument.fName = fMethod.GetSlotName(shape.fArgument.fSlot);
				if (const VQzVariable* variable = Bind(shape.fArgument.fSlot))
					argument.fCell = &variable->GetCell();
			} else if (shape.fLent) {
				const LanguageValue* cell = LentCell(shape.fLentOperand);
				argument.fValue.fKind = cell ? cell->fKind : uBYTE(lkUndefined);
			} else {
				argument.fValue.fKind = fRegisters[shape.fArgument.fRegister].fKind;
			}
		}
		if (!CommandEvaluatesArgument(before->fCommand, shapes, int32_t(count), before->fMayBeReference, IsContextUnicode(fContext) ? 1 : 0, &before->fMemo))
			return false;
	}
	return true;
}

void CompiledRun::RaiseMemoryFull(CommandCallBlock& ioBlock)
{
	// Raising makes an error object, which may fail too: the code is then set without one.
	try {
		RaiseCommandError(kErrorMemoryFull, ioBlock);
	} catch (const std::bad_alloc&) {
		SetLanguageErrorCode(fContext, kErrorMemoryFull);
	}
}

const LanguageValue* CompiledRun::LentCell(const CompiledOperand& inOperand)
{
	static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
	switch (inOperand.fSource) {
		case CompiledSource::kVariable: {
			const VQzVariable* variable = Bind(inOperand.fIndex);
			return variable ? &variable->GetCell() : &kUndefinedCell;
		}
		case CompiledSource::kParameter: {
			const LanguageValue* cell = ParameterCell(inOperand.fIndex);
			return cell ? cell : &kUndefinedCell;
		}
		case CompiledSource::kCallResult: return &fCallResults[inOperand.fIndex]; // of any kind, as a variable's
		default:
			return View(inOperand);
	}
}

namespace {

// The kinds a body takes as they stand in a cell.
[[gnu::always_inline]] inline bool IsKindTakenAsItStands(uBYTE inKind)
{
	constexpr uint64_t kTaken = (uint64_t(1) << lkReal) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkUnicodeText) | (uint64_t(1) << lkDate)
		| (uint64_t(1) << lkTime);
	static_assert(lkUnicodeText < 64 && lkTime < 64 && lkDate < 64, "the kinds are bits of one word");
	return inKind < 64 && ((kTaken >> inKind) & 1) != 0;
}

// After a matched call: the argument registers the call read (inTexts the texts among them)
// left empty.
[[gnu::always_inline]] inline void ReleaseArgumentRegisters(LanguageValue* ioArguments, LanguageValue* const* inPointers, size_t inCount, uint32_t inTexts)
{
	// The registers' values are the call's no more: numbers hold nothing, texts their buffers.
	for (size_t i = 0; i < inCount; ++i) {
		if ((inTexts >> i) & 1)
			VInlineString::Release(CellBytes(ioArguments[i]) + kInlineStringOffset);
		if (inPointers[i] == &ioArguments[i])
			ioArguments[i].fKind = lkUndefined;
	}
}

} // namespace

bool CompiledRun::CallMatchedCommand(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, bool inNumbers, const double* inReals, bool inLent)
{
	const size_t count = inOperation.fOperator;
	// More than the memo keys, or none for a command that reads its caller's frame (a maker of
	// an empty value, "collection_create", reads none).
	if (count > size_t(CommandMatchMemo::kMemoArguments) || (count == 0 && !CommandMakesValueOnly(inCall.fCommand)))
		return false;
	VDBLanguageRoot* const root = fContext->GetRoot();
	// The debug log records each call: CallCommand's.
	if (root && root->IsDebugLogOn())
		return false;
	const bool unicode = root ? root->IsUnicodeMode() : true;
	LanguageValue* const arguments = fRegisters.data() + inOperation.fTarget;
	fRegistersUsed = true;
	// Each argument's cell (a lent one's where it is), its kind into the key of the memo.
	LanguageValue* pointers[CommandMatchMemo::kMemoArguments];
	uint64_t key = MatchMemoKeyBase(int32_t(count), unicode);
	uint32_t texts = 0; // the registers holding texts, cleared after (a body's)
	const uint8_t lent = inLent && !inReals ? inCall.fLentMask : 0;
	// A lent argument's cell, read where it is (the command changes nothing): a variable's
	// (most lent arguments) found here, the other sources' by LentCell; null unless it holds a
	// value as it stands.
	auto lentCell = [&](size_t i) __attribute__((always_inline)) -> LanguageValue* {
		const CompiledOperand& operand = inCall.fLentOperands[i];
		VQzVariable* const variable = operand.fSource == CompiledSource::kVariable ? Bind(operand.fIndex) : nullptr;
		auto* const cell = const_cast<LanguageValue*>(variable ? &variable->GetCell() : LentCell(operand));
		return cell && cell->fMode == kPassLiteral ? cell : nullptr;
	};
	if (inReals) [[unlikely]] {
		key |= PutRealArguments(arguments, inReals, count, pointers);
	} else if (!inCall.fKernelFirst) {
		// A body only: the kinds it takes as they stand checked here, the registers holding
		// texts gathered.
		for (size_t i = 0; i < count; ++i) {
			LanguageValue* cell = &arguments[i];
			if ((lent >> i) & 1) [[unlikely]] {
				if (!(cell = lentCell(i)))
					return false;
			} else {
				cell->fMode = kPassLiteral;
				texts |= uint32_t(cell->fKind == lkUnicodeText) << i;
			}
			const uBYTE kind = cell->fKind;
			if (!inNumbers && !IsKindTakenAsItStands(kind))
				return false;
			key |= uint64_t(kind) << (8 * i);
			pointers[i] = cell;
		}
	} else {
		for (size_t i = 0; i < count; ++i) {
			LanguageValue* cell = &arguments[i];
			if ((lent >> i) & 1) [[unlikely]] {
				if (!(cell = lentCell(i)))
					return false;
			} else {
				cell->fMode = kPassLiteral;
			}
			key |= uint64_t(cell->fKind) << (8 * i);
			pointers[i] = cell;
		}
	}
	// Kinds the command matched before as they stood, under the syntax now answered: nothing to
	// convert, the body takes them.
	if (!KindsMatchedAsTheyStand(inCall.fMatch, key))
		return false;
	LanguageValue& result = fCallResults[inCall.fOrdinal];
	if (result.fKind != lkUndefined)
		ClearLanguageValue(result);
	const LanguageCommandProc body = fContext->GetCommandBody(inCall.fCommand);
	// A command whose kernel gives the result: no frame, block or line for the body, nothing
	// raised to check (what was raised before the call is the body's to report).
	if (const CommandKernel kernel = FindCommandKernel(inCall.fCommand, body, int32_t(count)); kernel && NothingRaisedBeforeKernel()) {
		bool given = false;
		try {
			given = kernel(pointers, int32_t(count), result, { fContext, inCall.fCommand, unicode, &fOuter->fTextSpares });
		} catch (const std::bad_alloc&) {
			if (result.fKind != lkUndefined)
				ClearLanguageValue(result);
		}
		if (given) [[likely]] {
			outCode = 0;
			// The registers' values are the call's no more (a kernel reads them only).
			for (size_t i = 0; i < count; ++i) {
				if (pointers[i] != &arguments[i])
					continue;
				if (arguments[i].fKind == lkUnicodeText)
					VInlineString::Release(CellBytes(arguments[i]) + kInlineStringOffset);
				arguments[i].fKind = lkUndefined;
			}
			return true;
		}
	}
	// A kernel takes any value (and declines the kinds it does not know); the body only the kinds
	// it takes as they stand in a cell (on the number paths, every register holds a number).
	if (inCall.fKernelFirst && !inReals)
		for (size_t i = 0; i < count; ++i) {
			const uBYTE kind = pointers[i]->fKind;
			if (!inNumbers && !IsKindTakenAsItStands(kind))
				return false;
			texts |= uint32_t(pointers[i] == &arguments[i] && kind == lkUnicodeText) << i;
		}
	return CallMatchedBody(inCall, arguments, pointers, count, texts, lent, outCode);
}

uint64_t CompiledRun::PutRealArguments(LanguageValue* ioArguments, const double* inReals, size_t inCount, LanguageValue** outPointers)
{
	uint64_t kinds = 0;
	for (size_t i = 0; i < inCount; ++i) {
		SetNumberCell({ lkReal, false, 0, inReals[i] }, ioArguments[i]);
		ioArguments[i].fMode = kPassLiteral;
		kinds |= uint64_t(lkReal) << (8 * i);
		outPointers[i] = &ioArguments[i];
	}
	return kinds;
}

// ReadPlannedKernelArguments by the plan's fields: values in other registers than their own.
bool CompiledRun::ReadPlanFields(const CompiledCall& inCall, uint32_t inCount, bool inUnicode, LanguageValue* ioRegisters, const LanguageValue** outArguments, uint64_t& ioKey, uint32_t& outLent)
{
	if (inCall.fPlan.size() != inCount || inCount > uint32_t(CommandMatchMemo::kMemoArguments))
		return false;
	ioKey = ShapesMemoKeyBase(int32_t(inCount), inUnicode);
	outLent = 0;
	for (uint32_t i = 0; i < inCount; ++i) {
		const CompiledCommandLine::Argument& argument = inCall.fPlan[i];
		const LanguageValue* cell;
		if (argument.fConstant != kNoSlot) {
			cell = View({ CompiledSource::kConstant, argument.fConstant });
			if (cell->fMode != kPassLiteral)
				return false;
			outLent |= 1u << i;
		} else if (argument.fSlot == kNoSlot && argument.fOperator == CommandArgument::kNoOperatorArgument && &fRegisters[argument.fRegister] == &ioRegisters[i]) {
			ioRegisters[i].fMode = kPassLiteral;
			cell = &ioRegisters[i];
		} else if (argument.fSlot != kNoSlot && argument.fOperator == CommandArgument::kNoOperatorArgument) {
			// The kinds RunKernelOnCells reads in a variable's cell.
			const VQzVariable* const variable = Bind(argument.fSlot);
			if (!variable)
				return false;
			cell = &variable->GetCell();
			const uBYTE kind = cell->fKind;
			if (cell->fMode != kPassLiteral || (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText))
				return false;
			ioKey |= uint64_t(kMemoVariableShape | kind) << (8 * i);
			outArguments[i] = cell;
			outLent |= 1u << i; // read where it is, as a constant
			continue;
		} else {
			return false;
		}
		if (cell->fKind >= kMemoVariableShape)
			return false;
		ioKey |= uint64_t(cell->fKind) << (8 * i);
		outArguments[i] = cell;
	}
	return true;
}

bool CompiledRun::CallKernelApart(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
{
	if (inCall.fMakesObject && MakeObjectOfPairs(inCall, inIndex, inCount, ioArguments))
		return true;
	return KernelCallSteps::CallKernel(*this, inCall, inIndex, inCount, ioArguments);
}

bool CompiledRun::CallPlannedKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
{
	return KernelCallSteps::CallKernelOf<true>(*this, inCall, inIndex, inCount, ioArguments);
}

bool CompiledRun::CallLongKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
{
	if (inCall.fMakesObject && MakeObjectOfPairs(inCall, inIndex, inCount, ioArguments))
		return true;
	return KernelCallSteps::CallKernelOf<false, true>(*this, inCall, inIndex, inCount, ioArguments);
}

bool CompiledRun::KernelCallOnReals(const CompiledOperation& inOperation, const double* inReals)
{
	// The lent arguments are constants, parameters and variables of no interprocess scope
	// (IsLendable): only this run could change them, and nothing runs while the kernel reads
	// them (it calls nothing, raises nothing), so they are read where they are and no reference
	// to a text of theirs is taken.
	const CompiledCall& call = *fMethod.fCalls[inOperation.fOperand.fIndex];
	const uint32_t count = inOperation.fOperator;
	LanguageValue* const arguments = &fRegisters[inOperation.fTarget];
	for (uint32_t owned = ~uint32_t(call.fLentMask) & ((1u << count) - 1); owned != 0; owned &= owned - 1) {
		const uint32_t i = uint32_t(std::countr_zero(owned));
		SetNumberCell({ lkReal, false, 0, inReals[i] }, arguments[i]);
		fRegistersUsed = true;
	}
	// The usual counts known to the call.
	switch (count) {
		case 1: return KernelCallSteps::CallKernelOf<false, false, 1>(*this, call, inOperation.fOperand.fIndex, 1, arguments);
		case 2: return KernelCallSteps::CallKernelOf<false, false, 2>(*this, call, inOperation.fOperand.fIndex, 2, arguments);
		default: return KernelCallSteps::CallKernel(*this, call, inOperation.fOperand.fIndex, count, arguments);
	}
}

int CompiledRun::ConditionOfOperandKernel(const CompiledLine& inLine)
{
	NumberValue value;
	if (!IsPlainKind(fRun.fResult.fKind) || !OperandKernelSteps::OperandKernelOfExpression(*this, inLine.fValue, 1, value)) [[unlikely]]
		return ConditionWithCalls(inLine);
	const CompiledOperation* const end = inLine.fValue.fOperations.data() + inLine.fValue.fOperations.size();
	LanguageValue& result = fRun.fResult;
	// The long or the real compared with the real constant as the general operator compares them.
	const double operand = value.fKind == lkLongInteger ? double(value.fLong) : value.fReal;
	const bool answer = operators::CompareReals(operand, fMethod.GetConstant(end[-1].fOperand.fIndex).fReal, end[-1].fOperator, Precision());
	// Answered without the walk: the line bound when something reads it (AnswerCondition's).
	fBindPending = true;
	result.fKind = lkBoolean;
	result.fMode = 0;
	result.fPayload[0] = answer ? 1 : 0;
	return answer ? 1 : 0;
}

bool CompiledRun::CallMatchedBody(const CompiledCall& inCall, LanguageValue* ioArguments, LanguageValue* const* inPointers, size_t inCount, uint32_t inTexts, uint8_t inLent, int16_t& outCode)
{
	calcblock* const frame = fMade && fLineHandles && fRun.fLine >= 1 ? (EnsureBound(), fFrame) : FrameForBody();
	if (!frame)
		return false;
	const VErrorContext* const taskErrors = TaskErrors();
	CommandCallBlock block;
	block.result = &fCallResults[inCall.fOrdinal];
	block.frame = frame;
	block.params = const_cast<LanguageValue**>(inPointers);
	block.count = int32_t(inCount);
	block.commandNumber = inCall.fCommand;
	block.lent = inLent; // the cells passed where they are
	// The line is the frame's current one while the body runs: what it raises names it.
	MemHandle previous = frame->SwapCurrentTokens(fLineHandles[fRun.fLine - 1]);
	if (const LanguageCommandProc body = fContext->GetCommandBody(inCall.fCommand)) {
		// As RunCommandBody: a body whose texts or containers run out of memory ends with the
		// memory error.
		try {
			body(block);
		} catch (const std::bad_alloc&) {
			RaiseMemoryFull(block);
		}
	} else {
		fContext->RunCommandBody(block);
	}
	frame->SwapCurrentTokens(previous);
	outCode = 0;
	if (!taskErrors->IsEmpty() || (fOuter->fErrorsHere ? HasError() : GetEffectiveLanguageContext(fContext)->PeekOwnErrorCode() != 0)) [[unlikely]] {
		// The errors are reported from the run's own frame, made now.
		BindLine();
		const int16_t code = fContext->CheckErrorsAfterCommand(false);
		if (code != 0)
			SetLanguageErrorCode(fContext, code);
		outCode = fContext->GetLanguageErrorCode();
	}
	ReleaseArgumentRegisters(ioArguments, inPointers, inCount, inTexts);
	return true;
}

bool CompiledRun::CallCommandOnMadeFrame(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals)
{
	calcblock* const frame = FrameForBody();
	if (!frame)
		return false;
	const VErrorContext* const taskErrors = TaskErrors();
	const size_t count = inOperation.fOperator;
	LanguageValue* arguments = fRegisters.data() + inOperation.fTarget;
	if (inReals)
		for (size_t i = 0; i < count; ++i)
			SetNumberCell({ lkReal, false, 0, inReals[i] }, arguments[i]);
	fRegistersUsed = true;
	auto makeFrame = [](void* inRun) { static_cast<CompiledRun*>(inRun)->BindLine(); };
	return CallCommandWithValuesOnFrame(inCall.fCommand, arguments, int32_t(count), fCallResults[inCall.fOrdinal], fRun, *frame, fLineHandles[fRun.fLine - 1], makeFrame, this, outCode,
		&inCall.fMatch, taskErrors);
}

// A planned argument made ready for the call: a variable by its name and cell, a value moved
// out of its register (the call clears it).
namespace {

// An argument that is a value yet to be set (a command argument's fields are set by its maker).
void ResetArgument(CommandArgument& outArgument, uBYTE inOperator = CommandArgument::kNoOperatorArgument)
{
	outArgument.fValue.fKind = lkUndefined;
	outArgument.fValue.fMode = 0;
	outArgument.fOperator = inOperator;
	outArgument.fName = nullptr;
	outArgument.fScope = 0;
	outArgument.fCell = nullptr;
	outArgument.fVariable = nullptr;
	outArgument.fTable = nullptr;
	outArgument.fLent = nullptr;
}

} // namespace

void CompiledRun::PrepareArgument(const CompiledCommandLine::Argument& inPlanned, CommandArgument& outArgument)
{
	ResetArgument(outArgument, inPlanned.fOperator);
	if (inPlanned.fOperator != CommandArgument::kNoOperatorArgument)
		return;
	if (inPlanned.fConstant != kNoSlot) {
		outArgument.fLent = View({ CompiledSource::kConstant, inPlanned.fConstant });
		return;
	}
	if (inPlanned.fSlot != kNoSlot) {
		outArgument.fName = fMethod.GetSlotName(inPlanned.fSlot);
		outArgument.fScope = fMethod.GetSlotScope(inPlanned.fSlot);
		if (VQzVariable* variable = Bind(inPlanned.fSlot)) {
			outArgument.fCell = &variable->GetCell();
			outArgument.fVariable = variable;
			outArgument.fTable = TableOf(inPlanned.fSlot);
		}
		return;
	}
	LanguageValue& value = fRegisters[inPlanned.fRegister];
	CopyCellBytes(outArgument.fValue, value);
	value.fKind = lkUndefined;
	value.fMode = 0;
}

bool CompiledRun::AssignOperandKernel(const CompiledLine& inLine)
{
	return inLine.fChangesOwnText ? ChangeOwnText(inLine) : AssignKernelNumber(inLine);
}

bool CompiledRun::ChangeOwnText(const CompiledLine& inLine)
{
	const CompiledCall& call = *fMethod.fCalls[inLine.fValue.fOperations[0].fOperand.fIndex];
	const CommandKernelEntry& entry = gCommandKernels[call.fCommand];
	VDBLanguageRoot* const root = fContext->GetRoot();
	// The call's roads where the debug log records it, another body answers it, an error left
	// before would be its report, or a loop lends its element to the variable.
	if (fBorrowing || (root && root->IsDebugLogOn()) || fContext->GetCommandBody(call.fCommand) != entry.fBody || !NothingRaisedBeforeKernel())
		return false;
	VQzVariable* const variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	VariableRecord& record = variable->GetRecord();
	if (record.fCell.fKind != lkUnicodeText || !entry.fInPlace(record.fCell, { fContext, call.fCommand, root ? root->IsUnicodeMode() : true }))
		return false;
	++record.fCounter; // a text stored always counts
	if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
		EndCalls();
	return true;
}

bool CompiledRun::MakePlannedCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const double* inReals)
{
	// The plan's kernel, its lone variables read in their cells (they have no registers), unless
	// its step just tried it (nothing it reads changed since).
	const bool declined = fPlannedDeclined == &inCall;
	fPlannedDeclined = nullptr;
	if (inCall.fPlanKernelFirst && !inReals && !declined && CallPlannedKernel(inCall, inOperation.fOperand.fIndex, inOperation.fOperator, &fRegisters[inOperation.fTarget]))
		return true;
	// An array step reads no tokens and raises nothing: the line is bound for the call alone.
	if (MayBeArrayStep(inCall.fCommand) && RunArrayStep(inCall.fCommand, inCall.fPlan.data(), inCall.fPlan.size(), inCall.fMatch, inCall.fArraySite, fCallResults[inCall.fOrdinal], inReals)) {
		fMadeCalls = inCall.fOrdinal + 1;
		return true;
	}
	return MakePlannedCallOnLine(inCall, inReals);
}

bool CompiledRun::MakePlannedCallOnLine(const CompiledCall& inCall, const double* inReals)
{
	const size_t count = inCall.fPlan.size();
	// A callee not made: a body that changes nothing runs on the frame the run would be made
	// on (the values it takes as CallMatchedCommand's), the run made only for what it raises.
	calcblock* const frame = !fMade && fCaller && inCall.fBodyAlone ? FrameForBody() : nullptr;
	fRegistersUsed = true;
	if (int16_t code = 0; frame && CallCommandOnFrame(inCall.fCommand, inCall.fPlan.data(), int32_t(count), inCall.fMatch, inReals, fCallResults[inCall.fOrdinal], code, *frame)) {
		ForgetReadings();
		fMadeCalls = inCall.fOrdinal + 1;
		if (code != 0 || HasError()) {
			fCallFailed = true;
			return false;
		}
		return true;
	}
	// A call in another's arguments, the debug log on: the outer call leaves the line to the walk
	// (the log is told where its values came from), which makes this one again.
	if (inCall.fInArgument) [[unlikely]]
		if (VDBLanguageRoot* const root = fContext->GetRoot(); root && root->IsDebugLogOn())
			return false;
	EnsureBound();
	Materialize();
	// Shapes its memo matched: the body gets the cells where they are, its variables found as
	// the run's slots hold them.
	if (int16_t code = 0; CallCommandOnCells(inCall.fCommand, inCall.fPlan.data(), int32_t(count), inCall.fMatch, inReals, fCallResults[inCall.fOrdinal], code)) {
		ForgetReadings();
		fMadeCalls = inCall.fOrdinal + 1;
		if (code != 0 || HasError()) {
			fCallFailed = true;
			return false;
		}
		return true;
	}
	CommandArgument arguments[kMaxCallArguments];
	for (size_t i = 0; i < count; ++i) {
		const CompiledCommandLine::Argument& planned = inCall.fPlan[i];
		if (inReals && planned.fSlot == kNoSlot && planned.fOperator == CommandArgument::kNoOperatorArgument) {
			ResetArgument(arguments[i]);
			SetNumberCell({ lkReal, false, 0, inReals[i] }, arguments[i].fValue);
		} else {
			PrepareArgument(planned, arguments[i]);
		}
	}
	int16_t code = 0;
	if (!CallCommandWithArguments(inCall.fCommand, arguments, int32_t(count), fCallResults[inCall.fOrdinal], fRun, code, &inCall.fMatch, TaskErrors())) {
		for (size_t i = 0; i < count; ++i)
			if (!IsPlainKind(arguments[i].fValue.fKind))
				ClearLanguageValue(arguments[i].fValue);
		return false;
	}
	ForgetReadings();
	fMadeCalls = inCall.fOrdinal + 1;
	if (code != 0 || HasError()) {
		fCallFailed = true;
		return false;
	}
	return true;
}

bool CompiledRun::MakeDetourCall(const CompiledCall& inCall, const CompiledOperation& inOperation, bool inNumbers, const double* inReals)
{
	if (inCall.fMember)
		return MakeMemberCall(inCall, inOperation, inReals);
	// Nested: made as any command, its result kept apart from the line's calls the walk takes.
	// The number path leaves it to the cell path, which makes its maker after it.
	if (inNumbers)
		return false;
	const int32_t made = fMadeCalls;
	const bool called = MakeCall(inOperation, inNumbers, inReals, true);
	if (fMadeCalls != made) {
		fMadeCalls = made;
		fNestedMade = true;
	}
	return called;
}

uint32_t CompiledRun::MadeMemberCalls() const
{
	uint32_t made = 0;
	if (fMadeCalls == 0)
		return made;
	const CompiledLine& line = fMethod.GetLine(fRun.fLine);
	for (const CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep })
		for (const CompiledOperation& operation : expression->fOperations)
			if (operation.fCode == Instruction::kCall) {
				const CompiledCall& call = *fMethod.fCalls[operation.fOperand.fIndex];
				if (call.fMember && call.fOrdinal < fMadeCalls)
					made |= 1u << call.fOrdinal;
			}
	return made;
}

uint16_t* CompiledRun::MadeCallTags()
{
	const CompiledLine& line = fMethod.GetLine(fRun.fLine);
	for (const CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep })
		for (const CompiledOperation& operation : expression->fOperations)
			if (operation.fCode == Instruction::kCall) {
				const CompiledCall& call = *fMethod.fCalls[operation.fOperand.fIndex];
				if (!call.fNested && call.fOrdinal < fMadeCalls)
					fMadeTags[call.fOrdinal] = uint16_t(call.fMet | (call.fMetInside << 8));
			}
	return fMadeTags;
}

bool CompiledRun::CallCommandOnCells(const CompiledCommandLine& inCommand, LanguageValue& ioResult)
{
	int16_t code = 0;
	return CallCommandOnCells(inCommand.fCommand, inCommand.fArguments.data(), int32_t(inCommand.fArguments.size()), inCommand.fMatch, nullptr, ioResult, code);
}

bool CompiledRun::RunKernelOnCells(int16_t inCommand, LanguageValue* const* ioCells, VQzVariable* const* inVariables, uint32_t inLone, uint32_t inLent, int32_t inCount, VDBLanguageRoot* inRoot,
	LanguageValue& ioResult)
{
	const LanguageCommandProc body = fContext->GetCommandBody(inCommand);
	const CommandKernel kernel = FindCommandKernel(inCommand, body, inCount);
	// The debug log records each call: the general road's.
	if (!kernel || (inRoot && inRoot->IsDebugLogOn()) || !NothingRaisedBeforeKernel())
		return false;
	const LanguageValue* arguments[CommandMatchMemo::kMemoArguments];
	for (int32_t i = 0; i < inCount; ++i) {
		if ((inLone >> i & 1u) == 0) {
			if ((inLent >> i & 1u) == 0)
				ioCells[i]->fMode = kPassLiteral;
			arguments[i] = ioCells[i];
			continue;
		}
		// A lone variable read in its cell, for the kinds the general road reads as they are.
		const LanguageValue& cell = inVariables[i]->GetCell();
		const uBYTE kind = cell.fKind;
		if (cell.fMode != kPassLiteral || (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText))
			return false;
		arguments[i] = &cell;
	}
	if (ioResult.fKind != lkUndefined)
		ClearLanguageValue(ioResult);
	bool given = false;
	try {
		given = kernel(arguments, inCount, ioResult, { fContext, inCommand, inRoot ? inRoot->IsUnicodeMode() : true, &fOuter->fTextSpares });
	} catch (const std::bad_alloc&) {
		if (ioResult.fKind != lkUndefined)
			ClearLanguageValue(ioResult);
	}
	if (!given)
		return false;
	// The evaluated values were the call's: cleared (the lent cells stay their lender's).
	for (uint32_t owned = ~(inLent | inLone) & ((1u << inCount) - 1); owned != 0; owned &= owned - 1) {
		LanguageValue& cell = *ioCells[std::countr_zero(owned)];
		if (cell.fKind == lkUnicodeText)
			VInlineString::Release(CellBytes(cell) + kInlineStringOffset);
		else if (!IsPlainKind(cell.fKind))
			ClearLanguageValue(cell);
		cell.fKind = lkUndefined;
		cell.fMode = 0;
	}
	return true;
}

template <bool kOnFrame>
bool CompiledRun::CallCommandOnCellsIn(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
	LanguageValue& ioResult, int16_t& outCode, calcblock* inFrame)
{
	constexpr int32_t kMost = CommandMatchMemo::kMemoArguments;
	const int32_t count = inCount;
	if (count > kMost || (kOnFrame ? !RunsMatchedCommandOnFrame(inCommand, fContext) : !fRun.fFrame))
		return false;
	// The shapes as CallCommandWithArguments keys them: a value's kind, a lone variable's with
	// kMemoVariableShape, a lone operator's code with kMemoOperatorShape.
	LanguageValue* cells[kMost];
	VQzVariable* variables[kMost];
	LanguageValue values[kMost];
	uint64_t shapes = 0;
	uint32_t lent = 0;
	uint32_t lone = 0; // the lone variables, a bit each
	for (int32_t i = 0; i < count; ++i) {
		const CompiledCommandLine::Argument& planned = inArguments[i];
		uBYTE shape;
		variables[i] = nullptr;
		if (planned.fConstant != kNoSlot) {
			const LanguageValue* constant = View({ CompiledSource::kConstant, planned.fConstant });
			if (constant->fMode != kPassLiteral)
				return false;
			cells[i] = const_cast<LanguageValue*>(constant); // lent: the body neither takes nor writes it
			lent |= 1u << i;
			shape = constant->fKind;
		} else if (planned.fOperator != CommandArgument::kNoOperatorArgument) {
			if (planned.fOperator >= kMemoVariableShape)
				return false;
			// The operator's cell is the call's own, made once the shapes matched.
			cells[i] = &values[i];
			shapes |= uint64_t(kMemoOperatorShape | planned.fOperator) << (8 * i);
			continue;
		} else if (planned.fSlot != kNoSlot) {
			variables[i] = Bind(planned.fSlot);
			if (!variables[i])
				return false;
			lone |= 1u << i;
			shape = uBYTE(kMemoVariableShape | variables[i]->GetCell().fKind);
			if (variables[i]->GetCell().fKind >= kMemoVariableShape)
				return false;
		} else {
			cells[i] = &fRegisters[planned.fRegister];
			if (inReals)
				SetNumberCell({ lkReal, false, 0, inReals[i] }, *cells[i]);
			shape = cells[i]->fKind;
		}
		if (shape >= 2 * kMemoVariableShape || (planned.fSlot == kNoSlot && shape >= kMemoVariableShape))
			return false;
		shapes |= uint64_t(shape) << (8 * i);
	}
	VDBLanguageRoot* const root = fContext->GetRoot();
	uint32_t references = 0;
	if (!ShapesMatchedAsTheyStand(inMatch, ShapesMemoKeyBase(count, root ? root->IsUnicodeMode() : true) | shapes, references))
		return false;
	// On another's frame the body takes values only: a variable it refers to is the run's.
	if (kOnFrame && (references & lone) != 0)
		return false;
	// Every argument a value: a kernel may give the result, reading each where it is.
	constexpr uint64_t kOperatorShapes = 0x0080808080808080u; // kMemoOperatorShape in a byte
	static_assert(kMemoOperatorShape == 0x80 && kMost == 7, "an argument's shape a byte");
	if ((references & lone) == 0 && (shapes & kOperatorShapes) == 0 && RunKernelOnCells(inCommand, cells, variables, lone, lent, count, root, ioResult)) {
		outCode = 0;
		return true;
	}
	// The debug log is told where the values came from: CallCommandWithArguments' road.
	if (root && root->IsDebugLogOn())
		return false;
	// A variable taken for its value is read as the walk reads it: a copy of a kind it reads as it is.
	CommandParamVariable found[kMost];
	for (int32_t i = 0; i < count; ++i) {
		found[i].fVariable = nullptr;
		if (inArguments[i].fOperator != CommandArgument::kNoOperatorArgument) {
			MakeOperatorReferenceCell(values[i], inArguments[i].fOperator);
			continue;
		}
		if ((lone >> i & 1u) == 0) {
			// An evaluated value is the body's to read or take; a lent one stays as it is.
			if ((lent >> i & 1u) == 0)
				cells[i]->fMode = kPassLiteral;
			continue;
		}
		const uint16_t slot = inArguments[i].fSlot;
		LanguageValue& value = values[i];
		value.fKind = lkUndefined;
		value.fMode = 0;
		cells[i] = &value;
		if ((references >> i & 1u) == 0) {
			const LanguageValue& cell = variables[i]->GetCell();
			const uBYTE kind = cell.fKind;
			const bool read = kind == lkReal || kind == lkLongInteger || kind == lkBoolean || (kind == lkUnicodeText && AssignLanguageValue(cell, value));
			if (!read) {
				for (int32_t j = 0; j < i; ++j)
					if ((lone >> j & 1u) != 0)
						ReleaseParameterCell(values[j]);
				return false;
			}
			if (kind != lkUnicodeText)
				CopyCellBytes(value, cell);
			value.fMode = kPassLiteral;
			continue;
		}
		MakeVariableReferenceCell(value, fMethod.GetSlotScope(slot), 0, fMethod.GetSlotName(slot), -1, -1);
		VQzVariables* table = TableOf(slot);
		found[i] = { variables[i], table, table->GetGeneration() };
	}
	if constexpr (kOnFrame) {
		auto makeFrame = [](void* inRun) { static_cast<CompiledRun*>(inRun)->BindLine(); };
		outCode = RunMatchedCommandOnFrame(inCommand, cells, count, lent, ioResult, fContext, *inFrame, fLineHandles[fRun.fLine - 1], makeFrame, this, TaskErrors());
	} else {
		outCode = RunMatchedCommand(inCommand, cells, count, lent, found, ioResult, fRun, TaskErrors());
	}
	// What the call owned is released (a reference cell holds nothing, a text its buffer); the
	// lent cells stay their lender's.
	for (uint32_t owned = ~lent & ((1u << count) - 1); owned != 0; owned &= owned - 1) {
		const int i = std::countr_zero(owned);
		LanguageValue& cell = *cells[i];
		if (cell.fMode != kPassReference && cell.fKind == lkUnicodeText)
			VInlineString::Release(CellBytes(cell) + kInlineStringOffset);
		else if (cell.fMode != kPassReference && !IsPlainKind(cell.fKind))
			ClearLanguageValue(cell);
		cells[i]->fKind = lkUndefined;
		cells[i]->fMode = 0;
	}
	return true;
}

template bool CompiledRun::CallCommandOnCellsIn<false>(int16_t, const CompiledCommandLine::Argument*, int32_t, const CommandMatchMemo&, const double*, LanguageValue&, int16_t&, calcblock*);
template bool CompiledRun::CallCommandOnCellsIn<true>(int16_t, const CompiledCommandLine::Argument*, int32_t, const CommandMatchMemo&, const double*, LanguageValue&, int16_t&, calcblock*);
} // namespace compiled
