// Direct calls between compiled runs: the callee's working state, its run, and the frames
// made when something looks at them.

#include "language/interpreter/compiled/CompiledRun.h"
#include "platform/base/Sanitizers.h"
#include "resources/CodeSourcesEpoch.h"

#include <array>

namespace compiled {

namespace {

// What a call cell's kind says of its bytes: plain (all its value, nothing owned) and small
// (all its value or a text's record in its first kSmallCellBytes), read from a table (one
// load, where the kinds' switch jumps).
constexpr uint8_t kPlainCell = 1;
constexpr uint8_t kSmallCell = 2;
constexpr size_t kSmallCellBytes = 24;
static_assert(kPlainBytes <= kSmallCellBytes && kTextCellBytes <= kSmallCellBytes && kSmallCellBytes == kMovedHeadBytes);
constexpr std::array<uint8_t, 256> kCallCellKinds = [] {
	std::array<uint8_t, 256> kinds{};
	for (uBYTE kind : { lkReal, lkDate, lkUndefined, lkBoolean, lkInteger, lkLongInteger, lkTime, lkInt64 })
		kinds[kind] = kPlainCell | kSmallCell;
	kinds[lkUnicodeText] = kSmallCell;
	return kinds;
}();

[[gnu::always_inline]] inline bool IsKindIn(uint8_t inWhat, uBYTE inKind)
{
	return (kCallCellKinds[inKind] & inWhat) != 0;
}

// Moves a cell into one that owns nothing, of mode 0; the cell moved from is left undefined.
[[gnu::always_inline]] inline void MoveCallCell(LanguageValue& outCell, LanguageValue& ioCell)
{
	if (IsKindIn(kSmallCell, ioCell.fKind)) [[likely]] {
		MoveCellHead(outCell, ioCell);
	} else {
		std::memcpy(&outCell, &ioCell, sizeof(LanguageValue));
		outCell.fMode = 0;
	}
	ioCell.fKind = lkUndefined;
}

// What a call cell of a kind neither plain, a text nor a pointer holds let go, as a clear
// lets it go.
[[gnu::noinline]] void ReleaseCallCell(LanguageValue& ioCell)
{
	ClearLanguageValue(ioCell);
}

// Leaves a call cell undefined and of mode 0, what it held let go.
[[gnu::always_inline]] inline void ResetCallCell(LanguageValue& ioCell)
{
	const uBYTE kind = ioCell.fKind;
	if (!IsKindIn(kPlainCell, kind)) {
		if (kind == lkUnicodeText) {
			VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
		} else if (kind == lkPointer) {
			// A pointer argument ("->$v"): its reference (none: nil).
			if (ulmo::IRefCountable* pointer = GetCellReference(ioCell))
				pointer->Release();
		} else {
			ReleaseCallCell(ioCell);
		}
	}
	ioCell.fKind = lkUndefined;
	ioCell.fMode = 0;
}

// A pointer argument's reference given back to the reserve of the run's made pointer it is
// (where MakePointerTo noted it), the cell left undefined; false for any other pointer.
[[gnu::always_inline]] inline bool GiveBackMadePointer(CompiledRunScratch::KeptTargets* ioTargets, LanguageValue& ioCell)
{
	CompiledRunScratch::KeptTargets* const targets = ioTargets;
	if (!targets)
		return false;
	const ulmo::IRefCountable* const pointer = GetCellReference(ioCell);
	CompiledRunScratch::MadePointer& made = targets->fMadePointers[CellGet<uint8_t>(&ioCell, kMadePointerOffset) % CompiledRunScratch::kMadePointers];
	if (made.fPointer.Get() != pointer || !pointer)
		return false;
	++made.fReserve;
	ioCell.fKind = lkUndefined;
	ioCell.fMode = 0;
	return true;
}

// Calls inStep on cells 1 to inCount of a window, unrolled for the usual counts (a loop there
// costs more than the step). Tests, not a switch: calls of different counts in turn (a method
// calling another of another count) make a switch's jump miss its target each time.
template <class Step>
[[gnu::always_inline]] inline void ForEachArgument(LanguageValue* ioWindow, int32_t inCount, Step&& inStep)
{
	if (inCount >= 3) {
		inStep(ioWindow[1]);
		inStep(ioWindow[2]);
		inStep(ioWindow[3]);
		for (int32_t i = 4; i <= inCount; ++i)
			inStep(ioWindow[i]);
	} else if (inCount == 2) {
		inStep(ioWindow[1]);
		inStep(ioWindow[2]);
	} else if (inCount == 1) {
		inStep(ioWindow[1]);
	}
}

// Cells 1 to inCount of a window made the reals given for them (a call of the number roads),
// out of line: the other calls' road keeps its registers.
[[gnu::noinline]] void SetRealArguments(LanguageValue* ioWindow, int32_t inCount, const double* inReals)
{
	auto set = [ioWindow, inReals](int32_t i) __attribute__((always_inline)) {
		LanguageValue& cell = ioWindow[i];
		if (cell.fKind != lkUndefined)
			DropCell(cell);
		cell.fKind = lkReal;
		cell.fMode = 0;
		CellSet<double>(&cell, kValueOffset, inReals[i - 1]);
	};
	if (inCount >= 3) {
		set(1);
		set(2);
		set(3);
		for (int32_t i = 4; i <= inCount; ++i)
			set(i);
	} else if (inCount == 2) {
		set(1);
		set(2);
	} else if (inCount == 1) {
		set(1);
	}
}

} // namespace

// What ExecuteMethodTokens sets up for a run whose state holds its code, parameters and
// locals, called from a made caller (inFrom, in inCallerFrame, from the line inCallerTokens):
// the frame, the state's frame fields from the caller's, the stack entry and the running
// frame; what it swaps out is kept in ioMade for the call's return.
calcblock& MakeCalledFrame(DirectFrame& ioMade, MethodExecState& ioState, const MethodExecState& inFrom, calcblock& inCallerFrame, MemHandle inCallerTokens, VDBLanguageContext_interpreted& inInterpreted, const OutermostRun& inOuter, VCodeDescriptor* inDescriptor)
{
	const int16_t table = inFrom.fTableNumber < 0 ? int16_t(inFrom.fTableNumber == INT16_MIN ? INT16_MAX : -inFrom.fTableNumber) : inFrom.fTableNumber;
	calcblock& frame = ioMade.fFrame.emplace(&inInterpreted, inCallerFrame.GetHostData());
	ioMade.fHeldCode = VRefPtr<const VQzTokens>(ioState.fCode);
	frame.SetDefaultTable(inFrom.fTableContext, table);
	frame.SetCallerValue(inFrom.fCallerValue);
	frame.SetParameters(ioState.fParameterCount, ioState.fParameters);
	ioState.fFrame = &frame;
	ioState.fTableContext = inFrom.fTableContext;
	ioState.fTableNumber = table;
	ioState.fCallerValue = inFrom.fCallerValue;
	VDBLanguageContext* const effective = inOuter.fEffective;
	AStackEntry& entry = inOuter.fStack->PushEntry(); // filled before anything else pushes
	entry.fState = &ioState;
	entry.fSerial = NextExecutionStackSerial();
	entry.fLocals = ioState.fLocals;
	entry.fDescriptor = inDescriptor;
	entry.fFormObject = effective->GetOwnCurrentFormObject();
	// The line is the frame's current one while the method runs, as when the walk calls it.
	ioMade.fCallerTokens = inCallerFrame.SwapCurrentTokens(inCallerTokens);
	// The caller's frame is current and its process's context the task's: only the frame moves.
	ioMade.fPreviousFrame = effective->SwapOwnRunningFrame(&frame);
	return frame;
}

void CompiledRun::MaterializeChain()
{
	// The runs not made, outermost first, without recursion: a deep chain may be made near
	// the end of the task's stack (the outermost run, whose entry may be put off, ends it).
	// The usual chain is short: its runs are listed without allocating.
	constexpr size_t kListed = 16;
	CompiledRun* listed[kListed];
	size_t count = 0;
	CompiledRun* run = this;
	for (; run && !run->fMade && count < kListed; run = run->fCaller)
		listed[count++] = run;
	if (run && !run->fMade) {
		std::vector<CompiledRun*> chain(listed, listed + count);
		for (; run && !run->fMade; run = run->fCaller)
			chain.push_back(run);
		for (auto made = chain.rbegin(); made != chain.rend(); ++made)
			(*made)->MakeFrame();
		return;
	}
	while (count > 0)
		listed[--count]->MakeFrame();
}

void CompiledRun::MakeFrame()
{
	if (!fCaller) {
		MakeOutermostEntry();
		return;
	}
	// The caller is made: its line bound as a call's line is.
	CompiledRun& caller = *fCaller;
	if (caller.fBindPending)
		caller.BindCurrentLine();
	if (InWindow())
		MoveWindowIntoCells();
	MoveFrameLocalsIntoTable();
	calcblock& frame = MakeCalledFrame(fDirectFrame, fRun, caller.fRun, *caller.fFrame, caller.fRun.fTokens, fInterpreted, *fOuter, fDescriptor);
	fFrame = &frame;
	fStopFrame = &frame;
	fMade = true;
}

void CompiledRun::MoveWindowIntoCells()
{
	// The caller's cells own nothing between its calls; the window's registers are left as they
	// are (the caller lets them go without releasing once the call ends): a cell the run lent
	// before it was made still reads its value.
	MemHandle cells = fCaller->fScratch->fCallCells;
	auto* cell = reinterpret_cast<LanguageValue*>(*cells);
	for (int32_t i = 0; i <= int32_t(fRun.fParameterCount); ++i)
		std::memcpy(&cell[i], &fWindow[i], sizeof(LanguageValue));
	fRun.fParameters = reinterpret_cast<LanguageValue**>(cells);
	fParameterHandle = fRun.fParameters;
}

CompiledRunScratch* CompiledRun::PrepareCallee(const CompiledOperation& inOperation, const std::shared_ptr<const CompiledMethod>& inForm, const VQzTokens& inCode, std::unique_ptr<CompiledRunScratch>& outTaken)
{
	const CompiledMethod* callee = inForm.get();
	const std::shared_ptr<const CompiledMethod>& form = inForm;
	const int32_t lines = inCode.GetCount();
	if (!fScratch->fCallCells) {
		fScratch->fCallCells = NewMemHandle(kDirectCallCells * int32_t(sizeof(LanguageValue)));
		if (!fScratch->fCallCells)
			return nullptr;
		auto* cell = reinterpret_cast<LanguageValue*>(*fScratch->fCallCells);
		for (int32_t i = 0; i < kDirectCallCells; ++i) {
			cell[i].fKind = lkUndefined;
			cell[i].fMode = 0;
		}
	}
	// The callee's working state: the one kept from this run's last call of it, if any, which
	// stays there while the call runs (only this run takes it); else one of the method's.
	CompiledRunScratch::KeptCallee* kept = nullptr;
	if (fDepth < kMaxKeptDepth) {
		// The call's slot as last found, while it is still its callee's; else a search.
		std::vector<CompiledRunScratch::KeptCallee>& keptCallees = fScratch->fKeptCallees;
		uint8_t& at = fScratch->fSites[inOperation.fOperand.fIndex].fKeptAt;
		if (at != 0 && keptCallees[at - 1u].fMethod == callee && !keptCallees[at - 1u].fAlive.expired()) {
			kept = &keptCallees[at - 1u];
		} else {
			CompiledRunScratch::KeptCallee* gone = nullptr;
			for (CompiledRunScratch::KeptCallee& each : keptCallees) {
				if (each.fAlive.expired())
					gone = &each;
				else if (each.fMethod == callee)
					kept = &each;
			}
			if (!kept && gone) {
				kept = gone;
				kept->fScratch.reset();
				++fScratch->fArms; // no kept frame names the state let go
			} else if (!kept && keptCallees.size() < kMaxKeptCallees) {
				kept = &keptCallees.emplace_back();
			}
			if (kept && kept->fMethod != callee) {
				kept->fMethod = callee;
				kept->fAlive = form;
			}
			at = kept ? uint8_t(kept - keptCallees.data() + 1) : 0;
		}
	}
	std::unique_ptr<CompiledRunScratch>& owner = kept ? kept->fScratch : outTaken;
	if (!owner)
		owner = callee->TakeScratch();
	CompiledRunScratch* const scratch = owner.get();
	auto giveBack = [&] {
		if (outTaken)
			callee->GiveBackScratch(std::move(outTaken));
	};
	// The table is filled once: while the code's compiled form is the callee, its lines are
	// those the form was made from (replacing one drops the form, and the state is its form's).
	const int32_t tableSize = lines * int32_t(sizeof(MemHandle));
	if (scratch->fLineTableSize < tableSize) {
		DisposeMemHandle(scratch->fLineTable);
		scratch->fLineTableSize = 0;
		scratch->fLineTable = NewMemHandle(tableSize);
		if (!scratch->fLineTable) {
			giveBack();
			return nullptr;
		}
		scratch->fLineTableSize = tableSize;
		std::memcpy(*scratch->fLineTable, inCode.GetBuffers(), size_t(tableSize));
	}
	if (!scratch->fLocals) {
		scratch->fLocals = new (std::nothrow) VQzVariables(true);
		if (!scratch->fLocals) {
			giveBack();
			return nullptr;
		}
	}
	return scratch;
}

const VQzTokens* CompiledRun::ReadSiteCode(CompiledRunScratch::LastCode& ioLast, VQzDatabase* inDatabase, int32_t inMethodRef, uint64_t inEpoch, VRefPtr<const VQzTokens>& outHeld)
{
	const VQzTokens* code = ioLast.fCode;
	const bool same = code && inDatabase && ioLast.fDatabase == inDatabase && ioLast.fMethodRef == inMethodRef;
	if (same && inDatabase->IsMethodCodeCurrent(inMethodRef, code)) {
		ioLast.fEpoch = inEpoch;
		return code;
	}
	// Reading code may drop what the database held for the runs not made above (a cache entry
	// another thread changed): they hold their own once made.
	EnsureBound();
	Materialize();
	sWORD error = 0;
	outHeld = VRefPtr<const VQzTokens>(inDatabase ? inDatabase->RetainMethodCode(inMethodRef, &error) : nullptr, false);
	code = outHeld.Get();
	ioLast.fCode = code;
	ioLast.fDatabase = inDatabase;
	ioLast.fMethodRef = inMethodRef;
	ioLast.fEpoch = 0;
	// The epoch read before the code: one moved since is not trusted.
	if (code && inDatabase->IsMethodCodeCurrent(inMethodRef, code))
		ioLast.fEpoch = inEpoch;
	return code;
}

void CompiledRun::ReadOuterForDirectCalls(OutermostRun& ioOuter)
{
	if (!ioOuter.fEffective)
		ioOuter.fEffective = fInterpreted.GetEffectiveContext();
	if (!ioOuter.fTaskErrors)
		ioOuter.fTaskErrors = VErrorTaskContext::GetCurrent()->GetContext();
	// A component's context shares the host's stack: the outermost run keeps it alive.
	ioOuter.fHeldStack = VRefPtr<AStack>(fInterpreted.GetExecutionStack());
	ioOuter.fStack = ioOuter.fHeldStack.Get();
}

void CompiledRun::EndMadeDirectCall(CompiledRun& ioRun, VRefPtr<const VQzTokens>& ioHeld)
{
	OutermostRun& outer = *fOuter;
	VDBLanguageContext* const effective = outer.fEffective;
	MethodExecState& state = ioRun.fRun;
	// The code is held until the call ends: the callee may have replaced it.
	if (!ioHeld)
		ioHeld = std::move(ioRun.fDirectFrame.fHeldCode);
	ioRun.fDirectFrame.fHeldCode = nullptr;
	// What the call made goes, in the order the general chain unwinds.
	effective->SwapOwnRunningFrame(ioRun.fDirectFrame.fPreviousFrame);
	outer.fStack->Pop();
	if (effective->HasOwnDeferredErrors()) {
		fInterpreted.FlushDeferredErrors();
		ForgetReadings();
	}
	fFrame->SwapCurrentTokens(ioRun.fDirectFrame.fCallerTokens);
	state.fFrame = nullptr;
	state.fTokens = nullptr;
	state.fReadOffset = 0;
	state.fCurrentToken = nullptr;
	state.fDecodedLine = nullptr;
	state.fMadeCalls = nullptr;
	state.fMadeCallCount = 0;
}

namespace {

// Whether a call between the two is tried on pure frames first: either side pure and not
// refused them for good. A refused side's calls take the kept frame's quick road.
bool PureFramesTried(const CompiledMethod& inCaller, const CompiledMethod& inCallee)
{
	return (inCaller.fPure && !inCaller.fPureRefused) || (inCallee.fPure && !inCallee.fPureRefused);
}

} // namespace

bool CompiledRun::PureFramesTake(const CompiledOperation& inOperation, const double* inReals) const
{
	// A pure caller notes its sites at each try; pure frames take reals only.
	if (fMethod.fPure || inReals)
		return true;
	for (int32_t i = 0; i < int32_t(inOperation.fOperator); ++i)
		if (fRegisters[size_t(inOperation.fTarget + i)].fKind != lkReal)
			return false;
	return true;
}

bool CompiledRun::TryPureCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee, VCodeDescriptor* inDescriptor, int32_t inMethodRef, const double* inReals, int16_t& outCode, bool& outStackShort)
{
	if (fMethod.fPure)
		NotePureCallSite(inOperation, inTarget, inCode, inCallee);
	// Pure frames take reals only: arguments of another kind go the usual way at once.
	auto realArguments = [&] {
		for (int32_t i = 0; i < int32_t(inOperation.fOperator); ++i)
			if (fRegisters[size_t(inOperation.fTarget + i)].fKind != lkReal)
				return false;
		return true;
	};
	return inCallee.fPure && !fOuter->fPureOff && (inReals || realArguments()) && RunPure(inCall, inOperation, inCallee, inCode, inDescriptor, inMethodRef, inReals, outCode, outStackShort);
}

