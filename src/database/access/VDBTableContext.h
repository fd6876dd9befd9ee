#pragma once

// A table as one language process sees it: its current record, its selection, its pushed
// records, the sort lines the language builds for it, its current forms and its read-only
// state. Commands reach it through the process's database context and never talk to the
// engine directly.
//
// The base class answers every operation with the neutral answer of a table that cannot
// serve it (false, 0, -1, null), raising nothing; the engine-backed kinds override what
// they serve. VDBTableContext_void is the context of a table without an engine table: its
// change operations succeed without doing anything, so that commands need no special case.

#include "database/access/VSortLines.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "runtime/memory/MemHandles.h"

#include <memory>
#include <set>

struct LanguageValue;
class CDBQzBaseContext;
class CDBQzRecord;
class CDBQzSelection;
class CDBQzTable;
class VDBBaseContext;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBRecord;
class VQueryLines;
namespace ulmo {
class VStream;
class VString;
class VValueSingle;
}

class VDBTableContext : public ulmo::IRefCountable {
public:
	VDBTableContext(VDBBaseContext* inDatabaseContext, VDBQzTableProxy* inTable);

	// --- Operations each kind answers (the base answers as a table that serves nothing)
	virtual VDBBaseContext* GetDatabaseContext() const { return nullptr; }
	// A new context for a subtable of this table, one reference.
	virtual VDBTableContext* CreateSubTableContext(VDBQzTableProxy* /*inSubtable*/, ulmo::sWORD /*inField*/) { return nullptr; }
	virtual ulmo::sLONG CountRecordsInTable() { return 0; }
	virtual ulmo::sLONG CountRecordsInSelection() const { return 0; }
	virtual ulmo::uLONG GetSelectionStamp() const { return 0; }
	virtual void SelectAllRecords(ulmo::sLONG /*inFlags*/) {}
	// 0 empties the selection.
	virtual void ReduceSelection(ulmo::sLONG /*inCount*/) {}
	virtual ulmo::sLONG GetNextSequenceNumber() { return 0; }
	// 0-based, -1 for none.
	virtual ulmo::sLONG GetPositionInSelection() const { return 0; }
	virtual ulmo::sWORD GetRecordStamp() const { return 0; }
	virtual ulmo::uLONG GetFieldStamp(ulmo::sWORD /*inField*/) const { return 0; }
	virtual bool IsCurrentRecordModified(bool /*inIncludeRelated*/) const { return false; }
	virtual bool IsCurrentRecordLocked() const { return false; }
	virtual bool GoToSelectedRecord(ulmo::sLONG /*inPosition*/, ulmo::sLONG /*inFlags*/) { return false; }
	virtual bool GoToRecord(ulmo::sLONG /*inRecordNumber*/, ulmo::sLONG /*inFlags*/) { return false; }
	virtual bool SaveCurrentRecord(ulmo::sLONG /*inFlags*/) { return false; }
	virtual bool CreateRecord(ulmo::sLONG /*inFlags*/) { return false; }
	// An empty selection always counts as being after the last record.
	virtual bool IsAfterLastRecord() const;
	virtual bool GoAfterLastRecord() { return false; }
	virtual bool UnloadCurrentRecord(bool /*inKeepPosition*/) { return false; }
	virtual bool DeleteRecordAt(ulmo::sLONG /*inPosition*/, ulmo::sLONG /*inMode*/) { return false; }
	virtual bool DeleteCurrentRecord(ulmo::sLONG inMode);
	virtual bool DeleteSelection(VDBLanguageContext* /*inContext*/) { return false; }
	virtual bool DeleteAllRecords() { return false; }
	virtual bool DeleteRecordByNumber(ulmo::sLONG /*inRecordNumber*/) { return false; }
	virtual bool CreateAndSaveRecord() { return false; }
	virtual bool AddRecordToSelection(ulmo::sLONG /*inRecordNumber*/) { return false; }
	virtual bool SelectCurrentRecordOnly() { return false; }
	virtual bool IsSubTable() const { return false; }
	// The subtable contexts of the current record go back to all their subrecords in stored
	// order; false for a table that has none to order.
	virtual bool ResetSubrecordOrder() { return false; }
	virtual bool IsReadOnly() const { return true; }
	// The process counts the table among its read-only tables (a subtable: its parent's).
	virtual bool IsReadOnlyState() const { return false; }
	virtual void SetReadOnly(bool /*inOn*/) {}
	virtual ulmo::sLONG GetPositionOfRecord(ulmo::sLONG /*inRecordNumber*/) const { return 0; }
	virtual ulmo::sLONG GetRecordNumberAt(ulmo::sLONG /*inPosition*/) const { return 0; }
	virtual bool RecordExists(ulmo::sLONG /*inRecordNumber*/) { return false; }
	virtual void ReleaseStashedEngineRecords() {}
	virtual bool StashEngineRecord() { return false; }
	virtual bool RestoreEngineRecord() { return false; }
	// The record becomes current (retained), at its place in the selection where the context
	// keeps one.
	virtual void TakeRecord(VDBRecord* inRecord) { SetCurrentRecord(inRecord); }
	// The engine's record (not null) becomes current through TakeRecord; nothing changes when
	// it is current already.
	void TakeEngineRecord(CDBQzRecord* inRecord);
	virtual bool PushRecord() { return false; }
	virtual bool PopRecord() { return false; }
	virtual bool SwapWithPushedRecord() { return false; }
	virtual bool DropPushedRecord() { return false; }
	virtual bool ResetCurrentRecordState() { return false; }
	virtual CDBQzTable* GetEngineTable() const { return nullptr; }
	virtual CDBQzBaseContext* GetEngineContext() const { return nullptr; }
	virtual CDBQzSelection* GetCurrentSelection() const { return nullptr; }
	// The rest of a server's answer to a use of a set or a named selection: the selection
	// between its tags becomes current; with inLoad the record at the 0-based position (the
	// first for -1) is loaded. A damaged answer changes nothing and gives an error.
	virtual ulmo::VError ReadSelectionFromStream(ulmo::VStream& ioStream, bool inLoad, ulmo::sLONG inPosition);
	// What the engine does for the table in the process once its record is unloaded: it lets
	// go of the read pass a walk of the selection holds. False without an engine table.
	virtual bool ApplyTableEngineAction() { return false; }
	// What the engine does to the current record: it gives the record's lock back; the record
	// stays loaded, read-only (its changes can no longer be saved). False without a saved
	// record.
	virtual bool ApplyRecordEngineAction() { return false; }

