/*
 * Loads, creates, counts, selects and deletes a table's records, either with SQL run through the
 * caller's base context or by handing the work to the server of a remote database. Operations that
 * can be remote ask DBQzRemoteBaseOf first; local loads, counts, selections and deletions then
 * pass CheckRecordAccess before any SQL is run. A local deletion is one write step covering
 * subrecords, the record, the record number floor and the trigger. Sequence numbers come from a
 * counter in the table, read once from qz_info and shared by the contexts of the process.
 */
#include "platform/engine/CDBQzTable.h"

#include "platform/base/VErrorTry.h"
#include "platform/base/VValue.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzTriggerManager.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <optional>

using namespace ulmo;

namespace {

using StatementUse = DBQzStatementUse;

// Runs one statement of the context's with the owner's number bound as ?1.
VError RunWithNumber(CDBQzBaseContext* inContext, const std::string& inSQL, sLONG inNumber)
{
	VError err = VE_OK;
	DBQzStatement* statement = inContext->GetStatement(inSQL, &err);
	if (err != VE_OK)
		return err;
	StatementUse use{ statement };
	statement->BindLong8(1, inNumber);
	return statement->Run();
}

// Deletes the subrecords owned by the records that inOwners selects (SQL of the engine's
// own identifiers, with the deleted record's number as ?1), deepest first.
VError DeleteOwnedRecords(CDBQzBaseContext* inContext, const CDBQzTable* inTable, const std::string& inOwners, sLONG inNumber)
{
	for (sLONG n = 1; n <= inTable->CountFieldSlots(); ++n) {
		// False: the pointer takes over the reference that RetainField already added instead of
		// adding a second one.
		VRefPtr<CDBQzField> field(inTable->RetainField(n), false);
		if (!field || field->GetKind() != DBK_SUBTABLE)
			continue;
		VRefPtr<CDBQzRelation> relation(field->RetainSubtableRelation(), false);
		if (!relation || !relation->GetStartField() || !relation->GetStartField()->GetTable())
			continue;
		// The relation starts at the field of the storage table that holds the owner's record
		// number, so the subrecords to delete are the rows whose value in that column is among
		// inOwners.
		CDBQzField* owner = relation->GetStartField();
		std::string storage = "main." + DBQzSQL::TableName(owner->GetTable()->GetNumber());
		std::string where = " WHERE " + DBQzSQL::ColumnName(owner->GetNumber()) + " IN (" + inOwners + ")";
		// The recursion must run before this level's DELETE, because its subquery finds the deeper
		// rows through the rows of this level. At the first level inOwners is just ?1; one level
		// down it is a SELECT of the row ids whose owner is ?1, and so on, so the same number is
		// bound at any depth.
		VError err = DeleteOwnedRecords(inContext, owner->GetTable(), "SELECT rowid FROM " + storage + where, inNumber);
		if (err == VE_OK)
			err = RunWithNumber(inContext, "DELETE FROM " + storage + where, inNumber);
		if (err != VE_OK)
			return err;
	}
	return VE_OK;
}

} // namespace

