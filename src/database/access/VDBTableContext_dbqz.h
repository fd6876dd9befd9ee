#pragma once

// The context of a table of the structure over the engine: its current selection (record
// numbers in memory), the position in it, the current record, the records pushed and
// stashed, and the operations that load, make, save and delete records through the
// process's engine base context. Records another process holds come read-only; operations
// over many records collect them in the process's "LockedSet".

#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VQuerySettings.h"
#include "platform/engine/CDBQzSubTableValue.h"
#include "platform/base/VRefCountable.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

class CDBQzField;
class VNamedSet;
class CDBQzQuery;
class CDBQzRecord;
class CDBQzRelation;
class CDBQzSet;
class CDBQzSubTableValue;
class VDBTableContext_dbqz_SubTable;
class VQueryLines;
class VDataSource;
struct VArrayTransferElement;
class VDBBaseContext_dbqz;
class VUserSet;
namespace ulmo {
class VJSONObject;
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
	bool ApplyTableEngineAction() override;
	bool ApplyRecordEngineAction() override;
	ulmo::sLONG GetLockInfo(ulmo::sLONG* outProcess, ulmo::sLONG* outUser, ulmo::VString* outUserName, ulmo::VString* outHostName, ulmo::VString* outProcessName) override;
	// The current engine record (borrowed), null for none.
	CDBQzRecord* GetCurrentEngineRecord() const
	{
		VDBRecord* record = GetCurrentRecord();
		return record ? record->GetEngineRecord() : nullptr;
	}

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
	// Retains the new selection; the record stays as it is, at its place in the new one (no
	// position when the selection does not hold it).
	void SetCurrentSelection(CDBQzSelection* inSelection);
	// The selection with its reference; the context is left without one, and no position.
	CDBQzSelection* TakeCurrentSelection();
	ulmo::VError ReadSelectionFromStream(ulmo::VStream& ioStream, bool inLoad, ulmo::sLONG inPosition) override;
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
	// The record pushed last, current again (a trigger of its save), takes its pushed place;
	// another stands before the selection when it does not hold it.
	void TakeRecord(VDBRecord* inRecord) override;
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
	// The same over a named set of the table: afterwards it holds the records left, whose
	// count goes to outLeft. False when nothing was done.
	bool DeleteRecordsOfNamedSet(VNamedSet& ioSet, ulmo::sLONG& outLeft);
	bool DeleteAllRecords() override;

	bool IsReadOnly() const override;
	bool IsReadOnlyState() const override { return fReadOnly; }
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

	// --- Relations (VDBTableContext_dbqz_relations.cpp); states in the language's values:
	// 1 as the structure defines it, 2 manual, 3 automatic
	bool IsRelationOneAutomatic(ulmo::sWORD inField) const override;
	bool IsRelationManyAutomatic(ulmo::sWORD inField) const override;
	ulmo::sLONG GetFieldRelationOneState(ulmo::sWORD inField) const override;
	ulmo::sLONG GetFieldRelationManyState(ulmo::sWORD inField) const override;
	bool SetFieldRelationState(ulmo::sWORD inField, ulmo::sLONG inOne, ulmo::sLONG inMany) override;
	void SetTableRelationStates(ulmo::sLONG inState, bool inAlsoIncoming) override;
	bool HasAutomaticManyRelation(ulmo::sWORD inField) const override;
	// A move flag of 0 (an explicit load, not one after a record move) lets the user choose
	// among several one-records.
	void LoadRelatedRecords(bool inOne, bool inMany, ulmo::sLONG inMoveFlag) override;
	void RelateManyForField(ulmo::sWORD inField, ulmo::sLONG inOption) override;
	void RelateManyAll() override;
	void RelateOneForField(ulmo::sWORD inField, ulmo::sLONG inOption) override;
	VDBTableContext* GetRelatedTableContext(ulmo::sWORD inField, ulmo::sWORD* outEndField) override;
	void CollectOneRelatedContexts(std::set<VDBTableContext*>& outContexts) override;
	void CollectManyRelatedContexts(std::set<VDBTableContext*>& outContexts) override;
	// Finds the one-record of the field's value (the chooser picks among several), copies its
	// end value into the field; false when none was found or chosen, the field unchanged.
	bool RelateOneAndAssign(bool inLoadMany, ulmo::sWORD inField, ulmo::sLONG inOption, ulmo::sLONG inChooserA, bool inRelateAlong, ulmo::sLONG inChooserB) override;
	// The one-records of the automatic relations that start at the record (a subrecord of the
	// current record) become current, followed transitively.
	void LoadRelatedOneRecordsOf(CDBQzRecord* inRecord);
	// Saves the current record of every table reached by the relations that start here, once each.
	bool SaveRelatedOneRecords();
	// Each field whose relation asks for entry auto-fill takes the value of the related field
	// (of the same type) in the related table's current record; fields whose related table
	// has no current record, or whose value cannot be read, are left alone.
	void FillAutoFillFields();
	// The records of this table related to the other table's selection, to the destination.
	bool RelateSelectionFromTable(VDBLanguageContext* inContext, VDBTableContext* inOtherTable, const VQuerySettings& inSettings);
	bool RelateSelectionThroughField(VDBLanguageContext* inContext, ulmo::sWORD inField, VDBTableContext* inOtherTable, const VQuerySettings& inSettings);

