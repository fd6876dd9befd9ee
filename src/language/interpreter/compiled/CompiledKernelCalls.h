#pragma once

// The kernel call's site, in line where the evaluation and the command calls run it: a planned
// call's arguments read by its plan, CallKernelOf and the evaluation's kernel step.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/interpreter/compiled/CompiledOperandKernels.h"
#include "language/interpreter/CommandCalls.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/DirectBodies.h"

#include <bit>
#include <new>

namespace compiled {

// The kernel call's site, a static function each taking the run.
struct CompiledRun::KernelCallSteps {
	// The arguments of a call whose plan the call matches itself (text_find's): each a value in
	// its register, a lone constant lent or a lone variable read in its cell (when its syntax
	// takes its value), its key the shapes' its memo keeps (as CallCommandOnCellsIn reads them); a
	// lone operator takes MakeCall's roads. outLent: the arguments read where they are.
	[[gnu::always_inline]] static bool ReadPlannedKernelArguments(CompiledRun& ioRun, const CompiledCall& inCall, uint32_t inCount, bool inUnicode, LanguageValue* ioRegisters, const LanguageValue** outArguments, uint64_t& ioKey, uint32_t& outLent)
	{
		// Such a plan holds the call's arguments, no more than a key does (the compiler made sure).
		if (!inCall.fPlanValuesOnly) [[unlikely]]
			return ioRun.ReadPlanFields(inCall, inCount, inUnicode, ioRegisters, outArguments, ioKey, outLent);
		ioKey = ShapesMemoKeyBase(int32_t(inCount), inUnicode);
		// Each argument by the plan's tags: a constant lent, a lone variable read in its cell
		// (the kinds RunKernelOnCells reads there, its shape flagged), else its register's value.
		auto value = [&](uint32_t i) __attribute__((always_inline)) -> bool {
			const LanguageValue* cell = &ioRegisters[i];
			uint64_t shape;
			if (((inCall.fPlanConstants >> i) & 1) != 0) {
				cell = ioRun.View({ CompiledSource::kConstant, inCall.fPlan[i].fConstant });
				if (cell->fMode != kPassLiteral || cell->fKind >= kMemoVariableShape)
					return false;
				shape = cell->fKind;
			} else if (((inCall.fLoneVariables >> i) & 1) != 0) {
				const VQzVariable* const variable = ioRun.Bind(inCall.fPlan[i].fSlot);
				if (!variable)
					return false;
				cell = &variable->GetCell();
				const uBYTE kind = cell->fKind;
				if (cell->fMode != kPassLiteral || (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText))
					return false;
				shape = kMemoVariableShape | kind;
			} else {
				ioRegisters[i].fMode = kPassLiteral;
				if (cell->fKind >= kMemoVariableShape)
					return false;
				shape = cell->fKind;
			}
			ioKey |= shape << (8 * i);
			outArguments[i] = cell;
			return true;
		};
		outLent = inCall.fPlanConstants | inCall.fLoneVariables; // read where they are
		switch (inCount) {
			case 1: return value(0);
			case 2: return value(0) && value(1);
			case 3: return value(0) && value(1) && value(2);
			default:
				for (uint32_t i = 0; i < inCount; ++i)
					if (!value(i))
						return false;
				return true;
		}
	}