// Tells where an operation runs, with three outcomes. A local or detached table gives null with
// outRemote false and VE_OK; a remote one gives the base to call; a remote one that cannot be
// reached through this context gives null with outRemote true and the error. Callers therefore
// have to test outRemote after a null result, or a remote failure would fall through to the local
// SQL.
CDBQzRemoteBase* DBQzRemoteBaseOf(const CDBQzTable& inTable, CDBQzBaseContext* inContext, bool& outRemote, VError& outError)
{
	outError = VE_OK;
	CDBQzDatabase* database = inTable.GetDatabase();
	outRemote = database && database->IsRemote();
	if (!outRemote)
		return nullptr;
	if (!inContext || inContext->GetDatabase() != database) {
		outError = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	return inContext->GetRemoteBase(&outError);
}

// Runs after the row is gone, so max(rowid) describes what is left. Deleting 10 out of records 1
// to 10 leaves 9 as the last: 11 > 9 + 1 holds and the floor becomes 11. Deleting 5 instead leaves
// 10 as the last: 6 > 10 + 1 fails and nothing is written, since a new record is numbered past 10
// anyway.
VError CDBQzTable::KeepFloorPastDeleted(CDBQzBaseContext* inContext, sLONG inNumber, CDBQzDeletionKnowledge* ioKnown) const
{
	// A record number is never given twice: deleting the last records keeps the number after
	// them as the table's floor, in the same write as the deletion.
	const std::string table = "main." + DBQzSQL::TableName(fNumber);
	VError err = VE_OK;
	if (ioKnown) {
		// In the transaction no other process writes, and this one's deletions keep what is
		// known: a later record known to be there, or a floor already past the number, settles
		// it without a look. Deleting from the end looks once, not at each deletion.
		if (inNumber < ioKnown->fLast)
			return VE_OK;
		// The last record known is the one just deleted, so the new last one is unknown. With -1
		// the test above no longer settles any number, until the next look.
		if (inNumber == ioKnown->fLast)
			ioKnown->fLast = -1;
		if (inNumber < ioKnown->fFloor)
			return VE_OK;
		// Reads the last remaining row and the stored floor together; an empty table counts as -1,
		// below record number 0, and a missing floor as 0.
		DBQzStatement* look = inContext->GetStatement("SELECT ifnull((SELECT max(rowid) FROM " + table + "), -1), ifnull((SELECT value FROM main.qz_info WHERE key = ?1), 0)", &err);
		if (err != VE_OK)
			return err;
		sLONG8 last = -1, floor = 0;
		{
			StatementUse use{ look };
			look->BindUTF8(1, RecordFloorKey(fNumber));
			bool hasRow = false;
			if ((err = look->Step(&hasRow)) != VE_OK)
				return err;
			if (hasRow) {
				last = look->GetLong8(0);
				floor = look->GetLong8(1);
			}
		}
		ioKnown->fLast = last;
		ioKnown->fFloor = std::max(ioKnown->fFloor, floor);
		if (inNumber < last || inNumber < floor)
			return VE_OK;
		// After deleting 10 out of 1 to 10 the known floor is 11, so deleting 9, 8 and 7 next
		// returns at the floor test above without another query.
		ioKnown->fFloor = sLONG8(inNumber) + 1; // written below
	}
	// Writes only when the number after the deleted one lies beyond what the remaining rows would
	// give. On an existing key the larger value is kept, so the floor never moves down.
	DBQzStatement* floor = inContext->GetStatement("INSERT INTO main.qz_info(key, value) SELECT ?1, ?2 WHERE ?2 > ifnull((SELECT max(rowid) FROM " + table + "), -1) + 1"
												   " ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)",
		&err);
	if (err != VE_OK)
		return err;
	StatementUse use{ floor };
	floor->BindUTF8(1, RecordFloorKey(fNumber));
	floor->BindLong8(2, sLONG8(inNumber) + 1);
	return floor->Run();
}

// Refuses a missing context, a detached or closed database, a context of another database, and a
// context that reaches the other kind of records. The order matters: the context is dereferenced
// only after the null test, and the database only after its own.
VError CDBQzTable::CheckRecordAccess(CDBQzBaseContext* inContext) const
{
	if (!inContext)
		return VE_DBQZ_INVALID_ARGUMENT;
	CDBQzDatabase* database = GetDatabase();
	if (!database || !database->IsOpen())
		return VE_DBQZ_TABLE_DELETED;
	if (inContext->GetDatabase() != database)
		return VE_DBQZ_INVALID_ARGUMENT;
	// A context reaches the data file's records, or, when it was made while the database had
	// no data file, the structure's own.
	bool own = GetSpecialKind() == DBT_OWN_RECORDS;
	// A context that reaches the structure's own records cannot serve an ordinary table. The error
	// depends on the database's state now: without a data file that is the reason given, while
	// with one the context itself is the wrong one.
	if (!own && inContext->ReachesOwnRecords())
		return database->HasDataFile() ? VE_DBQZ_INVALID_ARGUMENT : VE_DBQZ_NO_DATA_FILE;
	if (own && !inContext->ReachesOwnRecords())
		return VE_DBQZ_INVALID_ARGUMENT;
	return VE_OK;
}

std::string CDBQzTable::SequenceKey(sLONG inTable)
{
	return "sequence." + std::to_string(inTable);
}

std::string CDBQzTable::RecordFloorKey(sLONG inTable)
{
	return "records." + std::to_string(inTable);
}

// Reached while the counter is still 0. The caller must have checked the context for a local
// table, as NewRecord does, because it is used here without a test.
VError CDBQzTable::DrawFirstSequenceNumber(CDBQzBaseContext* inContext, sLONG8* outNumber)
{
	*outNumber = 0;
	// A server's table draws each number on the server: its counter here stays unread.
	bool remote = false;
	VError remoteError = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, inContext, remote, remoteError))
		return base->DrawSequenceNumber(fNumber, *outNumber);
	if (remote)
		return remoteError;
	// NewRecord already holds this lock when it gets here, so the same thread must be able to take
	// it again.
	DBQzCatalogLock lock;
	// Tested again under the lock: another thread may have read the counter in the meantime, and
	// storing the file's value a second time would hand out numbers already drawn.
	if (fNextSequence.load(std::memory_order_relaxed) == 0) {
		VError err = VE_OK;
		DBQzStatement* select = inContext->GetStatement("SELECT value FROM main.qz_info WHERE key = ?1", &err);
		if (err != VE_OK)
			return err;
		StatementUse use{ select };
		select->BindUTF8(1, SequenceKey(fNumber));
		bool hasRow = false;
		err = select->Step(&hasRow);
		if (err != VE_OK)
			return err;
		// A missing row or a stored value below 1 starts the counter at 1, because 0 means not
		// read yet. With 7 stored, this draw returns 7 and leaves the counter at 8.
		fNextSequence.store(hasRow ? std::max<sLONG8>(select->GetLong8(0), 1) : 1, std::memory_order_relaxed);
	}
	*outNumber = fNextSequence.fetch_add(1, std::memory_order_relaxed);
	return VE_OK;
}