int16_t CompiledRun::CheckErrorsAfterDirectCall()
{
	EnsureBound();
	Materialize();
	const int16_t code = fContext->CheckErrorsAfterCommand(false); // may run the error method
	ForgetReadings();
	return code;
}

CompiledRunScratch* CompiledRun::ArmDirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, const double* inReals, int16_t& outCode, std::unique_ptr<CompiledRunScratch>& outTaken, CompiledRun*& outRun, const CompiledMethod*& outCallee, bool inPureTried, bool& outPureOff, bool& outRan)
{
	const std::shared_ptr<const CompiledMethod>& form = CompiledFormOf(inCode);
	const CompiledMethod* callee = form.get();
	const int32_t lines = inCode.GetCount();
	if (!callee || lines < 1)
		return nullptr;
	outCallee = callee;
	// Checked with the callee's working state below, where its verdict is kept; a pure callee
	// (which reads no such variable) is checked in full before its frames run.
	const bool scopes = (callee->fScopesUsed & ((1u << kProcessScope) | (1u << kInterprocessScope))) != 0;
	if (scopes && callee->fPure && !ScopesBindHere(*callee, fContext, &fInterpreted)) [[unlikely]]
		return nullptr;
	OutermostRun& outer = *fOuter;
	// Read at the outermost run's first direct call, together: the stack last.
	if (!outer.fStack) [[unlikely]]
		ReadOuterForDirectCalls(outer);
	if (!inPureTried && PureFramesTried(fMethod, *callee)) [[unlikely]] {
		bool stackShort = false;
		if (TryPureCall(inCall, inOperation, inTarget, inCode, *callee, inDescriptor, inMethodRef, inReals, outCode, stackShort)) {
			outRan = true;
			return nullptr;
		}
		if (stackShort) {
			outer.fPureOff = true;
			outPureOff = true;
		}
	}
	// The callee's working state, with its cells, line table and locals: the one kept from
	// this run's last call of it when it is still there, else the slow way.
	CompiledRunScratch* scratch = nullptr;
	const uint8_t at = fScratch->fSites[inOperation.fOperand.fIndex].fKeptAt;
	if (at != 0 && fDepth < kMaxKeptDepth && fScratch->fCallCells) {
		CompiledRunScratch::KeptCallee& kept = fScratch->fKeptCallees[at - 1u];
		if (kept.fMethod == callee && kept.fScratch && !kept.fAlive.expired() && kept.fScratch->fLineTableSize >= lines * int32_t(sizeof(MemHandle)) && kept.fScratch->fLocals)
			scratch = kept.fScratch.get();
	}
	if (!scratch) {
		scratch = PrepareCallee(inOperation, form, inCode, outTaken);
		if (!scratch)
			return nullptr;
	}
	if (scopes && !ScopesBindHereKept(*callee, *scratch, fContext, &fInterpreted)) {
		if (outTaken)
			callee->GiveBackScratch(std::move(outTaken));
		return nullptr;
	}
	// The state is the working state's, left as a new one by its last run; its frame, table
	// and caller value are set when the run is made.
	MethodExecState& state = scratch->fState;
	state.fLines = scratch->fLineTable;
	state.fLineCount = lines;
	state.fMethodReference = inMethodRef;
	state.fCode = &inCode;
	state.fContext = &fInterpreted;
	state.fParameters = reinterpret_cast<LanguageValue**>(fScratch->fCallCells);
	state.fParameterCount = int16_t(inOperation.fOperator);
	state.fLocals = scratch->fLocals;
	state.fInterpreted = &fInterpreted;
	scratch->fArmedBy = nullptr;
	CompiledRun* run = scratch->fDirectRun;
	if (!run || !run->Rearm(fInterpreted, *this, inDescriptor)) {
		delete run;
		scratch->fDirectRun = nullptr;
		run = new CompiledRun(state, *callee, fInterpreted, *scratch, this, inDescriptor);
		scratch->fDirectRun = run;
	}
	outRun = run;
	return scratch;
}