	// --- Queries, sorts and statistics (VDBTableContext_dbqz_queries.cpp)
	bool QueryWithLines(VDBLanguageContext* inContext, const VQueryLines& inLines, const VQuerySettings& inSettings);
	// One criterion on the field with the array's values (equal to any of them).
	bool QueryWithValues(VDBLanguageContext* inContext, ulmo::sWORD inField, const std::vector<const ulmo::VValueSingle*>& inValues, const VQuerySettings& inSettings);
	// The records the value designates as a whole: the table's query operand is the record
	// number, so the value is a record number and the record of that number is found. False
	// when the engine refuses the criterion.
	bool QueryWithTableCriterion(VDBLanguageContext* inContext, const ulmo::VValueSingle& inValue, const VQuerySettings& inSettings);
	// The same with the elements of an array (a text array's texts may hold the wildcard).
	bool QueryWithArray(VDBLanguageContext* inContext, ulmo::sWORD inField, VDataSource* inArray, const VQuerySettings& inSettings);
	// Every record in the order of the field's index; true and nothing done without an index.
	bool QueryByFieldIndex(VDBLanguageContext* inContext, ulmo::sWORD inField, bool inDescending, const VQuerySettings& inSettings);
	// Runs the engine query and delivers its result; false on an engine error (left on the task).
	bool RunQueryToDestination(VDBLanguageContext* inContext, CDBQzQuery* inQuery, const VQuerySettings& inSettings);
	// The record-by-record walk: inMatches tells for each loaded candidate whether it is found.
	bool QueryByWalk(VDBLanguageContext* inContext, const std::function<bool(CDBQzRecord&, bool& outFailed)>& inMatches, const VQuerySettings& inSettings);
	// The records for which the formula is true; inCells[1..inCount] are its parameters (null:
	// none). The formula runs as an engine query (SQL where a clause allows it, the language
	// record by record elsewhere) when the engine context leads back to inContext and no
	// parameter is a pointer or an object; otherwise it runs on each candidate made current.
	bool QueryByFormula(VDBLanguageContext* inContext, MemHandle inFormula, int32_t inCount, LanguageValue** inCells, const VQuerySettings& inSettings);
	// Delivers a result by mode, limit and destination; false when the destination refused it.
	bool ApplyQueryDestination(VDBLanguageContext* inContext, const VQuerySettings& inSettings, VQueryResult& ioResult);
	bool ApplySetToSelection(VDBLanguageContext* inContext, const VQuerySettings& inSettings, CDBQzSet* inSet, CDBQzSet* inLocked);
	bool FindInField(ulmo::sWORD inField, const ulmo::VValueSingle& inValue, bool inInSelection, ulmo::VValueSingle** outFound, ulmo::sLONG* outRecordNumber) override;
	bool SortSelection(const VSortLines& inLines) override;
	bool ComputeStatistic(ulmo::sWORD inField, ulmo::sLONG inKind, CDBQzSelection* inSelection, LanguageValue& ioResult, ulmo::sLONG inOption) override;
	// Engine queries run by this process's table contexts, for the checks that a query was
	// answered without asking the engine.
	static ulmo::sLONG8 CountEngineQueries();

	// --- Array transfers (VDBTableContext_dbqz_transfers.cpp); elements of other tables are
	// left out.
	// Element i of the arrays updates the selected record at position i, or a new record past
	// the selection, in one transaction; the selection becomes those records. Records another
	// process holds go into "LockedSet" and are left as they are. inFlagA and inFlagB are kept
	// for the commands' call form.
	bool ArraysToSelection(VDBLanguageContext* inContext, std::vector<VArrayTransferElement>& ioArrays, ulmo::sLONG inFlagA, ulmo::sLONG inFlagB);
	// The records at the 0-based positions inFirst to inLast (a last below 0 or past the
	// selection: up to the last) appended to the arrays, one SELECT in selection order.
	bool SelectionRangeToArrays(std::vector<VArrayTransferElement>& ioArrays, ulmo::sLONG inFirst, ulmo::sLONG inLast);

