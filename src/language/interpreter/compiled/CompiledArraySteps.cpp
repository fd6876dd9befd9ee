// Array commands as steps of a compiled line: array_size, array_elements_insert,
// array_elements_delete, array_find and array_match_count on a whole variable's array, run on the
// array where its table keeps it.
// A step runs only where the command's call would do the very same: the context runs the
// commands' own bodies without a debug log, nothing is raised before it, and the line's memo
// holds the match of arguments of these shapes under the syntax now answered (the array taken
// as a variable, the numbers as values). Anything else (no array, an index the command
// refuses, a number that does not convert, memory running out) is left, unchanged, to the
// command's call, which raises what it raises.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/OperatorKernels.h"

#include "language/commands/ArrayCommandBodies.h"
#include "language/registry/DirectBodies.h"
#include "values/LanguageArray.h"
#include "values/LanguageArrayAppend.h"

#include <cmath>

namespace compiled {

namespace {

// A real position or count as the body reads it: a whole number in range (a For counter's, a
// count and a literal's sum) as it stands.
[[gnu::always_inline]] inline int32_t RealStepNumber(double inReal)
{
	return operators::RoundToLongOfWhole(inReal);
}

// A position or a count as the body reads it (GetParamLong): longs and reals inline.
[[gnu::always_inline]] inline bool StepNumber(const LanguageValue& inValue, int32_t& outNumber)
{
	if (inValue.fKind == lkLongInteger) {
		outNumber = CellGet<int32_t>(&inValue, kValueOffset);
		return true;
	}
	if (inValue.fKind == lkReal) {
		outNumber = RealStepNumber(CellGet<double>(&inValue, kValueOffset));
		return true;
	}
	return LanguageValueToLong(inValue, &outNumber, false);
}

// ArraySizeInPlace for the call of an fOneSize expression, whose step and command the compiler
// found (an array step of array_size).
[[gnu::always_inline]] inline bool OneSizeInPlace(const CompiledCall& inCall, bool inLocalsPointed)
{
	return !inCall.fChecksBefore && !(inCall.fAfterLocals && inLocalsPointed);
}

// Whether an array_size call is where the walk would make it as a step in the run inRun (not
// before the arguments ahead of it matched, nor past a read of the locals the walk would read
// again).
[[gnu::always_inline]] inline bool ArraySizeInPlace(const CompiledOperation& inOperation, const CompiledCall& inCall, const MethodExecState& inRun)
{
	return inOperation.fStep == Instruction::kArrayCall && inCall.fCommand == kArraySizeCommand && OneSizeInPlace(inCall, inRun.fLocalsPointed);
}

// The insertion or deletion of inCount elements at inPosition in the variable's array, as the
// body makes it where it does not raise: false, nothing done, for the body's road (a position
// or count out of range, no memory).
[[gnu::always_inline]] inline bool EditArrayElements(int16_t inCommand, VQzVariable& ioVariable, int32_t inPosition, int32_t inCount)
{
	LanguageValue& array = ioVariable.GetRecord().fCell;
	if (inCount < 0)
		return false;
	int32_t result;
	if (inCommand == kArrayInsertCommand) {
		if (inPosition < 0)
			return false;
		// Refused only for want of memory, the array as it was. (The usual append in line.)
		result = inCount == 1 && AppendElementInRoom(array, inPosition) ? kLvOK : InsertLanguageArrayElements(array, inPosition, inCount);
	} else {
		if (inCount != 0 && (inPosition < 1 || inPosition > GetArrayCount(array)))
			return false;
		result = DeleteLanguageArrayElements(array, inPosition, inCount);
	}
	if (result != kLvOK)
		return false;
	// Counted as a write of the variable, as the body counts it (a forced assignment of nothing).
	++ioVariable.GetRecord().fCounter;
	return true;
}

} // namespace

// The parts of the array steps inline in them, which read the run's state.
struct CompiledRun::ArraySteps {
	// What every array step asks first: the context runs the command's own body (inBody) without
	// a debug log (what the site's verdict, held, tells), and nothing was raised before the call,
	// whose report it would be. Answers the context's root, null when the call must be made;
	// outVerdict tells whether the verdict held.
	[[gnu::always_inline]] static VDBLanguageRoot* ArrayStepRoot(CompiledRun& ioRun, int16_t inCommand, LanguageCommandProc inBody, const CompiledRunScratch::CommandSite* inSite, uint64_t inEpoch, bool& outVerdict)
	{
		VDBLanguageContext* const context = ioRun.fRun.fContext;
		if (!context)
			return nullptr;
		VDBLanguageRoot* const root = context->GetRoot();
		// The verdict holds while nothing that could change it happened and the context's entry
		// holds the command's body (a component may install another). The sites were found in the
		// run's context (Run forgets those of another).
		outVerdict = inSite && context == ioRun.fContext && inSite->fEpoch == inEpoch && *inSite->fEntry == inBody;
		// (CanRunCommandBodyAlone's test, in line.)
		if (!outVerdict && (context->GetCommandBody(inCommand) != inBody || root->IsDebugLogOn()))
			return nullptr;
		// (The language error code is the effective context's own.)
		if (context == ioRun.fContext ? !ioRun.NothingRaisedBeforeKernel() : !ioRun.TaskErrors() || !ioRun.TaskErrors()->IsEmpty() || context->PeekLanguageErrorCode() != 0)
			return nullptr;
		return root;
	}

