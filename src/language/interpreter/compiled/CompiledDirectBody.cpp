// A command statement line calling its command's body straight on the argument cells
// (DirectBodies.h): the road for commands with effects whose arguments the call site's memo
// matched as values.

#include "language/interpreter/compiled/CompiledRun.h"

#include "language/registry/DirectBodies.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VInlineString.h"

#include <bit>
#include <memory>
#include <new>

namespace compiled {

bool CompiledRun::PlanDirectBody(const CompiledCommandLine& inCommand, LanguageCommandProc inBody, DirectSitePlan& outPlan)
{
	const int32_t count = int32_t(inCommand.fArguments.size());
	outPlan.fSite = nullptr;
	outPlan.fMemo.reset(); // what the body kept for the site planned before
	// A command that may be an array's step takes that road first (ExecuteCommand).
	if (count > DirectSitePlan::kMost || MayBeArrayStep(inCommand.fCommand))
		return false;
	outPlan.fBody = inBody;
	outPlan.fCount = count;
	outPlan.fLent = outPlan.fTexts = outPlan.fVariables = outPlan.fEvaluated = 0;
	outPlan.fConstantShapes = 0;
	outPlan.fKey = 0;
	outPlan.fValues.clear();
	int32_t variables = 0;
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments)
		if (argument.fConstant == kNoSlot && argument.fOperator == CommandArgument::kNoOperatorArgument && argument.fSlot != kNoSlot)
			++variables;
	outPlan.fValues.resize(size_t(variables));
	for (LanguageValue& value : outPlan.fValues) {
		value.fKind = lkUndefined;
		value.fMode = 0;
	}
	LanguageValue* nextValue = outPlan.fValues.data();
	for (int32_t i = 0; i < count; ++i) {
		const CompiledCommandLine::Argument& argument = inCommand.fArguments[size_t(i)];
		if (argument.fConstant != kNoSlot) {
			// A constant's kind and passing mode are the method's; a text's cell is taken at
			// its first use, as View takes it.
			const CompiledConstant& source = fMethod.GetConstant(argument.fConstant);
			const LanguageValue* constant = !source.IsText() ? &source.fValue : fTexts[argument.fConstant].fKind != lkUndefined ? &fTexts[argument.fConstant] : TakeTextConstant(argument.fConstant);
			if (!constant || constant->fMode != kPassLiteral || constant->fKind >= kMemoVariableShape)
				return false;
			if (source.IsText())
				outPlan.fTexts |= 1u << i;
			outPlan.fIndexes[i] = argument.fConstant;
			outPlan.fCells[i] = const_cast<LanguageValue*>(constant); // lent: the body neither takes nor writes it
			outPlan.fLent |= 1u << i;
			outPlan.fConstantShapes |= uint64_t(constant->fKind) << (8 * i);
		} else if (argument.fOperator != CommandArgument::kNoOperatorArgument) {
			return false; // a lone operator is the generic road's
		} else if (argument.fSlot != kNoSlot) {
			outPlan.fIndexes[i] = argument.fSlot;
			outPlan.fCells[i] = nextValue++;
			outPlan.fVariables |= 1u << i;
		} else {
			outPlan.fIndexes[i] = argument.fRegister;
			outPlan.fCells[i] = &fRegisters[argument.fRegister];
			outPlan.fEvaluated |= 1u << i;
		}
	}
	outPlan.fTextsCleared = fScratch->fTextsCleared;
	// The line's step after the body (StepForAfterLine) is planned for the line that has it as
	// its command.
	const size_t line = size_t(fRun.fLine);
	outPlan.fBeforeEndFor = line >= 1 && line < fMethod.fLines.size() && fMethod.fLines[line - 1].fCommand.get() == &inCommand
		&& fMethod.fLines[line].fKind == CompiledLineKind::kEndFor;
	outPlan.fBlock = CommandCallBlock();
	outPlan.fBlock.params = count > 0 ? outPlan.fCells : nullptr;
	outPlan.fBlock.count = count;
	outPlan.fBlock.commandNumber = inCommand.fCommand;
	outPlan.fBlock.lent = outPlan.fLent;
	outPlan.fBlock.site = &outPlan.fMemo;
	outPlan.fSite = &inCommand;
	return true;
}

