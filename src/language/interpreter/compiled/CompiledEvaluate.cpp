// The cell evaluation of a compiled expression: one step an operation.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledElementReads.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/compiled/CompiledTextCompare.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/values/LanguageArray.h"
#include "language/values/LanguageValueJSON.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/objects/VQzPointer.h"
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


} // namespace compiled
