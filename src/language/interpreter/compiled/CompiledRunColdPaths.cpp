// The runner's out-of-line paths declared with it: bindings found again, conditions and
// lines the walk runs, calls ended, and a called run's locals in the records of its working
// state, laid out by local slot (what the records go through at the run's making and at each
// call's end).

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/objects/ObjectCycles.h"
#include "values/LanguageArray.h"

namespace compiled {

void CompiledRun::CheckGenerations()
{
	for (uBYTE scope = 0; scope < 3; ++scope) {
		const VQzVariables* const table = fTables[scope];
		if (!fMethod.UsesScope(scope) || !table || table->GetGeneration() == fGenerations[scope])
			continue;
		for (size_t slot = 0; slot < fSlots.size(); ++slot)
			if (fSlotScopes[slot] == scope)
				fSlotCells[slot] = nullptr;
		fGenerations[scope] = table->GetGeneration();
	}
}

VQzVariable* CompiledRun::BindMissing(uint16_t inSlot)
{
	// A local kept in a frame record is bound from its first store on: unbound, it does not exist.
	if (fSlotScopes[inSlot] == kLocalScope && KeepsLocalsInFrame())
		return nullptr;
	// The usual case, with no call: a callee's local not bound yet in this call, its table
	// made again from the records its last call left, its record's place known from then
	// (FindLocalOrNoteMiss's answer when FindSpare trusts the hint).
	const uBYTE scope = fSlotScopes[inSlot];
	VQzVariables* const table = fTables[scope];
	CompiledRunScratch& scratch = *fScratch;
	if (scope == kLocalScope && fGenerations[scope] == table->GetGeneration() && !fSlotCells[inSlot] && inSlot < scratch.fSpareAt.size() && scratch.fKeptTargets) {
		const CompiledRunScratch::SpareAt& at = scratch.fSpareAt[inSlot];
		const ulmo::VCollator* const collator = fOuter->fCollator;
		if (table->IsSpareHintTrusted(collator, at.fAt, at.fState)) {
			CompiledRunScratch::LocalMiss& miss = scratch.fKeptTargets->fLocalMiss;
			miss.fSpare = at.fAt;
			VQzVariable* const found = table->GetLiveSpare(at.fAt);
			miss.fGeneration = found ? 0 : table->GetGeneration();
			miss.fCount = table->GetCount();
			miss.fCollator = collator;
			miss.fSlot = inSlot;
			fSlotCells[inSlot] = found;
			return found;
		}
	}
	return BindAgainOtherwise(inSlot);
}

VQzVariable* CompiledRun::BindAgainOtherwise(uint16_t inSlot)
{
	const uBYTE scope = fSlotScopes[inSlot];
	VQzVariables* table = fTables[scope];
	if (fGenerations[scope] != table->GetGeneration()) {
		for (size_t slot = 0; slot < fSlots.size(); ++slot)
			if (fMethod.GetSlotScope(slot) == scope)
				fSlots[slot] = nullptr;
		fGenerations[scope] = table->GetGeneration();
	}
	VQzVariable*& slot = fSlotCells[inSlot];
	if (!slot) {
		if (scope != kLocalScope)
			slot = table->FindVariable(fOuter->fCollator, fMethod.GetSlotName(inSlot));
		else
			slot = FindLocalOrNoteMiss(inSlot, *table);
	}
	return slot;
}

int CompiledRun::ConditionWithCalls(const CompiledLine& inLine)
{
	if (fMade)
		BindCurrentLine();
	else
		fBindPending = true; // see ConditionOtherwise
	const MemHandle tokens = fLineHandles[fRun.fLine - 1];
	if (fContext->GetCatchErrors() != 0) [[unlikely]]
		return Condition(inLine, tokens, true);
	LanguageValue& result = fRun.fResult;
	ConditionValueWithCalls(inLine, tokens, result);
	if (result.fKind == lkBoolean)
		return result.fPayload[0] != 0 ? 1 : 0;
	return result.fKind == lkUndefined ? -2 : -1;
}

int CompiledRun::ConditionOtherwise(const CompiledLine& inLine)
{
	if (inLine.fValue.fHasCalls) {
		if (inLine.fValue.fArraySizes != CompiledExpression::ArraySizes::kNone) {
			if (const int answer = ConditionOverArraySizes(inLine); answer >= 0)
				return answer;
		} else if (inLine.fKindTestAt != 0) {
			if (const int answer = AnswerKindTest(fMethod.fKindTests[inLine.fKindTestAt - 1]); answer >= 0)
				return answer;
		}
		return ConditionWithCalls(inLine);
	}
	// Reals alone: the usual loop and If conditions.
	LanguageValue& result = fRun.fResult;
	NumberValue number;
	const CompiledExpression::Shape shape = inLine.fValue.fShape;
	if (shape == CompiledExpression::Shape::kGeneral ? IsPlainKind(result.fKind) && RunReals<false>(inLine.fValue, number)
													 : shape > CompiledExpression::Shape::kGeneral && IsPlainKind(result.fKind) && RunRealShape(inLine.fValue, number)) {
		SetNumberCell(number, result);
		return number.fKind == lkBoolean ? (number.fBoolean ? 1 : 0) : -1;
	}
	if (inLine.fTwoOperands)
		return inLine.fComparesTextConstant ? ConditionOfTextConstant(inLine) : ConditionOfTwoOperands(inLine);
	if (inLine.fNumbersFirst)
		return ConditionNumbersFirst(inLine);
	if (fMade) {
		BindLine();
		return Condition(inLine, fRun.fTokens, shape > CompiledExpression::Shape::kMembers);
	}
	// A callee not made is bound only when the walk takes the condition (its frame is not
	// made for a condition that compiles).
	fBindPending = true;
	return Condition(inLine, fLineHandles[fRun.fLine - 1], shape > CompiledExpression::Shape::kMembers);
}

double CompiledRun::ReadPrecision()
{
	fPrecision = GetOperatorComparisonPrecision(fContext);
	fReadings |= kPrecisionRead;
	return fPrecision;
}

void CompiledRun::MoveIntoParameter(LanguageValue& ioCell, LanguageValue& ioValue)
{
	const uBYTE old = ioCell.fKind;
	if (old == lkUnicodeText)
		VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
	else if (!IsPlainKind(old))
		ClearLanguageValue(ioCell);
	MoveCellHead(ioCell, ioValue);
	ioValue.fKind = lkUndefined;
}

void CompiledRun::WalkWithCalls(MemHandle inTokens, LanguageValue* outResult)
{
	fRun.fMadeCalls = fMadeCalls > 0 ? fCallResults : nullptr;
	fRun.fMadeCallCount = fMadeCalls;
	fRun.fMadeMemberCalls = MadeMemberCalls();
	fRun.fMadeTags = fMadeCalls > 0 ? MadeCallTags() : nullptr;
	fRun.fMetCalls = 0;
	ForgetReadings();
	EvaluateCondition(fRun, inTokens, outResult == nullptr, outResult);
	fRun.fMadeCalls = nullptr;
	fRun.fMadeCallCount = 0;
	fRun.fMadeMemberCalls = 0;
	fRun.fMadeTags = nullptr;
	EndCalls();
}

void CompiledRun::PutBackMovedResult(const CompiledOperation& inLoad)
{
	LanguageValue& result = fCallResults[inLoad.fOperand.fIndex];
	LanguageValue& value = fRegisters[inLoad.fTarget];
	if (result.fKind != lkUndefined || value.fKind == lkUndefined)
		return;
	const uBYTE mode = result.fMode;
	CopyCellBytes(result, value);
	result.fMode = mode;
	value.fKind = lkUndefined;
}

void CompiledRun::KeepOrDropText(LanguageValue& ioResult)
{
	uBYTE* const record = CellBytes(ioResult) + kInlineStringOffset;
	if (!fOuter->fTextSpares.Keep(record))
		VInlineString::Release(record);
	ioResult.fKind = lkUndefined;
}

void CompiledRun::EndNestedCalls()
{
	for (int32_t i = kMaxLineCalls; i < 2 * kMaxLineCalls; ++i)
		ClearLanguageValue(fCallResults[i]);
	fNestedMade = false;
}

void CompiledRun::WalkUnstoredLine()
{
	if (fMadeCalls > 0)
		WalkWithCalls(fRun.fTokens, nullptr);
	else
		WalkLine();
}

void CompiledRun::WalkPointedLine()
{
	EnsureBound();
	WalkUnstoredLine();
}

void CompiledRun::Stop()
{
	SettleBorrows();
	EnsureBound();
	Materialize();
	CheckStopAfterStatement(fRun);
	ForgetReadings(); // the debugger may have run commands
}

void CompiledRun::DropViews()
{
	for (uint32_t viewed = fViewed; viewed != 0; viewed &= viewed - 1)
		fRegisters[size_t(std::countr_zero(viewed))].fKind = lkUndefined;
	fViewed = 0;
}

// --- A called run's locals in frame records

bool CompiledRun::AddFrameRecord(uint16_t inSlot, LanguageValue& ioValue)
{
	std::vector<std::unique_ptr<VQzVariable>>& records = fScratch->fFrameLocals;
	if (records.size() <= inSlot)
		records.resize(fSlots.size());
	std::unique_ptr<VQzVariable>& record = records[inSlot];
	try {
		record = fTables[kLocalScope]->MakeLoneRecord(fMethod.GetSlotName(inSlot));
	} catch (const std::bad_alloc&) {
	}
	if (!record) {
		// The memory error is raised: the value is let go, as the walk lets it go.
		ClearLanguageValue(ioValue);
		RaiseError(kErrorMemoryFull);
		return true;
	}
	return AddKeptLocal(inSlot, ioValue);
}

namespace {

// Whether each local of a declaration is new: its slot unbound, its record made in an earlier
// call and left as new by that call's end (nothing held, counted from 1, not declared).
[[gnu::always_inline]] inline bool AllLocalsNew(const CompiledCommandLine& inCommand, VQzVariable* const* inCells, const std::unique_ptr<VQzVariable>* inRecords, size_t inRecordCount)
{
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments)
		if (inCells[argument.fSlot] || argument.fSlot >= inRecordCount || !inRecords[argument.fSlot])
			return false;
	return true;
}

// A new local made as the general road makes it: the kind's empty value (a text's with a tag of
// its own, as VInlineString::InitEmpty makes it), declared, bound.
[[gnu::always_inline]] inline void MakeNewLocalDeclared(uBYTE inKind, VQzVariable*& outCell, VQzVariable* inRecord)
{
	VariableRecord& record = inRecord->GetRecord();
	if (inKind == lkUnicodeText) {
		std::memset(&record.fCell, 0, kTextCellBytes);
		CellSet<uLONG>(&record.fCell, kInlineStringOffset + VInlineString::kTagOffset, VInlineString::NextTag());
	} else {
		std::memset(&record.fCell, 0, kPlainBytes);
	}
	record.fCell.fKind = inKind;
	record.SetDeclared();
	outCell = inRecord;
}

} // namespace