	// The field's values of the selected records, in selection order, into the array
	// (resized to the selection); true and nothing done without a selection.
	bool SelectionToArray(ulmo::sWORD inField, VDataSource* inArray);
	// The field's values of the selected records into the array, in selection order, and,
	// with a second array, their record numbers into it: each array emptied first and given
	// the field's element kind. Without a second array inOption is kept for the call form.
	bool SelectionToArrays(VDBLanguageContext* inContext, ulmo::sWORD inField, VDataSource* inArray, VDataSource* inSecondArray, ulmo::sLONG inOption);
	// The distinct values of the field over the selection, in ascending order (texts compared
	// without regard to case), into the array, made of the field's kind (a text array for
	// alpha fields); with a counts array, how many records hold each. False when a record
	// cannot be read or an array written.
	bool GetDistinctValues(VDBLanguageContext* inContext, ulmo::sWORD inField, VDataSource* inArray, VDataSource* inCounts);
	// The distinct values found at the attribute path of an object field ("[]" steps give each
	// element of the array there) into the array, in ascending order: of the array's kind
	// when it has one that takes them, else texts.
	bool GetDistinctValues(VDBLanguageContext* inContext, ulmo::sWORD inField, const std::vector<ulmo::VString>& inPath, VDataSource* inArray);
	// The field's values of the selected records as texts, in selection order.
	bool FillTextArrayFromField(VDBLanguageContext* inContext, ulmo::sWORD inField, VDataSource* inArray);
	// A JSON array with one element per selected record, in order: a clone of the template
	// whose pointers to fields give the record's values. False, the text empty, when a
	// record cannot be read or the text not written.
	bool SelectionToJSON(VDBLanguageContext* inContext, const ulmo::VJSONObject* inTemplate, ulmo::VString& outText);

	// --- Subtables (VDBTableContext_dbqz_subtables.cpp)
	VDBTableContext* CreateSubTableContext(VDBQzTableProxy* inSubtable, ulmo::sWORD inField) override;
	// The subrecords of the current record in the field, read on first use and kept until the
	// current record changes (borrowed); null without a current record.
	CDBQzSubTableValue* GetSubTableValue(ulmo::sWORD inField);
	void ForgetSubTableContext(VDBTableContext_dbqz_SubTable* inContext);
	bool ResetSubrecordOrder() override;

protected:
	~VDBTableContext_dbqz_Table() override;

private:
	struct PushedRecord {
		ulmo::VRefPtr<VDBRecord> fRecord;
		ulmo::sLONG8 fPosition = 0;
		ulmo::uWORD fStamp = 0;
		ulmo::uLONG fSelectionStamp = 0; // the position holds in this selection only
		// Its subrecords as it left them, and the count of refreshes of the subtable contexts
		// then: another record made current meanwhile moved them.
		std::map<ulmo::sWORD, ulmo::VRefPtr<CDBQzSubTableValue>> fSubTableValues;
		ulmo::uLONG fSubTableRefreshes = 0;
	};

	// The position lies in the selection: 0 (none, and always without records), 1 to its
	// size on a record of it, its size + 1 after its last record.
	bool IsPositionInSelection() const;
	// A place past the selection's records becomes the place after its last one.
	void KeepPositionInSelection();
	// The selection replaced (retained), the position left to the caller; false when it is
	// the current one already.
	bool ReplaceSelection(CDBQzSelection* inSelection);
	// The position of the current record in the selection; none when it does not hold it.
	void PlaceCurrentRecordInSelection();
	// A popped or swapped record's position: the pushed one while the selection is the same.
	void TakePushedPosition(ulmo::sLONG8 inPosition, ulmo::uLONG inSelectionStamp);