// A direct call's parts inline in its roads, which read the run's state.
struct CompiledRun::DirectCallSteps {
	// Whether the callee's state stands as the kept frame's arm left it: armed from its site, or
	// from another site of inRun calling the same code the same way under the same arm.
	[[gnu::always_inline]] static bool IsArmedFor(const CompiledRun& inRun, const CompiledRunScratch::KeptFrame& inKept)
	{
		const void* const armed = inKept.fScratch->fArmedBy;
		if (armed == &inKept) [[likely]]
			return true;
		if (!armed)
			return false;
		// A site of the run's own (the frame armed last is one of its sites' or of another run's).
		const std::vector<CompiledRunScratch::CallSite>& sites = inRun.fScratch->fSites;
		if (sites.empty())
			return false;
		const uintptr_t at = reinterpret_cast<uintptr_t>(armed) - reinterpret_cast<uintptr_t>(&sites.data()->fKept);
		if (at >= sites.size() * sizeof(CompiledRunScratch::CallSite) || at % sizeof(CompiledRunScratch::CallSite) != 0)
			return false;
		const CompiledRunScratch::KeptFrame& other = sites[at / sizeof(CompiledRunScratch::CallSite)].fKept;
		return other.fScratch == inKept.fScratch && other.fArm == inKept.fArm && other.fEpoch == inKept.fEpoch && other.fCode == inKept.fCode && other.fDescriptor == inKept.fDescriptor && other.fCallee == inKept.fCallee && other.fCount == inKept.fCount;
	}

