// The cell evaluation of a compiled expression: one step an operation.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledKernelCalls.h"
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

namespace {

// The kinds the operators take as they stand (what View gives), and of them those a first
// operand copies as its bytes.
constexpr uint64_t kBytesKinds = (uint64_t(1) << lkReal) | (uint64_t(1) << lkDate) | (uint64_t(1) << lkUndefined) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkTime);
constexpr uint64_t kViewedKinds = kBytesKinds | (uint64_t(1) << lkUnicodeText);
static_assert(lkUnicodeText < 64 && lkTime < 64, "the kinds are bits of one word");

[[gnu::always_inline]] inline bool IsBytesKind(uBYTE inKind)
{
	return inKind < 64 && ((kBytesKinds >> inKind) & 1);
}

// The cell if the operators take its kind as it stands; null otherwise.
[[gnu::always_inline]] inline const LanguageValue* ViewedCell(const LanguageValue* inCell)
{
	return inCell->fKind < 64 && ((kViewedKinds >> inCell->fKind) & 1) ? inCell : nullptr;
}

[[gnu::always_inline]] inline void ClearRegister(LanguageValue& ioRegister)
{
	if (ioRegister.fKind != lkUndefined)
		ClearLanguageValue(ioRegister);
}

// A cell of a plain kind copied into a register as its bytes.
[[gnu::always_inline]] inline void CopyPlainCell(LanguageValue& outTarget, const LanguageValue& inCell)
{
	std::memcpy(&outTarget, &inCell, kPlainBytes);
	outTarget.fMode = 0;
}

} // namespace

// EvaluateFrom's steps that take more than a few lines, in line in its loop.
struct CompiledRun::EvaluateSteps {
	// CombineOperand on two numbers (longs, reals), inline, and the general operator's division of
	// longs; false, with nothing done, for any other kinds or an operator it leaves to the general
	// road.
	[[gnu::always_inline]] static bool CombineNumberCells(CompiledRun& ioRun, LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus, const int32_t* inRealLong = nullptr)
	{
		const uBYTE left = ioAccumulated.fKind;
		const uBYTE right = inOperand.fKind;
		bool answer = false;
		if (left == lkLongInteger && right == lkLongInteger) {
			int32_t a = CellGet<int32_t>(&ioAccumulated, kValueOffset);
			int32_t b = CellGet<int32_t>(&inOperand, kValueOffset);
			if (inMinus)
				b = operators::Negated(b);
			double quotient = 0;
			switch (operators::OperateLongs(a, b, inOperator, quotient, answer)) {
				case operators::Outcome::kLong: CellSet<int32_t>(&ioAccumulated, kValueOffset, a); return true;
				case operators::Outcome::kReal: operators::SetReal(ioAccumulated, quotient); return true;
				case operators::Outcome::kBoolean: operators::SetBoolean(ioAccumulated, answer); return true;
				default: return false;
			}
		}
		if ((left != lkReal && left != lkLongInteger) || (right != lkReal && right != lkLongInteger))
			return false;
		double a = left == lkReal ? CellGet<double>(&ioAccumulated, kValueOffset) : double(CellGet<int32_t>(&ioAccumulated, kValueOffset));
		double b = right == lkReal ? CellGet<double>(&inOperand, kValueOffset) : double(CellGet<int32_t>(&inOperand, kValueOffset));
		if (inMinus)
			b = right == lkReal ? operators::Negated(b) : double(operators::Negated(CellGet<int32_t>(&inOperand, kValueOffset)));
		switch (operators::OperateReals(a, b, inOperator, answer, [&ioRun] { return ioRun.Precision(); }, right == lkReal && !inMinus ? inRealLong : nullptr)) {
			case operators::Outcome::kReal: operators::SetReal(ioAccumulated, a); return true;
			case operators::Outcome::kBoolean: operators::SetBoolean(ioAccumulated, answer); return true;
			default: return false;
		}
	}

