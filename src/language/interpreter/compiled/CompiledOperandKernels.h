#pragma once

// The kernels the number road answers itself (CompiledCall::fOperandKernel): text_length of a
// text in its cell, the number kernels of reals, the parts of a date, text_find of two texts and
// text_character_code, without the kernel's call.

#include "language/interpreter/compiled/CompiledRun.h"

#include "language/commands/DateKernels.h"
#include "language/commands/NumberKernels.h"
#include "language/registry/DirectBodies.h"

namespace compiled {

// The argument cell of OperandKernelCells that stands for the unit a condition read of a text
// (CompiledCall::fUnitRead): only the text kernels take it, as the one unit given apart.
inline const LanguageValue kUnitArgumentCell{ lkUndefined, 0, {} };

// The kernels' answers without their calls, a static function each taking the run.
struct CompiledRun::OperandKernelSteps {
	template <bool kPlanned, bool kUnit = false>
	[[gnu::always_inline]] static bool OperandKernelCells(CompiledRun& ioRun, const CompiledCall& inCall, uint16_t inIndex, const double* inReals, uint32_t inCount, const LanguageValue** outCells, bool& outUnicode,
		uint32_t inUnitArgument = kNoUnitArgument)
	{
		static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
		// CallKernelOf's verdict: the kernel was called under it for these kinds (the debug log, a
		// body installed, a syntax changed, each moves it).
		const CompiledRunScratch::CommandSite& site = ioRun.fScratch->fKernelSites[inIndex];
		if (site.fEpoch != gDirectRoadsEpoch.load(std::memory_order_acquire) || *site.fEntry != inCall.fKernelBody) [[unlikely]]
			return false;
		VDBLanguageRoot* const root = ioRun.fContext->GetRoot();
		outUnicode = root ? root->IsUnicodeMode() : true;
		uint64_t key = kPlanned ? ShapesMemoKeyBase(int32_t(inCount), outUnicode) : MatchMemoKeyBase(int32_t(inCount), outUnicode);
		// Shapes known once compiled: the reals in inReals, the constants' cells as they are.
		if constexpr (!kPlanned && !kUnit)
			if (inReals && inCall.fRealsShapesKnown && inCount == inCall.fRealsShapesCount) {
				outCells[0] = inCall.fRealsCells[0];
				outCells[1] = inCall.fRealsCells[1];
				return (key | inCall.fRealsShapes) == site.fKey && ioRun.NothingRaisedBeforeKernel();
			}
		// Argument i's cell (null: the real in inReals) and its shape into the key, as CallKernelOf
		// reads them.
		auto take = [&](uint32_t i) __attribute__((always_inline)) -> bool {
			const LanguageValue* cell = nullptr;
			uint64_t shape = lkReal;
			if (kUnit && i == inUnitArgument) {
				// A unit read of a text: a text value in its register, for the verdict.
				key |= uint64_t(lkUnicodeText) << (8 * i);
				outCells[i] = &kUnitArgumentCell;
				return true;
			}
			if constexpr (kPlanned) {
				// The plan's constants and lone variables (its values are in no register here).
				if (((inCall.fPlanConstants >> i) & 1) != 0) {
					const CompiledConstant& constant = ioRun.fMethod.GetConstant(inCall.fPlan[i].fConstant);
					cell = !constant.IsText() ? &constant.fValue : ioRun.LentCell({ CompiledSource::kConstant, inCall.fPlan[i].fConstant });
					if (!cell)
						return false;
					shape = cell->fKind;
				} else if (((inCall.fLoneVariables >> i) & 1) != 0) {
					const VQzVariable* const variable = ioRun.Bind(inCall.fPlan[i].fSlot);
					if (!variable)
						return false;
					cell = &variable->GetCell();
					shape = kMemoVariableShape | cell->fKind;
				} else {
					return false;
				}
			} else if (((inCall.fLentMask >> i) & 1) != 0) {
				// A variable's (most lent arguments) found here, the other sources' by LentCell.
				const CompiledOperand& operand = inCall.fLentOperands[i];
				if (operand.fSource == CompiledSource::kVariable) [[likely]] {
					const VQzVariable* const variable = ioRun.Bind(operand.fIndex);
					cell = variable ? &variable->GetCell() : &kUndefinedCell;
				} else if (operand.fSource == CompiledSource::kConstant && !ioRun.fMethod.GetConstant(operand.fIndex).IsText()) {
					cell = &ioRun.fMethod.GetConstant(operand.fIndex).fValue; // View's
				} else if (!(cell = ioRun.LentCell(operand))) {
					return false;
				}
				shape = cell->fKind;
			} else if (!inReals) {
				return false;
			}
			if (cell && (cell->fMode != kPassLiteral || cell->fKind >= kMemoVariableShape))
				return false;
			key |= shape << (8 * i);
			outCells[i] = cell;
			return true;
		};
		if (!take(0) || (inCount == 2 && !take(1)))
			return false;
		return key == site.fKey && ioRun.NothingRaisedBeforeKernel();
	}

