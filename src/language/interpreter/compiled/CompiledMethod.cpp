// The compiled method's own parts: its working states, its form kept with the code, and the
// entry of a run.

#include "language/interpreter/compiled/CompiledRun.h"

#include "language/context/RunFrameSwap.h"
#include "language/context/VKeptMethodRun.h"
#include "resources/CodeSourcesEpoch.h"
#include "runtime/tasks/VQzWorkerStopCheck.h"
#include "runtime/windows/ModelessFormSeams.h"

using namespace ulmo;

namespace {

std::atomic<bool> sCompilationEnabled{ true };

} // namespace

CompiledMethod::CompiledMethod()
{
	fScratch.reserve(kKeptScratches);
}

CompiledMethod::~CompiledMethod()
{
	delete fQuickScratch.load(std::memory_order_acquire);
	for (auto& constant : fConstants)
		if (!constant->IsText())
			ClearLanguageValue(constant->fValue);
}

// Held only to move one pointer: a spin costs less than a mutex on every call, and runs of
// one method in several threads at once are rare.
void CompiledMethod::LockScratch() const
{
	while (fScratchBusy.test_and_set(std::memory_order_acquire))
		std::this_thread::yield();
}

std::unique_ptr<CompiledRunScratch> CompiledMethod::TakeScratch() const
{
	if (CompiledRunScratch* quick = fQuickScratch.exchange(nullptr, std::memory_order_acquire))
		return std::unique_ptr<CompiledRunScratch>(quick);
	LockScratch();
	std::unique_ptr<CompiledRunScratch> scratch;
	if (!fScratch.empty()) {
		scratch = std::move(fScratch.back());
		fScratch.pop_back();
	}
	fScratchBusy.clear(std::memory_order_release);
	return scratch ? std::move(scratch) : std::make_unique<CompiledRunScratch>(*this);
}

void CompiledMethod::GiveBackScratch(std::unique_ptr<CompiledRunScratch> inScratch) const
{
	CompiledRunScratch* empty = nullptr;
	if (fQuickScratch.compare_exchange_strong(empty, inScratch.get(), std::memory_order_release, std::memory_order_relaxed)) {
		(void)inScratch.release();
		return;
	}
	LockScratch();
	// Room for the kept ones is reserved: pushing does not allocate under the lock.
	if (fScratch.size() < kKeptScratches)
		fScratch.push_back(std::move(inScratch));
	fScratchBusy.clear(std::memory_order_release);
}

void CompiledRunScratch::ClearTexts()
{
	for (LanguageValue& text : fTexts) {
		if (text.fKind == lkUnicodeText) {
			// The references in reserve, then the cell's own.
			const UniChar* const buffer = VInlineString::GetBuffer(CellBytes(text) + kInlineStringOffset);
			for (uint32_t kept = CellGet<uint32_t>(&text, compiled::kTextReserveOffset); kept != 0; --kept)
				VString::ReleaseBuffer(buffer);
			CellSet<uint32_t>(&text, compiled::kTextReserveOffset, 0);
		}
		if (text.fKind != lkUndefined)
			ClearLanguageValue(text);
	}
	fTextsContext = nullptr;
	++fTextsCleared;
}

void CompiledRunScratch::ForgetSites(uint64_t inContext)
{
	for (auto* sites : { &fKernelSites, &fArraySites })
		for (CommandSite& site : *sites)
			site.fEpoch = 0;
	if (fDirectSites)
		for (compiled::DirectSitePlan& plan : fDirectSites->fPlans)
			plan.fEpoch = 0;
	fSitesContext = inContext;
}

CompiledRunScratch::~CompiledRunScratch()
{
	delete fOutermostRun;
	delete fDirectRun;
	ClearTexts();
	DisposeMemHandle(fCallCells);
	DisposeMemHandle(fLineTable);
	if (fLocals)
		fLocals->Release();
}

void SetMethodCompilationEnabled(bool inEnabled)
{
	sCompilationEnabled.store(inEnabled, std::memory_order_relaxed);
}

bool IsMethodCompilationEnabled()
{
	return sCompilationEnabled.load(std::memory_order_relaxed);
}