	// The call in the callee's armed working state: the arguments moved in, the run, $0 moved
	// out; the site's kept frame ioKept armed again under inArm (0: not) when the call ends
	// cleanly. inKept: the run is the kept frame's, set again here. ioTaken: a state taken from
	// the method, given back; ioHeld: the code held until the call ends (null: none yet).
	// EndCalleeLocals on its usual road: a callee not made that kept its locals in frame
	// records throughout, each record holding nothing, a number or a text, is left as new and
	// unbound here; the first record of another kind hands the rest (and the table) to
	// EndCalleeLocals, which skips the slots already unbound. Out of line, with few registers
	// to save: inline, the call's own frame grows for callees of no local too.
	[[gnu::noinline]] static void EndLocals(CompiledRun& ioRun, CompiledRun& ioCallee, CompiledRunScratch& ioScratch, bool inMade)
	{
		if (inMade || ioScratch.fLocalsInTable) [[unlikely]] {
			ioRun.EndCalleeLocals(ioCallee, ioScratch, inMade);
			return;
		}
		VQzVariable** const cells = ioCallee.fSlotCells;
		const std::unique_ptr<VQzVariable>* const record0 = ioScratch.fFrameLocals.data();
		const size_t recordCount = ioScratch.fFrameLocals.size();
		for (const uint16_t slot : ioCallee.fMethod.fLocalSlots) {
			VQzVariable* const bound = cells[slot];
			if (!bound)
				continue;
			if (slot >= recordCount || record0[slot].get() != bound) [[unlikely]]
				goto rest; // a variable of the table
			VariableRecord& record = bound->GetRecord();
			LanguageValue& cell = record.fCell;
			if (!IsPlainKind(cell.fKind)) {
				if (cell.fKind != lkUnicodeText) [[unlikely]]
					goto rest;
				if (!ioRun.KeepLentReference(cell))
					ioRun.fOuter->fTextSpares.KeepOrRelease(CellBytes(cell) + kInlineStringOffset);
			}
			cells[slot] = nullptr;
			record.fCounter = 1;
			record.fFlags = 0;
			cell.fKind = lkUndefined;
			cell.fMode = 0;
		}
		return;
	rest:
		ioRun.EndCalleeLocals(ioCallee, ioScratch, inMade);
	}