bool CompiledRun::DeclareFrameLocals(const CompiledCommandLine& inCommand)
{
	// The usual case, a callee's declaration of locals that are new, of a kind whose empty value
	// is bytes alone; anything else takes the general road.
	if (!CompiledCommandLine::DeclaresBytesOnly(inCommand.fDeclaredKind) || !KeepsLocalsInFrame() || (inCommand.fDeclaredKind == lkUnicodeText && !fTables[kLocalScope]->IsUnicodeMode()) ||
		!AllLocalsNew(inCommand, fSlotCells, fScratch->fFrameLocals.data(), fScratch->fFrameLocals.size())) [[unlikely]]
		return DeclareFrameLocalsOtherwise(inCommand);
	const std::unique_ptr<VQzVariable>* const records = fScratch->fFrameLocals.data();
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments)
		MakeNewLocalDeclared(inCommand.fDeclaredKind, fSlotCells[argument.fSlot], records[argument.fSlot].get());
	return true;
}

void CompiledRun::PassFirstLines()
{
	if (fMethod.fFirstPassed != 0)
		fYieldPacer->Count(fMethod.fFirstPassed);
	// The leading declarations where each local is new: a stop asked is looked for after the
	// first line, so they run then. They can raise nothing here (each record is made, each
	// kind's empty value is bytes), so only the yields see them: counted as passed, as the
	// lines that do nothing are.
	const CompiledMethod::LeadingLocal* const first = fMethod.fLeadingLocals.data();
	const CompiledMethod::LeadingLocal* const last = first + fMethod.fLeadingLocals.size();
	if (first == last || !KeepsLocalsInFrame() || StopAsked())
		return;
	// In one pass: one that is not new leaves the lines to run, which find those made before it
	// as they would have made them (declared, of their kind, counted from 1).
	const std::unique_ptr<VQzVariable>* const records = fScratch->fFrameLocals.data();
	const size_t recordCount = fScratch->fFrameLocals.size();
	VQzVariable** const cells = fSlotCells;
	for (const CompiledMethod::LeadingLocal* local = first; local != last; ++local) {
		if (cells[local->fSlot] || local->fSlot >= recordCount || !records[local->fSlot] || (local->fKind == lkUnicodeText && !fTables[kLocalScope]->IsUnicodeMode()))
			return;
		MakeNewLocalDeclared(local->fKind, cells[local->fSlot], records[local->fSlot].get());
	}
	fRun.fLine = fMethod.fLeadingEnd;
	fYieldPacer->Count(fMethod.fLeadingPassed);
}

