#include "language/interpreter/compiled/CompiledRun.h"
#include "resources/CodeSourcesEpoch.h"

namespace compiled {

// --- Pure frames
//
// Direct calls of pure methods (CompiledMethod::fPure) run on small frames of their own: the
// parameters as reals, the current line, and the callee's code, descriptor and form as the
// usual way last found them for the call. Such a method changes nothing but its parameters,
// so a run on pure frames that meets what it does not take (a callee that is not pure, a
// value that is not a real, a callee the usual way has not found yet or that changed, too
// little stack, an abort) gives up, and the outermost call is made again the usual way,
// which does everything the frames would have done. Yields are taken as the usual way takes
// them; when something else may look at the process, the frames are made as the usual way
// makes a chain of direct calls (MaterializeChain): a frame, state, stack entry and
// parameter cells each, kept until the call returns.
//
// After a yield, giving up would run again what already ran on code that may have changed
// since (the walk finishes its frames on their own code). So from then on a frame that meets
// what it does not take is made and handed over to the walk at its line, with the line's calls
// made so far (HandOver): the walk finishes the frame's own code. A walked frame's result that
// is a real, with no error, goes back to its caller's frame; any other result or an error goes
// up the same way, each caller handed over in turn with it as its call's result. The same holds
// for what ends a frame early after a yield: a stop or abort seen after a line is raised in the
// frame made there, as the walk raises it, and the walk goes on from the next line when the error
// method clears it; a call with too little stack under it is made by its caller's walk, which
// meets the stack's end as the walk does; errors put off by what ran at a yield are flushed when
// the frame ends, in the frame made for it, and reported after its call as after a walked one.

// What a pure frame makes once something looks at it.
struct PureMade {
	MethodExecState fState;
	DirectFrame fDirect; // its frame, held code, and what it swapped out
	MemHandle fCells = nullptr; // its parameter cells
	MemHandle fLines = nullptr; // its line table
	VQzVariables* fLocals = nullptr; // empty: the method has none
	calcblock* fCallerFrame = nullptr;
	VRefPtr<VCodeDescriptor> fHeldDescriptor;

	~PureMade()
	{
		DisposeMemHandle(fCells);
		DisposeMemHandle(fLines);
		if (fLocals)
			fLocals->Release();
	}
};

struct PureFrame {
	const CompiledMethod* fMethod = nullptr;
	const VQzTokens* fCode = nullptr; // held by the database, or by fMade
	VCodeDescriptor* fDescriptor = nullptr;
	int32_t fMethodReference = 0;
	PureFrame* fCaller = nullptr; // null: called by the usual run
	int32_t fLine = 0;
	int32_t fCount = 0; // arguments
	uint32_t fDefined = 0; // bit n: $n holds a real
	const calcblock* fStopFrame = nullptr; // the nearest made frame's
	PureMade* fMade = nullptr; // owned, from Make to Unmake
	bool fWalked = false; // handed over: the walk finished its code, its result in fMade's cells
	double fCells[kDirectCallCells]; // $0 first
};

class PureRun {
public:
	PureRun(CompiledRun& ioCaller, double inPrecision)
		: fCaller(ioCaller)
		, fOuter(*ioCaller.fOuter)
		, fPacer(*ioCaller.fYieldPacer)
		, fErrorState(ioCaller.fErrorState)
		, fPrecision(inPrecision)
	{
		fCarried.fKind = lkUndefined;
		fCarried.fMode = 0;
	}

	// Runs the callee on a pure frame; false when the run gave up (fRefuse: for good).
	bool RunOutermost(const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inArguments, int32_t inCount, double& outResult)
	{
		PureFrame frame;
		frame.fMethod = &inCallee;
		frame.fCode = &inCode;
		frame.fDescriptor = inDescriptor;
		frame.fMethodReference = inMethodReference;
		frame.fStopFrame = fCaller.fStopFrame;
		return RunCall(frame, inArguments, inCount, outResult);
	}

	bool fRefuse = false;
	bool fStackShort = false; // the stack ran short: the calls under the usual way's go on so
	bool fYielded = false; // the precision may have changed
	// A call was made (by the walk) and its result, no real, or its error goes to its caller:
	// the result in fCarried, the error in the process's error code.
	bool fCarrying = false;
	LanguageValue fCarried; // its kind and mode set by the constructor
	// After a yield, a call the frames cannot make: its caller's walk makes it.
	bool fCallToWalk = false;