	[[gnu::always_inline]] static bool RunArmedCall(CompiledRun& ioRun, const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, CompiledRunScratch::KeptFrame& ioKept, CompiledRunScratch& ioScratch, const CompiledMethod& inCallee, uint64_t inArm, bool inKept, std::unique_ptr<CompiledRunScratch>* ioTaken, VRefPtr<const VQzTokens>* ioHeld)
	{
		CompiledRunScratch::KeptFrame& keptFrame = ioKept;
		CompiledRunScratch* const scratch = &ioScratch;
		const CompiledMethod* const callee = &inCallee;
		uint64_t arm = inArm;
		OutermostRun& outer = *ioRun.fOuter;
		CompiledRun* const run = scratch->fDirectRun;
		// A site whose arguments the pure frames refuse (a text given to a pure callee) keeps its
		// frame for the quick road: its next calls try no pure frame first.
		if ((arm & CompiledRunScratch::kPureArm) && !ioRun.PureFramesTake(inOperation, inReals))
			arm &= ~CompiledRunScratch::kPureArm;
		if (inKept) {
			scratch->fArmedBy = nullptr; // in use
			run->RearmKept(ioRun);
		}
		VRefPtr<const VQzTokens> madeHeld;
		VRefPtr<const VQzTokens>& held = ioHeld ? *ioHeld : madeHeld;
		auto giveBack = [&] {
			if (ioTaken && *ioTaken)
				callee->GiveBackScratch(std::move(*ioTaken));
		};
		MethodExecState& state = scratch->fState;
		// The callee reads its parameters where they were evaluated: $0 in the register before the
		// arguments' (the compiler keeps it free), the arguments in theirs (the caller's registers
		// are not resized while it waits on the call).
		LanguageValue* const window = ioRun.fRegisters.data() + inOperation.fTarget - 1;
		const int32_t count = inOperation.fOperator;
		ResetCallCell(window[0]);
		if (inReals) {
			SetRealArguments(window, count, inReals);
		} else {
			ForEachArgument(window, count, [](LanguageValue& ioCell) { ioCell.fMode = 0; });
		}
		run->fWindow = window;
		state.fParameters = reinterpret_cast<LanguageValue**>(&run->fWindow);
		run->fParameterHandle = state.fParameters;
		LanguageValue& result = *reinterpret_cast<LanguageValue*>(reinterpret_cast<uBYTE*>(ioRun.fCallResults) + inCall.fResultBytes);
		if (result.fKind != lkUndefined)
			ClearLanguageValue(result);
		VDBLanguageContext* const effective = outer.fEffective;
		// The caller's line loop only goes on with no error: the callee starts from none, as
		// ExecuteMethodLines starts.
		effective->SetOwnErrorCode(0);
		run->Run();
		// Flushed in the callee's frame, as the general chain flushes them.
		if (effective->HasOwnDeferredErrors())
			run->Materialize();
		const bool wasMade = run->IsMade();
		// A run the walk finished may have set it since.
		ioRun.fReadings = run->fHandedOver ? 0 : run->fReadings;
		ioRun.fPrecision = run->fPrecision;
		run->Finish();
		outCode = effective->PeekOwnErrorCode();
		if (wasMade)
			ioRun.EndMadeDirectCall(*run, held);
		// The run's locals left empty for the next call; a run not made that binds no local did not
		// touch them.
		if (wasMade || callee->UsesScope(kLocalScope))
			EndLocals(ioRun, *run, *scratch, wasMade);
		// Only the walk writes the state's result: a run not made left it as it was.
		if (wasMade)
			ResetCallCell(state.fResult);
		state.fLine = 0;
		// With no error the task's errors to report, the check would change nothing.
		if (outCode == 0 && !(outer.fErrorsHere && outer.fTaskErrors->IsEmpty() && ioRun.fErrorState->PeekOwnErrorCode() == 0)) [[unlikely]]
			outCode = ioRun.CheckErrorsAfterDirectCall();
		// $0 goes to the caller as it is; the other parameters are left undefined for the next call.
		// An argument loaded from a text constant that still holds its buffer gives its reference
		// back to the constant's reserve, for the next call's load.
		// A pointer argument made by this run gives its reference back to the pointer's reserve.
		// A text argument's own small buffer (one made for the call, as a join's) stays with the
		// outermost run for the next text results, as a line's call results do.
		CompiledRunScratch::KeptTargets* const targets = ioRun.fScratch->fKeptTargets.get(); // the resets make none
		KernelTextSpares& spares = outer.fTextSpares;
		auto resetArgument = [&ioRun, targets, &spares](LanguageValue& ioCell) __attribute__((always_inline)) {
			const uBYTE kind = ioCell.fKind;
			if (kind == lkUnicodeText) {
				if (!ioRun.KeepLentReference(ioCell)) {
					spares.KeepOrRelease(CellBytes(ioCell) + kInlineStringOffset);
					ioCell.fKind = lkUndefined;
					ioCell.fMode = 0;
				}
			} else if (kind != lkPointer || !GiveBackMadePointer(targets, ioCell)) {
				ResetCallCell(ioCell);
			}
		};
		if (run->InWindow()) [[likely]] {
			MoveCallCell(result, window[0]);
			ForEachArgument(window, count, resetArgument);
		} else {
			// Made: the cells took the window's values, which the registers only name now.
			// Read again: the walk may have resized them (only this run disposes of them). Out
			// of line: the usual road keeps its registers.
			[&]() __attribute__((noinline)) {
				MemHandle cells = ioRun.fScratch->fCallCells;
				auto* cell = reinterpret_cast<LanguageValue*>(*cells);
				MoveCallCell(result, cell[0]);
				cell[0].fMode = 0;
				for (int32_t i = 1; i <= count; ++i)
					resetArgument(cell[i]);
				for (int32_t i = 0; i <= count; ++i) {
					window[i].fKind = lkUndefined;
					window[i].fMode = 0;
				}
				// Only the walk resizes them.
				if (GetMemHandleSize(cells) != kDirectCallCells * int32_t(sizeof(LanguageValue))) {
					DisposeMemHandle(cells);
					ioRun.fScratch->fCallCells = nullptr;
					++ioRun.fScratch->fArms; // the kept frames' states name them
				}
			}();
		}
		state.fParameters = reinterpret_cast<LanguageValue**>(ioRun.fScratch->fCallCells);
		// A run made, or an error, leaves the frame to be found and armed again.
		if (arm != 0 && outCode == 0 && !wasMade && scratch->fLocals) [[likely]] {
			keptFrame.fArm = arm;
			scratch->fArmedBy = &keptFrame;
		} else {
			keptFrame.fArm = 0;
		}
		// Last: a scratch given back past the ones its method keeps is deleted, with its run and
		// state.
		giveBack();
		return true;
	}