bool CompiledRun::DeclareFrameLocalsOtherwise(const CompiledCommandLine& inCommand)
{
	uBYTE kind = inCommand.fDeclaredKind;
	VQzVariables* const table = fTables[kLocalScope];
	// The usual declarations' kinds, as bits of one word: the others are told apart past one test.
	constexpr uint64_t kPlain = (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkUnicodeText) | (uint64_t(1) << lkReal) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkTime) |
		(uint64_t(1) << lkDate) | (uint64_t(1) << lkObject) | (uint64_t(1) << lkCollection);
	static_assert(lkCollection < 64 && lkObject < 64 && lkUnicodeText < 64, "the kinds are bits of one word");
	if (kind >= 64 || ((kPlain >> kind) & 1) == 0) [[unlikely]] {
		if (kind == lkUndefined) // variable_clear
			return !fMade && fCaller && ClearFrameLocal(inCommand.fArguments[0].fSlot);
		if (kind != lkInteger)
			return (kind != lkUnicodeTextArray || table->IsUnicodeMode()) && !fMade && fCaller && DeclareFrameArray(inCommand);
		// Integers, declared as longs. A preemptive process refuses the command (its row is not
		// marked for one): its body raises that.
		if (fInterpreted.IsPreemptive())
			return false;
		kind = lkLongInteger;
	}
	if (kind == lkUnicodeText && !table->IsUnicodeMode())
		return false;
	if (!KeepsLocalsInFrame())
		return !fMade && fCaller && DeclareTableLocals(inCommand, kind);
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments)
		if (const VQzVariable* const held = fSlotCells[argument.fSlot]; held && held->GetCell().fKind != kind)
			return false;
	std::vector<std::unique_ptr<VQzVariable>>& records = fScratch->fFrameLocals;
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments) {
		const uint16_t slot = argument.fSlot;
		if (!fSlotCells[slot]) {
			// The empty value of a plain kind, an empty text or no object, bytes of the cell
			// alone, set in the record its last call left empty (InitLanguageValue's values), or
			// in a new one.
			VQzVariable* const made = slot < records.size() ? records[slot].get() : nullptr;
			if (made) [[likely]] {
				LanguageValue& cell = made->GetRecord().fCell;
				if (kind == lkUnicodeText) {
					VInlineString::InitEmpty(CellBytes(cell) + kInlineStringOffset);
					cell.fKind = kind;
				} else if (kind == lkObject || kind == lkCollection) {
					InitLanguageValue(kind, 0, cell); // no object yet
				} else {
					std::memset(&cell, 0, kPlainBytes);
					cell.fKind = kind;
				}
				cell.fMode = 0;
				fSlotCells[slot] = made;
			} else {
				LanguageValue empty;
				std::memset(&empty, 0, sizeof(empty));
				InitLanguageValue(kind, 0, empty);
				AddKeptLocal(slot, empty);
				if (!fSlotCells[slot])
					return true; // the memory error is raised
			}
		}
		fSlotCells[slot]->GetRecord().SetDeclared();
	}
	return true;
}