	~PureRun()
	{
		if (!IsPlainKind(fCarried.fKind))
			ClearLanguageValue(fCarried);
	}

private:
	// Inline: a call runs in the expression that makes it, one function a call.
	[[gnu::always_inline]] inline bool RunCall(PureFrame& ioFrame, const double* inArguments, int32_t inCount, double& outResult);
	[[gnu::always_inline]] inline bool RunLines(PureFrame& ioFrame);
	// A line's expression into a real, or its comparison into a boolean.
	bool Evaluate(PureFrame& ioFrame, const std::vector<PureOperation>& inSteps, double& outReal, bool& outBoolean);
	[[gnu::always_inline]] inline bool Call(PureFrame& ioCaller, const PureOperation& inStep, const double* inArguments, int32_t inCount, double& outResult);
	// What a call step does with its result (kept by its place too, for a hand-over).
	static void Then(const PureOperation& inStep, double inResult, double* ioRegisters, double* ioResults)
	{
		ioResults[inStep.fResult] = inResult;
		switch (inStep.fThen) {
			case PureOperation::Then::kKeep: ioResults[inStep.fResult] = inResult; return;
			case PureOperation::Then::kLoad: ioRegisters[inStep.fThenTarget] = inResult; return;
			case PureOperation::Then::kCombine: operators::CombineReals(ioRegisters[inStep.fThenTarget], inResult, inStep.fThenOperator, nullptr); return;
		}
	}
	bool Yield(PureFrame& ioFrame);
	// A stop or abort seen after line inLine, whose next line is inNext: before any yield it
	// gives up (false); after one the frame is made and walked from there (true, fWalked set).
	[[gnu::noinline, gnu::cold]] bool StopAfterLine(PureFrame& ioFrame, int32_t inLine, int32_t inNext);
	// A frame that ended with errors put off by what ran at a yield: ended as a walked frame.
	[[gnu::noinline, gnu::cold]] bool EndWithDeferredErrors(PureFrame& ioFrame, double& outResult);
	// The frame's parameters into its made cells, as it left them.
	void StoreCells(PureFrame& ioFrame);
	// Where a frame meets what it does not take at its line inLine, after inMade calls of the
	// line (their results in inResults): before any yield it gives up (false); after one it is
	// handed over to the walk (true, fWalked set).
	bool GiveUpAt(PureFrame& ioFrame, int32_t inLine, const double* inResults, int32_t inMade)
	{
		if (!fYielded)
			return false;
		ioFrame.fLine = inLine;
		HandOver(ioFrame, inResults, inMade, nullptr);
		return true;
	}
	// A call step that failed: a call the frames cannot make or whose result they cannot take
	// hands the frame over after a yield (true).
	bool HandOverAtCall(PureFrame& ioFrame, const PureOperation& inStep, const double* inResults);
	[[gnu::noinline, gnu::cold]] void HandOver(PureFrame& ioFrame, const double* inResults, int32_t inMade, LanguageValue* ioCallResult);
	// A walked frame's result into outResult (true) or carried to its caller (false), the
	// frame unmade.
	[[gnu::noinline, gnu::cold]] bool TakeWalkedResult(PureFrame& ioFrame, double& outResult);
	// What CheckStop looks at, inline: true to give up (the usual way then stops).
	bool StopDue(const PureFrame& inFrame) const
	{
		return fErrorState->PeekOwnAborting() || (inFrame.fStopFrame && inFrame.fStopFrame->IsStopRequested());
	}
	static void MakeChain(void* inRun) { static_cast<PureRun*>(inRun)->MakeChain(); }
	[[gnu::noinline, gnu::cold]] void MakeChain();
	void Make(PureFrame& ioFrame);
	[[gnu::noinline, gnu::cold]] void Unmake(PureFrame& ioFrame);

	// Between two yields, nothing runs in the process but the frames: a call site found to
	// hold once holds for the rest of the stretch (another thread's change of a method is
	// seen from the next stretch on). Stretches are numbered anew for each run and yield.
	static uint64_t NewStretch()
	{
		static uint64_t sStretches = 0; // main thread only
		return ++sStretches;
	}
	// Whether what the usual way found for the call still holds.
	bool CheckSite(const PureFrame& inCaller, uint16_t inIndex, PureCallSite& ioSite, ptrdiff_t inFreeStack);
	// Whether the site's code is still what the database holds for the method.
	[[gnu::always_inline]] bool IsSiteCodeCurrent(const VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite)
	{
		const uint64_t epoch = GetCodeSourcesEpoch();
		if (ioSite.fCurrentIn == epoch && ioSite.fCurrentCode == ioSite.fCode && ioSite.fCurrentDatabase == &inDatabase && ioSite.fCurrentReference == inMethodReference) [[likely]]
			return true;
		return AskSiteCodeCurrent(inDatabase, inMethodReference, ioSite, epoch);
	}
	// IsSiteCodeCurrent's question to the database, its answer kept under inEpoch (read before).
	[[gnu::noinline]] bool AskSiteCodeCurrent(const VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite, uint64_t inEpoch);
	// The site given the method's code as it is now, the callers' frames made (holding their
	// code); false when there is none.
	[[gnu::noinline, gnu::cold]] bool TakeNewCode(const PureFrame& inCaller, VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite);