	// A text constant's cell lent to a register.
	[[gnu::always_inline]] static bool LendTextConstantStep(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue& ioTarget, const LanguageValue& inCell)
	{
		// A reference from the reserve, inline (the constant's cell is this run's scratch's,
		// read and written by this run alone); else LendTextConstant takes one of its own.
		if (const uint32_t kept = CellGet<uint32_t>(&inCell, kTextReserveOffset); kept != 0 && inCell.fKind == lkUnicodeText) [[likely]] {
			CellSet<uint32_t>(const_cast<LanguageValue*>(&inCell), kTextReserveOffset, kept - 1);
			std::memcpy(&ioTarget, &inCell, kTextCellBytes);
			ioTarget.fMode = 0;
			CellSet<uLONG>(&ioTarget, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
			CellSet<uint32_t>(&ioTarget, kLentConstantOffset, uint32_t(inOperation.fOperand.fIndex) + 1);
			return true;
		}
		return ioRun.LendTextConstant(ioTarget, inCell, inOperation.fOperand.fIndex);
	}

	// A first operand with a sign or an operator before it.
	[[gnu::always_inline]] static bool LoadSignedOperand(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue& ioTarget)
	{
		const LanguageValue* const operand = ioRun.View(inOperation.fOperand);
		if (!operand) [[unlikely]]
			return ioRun.LoadReference(inOperation, ioTarget);
		if (inOperation.fOperator == OpMultiply && !inOperation.fMinus)
			return ioRun.Combine(ioTarget, *operand, inOperation.fOperator, inOperation.fMinus);
		return ioRun.CombineOperand(ioTarget, *operand, inOperation.fOperator, inOperation.fMinus);
	}

	// A text appended to a register's text in its buffer: past the line's append target that
	// shares it, or in place while the buffer takes it.
	[[gnu::always_inline]] static bool AppendsInPlace(CompiledRun& ioRun, LanguageValue& ioTarget, const LanguageValue& inOperand)
	{
		uBYTE* const record = CellBytes(ioTarget) + kInlineStringOffset;
		const std::u16string_view piece = VInlineString::View(CellBytes(inOperand) + kInlineStringOffset);
		return (ioRun.fAppendTarget && VInlineString::AppendPastSharer(record, CellBytes(*ioRun.fAppendTarget) + kInlineStringOffset, piece)) || VInlineString::AppendInPlace(record, piece);
	}

	// An operand combined into its register. Texts added one after another into the same register:
	// each in place while the value's buffer takes it; the first it does not take joined at once
	// with the texts the next operations add (ioAt past them).
	[[gnu::always_inline]] static bool CombineStep(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue& ioTarget, const LanguageValue* inOperand, const CompiledOperation*& ioAt, const CompiledOperation* inEnd)
	{
		if (!inOperand) [[unlikely]]
			return false;
		if (inOperation.fJoinsNext && ioTarget.fKind == lkUnicodeText && inOperand->fKind == lkUnicodeText) {
			if (AppendsInPlace(ioRun, ioTarget, *inOperand))
				return true;
			ioAt = ioRun.JoinTexts(ioTarget, *inOperand, ioAt, inEnd);
			return ioAt != nullptr;
		}
		return ioRun.Combine(ioTarget, *inOperand, inOperation.fOperator, inOperation.fMinus);
	}

	// A kJoinFromView step: the view its load made begins its join here (true), copied out with
	// the pieces; a register its load did not view, or an operand that is no text, takes the
	// combination's road (a view as a text of its own).
	[[gnu::always_inline]] static bool JoinsFromView(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue& ioTarget, const LanguageValue* inOperand)
	{
		if (!inOperand || ((ioRun.fViewed >> inOperation.fTarget) & 1) == 0)
			return false;
		if (ioTarget.fKind == lkUnicodeText && inOperand->fKind == lkUnicodeText) {
			ioRun.fViewed &= ~(uint32_t(1) << inOperation.fTarget);
			return true;
		}
		ioRun.OwnView(ioTarget, inOperation.fTarget);
		return false;
	}

	// A kViewForJoin step: nothing before the join reads the register or can change the cell (a
	// parameter or a local of this run; the steps between are loads, combinations and kernels'
	// calls on other registers), so a text's record is copied as it stands, without a reference
	// (true). The line's append target is loaded as it is, for the join to grow its buffer in place.
	[[gnu::always_inline]] static bool ViewsForJoin(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue& ioTarget, const LanguageValue& inCell)
	{
		if (inCell.fKind != lkUnicodeText || &inCell == ioRun.fAppendTarget)
			return false;
		ClearRegister(ioTarget);
		std::memcpy(&ioTarget, &inCell, kTextCellBytes);
		ioTarget.fMode = 0;
		ioRun.fViewed |= uint32_t(1) << inOperation.fTarget;
		return true;
	}

	// A kArrayCall step: MakeCall's road to its planned call, tried first.
	[[gnu::always_inline]] static bool RunsArrayStepAtOnce(CompiledRun& ioRun, const CompiledCall& inCall)
	{
		if ((inCall.fAfterLocals && ioRun.fRun.fLocalsPointed) || inCall.fChecksBefore || !ioRun.RunArrayStep(inCall.fCommand, inCall.fPlan.data(), inCall.fPlan.size(), inCall.fMatch, inCall.fArraySite, ioRun.fCallResults[inCall.fOrdinal], nullptr))
			return false;
		ioRun.fMadeCalls = inCall.fOrdinal + 1;
		return true;
	}

	// Whether the line made the operation's call already.
	[[gnu::always_inline]] static bool MadeBefore(const CompiledRun& inRun, const CompiledOperation& inOperation)
	{
		const CompiledCall& call = *inRun.fMethod.fCalls[inOperation.fOperand.fIndex];
		return (call.fNested ? call.fOuter : call.fOrdinal) < inRun.fMadeCalls;
	}

	// A register cleared for a text constant, and the constant's cell (null when it cannot be had).
	[[gnu::always_inline]] static const LanguageValue* ClearedForTextConstant(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue& ioTarget)
	{
		ClearRegister(ioTarget);
		return ioRun.TextConstantCell(inOperation.fOperand.fIndex);
	}

	// A text shared into an emptied register, in line (LoadOperand's road for a text, which the
	// other kinds take).
	[[gnu::always_inline]] static bool ShareText(CompiledRun& ioRun, LanguageValue& ioTarget, const LanguageValue& inCell)
	{
		if (inCell.fKind != lkUnicodeText) [[unlikely]]
			return ioRun.LoadOperand(ioTarget, inCell);
		ioTarget.fKind = lkUnicodeText;
		ioTarget.fMode = 0;
		VInlineString::InitCopy(CellBytes(ioTarget) + kInlineStringOffset, CellBytes(inCell) + kInlineStringOffset);
		return true;
	}

	// A kLoadRegister step: the target is emptied and takes the register as Combine's first operand.
	// A register may hold what the views do not give (an object or collection a path ended on, an
	// element of a picture or pointer array): anything that owns storage is copied as the walk
	// copies it, so that the two registers never share it.
	[[gnu::always_inline]] static bool LoadFromRegister(CompiledRun& ioRun, LanguageValue& ioTarget, const LanguageValue& inRegister)
	{
		ClearRegister(ioTarget);
		if (IsPlainKind(inRegister.fKind)) [[likely]] {
			CopyPlainCell(ioTarget, inRegister);
			return true;
		}
		return ioRun.LoadOperand(ioTarget, inRegister);
	}
};

const LanguageValue& CompiledRun::UndefinedCell()
{
	static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
	return kUndefinedCell;
}

// An evaluation that failed: the views dropped, the registers cleared unless a failed call
// leaves them for the walk.
bool CompiledRun::EvaluationFailed(bool inKeepRegisters)
{
	if (fViewed != 0)
		DropViews();
	if (!inKeepRegisters)
		ClearRegisters();
	return false;
}

// The label of each cell instruction, in EvaluateFrom.
#define QZ_STEP_LABEL(inName, inOperand) &&step##inName,

// The cell instructions, each a label of the loop (one a row of the table); the other runs'
// rows come after them and never reach it. A view lives from its load to its join within one
// evaluation: every way out before the join leaves its register undefined (DropViews), the join
// copies it out. The registers are made with the run's scratch, never resized.
template <bool kPastCalls>
bool CompiledRun::EvaluateFrom(const CompiledExpression& inExpression)
{
	static const void* const kSteps[] = { QZ_CELL_INSTRUCTIONS(QZ_STEP_LABEL) };
	fRegistersUsed = true;
	LanguageValue* const registers = fRegisters.data();
	const CompiledOperation* const end = std::to_address(inExpression.fOperations.end());
	for (const CompiledOperation* at = std::to_address(inExpression.fOperations.begin()); at != end; ++at) {
		const CompiledOperation& operation = *at;
		// The operation's register (a step that passes over its operation, or hands it to a
		// call, reads none), at its place in bytes.
		LanguageValue* target = reinterpret_cast<LanguageValue*>(reinterpret_cast<uBYTE*>(registers) + operation.fTargetBytes);
		const LanguageValue* cell; // a load's operand, of any kind
		const LanguageValue* operand; // a combination's operand, of a kind the operators take
		bool done;
		Instruction step = operation.fStep;
		goto *kSteps[size_t(step)];
	stepUndecided:
	stepCombine:
		step = DecideStep(fMethod, inExpression, size_t(at - std::to_address(inExpression.fOperations.begin())));
		target = &registers[operation.fTarget]; // an operation never decided has no place in bytes
		goto *kSteps[size_t(step)];
	stepPassed: continue; // read by the call where it is, or taken by the line's store
	stepLoadRegister:
		done = EvaluateSteps::LoadFromRegister(*this, *target, registers[operation.fOperand.fIndex]);
		goto finished;
	stepLoadConstant:
		ClearRegister(*target);
		CopyPlainCell(*target, fMethod.GetConstant(operation.fOperand.fIndex).fValue);
		continue;
	stepLoadTextConstant:
		cell = EvaluateSteps::ClearedForTextConstant(*this, operation, *target);
		done = cell && EvaluateSteps::ShareText(*this, *target, *cell);
		goto finished;
	stepLendTextConstant:
		cell = EvaluateSteps::ClearedForTextConstant(*this, operation, *target);
		done = cell && EvaluateSteps::LendTextConstantStep(*this, operation, *target, *cell);
		goto finished;
	stepStartTextConstant:
		cell = EvaluateSteps::ClearedForTextConstant(*this, operation, *target);
		done = cell && StartText(*target, *cell, operation.fMember);
		goto finished;
	stepLoadVariable:
		cell = VariableCellOrUndefined(operation.fOperand.fIndex);
		goto load;
	stepLoadParameter:
		cell = ParameterCellOrUndefined(operation.fOperand.fIndex);
		goto load;
	stepLoadCallResult:
		cell = &fCallResults[operation.fOperand.fIndex];
		goto load;
	stepJoinFromView:
		// A view begins its join here, copied out with the pieces; a register its load did not
		// view, or an operand that is no text, takes the combination's road (a view as a text of
		// its own), a lone piece the append's.
		operand = View(operation.fOperand);
		if (!EvaluateSteps::JoinsFromView(*this, operation, *target, operand)) {
			if (operation.fJoinsNext)
				goto combine;
			goto append;
		}
		at = JoinTexts(*target, *operand, at, end, true);
		done = at != nullptr;
		goto finished;
	stepViewForJoin:
		cell = operation.fOperand.fSource == CompiledSource::kParameter ? ParameterCellOrUndefined(operation.fOperand.fIndex) : VariableCellOrUndefined(operation.fOperand.fIndex);
		goto view;
	stepViewResultForJoin:
		cell = &fCallResults[operation.fOperand.fIndex];
	view:
		if (EvaluateSteps::ViewsForJoin(*this, operation, *target, *cell))
			continue;
	load:
		ClearRegister(*target);
		if (IsBytesKind(cell->fKind)) [[likely]] {
			CopyPlainCell(*target, *cell);
			continue;
		}
		// A text shares its buffer; an object, collection or pointer is loaded as a
		// reference; the rest is the walk's.
		done = cell->fKind == lkUnicodeText ? LoadOperand(*target, *cell) : LoadReference(operation, *target);
		goto finished;
	stepLoad:
		ClearRegister(*target);
		done = EvaluateSteps::LoadSignedOperand(*this, operation, *target);
		goto finished;
	stepCombineRegister:
		operand = &registers[operation.fOperand.fIndex];
		goto combine;
	stepCombineConstant:
		operand = &fMethod.GetConstant(operation.fOperand.fIndex).fValue;
		goto combine;
	stepCombineTextConstant:
		operand = TextConstantCell(operation.fOperand.fIndex);
		goto combine;
	stepCombineVariable:
		operand = ViewedCell(VariableCellOrUndefined(operation.fOperand.fIndex));
		goto combine;
	stepCombineParameter:
		operand = ViewedCell(ParameterCellOrUndefined(operation.fOperand.fIndex));
		goto combine;
	stepCombineCallResult:
		operand = ViewedCell(&fCallResults[operation.fOperand.fIndex]);
	combine:
		done = EvaluateSteps::CombineStep(*this, operation, *target, operand, at, end);
		goto finished;
		// Numbers combined in place; other kinds as kCombine's steps of the same source take them.
	stepNumberRegister:
		operand = &registers[operation.fOperand.fIndex];
		goto numbers;
	stepNumberConstant:
		operand = &fMethod.GetConstant(operation.fOperand.fIndex).fValue;
		// A modulo by a real constant takes the long the compiler rounded it to.
		if (EvaluateSteps::CombineNumberCells(*this, *target, *operand, operation.fOperator, operation.fMinus, &fMethod.GetConstant(operation.fOperand.fIndex).fNearest)) [[likely]]
			continue;
		goto combine;
	numbers:
		if (EvaluateSteps::CombineNumberCells(*this, *target, *operand, operation.fOperator, operation.fMinus)) [[likely]]
			continue;
		goto combine;
	stepNumberVariable:
		cell = VariableCellOrUndefined(operation.fOperand.fIndex);
		goto cellNumbers;
	stepNumberParameter:
		cell = ParameterCellOrUndefined(operation.fOperand.fIndex);
		goto cellNumbers;
	stepNumberCallResult:
		cell = &fCallResults[operation.fOperand.fIndex];
	cellNumbers:
		if (EvaluateSteps::CombineNumberCells(*this, *target, *cell, operation.fOperator, operation.fMinus)) [[likely]]
			continue;
		operand = ViewedCell(cell);
		goto combine;
	// Texts appended in place; other kinds as kCombine's steps of the same source take them.
	stepAppendRegister:
		operand = &registers[operation.fOperand.fIndex];
		goto append;
	stepAppendVariable:
		operand = ViewedCell(VariableCellOrUndefined(operation.fOperand.fIndex));
		goto append;
	stepAppendParameter:
		operand = ViewedCell(ParameterCellOrUndefined(operation.fOperand.fIndex));
		goto append;
	stepAppendCallResult:
		operand = ViewedCell(&fCallResults[operation.fOperand.fIndex]);
		goto append;
	stepAppendTextConstant:
		operand = TextConstantCell(operation.fOperand.fIndex);
	append:
		if (!operand || operand->fKind != lkUnicodeText || target->fKind != lkUnicodeText) [[unlikely]]
			goto combine;
		done = EvaluateSteps::AppendsInPlace(*this, *target, *operand) || AppendToSharedText(*target, *operand);
		goto finished;
	stepCompareTexts:
		operand = View(operation.fOperand);
		if (target->fKind != lkUnicodeText || !operand || operand->fKind != lkUnicodeText) [[unlikely]]
			goto combine;
		done = CompareTexts(*target, *operand, operation.fOperator);
		goto finished;
	// A call this line made already keeps its result (its arguments, read again, are left in
	// their registers for ClearRegisters).
	stepKernelCall:
		if ((kPastCalls && EvaluateSteps::MadeBefore(*this, operation)) || KernelCallSteps::KernelCallStep(*this, operation, target)) [[likely]]
			continue;
		goto makeCall;
	stepPlannedKernelCall:
		if ((kPastCalls && EvaluateSteps::MadeBefore(*this, operation)) || KernelCallSteps::PlannedKernelCallStep(*this, operation, target)) [[likely]]
			continue;
		goto makeCall;
	stepArrayCall:
		if ((kPastCalls && fMethod.fCalls[operation.fOperand.fIndex]->fOrdinal < fMadeCalls) || EvaluateSteps::RunsArrayStepAtOnce(*this, *fMethod.fCalls[operation.fOperand.fIndex])) [[likely]]
			continue;
		goto makeCall;
	stepCall:
		if (kPastCalls && EvaluateSteps::MadeBefore(*this, operation))
			continue;
	makeCall:
		if (MakeCall(operation, false, nullptr, false, true))
			continue;
		return EvaluationFailed(fCallFailed);
	stepClear:
		ClearRegister(*target);
		continue;
		// The reads of elements, fields and parts of values.
	stepElement: done = ReadElement(operation); goto finished;
	stepElementForNext: done = (at = ReadElementForNext(at, end)) != nullptr; goto finished;
	stepField: done = ReadField(operation); goto finished;
	stepMember: done = ReadMember(operation); goto finished;
	stepIndex: done = ReadIndex(operation); goto finished;
	stepDereference: done = ReadDereference(operation); goto finished;
	stepCharacter: done = ReadCharacter(operation); goto finished;
	stepPointerTo: done = MakePointerTo(operation, *target); goto finished;
	finished:
		if (!done) [[unlikely]]
			return EvaluationFailed(false);
	}
	return true;
}

#undef QZ_STEP_LABEL

template bool CompiledRun::EvaluateFrom<false>(const CompiledExpression&);
template bool CompiledRun::EvaluateFrom<true>(const CompiledExpression&);


} // namespace compiled