bool CompiledRun::DeclareFrameArray(const CompiledCommandLine& inCommand)
{
	const uBYTE kind = inCommand.fDeclaredKind;
	const uint16_t slot = inCommand.fArguments[0].fSlot;
	int32_t size;
	if (!DeclaredArraySize(inCommand, size))
		return false;
	// The local in its record, or in the run's own table (made in an earlier call), which
	// nothing else finds by name while the run is not made.
	const bool inRecords = KeepsLocalsInFrame();
	VQzVariables* const table = fTables[kLocalScope];
	const uBYTE* const name = fMethod.GetSlotName(slot);
	size_t position = 0;
	if (VQzVariable* const held = inRecords ? fSlotCells[slot] : table->FindVariable(fOuter->fCollator, name, &position)) {
		VariableRecord& record = held->GetRecord();
		if (record.fCell.fKind != kind || ResizeLanguageArrayValue(record.fCell, lkUndefined, 0, size, false) != kLvOK)
			return false;
		++record.fCounter;
		return true;
	}
	// Made as the declaration makes it (an array of none, then sized): counted from 1, not
	// declared, as the variable the walk's declaration stores.
	LanguageValue made;
	if (MakeLanguageArrayValue(made, kind, 0, 0) != kLvOK)
		return false;
	if (ResizeLanguageArrayValue(made, lkUndefined, 0, size, false) != kLvOK) {
		ClearLanguageValue(made);
		return false;
	}
	if (!inRecords) {
		const bool bound = fGenerations[kLocalScope] == table->GetGeneration();
		if (!table->AddVariable(name, position, &made, std::nullopt, std::nullopt, false)) {
			ClearLanguageValue(made);
			return false;
		}
		if (bound && fGenerations[kLocalScope] == table->GetGeneration())
			fSlotCells[slot] = table->GetVariableAt(position);
		return true;
	}
	// Into the record its last call left empty, or a new one.
	std::vector<std::unique_ptr<VQzVariable>>& records = fScratch->fFrameLocals;
	if (records.size() <= slot)
		records.resize(fSlots.size());
	std::unique_ptr<VQzVariable>& record = records[slot];
	if (!record) {
		try {
			record = table->MakeLoneRecord(name);
		} catch (const std::bad_alloc&) {
		}
		if (!record) {
			ClearLanguageValue(made);
			return false;
		}
	}
	LanguageValue& cell = record->GetRecord().fCell;
	CopyCellBytes(cell, made);
	cell.fMode = 0;
	fSlotCells[slot] = record.get();
	return true;
}