	// The shapes of inKey matched as they stand, the array alone taken as a variable, kept as the
	// site's verdict (ioSite null: none) under inEpoch, read before anything the verdict tells.
	[[gnu::always_inline]] static bool ArrayStepMatched(CompiledRun& ioRun, const CommandMatchMemo& inMatch, uint64_t inKey, int16_t inCommand, CompiledRunScratch::CommandSite* ioSite, uint64_t inEpoch, bool inVerdict)
	{
		if (inVerdict && inKey == ioSite->fKey)
			return true;
		uint32_t references = 0;
		if (!ShapesMatchedAsTheyStand(inMatch, inKey, references) || references != 1u)
			return false;
		if (ioSite && ioRun.fRun.fContext == ioRun.fContext)
			*ioSite = { inEpoch, ioRun.fRun.fContext->GetCommandBodyEntry(inCommand), inKey };
		return true;
	}

	// The array step site whose verdict holds now for the body inBody (the epoch, the context and
	// its body entry as the site's last match left them), nothing raised before; null otherwise.
	// (inNothingRaised: a holding site's test found nothing raised, and nothing ran since.)
	[[gnu::always_inline]] static const CompiledRunScratch::CommandSite* ArraySiteHolding(CompiledRun& ioRun, uint16_t inSite, LanguageCommandProc inBody, bool inNothingRaised = false)
	{
		const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
		const CompiledRunScratch::CommandSite* const site = ioRun.ArraySiteAt(inSite);
		VDBLanguageContext* const context = ioRun.fRun.fContext;
		if (!site || context != ioRun.fContext || !context || site->fEpoch != epoch || *site->fEntry != inBody)
			return nullptr;
		return inNothingRaised || ioRun.NothingRaisedBeforeKernel() ? site : nullptr;
	}

	// array_size's step at once, for an operand of the number path: the count of the array where
	// the site's verdict holds for its kind, nothing raised before (what RunArraySize asks, without
	// its other roads); false for RunArraySize.
	[[gnu::always_inline]] static bool ArraySizeAtOnce(CompiledRun& ioRun, const CompiledCall& inCall, int32_t& outCount)
	{
		const CompiledRunScratch::CommandSite* const site = ArraySiteHolding(ioRun, inCall.fArraySite, kArraySizeBody);
		if (!site)
			return false;
		VDBLanguageContext* const context = ioRun.fRun.fContext;
		const VQzVariable* const variable = ioRun.Bind(inCall.fPlan[0].fSlot);
		if (!variable)
			return false;
		const LanguageValue& array = variable->GetCell();
		const uBYTE arrayKind = array.fKind;
		// (A key the site holds is an array's, of a kind below the shape's flag.)
		if (arrayKind >= kMemoVariableShape || (ShapesMemoKeyBase(1, context->GetRoot()->IsUnicodeMode()) | uint64_t(kMemoVariableShape | arrayKind)) != site->fKey)
			return false;
		outCount = GetArrayCount(array);
		return true;
	}

	// An argument past the array as the call's cell would hold it (a lent constant, a lone
	// variable's cell, the value a number path gave apart, or its register) and its shape in the
	// memo's key; null for one the step does not take.
	[[gnu::always_inline]] static const LanguageValue* ArrayStepArgument(CompiledRun& ioRun, const CompiledCommandLine::Argument& inPlanned, const double* inReals, size_t inAt, LanguageValue& ioReal, uBYTE& outShape)
	{
		if (inPlanned.fOperator != CommandArgument::kNoOperatorArgument) [[unlikely]]
			return nullptr;
		const LanguageValue* value;
		if (inPlanned.fConstant != kNoSlot) {
			value = ioRun.LentCell({ CompiledSource::kConstant, inPlanned.fConstant });
			outShape = value->fKind;
		} else if (inPlanned.fSlot != kNoSlot) {
			const VQzVariable* bound = ioRun.Bind(inPlanned.fSlot);
			if (!bound)
				return nullptr;
			value = &bound->GetCell();
			outShape = uBYTE(kMemoVariableShape | value->fKind);
		} else if (inReals) {
			SetNumberCell({ lkReal, false, 0, inReals[inAt] }, ioReal);
			value = &ioReal;
			outShape = lkReal;
		} else {
			value = &ioRun.fRegisters[inPlanned.fRegister];
			outShape = value->fKind;
		}
		return value->fKind < kMemoVariableShape ? value : nullptr;
	}

