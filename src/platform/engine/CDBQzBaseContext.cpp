#include "platform/engine/CDBQzBaseContext.h"

#include "platform/base/VErrorTry.h"
#include "platform/base/VString.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzJournalOperation.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/DBQzWalkCursor.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace ulmo;

namespace {

// Pages kept in memory per connection, in KiB: there is one connection per process.
const std::string kCacheSize = "PRAGMA main.cache_size=-" + std::to_string(kDBQzContextCacheBytes / 1024);

// PrepareRead's work, inline for a walk's step.
inline void HoldPassSnapshot(sLONG inReadPasses, DBQzConnection* inConnection)
{
	if (inReadPasses > 0 && inConnection)
		inConnection->HoldReadSnapshot();
}

} // namespace

CDBQzBaseContext::CDBQzBaseContext(CDBQzContext* inOwner)
	: fOwner(inOwner)
{
	if (CDBQzDatabase* database = GetDatabase()) {
		database->AddBaseContext(this);
		fOwnRecords = !database->HasDataFile();
	}
}

CDBQzBaseContext::~CDBQzBaseContext()
{
	Close();
	if (CDBQzDatabase* database = GetDatabase())
		database->RemoveBaseContext(this);
	for (const KeptText& text : fKeptWriteTexts)
		VString::ReleaseBuffer(text.fBuffer);
}

CDBQzDatabase* CDBQzBaseContext::GetDatabase() const
{
	return fOwner->GetDatabase();
}

void CDBQzBaseContext::SetExtraData(IRefCountable* inData)
{
	std::lock_guard<std::mutex> guard(fExtraMutex);
	fExtraData = VRefPtr<IRefCountable>(inData);
}

IRefCountable* CDBQzBaseContext::RetainExtraData() const
{
	std::lock_guard<std::mutex> guard(fExtraMutex);
	return RetainRefCountable(fExtraData.Get());
}

void CDBQzBaseContext::GetDescription(DBQzLockHolder& outHolder) const
{
	fOwner->GetUserName(outHolder.fUserName);
	fOwner->GetTaskName(outHolder.fTaskName);
	outHolder.fExtraData = VRefPtr<IRefCountable>(RetainExtraData(), false);
}