bool CompiledRun::ClearFrameLocal(uint16_t inSlot)
{
	// The local in its record, or in the run's own table (made in an earlier call), which
	// nothing else finds by name while the run is not made; one that does not exist has nothing
	// to clear, as the command finds.
	VQzVariable* held = fSlotCells[inSlot];
	if (!held && !KeepsLocalsInFrame())
		held = fTables[kLocalScope]->FindVariable(fOuter->fCollator, fMethod.GetSlotName(inSlot));
	if (!held)
		return true;
	VariableRecord& record = held->GetRecord();
	LanguageValue& cell = record.fCell;
	const uBYTE kind = cell.fKind;
	constexpr uint64_t kPlain = (uint64_t(1) << lkReal) | (uint64_t(1) << lkLongInteger) | (uint64_t(1) << lkBoolean) | (uint64_t(1) << lkDate) | (uint64_t(1) << lkTime);
	if (kind < 64 && ((kPlain >> kind) & 1) != 0) {
		InitLanguageValue(kind, 0, cell);
	} else if (kind == lkUnicodeText) {
		ClearLanguageValue(cell);
		VInlineString::InitEmpty(CellBytes(cell) + kInlineStringOffset);
		cell.fKind = lkUnicodeText;
	} else if (IsArrayKind(kind) && kind != lkFixedTextArray) {
		// The array keeps its kind: only its elements go.
		if (ResizeLanguageArrayValue(cell, lkUndefined, 0, 0, false) != kLvOK)
			return false;
		SetArrayCurrent(cell, 0);
	} else {
		return false; // objects, collections, pointers and the rest: the command's
	}
	// Written as the command writes it: counted even when it was empty, the declaration kept.
	cell.fMode = 0;
	++record.fCounter;
	return true;
}

bool CompiledRun::DeclareTableLocals(const CompiledCommandLine& inCommand, uBYTE inKind)
{
	VQzVariables* const table = fTables[kLocalScope];
	const bool bound = fGenerations[kLocalScope] == table->GetGeneration();
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments) {
		// The walk's own declaration (a local held of another kind converted): one that fails
		// is the command's, which declares the locals before it again to no effect.
		const uBYTE* const name = fMethod.GetSlotName(argument.fSlot);
		if (table->DeclareVariable(fOuter->fCollator, name, inKind, 0) != kVariableOK)
			return false;
		if (bound && table->GetGeneration() == fGenerations[kLocalScope])
			fSlotCells[argument.fSlot] = table->FindVariable(fOuter->fCollator, name);
	}
	return true;
}