	// The key of an edit's arguments past the array (its first byte the array's shape, kinds below
	// kMemoVariableShape), and the position and the count as the body reads them (a value is the
	// number path's, a long or a real): false, for RunArrayEdit, where one is not a number so read.
	[[gnu::always_inline]] static bool ArrayEditNumbers(CompiledRun& ioRun, const CompiledCommandLine& inCommand, uBYTE inArrayKind, bool inUnicode, uint64_t& outKey, int32_t& outPosition, int32_t& outCount)
	{
		int32_t numbers[2] = { 0, 1 };
		const CompiledCommandLine::Argument* const plan = inCommand.fArguments.data();
		const size_t count = inCommand.fArguments.size();
		uint64_t key = ShapesMemoKeyBase(int32_t(count), inUnicode) | uint64_t(kMemoVariableShape | inArrayKind);
		for (size_t i = 1; i < count; ++i) {
			const CompiledCommandLine::Argument& planned = plan[i];
			uBYTE shape;
			if (planned.fSlot == kNoSlot && planned.fConstant == kNoSlot) {
				const NumberValue& number = ioRun.fNumbers[planned.fRegister];
				shape = number.fKind;
				if (shape == lkLongInteger) {
					numbers[i - 1] = number.fLong;
				} else if (shape == lkReal) {
					numbers[i - 1] = RealStepNumber(number.fReal);
				} else {
					return false;
				}
			} else {
				const LanguageValue* cell;
				if (planned.fConstant != kNoSlot) {
					cell = ioRun.LentCell({ CompiledSource::kConstant, planned.fConstant });
					shape = cell->fKind;
				} else {
					const VQzVariable* const bound = ioRun.Bind(planned.fSlot);
					if (!bound)
						return false;
					cell = &bound->GetCell();
					shape = uBYTE(kMemoVariableShape | cell->fKind);
				}
				if (cell->fKind >= kMemoVariableShape || !StepNumber(*cell, numbers[i - 1]))
					return false;
			}
			key |= uint64_t(shape) << (8 * i);
		}
		outKey = key;
		outPosition = numbers[0];
		outCount = numbers[1];
		return true;
	}

	// RunArrayEdit's insertion or deletion where the site's verdict holds for the shapes the
	// arguments have now (what RunArrayEdit asks, without its other roads): done, or false with
	// nothing done for RunArrayEdit. The values are the number path's, in their registers.
	[[gnu::always_inline]] static bool ArrayEditAtOnce(CompiledRun& ioRun, const CompiledCommandLine& inCommand, bool inNothingRaised)
	{
		const CompiledRunScratch::CommandSite* const site = ArraySiteHolding(ioRun, inCommand.fArraySite, kArrayEditBody, inNothingRaised);
		if (!site)
			return false;
		VDBLanguageContext* const context = ioRun.fRun.fContext;
		VQzVariable* const variable = ioRun.Bind(inCommand.fArguments[0].fSlot);
		if (!variable)
			return false;
		LanguageValue& array = variable->GetRecord().fCell;
		const uBYTE arrayKind = array.fKind;
		if (arrayKind >= kMemoVariableShape)
			return false;
		// The position and the count, read as the body reads them (a value is a long or a real).
		uint64_t key;
		int32_t position, edited;
		if (!ArrayEditNumbers(ioRun, inCommand, arrayKind, context->GetRoot()->IsUnicodeMode(), key, position, edited) || key != site->fKey)
			return false;
		return EditArrayElements(inCommand.fCommand, *variable, position, edited);
	}

