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
#include "language/values/LanguageArray.h"

namespace compiled {

namespace {

constexpr int16_t kArraySizeCommand = 274;
constexpr int16_t kArrayInsertCommand = 227;
constexpr int16_t kArrayDeleteCommand = 228;
constexpr int16_t kArrayFindCommand = 230;
constexpr int16_t kArrayCountCommand = 907;

} // namespace

bool CompiledRun::RunArrayStep(int16_t inCommand, const CompiledCommandLine::Argument* inPlan, size_t inCount, const CommandMatchMemo& inMatch, LanguageValue& outResult)
{
	const bool search = inCommand == kArrayFindCommand || inCommand == kArrayCountCommand;
	const bool edit = inCommand == kArrayInsertCommand || inCommand == kArrayDeleteCommand;
	if (!(inCommand == kArraySizeCommand && inCount == 1) && !((edit || search) && (inCount == 2 || inCount == 3)))
		return false;
	if (inPlan[0].fSlot == kNoSlot || inPlan[0].fOperator != CommandArgument::kNoOperatorArgument)
		return false;
	VDBLanguageContext* const context = fRun.fContext;
	if (!context || !context->CanRunCommandBodyAlone() || !IsArrayCommandBody(inCommand, context->GetCommandBody(inCommand)))
		return false;
	// What was raised before is the call's to report.
	const VErrorContext* errors = TaskErrors();
	if (!errors || !errors->IsEmpty() || context->PeekLanguageErrorCode() != 0 || GetEffectiveLanguageContext(context)->PeekOwnErrorCode() != 0)
		return false;
	VQzVariable* const variable = Bind(inPlan[0].fSlot);
	if (!variable || !IsArrayKind(variable->GetCell().fKind))
		return false;
	// The shapes as the call keys its memo, and the numbers as its body reads them.
	CommandArgument shapes[3];
	const LanguageValue* values[3] = { nullptr, nullptr, nullptr };
	for (size_t i = 0; i < inCount; ++i) {
		const CompiledCommandLine::Argument& planned = inPlan[i];
		CommandArgument& shape = shapes[i];
		shape.fOperator = planned.fOperator;
		shape.fName = nullptr;
		shape.fCell = nullptr;
		shape.fLent = nullptr;
		if (planned.fOperator != CommandArgument::kNoOperatorArgument)
			return false;
		if (planned.fConstant != kNoSlot) {
			values[i] = LentCell({ CompiledSource::kConstant, planned.fConstant });
			shape.fValue.fKind = values[i]->fKind;
		} else if (planned.fSlot != kNoSlot) {
			const VQzVariable* bound = i == 0 ? variable : Bind(planned.fSlot);
			if (!bound)
				return false;
			shape.fName = fMethod.GetSlotName(planned.fSlot);
			shape.fCell = &bound->GetCell();
			values[i] = shape.fCell;
		} else {
			values[i] = &fRegisters[planned.fRegister];
			shape.fValue.fKind = values[i]->fKind;
		}
	}
	uint32_t references = 0;
	if (!ArgumentShapesMatched(inMatch, shapes, int32_t(inCount), IsContextUnicode(context), references) || references != 1u)
		return false;
	LanguageValue& array = variable->GetRecord().fCell;
	if (inCommand == kArraySizeCommand) {
		if (!IsPlainKind(outResult.fKind))
			ClearLanguageValue(outResult);
		outResult.fKind = lkLongInteger;
		outResult.fMode = 0;
		CellSet<int32_t>(&outResult, 2, GetLanguageArraySize(array));
		return true;
	}
	if (search)
		return RunArraySearch(inCommand == kArrayCountCommand, array, *values[1], inCount == 3 ? values[2] : nullptr, outResult);
	int32_t position = 0;
	int32_t count = 1;
	if (!LanguageValueToLong(*values[1], &position, false) || (inCount == 3 && !LanguageValueToLong(*values[2], &count, false)) || count < 0)
		return false;
	int32_t result;
	if (inCommand == kArrayInsertCommand) {
		if (position < 0)
			return false;
		// Refused only for want of memory, the array as it was.
		result = InsertLanguageArrayElements(array, position, count);
	} else {
		if (count != 0 && (position < 1 || position > GetLanguageArraySize(array)))
			return false;
		result = DeleteLanguageArrayElements(array, position, count);
	}
	if (result != kLvOK)
		return false;
	// Counted as a write of the variable, as the body counts it.
	variable->Assign(nullptr, true, std::nullopt, std::nullopt);
	return true;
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