	[[gnu::always_inline]] static bool OperandKernelAnswer(const CompiledCall& inCall, const LanguageValue* const* inCells, const double* inReals, bool inUnicode, NumberValue& outValue)
	{
		using Kernel = CompiledCall::OperandKernel;
		// Argument i as the kernels read a number (a real or a long), false for another kind.
		auto number = [&](uint32_t i, double& outNumber) __attribute__((always_inline)) {
			const LanguageValue* const cell = inCells[i];
			if (!cell) {
				outNumber = inReals[i];
				return true;
			}
			if (cell->fKind == lkReal)
				outNumber = CellGet<double>(cell, kValueOffset);
			else if (cell->fKind == lkLongInteger)
				outNumber = CellGet<int32_t>(cell, kValueOffset);
			else
				return false;
			return true;
		};
		const Kernel kernel = inCall.fOperandKernel;
		// The length first, tested apart: no jump taken on the kernel for the commonest one.
		if (kernel == Kernel::kTextLength) {
			// TextLengthKernel's: a Unicode text the cell holds, in the Unicode mode.
			if (!inCells[0] || inCells[0]->fKind != lkUnicodeText || !inUnicode)
				return false;
			outValue.fKind = lkLongInteger;
			outValue.fLong = VInlineString::GetLength(CellBytes(*inCells[0]) + kInlineStringOffset);
			return true;
		}
		double x;
		switch (kernel) {
			case Kernel::kTextLength: break;
			case Kernel::kRound:
			case Kernel::kTruncate: {
				double places;
				if (!number(0, x) || !number(1, places))
					return false;
				outValue.fKind = lkReal;
				outValue.fReal = number_kernels::RoundOrTruncate(x, places, inCall.fOperandKernel == Kernel::kTruncate);
				return true;
			}
			case Kernel::kAbsolute:
				// MathAbsoluteKernel's: a long stays one where its negation does not overflow.
				if (inCells[0] && inCells[0]->fKind == lkLongInteger && number_kernels::AbsoluteOfLong(CellGet<int32_t>(inCells[0], kValueOffset), outValue.fLong)) {
					outValue.fKind = lkLongInteger;
					return true;
				}
				if (!number(0, x))
					return false;
				outValue.fKind = lkReal;
				outValue.fReal = std::fabs(x);
				return true;
			case Kernel::kFunction:
				if (!number(0, x))
					return false;
				outValue.fKind = lkReal;
				outValue.fReal = number_kernels::FunctionOfOneReal(inCall.fCommand, x);
				return true;
			case Kernel::kDatePart: {
				// DatePartKernel's: a date the cell holds.
				const LanguageValue* const cell = inCells[0];
				if (!cell || cell->fKind != lkDate)
					return false;
				DateFields date;
				date.fDay = CellGet<int16_t>(cell, kDateDayOffset);
				date.fMonth = CellGet<int16_t>(cell, kDateMonthOffset);
				date.fYear = CellGet<int16_t>(cell, kDateYearOffset);
				outValue.fKind = lkLongInteger;
				outValue.fLong = date_kernels::DatePartOf(inCall.fCommand, date);
				return true;
			}
			case Kernel::kNone:
			case Kernel::kTextFind:
			case Kernel::kCharacterCode: break;
		}
		return false;
	}