void CompiledRun::MoveFrameLocalsIntoTable()
{
	if (!KeepsLocalsInFrame() || !fMethod.UsesScope(kLocalScope))
		return;
	// The next call keeps its locals in the table from the start: a method made once is
	// likely made again. A run that binds locals only did not watch the table (RearmKept):
	// it does from now on.
	fScratch->fLocalsInTable = true;
	if (fBindings[kLocalScope].fTable != fTables[kLocalScope])
		BindTables();
	std::vector<std::unique_ptr<VQzVariable>>& records = fScratch->fFrameLocals;
	VQzVariables* const table = fTables[kLocalScope];
	for (const uint16_t slot : fMethod.fLocalSlots) {
		VQzVariable* const bound = fSlotCells[slot];
		if (!bound || slot >= records.size() || records[slot].get() != bound)
			continue;
		// The table holds no local while they are in records: the name is missing there. A
		// record taken in stays where it is, so what is bound to it stays bound.
		size_t position = 0;
		const uBYTE* const name = fMethod.GetSlotName(slot);
		if (!table->FindVariable(fOuter->fCollator, name, &position))
			table->AdoptRecord(records[slot], name, position);
	}
}

void CompiledRun::EndCalleeLocals(CompiledRun& ioCallee, CompiledRunScratch& ioScratch, bool inMade)
{
	const CompiledMethod& method = ioCallee.fMethod;
	VQzVariable** const cells = ioCallee.fSlotCells;
	std::vector<std::unique_ptr<VQzVariable>>& records = ioScratch.fFrameLocals;
	const std::unique_ptr<VQzVariable>* const record0 = records.data();
	const size_t recordCount = records.size();
	// The records left as new ones. A text goes as an argument's does: back to its constant's
	// reserve or among the outermost run's spares. Objects and collections only the records
	// and each other hold are emptied first, as a table's end empties them.
	bool references = false;
	for (const uint16_t slot : method.fLocalSlots) {
		VQzVariable* const bound = cells[slot];
		if (!bound)
			continue;
		cells[slot] = nullptr;
		if (slot >= recordCount || record0[slot].get() != bound) [[unlikely]]
			continue; // a variable of the table
		VariableRecord& record = bound->GetRecord();
		LanguageValue& cell = record.fCell;
		record.fCounter = 1;
		record.fFlags = 0;
		if (IsPlainKind(cell.fKind)) [[likely]] {
			cell.fKind = lkUndefined;
			cell.fMode = 0;
			continue;
		}
		if (cell.fKind == lkUnicodeText) {
			if (!KeepLentReference(cell))
				fOuter->fTextSpares.KeepOrRelease(CellBytes(cell) + kInlineStringOffset);
		} else if (cell.fKind == lkObject || cell.fKind == lkCollection) {
			references = true;
			continue;
		} else {
			ClearLanguageValue(cell);
		}
		cell.fKind = lkUndefined;
		cell.fMode = 0;
	}
	if (references) [[unlikely]] {
		std::vector<const LanguageValue*> held;
		for (const std::unique_ptr<VQzVariable>& record : records)
			if (record && (record->GetCell().fKind == lkObject || record->GetCell().fKind == lkCollection))
				held.push_back(&record->GetCell());
		EmptyUnreachableCycles(held);
		for (const std::unique_ptr<VQzVariable>& record : records) {
			if (!record || (record->GetCell().fKind != lkObject && record->GetCell().fKind != lkCollection))
				continue;
			LanguageValue& cell = record->GetRecord().fCell;
			ClearLanguageValue(cell);
			cell.fKind = lkUndefined;
			cell.fMode = 0;
		}
	}
	// A call that kept its locals in the records throughout did not touch the table.
	const bool tableUsed = inMade || ioScratch.fLocalsInTable;
	ioScratch.fLocalsInTable = inMade;
	if (!tableUsed) [[likely]]
		return;
	// The table serves the next call when nothing else holds it, emptied.
	VQzVariables* const locals = ioScratch.fLocals; // the run's own: only its caller sets it
	if (locals->GetRefCount() != 1) {
		locals->Release();
		ioScratch.fLocals = nullptr;
	} else if (const size_t count = locals->GetCount(); count != 0) {
		for (size_t i = 0; i < count; ++i) {
			LanguageValue& cell = locals->GetVariableAt(i)->GetRecord().fCell;
			if (cell.fKind == lkUnicodeText && !KeepLentReference(cell)) {
				fOuter->fTextSpares.KeepOrRelease(CellBytes(cell) + kInlineStringOffset);
				cell.fKind = lkUndefined;
				cell.fMode = 0;
			}
		}
		locals->RemoveAllVariables(fOuter->fCollator);
	}
}

} // namespace compiled
