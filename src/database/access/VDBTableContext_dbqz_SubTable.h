#pragma once

// The context through which a process walks and edits the subrecords of its parent table's
// current record in one subtable field. The subrecords live in the parent's subtable value
// (kept by the parent's context for its current record and written by its save); this
// context keeps a position in the subselection, a counter of its changes and the current
// subrecord, and is refreshed whenever the parent's current record changes.

#include "database/access/VDBTableContext.h"
#include "database/access/VQuerySettings.h"

#include <vector>

class CDBQzRecord;
class CDBQzSubTableValue;
struct VArrayTransferElement;
class VDBTableContext_dbqz_Table;

class VDBTableContext_dbqz_SubTable : public VDBTableContext {
public:
	// The parent is not retained: it detaches this context when it goes.
	VDBTableContext_dbqz_SubTable(VDBTableContext_dbqz_Table* inParent, VDBQzTableProxy* inSubtable, ulmo::sWORD inField);

	VDBBaseContext* GetDatabaseContext() const override;
	CDBQzTable* GetEngineTable() const override;
	CDBQzBaseContext* GetEngineContext() const override;
	bool IsSubTable() const override { return true; }
	bool IsReadOnly() const override;
	bool IsReadOnlyState() const override;
	bool IsInRelationWalk() const override { return false; }

	ulmo::sLONG CountRecordsInTable() override;
	ulmo::sLONG CountRecordsInSelection() const override;
	// The parent's record stamp in the high half, this context's counter in the low half.
	ulmo::uLONG GetSelectionStamp() const override;
	void SelectAllRecords(ulmo::sLONG inFlags) override;
	ulmo::sLONG GetPositionInSelection() const override { return fPosition > 0 ? ulmo::sLONG(fPosition - 1) : -1; }
	ulmo::sWORD GetRecordStamp() const override { return ulmo::sWORD(fRecordStamp); }
	// Flags: 0x10 only the position; 0x01 and 0x02 (and 0x10) load the related many- and
	// one-records of the subrecord.
	bool GoToSelectedRecord(ulmo::sLONG inIndex, ulmo::sLONG inFlags) override;
	// The record number is the 0-based index among all subrecords.
	bool GoToRecord(ulmo::sLONG inRecordNumber, ulmo::sLONG inFlags) override;
	bool IsAfterLastRecord() const override;
	bool GoAfterLastRecord() override;
	bool UnloadCurrentRecord(bool inKeepPosition) override;
	// Mode 2 also empties the subselection.
	bool DeleteRecordAt(ulmo::sLONG inIndex, ulmo::sLONG inMode) override;
	bool DeleteCurrentRecord(ulmo::sLONG inMode) override;
	bool CreateAndSaveRecord() override;
	// Kind 8 counts the subselection; 1 to 7 are the sum, average, maximum, minimum, sum of
	// squares, standard deviation and variance of a numeric field over the subrecords that
	// have a value. Without any value the sums are 0 and the others give no value and false;
	// the variance of one value is 0.
	bool ComputeStatistic(ulmo::sWORD inField, ulmo::sLONG inKind, CDBQzSelection* inSelection, LanguageValue& ioResult, ulmo::sLONG inOption) override;

	// Field lines only (a formula line answers false), on the subselection.
	bool SortSelection(const VSortLines& inLines) override;
	// The subrecords for which the formula is true become the subselection. Only the simplest
	// query is served: the current selection as destination, mode 0, no limit; others answer
	// false and change nothing.
	bool QueryByFormula(VDBLanguageContext* inContext, MemHandle inFormula, int32_t inCount, LanguageValue** inCells, const VQuerySettings& inSettings);
	// Runs the formula on each subrecord of the subselection, current in turn; the subrecords
	// are saved with the parent record. False when the formula failed.
	bool ApplyFormulaToSelection(VDBLanguageContext* inContext, MemHandle inFormula);
	// The subrecords at the 0-based subselection positions inFirst to inLast (a last below 0
	// or past the subselection: up to the last) into the arrays, each emptied first. Every
	// entry must be of this subtable, else false and nothing stored.
	bool SelectionRangeToArrays(std::vector<VArrayTransferElement>& ioArrays, ulmo::sLONG inFirst, ulmo::sLONG inLast);

	// Orders the subselection by a subfield (0: the first subfield a sort takes); false,
	// nothing moved, for a field the subtable cannot be ordered by.
	bool OrderSubrecords(ulmo::sWORD inField, bool inAscending);
	// The subrecord of that number (0-based among all) becomes current when the subselection
	// holds it; otherwise no subrecord is current and the answer is false.
	bool FindSubrecord(ulmo::sLONG inRecordNumber);
	// The number (0-based among all) of the current subrecord; -1 when none is current.
	ulmo::sLONG GetCurrentSubrecordNumber() const;
	// The current subrecord (borrowed), loaded when the context stands at one not loaded yet
	// (as after the parent's record changed); null when the position is at no subrecord.
	VDBRecord* LoadCurrentSubrecord();
	// No subrecord is current; the position goes before the first.
	void ResetCurrentSubrecord();
	// A subrecord's values live in the parent's subtable value, which the parent's save
	// writes: saving it keeps them there. False without a current subrecord.
	bool SaveCurrentRecord(ulmo::sLONG inFlags) override;

	// Called by the parent after each change of its current record: the context stands before
	// its first subrecord, none loaded.
	void Refresh();
	void DetachParent() { fParent = nullptr; }
	// The parent's subtable value (borrowed), null when the parent has no current record.
	CDBQzSubTableValue* GetValue() const;
	void ReleaseDependencies() override;

protected:
	~VDBTableContext_dbqz_SubTable() override;

private:
	void SetCurrentAt(ulmo::sLONG8 inPosition, CDBQzRecord* inRecord);

	VDBTableContext_dbqz_Table* fParent;
	ulmo::sWORD fField;
	ulmo::uWORD fCounter = 0;
	ulmo::uWORD fRecordStamp = 0;
	ulmo::sLONG8 fPosition = 0;
};