	// An edit of an array at its own count, maybe with a constant added ("array_elements_insert($a;
	// array_size($a)+1)"): the two sites' verdicts, what was raised before and the array found
	// once, the count read at once into its register (as SizeWithConstantAtOnce reads it), then
	// the edit as ArrayEditAtOnce makes it. False, nothing done, for the steps apart.
	[[gnu::always_inline]] static bool ArrayEditAtOwnSize(CompiledRun& ioRun, const CompiledCommandLine& inCommand, const CompiledExpression& inValues)
	{
		const CompiledOperation* const operations = inValues.fOperations.data();
		const CompiledCall& call = *ioRun.fMethod.fCalls[operations[0].fOperand.fIndex];
		const uint16_t slot = inCommand.fArguments[0].fSlot;
		// (The compiler found the count's array the edit's and the count's value its second
		// argument alone: fAtOwnSize.)
		const bool atOwnSize = inCommand.fAtOwnSize;
		if ((!atOwnSize && call.fPlan[0].fSlot != slot) || !OneSizeInPlace(call, ioRun.fRun.fLocalsPointed))
			return false;
		// Both sites' verdicts hold under the epoch read now, in this context, for the bodies their
		// entries hold (ArraySiteHolding's tests, the sites and the context read once for both).
		const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
		const std::vector<CompiledRunScratch::CommandSite>& sites = ioRun.fScratch->fArraySites;
		VDBLanguageContext* const context = ioRun.fRun.fContext;
		if (inCommand.fArraySite >= sites.size() || call.fArraySite >= sites.size() || !context)
			return false;
		const CompiledRunScratch::CommandSite& edit = sites[inCommand.fArraySite];
		const CompiledRunScratch::CommandSite& size = sites[call.fArraySite];
		if (context != ioRun.fContext || edit.fEpoch != epoch || size.fEpoch != epoch || *edit.fEntry != kArrayEditBody || *size.fEntry != kArraySizeBody || !ioRun.NothingRaisedBeforeKernel())
			return false;
		VQzVariable* const variable = ioRun.Bind(slot);
		if (!variable)
			return false;
		const uBYTE arrayKind = variable->GetRecord().fCell.fKind;
		const bool unicode = context->GetRoot()->IsUnicodeMode();
		// (A key the site holds is an array's, of a kind below the shape's flag.)
		const uint64_t arrayShape = uint64_t(kMemoVariableShape | arrayKind);
		if (arrayKind >= kMemoVariableShape || (ShapesMemoKeyBase(1, unicode) | arrayShape) != size.fKey)
			return false;
		int32_t position;
		int32_t count = 1;
		uint64_t key;
		if (atOwnSize) {
			// The array and the size's value alone: its shape and its number as ArrayEditNumbers
			// reads them, without the register.
			NumberValue value;
			if (!SizeNumber(ioRun, inValues, GetArrayCount(variable->GetRecord().fCell), value))
				return false;
			key = ShapesMemoKeyBase(2, unicode) | arrayShape | uint64_t(value.fKind) << 8;
			position = value.fKind == lkLongInteger ? value.fLong : RealStepNumber(value.fReal);
		} else if (!SizeNumber(ioRun, inValues, GetArrayCount(variable->GetRecord().fCell), ioRun.fNumbers[operations[1].fTarget]) || !ArrayEditNumbers(ioRun, inCommand, arrayKind, unicode, key, position, count)) {
			return false;
		}
		if (key != edit.fKey)
			return false;
		return EditArrayElements(inCommand.fCommand, *variable, position, count);
	}

	// The values of an edit's line that are one array_size call, maybe with a constant added
	// (SizeWithConstantAtOnce): its count into the number register of its load, read at once;
	// false, nothing done, for the number path.
	[[gnu::always_inline]] static bool SizeAloneAtOnce(CompiledRun& ioRun, const CompiledExpression& inValues)
	{
		if (!inValues.fOneSize)
			return false;
		const CompiledOperation* const operations = inValues.fOperations.data();
		if (inValues.fOperations.size() != 2)
			return ioRun.SizeWithConstantAtOnce(inValues);
		const CompiledCall& call = *ioRun.fMethod.fCalls[operations[0].fOperand.fIndex];
		int32_t count;
		if (!OneSizeInPlace(call, ioRun.fRun.fLocalsPointed) || !ArraySizeAtOnce(ioRun, call, count))
			return false;
		NumberValue& number = ioRun.fNumbers[operations[1].fTarget];
		number.fKind = lkLongInteger;
		number.fLong = count;
		return true;
	}

	// The count alone as a long, or combined with the constant (the compiler took + and - of a long
	// or a real only).
	[[gnu::always_inline]] static bool SizeNumber(CompiledRun& ioRun, const CompiledExpression& inValues, int32_t inCount, NumberValue& outNumber)
	{
		if (inValues.fOperations.size() == 2) {
			outNumber.fKind = lkLongInteger;
			outNumber.fLong = inCount;
			return true;
		}
		const CompiledOperation& combine = inValues.fOperations.data()[2];
		const CompiledConstant& constant = ioRun.fMethod.GetConstant(combine.fOperand.fIndex);
		// The usual literal, a real: the sum or difference OperateReals makes.
		if (constant.fKind == lkReal && (combine.fOperator == OpPlus || combine.fOperator == OpMinus)) [[likely]] {
			double real = double(inCount);
			operators::CombineReals(real, operators::Signed(constant.fReal, combine.fMinus), combine.fOperator);
			outNumber.fKind = lkReal;
			outNumber.fReal = real;
			return true;
		}
		return ioRun.CombineSizeWithConstant(combine, constant, inCount, outNumber);
	}