bool CompiledRun::RenewDirectVerdict(const CompiledCommandLine& inCommand, DirectSitePlan& ioPlan)
{
	// Read first: whatever moves it after this has the next call find the verdict again.
	const uint64_t epoch = gDirectRoadsEpoch.load(std::memory_order_acquire);
	ioPlan.fEpoch = 0;
	// A debug log records each command as the generic road calls it (CanRunCommandBodyAlone,
	// read inline).
	VDBLanguageRoot* const root = fContext->GetRoot();
	if (!fRun.fFrame || (root && root->IsDebugLogOn()))
		return false;
	// The plan's body is the context's for the number while the number's entry serves it (a
	// component may install another).
	const LanguageCommandProc* const entry = fContext->GetCommandBodyEntry(inCommand.fCommand);
	const LanguageCommandProc current = entry ? *entry : nullptr;
	if (ioPlan.fSite != &inCommand || ioPlan.fBody != current || !current) {
		const LanguageCommandProc body = FindDirectBody(inCommand.fCommand, current);
		if (!body || !PlanDirectBody(inCommand, body, ioPlan))
			return false;
	} else if (!gLinesCallBodiesDirectly.load(std::memory_order_relaxed)) {
		return false;
	}
	// The text constants are cleared when the scratch serves a run in another context: taken
	// again at their next use.
	if (ioPlan.fTextsCleared != fScratch->fTextsCleared) {
		for (uint32_t texts = ioPlan.fTexts; texts != 0; texts &= texts - 1) {
			const int i = std::countr_zero(texts);
			if (ioPlan.fCells[i]->fKind == lkUndefined && !TakeTextConstant(ioPlan.fIndexes[i]))
				return false;
		}
		ioPlan.fTextsCleared = fScratch->fTextsCleared;
	}
	ioPlan.fKeyBase = ShapesMemoKeyBase(ioPlan.fCount, root ? root->IsUnicodeMode() : true) | ioPlan.fConstantShapes;
	ioPlan.fKey = 0; // the memo read again under the syntax now
	ioPlan.fBodyEntry = entry;
	ioPlan.fEpoch = epoch;
	return true;
}

namespace {

// The cells a direct call owned released after it, the lent ones left.
[[gnu::always_inline]] inline void ReleaseDirectCells(DirectSitePlan& ioPlan)
{
	// What the call owned is released (a text its buffer); the lent cells stay their lender's.
	for (uint32_t owned = ioPlan.fVariables | ioPlan.fEvaluated; owned != 0; owned &= owned - 1) {
		LanguageValue& cell = *ioPlan.fCells[std::countr_zero(owned)];
		if (cell.fMode != kPassReference && cell.fKind == lkUnicodeText)
			VInlineString::Release(CellBytes(cell) + kInlineStringOffset);
		else if (cell.fMode != kPassReference && !IsPlainKind(cell.fKind))
			ClearLanguageValue(cell);
		cell.fKind = lkUndefined;
		cell.fMode = 0;
	}
}

} // namespace

// The direct road's parts inline in its callers, which read the run's state.
struct CompiledRun::DirectBodySteps {
	// Whether the plan's verdict (RenewDirectVerdict) holds for the site now.
	[[gnu::always_inline]] static bool DirectVerdictHolds(const CompiledRun& inRun, const DirectSitePlan& inPlan, const CompiledCommandLine& inCommand)
	{
		// One verdict for the site in this run's context (Run forgets those of another), while
		// nothing that could change it happened and the context's entry holds the plan's body (a
		// component may install another).
		return inPlan.fSite == &inCommand && inPlan.fEpoch == gDirectRoadsEpoch.load(std::memory_order_acquire)
			&& *inPlan.fBodyEntry == inPlan.fBody && inPlan.fTextsCleared == inRun.fScratch->fTextsCleared && inRun.fRun.fFrame;
	}

	// A line of lone constants and variables taken by the quick road its body's memo offers
	// (CommandSiteMemo::QuickRoad) while its variables hold numbers; null, nothing done, when
	// the verdict, the memo or the road does not take it, else the line's plan.
	[[gnu::always_inline]] static const DirectSitePlan* CallQuickRoad(CompiledRun& ioRun, const CompiledCommandLine& inCommand)
	{
		DirectSitePlans* const sites = ioRun.fScratch->fDirectSites.get();
		if (!sites)
			return nullptr;
		DirectSitePlan& plan = sites->fPlans[uint32_t(ioRun.fRun.fLine) % DirectSitePlans::kPlaces];
		CommandSiteMemo* const memo = plan.fMemo.get();
		if (!memo || !memo->GetQuickRoad() || plan.fEvaluated != 0 || !DirectVerdictHolds(ioRun, plan, inCommand))
			return nullptr;
		// The lone variables read as CallDirectBodyIn reads a number; another kind is its to read.
		// A number left in the plan's cell after the call holds nothing to release.
		LanguageValue* const* const cells = plan.fCells;
		uint64_t key = plan.fKeyBase;
		for (uint32_t variables = plan.fVariables; variables != 0; variables &= variables - 1) {
			const int i = std::countr_zero(variables);
			const VQzVariable* variable = ioRun.Bind(plan.fIndexes[i]);
			if (!variable)
				return nullptr;
			const LanguageValue& cell = variable->GetCell();
			const uBYTE shape = cell.fKind;
			if (shape != lkReal && shape != lkLongInteger && shape != lkBoolean)
				return nullptr;
			CopyCellBytes(*cells[i], cell);
			cells[i]->fMode = kPassLiteral;
			key |= uint64_t(shape | kMemoVariableShape) << (8 * i);
		}
		if (key != plan.fKey)
			return nullptr;
		LanguageValue result;
		result.fKind = lkUndefined;
		result.fMode = 0;
		const CommandSiteMemo::QuickResult done = memo->GetQuickRoad()(*memo, cells, plan.fCount, plan.fLent, ioRun.fRun.fFrame, result);
		if (done == CommandSiteMemo::QuickResult::kDeclined)
			return nullptr;
		if (result.fKind != lkUndefined) [[unlikely]]
			ClearLanguageValue(result);
		if (done == CommandSiteMemo::QuickResult::kDoneGiveWay)
			ioRun.GiveWayAfterQuickRoad();
		return &plan;
	}

