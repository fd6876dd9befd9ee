#pragma once

// The runner of a compiled method: one run over its lines.
//
// Index of this file (sections of the class marked "// ---"):
//  - The run's life: made, armed again, finished
//  - Bindings of tables and variables
//  - Operands read: texts, elements, fields and properties
//  - Operators and text comparisons
//  - Numbers
//  - Expressions evaluated
//  - Conditions and branches
//  - Registers
//  - Stores
//  - Commands and direct bodies
//  - Array steps
//  - Texts appended and numbers updated
//  - Parameters
//  - Calls of commands and kernels
//  - Direct calls of project methods
//  - Lines with calls
//  - Stops and loops
//  - Frames made when looked at

#include "language/interpreter/compiled/CompiledRunState.h"

namespace compiled {

// A member marked inline here is defined in a header. The steps a single source keeps in line
// are static functions of a nested struct declared here and defined in that source alone
// (ArraySteps, DirectCallSteps, …); members still declared plainly here and defined
// always_inline in a source belong to that source: no other source calls them.
class CompiledRun {
public:
	// --- The run's life: made, armed again, finished
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted)
		: CompiledRun(ioRun, inMethod, inInterpreted, *inMethod.TakeScratch().release(), nullptr, true)
	{}
	// In a working state taken from the method, given back when the run ends.
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, std::unique_ptr<CompiledRunScratch> inScratch)
		: CompiledRun(ioRun, inMethod, inInterpreted, *inScratch.release(), nullptr, true)
	{}
	// An outermost run in a working state its caller took from the method and gives back
	// after it (the state's own MethodExecState and locals serve the run).
	struct InKeptScratch {};
	[[gnu::always_inline]] CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, InKeptScratch)
		: CompiledRun(ioRun, inMethod, inInterpreted, ioScratch, nullptr, false)
	{
		fOutermostKept = true;
	}
	// With inCaller, a run that compiled run (in the same context) calls directly, in
	// ioScratch, which the caller keeps.
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, CompiledRun* inCaller, VCodeDescriptor* inDescriptor)
		: CompiledRun(ioRun, inMethod, inInterpreted, ioScratch, inCaller, false)
	{
		fDescriptor = inDescriptor;
	}
	CompiledRun(const CompiledRun&) = delete;
	CompiledRun& operator=(const CompiledRun&) = delete;

	[[gnu::always_inline]] ~CompiledRun()
	{
		// A run unwound inside a borrowing loop (its caller's locals still there) gives the
		// variable its reference before the loop records go.
		SettleBorrows();
		// A run in a working state it does not own noted its bindings at its last Finish: its
		// outermost run may be gone by now.
		Finish(fOwnedScratch != nullptr || fOutermostKept);
		if (fOwnedScratch || fOutermostKept)
			fOuter->fHeldStack = nullptr;
		if (fOwnedScratch)
			fMethod.GiveBackScratch(std::move(fOwnedScratch));
	}

	void Run();
	// Run's lines of assignments, loops, Ifs on properties and commands (its source's own, each
	// given the run it steps), its yield between two lines and the end of a line that is not
	// the usual one (false: the run ends).
	struct LineSteps;
	// An End while's test of its While's condition (its source's own).
	struct WhileSteps;
	[[gnu::noinline, gnu::cold]] void YieldInRun(int32_t& ioCurrent, uint32_t& ioLimit);
	[[gnu::noinline, gnu::cold]] bool EndLineOtherwise(const CompiledLine& inLine, int32_t& ioCurrent, uint32_t& ioLimit);
	// What a run leaves for the next one in its working state: registers, texts, loops and
	// calls cleared.
	[[gnu::always_inline]] void Finish(bool inNoteBindings = true);
	// The generations and collator the slots are bound under, for the next run's
	// KeepOrDropBindings.
	[[gnu::always_inline]] void NoteBindings();
	// What a run starts each call with: nothing put off or handed over, no failed line or branch
	// to resume, the precision to be read again.
	[[gnu::always_inline]] void ClearRunFlags();
	// An outermost run in a kept working state (InKeptScratch), ended by EndOutermost, set for
	// the next run of the state's MethodExecState as the constructor sets an outermost run.
	// False, with nothing done, for a run in another context.
	[[gnu::always_inline]] bool RearmOutermost(MethodExecState& ioRun, VDBLanguageContext_interpreted& inInterpreted);
	// RearmOutermost for the next call of a row: calls of one method in one context and one
	// working state, one after the other, the last of which this run served and which ended
	// without an error. Set only what changes from call to call: the frame, the parameters,
	// the collator, the locals' table; the context, its error state, its texts and whether its
	// errors are read here stay as the row's first run found them, and so do the slots'
	// bindings (KeepBindingsInRow). inCells: the cells the parameters hold at least, or -1 to
	// read their block's size; the run reads no more than the frame's count and $0 either way.
	// inSameFrame: this run's last call was of the same row in the same frame, whose calls
	// skip the general chain or not as that call's did.
	[[gnu::always_inline]] void RearmOutermostInRow(MethodExecState& ioRun, int32_t inCells, bool inSameFrame);
	// An outermost run armed (by the constructor or RearmOutermost) whose stack entry and
	// running frame are made only once something looks at them (Materialize), as a direct
	// call's are: the entry names inDescriptor. EndOutermost undoes what was made.
	[[gnu::always_inline]] void PutOffOutermostEntry(VCodeDescriptor* inDescriptor)
	{
		fMade = false;
		fDescriptor = inDescriptor;
	}
	// What the destructor of a run in a kept working state does, leaving it for RearmOutermost.
	[[gnu::always_inline]] void EndOutermost();
	// The run of a direct call in this context, finished by its last call, set for the next:
	// what the constructor sets that changes from call to call. False, with nothing done, for a
	// run made in another context.
	[[gnu::always_inline]] bool Rearm(VDBLanguageContext_interpreted& inInterpreted, CompiledRun& ioCaller, VCodeDescriptor* inDescriptor);
	// Rearm for the next call from the same site, under the same arm of the caller's working
	// state (a kept frame): what that arm fixed (context, error state, outermost run, pacer,
	// depth, descriptor, cells, the texts' context) stays, and so does this run's own arm. The
	// frame is kept only after a clean call whose run was not made: no frame, nothing handed
	// over, no failed line or branch to resume (only an error leaves one).
	[[gnu::always_inline]] void RearmKept(const CompiledRun& inCaller);