namespace compiled {

[[gnu::noinline]] const CompiledForm* MakeCompiledForm(const VQzTokens& inCode)
{
	auto form = std::make_shared<CompiledForm>();
	form->fMethod = CompiledMethod::Compile(inCode);
	const CompiledForm* made = form.get();
	inCode.SetCompiledForm(std::move(form));
	return made;
}

// Process and interprocess variables are bound in this context's tables only when the walk
// would find them there too: not when a compiled-mode wrapper answers for them first, nor for
// interprocess ones in a preemptive process (which has none).
bool ScopesBindHere(const CompiledMethod& inMethod, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted)
{
	if (!inMethod.UsesScope(kProcessScope) && !inMethod.UsesScope(kInterprocessScope))
		return true;
	for (size_t slot = 0; slot < inMethod.GetSlotCount(); ++slot) {
		uBYTE scope = inMethod.GetSlotScope(slot);
		if (scope == kLocalScope)
			continue;
		if (!inInterpreted->GetScopeVariables(scope, 0))
			return false;
		VDBLanguageContext* resolved = inContext->GetContextForCode(scope, inMethod.GetSlotName(slot), 0);
		if (resolved != inInterpreted && (!resolved || resolved->GetCompiledContext() || resolved->GetInterpretedContext() != inInterpreted))
			return false;
	}
	return true;
}

namespace {

// ScopesBindHereKept's body, inline in the runs that ExecuteMethodTokens sets up.
[[gnu::always_inline]] inline bool ScopesBindHereAsKept(const CompiledMethod& inMethod, CompiledRunScratch& ioScratch, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted)
{
	const bool process = inMethod.UsesScope(kProcessScope);
	const bool interprocess = inMethod.UsesScope(kInterprocessScope);
	if (!process && !interprocess)
		return true;
	auto generation = [inInterpreted](uBYTE inScope) -> uint64_t {
		const VQzVariables* table = inInterpreted->GetScopeVariables(inScope, 0);
		return table ? table->GetGeneration() : 0;
	};
	const uint64_t tables[2] = { process ? generation(kProcessScope) : 0, interprocess ? generation(kInterprocessScope) : 0 };
	CompiledRunScratch::ScopesVerdict& kept = ioScratch.fScopesVerdict;
	const uint64_t context = inContext->GetSerial();
	if (kept.fContext != context || kept.fInterpreted != inInterpreted || kept.fTables[0] != tables[0] || kept.fTables[1] != tables[1]) [[unlikely]] {
		kept.fBindHere = ScopesBindHere(inMethod, inContext, inInterpreted);
		kept.fContext = context;
		kept.fInterpreted = inInterpreted;
		kept.fTables[0] = tables[0];
		kept.fTables[1] = tables[1];
	}
	return kept.fBindHere;
}

} // namespace

bool ScopesBindHereKept(const CompiledMethod& inMethod, CompiledRunScratch& ioScratch, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted)
{
	return ScopesBindHereAsKept(inMethod, ioScratch, inContext, inInterpreted);
}

} // namespace compiled

