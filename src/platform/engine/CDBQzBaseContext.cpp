#include "platform/engine/CDBQzBaseContext.h"

#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzRecordLocks.h"

using namespace ulmo;

namespace {

// Pages kept in memory per connection, in KiB: there is one connection per process.
constexpr const char* kCacheSize = "PRAGMA main.cache_size=-512";

}	// namespace

CDBQzBaseContext::CDBQzBaseContext(CDBQzContext* inOwner)
: fOwner(inOwner)
{
	if (CDBQzDatabase* database = GetDatabase())
		database->AddBaseContext(this);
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
	for (CDBQzRecord* record : fLockingRecords)
		record->LoseLock();
	fLockingRecords.clear();
	if (CDBQzDatabase* database = GetDatabase())
		database->GetRecordLocks().ReleaseAll(this);
	fStatements.clear();	// finalized before their connection closes
	if (fConnection)
		fConnection->Rollback();
	fConnection = nullptr;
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
		const std::string& path = database->HasDataFile() ? database->GetDataPath() : database->GetStructurePath();
		DBQzConnection* connection = nullptr;
		VError err = DBQzConnection::OpenAgain(path, database->IsReadOnly() ? DBQzOpenMode::kRead : DBQzOpenMode::kWrite, &connection);
		VRefPtr<DBQzConnection> opened(connection, false);
		if (err == VE_OK)
			err = opened->Execute(kCacheSize);
		if (err == VE_OK && !database->IsReadOnly())
			err = opened->Execute("PRAGMA main.synchronous=FULL");
		if (err != VE_OK)
			return err;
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