ErrorOr<VRefPtr<CDBQzRecord>> CDBQzTable::LoadRecord(CDBQzBaseContext* inContext, sLONG inNumber, bool inForWrite)
{
	bool remote = false;
	VError err = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, inContext, remote, err)) {
		if (inNumber < 0 || inNumber > kDBQzMaxRecordNumber)
			return VFailure(VE_DBQZ_INVALID_RECORD_NUMBER);
		// Locked by another: read-only, as a local load gives it.
		DBQzRemoteRecord image;
		QZ_TRY(base->LoadRecord(fNumber, inNumber, inForWrite, image));
		VRefPtr<CDBQzRecord> record(new CDBQzRecord(this, inContext), false);
		record->SetNumber(inNumber);
		record->TakeRemoteImage(image);
		return record;
	}
	if (remote)
		return VFailure(err);
	err = CheckRecordAccess(inContext);
	if (err == VE_OK && (inNumber < 0 || inNumber > kDBQzMaxRecordNumber))
		err = VE_DBQZ_INVALID_RECORD_NUMBER;
	if (err != VE_OK)
		return VFailure(err);
	VRefPtr<CDBQzRecord> record(new CDBQzRecord(this, inContext), false);
	record->SetNumber(inNumber);
	// The lock is asked for before the row is read, so that a record which gets it is filled with
	// values read under the lock.
	if (inForWrite)
		(void)record->TakeLock(); // refused: the record comes read-only
	// One SELECT by row id; BLOBs and pictures wait until asked for.
	std::vector<sLONG> columns;
	std::string sql = "SELECT ";
	auto& slots = record->GetColumns();
	// Builds the column list and, in step with it, the field numbers that ReadRow needs to match
	// result columns to fields. With a number, an empty slot, a BLOB and a text in slots 1 to 4,
	// the SELECT names the columns of fields 1 and 4 and columns is {1, 4}.
	for (size_t i = 0; i < slots.size(); ++i) {
		if (slots[i].fKind == 0 || slots[i].fKind == DBK_BLOB || slots[i].fKind == DBK_PICTURE)
			continue;
		sql += (columns.empty() ? "" : ", ") + DBQzSQL::ColumnName(sLONG(i + 1));
		columns.push_back(sLONG(i + 1));
	}
	// A table with nothing to read up front still needs a valid SELECT, whose row shows that the
	// record exists.
	if (columns.empty())
		sql += "1";
	sql += " FROM main." + DBQzSQL::TableName(fNumber) + " WHERE rowid = ?1";
	DBQzStatement* select = inContext->GetStatement(sql, &err);
	if (err == VE_OK) {
		inContext->PrepareRead();
		StatementUse use{ select };
		select->BindLong8(1, inNumber);
		bool hasRow = false;
		err = select->Step(&hasRow);
		if (err == VE_OK && !hasRow)
			err = VE_DBQZ_RECORD_NOT_FOUND;
		if (err == VE_OK)
			record->ReadRow(*select, columns);
	}
	if (err != VE_OK)
		return VFailure(err);
	return record;
}