bool RunCompiledMethod(MethodExecState& ioRun)
{
	if (!ioRun.fCode || ioRun.fLineCount < 1 || !ioRun.fLocals || !ioRun.fContext || !IsMethodCompilationEnabled())
		return false;
	auto* interpreted = ioRun.fInterpreted == ioRun.fContext ? ioRun.fInterpreted : dynamic_cast<VDBLanguageContext_interpreted*>(ioRun.fContext);
	VDBLanguageRoot* root = ioRun.fContext->GetRoot();
	if (!interpreted || !root || !root->IsUnicodeMode() || !ioRun.fLocals->IsUnicodeMode() || ioRun.fCode->GetCount() != ioRun.fLineCount)
		return false;
	const CompiledMethod* method = compiled::CompiledFormOf(*ioRun.fCode).get();
	if (!method)
		return false;
	std::unique_ptr<CompiledRunScratch> scratch = method->TakeScratch();
	if (!compiled::ScopesBindHereKept(*method, *scratch, ioRun.fContext, interpreted)) {
		method->GiveBackScratch(std::move(scratch));
		return false;
	}
	// A run set up without a line table (ExecuteMethodTokens) runs on its working state's,
	// filled once: the working state is its method's, whose lines are those of this code.
	const bool ownTable = !ioRun.fLines;
	if (ownTable) {
		const int32_t tableSize = ioRun.fLineCount * int32_t(sizeof(MemHandle));
		if (scratch->fLineTableSize < tableSize) {
			DisposeMemHandle(scratch->fLineTable);
			scratch->fLineTableSize = 0;
			scratch->fLineTable = NewMemHandle(tableSize);
			if (!scratch->fLineTable) {
				// The run ends as the walk's would without its table: nothing run.
				method->GiveBackScratch(std::move(scratch));
				SetLanguageErrorCode(ioRun.fContext, kErrorMemoryFull);
				return true;
			}
			scratch->fLineTableSize = tableSize;
			std::memcpy(*scratch->fLineTable, ioRun.fCode->GetBuffers(), size_t(tableSize));
		}
		ioRun.fLines = scratch->fLineTable;
	}
	{
		compiled::CompiledRun run(ioRun, *method, *interpreted, std::move(scratch));
		run.Run();
	}
	// The working state went back to its method: another run may take its table.
	if (ownTable)
		ioRun.fLines = nullptr;
	return true;
}

namespace compiled {

void CompiledRun::MakeOutermostEntry()
{
	// A component's context shares the host's stack: it is held until the entry goes.
	AStack* stack = fInterpreted.GetExecutionStack();
	stack->Retain();
	fOutermostEntry = stack;
	AStackEntry& entry = stack->PushEntry();
	entry.fState = &fRun;
	entry.fSerial = NextExecutionStackSerial();
	entry.fLocals = fRun.fLocals;
	entry.fDescriptor = fDescriptor;
	entry.fFormObject = fInterpreted.GetCurrentFormObject();
	fInterpreted.EnterRunFrame(fRun.fFrame, fOutermostSwap);
	fMade = true;
}

void CompiledRun::LeaveOutermostEntry()
{
	fInterpreted.LeaveRunFrame(fOutermostSwap);
	AStack* stack = fOutermostEntry;
	fOutermostEntry = nullptr;
	stack->Pop();
	stack->Release();
}

} // namespace compiled