	template <bool kPlanned, bool kLong = false, uint32_t kCount = 0>
	[[gnu::always_inline]] static bool CallKernelOf(CompiledRun& ioRun, const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
	{
		static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
		if (inCall.fKernelAside) [[unlikely]] {
			// A planned call's step: the plan's road straight away (its constants have no registers).
			if constexpr (!kPlanned && !kLong)
				if (inCall.fPlanKernelFirst)
					return ioRun.PlannedKernelStep(inCall, inIndex, inCount, ioArguments);
			// Where the walk would not come to the call yet: MakeCall's roads.
			if (inCall.fChecksBefore && !ioRun.ArgumentsLeadToCall(inCall))
				return false;
		}
		// The site's verdict while nothing that could change it happened and the context's entry
		// holds the kernel's body (a component may install another); else found again. Read first:
		// whatever moves it after this has the next call find the verdict again.
		const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
		CompiledRunScratch::CommandSite& site = ioRun.fScratch->fKernelSites[inIndex];
		VDBLanguageRoot* const root = ioRun.fContext->GetRoot();
		const bool verdict = site.fEpoch == epoch && *site.fEntry == inCall.fKernelBody;
		// The debug log records each call: the general road's.
		if (!verdict) [[unlikely]] {
			if ((root && root->IsDebugLogOn()) || ioRun.fContext->GetCommandBody(inCall.fCommand) != inCall.fKernelBody)
				return false;
			// A longer list than a key of a byte each holds takes a road of its own, its site never
			// kept (so it never has a verdict).
			if constexpr (!kLong && !kPlanned)
				if (inCount > uint32_t(CommandMatchMemo::kMemoArguments))
					return ioRun.CallLongKernel(inCall, inIndex, inCount, ioArguments);
		}
		const bool unicode = root ? root->IsUnicodeMode() : true;
		const uint32_t count = kCount != 0 ? kCount : inCount;
		LanguageValue* const registers = ioArguments;
		constexpr bool planned = kPlanned;
		uint32_t lent = inCall.fLentMask;
		const LanguageValue* arguments[kLong ? kMaxKernelArguments : CommandMatchMemo::kMemoArguments];
		uint64_t key = planned ? 0 : MatchMemoKeyBase(int32_t(count), unicode); // a plan's is its shapes' (ReadPlannedKernelArguments)
		if constexpr (planned)
			if (!ReadPlannedKernelArguments(ioRun, inCall, count, unicode, registers, arguments, key, lent))
				return false;
		// Argument i's cell and its kind into the key; false for a lent cell that holds no value as
		// it stands.
		auto take = [&](uint32_t i) __attribute__((always_inline)) -> bool {
			const LanguageValue* cell = &registers[i];
			if (((lent >> i) & 1) == 0) [[likely]] {
				registers[i].fMode = kPassLiteral;
			} else if (((inCall.fLentConstants >> i) & 1) != 0) {
				cell = inCall.fLentConstantCells[i]; // a value as it stands, of a kind the key keeps
			} else {
				const CompiledOperand& operand = inCall.fLentOperands[i];
				if (operand.fSource == CompiledSource::kVariable) {
					const VQzVariable* const variable = ioRun.Bind(operand.fIndex);
					cell = variable ? &variable->GetCell() : &kUndefinedCell;
				} else if (operand.fSource == CompiledSource::kParameter) {
					cell = ioRun.ParameterCellInline(operand.fIndex);
					if (!cell)
						cell = &kUndefinedCell;
				} else if (operand.fSource == CompiledSource::kCallResult) {
					cell = &ioRun.fCallResults[operand.fIndex];
				} else {
					cell = ioRun.View(operand);
				}
				if (!cell || cell->fMode != kPassLiteral) [[unlikely]]
					return false;
			}
			if constexpr (!kLong)
				key |= uint64_t(cell->fKind) << (8 * i);
			arguments[i] = cell;
			return true;
		};
		// The usual counts with their places known.
		bool taken = true;
		if constexpr (kLong) {
			// The kinds in the packed key the general road keeps for a longer list (0: kinds it
			// does not keep).
			for (uint32_t i = 0; i < count && taken; ++i)
				taken = take(i);
			key = taken ? PackedMatchMemoKeyOf(arguments, int32_t(count), unicode) : 0;
			taken = key != 0;
		} else if constexpr (planned) {
			// (ReadPlannedKernelArguments read them.)
		} else if constexpr (kCount == 1) {
			taken = take(0);
		} else if constexpr (kCount == 2) {
			taken = take(0) && take(1);
		} else {
			switch (count) {
				case 1: taken = take(0); break;
				case 2: taken = take(0) && take(1); break;
				case 3: taken = take(0) && take(1) && take(2); break;
				default:
					for (uint32_t i = 0; i < count && taken; ++i)
						taken = take(i);
					break;
			}
		}
		if (!taken) [[unlikely]]
			return false;
		// Kinds the command matched before as they stood, under the syntax now answered.
		if (!verdict || key != site.fKey) [[unlikely]] {
			uint32_t references = 0;
			if (kPlanned ? !ShapesMatchedAsTheyStand(inCall.fMatch, key, references) : !KindsMatchedAsTheyStand(inCall.fMatch, key))
				return false;
			// A lone variable the syntax takes as itself is the body's to read or write.
			if ((references & inCall.fLoneVariables) != 0)
				return false;
			if constexpr (!kLong)
				site = { epoch, ioRun.fContext->GetCommandBodyEntry(inCall.fCommand), key };
		}
		if (!ioRun.NothingRaisedBeforeKernel()) [[unlikely]]
			return false;
		LanguageValue& result = *reinterpret_cast<LanguageValue*>(reinterpret_cast<uBYTE*>(ioRun.fCallResults) + inCall.fResultBytes);
		if (result.fKind != lkUndefined)
			ClearLanguageValue(result);
		bool given = false;
		try {
			given = inCall.fKernel(arguments, int32_t(count), result, { ioRun.fContext, inCall.fCommand, unicode, &ioRun.fOuter->fTextSpares });
		} catch (const std::bad_alloc&) {
			if (result.fKind != lkUndefined)
				ClearLanguageValue(result);
		}
		if (!given) [[unlikely]]
			return false;
		// The registers' values are the call's no more (a kernel reads them only); a kernel raises
		// nothing.
		for (uint32_t owned = ~lent & ((1u << count) - 1); owned != 0; owned &= owned - 1)
			DropCell(registers[std::countr_zero(owned)]);
		// A call nested in a maker's values is made with its maker (MakeDetourCall's way).
		if (inCall.fNested)
			ioRun.fNestedMade = true;
		else
			ioRun.fMadeCalls = inCall.fOrdinal + 1;
		return true;
	}

	[[gnu::always_inline]] static bool CallKernel(CompiledRun& ioRun, const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments)
	{
		return CallKernelOf<false>(ioRun, inCall, inIndex, inCount, ioArguments);
	}

	[[gnu::always_inline]] static bool PlannedKernelCallStep(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue* ioArguments)
	{
		const CompiledCall& call = *ioRun.fMethod.fCalls[inOperation.fOperand.fIndex];
		// One argument (a text's case, a number's text) with its count known.
		if (inOperation.fOperator == 1 ? CallKernelOf<true, false, 1>(ioRun, call, inOperation.fOperand.fIndex, 1, ioArguments)
									   : CallKernelOf<true>(ioRun, call, inOperation.fOperand.fIndex, inOperation.fOperator, ioArguments)) [[likely]]
			return true;
		// Declined: MakePlannedCall, next, would find the same.
		ioRun.fPlannedDeclined = &call;
		return false;
	}

	[[gnu::always_inline]] static bool KernelCallStep(CompiledRun& ioRun, const CompiledOperation& inOperation, LanguageValue* ioArguments)
	{
		const CompiledCall& call = *ioRun.fMethod.fCalls[inOperation.fOperand.fIndex];
		switch (inOperation.fOperator) {
			case 1: return CallKernelOf<false, false, 1>(ioRun, call, inOperation.fOperand.fIndex, 1, ioArguments);
			case 2: return CallKernelOf<false, false, 2>(ioRun, call, inOperation.fOperand.fIndex, 2, ioArguments);
			case 3: return CallKernelOf<false, false, 3>(ioRun, call, inOperation.fOperand.fIndex, 3, ioArguments);
			default: return ioRun.CallKernelApart(call, inOperation.fOperand.fIndex, inOperation.fOperator, ioArguments);
		}
	}
};

} // namespace compiled
