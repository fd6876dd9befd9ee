#pragma once

// The state of a compiled method's runs: cells, registers, loops and the working state a
// method keeps from run to run.

#include "language/interpreter/compiled/CompiledMethodParts.h"

namespace compiled {

constexpr int32_t kDirectCallCells = int32_t(kMaxCallArguments) + 1; // $0 first
// Direct calls keep their callees' working states with their own up to this depth; deeper
// ones take them from the methods.
constexpr int32_t kMaxKeptDepth = 256;
constexpr size_t kMaxKeptCallees = 4;

// The first bytes of a cell of a plain kind (IsPlainKind): all its value.
constexpr size_t kPlainBytes = 16;

// The first bytes of a Unicode text's cell: its kind, mode and string record.
constexpr size_t kTextCellBytes = size_t(kInlineStringOffset) + size_t(VInlineString::kSize);
static_assert(kTextCellBytes <= sizeof(LanguageValue));

// Past a text cell's record: in a text constant's cell (CompiledRunScratch::fTexts), the
// references to its buffer kept in reserve; in a register that loaded one, 1 + the constant's
// index (a hint: only a register whose buffer is still that constant's gives its reference back).
constexpr int kTextReserveOffset = 24;
constexpr int kLentConstantOffset = 24;
static_assert(size_t(kTextReserveOffset) >= kTextCellBytes && kTextReserveOffset + sizeof(uint32_t) <= sizeof(LanguageValue));
// Past a pointer cell's reference, in a register MakePointerTo filled: the place among the
// run's made pointers of the one it holds (a hint: only that pointer gives its reference back).
constexpr int kMadePointerOffset = kReferenceOffset + int(sizeof(void*));

// The first bytes of a cell that a move between the steps of a call carries: a plain kind's
// value or a text's record, and two bytes past it.
constexpr size_t kMovedHeadBytes = 24;
static_assert(kPlainBytes <= kMovedHeadBytes && kTextCellBytes <= kMovedHeadBytes && kMovedHeadBytes <= sizeof(LanguageValue));

// Moves a cell's first kMovedHeadBytes, its mode made 0, read and written as one store of 16
// bytes and one of 8. A value moves from cell to cell a few steps apart (a result into $0, $0
// to the call's result, that into a variable): a wide read of bytes stored just before in other
// pieces (a mode byte over them) waits for those stores to reach the cache, while a read of
// the same pieces as they were stored takes them at once.
[[gnu::always_inline]] inline void MoveCellHead(LanguageValue& outCell, const LanguageValue& inCell)
{
	using Head = uBYTE __attribute__((vector_size(16)));
	static_assert(offsetof(LanguageValue, fKind) == 0 && offsetof(LanguageValue, fMode) == 1);
	constexpr Head kAllButMode = { 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
	Head head;
	uint64_t tail;
	std::memcpy(&head, &inCell, sizeof(head));
	std::memcpy(&tail, reinterpret_cast<const uBYTE*>(&inCell) + sizeof(head), sizeof(tail));
	head &= kAllButMode;
	std::memcpy(&outCell, &head, sizeof(head));
	std::memcpy(reinterpret_cast<uBYTE*>(&outCell) + sizeof(head), &tail, sizeof(tail));
}

// Fills a cell with a text (mode 0) whose string record is inLength, inBuffer, inCapacityWord
// and inTag, its first kMovedHeadBytes written as MoveCellHead reads them (one store of 16
// bytes and one of 8), so that a move of the cell soon after takes them from those stores.
[[gnu::always_inline]] inline void StoreTextHead(LanguageValue& outCell, sLONG inLength, const UniChar* inBuffer, uLONG inCapacityWord, uLONG inTag)
{
	static_assert(std::endian::native == std::endian::little);
	static_assert(kInlineStringOffset == 2 && VInlineString::kLengthOffset == 0 && VInlineString::kBufferOffset == 4 && VInlineString::kCapacityOffset == 12 && VInlineString::kTagOffset == 16 && kMovedHeadBytes == 24);
	using Head = uint64_t __attribute__((vector_size(16)));
	const uint64_t buffer = uint64_t(reinterpret_cast<uintptr_t>(inBuffer));
	const Head head = { uint64_t(lkUnicodeText) | (uint64_t(uint32_t(inLength)) << 16) | (buffer << 48), (buffer >> 16) | (uint64_t(inCapacityWord) << 48) };
	const uint64_t tail = (uint64_t(inCapacityWord) >> 16) | (uint64_t(inTag) << 16);
	std::memcpy(&outCell, &head, sizeof(head));
	std::memcpy(reinterpret_cast<uBYTE*>(&outCell) + sizeof(head), &tail, sizeof(tail));
}

// Leaves a cell undefined, what it held let go: a text's buffer released without a new empty
// record (the bytes of an undefined cell are not read; a cell takes a text whole).
inline void DropCell(LanguageValue& ioCell)
{
	if (IsPlainKind(ioCell.fKind)) {
		ioCell.fKind = lkUndefined;
	} else if (ioCell.fKind == lkUnicodeText) {
		VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
		ioCell.fKind = lkUndefined;
	} else {
		ClearLanguageValue(ioCell);
	}
}

// Moves a cell's bytes: the plain kinds' first bytes, a text's record, or the whole cell.
inline void CopyCellBytes(LanguageValue& outCell, const LanguageValue& inCell)
{
	if (IsPlainKind(inCell.fKind))
		std::memcpy(&outCell, &inCell, kPlainBytes);
	else if (inCell.fKind == lkUnicodeText)
		std::memcpy(&outCell, &inCell, kTextCellBytes);
	else
		std::memcpy(&outCell, &inCell, sizeof(LanguageValue));
}

// A condition without calls the number path is tried on before its line is bound: no shape
// (not one the reals take, nor properties among the operands, which take Condition's road as
// EvaluateNumbers orders them), its last operation joining booleans or one the compiler
// expects numbers on both sides of.
inline bool NumbersFirstCondition(const CompiledExpression& inCondition)
{
	if (inCondition.fShape != CompiledExpression::Shape::kNone || inCondition.IsEmpty() || inCondition.fHasCalls)
		return false;
	const CompiledOperation& last = inCondition.fOperations.back();
	return uint8_t(uint8_t(last.fStep) - uint8_t(Instruction::kNumberRegister)) <= uint8_t(Instruction::kNumberConstant) - uint8_t(Instruction::kNumberRegister) || last.fOperator == OpAnd || last.fOperator == OpOr;
}

inline bool IsBinaryOperator(uBYTE inCode)
{
	return inCode <= kLastOperatorCode;
}

// A number or boolean of the number path.
struct NumberValue {
	uBYTE fKind = lkUndefined; // lkReal, lkLongInteger, lkBoolean or lkUndefined
	bool fBoolean = false;
	int32_t fLong = 0;
	double fReal = 0;
};

// A cell's number or boolean (or nothing); false for any other kind.
[[gnu::always_inline]] inline bool NumberOfCell(const LanguageValue& inCell, NumberValue& outValue)
{
	outValue.fKind = inCell.fKind;
	switch (inCell.fKind) {
		case lkReal: outValue.fReal = CellGet<double>(&inCell, kValueOffset); return true;
		case lkLongInteger: outValue.fLong = CellGet<int32_t>(&inCell, kValueOffset); return true;
		case lkBoolean: outValue.fBoolean = inCell.fPayload[0] != 0; return true;
		case lkUndefined: return true;
		default: return false;
	}
}

[[gnu::always_inline]] inline bool CombineReals(double& a, double b, const CompiledOperation& inOperation, const CompiledMethod& inMethod)
{
	// The constant's long is looked up for a modulo only.
	if (inOperation.fOperator == OpModulo && inOperation.fOperand.fSource == CompiledSource::kConstant)
		return operators::CombineReals(a, b, OpModulo, &inMethod.GetConstant(inOperation.fOperand.fIndex).fNearest);
	return operators::CombineReals(a, b, inOperation.fOperator, nullptr);
}

struct RunLoop {
	int32_t fReturnLine = 0;
	uBYTE fOpen = 0; // the token kind that opened it, for the walk to close it as one
	bool fFor = false;
	uint16_t fSlot = 0; // For, For each (kNoSlot: its variable is not bound)
	bool fStarted = false;
	// For each: its line lets the variable borrow elements (CompiledLine::fBorrowsElement), and
	// whether the variable's cell holds one now, without a reference of its own.
	bool fBorrows = false;
	bool fBorrowed = false;
	double fStep = 1;
	double fEnd = 0;
	ForEachLoopPtr fForEach;
	// For each without While or Until, its variable bound: the iterator its steps read.
	VJSONIter* fPlainIterator = nullptr;
	const CompiledExpression* fClause = nullptr; // For each: its clause compiled, or null
};

// What the runs a run calls directly share with it, read once (most at its first direct call)
// and kept in the outermost run's working state.
struct OutermostRun {
	const VCollator* fCollator = nullptr;
	// The task's innermost error context: contexts installed inside a call are gone when it
	// returns, so it holds for every call.
	VErrorContext* fTaskErrors = nullptr;
	// The execution stack direct calls push on, held by the outermost run: a context's stack is
	// only ever replaced for a formula evaluated inside a line, and put back before the line
	// goes on.
	AStack* fStack = nullptr;
	VRefPtr<AStack> fHeldStack;
	const char* fStackBottom = nullptr; // the task's
	// The context that holds the process's state for the run's interpreted context: contexts
	// keep their wrapper and host while code runs.
	VDBLanguageContext* fEffective = nullptr;
	bool fErrorsHere = false; // the effective context is the one the runs' error state reads
	// Set while a call that pure frames gave up on for want of stack is made the usual way:
	// the calls under it would give up just as deep down.
	bool fPureOff = false;
	// The buffers of the small texts the calls' results held, kept past their lines for the
	// kernels' next text results (freed at the run's end).
	KernelTextSpares fTextSpares;
	// The collator the runs' texts compare under (CompiledRun::TextCollator) and the collators'
	// settings serial it was read under (0: not read). The runs share one effective context.
	const VCollator* fTextCollator = nullptr;
	uint64_t fTextCollatorSerial = 0;
	// Where CompiledRun::FindKeyPlace last found a text key of each hash (KeyPlaceSlot): a
	// place to try first in any object, its name checked there.
	static constexpr size_t kKeyPlaces = 16;
	uint32_t fKeyPlaces[kKeyPlaces] = {};
};

class CompiledRun;

// A command line's call of a direct body (DirectBodies.h) as planned at its first call: the
// argument cells the body is handed (the constants' lent, a cell of the plan's own for each lone
// variable, the registers of the evaluated values), the key bytes that stay (the constants'
// kinds) and the memo's last verdict for the whole key, held under the syntax generation it was
// given under (a new generation asks the memo again). Kept in the method's scratch from run to run; what
// can change between calls (the body, a debug log, a text constant's cell, a variable's kind, an
// evaluated value's) is looked at at each one.
struct DirectSitePlan {
	static constexpr int32_t kMost = CommandMatchMemo::kMemoArguments;
	const CompiledCommandLine* fSite = nullptr; // null: nothing planned
	LanguageCommandProc fBody = nullptr;
	const LanguageCommandProc* fBodyEntry = nullptr; // the verdict's context's entry for the command
	int32_t fCount = 0;
	uint32_t fLent = 0; // the constants, a bit each
	uint32_t fTexts = 0; // of those, the text constants (their cells taken at a first use)
	uint32_t fVariables = 0; // the lone variables
	uint32_t fEvaluated = 0; // the evaluated values
	uint64_t fConstantShapes = 0; // the constants' key bytes
	uint64_t fKeyBase = 0; // the memo key's count and mode, with the constants' bytes
	uint64_t fKey = 0; // the key the memo last matched under the verdict (0: none)
	// The verdict that the body serves the line: the direct roads' epoch (gDirectRoadsEpoch) it
	// was found under (0: none), in the scratch's sites' context (fSitesContext).
	uint64_t fEpoch = 0;
	uint32_t fTextsCleared = 0; // the scratch's count of its texts' clearings the text cells were taken under
	bool fBeforeEndFor = false; // the site is a line's command, and an End for follows the line
	uint16_t fIndexes[kMost] = {}; // a text constant's, a slot or a register
	LanguageValue* fCells[kMost] = {};
	CommandCallBlock fBlock; // all but the result and the frame, which each call writes
	std::vector<LanguageValue> fValues; // the lone variables' cells, undefined between calls
	std::unique_ptr<CommandSiteMemo> fMemo; // the body's, for this site (fBlock.site)
};
// The plans of the lines calling direct bodies, one place for four lines (a line's number
// picks it): a loop's few command lines keep theirs.
struct DirectSitePlans {
	static constexpr int32_t kPlaces = 4;
	DirectSitePlan fPlans[kPlaces];
};

} // namespace compiled

// What a run of a compiled method needs besides the method: kept with the method and reused
// by its next runs (one per run in progress), so that a call allocates nothing and the lines
// the walk runs keep their decoded reads from call to call.
struct CompiledRunScratch {
	std::vector<VQzVariable*> fSlots;
	// What the slots were found under when the last run ended: each scope's table generation
	// (0: none) and the collator. A next run keeps the slots of the scopes whose table still
	// has that generation (no table shares another's, nor one made later at the same address).
	uint64_t fBoundGenerations[3] = { 0, 0, 0 };
	const ulmo::VCollator* fBoundCollator = nullptr;
	// Whether the process and interprocess slots bind in the context's tables (ScopesBindHere),
	// as last found, for the context's serial and those tables' generations (0: not found).
	struct ScopesVerdict {
		uint64_t fContext = 0;
		const void* fInterpreted = nullptr;
		uint64_t fTables[2] = { 0, 0 };
		bool fBindHere = false;
	} fScopesVerdict;
	// Text constants, taken on first use. Each text's cell holds, past its record (at
	// compiled::kTextReserveOffset), a count of references to its buffer kept in reserve: given
	// to a register that loads the constant in place of a new one (a locked add), and taken
	// back from a call's argument that still holds that buffer once the call returns (in place
	// of a locked release).
	std::vector<LanguageValue> fTexts;
	// The context whose token strings fTexts were taken from (null: none taken): they are kept
	// from run to run in that context, and cleared for a run in another.
	const VDBLanguageContext_interpreted* fTextsContext = nullptr;
	uint32_t fTextsCleared = 0; // how many times they were
	void ClearTexts();
	std::vector<LanguageValue> fRegisters;
	std::unique_ptr<compiled::DirectSitePlans> fDirectSites; // made at a first direct body's call
	std::vector<DecodedTokens> fDecoded; // for the lines the walk runs
	// By line: how many more runs of a line with calls go straight to the cells, its number
	// roads having last stopped at an operand that was no number (made when one first does).
	std::vector<uint8_t> fNumbersMissed;
	std::vector<compiled::RunLoop> fLoops;
	// By member name: the collections' member function the finder last answered (held), under
	// which finder and generation (0: none kept), and the argument kinds it last matched; and
	// the place the name was last found at among an object's properties (objects made alike
	// hold it at the same place), with the buffer of the name as that object held it, shared
	// by a reference of the kept member's own (objects made from one literal or parse hold
	// their names in one buffer).
	struct KeptMember {
		KeptMember() = default;
		KeptMember(const KeptMember&) = delete;
		KeptMember& operator=(const KeptMember&) = delete;
		~KeptMember() { ulmo::VString::ReleaseBuffer(fFoundUnits); }
		// The last generation handed out when fFunction was found (all ones: nothing kept).
		uint64_t fEpoch = ~uint64_t(0);
		ulmo::VRefPtr<VQzMemberFunction> fFunction;
		uint64_t fMatched = 0;
		const UniChar* fFoundUnits = nullptr;
		uint32_t fPlace = 0;
	};
	std::vector<KeptMember> fMembers;
	// By constant: whether the text is a pattern of plain characters without the wildcard under
	// those primary ranks (null: the collator has none) and that wildcard, for the text
	// constants taken that many clears ago; with the constant's characters, which its cell in
	// fTexts holds until the texts are cleared.
	struct PlainPattern {
		const uint8_t* fRanks = nullptr;
		const UniChar* fUnits = nullptr;
		uint32_t fSize = 0;
		uint32_t fTextsCleared = 0;
		uint32_t fWild = ~0u; // no unit: not told
		bool fPlain = false;
	};
	std::vector<PlainPattern> fPlainPatterns;
	// By a Case of's branch in its method's fTextBranches: whether the run of branches from it
	// compares one variable with constants all told plain patterns, under those ranks and that
	// wildcard, that many clears ago (the patterns then need no test of their own).
	struct ToldTextRun {
		const uint8_t* fRanks = nullptr;
		uint32_t fWild = ~0u; // no unit: not told
		uint32_t fTextsCleared = 0;
		bool fPlain = false;
	};
	std::vector<ToldTextRun> fToldTextRuns;
	// By a Case of's branch that starts a run of text branches: the run told as fToldTextRuns
	// tells it, and when plain each of its branches in fRankedBranches, at its own place, by
	// its pattern's characters, key (RankedKey) and ranks past its seventh unit in fRankedRest;
	// with the branch the run takes for a text of the same characters (a text of plain
	// characters, whose ranks are the pattern's).
	struct RankedBranch {
		uint64_t fKey = 0;
		uint64_t fHead = 0; // the first four units (UnitsHead)
		const UniChar* fUnits = nullptr;
		uint32_t fSize = 0;
		uint32_t fRestAt = 0; // in fRankedRest, fRestSize of them
		uint32_t fRestSize = ~0u;
		uint16_t fTakenIfSame = 0; // among the Case of's branches; the run's end: none
		bool fEqual = false;
	};
	std::vector<ToldTextRun> fRankedRuns;
	std::vector<RankedBranch> fRankedBranches;
	std::vector<uint8_t> fRankedRest;
	std::vector<LanguageValue> fCallResults; // of the current line's calls, by their place
	// Pointers to variables dereferenced lately, by their address: the variable each reached,
	// kept while it is the same pointer (held), the table it reaches is the one it reached and
	// that table's generation and collator are the same (a table alive never shares another's
	// generation, so a table gone and one made at its address are told apart).
	struct KeptPointee {
		ulmo::VRefPtr<VQzPointer> fPointer;
		const VQzVariables* fTable = nullptr;
		uint64_t fGeneration = 0;
		const ulmo::VCollator* fCollator = nullptr;
		VQzVariable* fVariable = nullptr;
		uint64_t fHolderSerial = 0; // the context that answered itself the name's holder (0: none)
		uint32_t fLocalOwner = 0; // a pointer to a whole local with an owner: the owner; else 0
		uBYTE fName[256]; // the name as the variable operations are given it
	};
	static constexpr size_t kKeptPointees = 4;
	// Pointers to a slot's variable made lately, by slot: a pointer never changes, so the next
	// one to the same variable of the same run (the top entry's serial for a local) in the same
	// context is the same.
	struct MadePointer {
		MadePointer() = default;
		MadePointer(const MadePointer&) = delete;
		MadePointer& operator=(const MadePointer&) = delete;
		~MadePointer() { LetGoReserve(); }
		// The references to fPointer held beyond its own, for the next pointers made: a call's
		// pointer argument gives its reference back here as the call ends, and the next call's
		// takes it, without a count changed on the pointer.
		void LetGoReserve()
		{
			for (; fReserve != 0; --fReserve)
				fPointer->Release();
		}
		ulmo::VRefPtr<VQzPointer> fPointer;
		const VDBLanguageContext* fContext = nullptr;
		uint32_t fSerial = 0;
		uint32_t fReserve = 0;
		uint16_t fSlot = 0;
	};
	static constexpr size_t kMadePointers = 4;
	// A local slot's last search that missed: good while the locals table has that generation
	// (no table shares it) and count (0: none kept).
	struct LocalMiss {
		uint64_t fGeneration = 0;
		size_t fCount = 0;
		size_t fPosition = 0;
		const ulmo::VCollator* fCollator = nullptr;
		uint16_t fSlot = 0;
		int32_t fSpare = -1; // the table's kept record of the name, when it has one
		ulmo::VString fName;
	};
	// Made when first needed: most runs follow no pointer and make no local.
	struct KeptTargets {
		KeptPointee fPointees[kKeptPointees];
		MadePointer fMadePointers[kMadePointers];
		LocalMiss fLocalMiss;
	};
	// Each local slot's place among its table's kept records as last found (-1: none), and
	// the state of the kept records it was found in (VQzVariables::GetSparesState).
	struct SpareAt {
		int16_t fAt = -1;
		uint64_t fState = 0;
	};
	std::vector<SpareAt> fSpareAt;
	std::unique_ptr<KeptTargets> fKeptTargets;
	KeptTargets& Kept()
	{
		if (!fKeptTargets) [[unlikely]]
			MakeKeptTargets();
		return *fKeptTargets;
	}
	[[gnu::noinline]] void MakeKeptTargets() { fKeptTargets = std::make_unique<KeptTargets>(); }
	// The number path's registers: each expression writes a register before it reads it.
	compiled::NumberValue fNumbers[compiled::kMaxRegisters];
	// Direct calls: what each call site last found, in one record: its callee, its code as
	// last read (not held: only compared with what the database holds) with the epoch under
	// which its database answered it current (0: not answered so; a true answer holds while
	// the epoch is the same, so the call asks again only once it moved), and its place in
	// fKeptCallees as last found, + 1 (0: none). The cells (undefined between calls) are those
	// the parameters are passed in.
	struct LastCode {
		const VQzTokens* fCode = nullptr;
		const VQzDatabase* fDatabase = nullptr;
		int32_t fMethodRef = 0;
		uint64_t fEpoch = 0;
	};
	// The callee's frame as the site's last clean call left it (its working state, the run and
	// the state's code, lines, cells and locals set), taken again as it stands while this working
	// state was not armed again (fArm: fArms then; 0: none), the code is the one answered current
	// under the same epoch, and the callee's state was last armed from this site (its fArmedBy,
	// cleared while a call runs in it). A site whose last call a pure frame ran keeps its callee
	// without a state.
	struct KeptFrame {
		uint64_t fArm = 0; // with kPureArm when either side is pure (its frames tried first)
		uint64_t fEpoch = 0;
		const VQzTokens* fCode = nullptr;
		const VCodeDescriptor* fDescriptor = nullptr;
		CompiledRunScratch* fScratch = nullptr;
		const CompiledMethod* fCallee = nullptr;
		bool fScopes = false; // the callee reads process or interprocess variables
		// The target's verdict (FindDirectCallTarget) holds while the epoch does: only the free
		// stack is asked again. Not so for a method guarded by a group (the user may change)
		// or a preemptive context.
		bool fTargetFixed = false;
		uint16_t fCount = 0; // the arguments the site passes
	};
	static constexpr uint64_t kPureArm = uint64_t(1) << 63;
	struct CallSite {
		VDBLanguageContext_interpreted::DirectCallTarget fTarget;
		LastCode fLast;
		uint8_t fKeptAt = 0;
		KeptFrame fKept;
	};
	static_assert(sizeof(CallSite) == 128, "a site found by a shift");
	std::vector<CallSite> fSites;
	// A kernel call site's (fKernelSites, by the call's index) or an array step site's
	// (fArraySites, CompiledMethod::fArraySites) verdict: under the direct roads' epoch it was
	// found in (0: none), the context's body for the command read from that entry, the kinds or
	// shapes of that key matched as they stand (every change of a syntax, of the command tables
	// or of a debug log moves the epoch). Every verdict here and in fDirectSites was found in
	// the context of serial fSitesContext: a run in another forgets them all first (KeepSites),
	// so that a site asks only the epoch and its entry.
	struct CommandSite {
		uint64_t fEpoch = 0;
		const LanguageCommandProc* fEntry = nullptr;
		uint64_t fKey = 0;
	};
	std::vector<CommandSite> fKernelSites;
	std::vector<CommandSite> fArraySites;
	uint64_t fSitesContext = 0;
	// The sites' verdicts forgotten, to be found again in the context of serial inContext.
	void ForgetSites(uint64_t inContext);
	MemHandle fCallCells = nullptr;
	// A run called directly: its line table, its state (reset for each call) and the locals
	// table its last call left empty and unshared.
	MemHandle fLineTable = nullptr;
	int32_t fLineTableSize = 0; // made by the run's caller, not resized by the run
	MethodExecState fState;
	VQzVariables* fLocals = nullptr;
	// A called run's locals while nothing may look for them by name: a record by local slot
	// (CompiledMethod::fLocalSlots), made at the slot's first store and kept from call to call,
	// left empty at each call's end. fLocalsInTable: the last call was made, its locals went
	// into fLocals, and the next call keeps them there from the start.
	std::vector<std::unique_ptr<VQzVariable>> fFrameLocals;
	bool fLocalsInTable = false;
	// The working states of the methods this run called directly, kept for its next calls.
	// The method is watched, not held (a recursive method's states would hold it for ever):
	// a state is only taken while its method lives, so never by another at its address.
	struct KeptCallee {
		const CompiledMethod* fMethod = nullptr;
		std::weak_ptr<const CompiledMethod> fAlive;
		std::unique_ptr<CompiledRunScratch> fScratch;
	};
	std::vector<KeptCallee> fKeptCallees;
	compiled::OutermostRun fOuter; // when the run is an outermost one
	// The run of a direct call, made at the first and set again for each of the next ones.
	compiled::CompiledRun* fDirectRun = nullptr;
	// Moved on each time a run in this state is armed (made or set again for a call): a call
	// site's kept frame holds while it is the same. The kept frame of the call site that armed
	// this state's direct run last, for its next call (null: none, or a call running).
	uint64_t fArms = 0;
	const void* fArmedBy = nullptr;
	// The outermost run that ExecuteMethodTokens' road made in this state, set again for its next
	// runs in the same context.
	compiled::CompiledRun* fOutermostRun = nullptr;