namespace {

// RunCompiledMethodInFrame's run in a working state of the method its caller holds; false,
// nothing run and the state left as it was, when the method runs through the token walk.
// inRow: the last run in the working state was a kept run of this one, in the same context,
// that ended without an error (VKeptMethodRun::fRowGoesOn). inEffective: ioContext's effective
// context, which holds its error code. inCells: how many cells the frame's parameters hold at
// least, when its caller knows (see IKeptRowCalls); -1 to read it from their block. inSameFrame:
// with inRow, the last run was the row's call before this one, in the same frame.
[[gnu::always_inline]] inline bool RunInWorkingState(VDBLanguageContext_interpreted& ioContext, VDBLanguageContext* inEffective, calcblock& ioFrame, const VQzTokens& inCode, const CompiledMethod* method, CompiledRunScratch* scratch, VCodeDescriptor* inDescriptor, int32_t inMethodRef, bool inRow, int32_t inCells, int16_t& outCode, bool inSameFrame = false)
{
	const int32_t count = inCode.GetCount();
	// A row's next run finds the verdict and the line table its last run did: the verdict reads
	// only the context's shape and whether its process and interprocess tables exist, which hold
	// for the context's life; the table is the working state's, which nothing else runs in.
	if (!inRow && !compiled::ScopesBindHereAsKept(*method, *scratch, &ioContext, &ioContext)) [[unlikely]]
		return false;
	// The line table and the locals are the working state's, made once: its method's lines are
	// those of this code, and a run leaves its locals for the next only empty and unshared.
	const int32_t tableSize = count * int32_t(sizeof(MemHandle));
	if (!inRow && scratch->fLineTableSize < tableSize) [[unlikely]] {
		DisposeMemHandle(scratch->fLineTable);
		scratch->fLineTableSize = 0;
		scratch->fLineTable = NewMemHandle(tableSize);
		if (!scratch->fLineTable)
			return false;
		scratch->fLineTableSize = tableSize;
		std::memcpy(*scratch->fLineTable, inCode.GetBuffers(), size_t(tableSize));
	}
	if (!scratch->fLocals) {
		scratch->fLocals = new (std::nothrow) VQzVariables(true);
		if (!scratch->fLocals)
			return false;
	}
	VQzVariables* const locals = scratch->fLocals;
	// The working state's own MethodExecState, as new since its last run: only what a run reads
	// from its caller is set.
	MethodExecState& state = scratch->fState;
	if (!inRow) [[unlikely]] {
		// A row's next run finds these as its last run set them: the same context, code and
		// method, and a frame of RunKeptMethod's, which has no default table nor caller value;
		// nothing but this function sets them in the state, and the end of a run leaves them.
		state.fContext = &ioContext;
		state.fTableContext = ioFrame.GetDefaultTable();
		state.fTableNumber = ioFrame.GetDefaultTableNumber();
		state.fCallerValue = ioFrame.GetCallerValue();
		state.fLineCount = count;
		state.fMethodReference = inMethodRef;
		state.fCode = &inCode;
		state.fInterpreted = &ioContext;
		state.fLines = scratch->fLineTable;
	}
	state.fFrame = &ioFrame;
	state.fParameters = ioFrame.GetParameters();
	// The frame's -1 (no parameter list) reads as no parameters in a method.
	const int32_t parameters = ioFrame.GetParameterCount();
	state.fParameterCount = int16_t(std::clamp<int32_t>(parameters, 0, INT16_MAX));
	state.fLocals = locals;
	state.fLocalsPointed = false; // a direct call's run in this state may have left it set

	inEffective->SetOwnErrorCode(0);
	// The run object is the state's, made at its first run and set again for the next ones.
	// Its stack entry and running frame are made once something looks at them: a run whose
	// lines only compute and assign makes neither.
	compiled::CompiledRun* run = scratch->fOutermostRun;
	if (inRow && run) [[likely]]
		run->RearmOutermostInRow(state, inCells, inSameFrame);
	else if (!run || !run->RearmOutermost(state, ioContext)) {
		delete run;
		scratch->fOutermostRun = nullptr;
		run = new (std::nothrow) compiled::CompiledRun(state, *method, ioContext, *scratch, compiled::CompiledRun::InKeptScratch{});
		scratch->fOutermostRun = run;
	}
	if (run) {
		run->PutOffOutermostEntry(inDescriptor);
		run->Run();
		run->EndOutermost();
	} else
		inEffective->SetOwnErrorCode(kErrorMemoryFull);
	outCode = inEffective->PeekOwnErrorCode();
	// What the run (or the walk it handed over to) left in the state goes.
	state.fLine = 0;
	state.fReadOffset = 0;
	state.fTokens = nullptr;
	state.fCurrentToken = nullptr;
	state.fFrame = nullptr;
	state.fParameters = nullptr;
	state.fDecodedLine = nullptr;
	state.fMadeCalls = nullptr;
	state.fMadeCallCount = 0;
	state.fMadeMemberCalls = 0;
	state.fMadeTags = nullptr;
	state.fMetCalls = 0;
	if (state.fResult.fKind != lkUndefined)
		ClearLanguageValue(state.fResult);
	state.fResult.fMode = 0;
	// Locals a pointer or a formula still holds are not the next run's; those the run made
	// go, their records kept for the next run's (as a direct call's).
	if (locals->GetRefCount() != 1) {
		locals->Release();
		scratch->fLocals = nullptr;
	} else if (locals->GetCount() != 0) {
		locals->RemoveAllVariables(ioContext.GetCollator());
	}
	return true;
}

} // namespace

bool RunCompiledMethodInFrame(VDBLanguageContext_interpreted& ioContext, calcblock& ioFrame, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, int16_t& outCode)
{
	const int32_t count = inCode.GetCount();
	VDBLanguageRoot* root = ioContext.GetRoot();
	if (count < 1 || !root || !root->IsUnicodeMode() || !IsMethodCompilationEnabled())
		return false;
	const CompiledMethod* method = compiled::CompiledFormOf(inCode).get();
	if (!method)
		return false;
	std::unique_ptr<CompiledRunScratch> scratch = method->TakeScratch();
	const bool ran = RunInWorkingState(ioContext, GetEffectiveLanguageContext(&ioContext), ioFrame, inCode, method, scratch.get(), inDescriptor, inMethodRef, false, -1, outCode);
	method->GiveBackScratch(std::move(scratch));
	return ran;
}