	// A call on the frame its site kept, armed and found to hold: only the scopes it binds are
	// checked again.
	[[gnu::always_inline]] static bool RunKeptFrame(CompiledRun& ioRun, const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, CompiledRunScratch::KeptFrame& ioKept)
	{
		CompiledRunScratch& scratch = *ioKept.fScratch;
		const CompiledMethod& callee = *ioKept.fCallee;
		OutermostRun& outer = *ioRun.fOuter;
		if (!outer.fStack) [[unlikely]]
			ioRun.ReadOuterForDirectCalls(outer);
		if (ioKept.fScopes && !ScopesBindHereKept(callee, scratch, ioRun.fContext, &ioRun.fInterpreted)) [[unlikely]]
			return false;
		return RunArmedCall(ioRun, inCall, inOperation, outCode, inReals, ioKept, scratch, callee, ioKept.fArm, true, nullptr, nullptr);
	}
};

bool CompiledRun::DirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals)
{
	CompiledRunScratch::CallSite& site = fScratch->fSites[inOperation.fOperand.fIndex];
	CompiledRunScratch::KeptFrame& keptFrame = site.fKept;
	// Read before the target and the code are: a change made since moves it on.
	const uint64_t epoch = GetCodeSourcesEpoch();
	// The task's stack is measured once per outermost run: a run stays on its task's stack.
	// A local's address is where the stack stands (the frame's would tie up a register); the
	// address sanitizer may keep locals on a stack of its own.
#if QZ_ADDRESS_SANITIZER
	const char* stackTop = static_cast<const char*>(__builtin_frame_address(0));
#else
	char here = 0;
	const char* stackTop = &here;
#endif
	OutermostRun& outer = *fOuter;
	if (!outer.fStackBottom) [[unlikely]]
		outer.fStackBottom = stackTop - VTask::GetCurrentFreeStackSize();
	// The frame the site's last clean call left, as it stands, while nothing it was armed under
	// moved: its target, code and working state hold under the same epoch, only the free stack
	// is asked again.
	if (keptFrame.fArm == fScratch->fArms && keptFrame.fEpoch == epoch && keptFrame.fTargetFixed && DirectCallSteps::IsArmedFor(*this, keptFrame) && stackTop - outer.fStackBottom >= kMinimumStackForMethod) [[likely]] {
		return DirectCallSteps::RunKeptFrame(*this, inCall, inOperation, outCode, inReals, keptFrame);
	}
	// The pure frame the site's last call ran alone, as it stands: straight onto the frames, with
	// the checks DirectCallOtherwise, RunKeptPureFrame and TryPureCall would make on the way (the
	// frames refuse arguments that are no reals themselves).
	const bool pureKept = keptFrame.fArm == (fScratch->fArms | CompiledRunScratch::kPureArm) && !keptFrame.fScratch && keptFrame.fEpoch == epoch && keptFrame.fTargetFixed && !keptFrame.fScopes && stackTop - outer.fStackBottom >= kMinimumStackForMethod;
	if (pureKept) {
		VCodeDescriptor* const descriptor = site.fTarget.fDescriptor.Get();
		const CompiledMethod& callee = *keptFrame.fCallee;
		if (site.fLast.fEpoch == epoch && site.fLast.fCode == keptFrame.fCode && descriptor == keptFrame.fDescriptor && keptFrame.fCode && outer.fStack && !fMethod.fPure && callee.fPure && !outer.fPureOff) [[likely]] {
			bool stackShort = false;
			if (RunPure(inCall, inOperation, callee, *keptFrame.fCode, descriptor, descriptor->GetCodeResourceID(), inReals, outCode, stackShort))
				return true;
		} else if (RunKeptPureFrame(inCall, inOperation, outCode, inReals, keptFrame)) {
			return true;
		}
	}
	// A frame whose pure side is tried first, given arguments its pure frames refuse, is taken
	// there as above (once: the call keeps it without its pure side).
	return DirectCallOtherwise(inCall, inOperation, outCode, inReals, epoch, stackTop, pureKept);
}