	// Relations leaving a field, and the walk that follows them.
	virtual bool IsRelationOneAutomatic(ulmo::sWORD /*inField*/) const { return false; }
	virtual bool IsRelationManyAutomatic(ulmo::sWORD /*inField*/) const { return false; }
	virtual ulmo::sLONG GetFieldRelationOneState(ulmo::sWORD /*inField*/) const { return 0; }
	virtual ulmo::sLONG GetFieldRelationManyState(ulmo::sWORD /*inField*/) const { return 0; }
	virtual bool SetFieldRelationState(ulmo::sWORD /*inField*/, ulmo::sLONG /*inOne*/, ulmo::sLONG /*inMany*/) { return false; }
	virtual void SetTableRelationStates(ulmo::sLONG /*inState*/, bool /*inAlsoIncoming*/) {}
	virtual bool HasAutomaticManyRelation(ulmo::sWORD /*inField*/) const { return false; }
	virtual void LoadRelatedRecords(bool /*inOne*/, bool /*inMany*/, ulmo::sLONG /*inMoveFlag*/) {}
	virtual void RelateManyForField(ulmo::sWORD /*inField*/, ulmo::sLONG /*inOption*/) {}
	virtual void RelateManyAll() {}
	virtual void RelateOneForField(ulmo::sWORD /*inField*/, ulmo::sLONG /*inOption*/) {}
	virtual VDBTableContext* GetRelatedTableContext(ulmo::sWORD inField, ulmo::sWORD* outEndField);
	// Loads the one-record the field's value relates to (the user may choose among several)
	// and gives the field that record's value; false when none was found or chosen.
	virtual bool RelateOneAndAssign(bool /*inLoadMany*/, ulmo::sWORD /*inField*/, ulmo::sLONG /*inOption*/, ulmo::sLONG /*inChooserA*/, bool /*inRelateAlong*/, ulmo::sLONG /*inChooserB*/) { return false; }
	virtual void EnterRelationWalk() {}
	virtual void LeaveRelationWalk() {}
	virtual bool IsInRelationWalk() const { return true; }
	virtual void CollectOneRelatedContexts(std::set<VDBTableContext*>& outContexts) { outContexts.clear(); }
	virtual void CollectManyRelatedContexts(std::set<VDBTableContext*>& outContexts) { outContexts.clear(); }