	// CallDirectBody's work, inline in both.
	[[gnu::always_inline]] static bool CallDirectBodyIn(CompiledRun& ioRun, const CompiledCommandLine& inCommand, LanguageValue& ioResult)
	{
		if (!ioRun.fScratch->fDirectSites) [[unlikely]]
			ioRun.fScratch->fDirectSites = std::make_unique<DirectSitePlans>();
		DirectSitePlan& plan = ioRun.fScratch->fDirectSites->fPlans[uint32_t(ioRun.fRun.fLine) % DirectSitePlans::kPlaces];
		if (!DirectVerdictHolds(ioRun, plan, inCommand)) [[unlikely]] {
			if (!ioRun.RenewDirectVerdict(inCommand, plan))
				return false;
		}
		LanguageValue* const* const cells = plan.fCells;
		// The shapes as the generic road keys them: a value's kind, a lone variable's with
		// kMemoVariableShape.
		uint64_t key = plan.fKeyBase;
		for (uint32_t evaluated = plan.fEvaluated; evaluated != 0; evaluated &= evaluated - 1) {
			const int i = std::countr_zero(evaluated);
			const uBYTE shape = cells[i]->fKind;
			if (shape >= kMemoVariableShape)
				return false;
			key |= uint64_t(shape) << (8 * i);
		}
		// A lone variable is read as the generic road reads it: a copy, of a kind it reads as it is
		// (any other kind it leaves to the arguments' match too). A number holds nothing to release
		// should the memo not answer; a text is copied once it did.
		uint32_t loneTexts = 0;
		for (uint32_t variables = plan.fVariables; variables != 0; variables &= variables - 1) {
			const int i = std::countr_zero(variables);
			const VQzVariable* variable = ioRun.Bind(plan.fIndexes[i]);
			if (!variable)
				return false;
			const LanguageValue& cell = variable->GetCell();
			const uBYTE shape = cell.fKind;
			if (shape == lkReal || shape == lkLongInteger || shape == lkBoolean) {
				CopyCellBytes(*cells[i], cell);
				cells[i]->fMode = kPassLiteral;
			} else if (shape == lkUnicodeText) {
				loneTexts |= 1u << i;
			} else {
				for (uint32_t read = plan.fVariables & ((1u << i) - 1); read != 0; read &= read - 1)
					cells[std::countr_zero(read)]->fKind = lkUndefined;
				return false;
			}
			key |= uint64_t(shape | kMemoVariableShape) << (8 * i);
		}
		// The memo's answer holds with the verdict: every install of a provider and every change of
		// a syntax moves the epoch. Only arguments the syntax takes as values: a variable taken as a
		// variable is the generic road's.
		if (key != plan.fKey) [[unlikely]] {
			uint32_t references = 0;
			if (!command_memo::ReadMatchMemo(inCommand.fMatch, key, command_memo::ReadSyntaxGeneration(), &references) || references != 0) {
				for (uint32_t read = plan.fVariables; read != 0; read &= read - 1)
					cells[std::countr_zero(read)]->fKind = lkUndefined;
				return false;
			}
			plan.fKey = key;
		}
		for (uint32_t pending = loneTexts; pending != 0; pending &= pending - 1) {
			const int i = std::countr_zero(pending);
			LanguageValue& value = *cells[i];
			value.fKind = lkUndefined;
			value.fMode = 0;
			if (!AssignLanguageValue(ioRun.Bind(plan.fIndexes[i])->GetCell(), value)) {
				for (uint32_t read = plan.fVariables; read != 0; read &= read - 1)
					ReleaseParameterCell(*cells[std::countr_zero(read)]);
				return false;
			}
			value.fMode = kPassLiteral;
		}
		// An evaluated value is the body's to read or take.
		for (uint32_t evaluated = plan.fEvaluated; evaluated != 0; evaluated &= evaluated - 1)
			cells[std::countr_zero(evaluated)]->fMode = kPassLiteral;
		if (ioResult.fKind != lkUndefined)
			ClearLanguageValue(ioResult);
		// The memo the body keeps for the site may offer a quick road: the body's work done on the
		// cells, nothing raised, so that neither the block, nor the line's tokens on the frame, nor
		// the errors are looked at.
		if (CommandSiteMemo* const memo = plan.fMemo.get(); memo && memo->GetQuickRoad()) {
			const CommandSiteMemo::QuickResult done = memo->GetQuickRoad()(*memo, cells, plan.fCount, plan.fLent, ioRun.fRun.fFrame, ioResult);
			if (done != CommandSiteMemo::QuickResult::kDeclined) [[likely]] {
				ReleaseDirectCells(plan);
				if (done == CommandSiteMemo::QuickResult::kDoneGiveWay)
					ioRun.GiveWayAfterQuickRoad();
				return true;
			}
		}
		// What reads the line (the body's errors, a yield) finds it bound.
		ioRun.EnsureBound();
		CommandCallBlock block = plan.fBlock;
		block.result = &ioResult;
		block.frame = ioRun.fRun.fFrame;
		// The line is the frame's current one while the body runs: what it raises names it. The
		// errors are checked only when something was raised, as the generic road finds them.
		const ulmo::VErrorContext* const taskErrors = ioRun.TaskErrors();
		MemHandle previous = ioRun.fRun.fFrame->SwapCurrentTokens(ioRun.fRun.fTokens);
		try {
			plan.fBody(block);
		} catch (const std::bad_alloc&) {
			ioRun.RaiseMemoryFull(block);
		}
		int16_t code = 0;
		if (!taskErrors || !taskErrors->IsEmpty() || (ioRun.fOuter->fErrorsHere ? ioRun.fErrorState : GetEffectiveLanguageContext(ioRun.fContext))->PeekOwnErrorCode() != 0)
			code = ioRun.fContext->CheckErrorsAfterCommand(false);
		ioRun.fRun.fFrame->SwapCurrentTokens(previous);
		if (code != 0)
			SetLanguageErrorCode(ioRun.fContext, code);
		ReleaseDirectCells(plan);
		return true;
	}
};