	// StoreLoneTextElement's share, inline in StoreTextAtOwnSize.
	[[gnu::always_inline]] static bool ShareLoneTextElement(CompiledRun& ioRun, const CompiledOperation& inLoad, uBYTE* ioElement)
	{
		if (inLoad.fCode != Instruction::kLoad || inLoad.fMinus || inLoad.fOperator != OpMultiply)
			return false;
		const LanguageValue* cell = nullptr;
		if (inLoad.fOperand.fSource == CompiledSource::kVariable) {
			const VQzVariable* const variable = ioRun.Bind(inLoad.fOperand.fIndex);
			cell = variable ? &variable->GetCell() : nullptr;
		} else if (inLoad.fOperand.fSource == CompiledSource::kParameter) {
			cell = ioRun.ParameterCell(inLoad.fOperand.fIndex);
		}
		if (!cell || cell->fKind != lkUnicodeText)
			return false;
		// The copy's reference taken before the element's is let go (they may share the buffer).
		uBYTE copy[VInlineString::kSize];
		VInlineString::InitCopy(copy, CellBytes(*cell) + kInlineStringOffset);
		VInlineString::Release(ioElement);
		std::memcpy(ioElement, copy, VInlineString::kSize);
		return true;
	}
};

bool CompiledRun::DeclaredArraySize(const CompiledCommandLine& inCommand, int32_t& outSize)
{
	const CompiledCommandLine::Argument& size = inCommand.fArguments[1];
	if (size.fConstant != kNoSlot) {
		// Whole, of no sign (the compiler took no other).
		const CompiledConstant& constant = fMethod.GetConstant(size.fConstant);
		outSize = constant.fKind == lkLongInteger ? constant.fLong : int32_t(constant.fReal);
		return true;
	}
	const LanguageValue* cell;
	if (inCommand.fSizeParameter != 0) {
		cell = ParameterCellInline(inCommand.fSizeParameter);
	} else {
		const VQzVariable* const variable = Bind(size.fSlot);
		cell = variable ? &variable->GetCell() : nullptr;
	}
	if (!cell)
		return false;
	if (cell->fKind == lkLongInteger) {
		outSize = CellGet<int32_t>(cell, kValueOffset);
		return outSize >= 0;
	}
	if (cell->fKind != lkReal)
		return false;
	const double real = CellGet<double>(cell, kValueOffset);
	if (!(real >= 0 && real <= double(INT32_MAX) && real == std::floor(real)))
		return false;
	outSize = int32_t(real);
	return true;
}

bool CompiledRun::ArraySizeOperand(const CompiledOperation& inOperation)
{
	const CompiledCall& call = *fMethod.fCalls[inOperation.fOperand.fIndex];
	if (!ArraySizeInPlace(inOperation, call, fRun))
		return false;
	LanguageValue& result = fCallResults[call.fOrdinal];
	if (int32_t count; ArraySteps::ArraySizeAtOnce(*this, call, count)) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		result.fKind = lkLongInteger;
		result.fMode = 0;
		CellSet<int32_t>(&result, kValueOffset, count);
	} else if (!RunArraySize(call.fPlan[0], call.fMatch, call.fArraySite, result)) {
		return false;
	}
	fMadeCalls = std::max(fMadeCalls, int32_t(call.fOrdinal + 1));
	return true;
}

int CompiledRun::ConditionOverArraySizes(const CompiledLine& inLine)
{
	LanguageValue& result = fRun.fResult;
	if (!IsPlainKind(result.fKind))
		return -1;
	if (inLine.fValue.fArraySizes == CompiledExpression::ArraySizes::kComparesOne) {
		// A long compared with a real as the general operator compares them; the count read
		// at once makes no call.
		const CompiledOperation* const operations = inLine.fValue.fOperations.data();
		const CompiledCall& call = *fMethod.fCalls[operations[0].fOperand.fIndex];
		int32_t count;
		if (!ArraySizeInPlace(operations[0], call, fRun))
			return -1;
		if (!ArraySteps::ArraySizeAtOnce(*this, call, count)) {
			if (!ArraySizeOperand(operations[0]))
				return -1;
			count = CellGet<int32_t>(&fCallResults[operations[1].fOperand.fIndex], kValueOffset);
			EndCalls();
		}
		const bool answer = operators::CompareReals(double(count), fMethod.GetConstant(operations[2].fOperand.fIndex).fReal, operations[2].fOperator, Precision());
		result.fKind = lkBoolean;
		result.fMode = 0;
		result.fPayload[0] = answer ? 1 : 0;
		return answer ? 1 : 0;
	}
	const bool done = RunNumbers<false>(inLine.fValue);
	const NumberValue value = fNumbers[0];
	EndCalls();
	if (!done || value.fKind != lkBoolean)
		return -1;
	SetNumberCell(value, result);
	return value.fBoolean ? 1 : 0;
}