	// The first record whose field holds the value: *outFound gets a copy of the value found
	// (the caller deletes it, null when none) and *outRecordNumber its number (-1).
	virtual bool FindInField(ulmo::sWORD inField, const ulmo::VValueSingle& inValue, bool inInSelection, ulmo::VValueSingle** outFound, ulmo::sLONG* outRecordNumber);
	virtual bool SortSelection(const VSortLines& /*inLines*/) { return false; }
	// A statistic over a selection: kind 8 counts, kinds 1 to 5 are sums, averages and the
	// like of numbers. The base answers the statistic of an empty selection.
	virtual bool ComputeStatistic(ulmo::sWORD inField, ulmo::sLONG inKind, CDBQzSelection* inSelection, LanguageValue& ioResult, ulmo::sLONG inOption);
	// What a refused caller learns about the holder of the current record; 0 when unlocked.
	virtual ulmo::sLONG GetLockInfo(ulmo::sLONG* outProcess, ulmo::sLONG* outUser, ulmo::VString* outUserName, ulmo::VString* outHostName, ulmo::VString* outProcessName);

	// --- Built on the operations above
	bool FirstRecord(ulmo::sLONG inFlags);
	bool LastRecord(ulmo::sLONG inFlags);
	bool NextRecord(ulmo::sLONG inFlags);
	bool PreviousRecord(ulmo::sLONG inFlags);
	ulmo::sLONG GetCurrentRecordNumber() const;
	bool SaveCurrentRecordIfNew();
	bool HasCurrentRecord() const { return GetCurrentRecordNumber() != -1; }
	bool IsCurrentRecordNew() const;
	bool IsBeforeSelection() const { return CountRecordsInSelection() == 0 || GetPositionInSelection() == -1; }
	bool HasSelectedRecords() const { return CountRecordsInSelection() > 0; }
	bool HasNextRecord() const { return GetPositionInSelection() + 1 < CountRecordsInSelection(); }
	bool HasPreviousRecord() const { return GetPositionInSelection() > 0; }
	bool ComputeStatisticOnSelection(ulmo::sWORD inField, ulmo::sLONG inKind, LanguageValue& ioResult, ulmo::sLONG inOption);
	// The database was opened from a server.
	bool IsRemote() const;

	VDBQzTableProxy* GetTableProxy() const { return fTable; }
	// The process's context of the subtable behind a subtable field of this table (borrowed,
	// made on first use); null for any other field.
	VDBTableContext* GetSubtableContext(ulmo::sWORD inField);
	// A subtable's context answers its root table's number.
	ulmo::sWORD GetTableNumber() const { return fTableNumber; }
	// The current record (borrowed); never null until ReleaseDependencies.
	VDBRecord* GetCurrentRecord() const { return fCurrentRecord; }
	VDBRecord* RetainNullRecord() const;
	// Makes the record current (retained); the record stamp is left to the caller.
	void SetCurrentRecord(VDBRecord* inRecord);
	void UseNullRecord();

	VSortLines& GetPendingSortLines() { return fSortLines; }
	// The lines of the last sort of the selection (none since the context was made).
	const VSortLines& GetSelectionSortLines() const { return fSelectionSort; }
	void SetSelectionSortLines(const VSortLines& inLines) { fSelectionSort = inLines; }
	// The lines the line query commands collect until a call runs them.
	VQueryLines& GetPendingQueryLines() { return *fQueryLines; }
	// The form ids the input and output commands use (0 until forms exist).
	ulmo::sLONG GetInputFormID() const { return fInputForm; }
	void SetInputFormID(ulmo::sLONG inForm) { fInputForm = inForm; }
	ulmo::sLONG GetOutputFormID() const { return fOutputForm; }
	void SetOutputFormID(ulmo::sLONG inForm) { fOutputForm = inForm; }
	// The page setups the printing commands keep (owned by the context).
	MemHandle GetPrintSettings(int inWhich) const { return fPrintSettings[inWhich & 1]; }
	void SetPrintSettings(int inWhich, MemHandle inSettings);