	explicit CompiledRunScratch(const CompiledMethod& inMethod)
		: fSlots(inMethod.GetSlotCount(), nullptr)
		, fTexts(inMethod.GetConstantCount())
		, fRegisters(inMethod.GetRegisterCount())
		, fDecoded(size_t(inMethod.GetLineCount()))
		, fMembers(inMethod.fMemberNames.size())
		, fCallResults(inMethod.fCalls.empty() ? 0 : size_t(2 * compiled::kMaxLineCalls))
		, fSites(inMethod.fCalls.size())
		, fKernelSites(inMethod.fCalls.size())
		, fArraySites(inMethod.fArraySites)
	{
		for (auto* cells : { &fRegisters, &fTexts, &fCallResults })
			for (LanguageValue& cell : *cells) {
				cell.fKind = lkUndefined;
				cell.fMode = 0;
			}
	}
	~CompiledRunScratch(); // after compiled::CompiledRun
	CompiledRunScratch(const CompiledRunScratch&) = delete;
	CompiledRunScratch& operator=(const CompiledRunScratch&) = delete;
};

namespace compiled {

void SetNumberCell(const NumberValue& inValue, LanguageValue& outCell);
// The step the cell evaluation takes for the operation at inAt of the method's expression
// (CompiledOperation::fStep).
Instruction DecideStep(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);

// What a run called directly makes once it is made (see CompiledRun::Materialize): its frame,
// and what it swapped out, put back when the call returns.
struct DirectFrame {
	std::optional<calcblock> fFrame;
	// The run's code, held from then on: a run not made may run code the database holds
	// without a reference of its own (nothing it runs can change the method's code).
	VRefPtr<const VQzTokens> fHeldCode;
	MemHandle fCallerTokens = nullptr;
	calcblock* fPreviousFrame = nullptr;
};

// What ExecuteMethodTokens sets up for a run whose state holds its code, parameters and
// locals, called from a made caller (inFrom, in inCallerFrame, from the line inCallerTokens):
// the frame, the state's frame fields from the caller's, the stack entry and the running
// frame; what it swaps out is kept in ioMade for the call's return.
calcblock& MakeCalledFrame(DirectFrame& ioMade, MethodExecState& ioState, const MethodExecState& inFrom, calcblock& inCallerFrame, MemHandle inCallerTokens, VDBLanguageContext_interpreted& inInterpreted, const OutermostRun& inOuter, VCodeDescriptor* inDescriptor);

// What a code's compiled form holds: the method, or nothing when it runs through the walk.
struct CompiledForm {
	std::shared_ptr<const CompiledMethod> fMethod;
};

const CompiledForm* MakeCompiledForm(const VQzTokens& inCode);

// Process and interprocess variables are bound in this context's tables only when the walk
// would find them there too.
bool ScopesBindHere(const CompiledMethod& inMethod, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted);
// ScopesBindHere as the working state last found it, while the context and its tables are the
// same ones.
bool ScopesBindHereKept(const CompiledMethod& inMethod, CompiledRunScratch& ioScratch, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted);

// The code's compiled method, made on its first run; null when it runs through the walk. The
// form stays valid while the run holds the code, even if an edit replaces it. Inline: every
// direct call asks.
[[gnu::always_inline]] inline const std::shared_ptr<const CompiledMethod>& CompiledFormOf(const VQzTokens& inCode)
{
	const auto* kept = static_cast<const CompiledForm*>(inCode.GetCompiledForm());
	if (!kept) [[unlikely]]
		kept = MakeCompiledForm(inCode);
	return kept->fMethod;
}

} // namespace compiled