bool CompiledRun::RunArraySize(const CompiledCommandLine::Argument& inArray, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult)
{
	if (inArray.fSlot == kNoSlot || inArray.fOperator != CommandArgument::kNoOperatorArgument)
		return false;
	// Read first: whatever moves it after this has the next step find the verdict again.
	const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
	CompiledRunScratch::CommandSite* const site = ArraySiteAt(inSite);
	bool verdict;
	const VDBLanguageRoot* const root = ArraySteps::ArrayStepRoot(*this, kArraySizeCommand, kArraySizeBody, site, epoch, verdict);
	if (!root)
		return false;
	const VQzVariable* const variable = Bind(inArray.fSlot);
	if (!variable)
		return false;
	const LanguageValue& array = variable->GetCell();
	const uBYTE arrayKind = array.fKind;
	if (!IsArrayKindAtOnce(arrayKind) || arrayKind >= kMemoVariableShape)
		return false;
	// Keyed as the call keys its memo: the array taken as a variable.
	if (!ArraySteps::ArrayStepMatched(*this, inMatch, ShapesMemoKeyBase(1, root->IsUnicodeMode()) | uint64_t(kMemoVariableShape | arrayKind), kArraySizeCommand, site, epoch, verdict))
		return false;
	if (!IsPlainKind(outResult.fKind))
		ClearLanguageValue(outResult);
	outResult.fKind = lkLongInteger;
	outResult.fMode = 0;
	CellSet<int32_t>(&outResult, kValueOffset, GetArrayCount(array));
	return true;
}

template <bool kSearch>
bool CompiledRun::RunArrayEdit(int16_t inCommand, const CompiledCommandLine::Argument* inPlan, size_t inCount, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult, const double* inReals)
{
	if (inCount != 2 && inCount != 3)
		return false;
	if (inPlan[0].fSlot == kNoSlot || inPlan[0].fOperator != CommandArgument::kNoOperatorArgument)
		return false;
	// Read first: whatever moves it after this has the next step find the verdict again.
	const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
	CompiledRunScratch::CommandSite* const site = ArraySiteAt(inSite);
	bool verdict;
	const VDBLanguageRoot* const root = ArraySteps::ArrayStepRoot(*this, inCommand, kSearch ? kArraySearchBody : kArrayEditBody, site, epoch, verdict);
	if (!root)
		return false;
	VQzVariable* const variable = Bind(inPlan[0].fSlot);
	if (!variable)
		return false;
	const uBYTE arrayKind = variable->GetCell().fKind;
	if (!IsArrayKindAtOnce(arrayKind) || arrayKind >= kMemoVariableShape)
		return false;
	// The shapes keyed as the call keys its memo (the array a variable, the others values or
	// lone variables), and the numbers as its body reads them.
	LanguageValue reals[2]; // the values a number path gives apart, as the call's cells hold them
	uBYTE shape = 0;
	const LanguageValue* const second = ArraySteps::ArrayStepArgument(*this, inPlan[1], inReals, 1, reals[0], shape);
	if (!second)
		return false;
	uint64_t key = ShapesMemoKeyBase(int32_t(inCount), root->IsUnicodeMode()) | uint64_t(kMemoVariableShape | arrayKind) | uint64_t(shape) << 8;
	const LanguageValue* third = nullptr;
	if (inCount == 3) {
		third = ArraySteps::ArrayStepArgument(*this, inPlan[2], inReals, 2, reals[1], shape);
		if (!third)
			return false;
		key |= uint64_t(shape) << 16;
	}
	if (!ArraySteps::ArrayStepMatched(*this, inMatch, key, inCommand, site, epoch, verdict))
		return false;
	LanguageValue& array = variable->GetRecord().fCell;
	if constexpr (kSearch)
		return RunArraySearch(inCommand == kArrayCountCommand, array, *second, third, outResult);
	int32_t position = 0;
	int32_t count = 1;
	if (!StepNumber(*second, position) || (third && !StepNumber(*third, count)))
		return false;
	return EditArrayElements(inCommand, *variable, position, count);
}

