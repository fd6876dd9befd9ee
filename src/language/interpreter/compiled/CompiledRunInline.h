#pragma once

// The runner's members that every source calling them inlines, file by file too.

#include "language/interpreter/compiled/CompiledRun.h"
#include "platform/base/VJSONIter.h"
#include "values/VQzPointer.h"

namespace compiled {

// Defined here, not in one source: the sources that call them inline them, file by file too.
inline const LanguageValue* CompiledRun::View(const CompiledOperand& inOperand)
{
	static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
	const LanguageValue* value = nullptr;
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			return &fRegisters[inOperand.fIndex];
		case CompiledSource::kVariable: {
			VQzVariable* variable = Bind(inOperand.fIndex);
			value = variable ? &variable->GetCell() : &kUndefinedCell;
			break;
		}
		case CompiledSource::kConstant: {
			const CompiledConstant& constant = fMethod.GetConstant(inOperand.fIndex);
			if (!constant.IsText())
				return &constant.fValue;
			// A text constant's cell, taken at its first use.
			const LanguageValue& text = fTexts[inOperand.fIndex];
			if (text.fKind == lkUndefined) [[unlikely]]
				return TakeTextConstant(inOperand.fIndex);
			return &text;
		}
		case CompiledSource::kParameter: {
			value = ParameterCell(inOperand.fIndex);
			if (!value)
				return &kUndefinedCell;
			break;
		}
		case CompiledSource::kCallResult:
			value = &fCallResults[inOperand.fIndex];
			break;
	}
	switch (value->fKind) {
		case lkReal:
		case lkLongInteger:
		case lkBoolean:
		case lkUnicodeText:
		case lkUndefined:
		case lkDate:
		case lkTime:
			return value;
		default:
			return nullptr;
	}
}

// The token walk's combination of an operand into the value so far. Inline in the evaluation:
// a first operand of a plain kind is its bytes; the rest goes out of line.
inline bool CompiledRun::Combine(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	const uBYTE right = inOperand.fKind;
	if (ioAccumulated.fKind == lkUndefined && inOperator == OpMultiply && !inMinus) {
		// The first operand: the walk moves its own copy over.
		// A register may hold what the views do not give (an object or collection a path ended
		// on, an element of a picture or pointer array): what owns storage is copied as the
		// walk copies it.
		if (IsPlainKind(right)) [[likely]] {
			std::memcpy(&ioAccumulated, &inOperand, kPlainBytes);
			ioAccumulated.fMode = 0;
			return true;
		}
		return LoadOperand(ioAccumulated, inOperand);
	}
	return CombineOperand(ioAccumulated, inOperand, inOperator, inMinus);
}

inline void CompiledRun::DoEndFor()
{
	if (!PopLoop())
		return;
	RunLoop& record = fLoops.back();
	VQzVariable* variable = Bind(record.fSlot);
	uBYTE kind = variable ? variable->GetCell().fKind : uBYTE(lkUndefined);
	if (!record.fFor || (kind != lkReal && kind != lkLongInteger)) {
		HandOver();
		return;
	}
	StepFor(record, *variable, kind);
}

[[gnu::always_inline]] inline bool CompiledRun::MakeCall(const CompiledOperation& inOperation, bool inNumbers, const double* inReals, bool inOrdinary, bool inLent)
{
	const CompiledCall& call = *fMethod.fCalls[inOperation.fOperand.fIndex];
	const size_t count = inOperation.fOperator;
	if (call.fGuarded) [[unlikely]] {
		// Locals read before it that the method could change: the walk reads them again after it.
		if (call.fAfterLocals && fRun.fLocalsPointed)
			return false;
		// The number paths keep a call's result as a number only: a call in another's arguments
		// is left to the cell path, which gives it to that call.
		if (call.fInArgument && (inNumbers || inReals))
			return false;
		// Where the walk would not come to the call yet: it takes the line.
		if (call.fChecksBefore && !ArgumentsLeadToCall(call))
			return false;
		if (call.fDetour && !inOrdinary) {
			if (!call.fPlan.empty())
				return MakePlannedCall(call, inOperation, inReals);
			return MakeDetourCall(call, inOperation, inNumbers, inReals);
		}
	}
	// The argument registers follow each other: the call moves their values into its cells.
	int16_t code = 0;
	if (call.fBodyAlone && CallMatchedCommand(call, inOperation, code, inNumbers, inReals, inLent)) {
		ForgetReadings();
	} else {
		// The other roads take every argument from its register.
		if (inLent && !call.fLent.empty() && !LoadLentArguments(call, inOperation))
			return false;
		if (!inNumbers && !CallTakesArguments(call, fRegisters.data() + inOperation.fTarget, count))
			return false;
		if (!MakeCallOtherwise(call, inOperation, code, inReals))
			return false;
	}
	fMadeCalls = call.fOrdinal + 1;
	if (code != 0) {
		ForgetReadings();
		SetLanguageErrorCode(fContext, code);
	}
	if (code != 0 || HasError()) {
		fCallFailed = true;
		return false;
	}
	return true;
}

[[gnu::always_inline]] inline int CompiledRun::CompareRealShape(const CompiledExpression& inExpression)
{
	double a;
	if (!RealOperand(inExpression.fOperations[0].fOperand, nullptr, a))
		return -1;
	return CompareToConstant(inExpression, a) ? 1 : 0;
}