void CompiledRun::GiveWayAfterQuickRoad()
{
	// As the body gives way: the line bound and current on the frame.
	EnsureBound();
	MemHandle previous = fRun.fFrame->SwapCurrentTokens(fRun.fTokens);
	VTask::YieldNow();
	fRun.fFrame->SwapCurrentTokens(previous);
}

bool CompiledRun::CallDirectLine(const CompiledLine& inLine, [[maybe_unused]] int32_t inCurrent)
{
	// The run made (its frame the verdict's), the line bound only once something reads it: a
	// quick road reads none.
	Materialize();
	fBindPending = true;
	const DirectSitePlan* const plan = DirectBodySteps::CallQuickRoad(*this, *inLine.fCommand);
	if (!plan) [[unlikely]]
		return CallDirectLineOnBody(fMethod.fLines[size_t(fRun.fLine - 1)], fRun.fLine);
	ForgetReadings(); // the command ran
	if (fMadeCalls != 0 || fCallFailed) [[unlikely]]
		EndCalls();
	CheckStop();
	// The line's number is the run's (inCurrent), read again: fewer values kept across the road.
	StepForAfterLine(*plan, fRun.fLine);
	return true;
}

bool CompiledRun::CallDirectLineOnBody(const CompiledLine& inLine, int32_t inCurrent)
{
	LanguageValue result;
	result.fKind = lkUndefined;
	result.fMode = 0;
	if (!DirectBodySteps::CallDirectBodyIn(*this, *inLine.fCommand, result))
		return false;
	ForgetReadings(); // the command ran
	if (!IsPlainKind(result.fKind))
		ClearLanguageValue(result);
	EndCalls();
	CheckStop();
	StepForAfterLine(fScratch->fDirectSites->fPlans[uint32_t(inCurrent) % DirectSitePlans::kPlaces], inCurrent);
	return true;
}

bool CompiledRun::CallDirectBody(const CompiledCommandLine& inCommand, LanguageValue& ioResult)
{
	return DirectBodySteps::CallDirectBodyIn(*this, inCommand, ioResult);
}

} // namespace compiled