CDBQzRemoteBase* CDBQzBaseContext::GetRemoteBase(VError* outError)
{
	*outError = VE_OK;
	CDBQzDatabase* database = GetDatabase();
	if (!database || !database->IsRemote()) {
		*outError = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	if (!fRemote) {
		VString task;
		fOwner->GetTaskName(task);
		auto remote = std::make_unique<CDBQzRemoteBase>(*database->GetRemoteNetwork(), task);
		if ((*outError = remote->Open()) != VE_OK)
			return nullptr;
		fRemote = std::move(remote);
	}
	return fRemote.get();
}

VError CDBQzBaseContext::RunRemoteTransactionStep(VError (CDBQzRemoteBase::*inStep)(sLONG*))
{
	VError err = VE_OK;
	CDBQzRemoteBase* remote = GetRemoteBase(&err);
	sLONG level = 0;
	if (!remote || (err = (remote->*inStep)(&level)) != VE_OK)
		return err;
	const sLONG before = std::exchange(fTransactionLevel, level);
	// The records a cancelled level saved are as the server holds them again.
	if (inStep == &CDBQzRemoteBase::CancelTransaction && level < before)
		SetBackSavedRecords(before);
	if (level == 0)
		ClearSavedRecords();
	return VE_OK;
}

void CDBQzBaseContext::Close()
{
	// The twin's transaction is cancelled and its locks given back on the server.
	fRemote.reset();
	ClearSavedRecords();
	fTransactionLocks.clear();
	fTransactionLevel = 0;
	fTriggerSteps.clear();
	fPendingJournal.clear();
	for (CDBQzRecord* record = fFirstLocking; record;) {
		CDBQzRecord* next = record->fNextLocking;
		record->fPreviousLocking = record->fNextLocking = nullptr;
		record->LoseLock();
		record = next;
	}
	fFirstLocking = nullptr;
	if (CDBQzDatabase* database = GetDatabase())
		database->GetRecordLocks().ReleaseAll(this);
	// A transaction still open goes with the connection; what it drew and numbered stays
	// drawn, as a cancel keeps it.
	if (fConnection && (!fInsertedFloors.empty() || !fKeptSequences.empty() || !fKeptRecordFloors.empty())) {
		fConnection->Rollback();
		for (const InsertedFloor& floor : fInsertedFloors)
			KeepRecordFloor(floor.fTable, floor.fNext);
		if (WriteKeptSequences() == VE_OK)
			(void)WriteKeptRecordFloors();
	}
	fKeptSequences.clear();
	fKeptRecordFloors.clear();
	fInsertedFloors.clear();
	ClearStatements(); // finalized before their connection closes
	if (fConnection)
		fConnection->Rollback();
	fConnection = nullptr;
	fSuspended.fStatements.clear();
	if (fSuspended.fConnection)
		fSuspended.fConnection->Rollback();
	fSuspended = Suspension();
	fTransactionError = VE_OK;
}

VError CDBQzBaseContext::OpenConnection(DBQzConnection** outConnection)
{
	*outConnection = nullptr;
	if (!fConnection) {
		CDBQzDatabase* database = GetDatabase();
		if (!database || !database->IsOpen())
			return VE_DBQZ_TABLE_DELETED;
		// The database's own connection holds the file lock and made the file ours: this
		// one only reads and writes records. Without a data file, the records are the
		// structure's own (tables of DBT_OWN_RECORDS).
		// A context made before the data file opened keeps to the structure's own records.
		const std::string& path = fOwnRecords ? database->GetStructurePath() : database->GetDataPath();
		DBQzConnection* connection = nullptr;
		VError err = DBQzConnection::OpenAgain(path, database->IsReadOnly() ? DBQzOpenMode::kRead : DBQzOpenMode::kWrite, &connection);
		VRefPtr<DBQzConnection> opened(connection, false);
		if (err == VE_OK)
			err = opened->Execute(kCacheSize);
		if (err == VE_OK && !database->IsReadOnly())
			err = opened->Execute("PRAGMA main.synchronous=FULL");
		if (err != VE_OK)
			return err;
		if (fSuspended.fConnection)
			opened->RefuseWaits();
		fConnection = opened;
	}
	*outConnection = fConnection.Get();
	return VE_OK;
}

VError CDBQzBaseContext::SetFlushEachCommit(bool inFlush)
{
	DBQzConnection* connection = nullptr;
	VError err = GetConnection(&connection);
	if (err != VE_OK || GetDatabase()->IsReadOnly())
		return err;
	// SQLite keeps the setting of a transaction under way: inside one, its own commit decides.
	if (connection->InTransaction())
		return VE_OK;
	connection->EndReadSnapshot();
	return connection->Execute(inFlush ? "PRAGMA main.synchronous=FULL" : "PRAGMA main.synchronous=NORMAL");
}

VError CDBQzBaseContext::RunStatement(const char* inSQL)
{
	VError err = VE_OK;
	DBQzStatement* statement = GetStatement(inSQL, &err);
	if (err == VE_OK) {
		err = statement->Run();
		statement->Reset();
	}
	return err;
}

void CDBQzBaseContext::ClearStatements()
{
	fWalkCursors.clear();
	fWriteStatements.clear();
	fLastWrite = LastWrite();
	fKeyReads.clear();
	fStatements.clear();
}

DBQzStatement* CDBQzBaseContext::FindKeptWriteStatement(sLONG inTable, bool inInsert, uLONG8 inColumns) const
{
	auto found = fWriteStatements.find({ inTable, inInsert, inColumns });
	if (found == fWriteStatements.end())
		return nullptr;
	fLastWrite = { inTable, inInsert, inColumns, found->second };
	return found->second;
}

DBQzStatement* CDBQzBaseContext::KeepWriteStatement(sLONG inTable, bool inInsert, uLONG8 inColumns, const std::string& inSQL, VError* outError)
{
	DBQzStatement* statement = GetStatement(inSQL, outError);
	if (statement)
		fWriteStatements[{ inTable, inInsert, inColumns }] = statement;
	return statement;
}

const CDBQzBaseContext::KeyRead* CDBQzBaseContext::FindKeyRead(sLONG inIndex, const std::vector<sWORD>& inKeyFields, uLONG8 inFields)
{
	for (const KeyRead& read : fKeyReads) {
		if (read.fIndex == inIndex && read.fFields == inFields && read.fKeyFields == inKeyFields) {
			read.fStatement->Reset();
			return &read;
		}
	}
	return nullptr;
}

const CDBQzBaseContext::KeyRead* CDBQzBaseContext::KeepKeyRead(KeyRead inRead, const std::string& inSQL, VError* outError)
{
	inRead.fStatement = GetStatement(inSQL, outError);
	if (!inRead.fStatement)
		return nullptr;
	fKeyReads.push_back(std::move(inRead));
	return &fKeyReads.back();
}

DBQzStatement* CDBQzBaseContext::GetStatement(const std::string& inSQL, VError* outError)
{
	DBQzConnection* connection = nullptr;
	*outError = GetConnection(&connection);
	if (*outError != VE_OK)
		return nullptr;
	auto found = fStatements.find(inSQL);
	if (found != fStatements.end()) {
		found->second->Reset();
		return found->second.get();
	}
	auto statement = std::make_unique<DBQzStatement>();
	*outError = connection->Prepare(inSQL, *statement);
	if (*outError != VE_OK)
		return nullptr;
	return fStatements.emplace(inSQL, std::move(statement)).first->second.get();
}

// --- Transactions

namespace {

std::string SavepointName(sLONG inLevel)
{
	return "qz_level" + std::to_string(inLevel);
}

} // namespace

VError CDBQzBaseContext::StartTransaction()
{
	CDBQzDatabase* database = GetDatabase();
	if (database && database->IsRemote())
		return RunRemoteTransactionStep(&CDBQzRemoteBase::StartTransaction);
	if (database && database->IsReadOnly())
		return VE_DBQZ_READ_ONLY;
	// BEGIN IMMEDIATE takes the write lock now (waiting for another context's end), so that
	// the transaction's saves never fail half-way for want of it.
	std::string sql = fTransactionLevel == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + SavepointName(fTransactionLevel + 1);
	VError err = RunStatement(sql.c_str());
	if (err == VE_OK && fTransactionLevel++ == 0)
		fTransactionError = VE_OK;
	return err;
}

VError CDBQzBaseContext::SuspendTransaction()
{
	if (fSuspended.fConnection)
		return VE_DBQZ_TRANSACTION_SUSPENDED;
	if (fTransactionLevel == 0 || !fTriggerSteps.empty() || !fConnection)
		return VE_DBQZ_NO_TRANSACTION;
	// The transaction's statements stay with its connection; the next use opens another.
	fWalkCursors.clear();
	fWriteStatements.clear();
	fLastWrite = LastWrite();
	fKeyReads.clear();
	fSuspended.fConnection = fConnection;
	fSuspended.fStatements = std::move(fStatements);
	fSuspended.fKeptSequences = std::move(fKeptSequences);
	fSuspended.fKeptRecordFloors = std::move(fKeptRecordFloors);
	fSuspended.fInsertedFloors = std::move(fInsertedFloors);
	fSuspended.fLevel = fTransactionLevel;
	fStatements.clear();
	fKeptSequences.clear();
	fKeptRecordFloors.clear();
	fInsertedFloors.clear();
	fConnection = nullptr;
	fTransactionLevel = 0;
	return VE_OK;
}

VError CDBQzBaseContext::ResumeTransaction()
{
	if (!fSuspended.fConnection)
		return VE_DBQZ_NO_TRANSACTION;
	ClearStatements(); // finalized before their connection closes
	fConnection = fSuspended.fConnection;
	fStatements = std::move(fSuspended.fStatements);
	fKeptSequences = std::move(fSuspended.fKeptSequences);
	fKeptRecordFloors = std::move(fSuspended.fKeptRecordFloors);
	fInsertedFloors = std::move(fSuspended.fInsertedFloors);
	fTransactionLevel = fSuspended.fLevel;
	fSuspended = Suspension();
	return VE_OK;
}

void CDBQzBaseContext::NoteWriteError(VError inErr)
{
	if (inErr != VE_OK && fTransactionLevel > 0 && fTransactionError == VE_OK)
		fTransactionError = inErr;
}

VError CDBQzBaseContext::CheckTransactionKept(const DBQzConnection& inConnection)
{
	if (fTransactionLevel == 0 || inConnection.InTransaction())
		return VE_OK;
	NoteWriteError(VE_DBQZ_NO_TRANSACTION);
	return fTransactionError;
}

VError CDBQzBaseContext::ValidateTransaction()
{
	if (CDBQzDatabase* database = GetDatabase(); database && database->IsRemote())
		return RunRemoteTransactionStep(&CDBQzRemoteBase::ValidateTransaction);
	if (fTransactionLevel == 0 || IsInTriggerStep())
		return VE_DBQZ_NO_TRANSACTION;
	return ValidateLevel(fTransactionLevel == 1);
}

bool CDBQzBaseContext::KeepSequenceForCommit(sLONG inTable, sLONG8 inNext)
{
	if (fTransactionLevel == 0 || !fConnection)
		return false;
	// A save loop keeps the same table's number record after record.
	if (!fKeptSequences.empty() && fKeptSequences.back().first == inTable && fConnection->InTransaction()) {
		fKeptSequences.back().second = std::max(fKeptSequences.back().second, inNext);
		return true;
	}
	if (!fConnection->InTransaction())
		return false;
	for (auto& [table, next] : fKeptSequences) {
		if (table == inTable) {
			next = std::max(next, inNext);
			return true;
		}
	}
	fKeptSequences.emplace_back(inTable, inNext);
	return true;
}

void CDBQzBaseContext::NoteInsertedRecord(sLONG inTable, sLONG inNumber)
{
	const sLONG8 next = sLONG8(inNumber) + 1;
	for (auto floor = fInsertedFloors.rbegin(); floor != fInsertedFloors.rend() && floor->fLevel == fTransactionLevel; ++floor) {
		if (floor->fTable == inTable) {
			floor->fNext = std::max(floor->fNext, next);
			return;
		}
	}
	fInsertedFloors.push_back({ fTransactionLevel, inTable, next });
}

void CDBQzBaseContext::KeepRecordFloor(sLONG inTable, sLONG8 inFloor)
{
	for (auto& [table, floor] : fKeptRecordFloors) {
		if (table == inTable) {
			floor = std::max(floor, inFloor);
			return;
		}
	}
	fKeptRecordFloors.emplace_back(inTable, inFloor);
}

sLONG8 CDBQzBaseContext::GetKnownNextNumber(sLONG inTable, const DBQzConnection& inConnection) const
{
	// In the transaction no other connection writes; this one's changes of any row (a
	// deletion, a floor, an insert of its SQL) and its undoing of writes end what is known.
	if (fKnownNext.fTable != inTable || fKnownNext.fEpoch != inConnection.GetTransactionEpoch() || !inConnection.InTransaction() ||
		sqlite3_total_changes64(inConnection.GetHandle()) != fKnownNext.fChanges)
		return -1;
	return fKnownNext.fNumber;
}

void CDBQzBaseContext::NoteInsertedNumber(sLONG inTable, sLONG8 inNumber, const DBQzConnection& inConnection)
{
	if (!inConnection.InTransaction()) {
		ForgetKnownNextNumber();
		return;
	}
	fKnownNext = { inTable, inNumber + 1, inConnection.GetTransactionEpoch(), sqlite3_total_changes64(inConnection.GetHandle()) };
}

CDBQzDeletionKnowledge* CDBQzBaseContext::FindDeletionKnowledge(sLONG inTable, const DBQzConnection& inConnection)
{
	if (!inConnection.InTransaction())
		return nullptr;
	if (fDeletionEpoch != inConnection.GetTransactionEpoch()) {
		fDeletionKnowledge.clear();
		fDeletionEpoch = inConnection.GetTransactionEpoch();
	}
	for (auto& [table, knowledge] : fDeletionKnowledge)
		if (table == inTable)
			return &knowledge;
	return &fDeletionKnowledge.emplace_back(inTable, CDBQzDeletionKnowledge{}).second;
}

VError CDBQzBaseContext::WriteKeptSequences()
{
	for (auto [table, next] : fKeptSequences) {
		VError err = VE_OK;
		DBQzStatement* sequence = GetStatement("INSERT INTO main.qz_info(key, value) VALUES(?1, ?2)"
											   " ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)",
			&err);
		if (err != VE_OK)
			return err;
		DBQzStatementUse use{ sequence };
		sequence->BindUTF8(1, CDBQzTable::SequenceKey(table));
		sequence->BindLong8(2, next);
		if ((err = sequence->Run()) != VE_OK)
			return err;
	}
	return VE_OK;
}

VError CDBQzBaseContext::WriteKeptRecordFloors()
{
	for (auto [table, next] : fKeptRecordFloors) {
		VError err = VE_OK;
		DBQzStatement* floor = GetStatement("INSERT INTO main.qz_info(key, value) VALUES(?1, ?2)"
											" ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)",
			&err);
		if (err != VE_OK)
			return err;
		DBQzStatementUse use{ floor };
		floor->BindUTF8(1, CDBQzTable::RecordFloorKey(table));
		floor->BindLong8(2, next);
		if ((err = floor->Run()) != VE_OK)
			return err;
	}
	return VE_OK;
}

namespace {

// Who made an operation: the moment, the system process and its user.
DBQzJournal::Operation StampedOperation(uLONG inKind)
{
	static const std::string user = [] {
		struct passwd entry {};
		struct passwd* found = nullptr;
		char buffer[1024];
		return getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found ? std::string(found->pw_name) : std::string();
	}();
	DBQzJournal::Operation operation;
	operation.fKind = inKind;
	operation.fTime = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
	operation.fProcess = uLONG(getpid());
	operation.fUser = user;
	return operation;
}

} // namespace

void CDBQzBaseContext::NoteJournalOperation(uLONG inKind, sLONG inTable, sLONG inRecord)
{
	DBQzJournal::Operation operation = StampedOperation(inKind);
	CDBQzDatabase* database = GetDatabase();
	CDBQzTable* table = database ? database->GetTable(inTable) : nullptr;
	if (table)
		operation.fTable = table->GetUUID();
	operation.fRecord = inRecord;
	if (inKind != kDBQzJournalDelete) {
		VError err = VE_OK;
		DBQzStatement* select = GetStatement("SELECT * FROM main." + DBQzSQL::TableName(inTable) + " WHERE rowid = ?1", &err);
		bool found = false;
		if (err == VE_OK) {
			DBQzStatementUse use{ select };
			select->BindLong8(1, inRecord);
			err = select->Step(&found);
			if (err == VE_OK && found)
				DBQzJournal::ReadRowImage(select->GetHandle(), operation.fImage);
		}
		if (err != VE_OK || !found) {
			// An image the journal cannot hold makes it useless for integration: it stops.
			if (database)
				database->StopJournal();
			return;
		}
	}
	std::vector<uBYTE> bytes = DBQzJournal::EncodeOperation(operation);
	if (fTransactionLevel > 0) {
		fPendingJournal.push_back({ fTransactionLevel, { inKind, std::move(bytes) } });
		return;
	}
	WriteJournal({ { inKind, std::move(bytes) } });
}

void CDBQzBaseContext::WriteJournal(const std::vector<std::pair<uLONG, std::vector<uBYTE>>>& inOperations)
{
	CDBQzDatabase* database = GetDatabase();
	if (!database)
		return;
	uLONG8 last = 0;
	VError err = database->AppendJournalOperations(inOperations, &last);
	if (err == VE_OK && last > 0) {
		DBQzStatement* held = GetStatement("INSERT INTO main.qz_info(key, value) VALUES(?1, ?2)"
										   " ON CONFLICT(key) DO UPDATE SET value = max(value, excluded.value)",
			&err);
		if (err == VE_OK) {
			DBQzStatementUse use{ held };
			held->BindUTF8(1, CDBQzDatabase::GetJournalOperationKey());
			held->BindLong8(2, sLONG8(last));
			err = held->Run();
		}
	}
	if (err != VE_OK)
		database->StopJournal();
}

VError CDBQzBaseContext::ValidateLevel(bool inOutermost)
{
	// The sequence numbers the transaction's saves used are part of its commit, and so are
	// the numbers of the records of its cancelled levels.
	VError err = inOutermost ? WriteKeptSequences() : VE_OK;
	if (err == VE_OK && inOutermost)
		err = WriteKeptRecordFloors();
	if (err != VE_OK) {
		NoteWriteError(err);
		return err; // still open: the caller may cancel it
	}
	std::string sql = inOutermost ? std::string("COMMIT") : "RELEASE " + SavepointName(fTransactionLevel);
	err = RunStatement(sql.c_str());
	if (err != VE_OK) {
		NoteWriteError(err);
		return err; // still open: the caller may cancel it
	}
	--fTransactionLevel;
	for (SavedRecord& saved : fSavedRecords)
		saved.fLevel = std::min(saved.fLevel, fTransactionLevel);
	for (InsertedFloor& floor : fInsertedFloors)
		floor.fLevel = std::min(floor.fLevel, fTransactionLevel);
	for (PendingJournalOperation& pending : fPendingJournal)
		pending.fLevel = std::min(pending.fLevel, fTransactionLevel);
	if (fTransactionLevel == 0 && !fPendingJournal.empty()) {
		std::vector<std::pair<uLONG, std::vector<uBYTE>>> operations;
		operations.emplace_back(DBQzJournal::kStartTransaction, DBQzJournal::EncodeOperation(StampedOperation(DBQzJournal::kStartTransaction)));
		for (PendingJournalOperation& pending : fPendingJournal)
			operations.push_back(std::move(pending.fOperation));
		operations.emplace_back(DBQzJournal::kValidateTransaction, DBQzJournal::EncodeOperation(StampedOperation(DBQzJournal::kValidateTransaction)));
		fPendingJournal.clear();
		WriteJournal(operations);
	}
	if (fTransactionLevel == 0) {
		fKeptSequences.clear();
		fKeptRecordFloors.clear();
		fInsertedFloors.clear();
		ClearSavedRecords();
		EnterDeferredLocks();
		if (CDBQzDatabase* database = GetDatabase())
			database->GetRecordLocks().UnlockEach(fTransactionLocks, this);
		fTransactionLocks.clear();
	}
	return VE_OK;
}

VError CDBQzBaseContext::CancelTransaction()
{
	if (CDBQzDatabase* database = GetDatabase(); database && database->IsRemote())
		return RunRemoteTransactionStep(&CDBQzRemoteBase::CancelTransaction);
	if (fTransactionLevel == 0 || IsInTriggerStep())
		return VE_DBQZ_NO_TRANSACTION;
	return CancelLevel(fTransactionLevel == 1);
}

VError CDBQzBaseContext::CancelLevel(bool inOutermost)
{
	VError err = VE_OK;
	if (inOutermost) {
		err = RunStatement("ROLLBACK");
	} else {
		std::string name = SavepointName(fTransactionLevel);
		std::string rollback = "ROLLBACK TO " + name;
		std::string release = "RELEASE " + name;
		err = RunStatement(rollback.c_str());
		if (err == VE_OK)
			err = RunStatement(release.c_str());
	}
	if (err != VE_OK) {
		// The level cannot be undone alone: the whole transaction goes.
		DBQzConnection* connection = nullptr;
		if (GetConnection(&connection) == VE_OK)
			connection->Rollback();
		fTransactionLevel = 1;
		fTriggerSteps.clear();
	}
	sLONG cancelled = fTransactionLevel--;
	std::erase_if(fPendingJournal, [cancelled](const PendingJournalOperation& inPending) { return inPending.fLevel >= cancelled; });
	// A number a cancelled save gave stays given: no later record reads as that one.
	bool keptFloor = false;
	std::erase_if(fInsertedFloors, [this, cancelled, &keptFloor](const InsertedFloor& inFloor) {
		if (inFloor.fLevel < cancelled)
			return false;
		KeepRecordFloor(inFloor.fTable, inFloor.fNext);
		keptFloor = true;
		return true;
	});
	SetBackSavedRecords(cancelled);
	if (keptFloor && fTransactionLevel > 0) {
		// The transaction goes on: its next saves look past the floor, which is written again
		// should the transaction itself be cancelled.
		if (VError kept = WriteKeptRecordFloors(); kept != VE_OK)
			NoteWriteError(kept);
	}
	if (fTransactionLevel == 0) {
		// A cancelled level keeps its draws: a number once drawn is not drawn again, by this
		// process nor by the next one to open the file, so the file keeps them too (each in
		// a write of its own now that the transaction is gone).
		VError kept = WriteKeptSequences();
		if (kept == VE_OK)
			kept = WriteKeptRecordFloors();
		if (kept != VE_OK)
			NoteWriteError(kept);
		fKeptSequences.clear();
		fKeptRecordFloors.clear();
		fInsertedFloors.clear();
		ClearSavedRecords();
		EnterDeferredLocks(); // none stays: the records the transaction inserted are new again
		if (CDBQzDatabase* database = GetDatabase())
			database->GetRecordLocks().UnlockEach(fTransactionLocks, this);
		fTransactionLocks.clear();
	}
	return err;
}

void CDBQzBaseContext::SetBackSavedRecords(sLONG inCancelled)
{
	// Records are set back from the latest save, so that a record saved at several levels
	// ends as the file holds it.
	std::vector<SavedRecord> undone;
	for (const SavedRecord& saved : fSavedRecords) {
		if (saved.fRecord)
			saved.fRecord->fLastSaved = -1;
	}
	std::erase_if(fSavedRecords, [&undone, inCancelled](const SavedRecord& inSaved) {
		if (inSaved.fLevel < inCancelled)
			return false;
		undone.push_back(inSaved);
		return true;
	});
	IndexSavedRecords();
	std::set<CDBQzRecord*> insertedHere;
	for (const SavedRecord& saved : undone) {
		if (saved.fRecord && saved.fWasNew)
			insertedHere.insert(saved.fRecord);
	}
	std::set<CDBQzRecord*> done;
	for (auto saved = undone.rbegin(); saved != undone.rend(); ++saved) {
		if (!saved->fRecord || !done.insert(saved->fRecord).second)
			continue;
		if (insertedHere.count(saved->fRecord) != 0)
			saved->fRecord->MakeNewAgain();
		else
			(void)saved->fRecord->ReadAgain();
	}
}

VError CDBQzBaseContext::BeginTriggerStep()
{
	DBQzConnection* connection = nullptr;
	VError err = GetConnection(&connection);
	if (err != VE_OK)
		return err;
	// Inside a write of the engine's own (a selection's deletion) the step is a savepoint of it.
	bool outermost = !connection->InTransaction();
	std::string sql = outermost ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT " + SavepointName(fTransactionLevel + 1);
	if ((err = RunStatement(sql.c_str())) != VE_OK)
		return err;
	++fTransactionLevel;
	fTriggerSteps.push_back({ fTransactionLevel, outermost });
	return VE_OK;
}

VError CDBQzBaseContext::EndTriggerStep(VError inErr)
{
	if (!IsInTriggerStep())
		return inErr != VE_OK ? inErr : VE_DBQZ_NO_TRANSACTION;
	bool outermost = fTriggerSteps.back().fOutermost;
	if (inErr == VE_OK && (inErr = ValidateLevel(outermost)) == VE_OK) {
		fTriggerSteps.pop_back();
		return VE_OK;
	}
	fTriggerSteps.pop_back();
	(void)CancelLevel(outermost);
	return inErr;
}

void CDBQzBaseContext::EnterDeferredLocks()
{
	CDBQzDatabase* database = GetDatabase();
	for (CDBQzRecord* record = fFirstLocking; record;) {
		CDBQzRecord* next = record->fNextLocking;
		if (record->fLockDeferred) {
			record->fLockDeferred = false;
			// Refused only by a stale holder of a number deleted behind the engine's back:
			// the record becomes read-only, as when its save could not take the lock.
			if (!database || !database->GetRecordLocks().Lock(record->GetTableDefinition()->GetNumber(), record->GetRecordNumber(), this)) {
				record->fHoldsLock = false;
				RemoveLockingRecord(record);
			}
		}
		record = next;
	}
}

bool CDBQzBaseContext::HasSavedRecord(const CDBQzRecord* inRecord) const
{
	return inRecord->fLastSaved >= 0;
}

void CDBQzBaseContext::ClearSavedRecords()
{
	for (const SavedRecord& saved : fSavedRecords) {
		if (saved.fRecord)
			saved.fRecord->fLastSaved = -1;
	}
	fSavedRecords.clear();
}

void CDBQzBaseContext::IndexSavedRecords()
{
	for (size_t i = 0; i < fSavedRecords.size(); ++i) {
		SavedRecord& saved = fSavedRecords[i];
		if (!saved.fRecord)
			continue;
		saved.fPrevious = saved.fRecord->fLastSaved;
		saved.fRecord->fLastSaved = sLONG8(i);
	}
}

void CDBQzBaseContext::EndReadPass()
{
	if (fReadPasses > 0 && --fReadPasses == 0 && fConnection)
		fConnection->EndReadSnapshot();
}

void CDBQzBaseContext::PrepareRead()
{
	HoldPassSnapshot(fReadPasses, fConnection.Get());
}

DBQzWalkCursor* CDBQzBaseContext::PrepareWalk(const void* inWalker, CDBQzTable* inTable, sLONG inNumber, VError* outError)
{
	// A server's records come by their loads, with no cursor.
	if (CDBQzDatabase* database = inTable->GetDatabase(); database && database->IsRemote()) [[unlikely]] {
		*outError = VE_OK;
		return nullptr;
	}
	*outError = inTable->CheckRecordAccess(this);
	if (*outError == VE_OK && (inNumber < 0 || inNumber > kDBQzMaxRecordNumber))
		*outError = VE_DBQZ_INVALID_RECORD_NUMBER;
	DBQzConnection* connection = nullptr;
	if (*outError == VE_OK)
		*outError = GetConnection(&connection);
	if (*outError != VE_OK)
		return nullptr;
	PrepareRead();
	if (!connection->HoldsReadSnapshot())
		return nullptr;
	auto found = std::find_if(fWalkCursors.begin(), fWalkCursors.end(), [inWalker](const auto& inCursor) { return inCursor->GetWalker() == inWalker; });
	DBQzWalkCursor* cursor = found != fWalkCursors.end() ? found->get() : nullptr;
	// The definition is looked at when the cursor seeks: within one snapshot the table's
	// columns cannot change under it.
	bool seeks = !cursor || !cursor->IsPositioned();
	uLONG stamp = seeks ? inTable->GetStructureStamp() : 0;
	if (cursor && cursor->GetTable() == inTable && cursor->GetConnection() == connection && (!seeks || cursor->GetStructureStamp() == stamp))
		return cursor;
	if (!seeks)
		stamp = inTable->GetStructureStamp();
	if (found != fWalkCursors.end())
		DropWalkCursor(found);
	auto learnt = fWalkFields.find(inTable->GetNumber());
	std::vector<bool> wanted;
	if (learnt != fWalkFields.end() && learnt->second.fStructureStamp == stamp)
		wanted = learnt->second.fWanted;
	fWalkCursors.push_back(std::make_unique<DBQzWalkCursor>(inWalker, inTable, stamp, connection, std::move(wanted)));
	return fWalkCursors.back().get();
}

ErrorOr<VRefPtr<CDBQzRecord>> CDBQzBaseContext::LoadWalkedRecord(const void* inWalker, CDBQzTable* inTable, sLONG inNumber, bool inForWrite)
{
	VError err = VE_OK;
	DBQzWalkCursor* cursor = PrepareWalk(inWalker, inTable, inNumber, &err);
	if (err != VE_OK)
		return VFailure(err);
	if (!cursor)
		return inTable->LoadRecord(this, inNumber, inForWrite);
	QZ_TRY(cursor->MoveTo(inNumber, nullptr));
	if (!cursor->IsOnRow(inNumber))
		return VFailure(VE_DBQZ_RECORD_NOT_FOUND);
	VRefPtr<CDBQzRecord> record(new CDBQzRecord(inTable, this), false);
	std::vector<sLONG> shape;
	record->GetShape(shape);
	if (shape != cursor->GetShape()) // the definition changed since the stamp was read
		return inTable->LoadRecord(this, inNumber, inForWrite);
	record->SetNumber(inNumber);
	if (inForWrite)
		(void)record->TakeLock(); // refused: the record comes read-only
	cursor->Bind(record.Get());
	return record;
}

bool CDBQzBaseContext::LoadWalkedRecordInto(const void* inWalker, CDBQzRecord& ioRecord, sLONG inNumber, bool inForWrite, VError* outError)
{
	*outError = VE_OK;
	CDBQzTable* table = ioRecord.GetTableDefinition();
	if (ioRecord.GetContext() != this || ioRecord.fRemote)
		return false;
	// The step of a walk: the record stands for the walker's row before, in the snapshot the
	// pass still holds (its end lets go of the record), so the access, the cursor and the
	// record's shape were checked by the load of that row.
	HoldPassSnapshot(fReadPasses, fConnection.Get());
	DBQzWalkCursor* cursor = ioRecord.GetCursor();
	if (cursor && cursor->GetWalker() == inWalker && ioRecord.IsSurelyUnchangedAndUnsaved() && !table->IsDeleted() && inNumber >= 0 && inNumber <= kDBQzMaxRecordNumber) {
		// Still bound, so nothing changed it since (a touch is seen by the record; a write,
		// a commit, a cancel, the deferred work or the end of the snapshot unbind it): it
		// follows the cursor to the next row.
		if ((*outError = cursor->MoveBoundOn(inNumber)) == VE_OK && !cursor->IsOnRow(inNumber))
			*outError = VE_DBQZ_RECORD_NOT_FOUND;
		if (*outError != VE_OK) {
			cursor->Unbind(&ioRecord);
			ioRecord.Forget(); // its values may be unread, and its row is left
			return false;
		}
		ioRecord.FollowCursor(inNumber);
		if (inForWrite)
			(void)ioRecord.TakeLock(); // refused: the record comes read-only
		return true;
	}
	if (!ioRecord.IsUnchangedAndUnsaved())
		return false;
	if (!cursor || cursor->GetWalker() != inWalker || table->IsDeleted() || inNumber < 0 || inNumber > kDBQzMaxRecordNumber) {
		cursor = PrepareWalk(inWalker, table, inNumber, outError);
		if (cursor && !ioRecord.HasShape(cursor->GetShape()))
			return false;
	}
	if (cursor && (*outError = cursor->MoveTo(inNumber, &ioRecord)) == VE_OK && !cursor->IsOnRow(inNumber))
		*outError = VE_DBQZ_RECORD_NOT_FOUND;
	if (*outError != VE_OK)
		ioRecord.Forget(); // its values may be unread, and its row is left
	if (!cursor || *outError != VE_OK)
		return false;
	ioRecord.BecomeRecord(inNumber);
	if (inForWrite)
		(void)ioRecord.TakeLock(); // refused: the record comes read-only
	cursor->Bind(&ioRecord);
	return true;
}

void CDBQzBaseContext::DropWalkCursor(std::vector<std::unique_ptr<DBQzWalkCursor>>::iterator inCursor)
{
	DBQzWalkCursor& cursor = **inCursor;
	WalkFields& learnt = fWalkFields[cursor.GetTable()->GetNumber()];
	if (learnt.fStructureStamp != cursor.GetStructureStamp())
		learnt = WalkFields{ cursor.GetStructureStamp(), {} };
	const std::vector<bool>& wanted = cursor.GetWantedFields();
	learnt.fWanted.resize(std::max(learnt.fWanted.size(), wanted.size()), false);
	for (size_t i = 0; i < wanted.size(); ++i)
		learnt.fWanted[i] = learnt.fWanted[i] || wanted[i];
	fWalkCursors.erase(inCursor);
}

void CDBQzBaseContext::EndWalkCursor(const void* inWalker)
{
	auto found = std::find_if(fWalkCursors.begin(), fWalkCursors.end(), [inWalker](const auto& inCursor) { return inCursor->GetWalker() == inWalker; });
	if (found != fWalkCursors.end())
		DropWalkCursor(found);
}

VError CDBQzBaseContext::DoDeferredWork()
{
	for (auto& [sql, statement] : fStatements)
		statement->Reset();
	if (fConnection)
		fConnection->EndReadSnapshot(); // a pass left open begins another at its next load
	++fDeferredWorkCount;
	if (!fConnection || fTransactionLevel > 0)
		return VE_OK;
	CDBQzDatabase* database = GetDatabase();
	if (!database || database->IsReadOnly())
		return VE_OK;
	return fConnection->Execute("PRAGMA main.wal_checkpoint(PASSIVE)");
}