[[gnu::always_inline]] inline bool CompiledRun::EvaluateNumbers(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledExpression::Shape shape = inExpression.fShape;
	if (shape == CompiledExpression::Shape::kGeneral ? RunReals<false>(inExpression, outValue) : shape > CompiledExpression::Shape::kGeneral && RunRealShape(inExpression, outValue))
		return true;
	if (shape == CompiledExpression::Shape::kMembers && RunRealsWithMembers(inExpression, outValue))
		return true;
	if (inExpression.fDeclinesNumbers || !RunNumbers<false>(inExpression))
		return false;
	outValue = fNumbers[0];
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::RunRealShape(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledOperation* operations = inExpression.fOperations.data();
	double a;
	if (!RealOperand(operations[0].fOperand, nullptr, a))
		return false;
	if (inExpression.fShape == CompiledExpression::Shape::kOperand) {
		outValue.fKind = lkReal;
		outValue.fReal = a;
		return true;
	}
	if (CompiledExpression::ComparesConstant(inExpression.fShape)) {
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareToConstant(inExpression, a);
		return true;
	}
	// What RunReals does with constant operands (a comparison comes last).
	const CompiledOperation* const end = operations + inExpression.fOperations.size();
	for (const CompiledOperation* operation = operations + 1; operation != end; ++operation) {
		const CompiledConstant& constant = fMethod.GetConstant(operation->fOperand.fIndex);
		if (operators::CombineReals(a, constant.fReal, operation->fOperator, &constant.fNearest))
			continue;
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareReals(a, constant.fReal, operation->fOperator);
		return true;
	}
	outValue.fKind = lkReal;
	outValue.fReal = a;
	return true;
}

[[gnu::always_inline]] inline calcblock* CompiledRun::FrameForBody()
{
	if (!fLineHandles || fRun.fLine < 1)
		return nullptr;
	// An outermost run makes its put-off entry: the body runs on its frame.
	if (!fCaller)
		Materialize();
	// A made run's body runs on its own frame, its line bound as the general way binds it.
	if (fMade) {
		EnsureBound();
		return fFrame;
	}
	// The frame this run would make takes the nearest made run's default table and caller value.
	CompiledRun* made = fCaller;
	while (made && !made->fMade)
		made = made->fCaller;
	if (!made || made->fFrame != fStopFrame || !fStopFrame)
		return nullptr;
	const MethodExecState& from = made->fRun;
	const int16_t table = from.fTableNumber < 0 ? int16_t(from.fTableNumber == INT16_MIN ? INT16_MAX : -from.fTableNumber) : from.fTableNumber;
	if (fStopFrame->GetDefaultTable() != from.fTableContext || fStopFrame->GetDefaultTableNumber() != table || fStopFrame->GetCallerValue() != from.fCallerValue)
		return nullptr;
	return fStopFrame;
}

[[gnu::always_inline]] inline bool CompiledRun::PlannedKernelStep(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
{
	if (CallPlannedKernel(inCall, inIndex, inCount, ioArguments))
		return true;
	// Declined: MakePlannedCall, next, would find the same.
	fPlannedDeclined = &inCall;
	return false;
}

[[gnu::always_inline]] inline int CompiledRun::CompareVariableWithConstant(const CompiledComparison& inComparison, double inPrecision)
{
	const VQzVariable* variable = Bind(inComparison.fLeft.fOperand.fIndex);
	if (!variable)
		return -1;
	const LanguageValue& cell = variable->GetCell();
	const CompiledComparison::Side& constant = inComparison.fRight;
	if (cell.fKind == lkLongInteger) {
		const int32_t whole = CellGet<int32_t>(&cell, kValueOffset);
		// Two whole numbers under a precision from 0 up to 1 compare as they are
		// (CompareToConstant).
		const bool exact = constant.fLong || (constant.fWholeReal && std::bit_cast<uint64_t>(inPrecision) < std::bit_cast<uint64_t>(1.0));
		return exact ? operators::CompareOrdered(whole, constant.fWhole, inComparison.fOperator) : operators::CompareReals(double(whole), constant.fReal, inComparison.fOperator, inPrecision);
	}
	if (cell.fKind == lkReal)
		return operators::CompareReals(CellGet<double>(&cell, kValueOffset), constant.fLong ? double(constant.fWhole) : constant.fReal, inComparison.fOperator, inPrecision);
	return -1;
}

[[gnu::always_inline]] inline int CompiledRun::ConditionOfConstantComparisons(const CompiledLine& inLine)
{
	if (!IsPlainKind(fRun.fResult.fKind)) [[unlikely]]
		return -1;
	const double precision = Precision();
	bool answer = false;
	const CompiledComparison* const first = fMethod.fComparisons.data() + inLine.fComparisonsAt;
	for (const CompiledComparison *at = first, *end = first + inLine.fComparisonCount; at != end; ++at) {
		const int compared = CompareVariableWithConstant(*at, precision);
		if (compared < 0) [[unlikely]]
			return -1;
		answer = at->fJoin == OpAnd ? answer & (compared != 0) : answer | (compared != 0);
	}
	SetComparisonsAnswer(answer);
	return answer ? 1 : 0;
}

[[gnu::always_inline]] inline bool CompiledRun::CompareReals(double a, double b, uBYTE inOperator)
{
	return operators::CompareReals(a, b, inOperator, Precision());
}

// A kCompareConstant or kRemainderCompare expression's comparison of its operand's real.
[[gnu::always_inline]] inline bool CompiledRun::CompareToConstant(const CompiledExpression& inExpression, double inOperand)
{
	const CompiledOperation* operations = inExpression.fOperations.data();
	if (inExpression.fShape == CompiledExpression::Shape::kCompareConstant)
		return CompareReals(inOperand, fMethod.GetConstant(operations[1].fOperand.fIndex).fReal, operations[1].fOperator);
	// RealModulo without the divisor's test (the compiler left 0 and -1 out).
	const int32_t remainder = operators::RemainderByChecked(operators::NearestLongOfWhole(inOperand), fMethod.GetConstant(operations[1].fOperand.fIndex).fNearest);
	const CompiledConstant& compared = fMethod.GetConstant(operations[2].fOperand.fIndex);
	// Two whole numbers under a precision from 0 up to 1 compare as they are: equal only when
	// they are, apart by 1 at least otherwise. (Such a precision is below 1.0 by its bits too; no
	// negative one, nor a NaN, is.)
	if (inExpression.fComparesWhole && std::bit_cast<uint64_t>(Precision()) < std::bit_cast<uint64_t>(1.0)) [[likely]]
		return operators::CompareOrdered(remainder, compared.fNearest, operations[2].fOperator);
	return CompareReals(double(remainder), compared.fReal, operations[2].fOperator);
}

[[gnu::always_inline]] inline bool CompiledRun::MakeCallOtherwise(const CompiledCall& call, const CompiledOperation& inOperation, int16_t& code, const double* inReals)
{
	const size_t count = inOperation.fOperator;
	// The general ways take the arguments from the registers (numbers given apart written there),
	// and the frames.
	auto argumentsInRegisters = [&] {
		EnsureBound();
		Materialize();
		fRegistersUsed = true;
		if (inReals)
			for (size_t i = 0; i < count; ++i)
				SetNumberCell({ lkReal, false, 0, inReals[i] }, fRegisters[inOperation.fTarget + i]);
	};
	if (call.fCommand != 0) {
		if (!(call.fBodyAlone && CallCommandOnMadeFrame(call, inOperation, code, inReals))) {
			argumentsInRegisters();
			// Arguments that do not match as they stand: the walk takes the line and matches them.
			if (!CallCommandWithValues(call.fCommand, fRegisters.data() + inOperation.fTarget, int32_t(count), fCallResults[call.fOrdinal], fRun, code, &call.fMatch, TaskErrors()))
				return false;
		}
		ForgetReadings();
	} else if (!(fDirectCalls && DirectCall(call, inOperation, code, inReals))) {
		argumentsInRegisters();
		if (!CallProjectMethodWithValues(call.fName, fRegisters.data() + inOperation.fTarget, int32_t(count), fCallResults[call.fOrdinal], fRun, code))
			return false;
		ForgetReadings(); // the method ran
	}
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::RealOperand(const CompiledOperand& inOperand, const double* inRegisters, double& outValue)
{
	const LanguageValue* cell;
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			outValue = inRegisters[inOperand.fIndex];
			return true;
		case CompiledSource::kConstant:
			outValue = fMethod.GetConstant(inOperand.fIndex).fReal;
			return true;
		case CompiledSource::kVariable: {
			VQzVariable* variable = Bind(inOperand.fIndex);
			if (!variable)
				return false;
			cell = &variable->GetCell();
			break;
		}
		case CompiledSource::kParameter:
			cell = ParameterCell(inOperand.fIndex);
			if (!cell)
				return false;
			break;
		case CompiledSource::kCallResult:
			cell = &fCallResults[inOperand.fIndex];
			break;
		default:
			return false;
	}
	if (cell->fKind != lkReal)
		return false;
	outValue = CellGet<double>(cell, kValueOffset);
	return true;
}

// The loops' step, inline in DoEndFor and in the direct lines' road.
inline void CompiledRun::StepFor(RunLoop& ioRecord, VQzVariable& ioVariable, uBYTE inKind)
{
	RunLoop& record = ioRecord;
	VQzVariable* const variable = &ioVariable;
	const uBYTE kind = inKind;
	LanguageValue& cell = variable->GetRecord().fCell;
	if (record.fStarted) {
		// The walk's step, written back as its typed assignment does: counted when it changes.
		if (kind == lkReal) {
			const double before = CellGet<double>(&cell, kValueOffset);
			double after = before;
			operators::CombineReals(after, record.fStep, OpPlus);
			CellSet<double>(&cell, kValueOffset, after);
			if (!(before == after))
				++variable->GetRecord().fCounter;
		} else {
			int32_t before = CellGet<int32_t>(&cell, kValueOffset);
			// The walk's rounding; NumberOf and DoWalkedFor keep the steps run here finite.
			int64_t next = 0;
			if (!operators::StepWhole(before, FiniteIntegerStep(record.fStep, 2147483647.0, true), 2147483647, next)) {
				// A value the long cannot hold is past any end: the variable stays, as in the walk.
				fLoops.pop_back();
				return;
			}
			int32_t after = int32_t(next);
			CellSet<int32_t>(&cell, kValueOffset, after);
			if (before != after)
				++variable->GetRecord().fCounter;
		}
		cell.fMode = 0;
	} else {
		record.fStarted = true;
	}
	double value = kind == lkReal ? CellGet<double>(&cell, kValueOffset) : double(CellGet<int32_t>(&cell, kValueOffset));
	if (operators::ForGoesOn(value, record.fEnd, record.fStep)) {
		fNext = record.fReturnLine;
		return;
	}
	fLoops.pop_back();
}

inline void CompiledRun::StepForAfterLine(const DirectSitePlan& inPlan, int32_t inCurrent)
{
	// The plan tells the End for after the line.
	if (inPlan.fBeforeEndFor)
		StepForAfter(inCurrent);
}

inline void CompiledRun::StepForAfter(int32_t inCurrent)
{
	if (fNext != inCurrent + 1 || fLoops.empty() || fErrorState->PeekOwnErrorCode() != 0)
		return;
	RunLoop& record = fLoops.back();
	VQzVariable* variable = record.fFor ? Bind(record.fSlot) : nullptr;
	const uBYTE kind = variable ? variable->GetCell().fKind : uBYTE(lkUndefined);
	if (kind != lkReal && kind != lkLongInteger)
		return;
	fNext = inCurrent + 2; // past the End for, unless the loop goes on
	StepFor(record, *variable, kind);
}

[[gnu::always_inline]] inline VariableRecord* CompiledRun::TextOverTextRecord(uint16_t inSlot)
{
	VQzVariable* const variable = Bind(inSlot);
	if (!variable)
		return nullptr;
	VariableRecord& record = variable->GetRecord();
	if (record.fCell.fKind != lkUnicodeText || !fTables[fSlotScopes[inSlot]]->IsUnicodeMode())
		return nullptr;
	return &record;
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

[[gnu::always_inline]] inline int32_t CompiledRun::StepRealElement()
{
	if (fLoops.empty()) [[unlikely]]
		return 0;
	RunLoop& loop = fLoops.back();
	VJSONIter* const iterator = loop.fPlainIterator;
	const VJSONValue* const next = iterator ? iterator->PeekElement() : nullptr;
	if (!next)
		return 0;
	if (next->GetType() != JSON_number)
		return StepOtherElement(loop, *next);
	VQzVariable* const variable = Bind(loop.fSlot);
	if (!variable)
		return 0;
	// A real over a real: counted when it changes, as AssignElementInPlace counts it.
	VariableRecord& record = variable->GetRecord();
	LanguageValue& cell = record.fCell;
	if (cell.fKind != lkReal)
		return 0;
	const double value = next->GetNumber();
	if (!(CellGet<double>(&cell, kValueOffset) == value))
		++record.fCounter;
	CellSet<double>(&cell, kValueOffset, value);
	cell.fMode = 0;
	iterator->Advance();
	return loop.fReturnLine;
}

// A kUpdateVariable line's operand read as a number: the update in one step, or false with
// nothing done (another kind, a missing parameter, an undefined operand).
[[gnu::always_inline]] inline bool CompiledRun::UpdateNumberByOperand(const CompiledLine& inLine)
{
	const CompiledOperand& operand = inLine.fValue.fOperations[1].fOperand;
	// A bound variable that holds no number ("$s:=$s+$c" on texts) declines before the frame
	// the update keeps.
	const LanguageValue* bound = nullptr;
	if (operand.fSource == CompiledSource::kVariable)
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

[[gnu::always_inline]] inline bool CompiledRun::QuickOperandReal(const CompiledOperand& inOperand, double& outValue)
{
	const LanguageValue* cell;
	if (inOperand.fSource == CompiledSource::kVariable) [[likely]] {
		const VQzVariable* const variable = Bind(inOperand.fIndex);
		if (!variable)
			return false;
		cell = &variable->GetCell();
	} else if (inOperand.fSource == CompiledSource::kParameter) {
		cell = ParameterCellInline(inOperand.fIndex);
		if (!cell)
			return false;
	} else {
		const CompiledConstant& constant = fMethod.GetConstant(inOperand.fIndex);
		if (constant.fKind != lkReal && constant.fKind != lkLongInteger)
			return false;
		outValue = constant.fKind == lkReal ? constant.fReal : double(constant.fLong);
		return true;
	}
	if (cell->fKind == lkReal) {
		outValue = CellGet<double>(cell, kValueOffset);
		return true;
	}
	if (cell->fKind == lkLongInteger) {
		outValue = double(CellGet<int32_t>(cell, kValueOffset));
		return true;
	}
	return false;
}

[[gnu::always_inline]] inline bool CompiledRun::QuickPosition(const CompiledExpression& inIndex, int32_t& outPosition)
{
	const CompiledOperation* operation = inIndex.fOperations.data();
	const CompiledOperation* const end = operation + inIndex.fOperations.size();
	double value;
	if (!QuickOperandReal(operation->fOperand, value))
		return false;
	if (inIndex.fWholeOffsetIndex && operators::WholeIndexWithOffset(value, int16_t(operation->fMember), outPosition)) [[likely]]
		return true;
	// A long and a real constant combine as reals, as the operators widen the long.
	while (++operation != end)
		operators::CombineReals(value, fMethod.GetConstant(operation->fOperand.fIndex).fReal, operation->fOperator);
	outPosition = operators::RoundToLongOfWhole(value);
	return outPosition >= 0;
}

// The bodies of members whose declarations (and what they do) are in CompiledRun.h, kept
// here so that the class reads as its index: the run's life, bindings, reads, conditions,
// stores, calls and loops, in the class's order.
inline void CompiledRun::Finish(bool inNoteBindings)
{
	if (fRegistersUsed) {
		ClearRegisters();
		fRegistersUsed = false;
	}
	// Run leaves them empty at its end: the clear, compiled out of line, only when not.
	if (!fLoops.empty()) [[unlikely]]
		fLoops.clear();
	// Only the tables of the scopes the method uses are watched (WatchTables); a method that
	// uses none has no slot, and no binding to note.
	if (fMethod.fScopesUsed != 0) {
		if (inNoteBindings)
			NoteBindings();
		UnwatchTables();
	}
	// Most runs end with no call's result left: EndCalls, out of line, only for those.
	if (fMadeCalls != 0)
		EndCalls();
	else
		fCallFailed = false;
	if (fNestedMade) [[unlikely]]
		EndNestedCalls();
	fRun.fDecodedLine = nullptr;
}

inline void CompiledRun::NoteBindings()
{
	if (fSlots.empty())
		return;
	// One store a scope: std::copy between the two arrays goes through a call of memmove.
	static_assert(sizeof(fGenerations) == 3 * sizeof(uint64_t) && sizeof(CompiledRunScratch::fBoundGenerations) == sizeof(fGenerations));
	uint64_t* const bound = fScratch->fBoundGenerations;
	bound[kLocalScope] = fGenerations[kLocalScope];
	bound[kProcessScope] = fGenerations[kProcessScope];
	bound[kInterprocessScope] = fGenerations[kInterprocessScope];
	fScratch->fBoundCollator = fOuter->fCollator;
}

inline void CompiledRun::ClearRunFlags()
{
	fBindPending = false;
	fHandedOver = false;
	fFailedLine = 0;
	fResumeBranch = 0;
	fOwnSerial = 0;
	ForgetReadings();
	fPrecision = 0;
}

inline bool CompiledRun::RearmOutermost(MethodExecState& ioRun, VDBLanguageContext_interpreted& inInterpreted)
{
	if (&inInterpreted != &fInterpreted || &ioRun != &fRun || !fOutermostKept)
		return false;
	++fScratch->fArms;
	fFrame = ioRun.fFrame;
	fStopFrame = ioRun.fFrame;
	fContext = ioRun.fContext;
	VDBLanguageContext* const effective = GetEffectiveLanguageContext(ioRun.fContext);
	fErrorState = effective->GetErrorStateHolder();
	ClearRunFlags();
	fInRow = false;
	KeepTextsOfThisContext();
	BindTables();
	ArmOutermost(ioRun, effective);
	KeepOrDropBindings();
	fDirectCalls = fDirectCallsHere && !fMethod.fCalls.empty();
	fParameterHandle = ioRun.fParameters;
	fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
	return true;
}

inline void CompiledRun::RearmOutermostInRow(MethodExecState& ioRun, int32_t inCells, bool inSameFrame)
{
	++fScratch->fArms;
	ClearRunFlags();
	fInRow = true;
	if (!inSameFrame) {
		fFrame = ioRun.fFrame;
		fStopFrame = ioRun.fFrame;
		ArmDirectCalls(ioRun);
		fDirectCalls = fDirectCallsHere; // ArmDirectCalls leaves it false for a method without calls
	}
	if (inCells >= 0)
		fParameterCells = inCells;
	else
		ReadParameterCells(ioRun);
	KeepBindingsInRow(ResetOuterInRow());
	fParameterHandle = ioRun.fParameters;
	fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
}

inline void CompiledRun::EndOutermost()
{
	// Flushed in the run's own frame, as the general chain flushes them.
	if (!fMade && fOutermostEffective->HasOwnDeferredErrors()) [[unlikely]]
		Materialize();
	// A row's run leaves the notes as they were (see KeepBindingsInRow).
	Finish(!fInRow);
	fOuter->fHeldStack = nullptr;
	if (fOuter->fTextSpares.Count() != 0)
		fOuter->fTextSpares.Clear();
	if (fOutermostEntry) [[unlikely]]
		LeaveOutermostEntry();
	fMade = true;
}

inline bool CompiledRun::Rearm(VDBLanguageContext_interpreted& inInterpreted, CompiledRun& ioCaller, VCodeDescriptor* inDescriptor)
{
	if (&inInterpreted != &fInterpreted)
		return false;
	++fScratch->fArms;
	KeepTextsOfThisContext();
	fFrame = nullptr;
	fStopFrame = ioCaller.fStopFrame;
	fCaller = &ioCaller;
	fMade = false;
	fOwnSerial = 0;
	fBindPending = false;
	fDescriptor = inDescriptor;
	fErrorState = ioCaller.fErrorState;
	fOuter = ioCaller.fOuter;
	fYieldPacer = ioCaller.fYieldPacer;
	fHandedOver = false;
	fFailedLine = 0;
	fResumeBranch = 0;
	BindTables();
	KeepOrDropBindings();
	fDepth = ioCaller.fDepth + 1;
	fReadings = ioCaller.fReadings;
	fPrecision = ioCaller.fPrecision;
	fParameterHandle = fRun.fParameters;
	fLastParameter = fRun.fParameterCount; // the cells hold every argument
	return true;
}

inline void CompiledRun::RearmKept(const CompiledRun& inCaller)
{
	fStopFrame = inCaller.fStopFrame;
	fBindPending = false;
	QZ_ASSERT(fOwnSerial == 0); // a run made is armed again, not kept
	// A method that uses no variables watches no table and keeps no binding; nor does one
	// whose locals stay in frame records, unbound at each call's end, until it is made.
	if (fMethod.fScopesUsed != 0 && (fMethod.fScopesUsed != 1u << kLocalScope || !KeepsLocalsInFrame())) {
		BindTables();
		KeepOrDropBindings();
	} else {
		fTables[kLocalScope] = fRun.fLocals;
	}
	fReadings = inCaller.fReadings;
	fPrecision = inCaller.fPrecision;
}

inline void CompiledRun::KeepOrDropBindings()
{
	if (fSlots.empty())
		return;
	const uint64_t* bound = fScratch->fBoundGenerations;
	unsigned moved = (fGenerations[kLocalScope] != bound[kLocalScope] ? 1u << kLocalScope : 0u) | (fGenerations[kProcessScope] != bound[kProcessScope] ? 1u << kProcessScope : 0u)
		| (fGenerations[kInterprocessScope] != bound[kInterprocessScope] ? 1u << kInterprocessScope : 0u);
	unsigned dropped = moved & fMethod.fScopesUsed;
	if (fScratch->fBoundCollator != fOuter->fCollator)
		dropped = fMethod.fScopesUsed;
	if (dropped == 0) [[likely]]
		return;
	if (dropped == fMethod.fScopesUsed) {
		std::fill(fSlots.begin(), fSlots.end(), nullptr);
		return;
	}
	for (size_t slot = 0; slot < fSlots.size(); ++slot)
		if (dropped & (1u << fSlotScopes[slot]))
			fSlots[slot] = nullptr;
}

inline void CompiledRun::KeepBindingsInRow(bool inCollatorMoved)
{
	if (fTables[kLocalScope] != fRun.fLocals || inCollatorMoved) [[unlikely]] {
		BindTables();
		KeepOrDropBindings();
		NoteBindings();
	} else {
		WatchTables();
		CheckGenerations();
	}
}

inline VQzVariable* CompiledRun::FindLocalOrNoteMiss(uint16_t inSlot, VQzVariables& ioTable)
{
	CompiledRunScratch::LocalMiss& miss = fScratch->Kept().fLocalMiss;
	const uBYTE* const name = fMethod.GetSlotName(inSlot);
	VQzVariable* found;
	// A local of the table's last use is made again from its record, where it goes known.
	std::vector<CompiledRunScratch::SpareAt>& spareAt = fScratch->fSpareAt;
	if (spareAt.size() <= inSlot)
		spareAt.resize(size_t(inSlot) + 1);
	CompiledRunScratch::SpareAt& at = spareAt[inSlot];
	miss.fSpare = ioTable.FindSpare(fOuter->fCollator, name, at.fAt, at.fState);
	if (miss.fSpare >= 0) {
		at.fAt = int16_t(miss.fSpare);
		at.fState = ioTable.GetSparesState();
		found = ioTable.GetLiveSpare(miss.fSpare);
	} else {
		found = ioTable.FindVariableOrMiss(fOuter->fCollator, name, miss.fPosition, miss.fName);
	}
	miss.fGeneration = found ? 0 : ioTable.GetGeneration();
	miss.fCount = ioTable.GetCount();
	miss.fCollator = fOuter->fCollator;
	miss.fSlot = inSlot;
	return found;
}

inline bool CompiledRun::KeepLentReference(LanguageValue& ioCell)
{
	// A text whose buffer is still a text constant's, whichever record holds it: its reference
	// is one more to that buffer, kept in the constant's reserve (the constant's own reference
	// keeps the buffer alive meanwhile).
	// The constant's place against the texts' end, in bytes: their count would divide by the
	// cell's size.
	const uint32_t lent = CellGet<uint32_t>(&ioCell, kLentConstantOffset) - 1;
	const uintptr_t at = reinterpret_cast<uintptr_t>(fTexts.data()) + uintptr_t(lent) * sizeof(LanguageValue);
	if (at >= reinterpret_cast<uintptr_t>(std::to_address(fTexts.end())))
		return false;
	LanguageValue& text = *reinterpret_cast<LanguageValue*>(at);
	const UniChar* const buffer = VInlineString::GetBuffer(CellBytes(ioCell) + kInlineStringOffset);
	if (text.fKind != lkUnicodeText || !buffer || VInlineString::GetBuffer(CellBytes(text) + kInlineStringOffset) != buffer)
		return false;
	CellSet<uint32_t>(&text, kTextReserveOffset, CellGet<uint32_t>(&text, kTextReserveOffset) + 1);
	ioCell.fKind = lkUndefined;
	ioCell.fMode = 0;
	return true;
}

inline bool CompiledRun::ReadRealMember(const CompiledOperation& inOperation, double& outValue)
{
	const LanguageValue* base = PathBase(inOperation.fOperand);
	if (!base || base->fKind != lkObject)
		return false;
	const auto* object = static_cast<const ulmo::VJSONObject*>(GetCellReference(*base));
	if (!object || object->GetImplementation())
		return false;
	const sLONG at = FindProperty(*object, inOperation.fMember);
	if (at < 0)
		return false;
	const ulmo::VJSONValue& property = object->GetValueAt(ulmo::VIndex(at));
	if (!property.IsNumber())
		return false;
	outValue = property.GetNumber();
	return true;
}

inline sLONG CompiledRun::FindProperty(const ulmo::VJSONObject& inObject, uint16_t inName)
{
	const std::u16string_view name = fMethod.fMemberNames[inName].View();
	const CompiledRunScratch::KeptMember& kept = fScratch->fMembers[inName];
	const uint32_t place = kept.fPlace;
	// A name is at one place at most in an object. The kept share's buffer holds the name's
	// units for as long as it is shared (a shared buffer is never written below a sharer's
	// length), so a name at the same length in it is the name; else compared unit for unit.
	if (place < uint32_t(inObject.GetCount())) {
		const std::u16string_view there = inObject.GetNameAt(ulmo::VIndex(place)).View();
		if (there.size() == name.size() && (there.data() == kept.fFoundUnits || SameUnits(there.data(), name.data(), name.size())))
			return sLONG(place);
	}
	return FindPropertyElsewhere(inObject, inName);
}

inline bool CompiledRun::ResetOuterInRow()
{
	OutermostRun& outer = *fOuter;
	outer.fTaskErrors = nullptr;
	outer.fStack = nullptr;
	outer.fStackBottom = nullptr;
	outer.fEffective = nullptr;
	outer.fPureOff = false;
	// The run's context's collator, read where GetCollator reads it (fOutermostEffective is
	// the effective context of the row's context, whose wrapper and host are fixed).
	const ulmo::VCollator* const collator = fOutermostEffective->PeekOwnCollator();
	const bool moved = collator != outer.fCollator;
	outer.fCollator = collator;
	return moved;
}

inline void CompiledRun::ConditionValueWithCalls(const CompiledLine& inLine, MemHandle inTokens, LanguageValue& ioResult)
{
	if (Evaluate(inLine.fValue) || fCallFailed) [[likely]] {
		LanguageValue& value = fRegisters[0];
		if (!IsPlainKind(ioResult.fKind)) [[unlikely]]
			ClearLanguageValue(ioResult);
		if (IsPlainKind(value.fKind)) [[likely]] {
			// CopyLanguageValue's bytes, the result's mode kept.
			const uBYTE mode = ioResult.fMode;
			std::memcpy(&ioResult, &value, kPlainBytes);
			ioResult.fMode = mode;
		} else {
			CopyLanguageValue(value, ioResult);
		}
		value.fKind = lkUndefined;
		// The expression's registers past the value's (it uses no others).
		for (LanguageValue *cell = fRegisters.data() + 1, *end = fRegisters.data() + inLine.fValue.fRegisters; cell < end; ++cell)
			if (cell->fKind != lkUndefined)
				DropCell(*cell);
		EndCalls();
	} else {
		EnsureBound();
		WalkWithCalls(inTokens, &ioResult);
	}
}

inline int CompiledRun::Condition(const CompiledLine& inLine)
{
	if (const int answer = ConditionComparingReal(inLine.fValue); answer >= 0)
		return answer;
	// ConditionOtherwise's roads for these, without its tests: two operands and the number
	// path's conditions have no calls nor shape.
	switch (inLine.fConditionRoad) {
		case CompiledLine::ConditionRoad::kTwoOperands: return ConditionOfTwoOperands(inLine);
		case CompiledLine::ConditionRoad::kTextConstant: return ConditionOfTextConstant(inLine);
		case CompiledLine::ConditionRoad::kNumbersFirst: return ConditionNumbersFirst(inLine);
		case CompiledLine::ConditionRoad::kWithCalls: return ConditionWithCalls(inLine);
		case CompiledLine::ConditionRoad::kConstantComparisons:
			if (const int answer = ConditionOfConstantComparisons(inLine); answer >= 0)
				return answer;
			return ConditionOfComparisons(inLine);
		case CompiledLine::ConditionRoad::kComparisons: return ConditionOfComparisons(inLine);
		case CompiledLine::ConditionRoad::kOperandKernel: return ConditionOfOperandKernel(inLine);
		case CompiledLine::ConditionRoad::kKindTest:
			if (const int answer = AnswerKindTest(fMethod.fKindTests[inLine.fKindTestAt - 1]); answer >= 0)
				return answer;
			return ConditionWithCalls(inLine);
		default: return ConditionOtherwise(inLine);
	}
}

inline sLONG CompiledRun::HintedKeyPlace(const VJSONObject& inObject, std::u16string_view inKey) const
{
	const uint32_t place = fOuter->fKeyPlaces[KeyPlaceSlot(inKey)];
	if (place >= uint32_t(inObject.GetCount()))
		return -1;
	const std::u16string_view there = inObject.GetNameAt(VIndex(place)).View();
	return there.size() == inKey.size() && (there.data() == inKey.data() || SameUnits(there.data(), inKey.data(), inKey.size())) ? sLONG(place) : -1;
}

inline sLONG CompiledRun::FindKeyPlace(const VJSONObject& inObject, std::u16string_view inKey)
{
	uint32_t& hint = fOuter->fKeyPlaces[KeyPlaceSlot(inKey)];
	const uint32_t place = hint;
	if (place < uint32_t(inObject.GetCount())) {
		const std::u16string_view there = inObject.GetNameAt(ulmo::VIndex(place)).View();
		if (there.size() == inKey.size() && (there.data() == inKey.data() || SameUnits(there.data(), inKey.data(), inKey.size())))
			return sLONG(place);
	}
	const sLONG at = inObject.FindPropertyIndex(inKey);
	if (at >= 0)
		hint = uint32_t(at);
	return at;
}

inline int CompiledRun::ConditionComparingReal(const CompiledExpression& inCondition)
{
	const CompiledExpression::Shape shape = inCondition.fShape;
	LanguageValue& result = fRun.fResult;
	if (!CompiledExpression::ComparesConstant(shape) || !IsPlainKind(result.fKind))
		return -1;
	const int answer = CompareRealShape(inCondition);
	if (answer >= 0) {
		result.fKind = lkBoolean;
		result.fMode = 0;
		result.fPayload[0] = uBYTE(answer);
	}
	return answer;
}

inline void CompiledRun::NotePureCallSite(const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee)
{
	if (fInterpreted.IsPreemptive())
		return;
	PureCallSite& site = fMethod.GetPureCallSites().fSites[inOperation.fOperand.fIndex];
	if (site.fCode != &inCode || site.fFormKey != inCode.GetCompiledForm() || site.fForm != &inCallee || site.fTarget.fStamp != inTarget.fStamp || site.fTarget.fDatabase != inTarget.fDatabase || site.fTarget.fDescriptor != inTarget.fDescriptor || site.fTarget.fMethod != inTarget.fMethod) {
		site.fTarget = inTarget;
		site.fCode = &inCode;
		site.fFormKey = inCode.GetCompiledForm();
		site.fForm = &inCallee;
		site.fCheckedIn = 0;
	}
}

inline bool CompiledRun::MoveCallResult(uint16_t inOrdinal, LanguageValue& ioTarget)
{
	LanguageValue& result = fCallResults[inOrdinal];
	if (!IsMovedResultKind(result.fKind))
		return false;
	if (ioTarget.fKind != lkUndefined)
		DropCell(ioTarget);
	CopyCellBytes(ioTarget, result);
	ioTarget.fMode = 0;
	result.fKind = lkUndefined; // its mode stays, for a put back
	return true;
}

inline void CompiledRun::EndCalls()
{
	for (int32_t i = 0; i < fMadeCalls; ++i) {
		LanguageValue& result = fCallResults[i];
		if (result.fKind == lkUnicodeText)
			KeepOrDropText(result);
		else
			DropCell(result);
	}
	fMadeCalls = 0;
	fCallFailed = false;
}

inline void CompiledRun::BindCurrentLine()
{
	Materialize();
	fBindPending = false;
	const int32_t current = fRun.fLine;
	fRun.fTokens = fLineHandles[current - 1];
	fRun.fDecodedLine = &fDecoded[size_t(current - 1)];
	fRun.fReadOffset = fMethod.GetLine(current).fReadOffset;
}

inline void CompiledRun::BindTables()
{
	fTables[kLocalScope] = fRun.fLocals;
	if (fMethod.UsesScope(kLocalScope))
		fGenerations[kLocalScope] = fRun.fLocals->GetGeneration();
	if (fMethod.fScopesUsed & ~(1u << kLocalScope))
		BindSharedTables();
	WatchTables();
}

inline void CompiledRun::WatchTables()
{
	const unsigned used = fMethod.fScopesUsed;
	if (used & (1u << kLocalScope))
		fTables[kLocalScope]->Watch(fBindings[kLocalScope]);
	if (used & ~(1u << kLocalScope))
		WatchSharedTables();
}

inline void CompiledRun::ArmDirectCalls(const MethodExecState& inRun)
{
	fDirectCallsHere = false;
	if (!fMethod.fCalls.empty()) {
		const VDBLanguageContext* callee = fContext->GetHost() ? fContext->GetHost() : fContext;
		fDirectCallsHere = inRun.fInterpreted == &fInterpreted && callee == &fInterpreted && inRun.fFrame && &ProjectMethodRunnerSlot().Get() == &InterpretedMethodRunner();
	}
}

inline bool CompiledRun::SkipsNumbers()
{
	if (!fNumbersMissed) [[likely]]
		return false;
	uint8_t& missed = fScratch->fNumbersMissed.data()[fRun.fLine - 1];
	if (missed == 0)
		return false;
	--missed;
	return true;
}

inline void CompiledRun::RunIf(const CompiledLine& inLine)
{
	const int value = Condition(inLine);
	// A condition without calls answering true or false ran nothing that asks for a stop.
	if (inLine.fValue.fHasCalls || uint32_t(value) > 1)
		CheckStop();
	if (value == 1)
		return;
	if (value == -1 && !HasError())
		RaiseError(kErrorBooleanExpected);
	JumpPastNothing(inLine);
}

inline void CompiledRun::SetIfAnswer(const CompiledLine& inLine, LanguageValue& ioResult, bool inAnswer)
{
	ioResult.fKind = lkBoolean;
	ioResult.fMode = 0;
	ioResult.fPayload[0] = inAnswer ? 1 : 0;
	// Answered by the run's own steps, which ask for no stop: the line loop sees one asked
	// before the line, as after the other lines of its own steps.
	if (!inAnswer)
		fNext = inLine.fJump;
}

inline bool CompiledRun::PopLoop()
{
	if (fLoops.empty()) {
		fNext = 0;
		return false;
	}
	return true;
}

inline bool CompiledRun::EndFailedEvaluation()
{
	ClearRegisters();
	const bool failed = fCallFailed;
	if (failed)
		EndCalls();
	return failed;
}

inline bool CompiledRun::StoreParameterValueInline(int32_t inNumber, LanguageValue& ioValue)
{
	const uBYTE kind = ioValue.fKind;
	LanguageValue* const cell = ParameterCellInline(inNumber);
	if (cell && cell->fMode == 0 && (kind == lkUnicodeText || kind == lkReal || kind == lkLongInteger || kind == lkBoolean)) [[likely]] {
		MoveIntoParameter(*cell, ioValue);
		return true;
	}
	return StoreParameterValue(inNumber, ioValue);
}

inline const LanguageValue* CompiledRun::PathBase(const CompiledOperand& inOperand)
{
	if (inOperand.fSource == CompiledSource::kRegister)
		return &fRegisters[inOperand.fIndex];
	if (inOperand.fSource == CompiledSource::kParameter)
		return ParameterCell(inOperand.fIndex);
	const VQzVariable* variable = Bind(inOperand.fIndex);
	return variable ? &variable->GetCell() : nullptr;
}

inline uint32_t CompiledRun::MadePointerSerial(uBYTE inScope)
{
	if (inScope != kPointerLocal)
		return 0;
	// The run's own entry stays its own for the whole call: its serial is read, and its state
	// marked as pointed, at the first pointer the run makes once made.
	if (fOwnSerial != 0) [[likely]]
		return fOwnSerial;
	AStackEntry* const top = fInterpreted.GetExecutionStack()->Top();
	if (!top)
		return 0;
	if (top->fState)
		top->fState->fLocalsPointed = true;
	if (top->fState == &fRun)
		fOwnSerial = top->fSerial;
	return top->fSerial;
}

inline bool CompiledRun::MakePointerTo(const CompiledOperation& inOperation, LanguageValue& ioTarget)
{
	// The usual pointer: the one made last for the slot, a reference of its reserve into an
	// empty register, nothing called (a pointer argument gives its reference back as its call
	// ends).
	const uint16_t slot = inOperation.fOperand.fIndex;
	LanguageValue& target = ioTarget;
	CompiledRunScratch::KeptTargets* const targets = fScratch->fKeptTargets.get();
	if (fMade && target.fKind == lkUndefined && targets && fContext == &fInterpreted) [[likely]] {
		const uint32_t serial = MadePointerSerial(fSlotScopes[slot]);
		CompiledRunScratch::MadePointer& made = targets->fMadePointers[slot % CompiledRunScratch::kMadePointers];
		// A reference in reserve is one more to the pointer kept (none is kept without one).
		if (made.fSlot == slot && made.fSerial == serial && made.fContext == fContext && made.fReserve != 0) [[likely]] {
			--made.fReserve;
			target.fKind = lkPointer;
			target.fMode = 0;
			SetCellReference(target, made.fPointer.Get());
			CellSet<uint8_t>(&target, kMadePointerOffset, uint8_t(slot % CompiledRunScratch::kMadePointers));
			return true;
		}
	}
	return MakePointerToOtherwise(inOperation);
}

} // namespace compiled