ErrorOr<VRefPtr<CDBQzRecord>> CDBQzTable::NewRecord(CDBQzBaseContext* inContext)
{
	bool remote = false;
	VError err = VE_OK;
	sLONG8 sequence = 0;
	// Optional so that the remote path never takes it, while the local path keeps it from the draw
	// until the function returns, past the making of the record.
	std::optional<DBQzCatalogLock> lock;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, inContext, remote, err)) {
		// The server draws the number; no lock is held over the exchange.
		err = base->DrawSequenceNumber(fNumber, sequence);
	} else if (!remote) {
		err = CheckRecordAccess(inContext);
		if (err == VE_OK && GetDatabase()->IsReadOnly())
			err = VE_DBQZ_READ_ONLY;
		// One hold of the catalog for the draw and the record's shape: each hold's end wakes
		// the tasks that may wait for it.
		lock.emplace();
		if (err == VE_OK)
			err = DrawSequenceNumber(inContext, &sequence);
	}
	if (err != VE_OK)
		return VFailure(err);
	VRefPtr<CDBQzRecord> record(new CDBQzRecord(this, inContext), false);
	record->SetSequence(sequence);
	for (auto& column : record->GetColumns()) {
		if (column.fKind == 0)
			continue;
		// Each field with this option receives the same number, the one also kept as the record's
		// sequence.
		if ((column.fOptions & DBF_AUTO_SEQUENCE) != 0) {
			column.fValue->FromLong8(sequence);
			column.fValue->SetNull(false);
		}
	}
	return record;
}