	// Makes the engine record current (retained) at the 1-based position.
	void SetCurrentRecordAt(ulmo::sLONG8 inPosition, CDBQzRecord* inRecord);
	// What follows a change of the current record: a new record stamp, the subtables refreshed,
	// the process active.
	void NoteCurrentRecordChange();
	// The record pushed last when it stands for the engine record; null for none.
	const PushedRecord* FindPushedEngineRecord(CDBQzRecord* inRecord) const;
	// inWalk: a load of the walk of the selection, through the engine context's walk cursor,
	// once GoToSelectedRecord could not read the member into the current record
	// (inStepError: that failed, and the current record stands for no record).
	bool LoadRecord(CDBQzRecord* inRecord, ulmo::sLONG inNumber, ulmo::sLONG8 inPosition, ulmo::sLONG inFlags, bool inWalk = false, ulmo::VError inStepError = ulmo::VE_OK);
	void InstallSelection(CDBQzSelection* inSelection, CDBQzRecord* inRecord, ulmo::sLONG inFlags);
	bool SaveEngineRecord(CDBQzRecord* inRecord);
	// SaveCurrentRecord of the record (not null) in the cases a save loop does not take.
	bool SaveCurrentEngineRecord(CDBQzRecord* inRecord, ulmo::sLONG inFlags);
	// A save's failure told to the task (a trigger's refusal is on it already).
	void ReportSaveError(ulmo::VError inErr);
	// A prepared or new record, retained; null when none can be made.
	CDBQzRecord* TakeNewRecord();
	// CreateRecord with a new record object (the current one cannot be renewed).
	bool CreateRecordObject(ulmo::sLONG inFlags);
	void StoreLockedSet(VDBLanguageContext* inContext, CDBQzSet* inSet);
	// Dates in the language's local mode (1) take their local components as UTC ones;
	// durations are milliseconds, or seconds without inMilliseconds.
	ulmo::VError SetRecordFromJSON(CDBQzRecord* inRecord, const ulmo::VJSONValue& inObject, ulmo::sLONG inDateMode, bool inMilliseconds);
	// A walk of the selection: its loads share one read pass of the engine context until the
	// walk reaches the last record, leaves the selection or the selection changes.
	void EndWalk();
	struct RelatedEntry;
	void ApplyRelatedEntries(std::vector<RelatedEntry>& ioEntries);
	// The related records of the current record: one-records of automatic relations
	// (transitively) and many-records of automatic (or, with inAll, of every) relation
	// that ends in the table (at inField when given). With inChoose the user chooses among
	// several one-records (the related-record chooser), else the first is taken.
	void CollectRelatedOne(CDBQzRecord* inRecord, const std::vector<ulmo::uBYTE>& inModes, std::vector<RelatedEntry>& ioEntries, std::set<ulmo::sLONG>& ioVisited, bool inChoose);
	void CollectRelatedMany(CDBQzRecord* inRecord, const std::vector<ulmo::uBYTE>& inModes, ulmo::sWORD inField, bool inAll, std::vector<RelatedEntry>& ioEntries);
	bool RelateOneRecursive(CDBQzRelation* inRelation, bool inLoadMany, VDBTableContext_dbqz_Table* inTarget, ulmo::sWORD inEndField, ulmo::sLONG inOption, ulmo::sLONG inChooserA, bool inRelateAlong, ulmo::sLONG inChooserB, std::set<VDBTableContext*>& ioVisited, bool inMatchPattern = false);
	bool SaveRelatedFrom(std::set<VDBTableContext*>& ioVisited);
	// Whether the engine may run the context's formulas with these parameters as queries.
	bool EngineRunsFormulasOf(VDBLanguageContext* inContext, int32_t inCount, LanguageValue** inCells) const;
	void CollectRelated(bool inOne, std::set<VDBTableContext*>& ioContexts);
	VDBTableContext_dbqz_Table* ContextOfTable(ulmo::sLONG inTableNumber) const;
	// The current record changed: its subtable values go and the subtable contexts start again;
	// the record pushed last, current again, has its own back and keeps the contexts' places
	// while no other record moved them.
	void RefreshSubTables();
	void RefreshSubTableContexts();
	bool HasModifiedSubRecords(CDBQzRecord* inRecord) const;
	// Saves the record and, in the same transaction, its subrecords.
	ulmo::VError SaveWithSubRecords(CDBQzRecord* inRecord);
	bool DeliverRelatedSelection(VDBLanguageContext* inContext, CDBQzSelection* inOther, CDBQzField* inField, const VQuerySettings& inSettings);

	VDBBaseContext_dbqz* fDatabaseContext; // not retained: it owns this context
	ulmo::VRefPtr<CDBQzTable> fEngineTable;
	ulmo::VRefPtr<CDBQzSelection> fSelection;
	ulmo::VRefPtr<CDBQzRecord> fPreparedRecord;
	ulmo::VRefPtr<CDBQzBaseContext> fWalkContext; // holds a read pass while walking
	ulmo::VRefPtr<VUserSet> fUserSet;
	std::map<ulmo::sWORD, ulmo::VRefPtr<CDBQzSubTableValue>> fSubTableValues; // of the current record
	std::vector<VDBTableContext_dbqz_SubTable*> fSubTableContexts; // not retained: they detach
	std::vector<ulmo::VRefPtr<CDBQzRecord>> fStashed;
	std::vector<PushedRecord> fPushed;
	ulmo::uLONG fSubTableRefreshes = 0;
	ulmo::sLONG8 fPosition = 0;
	ulmo::uWORD fRecordStamp = 0;
	bool fReadOnly = false;
	mutable ulmo::uLONG fSeenChangeNumber = 0;
	mutable ulmo::sLONG fSelectionCounter = 0;
};