private:
	// --- Bindings of tables and variables
	// The bindings of a row's next run: the tables and generations the last run left in fTables
	// and fGenerations hold for it while the collator (inCollatorMoved: not the last run's) and
	// the locals' table are the same. The process and interprocess tables are the
	// context's and its root's for their whole life (the row runs in one context); a table
	// changed since the last run let go of it (a variable deleted, the table emptied) has a new
	// generation: the slots of its scope are forgotten, as KeepOrDropBindings would have dropped
	// them, and the tables are watched again.
	// A row's runs do not note their generations as they end (Finish): the notes are those of
	// the row's first run or of the last rebinding here, older than or the same as the
	// generations the slots hold to, so a later run's KeepOrDropBindings drops no fewer slots
	// than it should.
	[[gnu::always_inline]] void KeepBindingsInRow(bool inCollatorMoved);
	// The slots the last run in this working state found stay bound where their table's
	// generation and the collator are the same (BindTables and the collator first).
	[[gnu::always_inline]] void KeepOrDropBindings();
	// The tables the slots bind in, and their generations; each watched (see WatchTables).
	[[gnu::always_inline]] void BindTables();
	// Until Finish, each table of a scope the method uses empties the slots bound to it (and
	// sets the generation) when a variable of it may go away: a slot found bound holds a live
	// variable of its table.
	[[gnu::always_inline]] void WatchTables();
	void WatchSharedTables()
	{
		for (uBYTE scope = kProcessScope; scope <= kInterprocessScope; ++scope)
			if (fMethod.UsesScope(scope) && fTables[scope])
				fTables[scope]->Watch(fBindings[scope]);
	}
	[[gnu::always_inline]] void UnwatchTables()
	{
		VQzVariables::Unwatch(fBindings[kLocalScope]);
		VQzVariables::Unwatch(fBindings[kProcessScope]);
		VQzVariables::Unwatch(fBindings[kInterprocessScope]);
	}
	// BindTables' step for the process and interprocess tables.
	void BindSharedTables()
	{
		BindSharedTable(kProcessScope);
		BindSharedTable(kInterprocessScope);
	}
	[[gnu::always_inline]] void BindSharedTable(uBYTE inScope)
	{
		if (fMethod.UsesScope(inScope)) {
			fTables[inScope] = fInterpreted.GetScopeVariables(inScope, 0);
			fGenerations[inScope] = fTables[inScope] ? fTables[inScope]->GetGeneration() : 0;
		}
	}
	// inOwned: the run gives ioScratch back to the method when it ends. Inline: a direct call
	// then sets up only what its run needs.
	[[gnu::always_inline]] CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, CompiledRun* inCaller, bool inOwned)
		: fRun(ioRun)
		, fFrame(ioRun.fFrame)
		, fStopFrame(inCaller ? inCaller->fStopFrame : ioRun.fFrame)
		, fCaller(inCaller)
		, fMade(!inCaller)
		, fMethod(inMethod)
		, fContext(ioRun.fContext)
		, fErrorState(inCaller ? inCaller->fErrorState : GetEffectiveLanguageContext(ioRun.fContext)->GetErrorStateHolder())
		, fInterpreted(inInterpreted)
		, fOuter(inCaller ? inCaller->fOuter : &ioScratch.fOuter)
		, fOwnedScratch(inOwned ? &ioScratch : nullptr)
		, fScratch(&ioScratch)
		, fSlots(fScratch->fSlots)
		, fSlotCells(fSlots.data())
		, fSlotScopes(inMethod.fSlotScopes.data())
		, fTexts(fScratch->fTexts)
		, fRegisters(fScratch->fRegisters)
		, fDecoded(fScratch->fDecoded)
		, fLoops(fScratch->fLoops)
		, fNumbers(fScratch->fNumbers)
		, fCallResults(fScratch->fCallResults.data())
		, fYieldPacer(inCaller ? inCaller->fYieldPacer : &inInterpreted.GetYieldPacer())
	{
		// Slots bind to this run's tables (see KeepOrDropBindings, below); registers were left
		// undefined.
		++fScratch->fArms;
		KeepTextsOfThisContext();
		for (uBYTE scope = 0; scope < 3; ++scope) {
			VariableBindings& bindings = fBindings[scope];
			bindings.fCells = fSlotCells;
			bindings.fScopes = fSlotScopes;
			bindings.fCount = fSlots.size();
			bindings.fScope = scope;
			bindings.fGeneration = &fGenerations[scope];
		}
		BindTables();
		if (inCaller) {
			// Its cells are the caller's, of a known size.
			fParameterCells = kDirectCallCells;
			fDirectCallsHere = true;
			fDepth = inCaller->fDepth + 1;
			// Nothing ran since the caller read it: the callee starts from its reading.
			fReadings = inCaller->fReadings;
			fPrecision = inCaller->fPrecision;
		} else
			ArmOutermost(ioRun, GetEffectiveLanguageContext(ioRun.fContext));
		KeepOrDropBindings();
		fDirectCalls = fDirectCallsHere && !fMethod.fCalls.empty();
		fParameterHandle = ioRun.fParameters;
		fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
	}

	// The constructor's set-up of an outermost run, after BindTables; inEffective is the
	// run's context's effective one.
	[[gnu::always_inline]] void ArmOutermost(MethodExecState& ioRun, const VDBLanguageContext* inEffective)
	{
		ArmOutermostCall(ioRun);
		fOuter->fErrorsHere = inEffective == fErrorState;
		fOutermostEffective = inEffective;
	}
	// ArmOutermost but for where the context's errors are read.
	[[gnu::always_inline]] void ArmOutermostCall(MethodExecState& ioRun)
	{
		ReadParameterCells(ioRun);
		ArmDirectCalls(ioRun);
		*fOuter = OutermostRun();
		fOuter->fCollator = ioRun.fContext->GetCollator();
	}
	// The caller's cells are not resized while the method runs: their size is read once a call
	// (a message's cells may be resized between its calls).
	[[gnu::always_inline]] void ReadParameterCells(const MethodExecState& inRun)
	{
		fParameterCells = 0;
		if (inRun.fParameters && *inRun.fParameters)
			fParameterCells = GetMemHandleSizeInLine(reinterpret_cast<MemHandle>(inRun.fParameters)) / int32_t(sizeof(LanguageValue));
	}
	// Calls skip the general chain when it would come back to this context's runner (a method
	// without calls need not ask, nor look at the context's host).
	[[gnu::always_inline]] void ArmDirectCalls(const MethodExecState& inRun);
	// ArmOutermostCall's reset of *fOuter for a row's next run: the last run of the row ended
	// in EndOutermost, which let go of the held stack and the text spares, so only the fields
	// a run fills as it goes are cleared again. fTaskErrors, fStack and fStackBottom are found
	// again by the run that needs them (the task's innermost error context is installed per
	// call; the stack is not held between calls); fEffective too, although a context's wrapper
	// is fixed; fPureOff holds for one run's calls. fErrorsHere stays: the row runs in the
	// context and error state its first run found. The collator is read again: a call may set it.
	// True when it is not the one the last run read.
	[[gnu::always_inline]] bool ResetOuterInRow();

	// The task's innermost error context, kept by the outermost run (contexts installed inside a
	// call are gone when it returns), where the commands' bodies raise what they raise.
	const ulmo::VErrorContext* TaskErrors()
	{
		OutermostRun& outer = *fOuter;
		if (!outer.fTaskErrors) [[unlikely]]
			outer.fTaskErrors = ulmo::VErrorTaskContext::GetCurrent()->GetContext();
		return outer.fTaskErrors;
	}
	bool HasError() const { return fErrorState->PeekOwnErrorCode() != 0; }
	void RaiseError(int16_t inNumber)
	{
		ForgetReadings();
		BindLine();
		RaiseLineError(inNumber, fRun.fTokens, &fRun);
	}
	// The current line's tokens into the run, for what reads them: the walk, errors, calls,
	// yields and the error method. The operations' own paths read none and do not bind.
	[[gnu::noinline]] void BindLine() { BindCurrentLine(); }
	// BindLine inline, for the paths that bind every time they run.
	[[gnu::always_inline]] void BindCurrentLine();

	// The variable of a slot, null while it does not exist. A bound slot holds a live variable:
	// its table, watched, empties it when the variable may go away (WatchTables).
	[[gnu::always_inline]] VQzVariable* Bind(uint16_t inSlot)
	{
		VQzVariable* slot = fSlotCells[inSlot];
		if (!slot) [[unlikely]]
			return BindMissing(inSlot);
		return slot;
	}
	// The tables' generations read again, the slots of each scope whose generation moved on
	// forgotten.
	[[gnu::noinline]] void CheckGenerations();
	// Bind's road for a slot not found yet (or emptied since), its tables' generations current.
	[[gnu::noinline]] VQzVariable* BindMissing(uint16_t inSlot);
	// BindMissing's road for the rest: the slots of a scope whose generation moved on forgotten,
	// then the variable found.
	[[gnu::noinline]] VQzVariable* BindAgainOtherwise(uint16_t inSlot);
	// A local's search; a miss is kept (where the name would go, the name as text) for the
	// first assignment that makes it.
	[[gnu::always_inline]] VQzVariable* FindLocalOrNoteMiss(uint16_t inSlot, VQzVariables& ioTable);
	VQzVariables* TableOf(uint16_t inSlot) const { return fTables[fMethod.GetSlotScope(inSlot)]; }
	// --- Operands read: texts, elements, fields and properties
	// A view of an operand; null when it must be read by the walk.
	[[gnu::always_inline]] inline const LanguageValue* View(const CompiledOperand& inOperand);
	[[gnu::noinline]] const LanguageValue* TakeTextConstant(uint16_t inIndex);
	// A text constant's cell (inText, constant inIndex) with no reference in reserve loaded into
	// an empty register: one of its own (LoadOperand), the register noting the constant for
	// KeepLentReference (the kLendTextConstant step takes one from the reserve inline).
	[[gnu::noinline]] bool LendTextConstant(LanguageValue& outTarget, const LanguageValue& inText, uint16_t inIndex);
	// A text cell whose buffer is still the text constant's it was loaded from: its reference
	// back into that constant's reserve, the cell left undefined; false, nothing changed, for
	// any other cell.
	[[gnu::always_inline]] bool KeepLentReference(LanguageValue& ioCell);
	bool ReadElement(const CompiledOperation& inOperation);
	// A kElementForNext operation and the one after it: the last of them done, null for what
	// the walk reads (as ReadElement and the next operation would refuse it).
	[[gnu::noinline]] const CompiledOperation* ReadElementForNext(const CompiledOperation* inElement, const CompiledOperation* inEnd);
	// A kElement operation on the number path: a numeric or boolean array's element straight
	// into its number register; false for what the cells read (other kinds, errors).
	bool ReadNumberElement(const CompiledOperation& inOperation);
	// A kField operation: the field's value into its register; false when the walk must read it.
	bool ReadField(const CompiledOperation& inOperation);
	// A kMember operation: a plain object's property into its register, as the walk reads
	// ".name"; false, nothing raised, for what the walk reads (no object, an object of its
	// own implementation, a member function).
	bool ReadMember(const CompiledOperation& inOperation);
	// A kMember operation on the number path: a plain object's property that holds a number or
	// a boolean (or a collection's ".length") straight into its number register; false for
	// what the cells read (other values, other bases).
	bool ReadNumberMember(const CompiledOperation& inOperation);
	// The place of the property named inName (a member name) in a plain object, -1 when it has
	// none: tried first where the name was last found (objects made alike hold it at the same
	// place), else by the object's own search (FindPropertyElsewhere, which keeps the place).
	// Two runs of inCount units alike, four units a step (from four units on, the last four
	// compared last, over units compared before).
	[[gnu::always_inline]] static inline bool SameUnits(const char16_t* inLeft, const char16_t* inRight, size_t inCount)
	{
		auto same4 = [](const char16_t* inA, const char16_t* inB) {
			uint64_t a, b;
			std::memcpy(&a, inA, sizeof a);
			std::memcpy(&b, inB, sizeof b);
			return a == b;
		};
		if (inCount < 4) {
			for (size_t i = 0; i < inCount; ++i)
				if (inLeft[i] != inRight[i])
					return false;
			return true;
		}
		for (size_t i = 0; i + 4 < inCount; i += 4)
			if (!same4(inLeft + i, inRight + i))
				return false;
		return same4(inLeft + inCount - 4, inRight + inCount - 4);
	}
	[[gnu::always_inline]] inline sLONG FindProperty(const ulmo::VJSONObject& inObject, uint16_t inName);
	[[gnu::noinline]] sLONG FindPropertyElsewhere(const ulmo::VJSONObject& inObject, uint16_t inName);
	// A kMember operation that is a whole fReals expression ("If ($o.done)": the property read
	// into its register, then that register loaded as the value), its property a boolean: the
	// value, as the number path gives it; false for anything else.
	static bool IsLoneMember(const CompiledExpression& inExpression)
	{
		const auto& operations = inExpression.fOperations;
		return operations.size() == 1 ||
			(operations.size() == 2 && operations[1].fCode == Instruction::kLoad && operations[1].fTarget == 0 && operations[1].fOperand.fSource == CompiledSource::kRegister &&
				operations[1].fOperand.fIndex == operations[0].fTarget);
	}
	[[gnu::noinline]] bool ReadBooleanMember(const CompiledOperation& inOperation, NumberValue& outValue);
	// RunReals with properties, for an expression that reads one.
	[[gnu::noinline]] bool RunRealsWithMembers(const CompiledExpression& inExpression, NumberValue& outValue);
	// A kMember operation of an fReals expression: a plain object's property that holds a
	// number, as a real; false for anything else (the other roads read it).
	[[gnu::always_inline]] inline bool ReadRealMember(const CompiledOperation& inOperation, double& outValue);
	// A kIndex operation, as the walk reads "[index]": a collection's element by a number, a
	// plain object's property by a text; false, nothing raised, for the rest.
	bool ReadIndex(const CompiledOperation& inOperation);
	// ReadIndex's every base, index and element, from the start: the leaf's decline.
	[[gnu::noinline]] bool ReadIndexOtherwise(const CompiledOperation& inOperation);
	// ReadIndex's roads out of line: an element not read in line (a value of another kind, or
	// into a register that holds one), and a property by a text key that holds no number.
	[[gnu::noinline]] bool ReadElementOtherwise(ulmo::VJSONArray& inCollection, const ulmo::VJSONValue& inElement, const CompiledOperation& inOperation);
	[[gnu::noinline]] bool ReadPropertyByKey(ulmo::VJSONObject& inObject, const LanguageValue& inKey, const CompiledOperation& inOperation);
	// A kDereference operation, as the walk reads "$p->" for a pointer to a whole variable whose
	// value is a number, a boolean or a text, or to an element of an array of such values, and
	// "$p->{i}"; false, nothing raised, for the rest (a null or ended pointer, fields, rows,
	// elements out of range, other values).
	bool ReadDereference(const CompiledOperation& inOperation);
	// A kCharacter operation, as the walk reads "$s[[i]]" of a text; false, nothing raised, for
	// the rest (another kind, an index that is no number or out of range).
	bool ReadCharacter(const CompiledOperation& inOperation);
	// A line "$c:=$t[[i]]" (CompiledLine::kAssignsCharacter): the unit stored into the local's
	// text in one step, in its own buffer when nothing shares it; false, nothing changed, for
	// what the assignment's usual road takes.
	[[gnu::noinline]] bool AssignCharacter(const CompiledLine& inLine);
	[[gnu::noinline]] bool AssignCharacterOtherwise(const CompiledLine& inLine);
	// A line "$x:=$c[i]" (CompiledLine::kAssignsElement): a text element shared by the local's
	// text, a number element stored over its real, in one step; false, nothing changed, for
	// what the assignment's usual road takes (another kind on either side, an index that is no
	// number or out of range).
	[[gnu::noinline]] bool AssignElement(const CompiledLine& inLine);
	// StoreLocal's test for a text stored over a text: the slot's record when it is a text
	// variable (declared or not) in a table of Unicode texts, else null.
	[[gnu::always_inline]] inline VariableRecord* TextOverTextRecord(uint16_t inSlot);
	// A slot's variable while Bind would give it without a search; null otherwise.
	[[gnu::always_inline]] VQzVariable* BoundVariable(uint16_t inSlot) { return fSlotCells[inSlot]; }
	// A kPointerTo operation, as the walk makes "->$v": the pointer into its register ioTarget
	// (bound to this run for a local); false when none is made.
	[[gnu::always_inline]] inline bool MakePointerTo(const CompiledOperation& inOperation, LanguageValue& ioTarget);
	// MakePointerTo past the pointer its run made last for the slot, from that pointer's reserve.
	[[gnu::noinline]] bool MakePointerToOtherwise(const CompiledOperation& inOperation);
	// MakePointerTo's pointer to the slot's variable, retained, when none kept is the one.
	[[gnu::noinline]] VQzPointer* MakePointerOtherwise(uint16_t inSlot);
	// The serial a made pointer to a slot of inScope is kept under, as the context's
	// MakeVariablePointer makes it: a local's is owned by the top entry, which notes that its
	// locals are pointed to; 0 for the others.
	[[gnu::always_inline]] inline uint32_t MadePointerSerial(uBYTE inScope);
	// The base of a kMember or kIndex operation; null when there is none.
	const LanguageValue* PathBase(const CompiledOperand& inOperand);
	// --- Operators and text comparisons
	[[gnu::always_inline]] inline bool Combine(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// Combine's ends out of line: a first operand that is not a plain kind, and every operand
	// past the first.
	[[gnu::noinline]] bool LoadOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand);
	[[gnu::noinline]] bool CombineOperand(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	[[gnu::noinline]] bool AppendToSharedText(LanguageValue& ioAccumulated, const LanguageValue& inOperand);
	[[gnu::noinline]] bool StartText(LanguageValue& outTarget, const LanguageValue& inText, size_t inUnits);
	// The text so far and the pieces after it in one new buffer of the value's own, made for
	// their whole length; false (the value so far released) when it cannot be had.
	struct JoinPiece {
		const UniChar* fUnits;
		size_t fCount;
	};
	// inViewed: the text so far is a view (fViewed), holding no reference to let go.
	bool JoinInNewBuffer(LanguageValue& ioAccumulated, const JoinPiece* inPieces, size_t inCount, bool inViewed = false);
	// A text of this many units or more is joined where its buffer is, moved to its new room
	// without a copy when it is large (VString::MoveBuffer).
	static constexpr size_t kMovedTextUnits = size_t(1) << 16;
	// JoinInNewBuffer's road for a long text (inLength units, the record's) whose buffer's every
	// holder is known here: the buffer moved to inRoom and the pieces put after its text; false,
	// nothing changed, otherwise.
	bool MoveJoined(uBYTE* ioRecord, size_t inLength, const JoinPiece* inPieces, size_t inCount, VIndex inRoom);
	// A text combined with + into a text whose buffer cannot take it in place, with the texts
	// the operations after it add to the same register ("a"+$b+f($c)+"-"+$d past the call):
	// the whole length found once and one buffer made of it. The last operation taken; null
	// when the text could not be made.
	[[gnu::noinline]] const CompiledOperation* JoinTexts(LanguageValue& ioAccumulated, const LanguageValue& inFirst, const CompiledOperation* inOperation, const CompiledOperation* inEnd, bool inViewed = false);
	// A first operand of a kind whose cell holds more than its bytes: copied as the walk copies
	// it (an object or collection by reference).
	[[gnu::noinline]] bool CopyOperand(LanguageValue& outAccumulated, const LanguageValue& inOperand);
	// A kLoad of an object, collection or pointer (which View does not give): its reference into
	// the register, as the walk reads it; false for any other operand.
	[[gnu::noinline]] bool LoadReference(const CompiledOperation& inOperation, LanguageValue& outTarget);
	[[gnu::noinline]] bool CombineGenerally(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// A comparison of two texts, both read where they are (CompiledTextCompare.cpp).
	[[gnu::noinline]] bool CompareTexts(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator);
	[[gnu::noinline]] int CompareTextOperands(const CompiledExpression& inExpression);
	[[gnu::noinline]] int ComparePropertyText(const CompiledExpression& inExpression);
	// Two texts compared where they are, by the operator or a text "=" or "#" a text constant
	// (their source's own).
	struct TextConditionSteps;
	// A text "=" or "#" a text constant's general road, the pattern told plain or not for the
	// next ones.
	[[gnu::noinline]] int CompareTextToPattern(std::u16string_view inText, uint16_t inConstant, std::u16string_view inPattern, bool inEqual, const ulmo::VCollator& inCollator);
	// The comparisons of a line's texts with constants (CompiledTextCompare.h): the collator they
	// compare under and the last text found plain, neither of which changes between them.
	struct TextComparisons {
		const ulmo::VCollator* fCollator;
		const uint8_t* fRanks;
		uint32_t fWild;
		const UniChar* fPlainUnits;
		size_t fPlainSize;
	};
	// The collator texts compare under, the comparisons made under it, the told patterns
	// (CompiledTextCompare.h).
	struct TextCompareSteps;
	// TextCompareSteps::TextCollator's road when the collators' settings serial moved.
	[[gnu::noinline]] const ulmo::VCollator* FetchTextCollator(uint64_t inSerial);
	// Its road for a constant not told yet: the constant's cell taken, the pattern told.
	[[gnu::noinline]] int CompareToUntoldPattern(std::u16string_view inText, uint16_t inConstant, bool inEqual, const ulmo::VCollator& inCollator);
	bool CombinePlainCells(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// --- Numbers
	// Numbers and booleans only, in registers of their own; false when anything else is met
	// (the cell path then evaluates the expression again: it has no side effects).
	bool EvaluateNumbers(const CompiledExpression& inExpression, NumberValue& outValue);
	// EvaluateNumbers for the other sources (it is inline in the runner's).
	bool EvaluateNumbersApart(const CompiledExpression& inExpression, NumberValue& outValue);
	// The number path from the expression's operation inFrom on, the registers before it already
	// set (a read the caller made); false, the registers then unknown, where the path declines.
	bool RunNumbersFrom(const CompiledExpression& inExpression, size_t inFrom);
	// The number path over the operations; with kCalls, calls are made with number arguments
	// (false after a call: fCallFailed when it left an error, else the walk goes on).
	template <bool kCalls>
	bool RunNumbers(const CompiledExpression& inExpression);
	// The number path's steps kept in line: operands, combinations, elements, its body (their
	// source's own).
	struct NumberSteps;
	// The same for an expression that fReals, on reals alone: false, with nothing written,
	// when an operand is anything else (before a call; after one, fMadeCalls tells).
	// With kMembers, the expressions of that shape (properties among the operands): the
	// others keep a lean loop.
	template <bool kCalls, bool kMembers = false>
	bool RunReals(const CompiledExpression& inExpression, NumberValue& outValue);
	bool RealOperand(const CompiledOperand& inOperand, const double* inRegisters, double& outValue);
	// RunReals<false>, without the operation loop for the expressions of a shape.
	bool RunRealsAlone(const CompiledExpression& inExpression, NumberValue& outValue)
	{
		const CompiledExpression::Shape shape = inExpression.fShape;
		return shape == CompiledExpression::Shape::kGeneral ? RunReals<false>(inExpression, outValue)
			: shape == CompiledExpression::Shape::kMembers  ? RunRealsWithMembers(inExpression, outValue)
															: RunRealShape(inExpression, outValue);
	}
	bool RunRealShape(const CompiledExpression& inExpression, NumberValue& outValue);
	// A kCompareConstant or kRemainderCompare expression's answer on reals alone (1 true, 0
	// false); -1, nothing done, when its operand is no real.
	int CompareRealShape(const CompiledExpression& inExpression);
	bool CompareToConstant(const CompiledExpression& inExpression, double inOperand);
	// A comparison of two reals within the comparison precision.
	bool CompareReals(double inLeft, double inRight, uBYTE inOperator);
	bool CallWithNumbers(const CompiledOperation& inOperation);
	// A Instruction::kRealKernelCall: its arguments that are no lent cells written as reals into
	// their registers, then CallKernel; false when the kernel cannot give the result.
	bool KernelCallOnReals(const CompiledOperation& inOperation, const double* inReals);
	// An fArraySizes expression's array_size as an operand of the number path: the count
	// in the call's result, false (the call's road) where the step does not serve.
	bool ArraySizeOperand(const CompiledOperation& inOperation);
	// A condition over array_size steps on the number path (1 true, 0 false); -1, no value
	// written, for the road with calls.
	[[gnu::noinline]] int ConditionOverArraySizes(const CompiledLine& inLine);
	[[gnu::always_inline]] double Precision()
	{
		if ((fReadings & kPrecisionRead) == 0) [[unlikely]]
			return ReadPrecision();
		return fPrecision;
	}
	// What the run read of the process and its error state, a bit each, holding until
	// something else may have run (a command's body, a method, the walk, a yield, an error
	// method, the debugger) or the run raised an error: each such step forgets them all.
	static constexpr uint8_t kPrecisionRead = 1; // fPrecision is the comparisons' precision
	static constexpr uint8_t kNothingRaisedRead = 2; // the task's errors empty, no error code
	[[gnu::always_inline]] void ForgetReadings() { fReadings = 0; }
	// Precision's first read in a run, out of line: the comparisons inline Precision everywhere.
	[[gnu::noinline, gnu::cold]] double ReadPrecision();
	// --- Expressions evaluated
	// False when the line must run through the walk instead.
	bool Evaluate(const CompiledExpression& inExpression) { return EvaluateFrom<false>(inExpression); }
	// With kPastCalls, the calls the line made already (fMadeCalls) keep their results.
	template <bool kPastCalls>
	[[gnu::noinline]] bool EvaluateFrom(const CompiledExpression& inExpression);
	// The cells EvaluateFrom's steps read: a variable's or a parameter's (an undefined cell when
	// there is none) and a text constant's, taken at its first use (null when it cannot be).
	static const LanguageValue& UndefinedCell();
	[[gnu::always_inline]] const LanguageValue* VariableCellOrUndefined(uint16_t inSlot)
	{
		VQzVariable* const variable = Bind(inSlot);
		return variable ? &variable->GetCell() : &UndefinedCell();
	}
	[[gnu::always_inline]] const LanguageValue* ParameterCellOrUndefined(uint16_t inIndex)
	{
		const LanguageValue* const cell = ParameterCell(inIndex);
		return cell ? cell : &UndefinedCell();
	}
	[[gnu::always_inline]] const LanguageValue* TextConstantCell(uint16_t inIndex)
	{
		const LanguageValue& text = fTexts[inIndex];
		if (text.fKind == lkUndefined) [[unlikely]]
			return TakeTextConstant(inIndex);
		return &text;
	}
	// EvaluateFrom's steps that take more than a few lines, numbers combined in place among them
	// (CompiledEvaluate.cpp).
	struct EvaluateSteps;
	[[gnu::noinline]] bool EvaluationFailed(bool inKeepRegisters);
	// --- Conditions and branches
	// 1 true, 0 false, -1 not a boolean, -2 empty (ConditionOf of the walk).
	[[gnu::always_inline]] inline int Condition(const CompiledLine& inLine);
	// A kComparisons condition: its comparisons on the numbers of their operands, the answer in
	// the result as the number path leaves it; the road past them (fRoadPastComparisons) when
	// an operand is no number or an element is not there.
	[[gnu::noinline]] int ConditionOfComparisons(const CompiledLine& inLine);
	// ConditionOfComparisons without the road past: -1, nothing written, where it would take it.
	[[gnu::noinline]] int ConditionOfComparisonsAlone(const CompiledLine& inLine);
	// Its road for the comparisons its leaf does not answer, the variables bound as it reads them.
	[[gnu::noinline]] int ConditionOfComparisonsOtherwise(const CompiledLine& inLine);
	// A kConstantComparisons condition answered as ConditionOfComparisons answers it, without a
	// call; -1, nothing written, for ConditionOfComparisons (a variable holding no number).
	[[gnu::always_inline]] inline int ConditionOfConstantComparisons(const CompiledLine& inLine);
	// A variable compared with a number constant (CompiledComparison::fVariableWithConstant): 1
	// true, 0 false, -1 when the variable holds no long or real.
	[[gnu::always_inline]] inline int CompareVariableWithConstant(const CompiledComparison& inComparison, double inPrecision);
	// The comparisons' answer, an element at a variable's index compared with a variable, an
	// element side's number (their source's own).
	struct ComparisonSteps;
	// The answer of kComparisons in the result, as the number path leaves it.
	[[gnu::always_inline]] void SetComparisonsAnswer(int inAnswer)
	{
		fBindPending = true;
		operators::SetBoolean(fRun.fResult, inAnswer != 0);
	}
	bool ComparedSide(const CompiledLine& inLine, const CompiledComparison::Side& inSide, bool& outLong, int32_t& outWhole, double& outReal);
	// The value of a condition with calls into ioResult, no error method on: a call that failed
	// ends the condition with the value so far, as in the walk.
	[[gnu::always_inline]] inline void ConditionValueWithCalls(const CompiledLine& inLine, MemHandle inTokens, LanguageValue& ioResult);
	// A fMakesObject call's kernel step (CallKernelApart's and CallLongKernel's), inIndex its
	// kernel site: its result made of its argument registers (those moved out of them), as its
	// kernel makes it; false, nothing done, for the kernel's road.
	[[gnu::noinline]] bool MakeObjectOfPairs(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// A fKindTestAt condition's answer (1 true, 0 false) into the result, as its call would give
	// it; -1, nothing done, for its call's road (another kind than it reads in place, no object
	// of its own properties, a command body or a debug log the call must meet, an error raised).
	int AnswerKindTest(const CompiledKindTest& inTest);
	// AnswerKindTest's every shape and case, from the start: the leaf's decline.
	[[gnu::noinline]] int AnswerKindTestOtherwise(const CompiledKindTest& inTest);
	// The place of a text key in a plain object where FindKeyPlace tries it first, when the
	// name there is the key; -1 otherwise (the key may still be elsewhere).
	[[gnu::always_inline]] inline sLONG HintedKeyPlace(const VJSONObject& inObject, std::u16string_view inKey) const;
	// A condition with calls (no shape, not two operands): ConditionOtherwise's binding and
	// Condition's road for calls in one frame.
	[[gnu::noinline]] int ConditionWithCalls(const CompiledLine& inLine);
	// A condition that compares an operand's real with a constant, maybe after a remainder, inline:
	// its answer (1 true, 0 false) in the result as a boolean; -1, nothing done, for any other.
	[[gnu::always_inline]] inline int ConditionComparingReal(const CompiledExpression& inCondition);
	[[gnu::noinline]] int ConditionOtherwise(const CompiledLine& inLine);
	// A condition without calls on the number path, booleans combined by & and | included: its
	// answer (1 true, 0 false) in the result, the line bound when something reads it (the path
	// raises nothing); -1, nothing done, otherwise.
	[[gnu::noinline]] int ConditionOnNumbers(const CompiledLine& inLine);
	// ConditionOtherwise's road for the conditions CompiledLine::fNumbersFirst names: the number
	// path, or while it gives no answer on the line two texts compared (both unbound), then
	// Condition's.
	[[gnu::noinline]] int ConditionNumbersFirst(const CompiledLine& inLine);
	// A line the path gave no answer for lately (texts, dates): Condition's road for a while
	// (NoteNumbersMissed).
	bool SkipsNumbers();
	// Condition of two operands combined, without calls and not on reals alone: two texts
	// compared (they raise nothing and read nothing of the line, which is bound when something
	// reads it), else the general one.
	[[gnu::noinline]] int ConditionOfTwoOperands(const CompiledLine& inLine);
	inline int AnswerCondition(int inAnswer);
	inline int ConditionOnTokens(const CompiledLine& inLine);
	// A fComparesTextConstant condition: the variable's text and the constant compared where
	// they are; ConditionOfTwoOperands for any other kinds.
	[[gnu::noinline]] int ConditionOfTextConstant(const CompiledLine& inLine);
	[[gnu::noinline]] int ConditionOfTextConstantOtherwise(const CompiledLine& inLine);
	[[gnu::noinline]] int ConditionOfTextPattern(const CompiledLine& inLine, std::u16string_view inText, const CompiledRunScratch::PlainPattern& inPattern);
	// Its comparison (1 true, 0 false), -1 for the road of two operands.
	[[gnu::noinline]] int CompareVariableToTextConstant(const CompiledExpression& inExpression);
	// The line's jump taken, past the lines that do nothing where it goes (counted for the
	// yields).
	[[gnu::always_inline]] void JumpPastNothing(const CompiledLine& inLine)
	{
		fNext = inLine.fJumpTarget;
		if (inLine.fJumpPassed != 0) [[unlikely]]
			CountPassedLines(inLine.fJumpPassed);
	}
	[[gnu::noinline]] void CountPassedLines(uint16_t inCount) { fYieldPacer->Count(inCount); }
	// An If line's condition: on to the next line when true, to the line after its branch when
	// false, a boolean expected raised for a condition of another kind.
	[[gnu::always_inline]] inline void RunIf(const CompiledLine& inLine);
	// An If line's comparison answered by the run's own steps: the result cell and where the run
	// goes when it is false.
	[[gnu::always_inline]] inline void SetIfAnswer(const CompiledLine& inLine, LanguageValue& ioResult, bool inAnswer);
	// The same for a line other than the current one (a Case branch, tested from its Case of);
	// inRealsTried: the reals alone were tried and did not take it.
	int Condition(const CompiledLine& inLine, MemHandle inTokens, bool inRealsTried = false);
	// Tests a Case of's branches from the one at inFrom; sets where the run goes, or the
	// failed branch and where the tests resume after the error method.
	[[gnu::noinline]] void TestBranches(const CompiledLine& inCase, size_t inFrom);
	// Its loops, each entered from it by a jump: for a Case of whose branches are each tested
	// as a condition, for one with runs of branches over texts, and over numbers.
	[[gnu::noinline]] void TestConditionBranches(const CompiledLine& inCase, size_t inFrom);
	[[gnu::noinline]] void TestTextBranches(const CompiledLine& inCase, size_t inFrom);
	[[gnu::noinline]] void TestNumberBranchesApart(const CompiledLine& inCase, size_t inFrom);
	// The same for a run not told plain, each pattern told or tested on its own; false with
	// ioAt where the answer stopped.
	[[gnu::noinline]] bool AnswerUnrankedBranches(const CompiledLine::TextBranch* inTexts, size_t& ioAt, size_t inEnd, const ulmo::VCollator& inCollator);
	// The run from inAt to inEnd (of the method's fTextBranches) told as TellTextRun tells it,
	// and when plain its branches ranked; null for a branch that starts no run.
	[[gnu::noinline]] const CompiledRunScratch::ToldTextRun* TellRankedRun(size_t inFirst, size_t inAt, size_t inEnd, const ulmo::VCollator& inCollator);
	// The run of text branches from the one at inAt (of the method's fTextBranches) told under
	// the ranks and wildcard: its patterns told that are not yet.
	[[gnu::noinline]] const CompiledRunScratch::ToldTextRun& TellTextRun(size_t inAt, size_t inEnd, const ulmo::VCollator& inCollator);
	// A constant's pattern told under the collator's ranks and wildcard, its cell taken first.
	const CompiledRunScratch::PlainPattern* TellPattern(uint16_t inConstant, std::u16string_view inPattern, const ulmo::VCollator& inCollator);
	// A branch tested as a condition out of the loop over texts (CaseSteps::TestBranch).
	[[gnu::noinline]] int TestBranchApart(int32_t inLine, size_t inAt);
	// Their parts inline in them, their source's own: a run of text or number branches answered
	// in one step, a branch tested as a condition.
	struct CaseSteps;
	// --- Registers
	void ClearRegisters()
	{
		for (LanguageValue& cell : fRegisters)
			if (cell.fKind != lkUndefined)
				DropCell(cell);
	}
	// ClearRegisters of the first inCount registers, those an expression uses (its fRegisters,
	// never more than the method's).
	void ClearRegistersBelow(size_t inCount) { ClearRegistersFrom(0, inCount); }
	// Those from inFrom up to inEnd.
	[[gnu::always_inline]] void ClearRegistersFrom(size_t inFrom, size_t inEnd)
	{
		for (LanguageValue *cell = fRegisters.data() + inFrom, *end = fRegisters.data() + inEnd; cell < end; ++cell)
			if (cell->fKind != lkUndefined)
				DropCell(*cell);
	}
	// --- Stores
	// The value (register 0's, or a call's result a fMovesResult line takes as it stands) into
	// the line's local; false, the value left where it is, when the walk must store it.
	bool StoreLocal(const CompiledLine& inLine, LanguageValue& ioValue);
	[[gnu::noinline]] bool StoreLocalOtherwise(const CompiledLine& inLine, VQzVariable& ioVariable, LanguageValue& ioValue);
	// A number or boolean into a declared local holding a number or boolean of another kind,
	// converted as the walk's assignment converts it; false, nothing changed, for other kinds.
	[[gnu::noinline]] bool StoreConverted(VariableRecord& ioRecord, const LanguageValue& inValue);
	bool StoreLocal(const CompiledLine& inLine) { return StoreLocal(inLine, fRegisters[0]); }
	// A local the run's table does not hold yet, made with the value as the walk's assignment
	// makes it (not declared, counted once, the value handed over; an undefined value makes
	// nothing); false, nothing changed, for another scope or a value the walk must store.
	[[gnu::noinline]] bool AddLocal(uint16_t inSlot, LanguageValue& ioValue);
	// AddLocal into the slot's frame record (KeepsLocalsInFrame), or for a local whose record
	// the table kept from its last emptying, at the place the slot last found it
	// (FindLocalOrNoteMiss), with no search nor miss noted; false, nothing changed, when that
	// place is not known to hold.
	[[gnu::noinline]] bool AddKeptLocal(uint16_t inSlot, LanguageValue& ioValue);
	// --- A called run's locals in frame records (CompiledRunScratch::fFrameLocals): while the
	// run is not made nothing finds its locals by name, and a local is its slot's record, bound
	// at its first store; a null local slot is a local that does not exist.
	bool KeepsLocalsInFrame() const { return !fMade && fCaller && !fScratch->fLocalsInTable; }
	// AddKeptLocal's step for a slot whose record is not made yet: made, then the value stored
	// in it (true, the memory error raised, when it cannot be made).
	[[gnu::noinline]] bool AddFrameRecord(uint16_t inSlot, LanguageValue& ioValue);
	// A fDeclaresLocals line in a run keeping its locals in frame records, as the declaration
	// makes them: a local that does not exist made in its record with the kind's empty value,
	// one of the kind already marked declared (counted as it was). False, nothing changed, when
	// the command must run: a run made or outermost, a text in a table of other texts, a local
	// held in a record of another kind (which the declaration converts).
	[[gnu::noinline]] bool DeclareFrameLocals(const CompiledCommandLine& inCommand);
	// DeclareFrameLocals past its usual case (each local new, of a kind whose empty value is the
	// cell's bytes alone).
	[[gnu::noinline]] bool DeclareFrameLocalsOtherwise(const CompiledCommandLine& inCommand);
	// The run's start past its first line (CompiledMethod::fStartSteps): the lines that do
	// nothing before it counted as passed, then the method's leading declarations
	// (CompiledMethod::fLeadingLocals) made when no stop is asked and each of their locals is new
	// in a run keeping its locals in frame records: the run starts past them, the lines counted
	// as passed. Otherwise the lines run.
	[[gnu::noinline]] void PassFirstLines();
	// Its array declaration, for a callee not made (its locals in frame records or in its own
	// table): a local that does not exist made with the array of the size, one holding an array
	// of the kind resized where it is (counted as a write). False, nothing changed, for a local
	// of another kind or an array that cannot be made.
	bool DeclareFrameArray(const CompiledCommandLine& inCommand);
	// That declaration's size where it is (CompiledCommandLine::fDeclaredKind): false for a value
	// that is no whole number of no sign, which the command converts or refuses itself.
	bool DeclaredArraySize(const CompiledCommandLine& inCommand, int32_t& outSize);
	// A variable_clear line's local in a callee not made (in its frame record or its own table)
	// emptied as the command empties it (a
	// number 0, an empty text, an array of no element); true for one that does not exist. False,
	// nothing changed, for the kinds the command clears itself.
	bool ClearFrameLocal(uint16_t inSlot);
	// DeclareFrameLocals for a callee not made whose locals are in its table (it was made in
	// an earlier call): the table's own declaration of inKind, which nothing else finds by name yet.
	bool DeclareTableLocals(const CompiledCommandLine& inCommand, uBYTE inKind);
	// The run made: the records holding a local go into the locals table where they are, which
	// the walk and every road by name read from then on.
	void MoveFrameLocalsIntoTable();
	// After a call of ioCallee (this its caller): its frame records left empty, its locals table
	// emptied for the next call (or let go when another holds it), its local slots unbound.
	void EndCalleeLocals(CompiledRun& ioCallee, CompiledRunScratch& ioScratch, bool inMade);
	// StoreLocal's step for an object or collection value; false, nothing changed, for the walk.
	[[gnu::noinline]] bool StoreReference(VQzVariable& ioVariable, LanguageValue& ioValue);
	// A kAssignElement line past the numbers' road, which the run's loop tries first.
	bool StoreElement(const CompiledLine& inLine) { return StoreElementIn<false, true>(inLine, nullptr); }
	// StoreElement into the array of the line's slot, or with kPointed into ioPointed, the cell
	// of the array a pointer names (the line's pointer resolved before the index, as the walk
	// resolves it).
	// (kNumbersTried: StoreNumberElement declined the line already.)
	template <bool kPointed, bool kNumbersTried = false>
	bool StoreElementIn(const CompiledLine& inLine, LanguageValue* ioPointed);
	// StoreElementIn on numbers (index and value without calls): a number or boolean into a
	// numeric or boolean array; false, nothing evaluated that shows nor changed, for the cells.
	template <bool kPointed>
	bool StoreNumberElement(const CompiledLine& inLine, LanguageValue* ioPointed);
	// StoreNumberElement's usual line, which the run's loop tries first: an index fQuickIndex
	// reads, into a long or real array, of a lone element of a long or real array or of a
	// number the value's road gives. False, nothing written, where a kind or a place is not the
	// one it takes: the general steps then run the line.
	bool QuickStoreNumberElement(const CompiledLine& inLine);
	// Its road past an own element's copy (CompiledLine::fCopiesOwnElement) at once.
	[[gnu::noinline]] bool QuickStoreNumberElementOtherwise(const CompiledLine& inLine);
	// An fQuickIndex expression's position, as the number path reads an index: its operand's
	// real, or its long widened to a real, combined with the constants, then rounded. False,
	// nothing read, for an operand of another kind (or missing) or a negative position.
	[[gnu::always_inline]] inline bool QuickPosition(const CompiledExpression& inIndex, int32_t& outPosition);
	// The real of a variable, a parameter or a constant, a long widened; false for another kind
	// or none.
	[[gnu::always_inline]] inline bool QuickOperandReal(const CompiledOperand& inOperand, double& outValue);
	// A kAssignPointedElement line ("$p->{i}:=value", "$1->{i}:=value"), through a pointer to a
	// whole array variable, as StoreElement writes; false, nothing written nor raised, for the
	// rest (the walk's).
	bool StorePointedElement(const CompiledLine& inLine);
	bool StoreField(const CompiledLine& inLine);
	bool StoreMember(const CompiledLine& inLine);
	// StoreMember's "$o.name:=value" of a value the number path takes into a property a plain
	// object has; false, nothing changed nor raised, for the general road.
	bool StoreNamedNumber(const CompiledLine& inLine, VJSONObject& ioObject);
	// Its parts inline in the member steps, their sources' own (a plain collection's number
	// element, a property's update by an operand, a push on the line).
	struct MemberSteps;
	// The same into a property a plain object has, the key a lone variable's Unicode text; false,
	// nothing changed, for a new property or anything else.
	[[gnu::noinline]] bool StoreObjectNumber(const CompiledLine& inLine, VJSONObject& ioObject);
	// A fStoresIndexedNumber line's store on the number path, the line not bound (nothing there
	// reads it), then the check for a stop; false, nothing changed nor raised, for StoreMember's
	// road.
	[[gnu::noinline]] bool StoreIndexedNumber(const CompiledLine& inLine);
	[[gnu::noinline]] bool StoreMemberGenerally(const CompiledLine& inLine, const LanguageValue& inCell);
	// ReadIndex's read of a plain object by a Unicode text key, when the property is one
	// ReadPlainWhereItIs reads or is missing: read where it is into ioTarget (undefined when
	// missing); false, nothing done, for the rest.
	bool ReadNumberByKey(const VJSONObject& inObject, const LanguageValue& inKey, LanguageValue& ioTarget);
	// A kIndex operation on the number path (inAt among the operations from inFirst): a plain
	// object's property at the text a variable loaded just before holds, or a collection's
	// element at a number, when it is a number; false, nothing written, for the cells' road.
	bool ReadNumberIndex(const CompiledOperation* inAt, const CompiledOperation* inFirst);
	// Whether the number path's load of a variable that failed (inAt) is a text key the kIndex
	// after it (before inEnd) reads from the variable itself.
	static bool LoadsIndexKey(const CompiledOperation* inAt, const CompiledOperation* inEnd)
	{
		return inAt + 1 != inEnd && inAt[1].fCode == Instruction::kIndex && inAt[1].fMember == inAt->fTarget && inAt->fCode == Instruction::kLoad && !inAt->fMinus;
	}
	// A Unicode text cell's units where they are, as a key (VInlineString::View, inline).
	[[gnu::always_inline]] static inline std::u16string_view KeyUnits(const LanguageValue& inText)
	{
		const uBYTE* const record = CellBytes(inText) + kInlineStringOffset;
		const UniChar* const buffer = ulmo::VInlineString::GetBuffer(record);
		const sLONG length = ulmo::VInlineString::GetLength(record);
		return buffer && length > 0 ? std::u16string_view(buffer, size_t(length)) : std::u16string_view();
	}
	// A text key's hash among OutermostRun::fKeyPlaces: its length and its first and last units.
	[[gnu::always_inline]] static size_t KeyPlaceSlot(std::u16string_view inKey)
	{
		const size_t size = inKey.size();
		const uint32_t mixed = size == 0 ? 0 : uint32_t(inKey[0]) ^ (uint32_t(inKey[size - 1]) << 1) ^ (uint32_t(size) << 2);
		return mixed & (OutermostRun::kKeyPlaces - 1);
	}
	// The place of a text key in a plain object, -1 when it has none: tried first where a key
	// of its hash was last found (a line reads and writes "$o[$k]" at one place, a loop reads a
	// few keys in turn), else by the object's own search, which keeps the place. A name is at
	// one place at most: the name there is checked.
	[[gnu::always_inline]] inline sLONG FindKeyPlace(const VJSONObject& inObject, std::u16string_view inKey);
	// A path's value that is a number, a text, a plain object or a collection, into ioTarget as
	// the path's read gives it (a real; a Unicode text sharing the value's buffer; the object or
	// collection by reference); false, nothing done, for any other.
	static bool ReadPlainWhereItIs(const ulmo::VJSONValue& inValue, LanguageValue& ioTarget);
	// A kMemberCall line: false, nothing run nor raised, for what the walk runs (no collection,
	// no such member, arguments the operations or the member's syntax do not take).
	bool CallMemberLine(const CompiledLine& inLine);
	// A fPushes line run as RunStoreLine runs it, Push's road first (then the step of the End
	// for after it, fBeforeEndFor); false, nothing done, for the usual road of member calls.
	[[gnu::noinline]] bool RunPushLine(const CompiledLine& inLine);
	// A member line's argument that is a call's result alone (CompiledCommandLine::fMovedResults)
	// into its register: an object or collection moved, anything else read as its load reads it;
	// false where the load would have stopped the evaluation.
	bool TakeMemberArgument(const CompiledOperation& inLoad);
	// The moved results back in their places for the walk (see PutBackMovedResult).
	void PutBackMemberArguments(const CompiledLine& inLine);
	// What "$v.name(...)" calls: a collection's member function as the finder answers it (kept
	// in the working state while the finder's generation holds), or the one a plain object's
	// property holds (fCollection null); the receiver held until the call is over.
	struct MemberTarget {
		VQzMemberFunction* fFunction = nullptr;
		VJSONArray* fCollection = nullptr;
		VRefPtr<IRefCountable> fHoldReceiver;
		VRefPtr<VQzMemberFunction> fHoldFunction; // an object's: its property may change
		uint64_t* fMatched = nullptr; // the kept argument kinds (CallMemberWithValues)
		// Set by the caller: a collection receiver is not held (fHoldReceiver stays empty)
		// while nothing can change the variable it is read from (CompiledLine::fMemberUnheld).
		bool fUnheld = false;
	};
	// False, nothing run nor raised, for what the walk calls or refuses: no collection or
	// object, no such member, an object with its own implementation, and with inReadOnly a
	// member that may change something.
	bool FindMember(uint16_t inSlot, uint16_t inName, bool inReadOnly, MemberTarget& outTarget);
	// FindMember for the object or collection (inKind) a kMemberCall line's path reaches.
	bool FindMemberOnPath(const CompiledLine& inLine, MemberTarget& outTarget);
	bool FindMemberOf(uBYTE inKind, IRefCountable* inReceiver, uint16_t inName, bool inReadOnly, MemberTarget& outTarget);
	// A kMemberCall line's member called with its evaluated arguments (registers 1...), the
	// results it moved put back when it was not called.
	bool CallFoundMember(const CompiledLine& inLine, MemberTarget& ioTarget);
	// The member called with the inCount values of ioValues (cleared by the call);
	// CallMemberWithValues' answer (false: not matched, the values left, maybe converted).
	bool CallMember(MemberTarget& ioTarget, LanguageValue* ioValues, size_t inCount, LanguageValue& outResult, int16_t& outCode);
	// The one step of "$p->:=$p->+x" on a number by a number, on the variable the kept road
	// finds: 1 done, 0 the variable found and the step declined, -1 no variable found.
	int UpdatePointedKept(const CompiledLine& inLine);
	// The pointers' steps kept in line: an operand's pointer, the variable it names found and
	// kept, a number's update through it (their source's own).
	struct PointerSteps;
	// A kAssignPointed line past UpdatePointedKept (inUpdateTried: its step declined the variable
	// found), as the walk writes through a pointer to a whole variable that exists, undeclared,
	// with a value of a kind the operations take; false, nothing written nor raised, for the rest.
	[[gnu::noinline]] bool StorePointed(const CompiledLine& inLine, bool inUpdateTried);
	// StorePointed past its update step: the value evaluated and stored.
	[[gnu::noinline]] bool StorePointedValue(const CompiledLine& inLine, VQzPointer& ioPointer);
	// While a kAssignPointed line's value with no calls is evaluated: the pointer it stores
	// through and the variable found for it, which a read of the same pointer there takes as
	// it is (no language code runs meanwhile, so nothing comes, goes or changes the pointer).
	const VQzPointer* fLinePointer = nullptr;
	VQzVariable* fLinePointee = nullptr;
	// --- Commands and direct bodies
	// A kCommand line: its value arguments evaluated, the command called with them and its lone
	// variables; the walk runs the line when they do not match as they stand.
	[[gnu::noinline]] void ExecuteCommand(const CompiledLine& inLine);
	// A command line whose arguments' shapes its memo matched: the body gets the cells where
	// they are (constants lent, evaluated values moved, variables read or referred to). False,
	// nothing done, otherwise.
	bool CallCommandOnCells(const CompiledCommandLine& inCommand, LanguageValue& ioResult);
	// A command line whose command has a direct body (DirectBodies.h) that the context runs:
	// the body called on the cells when the memo matched every argument as a value. False,
	// nothing done, otherwise.
	[[gnu::noinline]] bool CallDirectBody(const CompiledCommandLine& inCommand, LanguageValue& ioResult);
	// Plans the line's call of its direct body in outPlan; false (nothing planned) when the
	// arguments are not all constants, lone variables or evaluated values.
	bool PlanDirectBody(const CompiledCommandLine& inCommand, LanguageCommandProc inBody, DirectSitePlan& outPlan);
	// The verdict of ioPlan found again (planned anew when its site or body changed): false when
	// the line's body does not serve it now (the generic road runs it).
	[[gnu::noinline]] bool RenewDirectVerdict(const CompiledCommandLine& inCommand, DirectSitePlan& ioPlan);
	// A command line (at inCurrent) of lone constants and variables whose command has a direct
	// body, run on that road (the line bound, the body's result dropped), then a stop checked and
	// the step of a loop it ends taken (StepForAfterLine); false, nothing done, when the generic
	// road is to run it.
	[[gnu::noinline]] bool CallDirectLine(const CompiledLine& inLine, int32_t inCurrent);
	// The direct road's parts inline in its callers, which read the run's state
	// (CompiledDirectBody.cpp).
	struct DirectBodySteps;
	// CallDirectLine's road through the body.
	[[gnu::noinline]] bool CallDirectLineOnBody(const CompiledLine& inLine, int32_t inCurrent);
	// After a quick road that asked to: the other tasks run, the line bound and current on the frame.
	[[gnu::noinline]] void GiveWayAfterQuickRoad();
	// The same for any planned call (a line's or an expression's): inReals, when given, the
	// value arguments as the number path made them; outCode the context's error code after it.
	bool CallCommandOnCells(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
		LanguageValue& ioResult, int16_t& outCode)
	{
		return CallCommandOnCellsIn<false>(inCommand, inArguments, inCount, inMatch, inReals, ioResult, outCode, nullptr);
	}
	// The same for a run not made: a side-effect-free body taking values only runs on inFrame
	// (FrameForBody's), the run made only when something was raised; false, nothing done, for
	// the rest.
	bool CallCommandOnFrame(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
		LanguageValue& ioResult, int16_t& outCode, calcblock& inFrame)
	{
		return CallCommandOnCellsIn<true>(inCommand, inArguments, inCount, inMatch, inReals, ioResult, outCode, &inFrame);
	}
	template <bool kOnFrame>
	bool CallCommandOnCellsIn(int16_t inCommand, const CompiledCommandLine::Argument* inArguments, int32_t inCount, const CommandMatchMemo& inMatch, const double* inReals,
		LanguageValue& ioResult, int16_t& outCode, calcblock* inFrame);
	// MakeCall's step for a member function called in an expression (CompiledCall::fMember): false,
	// nothing called nor raised, for what the walk calls (no collection, no such member,
	// arguments the member's syntax does not take as they stand), and, with fCallFailed, after
	// a call that left an error. The result is the walk's: through its JSON form.
	[[gnu::noinline]] bool MakeMemberCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const double* inReals);
	bool fNestedMade = false; // a nested call's result is kept
	[[gnu::noinline]] bool MakeDetourCall(const CompiledCall& inCall, const CompiledOperation& inOperation, bool inNumbers, const double* inReals);
	// MakeCall's step for a command with lone variables among its arguments (CompiledCall::fPlan).
	[[gnu::noinline]] bool MakePlannedCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const double* inReals);
	// Its road past the array steps: the line bound, the body called on the cells or the
	// arguments matched.
	[[gnu::noinline]] bool MakePlannedCallOnLine(const CompiledCall& inCall, const double* inReals);
	void PrepareArgument(const CompiledCommandLine::Argument& inPlanned, CommandArgument& outArgument);
	// --- Array steps
	// array_size, array_elements_insert, array_elements_delete, array_find or array_match_count on a
	// whole variable's array where its table keeps it (CompiledArraySteps.cpp); false, nothing
	// done nor raised, for what the command's call makes. inReals, from a number path, holds the
	// values of the arguments that are no variables.
	// inSite: the site's verdict's place (0xFFFF: none, everything asked each time).
	[[gnu::always_inline]] inline bool RunArrayStep(int16_t inCommand, const CompiledCommandLine::Argument* inPlan, size_t inCount, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult,
		const double* inReals = nullptr)
	{
		if (inCommand == kArraySizeCommand)
			return inCount == 1 && RunArraySize(inPlan[0], inMatch, inSite, outResult);
		if (inCommand == kArrayInsertCommand || inCommand == kArrayDeleteCommand)
			return RunArrayEdit<false>(inCommand, inPlan, inCount, inMatch, inSite, outResult, inReals);
		return (inCommand == kArrayFindCommand || inCommand == kArrayCountCommand) && RunArrayEdit<true>(inCommand, inPlan, inCount, inMatch, inSite, outResult, inReals);
	}
	// An fArrayEdit line as the edit's step, its values evaluated on the number path; false,
	// nothing changed nor raised, for ExecuteCommand's road.
	[[gnu::noinline]] bool RunArrayEditLine(const CompiledLine& inLine);
	// The parts of the steps inline in them, which read the run's state (CompiledArraySteps.cpp).
	struct ArraySteps;
	[[gnu::noinline]] bool SizeWithConstantAtOnce(const CompiledExpression& inValues);
	// Its combination of the count with a constant other than a real added or taken.
	[[gnu::noinline]] bool CombineSizeWithConstant(const CompiledOperation& inCombine, const CompiledConstant& inConstant, int32_t inCount, NumberValue& outNumber);
	// RunArrayEditLine's road when the step at once declines: the number values as cells.
	[[gnu::noinline]] bool ArrayEditOnCells(const CompiledCommandLine& inCommand);
	// An element index whose calls are all array_size steps, on the number path; false for the
	// cells (nothing changed nor raised, a call's result maybe made).
	bool IndexOfArraySizes(const CompiledExpression& inIndex, int32_t& outPosition);
	// The text a lone variable or parameter holds (inLoad) shared into a text element; false,
	// nothing done, for another operand or kind.
	bool StoreLoneTextElement(const CompiledOperation& inLoad, uBYTE* ioElement);
	// "$a{array_size($a)}:=$t", maybe with a constant added to the count (an fOneSize index of
	// the line's own array): a lone text variable or parameter shared into that element of a
	// text array, the count read at once; false, nothing done, for StoreElementIn's roads.
	[[gnu::noinline]] bool StoreTextAtOwnSize(const CompiledLine& inLine);
	// A kAppendsElement line and the store after it as one append: the text shared into one
	// element made past the last, where both lines' steps would run (RunArrayEditLine's and
	// StoreTextAtOwnSize's); false, nothing done, for the lines apart.
	[[gnu::noinline]] bool AppendTextElement(const CompiledLine& inInsert);
	// The insert and the store after it at once: the store's line counted for the yields
	// (neither calls), the stop looked for after both. False: the lines run apart.
	[[gnu::always_inline]] bool RunAppendLines(const CompiledLine& inInsert, VYieldPacer& ioPacer)
	{
		if (!AppendTextElement(inInsert))
			return false;
		const CompiledLine& store = (&inInsert)[1];
		ioPacer.Count(1 + store.fFollowPassed);
		fNext = store.fFollow;
		CheckStop();
		return true;
	}
	// Its roads: array_size's, and the others' (kSearch: array_find's and array_match_count's).
	[[gnu::noinline]] bool RunArraySize(const CompiledCommandLine::Argument& inArray, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult);
	template <bool kSearch>
	[[gnu::noinline]] bool RunArrayEdit(int16_t inCommand, const CompiledCommandLine::Argument* inPlan, size_t inCount, const CommandMatchMemo& inMatch, uint16_t inSite, LanguageValue& outResult, const double* inReals);
	CompiledRunScratch::CommandSite* ArraySiteAt(uint16_t inSite) { return inSite < fScratch->fArraySites.size() ? &fScratch->fArraySites[inSite] : nullptr; }
	bool RunArraySearch(bool inCounting, const LanguageValue& inArray, const LanguageValue& inProbe, const LanguageValue* inStart, LanguageValue& outResult);
	static bool MayBeArrayStep(int16_t inCommand) { return IsArrayStepCommand(inCommand); }
	// --- Texts appended and numbers updated
	[[gnu::noinline]] bool StoreTextConstant(const CompiledLine& inLine);
	// The variable an assignment's value is for while it is evaluated: a text the value began
	// as may grow in its buffer past the variable's characters (see AppendPastSharer).
	const LanguageValue* fAppendTarget = nullptr;
	void EndAppendTarget(uint16_t inSlot);
	[[gnu::always_inline]] inline bool UpdateNumberByOperand(const CompiledLine& inLine);
	// Its road past a bound variable's kind (inBound, that variable's number; null: the operand
	// not read yet).
	[[gnu::noinline]] bool UpdateNumberByOperandOtherwise(const CompiledLine& inLine, const LanguageValue* inBound);
	// --- Parameters
	// The cell of parameter N when the run has it; null otherwise.
	LanguageValue* ParameterCell(int32_t inNumber) const { return ParameterCellInline(inNumber); }
	[[gnu::always_inline]] LanguageValue* ParameterCellInline(int32_t inNumber) const
	{
		if (inNumber > fLastParameter)
			return nullptr; // the handle may be null then
		LanguageValue* const cells = *fParameterHandle;
		return cells ? cells + inNumber : nullptr;
	}
	bool StoreParameter(const CompiledLine& inLine);
	// A fStoresLoneOperand line holding a text, into a parameter left empty: the buffer shared as
	// StoreParameter shares it, without its shape tests; StoreParameter for anything else.
	[[gnu::noinline]] bool StoreLoneText(const CompiledLine& inLine);
	// The cell of an expression that is one parameter or bound variable read as it is, holding a
	// text now; null for any other.
	[[gnu::always_inline]] const LanguageValue* LoneText(const CompiledExpression& inValue)
	{
		if (inValue.fShape != CompiledExpression::Shape::kOperand)
			return nullptr;
		const CompiledOperation& first = inValue.fOperations.front();
		if (first.fCode != Instruction::kLoad || first.fOperator != OpMultiply || first.fMinus)
			return nullptr;
		const LanguageValue* cell = nullptr;
		if (first.fOperand.fSource == CompiledSource::kParameter)
			cell = ParameterCellInline(first.fOperand.fIndex);
		else if (first.fOperand.fSource == CompiledSource::kVariable)
			if (const VQzVariable* variable = fSlotCells[first.fOperand.fIndex])
				cell = &variable->GetCell();
		return cell && cell->fKind == lkUnicodeText ? cell : nullptr;
	}
	// Moves ioValue into parameter N as the walk would; false when the walk must.
	bool StoreParameterValue(int32_t inNumber, LanguageValue& ioValue);
	// StoreParameterValue with its usual case inline: a number, boolean or text into a
	// parameter of no declared kind (a function's "$0:=...") moves in whole.
	[[gnu::always_inline]] bool StoreParameterValueInline(int32_t inNumber, LanguageValue& ioValue);
	// The move of StoreParameterValueInline's usual case: DropCell and CopyCellBytes in one
	// call (out of line: the run's line loop, where the store is inlined, stays as lean).
	[[gnu::noinline]] static void MoveIntoParameter(LanguageValue& ioCell, LanguageValue& ioValue);
	// --- Calls of commands and kernels
	// The kCall operation: false when it stops the evaluation, with fCallFailed set when the
	// call was made and left an error (the line then ends there, as in the walk).
	// inNumbers: the number paths made the arguments numbers, no kind to check. inReals: the
	// arguments as reals, not yet in the registers (a direct call takes them as they are).
	// inOrdinary: the ordinary road for a call that is fDetour (MakeDetourCall's).
	// inLent: the cell evaluation's call, which passed over the loads of the call's fLent.
	bool MakeCall(const CompiledOperation& inOperation, bool inNumbers = false, const double* inReals = nullptr, bool inOrdinary = false, bool inLent = false);
	// The roads other than CallMatchedCommand's, every argument in its register.
	bool MakeCallOtherwise(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// A command that changes nothing, called with arguments of kinds it matched before as they
	// stood (its memo): the body runs on the frame FrameForBody gives, the lent arguments read in
	// their cells, the others in their registers (inReals put there first), cleared after.
	// A command with a kernel (CommandKernels.h) for the context's body takes it first: no frame
	// is needed unless it declines.
	// False, with nothing done but inReals put into the registers, for the other roads.
	[[gnu::noinline]] bool CallMatchedCommand(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, bool inNumbers, const double* inReals, bool inLent);
	// Its body road: the body on the frame, the arguments in inPointers (inTexts: the registers
	// from ioArguments holding texts, inLent: the cells passed where they are).
	[[gnu::noinline]] bool CallMatchedBody(const CompiledCall& inCall, LanguageValue* ioArguments, LanguageValue* const* inPointers, size_t inCount, uint32_t inTexts, uint8_t inLent, int16_t& outCode);
	// Nothing raised yet that the body would report: its kernel may give the result. Read once
	// until something else runs or the run raises (ForgetReadings).
	[[gnu::always_inline]] bool NothingRaisedBeforeKernel()
	{
		if ((fReadings & kNothingRaisedRead) != 0) [[likely]]
			return true;
		const ulmo::VErrorContext* const errors = TaskErrors();
		if (!errors || !errors->IsEmpty() || (fOuter->fErrorsHere ? HasError() : GetEffectiveLanguageContext(fContext)->PeekOwnErrorCode() != 0))
			return false;
		fReadings |= kNothingRaisedRead;
		return true;
	}
	// A Instruction::kKernelCall: the call's kernel (fixed when compiled, run while the context's
	// body is the one it stands for) on its inCount arguments where they are (a register from
	// ioArguments on, or a lent cell), the result in the call's place. True with the call made
	// and its registers left empty; false, nothing changed that MakeCall's roads read, when the
	// kernel cannot serve. KernelCallSteps::CallKernel, its kKernelCall step (a call of one to
	// three arguments, the usual counts, in line with no frame of its own; another count by
	// CallKernelApart), CallKernelOf (a planned call's, its arguments as the plan names them:
	// CallPlannedKernel; a call of more arguments than a memo key of a byte each holds:
	// CallLongKernel) and a planned call's step (CompiledKernelCalls.h).
	struct KernelCallSteps;
	[[gnu::noinline]] bool CallKernelApart(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// A planned call's arguments for its kernel by the plan's fields: values in other registers
	// than their own (KernelCallSteps::ReadPlannedKernelArguments reads them by its bits).
	[[gnu::noinline]] bool ReadPlanFields(const CompiledCall& inCall, uint32_t inCount, bool inUnicode, LanguageValue* ioRegisters, const LanguageValue** outArguments, uint64_t& ioKey, uint32_t& outLent);
	[[gnu::noinline]] bool CallPlannedKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// A kPlannedKernelCall: CallPlannedKernel straight from the evaluation, its decline noted
	// for MakePlannedCall.
	bool PlannedKernelStep(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// An fOperandKernel call's value, the kernel's answer without its call: its arguments read
	// where they are (a lent cell, a planned call's constant or lone variable, else inReals),
	// under the site's verdict for their kinds, nothing raised before. False, nothing done, for
	// the kernel's road (no verdict, other kinds, a value the kernel declines).
	// OperandKernelSteps (CompiledOperandKernels.h): OperandKernelCells, the verdict and the
	// cells (null: the real); OperandKernelAnswer, the kernel's value of them; TextKernelAnswer,
	// the text kernels' (kTextFind, kCharacterCode) for a condition or an assignment of their
	// value alone; OperandKernelStep, a kKernelCall real step's, its result in the call's place;
	// OperandKernelOfExpression, the value of an expression's fOperandKernel call, inTail + 2
	// from its end (a character read as an argument taken where the text holds it).
	// inUnitArgument (kNoUnitArgument: none): the argument that is inUnit, a unit of a text read
	// where the text holds it (CompiledCall::fUnitRead), its cell kUnitArgumentCell.
	struct OperandKernelSteps;
	static constexpr uint32_t kNoUnitArgument = 0xFF;
	// The count of arguments an fOperandKernel call takes.
	static uint32_t OperandKernelCount(const CompiledCall& inCall) { return 1 + ((CompiledCall::kTwoArgumentKernels >> uint32_t(inCall.fOperandKernel)) & 1); }
	// The unit a condition's character read "$t[[i]]" (inRead, its index loaded by inIndex) would
	// read, found where the text holds it as ReadCharacter finds it: false, nothing done, for
	// ReadCharacter's road (no text, an index of another kind, a place out of the text).
	bool UnitOfCharacterRead(const CompiledOperation& inIndex, const CompiledOperation& inRead, std::u16string_view& outUnit);
	// A kOperandKernel condition: the call's value (its operation the third from the end, past
	// its arguments' lent loads) compared with the constant, the answer (1 true, 0 false) in the
	// result as a boolean; ConditionWithCalls's answer where the value is not had so.
	[[gnu::noinline]] int ConditionOfOperandKernel(const CompiledLine& inLine);
	// A line fAssignsOperandKernel, fUpdatesByKernel or fChangesOwnText marks, its store made;
	// false, nothing done, for the line's road with calls.
	[[gnu::noinline]] bool AssignOperandKernel(const CompiledLine& inLine);
	// Its step for the fAssignsOperandKernel and fUpdatesByKernel lines (apart, so that they keep
	// a lean one).
	[[gnu::noinline]] bool AssignKernelNumber(const CompiledLine& inLine);
	// Its step for a CompiledLine::fChangesOwnText line: the text changed in its variable by the
	// command's kernel, as the call and the store would leave it.
	[[gnu::noinline]] bool ChangeOwnText(const CompiledLine& inLine);
	// The planned call whose kernel step last declined, for MakePlannedCall not to try it again
	// (a stale one only sends a call to its body, which gives the same).
	const CompiledCall* fPlannedDeclined = nullptr;
	[[gnu::noinline]] bool CallLongKernel(const CompiledCall& inCall, uint16_t inIndex, uint32_t inCount, LanguageValue* ioArguments);
	// CallMatchedCommand's numbers given apart: into the argument registers as literal reals
	// (outPointers to them); answers their kinds' part of the memo key.
	[[gnu::noinline]] uint64_t PutRealArguments(LanguageValue* ioArguments, const double* inReals, size_t inCount, LanguageValue** outPointers);
	// CallCommandOnCellsIn's kernel road, every argument a value (ioCells the evaluated and lent
	// ones, inVariables the lone variables, a bit each in inLone): true with the result given
	// and the evaluated cells cleared; false with nothing done.
	[[gnu::noinline]] bool RunKernelOnCells(int16_t inCommand, LanguageValue* const* ioCells, VQzVariable* const* inVariables, uint32_t inLone, uint32_t inLent, int32_t inCount,
		VDBLanguageRoot* inRoot, LanguageValue& ioResult);
	// The loads of the call's lent arguments into their registers, as the cell evaluation makes
	// them; false where it would stop (the walk runs the line).
	[[gnu::noinline]] bool LoadLentArguments(const CompiledCall& inCall, const CompiledOperation& inOperation);
	// Whether the walk would come to the call: the arguments before it in a method's call hold
	// values (CompiledCall::fValuesBefore), and those before each command's argument it stands in
	// lead the walk's match to that argument (CompiledCall::fBefore).
	[[gnu::noinline]] bool ArgumentsLeadToCall(const CompiledCall& inCall);
	// The key of CommandEvaluatesArgument's memo for the shapes as the run finds them; 0 when
	// they have none (an operator, a variable not at hand, a kind no key holds, too many).
	uint64_t ArgumentsBeforeKindsKey(const ArgumentsBefore& inBefore);
	// The frame a body that changes nothing runs on: the run's own when made, else the nearest
	// made run's when this run's would be the same (default table, caller value); null when none.
	calcblock* FrameForBody();
	// The cell a lent argument is read in (an undefined one for a variable or parameter the
	// run does not have); null when the body cannot read it there.
	const LanguageValue* LentCell(const CompiledOperand& inOperand);
	// The memory error raised for a body that ran out of memory.
	[[gnu::cold]] void RaiseMemoryFull(CommandCallBlock& ioBlock);
	// --- Direct calls of project methods
	// The call run directly when the callee's compiled form runs here; false, with nothing
	// done, when it takes the general way. The arguments are inReals when given, else the
	// registers'.
	// The precision stays known when the callee left it as it read it and nothing ran since.
	bool DirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// DirectCall when the site's kept frame does not hold as it stands: the target and code
	// looked up, pure frames tried, the callee's working state found and armed. inPureKeptTried:
	// DirectCall already tried the site's kept pure frame.
	[[gnu::noinline]] bool DirectCallOtherwise(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, uint64_t inEpoch, const char* inStackTop, bool inPureKeptTried);
	// A direct call's parts inline in its roads, which read the run's state
	// (CompiledDirectCall.cpp).
	struct DirectCallSteps;
	// A call on the pure frame its site kept (a pure callee that ran alone), its target, code and
	// form as kept; false, nothing done, when the frames do not take it.
	[[gnu::noinline]] bool RunKeptPureFrame(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals, const CompiledRunScratch::KeptFrame& inKept);
	// DirectCall's road when the site has no kept frame to take: the callee's form (outCallee),
	// a pure frame when one serves (outRan; not tried again with inPureTried), else its working
	// state found, its state set and its run armed (outRun); null when the general way takes the
	// call. outPureOff: pure frames were turned off for the call (the stack is short).
	[[gnu::noinline]] CompiledRunScratch* ArmDirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, const double* inReals, int16_t& outCode, std::unique_ptr<CompiledRunScratch>& outTaken, CompiledRun*& outRun, const CompiledMethod*& outCallee, bool inPureTried, bool& outPureOff, bool& outRan);
	// A side-effect-free command called while this run is not made, on the nearest made frame
	// (the frame is made only when the command raised something); false, with nothing done
	// but inReals put into the argument registers, where it takes the made road.
	bool CallCommandOnMadeFrame(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// What the pure frames of this run's method find for the call: the callee the usual way
	// found. Cooperative processes only (the sites are the method's).
	void NotePureCallSite(const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee);
	// A pure callee's call on pure frames: true when it was made there (outCode set), false
	// when it must be made the usual way.
	[[gnu::noinline]] bool RunPure(const CompiledCall& inCall, const CompiledOperation& inOperation, const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inReals, int16_t& outCode, bool& outGaveUpForStack);
	// The working state of a direct call's callee as DirectCall finds it, the slow way: the
	// call's cells made, the kept state searched for (or one taken from the method, into
	// outTaken), its line table and locals made. Null, with nothing kept, when one is missing.
	[[gnu::noinline]] CompiledRunScratch* PrepareCallee(const CompiledOperation& inOperation, const std::shared_ptr<const CompiledMethod>& inForm, const VQzTokens& inCode, std::unique_ptr<CompiledRunScratch>& outTaken);
	// DirectCall's steps off its usual road. The call site's code read again (the database asked
	// whether what it ran last is current, else the code retained into outHeld): null when the
	// database has none.
	[[gnu::noinline]] const VQzTokens* ReadSiteCode(CompiledRunScratch::LastCode& ioLast, VQzDatabase* inDatabase, int32_t inMethodRef, uint64_t inEpoch, ulmo::VRefPtr<const VQzTokens>& outHeld);
	// The outermost run's effective context, task errors and stack, at its first direct call.
	[[gnu::noinline, gnu::cold]] void ReadOuterForDirectCalls(OutermostRun& ioOuter);
	// What a callee's run made (its frame, stack entry and running frame) undone after the call,
	// its code moved into ioHeld until the call ends.
	[[gnu::noinline]] void EndMadeDirectCall(CompiledRun& ioRun, ulmo::VRefPtr<const VQzTokens>& ioHeld);
	// Whether pure frames may take the call's arguments as they stand (every one a real), or
	// the caller, pure, notes the site at each try.
	bool PureFramesTake(const CompiledOperation& inOperation, const double* inReals) const;
	// A call of a pure callee, or from a pure method, on pure frames: true when it was made there
	// (outCode set); outStackShort when the frames gave up for the stack.
	[[gnu::noinline]] bool TryPureCall(const CompiledCall& inCall, const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee, VCodeDescriptor* inDescriptor, int32_t inMethodRef, const double* inReals, int16_t& outCode, bool& outStackShort);
	// The task's errors after a call that left none of its own: the error method may run.
	[[gnu::noinline]] int16_t CheckErrorsAfterDirectCall();
	// --- Lines with calls
	// What a line with calls stores into, where its caller knows it from the line's kind: a
	// variable (an assignment or update of one), a parameter, nothing (a kCall line); kAny:
	// read from the line.
	enum class LineStore : uint8_t { kVariable, kParameter, kNothing, kAny };
	// The rest of it, when the reals alone did not take the line (fMadeCalls tells whether
	// they made calls); inUsedBefore: fRegistersUsed as the line found it.
	[[gnu::noinline]] void ExecuteWithCallsOtherwise(const CompiledLine& inLine, bool inUsedBefore);
	[[gnu::noinline]] void NoteNumbersMissed();
	// Past calls the reals or numbers made whose results they do not take (a text, an object
	// ...): the operations go on from those results, which they do not make again; what they
	// do not take goes to the walk with them.
	[[gnu::noinline]] void ExecutePastCalls(const CompiledLine& inLine, bool inUsedBefore);
	// The token walk over a line, taking the results of the calls already made (out of the
	// lines' loop: the walk costs more than the call).
	[[gnu::noinline]] void WalkWithCalls(MemHandle inTokens, LanguageValue* outResult);
	// A line's evaluation that stopped: true when a call in it failed (the line ends with its
	// error, its calls forgotten), false when the walk is to take the line over.
	bool EndFailedEvaluation();
	// A fMovesResult line's load: the result moved into ioTarget when it is of a kind the load
	// takes as it stands (what the load would copy); false, nothing moved, for the load to read it.
	[[gnu::always_inline]] static bool IsMovedResultKind(uBYTE inKind)
	{
		switch (inKind) {
			case lkReal:
			case lkLongInteger:
			case lkBoolean:
			case lkUnicodeText:
			case lkUndefined:
			case lkDate:
			case lkTime:
			case lkObject:
			case lkCollection:
			case lkPointer:
				return true;
			default:
				return false;
		}
	}
	[[gnu::always_inline]] bool MoveCallResult(uint16_t inOrdinal, LanguageValue& ioTarget);
	// A fMovesResult line's call result into the register of its load (which the evaluation
	// passed over), moved or read as that load reads it; false, the registers cleared, where
	// the load would have stopped the evaluation.
	[[gnu::noinline]] bool TakeMovedResult(const CompiledOperation& inLoad);
	// The result a fMovesResult line's store declined, back in its place for the walk (the
	// register left undefined); nothing when the load read it instead.
	[[gnu::noinline]] void PutBackMovedResult(const CompiledOperation& inLoad);
	// Forgets the line's calls and their results.
	void EndCalls();
	// A text result's buffer of its own stays with the run for the next text results (the
	// outermost run's KernelTextSpares); the cell is left undefined.
	[[gnu::noinline]] void KeepOrDropText(LanguageValue& ioResult);
	// The results of nested calls, kept until the next nested call in their place or the run's end.
	[[gnu::noinline]] void EndNestedCalls();
	// Which of the current line's calls made so far are member calls, a bit per place.
	[[gnu::noinline]] uint32_t MadeMemberCalls() const;
	// The made calls' tags (MethodExecState::fMadeTags) in fMadeTags, by their fOrdinal.
	[[gnu::noinline]] uint16_t* MadeCallTags();
	void WalkLine()
	{
		SettleBorrows();
		BindLine();
		ForgetReadings(); // the line may run a command
		EvaluateCondition(fRun, fRun.fTokens, true, nullptr);
	}
	// A line its compiled store did not take: past a call, the walk takes it over with the
	// results made so far.
	[[gnu::noinline]] void WalkUnstoredLine();
	// A line compiled into one store or member call, walked when that declines it.
	[[gnu::always_inline]] void RunStoreLine(bool (CompiledRun::*inStore)(const CompiledLine&), const CompiledLine& inLine)
	{
		BindLine();
		if (!(this->*inStore)(inLine))
			WalkUnstoredLine();
		CheckStop();
	}
	// As RunStoreLine, but bound only when something reads the line (a member call or a
	// property store in a callee then makes no frame); bound before the walk takes it.
	[[gnu::always_inline]] void RunPendingStoreLine(bool (CompiledRun::*inStore)(const CompiledLine&), const CompiledLine& inLine)
	{
		fBindPending = true;
		if (!(this->*inStore)(inLine)) {
			EnsureBound();
			WalkUnstoredLine();
		}
		CheckStop();
	}
	// RunStoreLine for a kAssignPointedElement line, out of the run's loop.
	[[gnu::noinline]] void RunPointedElementLine(const CompiledLine& inLine) { RunStoreLine(&CompiledRun::StorePointedElement, inLine); }
	// A kAssignPointed line: as RunStoreLine, but a callee not made is bound only for what
	// reads the line (a pointer with an owner is followed without the frame).
	[[gnu::always_inline]] void RunPointedLine(const CompiledLine& inLine)
	{
		// (A callee not made, the usual one, only notes the binding put off: no call.)
		if (fMade) [[unlikely]]
			BindPointedLine();
		else
			fBindPending = true;
		bool tried = false;
		if (inLine.fUpdatesPointed) {
			const int updated = UpdatePointedKept(inLine);
			// The run's own step: it asks for no stop, as a number's update does not.
			if (updated > 0) [[likely]]
				return;
			tried = updated == 0;
		}
		if (!StorePointed(inLine, tried))
			WalkPointedLine();
		CheckStop();
	}
	[[gnu::noinline]] void BindPointedLine() { BindCurrentLine(); }
	[[gnu::noinline]] void WalkPointedLine();
	// A line of a call whose binding was put off (fBindPending) bound now, for what reads it.
	void EnsureBound()
	{
		if (fBindPending)
			BindLine();
	}
	// --- Stops and loops
	// What CheckStopAfterStatement does, inline. A run not made honours the abort flag and the
	// nearest made frame's request.
	void CheckStop()
	{
		if (StopAsked()) [[unlikely]]
			Stop();
	}
	// Whether CheckStop would stop: the process aborting, or the nearest made frame asked to.
	bool StopAsked() const { return fErrorState->PeekOwnAborting() || (fStopFrame && fStopFrame->IsStopRequested()); }
	// The run's own frame's stop request let go, as the walk does before each line. Only what
	// runs outside the run's own steps asks for a stop (a command, a call, a yield, the error
	// method), and a line that runs it looks after it (CheckStop): the run lets it go where a
	// request can be left standing.
	void LetGoStopRequest()
	{
		if (fFrame)
			fFrame->SetStopRequested(false);
	}
	[[gnu::noinline, gnu::cold]] void Stop();
	[[gnu::noinline]] void DoFor(const CompiledLine& inLine); // once a loop: out of the lines' loop
	// A For loop's start (a number) into its variable, handed over as the walk hands it.
	void StoreForStart(uint16_t inSlot, LanguageValue& ioValue);
	// A For whose header the walk's reader reads.
	[[gnu::noinline]] void DoWalkedFor(const CompiledLine& inLine, RunLoop& ioRecord);
	// A For whose bounds call methods or commands: evaluated in the walk's order, or read by the
	// walk's reader past the calls made.
	[[gnu::noinline]] void DoForWithCalls(const CompiledLine& inLine, RunLoop& ioRecord);
	[[gnu::always_inline]] inline void DoEndFor();
	// An End for's step of a loop on a number variable (of that kind): the run goes back to the
	// loop's first line, or on past the End for (fNext left as it is) once the loop is done.
	[[gnu::always_inline]] inline void StepFor(RunLoop& ioRecord, VQzVariable& ioVariable, uBYTE inKind);
	// After a command line at inCurrent that its direct body ran, inPlan its plan: when an End for
	// follows it (the line is the last of a loop's body), the loop's step on a number variable
	// taken here, not on a line of its own; anything else is left to that line.
	[[gnu::always_inline]] inline void StepForAfterLine(const DirectSitePlan& inPlan, int32_t inCurrent);
	// StepForAfterLine for a line known to come before an End for.
	[[gnu::always_inline]] inline void StepForAfter(int32_t inCurrent);
	void DoForEach(const CompiledLine& inLine);
	void DoEndForEach();
	// End for each's usual step, taken in the lines' loop: an array's number element over the
	// real its bound variable holds (no clause), as StepForEachInPlace steps it, and the line the
	// loop goes back to (an element of another kind by StepOtherElement); 0, nothing done, for
	// DoEndForEach (a kind neither takes, the loop's end, a clause, no array).
	[[gnu::always_inline]] inline int32_t StepRealElement();
	// StepRealElement's step of an element of another kind, inElement the next it peeked: as
	// StepForEachInPlace steps it, the line the loop goes back to; 0, nothing done, for
	// DoEndForEach.
	[[gnu::noinline]] int32_t StepOtherElement(RunLoop& ioLoop, const VJSONValue& inElement);
	[[gnu::noinline]] int32_t StepOtherElementGenerally(RunLoop& ioLoop, const VJSONValue& inElement);
	// The For each steps' parts inline in them, their source's own: the element written over the
	// variable's value of its kind, the usual step of a loop without a clause.
	struct ForEachSteps;
	// The loop variable's borrowed element given a reference of its own: its cell then owns
	// its value as the walk's assignment leaves it.
	void SettleBorrow(RunLoop& ioRecord);
	// SettleBorrow for the open loops: before anything but the borrowing body's own lines may
	// read, keep or release the variable (the walk, an error method, a yield, the debugger, the
	// run's end), or the collection may change.
	void SettleBorrows()
	{
		if (fBorrowing) [[unlikely]]
			SettleAllBorrows();
	}
	[[gnu::noinline, gnu::cold]] void SettleAllBorrows();
	// Whether a loop of fBorrows lends its element to the variable now. Its body (see
	// CompiledLine::fBorrowsElement) cannot change the collection, which the loop's iterator
	// holds, nor write the variable or keep its value but by a copy with a reference of its
	// own; the borrow is settled before anything else runs. A pointer to the run's locals
	// could write the variable from elsewhere: none may exist.
	bool Lends() const { return !fRun.fLocalsPointed; }
	void NoteBorrow(RunLoop& ioLoop, bool inLent)
	{
		ioLoop.fBorrowed = inLent;
		fBorrowing |= inLent;
	}
	// End for each's general step: the clause, and the assignment of what goes in no place.
	[[gnu::noinline]] void StepForEachGenerally(RunLoop& ioRecord);
	// The For each step's assignment of a value to a bound loop variable, as ExecuteTokens
	// with the For each flags does it; the walk's assignment for what it does not take.
	int32_t AssignForEachValue(uint16_t inSlot, const ForEachLoop& inLoop, LanguageValue& ioValue);
	// A For each clause (compiled without calls) tested as Condition tests a line's;
	// kForEachClauseWalked, nothing raised, for the walk to test it.
	int ForEachClauseValue(const CompiledExpression& inClause);
	// Hands the rest of the run over to the token walk from the current line.
	[[gnu::noinline]] void HandOver();
	bool PopLoop();

public:
	// --- Frames made when looked at
	// Frames made only when looked at. A direct call runs its callee "lean": without the frame,
	// the state's frame fields, the stack entry, the caller frame's current tokens and the
	// running frame that the general chain makes. Whatever looks at them (the walk, errors, the
	// error method, calls the general way, yields, stops, the after-call checks) first calls
	// Materialize(), which makes them for the chain of runs not yet made, outermost first,
	// exactly as the call would have. That equals what the call would have recorded because,
	// between a call and its materialization, only compiled operations of the lean kinds ran
	// and they change nothing a frame or entry records (form object, table, caller value, the
	// caller's line, the running frame): each path that could goes through Materialize().
	// Entry serials are drawn at materialization, so they still increase along the chain.
	void Materialize()
	{
		if (!fMade) [[unlikely]]
			MaterializeChain();
	}
	bool IsMade() const { return fMade; }

private:
	[[gnu::noinline, gnu::cold]] void MaterializeChain();
	friend class PureRun;
	// MaterializeChain's step for one run whose caller is made (none: an outermost run whose
	// entry was put off).
	void MakeFrame();
	// An outermost run's put-off stack entry and running frame, made and undone.
	void MakeOutermostEntry();
	void LeaveOutermostEntry();

	MethodExecState& fRun;
	calcblock* fFrame; // the run's state's once it is made (null before)
	calcblock* fStopFrame; // the nearest made frame: the run's own once it is made
	CompiledRun* fCaller; // the run that called this one directly (null: none)
	bool fMade; // whether the run's frame, entry and state are made
	// The serial of the run's own stack entry, read by the first pointer to one of its locals it
	// made in this call (0: none yet); the arms forget it (MadePointerSerial).
	uint32_t fOwnSerial = 0;
	// The current line's binding put off by a line of calls until something reads it.
	bool fBindPending = false;
	DirectFrame fDirectFrame; // what a run called directly makes, kept for its next call
	VCodeDescriptor* fDescriptor = nullptr; // for its stack entry
	const CompiledMethod& fMethod;
	VDBLanguageContext* fContext;
	// Where the process's error code and abort flag are read (PeekLanguageErrorCode's context).
	const VDBLanguageContext* fErrorState;
	VDBLanguageContext_interpreted& fInterpreted;
	OutermostRun* fOuter; // the outermost run's (this run's when it is that one)
	// The local, process and interprocess tables (RunCompiledMethod makes sure the scopes the
	// method's slots use have one) and their generations when the slots were bound.
	VQzVariables* fTables[3] = { nullptr, nullptr, nullptr };
	uint64_t fGenerations[3] = { 0, 0, 0 };
	// The slots of each scope, watched by its table while the run is armed (WatchTables).
	VariableBindings fBindings[3];
	std::unique_ptr<CompiledRunScratch> fOwnedScratch; // the outermost run's, taken from the method
	bool fOutermostKept = false; // an outermost run in a working state its caller gives back
	bool fInRow = false; // armed by RearmOutermostInRow
	// What an outermost run made when its entry was put off: the stack (held), what its
	// running frame swapped out.
	AStack* fOutermostEntry = nullptr;
	VDBLanguageContext::RunFrameSwap fOutermostSwap;
	CompiledRunScratch* fScratch;
	std::vector<VQzVariable*>& fSlots;
	VQzVariable** fSlotCells; // fSlots' (not resized while the run lasts)
	const uBYTE* fSlotScopes; // the method's
	std::vector<LanguageValue>& fTexts;
	// Texts are the context's: those taken in another are cleared before this run reads any.
	[[gnu::always_inline]] void KeepTextsOfThisContext()
	{
		if (fScratch->fTextsContext != &fInterpreted && fScratch->fTextsContext) [[unlikely]]
			fScratch->ClearTexts();
	}
	// The sites' verdicts of the scratch are this context's: those found in another are
	// forgotten once, here, at the run's start (the run's context stays until it ends), and the
	// sites then ask nothing of the context.
	[[gnu::always_inline]] void KeepSitesOfThisContext()
	{
		if (!fMethod.fKeepsSites)
			return;
		const uint64_t serial = fContext->GetSerial();
		if (fScratch->fSitesContext != serial) [[unlikely]]
			fScratch->ForgetSites(serial);
	}
	// The run's start: its line table checked and read, its first line set, the lines that do
	// nothing first passed (they look for no stop, as in the walk, and count for the yields),
	// and the limit the usual line's test holds fNext under: the line count, or 0 while a stop
	// asked before the line (at the run's start, at a yield, by an error method) is to be
	// looked for after it. False: no run (a direct call sized the table it gives, and so did
	// the caller of a run in a kept working state: the state's own table).
	[[gnu::always_inline]] bool StartRun(uint32_t& outLimit)
	{
		const int32_t count = fMethod.GetLineCount();
		if (!fRun.fLines || (fDepth == 0 && !fOutermostKept && GetMemHandleSize(fRun.fLines) < int32_t(count * sizeof(MemHandle))))
			return false;
		fLineHandles = reinterpret_cast<MemHandle*>(*fRun.fLines);
		KeepSitesOfThisContext();
		fRun.fLine = fMethod.fFirstLine;
		if (fMethod.fStartSteps)
			PassFirstLines();
		outLimit = uint32_t(count);
		LetGoStopRequest();
		if (StopAsked()) [[unlikely]]
			outLimit = 0;
		return true;
	}
	std::vector<LanguageValue>& fRegisters;
	// Whether the cell paths wrote registers (Evaluate, CallWithNumbers, the general call):
	// the run's end clears them only then, the number paths keeping theirs apart.
	bool fRegistersUsed = false;
	// The registers (a bit each, of the first 32) that hold a kViewForJoin step's view: a text
	// record copied from its cell without a reference, which nothing releases. Only that step
	// makes one and only the kJoinFromView step in its register reads it (copying it out or
	// taking a reference of its own); an evaluation stopped before it leaves the register
	// undefined (EvaluateFrom's ways out).
	uint32_t fViewed = 0;
	[[gnu::noinline]] void DropViews();
	// A view made a copy of the register's own: a reference to its buffer and a fresh tag.
	void OwnView(LanguageValue& ioCell, uint16_t inRegister)
	{
		uBYTE* const record = CellBytes(ioCell) + kInlineStringOffset;
		VString::RetainBuffer(VInlineString::GetBuffer(record));
		CellSet<uLONG>(&ioCell, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
		fViewed &= ~(uint32_t(1) << inRegister);
	}
	std::vector<DecodedTokens>& fDecoded;
	std::vector<RunLoop>& fLoops;
	const MemHandle* fLineHandles = nullptr; // the run's line buffers, fixed while it runs
	int32_t fNext = 0;
	int32_t fFailedLine = 0; // a Case branch that failed: the line the error method is shown
	size_t fResumeBranch = 0; // 1 + the index of the branch its tests resume at; 0: none
	bool fHandedOver = false;
	bool fBorrowing = false; // a loop of fLoops may have fBorrowed set
	uint8_t fReadings = 0; // kPrecisionRead, kNothingRaisedRead
	double fPrecision = 0;
	NumberValue* fNumbers; // the scratch's
	LanguageValue* fCallResults; // the scratch's
	int32_t fParameterCells = 0; // in the run's parameter handle, $0 included
	// An outermost run's context's effective one, where its deferred errors wait (ArmOutermost):
	// a row's next run keeps it with its context, whose wrapper is set once.
	const VDBLanguageContext* fOutermostEffective = nullptr;
	// The run's parameters (fixed while it runs) and the last one it has a cell for (-1: none).
	LanguageValue** fParameterHandle = nullptr;
	int32_t fLastParameter = -1;
	// A direct call's parameters where its caller evaluated them: $0 and the arguments in the
	// caller's registers (the handle &fWindow), moved into the caller's call cells when the run
	// is made, for the walk and whatever else looks at the frame (MoveWindowIntoCells).
	LanguageValue* fWindow = nullptr;
	[[gnu::always_inline]] bool InWindow() const { return fParameterHandle == &fWindow; }
	void MoveWindowIntoCells();
	int32_t fMadeCalls = 0; // the calls of the current line made so far
	uint16_t fMadeTags[kMaxLineCalls] = {};
	bool fCallFailed = false;
	bool fNumbersMissed = false; // a line of this run noted in CompiledRunScratch::fNumbersMissed
	// Whether calls may run directly in this run's context, and whether this method's do.
	bool fDirectCallsHere = false;
	bool fDirectCalls = false;
	int32_t fDepth = 0; // of direct calls from the run that was not called directly
	VYieldPacer* fYieldPacer; // the process's: calls do not yield at their first line
};

} // namespace compiled

#include "language/interpreter/compiled/CompiledRunInline.h"
