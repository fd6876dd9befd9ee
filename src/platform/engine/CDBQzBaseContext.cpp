#include "platform/engine/CDBQzBaseContext.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzRecordLocks.h"

using namespace ulmo;

namespace {

// Pages kept in memory per connection, in KiB: there is one connection per process.
constexpr const char* kCacheSize = "PRAGMA main.cache_size=-512";

}	// namespace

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

void CDBQzBaseContext::Close()
{
	ClearSavedRecords();
	fTransactionLocks.clear();
	fTransactionLevel = 0;
	fTriggerSteps.clear();
	for (CDBQzRecord* record : fLockingRecords)
		record->LoseLock();
	fLockingRecords.clear();
	if (CDBQzDatabase* database = GetDatabase())
		database->GetRecordLocks().ReleaseAll(this);
	fStatements.clear();	// finalized before their connection closes
	if (fConnection)
		fConnection->Rollback();
	fConnection = nullptr;
	fSuspended.fStatements.clear();
	if (fSuspended.fConnection)
		fSuspended.fConnection->Rollback();
	fSuspended = Suspension();
	fTransactionError = VE_OK;
}

VError CDBQzBaseContext::GetConnection(DBQzConnection** outConnection)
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

}	// namespace

VError CDBQzBaseContext::StartTransaction()
{
	CDBQzDatabase* database = GetDatabase();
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
	fSuspended.fConnection = fConnection;
	fSuspended.fStatements = std::move(fStatements);
	fSuspended.fLevel = fTransactionLevel;
	fStatements.clear();
	fConnection = nullptr;
	fTransactionLevel = 0;
	return VE_OK;
}

VError CDBQzBaseContext::ResumeTransaction()
{
	if (!fSuspended.fConnection)
		return VE_DBQZ_NO_TRANSACTION;
	fStatements.clear();	// finalized before their connection closes
	fConnection = fSuspended.fConnection;
	fStatements = std::move(fSuspended.fStatements);
	fTransactionLevel = fSuspended.fLevel;
	fSuspended = Suspension();
	return VE_OK;
}

void CDBQzBaseContext::NoteWriteError(VError inErr)
{
	if (inErr != VE_OK && fTransactionLevel > 0 && fTransactionError == VE_OK)
		fTransactionError = inErr;
}

VError CDBQzBaseContext::ValidateTransaction()
{
	if (fTransactionLevel == 0 || IsInTriggerStep())
		return VE_DBQZ_NO_TRANSACTION;
	return ValidateLevel(fTransactionLevel == 1);
}

VError CDBQzBaseContext::ValidateLevel(bool inOutermost)
{
	std::string sql = inOutermost ? std::string("COMMIT") : "RELEASE " + SavepointName(fTransactionLevel);
	VError err = RunStatement(sql.c_str());
	if (err != VE_OK) {
		NoteWriteError(err);
		return err;	// still open: the caller may cancel it
	}
	--fTransactionLevel;
	for (SavedRecord& saved : fSavedRecords)
		saved.fLevel = std::min(saved.fLevel, fTransactionLevel);
	if (fTransactionLevel == 0) {
		ClearSavedRecords();
		if (CDBQzDatabase* database = GetDatabase()) {
			for (auto [table, record] : fTransactionLocks)
				database->GetRecordLocks().Unlock(table, record, this);
		}
		fTransactionLocks.clear();
	}
	return VE_OK;
}

VError CDBQzBaseContext::CancelTransaction()
{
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
	// Records are set back from the latest save, so that a record saved at several levels
	// ends as the file holds it.
	std::vector<SavedRecord> undone;
	std::erase_if(fSavedRecords, [&undone, cancelled](const SavedRecord& inSaved) {
		if (inSaved.fLevel < cancelled)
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
	if (fTransactionLevel == 0) {
		ClearSavedRecords();
		if (CDBQzDatabase* database = GetDatabase()) {
			for (auto [table, record] : fTransactionLocks)
				database->GetRecordLocks().Unlock(table, record, this);
		}
		fTransactionLocks.clear();
	}
	return err;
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

void CDBQzBaseContext::NoteSavedRecord(CDBQzRecord* inRecord, bool inWasNew)
{
	if (fTransactionLevel == 0)
		return;
	fSavedIndex[inRecord].push_back(fSavedRecords.size());
	fSavedRecords.push_back({ inRecord, fTransactionLevel, inWasNew });
	CDBQzDatabase* database = GetDatabase();
	sLONG table = inRecord->GetTableDefinition()->GetNumber();
	if (database && database->GetRecordLocks().Lock(table, inRecord->GetRecordNumber(), this))
		fTransactionLocks.emplace_back(table, inRecord->GetRecordNumber());
}

void CDBQzBaseContext::ForgetRecord(CDBQzRecord* inRecord)
{
	auto found = fSavedIndex.find(inRecord);
	if (found == fSavedIndex.end())
		return;
	for (size_t index : found->second)
		fSavedRecords[index].fRecord = nullptr;
	fSavedIndex.erase(found);
}

void CDBQzBaseContext::ClearSavedRecords()
{
	fSavedRecords.clear();
	fSavedIndex.clear();
}

void CDBQzBaseContext::IndexSavedRecords()
{
	fSavedIndex.clear();
	for (size_t i = 0; i < fSavedRecords.size(); ++i) {
		if (fSavedRecords[i].fRecord)
			fSavedIndex[fSavedRecords[i].fRecord].push_back(i);
	}
}

void CDBQzBaseContext::EndReadPass()
{
	if (fReadPasses > 0 && --fReadPasses == 0 && fConnection)
		fConnection->EndReadSnapshot();
}

void CDBQzBaseContext::PrepareRead()
{
	if (fReadPasses > 0 && fConnection)
		fConnection->HoldReadSnapshot();
}

VError CDBQzBaseContext::DoDeferredWork()
{
	for (auto& [sql, statement] : fStatements)
		statement->Reset();
	if (fConnection)
		fConnection->EndReadSnapshot();	// a pass left open begins another at its next load
	++fDeferredWorkCount;
	if (!fConnection || fTransactionLevel > 0)
		return VE_OK;
	CDBQzDatabase* database = GetDatabase();
	if (!database || database->IsReadOnly())
		return VE_OK;
	return fConnection->Execute("PRAGMA main.wal_checkpoint(PASSIVE)");
}