bool CanRunCompiledMethodInFrame(VDBLanguageContext_interpreted& ioContext, const VQzTokens& inCode, std::shared_ptr<const CompiledMethod>& outMethod)
{
	VDBLanguageRoot* root = ioContext.GetRoot();
	if (inCode.GetCount() < 1 || !root || !root->IsUnicodeMode() || !IsMethodCompilationEnabled())
		return false;
	outMethod = compiled::CompiledFormOf(inCode);
	return outMethod != nullptr;
}

namespace {

// What can change between two calls of a row: the code sources (a code, attribute or
// method-list change moves their epoch, and so does any change of the code the database
// answers, found current under the kept epoch), the method's availability and whether the
// current user may run it; and the differential tests switch compiled runs off between calls.
// The rest held for the first run.
// inKeptEpoch is the one the checks were made under.
[[gnu::always_inline]] inline bool KeptRunHolds(const VMethodInfo_resource* inMethod, uint64_t inKeptEpoch)
{
	return inKeptEpoch == GetCodeSourcesEpoch() && !inMethod->IsUnavailable() && inMethod->UserMayAccess() && sCompilationEnabled.load(std::memory_order_relaxed);
}

// The expression reads registers, variables, parameters and constants only: no call, field,
// element, property, pointer or character.
bool OnlyReads(const CompiledExpression& inExpression)
{
	for (const CompiledOperation& op : inExpression.fOperations) {
		if (op.fCode != Instruction::kClear && op.fCode != Instruction::kLoad && op.fCode != Instruction::kCombine)
			return false;
		if (op.fOperand.fSource == CompiledSource::kCallResult)
			return false;
	}
	return true;
}

// The method only computes: its lines assign and test variables and parameters with no
// call, command, token walk, field, property or pointer. So a run of it changes nothing a
// row checks between two calls (stop, kill, abort, forms, code, rights) but by an error it
// reports or by a yield, when another process may run.
bool OnlyComputes(const CompiledMethod& inMethod)
{
	for (const CompiledLine& line : inMethod.fLines) {
		switch (line.fKind) {
		case CompiledLineKind::kNothing:
		case CompiledLineKind::kElse:
		case CompiledLineKind::kEndWhile:
		case CompiledLineKind::kRepeat:
		case CompiledLineKind::kEndFor:
			break;
		case CompiledLineKind::kAssignVariable:
		case CompiledLineKind::kUpdateVariable:
		case CompiledLineKind::kAssignParameter:
		case CompiledLineKind::kIf:
		case CompiledLineKind::kIfParameter:
		case CompiledLineKind::kWhile:
		case CompiledLineKind::kUntil:
			if (line.fValue.IsEmpty() || !OnlyReads(line.fValue))
				return false;
			break;
		case CompiledLineKind::kFor:
			if (line.fHeaderWalked || line.fValue.IsEmpty() || line.fEnd.IsEmpty() || !OnlyReads(line.fValue) || !OnlyReads(line.fEnd) || !OnlyReads(line.fStep))
				return false;
			break;
		default:
			return false;
		}
	}
	return true;
}

// The calls a row runs, after one of a method that only computes, before it checks again what
// another thread may change between two calls.
constexpr int kQuietCallsBetweenChecks = 16;

// The row's next call loaded in place, when it is placed and nothing but the load comes between
// the two calls (see IKeptRowCalls); else false, for NextCall.
[[gnu::always_inline]] inline bool TakesPlacedCall(IKeptRowCalls& ioRow, int16_t inCode)
{
	if (inCode != 0 || ioRow.fNextPlaced == ioRow.fPlacedEnd || OpenModelessFormCount.load(std::memory_order_acquire) > 0 || ioRow.fErrors->PeekOwnErrorCode() != 0 || (*ioRow.fStop)()) [[unlikely]]
		return false;
	ioRow.TakePlaced();
	return true;
}

} // namespace

