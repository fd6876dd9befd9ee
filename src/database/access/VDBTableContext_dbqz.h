#pragma once

// The context of a table of the structure over the engine: its current selection (record
// numbers in memory), the position in it, the current record, the records pushed and
// stashed, and the operations that load, make, save and delete records through the
// process's engine base context. Records another process holds come read-only; operations
// over many records collect them in the process's "LockedSet".

#include "database/access/VDBTableContext.h"
#include "platform/base/VRefCountable.h"

#include <vector>

class CDBQzRecord;
class CDBQzSet;
class VDBBaseContext_dbqz;
class VUserSet;
namespace ulmo {
class VJSONValue;
}

class VDBTableContext_dbqz_Table : public VDBTableContext {
public:
	VDBTableContext_dbqz_Table(VDBBaseContext_dbqz* inDatabaseContext, VDBQzTableProxy* inTable);

	VDBBaseContext* GetDatabaseContext() const override;
	CDBQzTable* GetEngineTable() const override { return fEngineTable.Get(); }
	CDBQzBaseContext* GetEngineContext() const override;

	// --- Current record and position
	ulmo::sLONG GetPositionInSelection() const override { return fPosition > 0 ? ulmo::sLONG(fPosition - 1) : -1; }
	ulmo::sWORD GetRecordStamp() const override { return ulmo::sWORD(fRecordStamp); }
	ulmo::uLONG GetFieldStamp(ulmo::sWORD inField) const override;
	bool IsCurrentRecordModified(bool inIncludeRelated) const override;
	bool IsCurrentRecordLocked() const override;
	bool UnloadCurrentRecord(bool inKeepPosition) override;
	bool ResetCurrentRecordState() override;
	ulmo::sLONG GetLockInfo(ulmo::sLONG* outProcess, ulmo::sLONG* outUser, ulmo::VString* outUserName, ulmo::VString* outHostName, ulmo::VString* outProcessName) override;
	// The current engine record (borrowed), null for none.
	CDBQzRecord* GetCurrentEngineRecord() const;

	// --- Record stack
	bool PushRecord() override;
	bool PopRecord() override;
	bool SwapWithPushedRecord() override;
	bool DropPushedRecord() override;
	bool StashEngineRecord() override;
	bool RestoreEngineRecord() override;
	void ReleaseStashedEngineRecords() override;

	// --- Selection
	ulmo::sLONG CountRecordsInTable() override;
	ulmo::sLONG CountRecordsInSelection() const override;
	ulmo::uLONG GetSelectionStamp() const override;
	CDBQzSelection* GetCurrentSelection() const override { return fSelection.Get(); }
	// Retains the new selection; the record stays as it is.
	void SetCurrentSelection(CDBQzSelection* inSelection);
	// The selection with its reference; the context is left without one.
	CDBQzSelection* TakeCurrentSelection();
	void SelectAllRecords(ulmo::sLONG inFlags) override;
	void ReduceSelection(ulmo::sLONG inCount) override;
	bool SelectCurrentRecordOnly() override;
	bool AddRecordToSelection(ulmo::sLONG inRecordNumber) override;
	ulmo::sLONG GetPositionOfRecord(ulmo::sLONG inRecordNumber) const override;
	ulmo::sLONG GetRecordNumberAt(ulmo::sLONG inIndex) const override;
	bool RecordExists(ulmo::sLONG inRecordNumber) override;

	// --- Moves (flags: 0x04 read-only, 0x08 make the prepared new record when none is
	// found, 0x10 only the position, 0x20 quiet, 0x40 a missing -1 is an error too)
	bool GoToSelectedRecord(ulmo::sLONG inIndex, ulmo::sLONG inFlags) override;
	bool GoToRecord(ulmo::sLONG inRecordNumber, ulmo::sLONG inFlags) override;
	bool GoAfterLastRecord() override;