	CompiledRun& fCaller;
	OutermostRun& fOuter;
	VYieldPacer& fPacer;
	const VDBLanguageContext* fErrorState;
	double fPrecision;
	PureFrame* fDeepest = nullptr; // the frame at a yield
	uint64_t fStretch = NewStretch();
};

inline bool PureRun::RunCall(PureFrame& ioFrame, const double* inArguments, int32_t inCount, double& outResult)
{
	ioFrame.fCount = inCount;
	ioFrame.fDefined = ((2u << inCount) - 1) & ~1u;
	for (int32_t i = 0; i < inCount; ++i)
		ioFrame.fCells[i + 1] = inArguments[i];
	bool done = RunLines(ioFrame);
	if (ioFrame.fWalked) [[unlikely]]
		return TakeWalkedResult(ioFrame, outResult);
	// Errors put off by what ran at a yield are flushed in the callee's frame, as the walk does.
	if (fYielded && done && fOuter.fEffective->HasOwnDeferredErrors()) [[unlikely]]
		return EndWithDeferredErrors(ioFrame, outResult);
	if (ioFrame.fMade) [[unlikely]]
		Unmake(ioFrame);
	if (done && !(ioFrame.fDefined & 1u)) {
		fRefuse = true; // $0 left undefined
		done = false;
		if (fYielded) {
			// The caller's walk takes it as the call's result, as the walk's call gives it.
			if (!IsPlainKind(fCarried.fKind))
				ClearLanguageValue(fCarried);
			fCarried.fKind = lkUndefined;
			fCarried.fMode = 0;
			fCarrying = true;
		}
	}
	outResult = ioFrame.fCells[0];
	return done;
}

inline bool PureRun::RunLines(PureFrame& ioFrame)
{
	const CompiledMethod& method = *ioFrame.fMethod;
	const PureLine* const lines = method.fPureLines.data();
	const uint32_t count = method.fPureLineCount;
	int32_t current = 1;
	sLONG steps = 1; // the line's and those passed on the way to it
	// fLine is the frame's line for what makes it: set at a yield and before a line's calls.
	// A pure line is short: its yield needs no clock.
	while (uint32_t(current - 1) < count) {
		if (fPacer.DueByCount(steps)) [[unlikely]] {
			ioFrame.fLine = current;
			// An error or abort from what ran there: the walk goes on from it at the line.
			if (!Yield(ioFrame))
				return GiveUpAt(ioFrame, current, nullptr, 0);
		}
		if (ioFrame.fMade) [[unlikely]]
			ioFrame.fMade->fDirect.fFrame->SetStopRequested(false);
		const PureLine& line = lines[current - 1];
		double real;
		bool answer;
		switch (line.fKind) {
			case CompiledLineKind::kNothing:
				steps = 1 + line.fNextSkipped;
				current = line.fNext;
				continue;
			case CompiledLineKind::kElse:
				steps = 1 + line.fJumpSkipped;
				current = line.fJumpTarget;
				continue;
			case CompiledLineKind::kIfParameter:
				// A parameter compared with a constant, without the operation loop.
				if (!(ioFrame.fDefined & (1u << line.fParameter))) [[unlikely]] {
					fRefuse = true; // not a real
					return GiveUpAt(ioFrame, current, nullptr, 0);
				}
				answer = operators::CompareReals(ioFrame.fCells[line.fParameter], line.fConstant, line.fOperator, fPrecision);
				if (StopDue(ioFrame)) [[unlikely]]
					return StopAfterLine(ioFrame, current, answer ? line.fNext : line.fJumpTarget);
				steps = 1 + (answer ? line.fNextSkipped : line.fJumpSkipped);
				current = answer ? line.fNext : line.fJumpTarget;
				continue;
			case CompiledLineKind::kIf:
				ioFrame.fLine = current;
				if (!Evaluate(ioFrame, line.fSteps, real, answer))
					return ioFrame.fWalked;
				if (StopDue(ioFrame)) [[unlikely]]
					return StopAfterLine(ioFrame, current, answer ? line.fNext : line.fJumpTarget);
				steps = 1 + (answer ? line.fNextSkipped : line.fJumpSkipped);
				current = answer ? line.fNext : line.fJumpTarget;
				continue;
			case CompiledLineKind::kAssignParameter:
				if (line.fOneStep) {
					const PureOperation& step = line.fSteps[0];
					if (step.fStep == Instruction::kPureLoadConstant) {
						real = step.fConstant;
					} else {
						if (!(ioFrame.fDefined & (1u << step.fParameter))) [[unlikely]] {
							fRefuse = true; // not a real
							return GiveUpAt(ioFrame, current, nullptr, 0);
						}
						real = ioFrame.fCells[step.fParameter];
						if (step.fStep == Instruction::kPureParameterWithConstant)
							operators::CombineReals(real, step.fConstant, step.fOperator, &step.fNearest);
					}
				} else {
					ioFrame.fLine = current;
					if (!Evaluate(ioFrame, line.fSteps, real, answer))
						return ioFrame.fWalked;
				}
				if (line.fParameter > ioFrame.fCount) [[unlikely]] {
					fRefuse = true; // a parameter the call has no cell for
					return GiveUpAt(ioFrame, current, nullptr, 0);
				}
				ioFrame.fCells[line.fParameter] = real;
				ioFrame.fDefined |= 1u << line.fParameter;
				if (StopDue(ioFrame)) [[unlikely]]
					return StopAfterLine(ioFrame, current, line.fNext);
				steps = 1 + line.fNextSkipped;
				current = line.fNext;
				continue;
			default:
				__builtin_unreachable(); // a pure method has no other kind
		}
	}
	// The lines passed at the end count toward the next yield.
	if (steps > 1)
		fPacer.Count(steps - 1);
	return true;
}

bool PureRun::Evaluate(PureFrame& ioFrame, const std::vector<PureOperation>& inSteps, double& outReal, bool& outBoolean)
{
	double registers[kMaxRegisters];
	double results[kMaxLineCalls];
	int32_t made = 0; // the line's calls made so far
	// A parameter's number is within the cells (IsPure).
	auto parameter = [&](uint8_t inNumber, double& outValue) {
		if (!(ioFrame.fDefined & (1u << inNumber))) [[unlikely]] {
			fRefuse = true; // not a real
			GiveUpAt(ioFrame, ioFrame.fLine, results, made);
			return false;
		}
		outValue = ioFrame.fCells[inNumber];
		return true;
	};
	// One handler a pure row, each going straight on to the next step's.
	static const void* const kHandlers[] = {
#define QZ_PURE_HANDLER(inName, inOperand) &&handle##inName,
		QZ_PURE_INSTRUCTIONS(QZ_PURE_HANDLER)
#undef QZ_PURE_HANDLER
	};
	constexpr size_t kFirst = size_t(Instruction::kPureLoadParameter);
	const PureOperation* at = inSteps.data();
	const PureOperation* const end = at + inSteps.size();
	double b;
	const int32_t* nearest;
#define QZ_PURE_DISPATCH() goto* kHandlers[size_t(at->fStep) - kFirst]
#define QZ_PURE_NEXT() \
	do { \
		if (++at == end) \
			goto stepsDone; \
		QZ_PURE_DISPATCH(); \
	} while (0)
	if (at == end)
		goto stepsDone;
	QZ_PURE_DISPATCH();
handlePureCallParameterWithConstant: {
	const PureOperation& step = *at;
	double argument;
	if (!parameter(step.fParameter, argument))
		return false;
	operators::CombineReals(argument, step.fConstant, step.fOperator, &step.fNearest);
	double result;
	if (!Call(ioFrame, step, &argument, 1, result)) {
		HandOverAtCall(ioFrame, step, results);
		return false;
	}
	Then(step, result, registers, results);
	made = step.fResult + 1;
	QZ_PURE_NEXT();
}
handlePureCall: {
	const PureOperation& step = *at;
	double result;
	if (!Call(ioFrame, step, registers + step.fTarget, step.fOperator, result)) {
		HandOverAtCall(ioFrame, step, results);
		return false;
	}
	Then(step, result, registers, results);
	made = step.fResult + 1;
	QZ_PURE_NEXT();
}
handlePureParameterWithConstant: {
	double& a = registers[at->fTarget];
	if (!parameter(at->fParameter, a))
		return false;
	operators::CombineReals(a, at->fConstant, at->fOperator, &at->fNearest);
	QZ_PURE_NEXT();
}
handlePureLoadParameter:
	if (!parameter(at->fParameter, registers[at->fTarget]))
		return false;
	QZ_PURE_NEXT();
handlePureLoadConstant:
	registers[at->fTarget] = at->fConstant;
	QZ_PURE_NEXT();
handlePureLoadRegister:
	registers[at->fTarget] = registers[at->fIndex];
	QZ_PURE_NEXT();
handlePureLoadResult:
	registers[at->fTarget] = results[at->fIndex];
	QZ_PURE_NEXT();
handlePureCombineParameter:
	if (!parameter(at->fParameter, b))
		return false;
	nearest = nullptr;
	goto combine;
handlePureCombineConstant:
	b = at->fConstant;
	nearest = &at->fNearest;
	goto combine;
handlePureCombineRegister:
	b = registers[at->fIndex];
	nearest = nullptr;
	goto combine;
handlePureCombineResult:
	b = results[at->fIndex];
	nearest = nullptr;
combine: {
	double& a = registers[at->fTarget];
	if (operators::CombineReals(a, b, at->fOperator, nearest))
		QZ_PURE_NEXT();
	outBoolean = operators::CompareReals(a, b, at->fOperator, fPrecision);
	return true;
}
#undef QZ_PURE_NEXT
#undef QZ_PURE_DISPATCH
stepsDone:
	outReal = registers[0];
	return true;
}

inline bool PureRun::Call(PureFrame& ioCaller, const PureOperation& inStep, const double* inArguments, int32_t inCount, double& outResult)
{
	const uint16_t index = inStep.fIndex;
	PureCallSite& site = *inStep.fSite;
	const char* stackTop = static_cast<const char*>(__builtin_frame_address(0));
	if (stackTop - fOuter.fStackBottom < kMinimumStackForMethod) [[unlikely]] {
		fStackShort = true;
		// After a yield the caller's walk makes the call, and meets the stack's end as the walk.
		fCallToWalk = fYielded;
		return false;
	}
	if (site.fCheckedIn != fStretch && !CheckSite(ioCaller, index, site, stackTop - fOuter.fStackBottom)) {
		fCallToWalk = fYielded;
		return false;
	}
	PureFrame frame;
	frame.fMethod = site.fForm;
	frame.fCode = site.fCode;
	frame.fDescriptor = site.fDescriptor;
	frame.fMethodReference = site.fMethodReference;
	frame.fCaller = &ioCaller;
	frame.fStopFrame = ioCaller.fStopFrame;
	return RunCall(frame, inArguments, inCount, outResult);
}

bool PureRun::CheckSite(const PureFrame& inCaller, uint16_t inIndex, PureCallSite& ioSite, ptrdiff_t inFreeStack)
{
	if (!ioSite.fForm || !fCaller.fInterpreted.FindDirectCallTarget(inCaller.fMethod->fCalls[inIndex]->fName, ioSite.fTarget, inFreeStack))
		return false; // the usual way finds it, or raises what it must
	VCodeDescriptor* descriptor = ioSite.fTarget.fDescriptor.Get();
	VQzDatabase* database = descriptor->GetDatabase();
	const int32_t methodReference = descriptor->GetCodeResourceID();
	if (!database)
		return false;
	// Code replaced at a yield: the frames running go on with their own, as the walk's do,
	// and the call takes the new code (before any yield, giving up changes nothing).
	if ((!IsSiteCodeCurrent(*database, methodReference, ioSite) || ioSite.fCode->GetCompiledForm() != ioSite.fFormKey) && !(fYielded && TakeNewCode(inCaller, *database, methodReference, ioSite)))
		return false;
	if (!ioSite.fForm->fPure || ioSite.fForm->fPureRefused) {
		fRefuse = true;
		return false;
	}
	ioSite.fDescriptor = descriptor;
	ioSite.fMethodReference = methodReference;
	ioSite.fCheckedIn = fStretch;
	return true;
}

bool PureRun::AskSiteCodeCurrent(const VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite, uint64_t inEpoch)
{
	if (!inDatabase.IsMethodCodeCurrent(inMethodReference, ioSite.fCode))
		return false;
	// The epoch read before the answer: one moved since is not trusted.
	ioSite.fCurrentIn = inEpoch;
	ioSite.fCurrentCode = ioSite.fCode;
	ioSite.fCurrentDatabase = &inDatabase;
	ioSite.fCurrentReference = inMethodReference;
	return true;
}

bool PureRun::TakeNewCode(const PureFrame& inCaller, VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite)
{
	// Reading code may drop what the database held: the frames hold their own first.
	fDeepest = const_cast<PureFrame*>(&inCaller);
	MakeChain();
	sWORD error = 0;
	VRefPtr<const VQzTokens> code(inDatabase.RetainMethodCode(inMethodReference, &error), false);
	if (!code || !inDatabase.IsMethodCodeCurrent(inMethodReference, code.Get()))
		return false;
	const std::shared_ptr<const CompiledMethod>& form = CompiledFormOf(*code);
	if (!form)
		return false;
	// Held by the database while it is current, as the site's code always is.
	ioSite.fCode = code.Get();
	ioSite.fFormKey = code->GetCompiledForm();
	ioSite.fForm = form.get();
	return true;
}

bool PureRun::Yield(PureFrame& ioFrame)
{
	fDeepest = &ioFrame;
	fCaller.fContext->YieldPoint(&PureRun::MakeChain, this);
	fYielded = true;
	fStretch = NewStretch();
	fPrecision = GetOperatorComparisonPrecision(fCaller.fContext); // what ran may have set it
	return fErrorState->PeekOwnErrorCode() == 0 && !fErrorState->PeekOwnAborting();
}

void PureRun::MakeChain()
{
	// The usual runs first, with the line of the call bound.
	fCaller.EnsureBound();
	fCaller.Materialize();
	// The callers of a frame made before were made with it and have waited in their calls
	// since, at the lines they were made at: the chain is made from the first made frame down.
	std::vector<PureFrame*> chain;
	PureFrame* made = fDeepest;
	for (; made && !made->fMade; made = made->fCaller)
		chain.push_back(made);
	if (made) {
		// Made earlier: its state shows the line it is at now.
		MethodExecState& state = made->fMade->fState;
		state.fLine = made->fLine;
		state.fTokens = made->fCode->GetBuffer(made->fLine);
		state.fReadOffset = made->fMethod->GetLine(made->fLine).fReadOffset;
	}
	for (auto frame = chain.rbegin(); frame != chain.rend(); ++frame)
		Make(**frame);
}

// What MakeFrame makes for a run called directly, for a pure frame whose caller is made.
void PureRun::Make(PureFrame& ioFrame)
{
	auto made = std::make_unique<PureMade>();
	PureMade& m = *made;
	const VQzTokens& code = *ioFrame.fCode;
	const int32_t lines = code.GetCount();
	m.fHeldDescriptor = VRefPtr<VCodeDescriptor>(ioFrame.fDescriptor);
	m.fCells = NewMemHandle(kDirectCallCells * int32_t(sizeof(LanguageValue)));
	m.fLines = NewMemHandle(lines * int32_t(sizeof(MemHandle)));
	m.fLocals = new VQzVariables(true);
	if (!m.fCells || !m.fLines)
		throw std::bad_alloc();
	std::memcpy(*m.fLines, code.GetBuffers(), size_t(lines) * sizeof(MemHandle));
	auto* cells = reinterpret_cast<LanguageValue*>(*m.fCells);
	for (int32_t i = 0; i < kDirectCallCells; ++i) {
		cells[i].fKind = lkUndefined;
		cells[i].fMode = 0;
		if (i <= ioFrame.fCount && (ioFrame.fDefined & (1u << i)))
			operators::SetReal(cells[i], ioFrame.fCells[i]);
	}
	MethodExecState& state = m.fState;
	state.fContext = &fCaller.fInterpreted;
	state.fInterpreted = &fCaller.fInterpreted;
	state.fLines = m.fLines;
	state.fLineCount = lines;
	state.fLine = ioFrame.fLine;
	state.fTokens = code.GetBuffer(ioFrame.fLine);
	state.fReadOffset = ioFrame.fMethod->GetLine(ioFrame.fLine).fReadOffset;
	state.fMethodReference = ioFrame.fMethodReference;
	state.fCode = &code;
	state.fParameters = reinterpret_cast<LanguageValue**>(m.fCells);
	state.fParameterCount = int16_t(ioFrame.fCount);
	state.fLocals = m.fLocals;
	// Called from the caller's frame and state, from the line it calls on.
	const MethodExecState* from = &fCaller.fRun;
	MemHandle callerTokens = fCaller.fRun.fTokens;
	m.fCallerFrame = fCaller.fFrame;
	if (PureFrame* caller = ioFrame.fCaller) {
		m.fCallerFrame = &*caller->fMade->fDirect.fFrame;
		from = &caller->fMade->fState;
		callerTokens = caller->fCode->GetBuffer(caller->fLine);
	}
	calcblock& frame = MakeCalledFrame(m.fDirect, state, *from, *m.fCallerFrame, callerTokens, fCaller.fInterpreted, fOuter, ioFrame.fDescriptor);
	ioFrame.fStopFrame = &frame;
	ioFrame.fMade = made.release();
}

bool PureRun::HandOverAtCall(PureFrame& ioFrame, const PureOperation& inStep, const double* inResults)
{
	if (fCarrying) {
		fCarrying = false;
		HandOver(ioFrame, inResults, inStep.fResult, &fCarried);
		return true;
	}
	if (fCallToWalk) {
		fCallToWalk = false;
		HandOver(ioFrame, inResults, inStep.fResult, nullptr);
		return true;
	}
	return false;
}

void PureRun::HandOver(PureFrame& ioFrame, const double* inResults, int32_t inMade, LanguageValue* ioCallResult)
{
	// The frame and its callers made, at their lines (which holds their code).
	fDeepest = &ioFrame;
	MakeChain();
	StoreCells(ioFrame);
	MethodExecState& state = ioFrame.fMade->fState;
	// The line's calls made so far, taken by the walk in their order; after a call that failed
	// the line ends there, and the walk goes on from the error as it would.
	LanguageValue made[kMaxLineCalls];
	for (LanguageValue& cell : made) {
		cell.fKind = lkUndefined;
		cell.fMode = 0;
	}
	int32_t count = 0;
	const bool failed = fErrorState->PeekOwnErrorCode() != 0;
	if (!failed) {
		for (int32_t i = 0; i < inMade; ++i)
			operators::SetReal(made[i], inResults[i]);
		count = inMade;
		if (ioCallResult) {
			std::memcpy(&made[count++], ioCallResult, sizeof(LanguageValue));
			ioCallResult->fKind = lkUndefined;
			ioCallResult->fMode = 0;
		}
	} else if (ioCallResult && !IsPlainKind(ioCallResult->fKind)) {
		ClearLanguageValue(*ioCallResult);
	}
	state.fMadeCalls = count > 0 ? made : nullptr;
	state.fMadeCallCount = count;
	ioFrame.fWalked = true;
	ContinueMethodLines(state, ioFrame.fLine, nullptr, 0);
	for (LanguageValue& cell : made)
		if (!IsPlainKind(cell.fKind))
			ClearLanguageValue(cell);
	state.fMadeCalls = nullptr;
	state.fMadeCallCount = 0;
}

void PureRun::StoreCells(PureFrame& ioFrame)
{
	auto* cells = reinterpret_cast<LanguageValue*>(*ioFrame.fMade->fCells);
	for (int32_t i = 0; i <= ioFrame.fCount && i < kDirectCallCells; ++i)
		if (ioFrame.fDefined & (1u << i))
			operators::SetReal(cells[i], ioFrame.fCells[i]);
}

bool PureRun::StopAfterLine(PureFrame& ioFrame, int32_t inLine, int32_t inNext)
{
	if (!fYielded)
		return false;
	ioFrame.fLine = inLine;
	fDeepest = &ioFrame;
	MakeChain();
	StoreCells(ioFrame);
	MethodExecState& state = ioFrame.fMade->fState;
	ioFrame.fWalked = true;
	// What the walk does after the line: the stop raised in the frame (a request made of a
	// caller's frame stays for the caller), the error method given its turn, then the next line.
	CheckStopAfterStatement(state);
	if (const int16_t code = fErrorState->PeekOwnErrorCode(); code != 0)
		RunErrorMethodAfterLine(state, inLine, code);
	if (fErrorState->PeekOwnErrorCode() == 0)
		ContinueMethodLines(state, inNext, nullptr, 0);
	return true;
}

bool PureRun::EndWithDeferredErrors(PureFrame& ioFrame, double& outResult)
{
	// A frame whose lines made no call nor yield has no line yet: it ended at its last.
	if (ioFrame.fLine < 1)
		ioFrame.fLine = ioFrame.fMethod->GetLineCount();
	fDeepest = &ioFrame;
	MakeChain();
	StoreCells(ioFrame);
	ioFrame.fWalked = true; // Unmake flushes them in its frame
	return TakeWalkedResult(ioFrame, outResult);
}

bool PureRun::TakeWalkedResult(PureFrame& ioFrame, double& outResult)
{
	// $0 taken, the other cells cleared (read again: the walk may have resized them).
	PureMade& m = *ioFrame.fMade;
	auto* cells = reinterpret_cast<LanguageValue*>(*m.fCells);
	const int32_t count = GetMemHandleSize(m.fCells) / int32_t(sizeof(LanguageValue));
	LanguageValue result;
	std::memcpy(&result, &cells[0], sizeof(LanguageValue));
	for (int32_t i = 0; i < count; ++i) {
		if (i > 0 && !IsPlainKind(cells[i].fKind))
			ClearLanguageValue(cells[i]);
		cells[i].fKind = lkUndefined;
		cells[i].fMode = 0;
	}
	Unmake(ioFrame);
	int16_t code = fErrorState->PeekOwnErrorCode();
	// The task's errors to report, as after a direct call.
	if (code == 0 && !(fOuter.fErrorsHere && fOuter.fTaskErrors->IsEmpty())) {
		code = fCaller.fContext->CheckErrorsAfterCommand(false);
		if (code != 0)
			SetLanguageErrorCode(fCaller.fContext, code);
	}
	// What the walk ran may have set the precision or changed methods.
	fPrecision = GetOperatorComparisonPrecision(fCaller.fContext);
	fStretch = NewStretch();
	if (code == 0 && !fErrorState->PeekOwnAborting() && result.fKind == lkReal) {
		outResult = CellGet<double>(&result, kValueOffset);
		return true;
	}
	if (!IsPlainKind(fCarried.fKind))
		ClearLanguageValue(fCarried);
	std::memcpy(&fCarried, &result, sizeof(LanguageValue));
	fCarrying = true;
	return false;
}

// What a direct call undoes when its run was made.
void PureRun::Unmake(PureFrame& ioFrame)
{
	PureMade& m = *ioFrame.fMade;
	VDBLanguageContext* const effective = fOuter.fEffective;
	effective->SwapOwnRunningFrame(m.fDirect.fPreviousFrame);
	fOuter.fStack->Pop();
	// Flushed in the callee's frame, as after a direct call the walk finished.
	if (ioFrame.fWalked && effective->HasOwnDeferredErrors())
		fCaller.fInterpreted.FlushDeferredErrors();
	m.fCallerFrame->SwapCurrentTokens(m.fDirect.fCallerTokens);
	delete ioFrame.fMade;
	ioFrame.fMade = nullptr;
}

bool CompiledRun::RunPure(const CompiledCall& inCall, const CompiledOperation& inOperation, const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inReals, int16_t& outCode, bool& outGaveUpForStack)
{
	OutermostRun& outer = *fOuter;
	VDBLanguageContext* const effective = outer.fEffective;
	// Nothing pending that the usual way would handle after a call, in a cooperative process.
	if (fInterpreted.IsPreemptive() || inCallee.fPureRefused || !outer.fErrorsHere || !outer.fTaskErrors->IsEmpty() || fErrorState->PeekOwnErrorCode() != 0 || effective->HasOwnDeferredErrors())
		return false;
	const int32_t count = inOperation.fOperator;
	double arguments[kMaxCallArguments];
	for (int32_t i = 0; i < count; ++i) {
		if (inReals) {
			arguments[i] = inReals[i];
			continue;
		}
		const LanguageValue& argument = fRegisters[size_t(inOperation.fTarget + i)];
		if (argument.fKind != lkReal)
			return false;
		arguments[i] = CellGet<double>(&argument, kValueOffset);
	}
	PureRun pure(*this, Precision());
	double value = 0;
	const bool done = pure.RunOutermost(inCallee, inCode, inDescriptor, inMethodReference, arguments, count, value);
	if (pure.fYielded)
		ForgetReadings();
	if (pure.fRefuse)
		inCallee.fPureRefused = true;
	// Made by the walk, its result no real or its error to report: the call's all the same.
	const bool carried = !done && pure.fCarrying;
	if (!done && !carried) {
		outGaveUpForStack = pure.fStackShort;
		return false;
	}
	if (!inReals)
		for (int32_t i = 0; i < count; ++i)
			fRegisters[size_t(inOperation.fTarget + i)].fKind = lkUndefined;
	LanguageValue& result = fCallResults[inCall.fOrdinal];
	if (result.fKind != lkUndefined)
		ClearLanguageValue(result);
	outCode = 0;
	if (carried) {
		std::memcpy(&result, &pure.fCarried, sizeof(LanguageValue));
		pure.fCarried.fKind = lkUndefined;
		pure.fCarried.fMode = 0;
		outCode = fErrorState->PeekOwnErrorCode();
	} else {
		operators::SetReal(result, value);
	}
	// What ran at a yield may have left errors for the task to report.
	if (outCode == 0 && pure.fYielded && !(outer.fErrorsHere && outer.fTaskErrors->IsEmpty() && fErrorState->PeekOwnErrorCode() == 0)) {
		EnsureBound();
		Materialize();
		outCode = fContext->CheckErrorsAfterCommand(false);
	}
	return true;
}

} // namespace compiled