bool RunKeptMethod(VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, int16_t& outCode)
{
	if (KeptRunHolds(inMethod, ioKept.fEpoch)) [[likely]] {
		VDBLanguageContext* const target = ioKept.fTarget;
		calcblock frame(target, nullptr);
		frame.SetParameters(inParameterCount, inParameters);
		if (RunInWorkingState(*ioKept.fInterpreted, ioKept.fEffective, frame, *ioKept.fCode, ioKept.fCompiled.get(), ioKept.fScratch.get(), inDescriptor, ioKept.fMethodRef, ioKept.fRowGoesOn, -1, outCode)) [[likely]] {
			if (ioKept.fTargetEffective->HasOwnDeferredErrors()) [[unlikely]]
				target->FlushDeferredErrors();
			// A failed call ends the row: its caller clears what is kept.
			ioKept.fRowGoesOn = outCode == 0;
			return true;
		}
	}
	ioKept.Clear();
	return false;
}

bool RunKeptMethodRow(VMethodInfo_resource* inMethod, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept, IKeptRowCalls& ioRow, int16_t& outCode)
{
	// What the kept run holds, read once for the row: only Clear changes it, and the row ends
	// before it is called.
	VDBLanguageContext* const target = ioKept.fTarget;
	VDBLanguageContext_interpreted& interpreted = *ioKept.fInterpreted;
	VDBLanguageContext* const effective = ioKept.fEffective;
	VDBLanguageContext* const targetEffective = ioKept.fTargetEffective;
	const VQzTokens& code = *ioKept.fCode;
	const CompiledMethod* const method = ioKept.fCompiled.get();
	CompiledRunScratch* const scratch = ioKept.fScratch.get();
	const int32_t methodRef = ioKept.fMethodRef;
	// One frame for the row's calls, each finding it as new: a run leaves only its stop request
	// and its current tokens set.
	calcblock frame(target, nullptr, ioRow.fCount, ioRow.fCells);
	ulmo::VYieldPacer& pacer = interpreted.GetYieldPacer();
	uint32_t yields = pacer.GetYields();
	if (KeptRunHolds(inMethod, ioKept.fEpoch) && RunInWorkingState(interpreted, effective, frame, code, method, scratch, inDescriptor, methodRef, ioKept.fRowGoesOn, ioRow.fCount + 1, outCode)) [[likely]] {
		// After a call of a method that only computes, ending with no error, no yield and no
		// deferred error, what the checks read is as the call found it: the next placed call
		// runs at once, the checks made again every kQuietCallsBetweenChecks calls.
		const bool onlyComputes = OnlyComputes(*method);
		int quietLeft = kQuietCallsBetweenChecks;
		while (true) {
			bool quiet = onlyComputes && outCode == 0 && pacer.GetYields() == yields && --quietLeft > 0;
			if (targetEffective->HasOwnDeferredErrors()) [[unlikely]] {
				target->FlushDeferredErrors();
				quiet = false;
			}
			ioKept.fRowGoesOn = outCode == 0;
			if (quiet && ioRow.fNextPlaced != ioRow.fPlacedEnd && ioRow.fErrors->PeekOwnErrorCode() == 0) [[likely]] {
				ioRow.TakePlaced();
			} else {
				if (!TakesPlacedCall(ioRow, outCode) && !ioRow.NextCall(outCode))
					return true;
				// The row goes on only after a call that ended without an error.
				if (!KeptRunHolds(inMethod, ioKept.fEpoch)) [[unlikely]]
					break;
				yields = pacer.GetYields();
				quietLeft = kQuietCallsBetweenChecks;
			}
			frame.SetParameters(ioRow.fCount, ioRow.fCells);
			frame.SetStopRequested(false);
			(void)frame.SwapCurrentTokens(nullptr);
			if (!RunInWorkingState(interpreted, effective, frame, code, method, scratch, inDescriptor, methodRef, true, ioRow.fCount + 1, outCode, true)) [[unlikely]]
				break;
		}
	}
	ioKept.Clear();
	return false;
}