	[[gnu::always_inline]] static bool TextKernelAnswer(CompiledRun& ioRun, const CompiledCall& inCall, const LanguageValue* const* inCells, bool inUnicode, NumberValue& outValue, std::u16string_view inUnit)
	{
		using Kernel = CompiledCall::OperandKernel;
		if (!inUnicode)
			return false;
		// Argument i's units as the text kernels read them (HeldUnicodeView's): a Unicode text its
		// cell holds, or the unit given apart; false for another kind.
		auto units = [&](uint32_t i, std::u16string_view& outUnits) __attribute__((always_inline)) {
			const LanguageValue* const cell = inCells[i];
			if (cell == &kUnitArgumentCell) {
				outUnits = inUnit;
				return true;
			}
			if (!cell || cell->fKind != lkUnicodeText)
				return false;
			outUnits = VInlineString::View(CellBytes(*cell) + kInlineStringOffset);
			return true;
		};
		std::u16string_view first;
		if (!units(0, first))
			return false;
		if (inCall.fOperandKernel == Kernel::kCharacterCode) {
			// TextCharacterCodeKernel's: the first unit of a text, 0 for the empty one.
			outValue.fKind = lkLongInteger;
			outValue.fLong = first.empty() ? 0 : int32_t(first[0]);
			return true;
		}
		// TextFindKernel's: two texts, from the first place.
		std::u16string_view text;
		int32_t position = 0;
		if (inCall.fOperandKernel != Kernel::kTextFind || !units(1, text) || !FindTextPlainly(ioRun.fContext, first, text, 1, position))
			return false;
		outValue.fKind = lkLongInteger;
		outValue.fLong = position;
		return true;
	}

	[[gnu::always_inline]] static bool OperandKernelOfExpression(CompiledRun& ioRun, const CompiledExpression& inExpression, size_t inTail, NumberValue& outValue)
	{
		const CompiledOperation* const begin = inExpression.fOperations.data();
		const CompiledOperation& made = begin[inExpression.fOperations.size() - inTail - 2];
		const CompiledCall& call = *ioRun.fMethod.fCalls[made.fOperand.fIndex];
		const LanguageValue* cells[2] = { nullptr, nullptr };
		bool unicode;
		const uint32_t count = OperandKernelCount(call);
		if (call.fUnitRead == 0) {
			// Its arguments all in their cells.
			const bool taken = call.fPlanKernelFirst ? OperandKernelCells<true>(ioRun, call, made.fOperand.fIndex, nullptr, count, cells, unicode)
													 : OperandKernelCells<false>(ioRun, call, made.fOperand.fIndex, nullptr, count, cells, unicode);
			return taken &&
				(call.fOperandKernel >= CompiledCall::OperandKernel::kTextFind ? TextKernelAnswer(ioRun, call, cells, unicode, outValue, {}) : OperandKernelAnswer(call, cells, nullptr, unicode, outValue));
		}
		// The character read as the argument: its unit where the text holds it, no cell made of it.
		const CompiledOperation& read = begin[call.fUnitRead - 1];
		std::u16string_view unit;
		const uint32_t argument = uint32_t(read.fTarget - made.fTarget);
		return ioRun.UnitOfCharacterRead(begin[call.fUnitRead - 2], read, unit) &&
			(call.fPlanKernelFirst ? OperandKernelCells<true, true>(ioRun, call, made.fOperand.fIndex, nullptr, count, cells, unicode, argument)
								   : OperandKernelCells<false, true>(ioRun, call, made.fOperand.fIndex, nullptr, count, cells, unicode, argument)) &&
			TextKernelAnswer(ioRun, call, cells, unicode, outValue, unit);
	}

	[[gnu::always_inline]] static bool OperandKernelStep(CompiledRun& ioRun, const CompiledOperation& inOperation, const double* inReals)
	{
		const CompiledCall& call = *ioRun.fMethod.fCalls[inOperation.fOperand.fIndex];
		const LanguageValue* cells[2] = { nullptr, nullptr };
		bool unicode;
		NumberValue value;
		if (call.fOperandKernel == CompiledCall::OperandKernel::kNone || !OperandKernelCells<false>(ioRun, call, inOperation.fOperand.fIndex, inReals, inOperation.fOperator, cells, unicode) ||
			!OperandKernelAnswer(call, cells, inReals, unicode, value))
			return false;
		// The kernel's result in the call's place, as the kernel writes it.
		LanguageValue& result = ioRun.fCallResults[call.fOrdinal];
		if (!IsPlainKind(result.fKind)) [[unlikely]]
			ClearLanguageValue(result);
		result.fKind = value.fKind;
		result.fMode = 0;
		if (value.fKind == lkLongInteger)
			CellSet<int32_t>(&result, kValueOffset, value.fLong);
		else
			CellSet<double>(&result, kValueOffset, value.fReal);
		if (call.fNested)
			ioRun.fNestedMade = true;
		else
			ioRun.fMadeCalls = call.fOrdinal + 1;
		return true;
	}
};

} // namespace compiled