// Checks come first and change nothing; from the begin of the step on, each outcome goes through
// the matching end call, which is given the error so far. The record object is told to forget its
// row only after that step has succeeded.
VError CDBQzTable::DeleteRecord(CDBQzRecord* inRecord, bool inJournal)
{
	if (!inRecord || inRecord->GetTableDefinition() != this)
		return VE_DBQZ_INVALID_ARGUMENT;
	CDBQzBaseContext* context = inRecord->GetContext();
	bool remote = false;
	VError err = VE_OK;
	CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, context, remote, err);
	if (err == VE_OK && !remote)
		err = CheckRecordAccess(context);
	if (err != VE_OK)
		return err;
	if (!remote && GetDatabase()->IsReadOnly())
		return VE_DBQZ_READ_ONLY;
	if (inRecord->IsNew() || inRecord->GetRecordNumber() < 0)
		return VE_DBQZ_RECORD_NOT_FOUND;
	if (inRecord->IsReadOnly())
		return VE_DBQZ_RECORD_READ_ONLY;
	if (base) {
		// The twin's hold goes with the record: the server's journal and triggers follow it.
		if ((err = base->DeleteRecord(fNumber, inRecord->GetRecordNumber())) != VE_OK)
			return err;
		inRecord->Forget();
		return VE_OK;
	}
	DBQzConnection* connection = nullptr;
	if ((err = context->GetConnection(&connection)) != VE_OK || (err = context->CheckTransactionKept(*connection)) != VE_OK)
		return err;
	// With a trigger the deletion is a level of its own that the trigger can refuse.
	DBQzTriggerManager* triggers = GetDatabase()->GetTriggerManager();
	// Without a delete trigger for this table the pointer is dropped, and from here on it also
	// selects which kind of step is begun and ended.
	if (triggers && !triggers->HasTrigger(kDBQzTriggerDelete, fNumber))
		triggers = nullptr;
	bool nested = false;
	if ((err = triggers ? context->BeginTriggerStep() : connection->BeginWriteStep("qz_delete", nested)) != VE_OK)
		return err;
	sLONG number = inRecord->GetRecordNumber();
	err = DeleteOwnedRecords(context, this, "?1", number);
	if (err == VE_OK)
		err = RunWithNumber(context, "DELETE FROM main." + DBQzSQL::TableName(fNumber) + " WHERE rowid = ?1", number);
	// Has to be asked right after the record's own DELETE, before the floor's statement runs. No
	// change means that the row was already gone, and the step then ends with that error.
	if (err == VE_OK && connection->CountChanges() == 0)
		err = VE_DBQZ_RECORD_NOT_FOUND;
	// What earlier deletions learnt is used only in a nested step without a trigger. A trigger can
	// still refuse the deletion, and the row would then be back although the knowledge counted it
	// as deleted.
	if (err == VE_OK)
		err = KeepFloorPastDeleted(context, number, !nested || triggers ? nullptr : context->FindDeletionKnowledge(fNumber, *connection));
	if (err == VE_OK && triggers)
		err = triggers->CallTrigger(kDBQzTriggerDelete, inRecord, context);
	// Must be reached on failure too, since it closes the step begun above; its result replaces
	// err, so a failure to end the step also counts as a failed deletion.
	if ((err = triggers ? context->EndTriggerStep(err) : connection->EndWriteStep("qz_delete", nested, err)) != VE_OK) {
		context->NoteWriteError(err);
		return err;
	}
	inRecord->Forget();
	// The journal follows the data file, deletions as saves (at once, or at the commit).
	if (inJournal && GetDatabase()->IsJournalOn() && fSpecialKind == DBT_REGULAR) [[unlikely]]
		context->NoteJournalOperation(kDBQzJournalDelete, fNumber, number);
	return VE_OK;
}

VError CDBQzTable::CountRecords(CDBQzBaseContext* inContext, sLONG8* outCount)
{
	*outCount = 0;
	bool remote = false;
	VError err = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, inContext, remote, err))
		return base->CountRecords(fNumber, *outCount);
	if (remote)
		return err;
	err = CheckRecordAccess(inContext);
	// The statement is requested only after the access check, which keeps a null context from
	// being used.
	DBQzStatement* count = err == VE_OK ? inContext->GetStatement("SELECT count(*) FROM main." + DBQzSQL::TableName(fNumber), &err) : nullptr;
	if (err != VE_OK)
		return err;
	StatementUse use{ count };
	bool hasRow = false;
	err = count->Step(&hasRow);
	if (err == VE_OK && hasRow)
		*outCount = count->GetLong8(0);
	return err;
}

bool CDBQzTable::GetLockHolder(sLONG inNumber, DBQzLockHolder& outHolder) const
{
	CDBQzDatabase* database = GetDatabase();
	return database && database->GetRecordLocks().GetHolder(fNumber, inNumber, outHolder);
}