	// --- Making, saving, deleting
	ulmo::sLONG GetNextSequenceNumber() override;
	bool CreateRecord(ulmo::sLONG inFlags) override;
	// Flag 1: a record new before the save becomes the selection alone.
	bool SaveCurrentRecord(ulmo::sLONG inFlags) override;
	bool CreateAndSaveRecord() override;
	// Mode 1 takes the index out of the selection, mode 2 drops the selection.
	bool DeleteRecordAt(ulmo::sLONG inIndex, ulmo::sLONG inMode) override;
	bool DeleteRecordByNumber(ulmo::sLONG inRecordNumber) override;
	bool DeleteSelection(VDBLanguageContext* inContext) override;
	// Deletes the records of the set that it can; *outLocked (retained) gets those another
	// process holds, and the set keeps only them. False when the task has an error.
	bool DeleteRecordsOfSet(CDBQzSet* ioSet, CDBQzSet** outLocked);
	bool DeleteAllRecords() override;

	bool IsReadOnly() const override;
	void SetReadOnly(bool inOn) override;

	// --- Work over the whole selection
	// Runs the formula on each record of the selection and saves what it changed.
	bool ApplyFormulaToSelection(VDBLanguageContext* inContext, MemHandle inFormula);
	// The elements of a JSON array update the selected records in order; those past the
	// selection become new records added to it.
	bool JSONToSelection(VDBLanguageContext* inContext, const ulmo::VString& inText);

	// The set of the records highlighted in the table's list (borrowed), made on first
	// demand; null when none can be made.
	VUserSet* GetUserSet();

	void EnterRelationWalk() override;
	void LeaveRelationWalk() override;
	bool IsInRelationWalk() const override;

	void ReleaseDependencies() override;

protected:
	~VDBTableContext_dbqz_Table() override;

private:
	struct PushedRecord {
		ulmo::VRefPtr<VDBRecord> fRecord;
		ulmo::sLONG8 fPosition = 0;
		ulmo::uWORD fStamp = 0;
	};

	// Makes the engine record current (retained) at the 1-based position.
	void SetCurrentRecordAt(ulmo::sLONG8 inPosition, CDBQzRecord* inRecord);
	// inWalk: a load of the walk of the selection, through the engine context's walk cursor.
	bool LoadRecord(CDBQzRecord* inRecord, ulmo::sLONG inNumber, ulmo::sLONG8 inPosition, ulmo::sLONG inFlags, bool inWalk = false);
	void InstallSelection(CDBQzSelection* inSelection, CDBQzRecord* inRecord, ulmo::sLONG inFlags);
	bool SaveEngineRecord(CDBQzRecord* inRecord);
	// A prepared or new record, retained; null when none can be made.
	CDBQzRecord* TakeNewRecord();
	void StoreLockedSet(VDBLanguageContext* inContext, CDBQzSet* inSet);
	ulmo::VError SetRecordFromJSON(CDBQzRecord* inRecord, const ulmo::VJSONValue& inObject);
	// A walk of the selection: its loads share one read pass of the engine context until the
	// walk reaches the last record, leaves the selection or the selection changes.
	void EndWalk();

	VDBBaseContext_dbqz* fDatabaseContext;	// not retained: it owns this context
	ulmo::VRefPtr<CDBQzTable> fEngineTable;
	ulmo::VRefPtr<CDBQzSelection> fSelection;
	ulmo::VRefPtr<CDBQzRecord> fPreparedRecord;
	ulmo::VRefPtr<CDBQzBaseContext> fWalkContext;	// holds a read pass while walking
	ulmo::VRefPtr<VUserSet> fUserSet;
	std::vector<ulmo::VRefPtr<CDBQzRecord>> fStashed;
	std::vector<PushedRecord> fPushed;
	ulmo::sLONG8 fPosition = 0;
	ulmo::uWORD fRecordStamp = 0;
	bool fReadOnly = false;
	mutable ulmo::uLONG fSeenChangeNumber = 0;
	mutable ulmo::sLONG fSelectionCounter = 0;
};
