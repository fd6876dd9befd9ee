// A called run's locals in the records of its working state, laid out by local slot: what the
// records go through at the run's making and at each call's end.

#include "language/interpreter/compiled/CompiledRun.h"
#include "language/objects/ObjectCycles.h"

namespace compiled {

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
		} else if (!IsPlainKind(cell.fKind)) {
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