VError CDBQzTable::DeleteRecordByNumber(CDBQzBaseContext* inContext, sLONG inNumber)
{
	bool remote = false;
	VError err = VE_OK;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, inContext, remote, err))
		return base->DeleteRecord(fNumber, inNumber);
	if (remote)
		return err;
	// Loading for writing takes the record's lock as well. When another context holds it the load
	// still succeeds but the record comes read-only, which is turned into the locked error here.
	VRefPtr<CDBQzRecord> record = QZ_TRY(LoadRecord(inContext, inNumber, true));
	if (record->IsReadOnly())
		return VE_DBQZ_RECORD_LOCKED;
	return DeleteRecord(record.Get());
}

VError CDBQzTable::DeleteAllRecords(CDBQzBaseContext* inContext, VProgressIndicator* inProgress)
{
	if (inContext && inContext->GetTransactionLevel() > 0)
		return VE_DBQZ_IN_TRANSACTION;
	// Also does the checking for this method: a null context or a detached table ends here with
	// its error, before GetDatabase() is used below.
	VRefPtr<CDBQzSelection> all = QZ_TRY(SelectAllRecords(inContext));
	if (GetDatabase()->IsReadOnly())
		return VE_DBQZ_READ_ONLY;
	VError err = all->DeleteRecords(inContext, inProgress);
	// Callers deal with a table and not with single record objects, so a record that came
	// read-only is reported as locked.
	return err == VE_DBQZ_RECORD_READ_ONLY ? VE_DBQZ_RECORD_LOCKED : err;
}

ErrorOr<VRefPtr<CDBQzSelection>> CDBQzTable::SelectAllRecords(CDBQzBaseContext* inContext)
{
	bool remote = false;
	VError err = VE_OK;
	std::vector<sLONG> numbers;
	if (CDBQzRemoteBase* base = DBQzRemoteBaseOf(*this, inContext, remote, err))
		err = base->AllRecords(fNumber, numbers);
	// A remote error from above must survive, so err is replaced only on the local path.
	if (!remote)
		err = CheckRecordAccess(inContext);
	DBQzStatement* select = err == VE_OK && !remote ? inContext->GetStatement("SELECT rowid FROM main." + DBQzSQL::TableName(fNumber) + " ORDER BY rowid", &err) : nullptr;
	if (err == VE_OK && !remote) {
		StatementUse use{ select };
		bool hasRow = false;
		while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
			numbers.push_back(sLONG(select->GetLong8(0)));
	}
	if (err != VE_OK)
		return VFailure(err);
	VRefPtr<CDBQzSelection> selection(NewSelection(), false);
	selection->SetRecordNumbers(std::move(numbers));
	return selection;
}

// The two results are independent: when the first record cannot be loaded, the selection is still
// returned, with *outFirst null and the load's error in outError. A non-null result alone does not
// mean that there was no error.
CDBQzSelection* CDBQzTable::SelectAllRecordsAndLoadFirst(CDBQzBaseContext* inContext, bool inForWrite, CDBQzRecord** outFirst, VError* outError)
{
	*outFirst = nullptr;
	ErrorOr<VRefPtr<CDBQzSelection>> all = SelectAllRecords(inContext);
	if (outError)
		*outError = all.GetError();
	VRefPtr<CDBQzSelection> selection = all.ValueOr(nullptr);
	if (selection && selection->GetCount() > 0) {
		ErrorOr<VRefPtr<CDBQzRecord>> first = LoadRecord(inContext, selection->GetRecordNumber(0), inForWrite);
		if (outError)
			*outError = first.GetError();
		*outFirst = first.ValueOr(nullptr).Forget();
	}
	// Gives the reference to the caller, who has to release it; null when the selection could not
	// be made.
	return selection.Forget();
}

CDBQzQuery* CDBQzTable::NewQuery()
{
	return new CDBQzQuery(this);
}

DBQzQueryOperand CDBQzTable::GetQueryOperand() const
{
	DBQzQueryOperand operand;
	operand.fTable = GetNumber();
	return operand;
}

CDBQzSelection* CDBQzTable::NewSelection()
{
	return new CDBQzSelection(this);
}

CDBQzSet* CDBQzTable::NewSet()
{
	return new CDBQzSet(this);
}