bool CompiledRun::RunKeptPureFrame(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, const CompiledRunScratch::KeptFrame& inKept)
{
	// The code the site last read, still answered under the kept frame's epoch (the target's
	// verdict holds under it).
	CompiledRunScratch::CallSite& site = fScratch->fSites[inOperation.fOperand.fIndex];
	VCodeDescriptor* const descriptor = site.fTarget.fDescriptor.Get();
	if (site.fLast.fEpoch != inKept.fEpoch || site.fLast.fCode != inKept.fCode || descriptor != inKept.fDescriptor || !inKept.fCode) [[unlikely]]
		return false;
	if (!fOuter->fStack) [[unlikely]]
		ReadOuterForDirectCalls(*fOuter);
	// A stack too short for the frames: the usual way finds it again and turns them off.
	bool stackShort = false;
	return TryPureCall(inCall, inOperation, site.fTarget, *inKept.fCode, *inKept.fCallee, descriptor, descriptor->GetCodeResourceID(), inReals, outCode, stackShort);
}

bool CompiledRun::DirectCallOtherwise(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, uint64_t inEpoch, const char* inStackTop, bool inPureKeptTried)
{
	CompiledRunScratch::CallSite& site = fScratch->fSites[inOperation.fOperand.fIndex];
	CompiledRunScratch::KeptFrame& keptFrame = site.fKept;
	const uint64_t epoch = inEpoch;
	OutermostRun& outer = *fOuter;
	if (!inPureKeptTried && keptFrame.fArm == (fScratch->fArms | CompiledRunScratch::kPureArm) && !keptFrame.fScratch && keptFrame.fEpoch == epoch && keptFrame.fTargetFixed && !keptFrame.fScopes
		&& inStackTop - outer.fStackBottom >= kMinimumStackForMethod && RunKeptPureFrame(inCall, inOperation, outCode, inReals, keptFrame))
		return true;
	// A frame whose pure side is tried first is taken as DirectCall takes a kept frame when the
	// arguments are of kinds pure frames refuse at once (a text given to a pure callee); the
	// call keeps it without its pure side.
	if (keptFrame.fArm == (fScratch->fArms | CompiledRunScratch::kPureArm) && keptFrame.fScratch && keptFrame.fEpoch == epoch && keptFrame.fTargetFixed && DirectCallSteps::IsArmedFor(*this, keptFrame) && inStackTop - outer.fStackBottom >= kMinimumStackForMethod && !PureFramesTake(inOperation, inReals)) {
		return DirectCallSteps::RunKeptFrame(*this, inCall, inOperation, outCode, inReals, keptFrame);
	}
	bool kept = keptFrame.fArm == fScratch->fArms && keptFrame.fEpoch == epoch && DirectCallSteps::IsArmedFor(*this, keptFrame);
	VRefPtr<const VQzTokens> held;
	std::unique_ptr<CompiledRunScratch> taken;
	CompiledRunScratch* scratch = nullptr;
	const CompiledMethod* callee = nullptr;
	CompiledRun* run = nullptr;
	uint64_t arm = 0; // the kept frame's arm once the call ends cleanly (0: not kept)
	struct PureBackOn {
		OutermostRun* fOuter = nullptr;
		~PureBackOn()
		{
			if (fOuter)
				fOuter->fPureOff = false;
		}
	} pureBackOn;
	{
		// A site whose last call a pure frame ran alone keeps its target's verdict as a kept
		// state's frame does: under the same epoch only the free stack is asked again.
		const bool targetHolds = keptFrame.fArm == (fScratch->fArms | CompiledRunScratch::kPureArm) && !keptFrame.fScratch && keptFrame.fEpoch == epoch && keptFrame.fTargetFixed && inStackTop - outer.fStackBottom >= kMinimumStackForMethod;
		VDBLanguageContext_interpreted::DirectCallTarget& target = site.fTarget;
		if (!targetHolds && !fInterpreted.FindDirectCallTarget(inCall.fName, target, inStackTop - outer.fStackBottom))
			return false;
		// The code as ExecuteMethod reads it, each call: an edit between calls runs on the next.
		VCodeDescriptor* descriptor = target.fDescriptor.Get();
		VQzDatabase* database = descriptor->GetDatabase();
		const int32_t methodRef = descriptor->GetCodeResourceID();
		// The code the call site ran last while the database still answers it (and holds it),
		// else a reference of the call's own. Under the epoch it was answered current, it still is.
		CompiledRunScratch::LastCode& last = site.fLast;
		const VQzTokens* code = last.fCode;
		if (last.fEpoch != epoch || last.fDatabase != database || last.fMethodRef != methodRef || !code) [[unlikely]] {
			// Code read again: the kept frame (of the code as last read) is armed again from it.
			keptFrame.fArm = 0;
			code = ReadSiteCode(last, database, methodRef, epoch, held);
			if (!code)
				return false;
		}
		// Either side pure: its frames are tried first at each call, as ArmDirectCall tries them.
		kept = kept && keptFrame.fCode == code && keptFrame.fDescriptor == descriptor;
		bool pureTried = false;
		if (!kept && keptFrame.fArm == (fScratch->fArms | CompiledRunScratch::kPureArm) && keptFrame.fEpoch == epoch && keptFrame.fCode == code && keptFrame.fDescriptor == descriptor) [[unlikely]] {
			const CompiledMethod& pure = *keptFrame.fCallee;
			if (keptFrame.fScopes && pure.fPure && !ScopesBindHere(pure, fContext, &fInterpreted))
				return false;
			if (!outer.fStack) [[unlikely]]
				ReadOuterForDirectCalls(outer);
			bool stackShort = false;
			if (TryPureCall(inCall, inOperation, target, *code, pure, descriptor, methodRef, inReals, outCode, stackShort))
				return true;
			if (stackShort) {
				outer.fPureOff = true;
				pureBackOn.fOuter = &outer;
			}
			pureTried = true;
			kept = keptFrame.fScratch && DirectCallSteps::IsArmedFor(*this, keptFrame);
		}
		if (!kept) {
			keptFrame.fArm = 0;
			bool pureOff = false;
			bool ran = false;
			scratch = ArmDirectCall(inCall, inOperation, target, *code, descriptor, methodRef, inReals, outCode, taken, run, callee, pureTried, pureOff, ran);
			if (pureOff)
				pureBackOn.fOuter = &outer;
			// Kept for the next call: a state of this run's own (when this one ends cleanly) or the
			// pure callee alone, while the database holds the code.
			const bool keep = last.fEpoch == epoch && !held;
			const VMethodInfo_resource* method = target.fMethod.Get();
			const bool fixed = method->GetOwnerGroup() == 0 && !fInterpreted.IsPreemptive();
			if (!scratch) {
				if (ran && keep)
					keptFrame = { fScratch->fArms | CompiledRunScratch::kPureArm, epoch, code, descriptor, nullptr, callee, (callee->fScopesUsed & ((1u << kProcessScope) | (1u << kInterprocessScope))) != 0, fixed, uint16_t(inOperation.fOperator) };
				return ran; // a pure frame ran it, or the general way runs it
			}
			// Set now, armed when the call ends cleanly.
			if (!taken && keep) {
				const bool pure = PureFramesTried(fMethod, *callee);
				arm = pure ? fScratch->fArms | CompiledRunScratch::kPureArm : fScratch->fArms;
				keptFrame = { 0, epoch, code, descriptor, scratch, callee, (callee->fScopesUsed & ((1u << kProcessScope) | (1u << kInterprocessScope))) != 0, fixed, uint16_t(inOperation.fOperator) };
			}
		}
	}
	if (kept) {
		scratch = keptFrame.fScratch;
		callee = keptFrame.fCallee;
		if (!outer.fStack) [[unlikely]]
			ReadOuterForDirectCalls(outer);
		if (keptFrame.fScopes && !ScopesBindHereKept(*callee, *scratch, fContext, &fInterpreted)) [[unlikely]]
			return false;
		arm = keptFrame.fArm;
		// Pure frames refused since the frame was kept: the next call takes the quick road.
		if ((arm & CompiledRunScratch::kPureArm) && !PureFramesTried(fMethod, *callee))
			arm &= ~CompiledRunScratch::kPureArm;
	}
	return DirectCallSteps::RunArmedCall(*this, inCall, inOperation, outCode, inReals, keptFrame, *scratch, *callee, arm, kept, &taken, &held);
}

} // namespace compiled