	// 0 follows the database setting, 1 no, 2 yes.
	void SetQueryByFormulaOnServerMode(ulmo::uBYTE inMode) { fQueryOnServerMode = inMode; }
	void SetOrderByFormulaOnServerMode(ulmo::uBYTE inMode) { fOrderOnServerMode = inMode; }
	bool IsQueryByFormulaOnServer() const;
	bool IsOrderByFormulaOnServer() const;

	// Back to the state after construction (the forms keep their values).
	void Reset();
	// Lets go of the current record; no operation may be called after it.
	virtual void ReleaseDependencies();

protected:
	~VDBTableContext() override;

private:
	VDBQzTableProxy* fTable; // not retained
	ulmo::sWORD fTableNumber = 0;
	MemHandle fPrintSettings[2] = { nullptr, nullptr };
	VSortLines fSortLines;
	VSortLines fSelectionSort;
	std::unique_ptr<VQueryLines> fQueryLines;
	ulmo::sLONG fInputForm = 0;
	ulmo::sLONG fOutputForm = 0;
	VDBRecord* fCurrentRecord = nullptr; // retained
	VDBRecord* fNullRecord = nullptr; // its creation reference
	ulmo::uBYTE fQueryOnServerMode = 0;
	ulmo::uBYTE fOrderOnServerMode = 0;
};

class VDBTableContext_void : public VDBTableContext {
public:
	VDBTableContext_void(VDBBaseContext* inDatabaseContext, VDBQzTableProxy* inTable);

	VDBBaseContext* GetDatabaseContext() const override { return fDatabaseContext; }
	ulmo::sLONG GetNextSequenceNumber() override { return -1; }
	ulmo::sLONG GetPositionInSelection() const override { return -1; }
	bool GoToSelectedRecord(ulmo::sLONG inPosition, ulmo::sLONG) override { return inPosition == -1; }
	bool GoToRecord(ulmo::sLONG inRecordNumber, ulmo::sLONG) override { return inRecordNumber == -1; }
	bool SaveCurrentRecord(ulmo::sLONG) override { return true; }
	bool CreateRecord(ulmo::sLONG) override { return true; }
	bool UnloadCurrentRecord(bool) override { return true; }
	bool DeleteRecordAt(ulmo::sLONG, ulmo::sLONG) override { return true; }
	bool DeleteSelection(VDBLanguageContext*) override { return true; }
	bool SelectCurrentRecordOnly() override { return true; }
	bool IsSubTable() const override;
	bool IsReadOnly() const override { return false; }
	ulmo::sLONG GetPositionOfRecord(ulmo::sLONG) const override { return -1; }
	ulmo::sLONG GetRecordNumberAt(ulmo::sLONG) const override { return -1; }
	bool PushRecord() override { return true; }
	bool PopRecord() override { return true; }
	bool SwapWithPushedRecord() override { return true; }
	bool DropPushedRecord() override { return true; }
	bool ResetCurrentRecordState() override { return true; }
	bool SetFieldRelationState(ulmo::sWORD, ulmo::sLONG, ulmo::sLONG) override { return true; }
	VDBTableContext* GetRelatedTableContext(ulmo::sWORD, ulmo::sWORD*) override { return nullptr; }
	bool IsInRelationWalk() const override { return false; }
	bool FindInField(ulmo::sWORD inField, const ulmo::VValueSingle& inValue, bool inInSelection, ulmo::VValueSingle** outFound, ulmo::sLONG* outRecordNumber) override;
	bool SortSelection(const VSortLines&) override { return true; }
	bool ComputeStatistic(ulmo::sWORD inField, ulmo::sLONG inKind, CDBQzSelection* inSelection, LanguageValue& ioResult, ulmo::sLONG inOption) override;
	ulmo::sLONG GetLockInfo(ulmo::sLONG* outProcess, ulmo::sLONG* outUser, ulmo::VString* outUserName, ulmo::VString* outHostName, ulmo::VString* outProcessName) override;

private:
	VDBBaseContext* fDatabaseContext; // not retained: it owns this context
};