template bool CompiledRun::RunArrayEdit<false>(int16_t, const CompiledCommandLine::Argument*, size_t, const CommandMatchMemo&, uint16_t, LanguageValue&, const double*);
template bool CompiledRun::RunArrayEdit<true>(int16_t, const CompiledCommandLine::Argument*, size_t, const CommandMatchMemo&, uint16_t, LanguageValue&, const double*);

// SizeAloneAtOnce out of line, for an index too, and of the count added to or taken from by a
// number constant ("array_size($a)+1"), combined as the number path combines them. (The
// compiler found the operations of that shape: fOneSize.)
bool CompiledRun::SizeWithConstantAtOnce(const CompiledExpression& inValues)
{
	if (!inValues.fOneSize)
		return false;
	const CompiledOperation* const operations = inValues.fOperations.data();
	const CompiledCall& call = *fMethod.fCalls[operations[0].fOperand.fIndex];
	int32_t count;
	if (!OneSizeInPlace(call, fRun.fLocalsPointed) || !ArraySteps::ArraySizeAtOnce(*this, call, count))
		return false;
	return ArraySteps::SizeNumber(*this, inValues, count, fNumbers[operations[1].fTarget]);
}

bool CompiledRun::CombineSizeWithConstant(const CompiledOperation& inCombine, const CompiledConstant& inConstant, int32_t inCount, NumberValue& outNumber)
{
	bool answer = false;
	if (inConstant.fKind == lkLongInteger) {
		int32_t whole = inCount;
		double quotient = 0;
		const int32_t operand = operators::Signed(inConstant.fLong, inCombine.fMinus);
		if (operators::OperateLongs(whole, operand, inCombine.fOperator, quotient, answer) != operators::Outcome::kLong)
			return false;
		outNumber.fKind = lkLongInteger;
		outNumber.fLong = whole;
		return true;
	}
	double real = double(inCount);
	if (operators::OperateReals(real, operators::Signed(inConstant.fReal, inCombine.fMinus), inCombine.fOperator, answer, [this] { return Precision(); }) != operators::Outcome::kReal)
		return false;
	outNumber.fKind = lkReal;
	outNumber.fReal = real;
	return true;
}

bool CompiledRun::IndexOfArraySizes(const CompiledExpression& inIndex, int32_t& outPosition)
{
	// One count read at once (SizeWithConstantAtOnce in line): the position from its number,
	// left in its register as the number path leaves it.
	if (inIndex.fOneSize) {
		const CompiledOperation* const operations = inIndex.fOperations.data();
		const CompiledCall& call = *fMethod.fCalls[operations[0].fOperand.fIndex];
		int32_t count;
		if (OneSizeInPlace(call, fRun.fLocalsPointed) && ArraySteps::ArraySizeAtOnce(*this, call, count)) {
			NumberValue& number = fNumbers[operations[1].fTarget];
			if (ArraySteps::SizeNumber(*this, inIndex, count, number))
				return ElementPosition(number, outPosition);
		}
	}
	if (!RunNumbers<false>(inIndex))
		return false;
	return ElementPosition(fNumbers[0], outPosition);
}

bool CompiledRun::StoreLoneTextElement(const CompiledOperation& inLoad, uBYTE* ioElement)
{
	return ArraySteps::ShareLoneTextElement(*this, inLoad, ioElement);
}

bool CompiledRun::StoreTextAtOwnSize(const CompiledLine& inLine)
{
	// IndexOfArraySizes's count read at once and StoreElementIn's store of a lone text, on the
	// array bound once: the index's array is the line's.
	const CompiledOperation* const operations = inLine.fEnd.fOperations.data();
	const CompiledCall& call = *fMethod.fCalls[operations[0].fOperand.fIndex];
	if (call.fPlan[0].fSlot != inLine.fSlot || !OneSizeInPlace(call, fRun.fLocalsPointed))
		return false;
	const CompiledRunScratch::CommandSite* const site = ArraySteps::ArraySiteHolding(*this, call.fArraySite, kArraySizeBody);
	if (!site)
		return false;
	VQzVariable* const variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	LanguageValue& array = variable->GetRecord().fCell;
	constexpr uint64_t kShape = uint64_t(kMemoVariableShape | lkUnicodeTextArray);
	const MemHandle h = GetArrayHandle(array);
	if (array.fKind != lkUnicodeTextArray || !h || (ShapesMemoKeyBase(1, fRun.fContext->GetRoot()->IsUnicodeMode()) | kShape) != site->fKey)
		return false;
	// The position as the number path reads it, left in its register as it leaves it; in range
	// at the count alone, or at the count with a constant (an element at 0 or before the last).
	NumberValue& number = fNumbers[operations[1].fTarget];
	const int32_t count = GetArrayCount(array);
	int32_t position;
	if (!ArraySteps::SizeNumber(*this, inLine.fEnd, count, number) || !ElementPosition(number, position) || position > count)
		return false;
	if (!ArraySteps::ShareLoneTextElement(*this, inLine.fValue.fOperations[0], reinterpret_cast<uBYTE*>(*h) + size_t(position) * VInlineString::kSize))
		return false;
	// (No call made: EndCalls only for what was left before.)
	if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
		EndCalls();
	return true;
}

