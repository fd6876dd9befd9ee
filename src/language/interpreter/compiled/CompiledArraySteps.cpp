// Array commands as steps of a compiled line: array_size, array_elements_insert,
// array_elements_delete, array_find and array_match_count on a whole variable's array, run on the
// array where its table keeps it.
// A step runs only where the command's call would do the very same: the context runs the
// commands' own bodies without a debug log, nothing is raised before it, and the line's memo
// holds the match of arguments of these shapes under the syntax now answered (the array taken
// as a variable, the numbers as values). Anything else (no array, an index the command
// refuses, a number that does not convert, memory running out) is left, unchanged, to the
// command's call, which raises what it raises.

#include "language/interpreter/compiled/CompiledMethodInternal.h"

#include "language/commands/ArrayCommandBodies.h"
#include "language/registry/DirectBodies.h"
#include "language/values/LanguageArray.h"

namespace compiled {

namespace {

// A position or a count as the body reads it (GetParamLong): longs and reals inline.
[[gnu::always_inline]] inline bool StepNumber(const LanguageValue& inValue, int32_t& outNumber)
{
	if (inValue.fKind == lkLongInteger) {
		outNumber = CellGet<int32_t>(&inValue, kValueOffset);
		return true;
	}
	if (inValue.fKind == lkReal) {
		// A whole number in range, a For counter's, as it stands.
		const double real = CellGet<double>(&inValue, kValueOffset);
		const int32_t whole = real >= -2147483648.0 && real < 2147483648.0 ? int32_t(real) : 0;
		outNumber = double(whole) == real ? whole : RoundToLong(real);
		return true;
	}
	return LanguageValueToLong(inValue, &outNumber, false);
}

} // namespace

inline VDBLanguageRoot* CompiledRun::ArrayStepRoot(int16_t inCommand, LanguageCommandProc inBody, const CompiledRunScratch::CommandSite* inSite, uint64_t inEpoch, bool& outVerdict)
{
	VDBLanguageContext* const context = fRun.fContext;
	if (!context)
		return nullptr;
	VDBLanguageRoot* const root = context->GetRoot();
	// The verdict holds while nothing that could change it happened and the context's entry
	// holds the command's body (a component may install another).
	outVerdict = inSite && inSite->fEpoch == inEpoch && inSite->fContext == context->GetSerial() && *inSite->fEntry == inBody;
	// (CanRunCommandBodyAlone's test, in line.)
	if (!outVerdict && (context->GetCommandBody(inCommand) != inBody || root->IsDebugLogOn()))
		return nullptr;
	const VErrorContext* const errors = TaskErrors();
	// (The language error code is the effective context's own.)
	if (!errors || !errors->IsEmpty() || context->PeekLanguageErrorCode() != 0)
		return nullptr;
	return root;
}

inline bool CompiledRun::ArrayStepMatched(const CommandMatchMemo& inMatch, uint64_t inKey, int16_t inCommand, CompiledRunScratch::CommandSite* ioSite, uint64_t inEpoch, bool inVerdict)
{
	if (inVerdict && inKey == ioSite->fKey)
		return true;
	uint32_t references = 0;
	if (!ShapesMatchedAsTheyStand(inMatch, inKey, references) || references != 1u)
		return false;
	if (ioSite)
		*ioSite = { inEpoch, fRun.fContext->GetSerial(), fRun.fContext->GetCommandBodyEntry(inCommand), inKey };
	return true;
}

bool CompiledRun::RunArraySize(const CompiledCommandLine::Argument& inArray, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult)
{
	if (inArray.fSlot == kNoSlot || inArray.fOperator != CommandArgument::kNoOperatorArgument)
		return false;
	// Read first: whatever moves it after this has the next step find the verdict again.
	const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
	CompiledRunScratch::CommandSite* const site = ArraySiteAt(inSite);
	bool verdict;
	const VDBLanguageRoot* const root = ArrayStepRoot(kArraySizeCommand, kArraySizeBody, site, epoch, verdict);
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
	if (!ArrayStepMatched(inMatch, ShapesMemoKeyBase(1, root->IsUnicodeMode()) | uint64_t(kMemoVariableShape | arrayKind), kArraySizeCommand, site, epoch, verdict))
		return false;
	if (!IsPlainKind(outResult.fKind))
		ClearLanguageValue(outResult);
	outResult.fKind = lkLongInteger;
	outResult.fMode = 0;
	CellSet<int32_t>(&outResult, kValueOffset, GetArrayCount(array));
	return true;
}

// An argument past the array as the call's cell would hold it (a lent constant, a lone
// variable's cell, the value a number path gave apart, or its register) and its shape in the
// memo's key; null for one the step does not take.
[[gnu::always_inline]] inline const LanguageValue* CompiledRun::ArrayStepArgument(const CompiledCommandLine::Argument& inPlanned, const double* inReals, size_t inAt, LanguageValue& ioReal, uBYTE& outShape)
{
	if (inPlanned.fOperator != CommandArgument::kNoOperatorArgument) [[unlikely]]
		return nullptr;
	const LanguageValue* value;
	if (inPlanned.fConstant != kNoSlot) {
		value = LentCell({ CompiledSource::kConstant, inPlanned.fConstant });
		outShape = value->fKind;
	} else if (inPlanned.fSlot != kNoSlot) {
		const VQzVariable* bound = Bind(inPlanned.fSlot);
		if (!bound)
			return nullptr;
		value = &bound->GetCell();
		outShape = uBYTE(kMemoVariableShape | value->fKind);
	} else if (inReals) {
		SetNumberCell({ lkReal, false, 0, inReals[inAt] }, ioReal);
		value = &ioReal;
		outShape = lkReal;
	} else {
		value = &fRegisters[inPlanned.fRegister];
		outShape = value->fKind;
	}
	return value->fKind < kMemoVariableShape ? value : nullptr;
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
	const VDBLanguageRoot* const root = ArrayStepRoot(inCommand, kSearch ? kArraySearchBody : kArrayEditBody, site, epoch, verdict);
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
	const LanguageValue* const second = ArrayStepArgument(inPlan[1], inReals, 1, reals[0], shape);
	if (!second)
		return false;
	uint64_t key = ShapesMemoKeyBase(int32_t(inCount), root->IsUnicodeMode()) | uint64_t(kMemoVariableShape | arrayKind) | uint64_t(shape) << 8;
	const LanguageValue* third = nullptr;
	if (inCount == 3) {
		third = ArrayStepArgument(inPlan[2], inReals, 2, reals[1], shape);
		if (!third)
			return false;
		key |= uint64_t(shape) << 16;
	}
	if (!ArrayStepMatched(inMatch, key, inCommand, site, epoch, verdict))
		return false;
	LanguageValue& array = variable->GetRecord().fCell;
	if constexpr (kSearch)
		return RunArraySearch(inCommand == kArrayCountCommand, array, *second, third, outResult);
	int32_t position = 0;
	int32_t count = 1;
	if (!StepNumber(*second, position) || (third && !StepNumber(*third, count)) || count < 0)
		return false;
	int32_t result;
	if (inCommand == kArrayInsertCommand) {
		if (position < 0)
			return false;
		// Refused only for want of memory, the array as it was.
		result = InsertLanguageArrayElements(array, position, count);
	} else {
		if (count != 0 && (position < 1 || position > GetArrayCount(array)))
			return false;
		result = DeleteLanguageArrayElements(array, position, count);
	}
	if (result != kLvOK)
		return false;
	// Counted as a write of the variable, as the body counts it (a forced assignment of nothing).
	++variable->GetRecord().fCounter;
	return true;
}

template bool CompiledRun::RunArrayEdit<false>(int16_t, const CompiledCommandLine::Argument*, size_t, const CommandMatchMemo&, uint16_t, LanguageValue&, const double*);
template bool CompiledRun::RunArrayEdit<true>(int16_t, const CompiledCommandLine::Argument*, size_t, const CommandMatchMemo&, uint16_t, LanguageValue&, const double*);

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