bool CompiledRun::RunArrayEditLine(const CompiledLine& inLine)
{
	const CompiledCommandLine& command = *inLine.fCommand;
	const bool values = !inLine.fValue.IsEmpty();
	// The values on the number path, which reads them (array_size by its step) and neither
	// changes nor raises anything: the command's road may evaluate them again if the step
	// declines. A value that is array_size alone ("array_elements_delete($a;array_size($a))"),
	// or with a constant added ("array_elements_insert($a;array_size($a)+1)"), is read at once
	// without a call made.
	// (Read at once, the count found nothing raised: nothing could raise since.)
	if (values && inLine.fValue.fOneSize && ArraySteps::ArrayEditAtOwnSize(*this, command, inLine.fValue)) {
		if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
			EndCalls();
		return true;
	}
	const bool atOnce = values && ArraySteps::SizeAloneAtOnce(*this, inLine.fValue);
	bool done = !values || atOnce || RunNumbers<false>(inLine.fValue);
	if (done && !ArraySteps::ArrayEditAtOnce(*this, command, atOnce))
		done = ArrayEditOnCells(command);
	if (values)
		EndCalls();
	return done;
}

bool CompiledRun::ArrayEditOnCells(const CompiledCommandLine& inCommand)
{
	// RunArrayEdit's questions, on the values as the cells the cell path makes.
	const CompiledCommandLine::Argument* const plan = inCommand.fArguments.data();
	const size_t count = inCommand.fArguments.size();
	bool done = true;
	for (size_t i = 1; done && i < count; ++i)
		if (const CompiledCommandLine::Argument& argument = plan[i]; argument.fSlot == kNoSlot && argument.fConstant == kNoSlot) {
			const NumberValue& number = fNumbers[argument.fRegister];
			LanguageValue& cell = fRegisters[argument.fRegister];
			if (cell.fKind != lkUndefined)
				DropCell(cell);
			done = number.fKind != lkUndefined;
			SetNumberCell(number, cell);
		}
	LanguageValue result; // (an edit answers nothing)
	result.fKind = lkUndefined;
	result.fMode = 0;
	done = done && RunArrayEdit<false>(inCommand.fCommand, plan, count, inCommand.fMatch, inCommand.fArraySite, result, nullptr);
	// Numbers only: nothing to release.
	for (size_t i = 1; i < count; ++i)
		if (plan[i].fSlot == kNoSlot && plan[i].fConstant == kNoSlot)
			fRegisters[plan[i].fRegister].fKind = lkUndefined;
	return done;
}

// The search of array_find (the first match's index from inStart on, -1 for none) or of
// array_match_count (the matches), as the body makes it on its frame's context.
bool CompiledRun::RunArraySearch(bool inCounting, const LanguageValue& inArray, const LanguageValue& inProbe, const LanguageValue* inStart, LanguageValue& outResult)
{
	const uBYTE kind = inProbe.fKind;
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText && kind != lkDate && kind != lkTime)
		return false;
	int32_t start = 1;
	if (inStart && !LanguageValueToLong(*inStart, &start, false))
		return false;
	// The body searches with its frame's context (the collator, the wildcard).
	Materialize();
	VDBLanguageContext* const context = fRun.fFrame ? fRun.fFrame->GetLanguageContext() : nullptr;
	if (!context)
		return false;
	int32_t found = -1;
	int32_t matches = 0;
	// A negative start searches nothing, without an error.
	if (start >= 0 && FindInLanguageArray(inArray, inProbe, start, &found, inCounting ? &matches : nullptr, context, false, true, nullptr) != kLvOK)
		return false;
	if (!IsPlainKind(outResult.fKind))
		ClearLanguageValue(outResult);
	outResult.fKind = lkLongInteger;
	outResult.fMode = 0;
	CellSet<int32_t>(&outResult, 2, inCounting ? matches : found);
	return true;
}

} // namespace compiled
