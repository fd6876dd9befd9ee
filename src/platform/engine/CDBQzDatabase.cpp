// Index of this file (sections marked "// ---"):
//  - Catalog lock, detaching and closing
//  - Creating the files
//  - Opening
//  - Loading and checking the catalog
//  - The data file against the structure
//  - SQL tables and indexes of the data file
//  - Collation and integrity
//  - Contexts and catalog objects

#include "platform/engine/CDBQzDatabase.h"

#include "platform/base/VCollator.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VIntlMgr.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzProgress.h"
#include "platform/engine/DBQzSQL.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

using namespace ulmo;

namespace {

// Held across SQL that may wait for another connection; a waiting fiber lets the others
// run, so the lock belongs to the task, not to the thread (fibers share the main thread).
VCriticalSection& CatalogMutex()
{
	static VCriticalSection* sLock = new VCriticalSection; // never destroyed: used at exit
	return *sLock;
}

constexpr sLONG8 kFormatVersion = CDBQzDatabase::kFileFormat;

const char* const kStructureCatalog[] = {
	"CREATE TABLE main.qz_info(key TEXT PRIMARY KEY, value) WITHOUT ROWID",
	"CREATE TABLE main.qz_tables(number INTEGER PRIMARY KEY, uuid BLOB NOT NULL UNIQUE, name TEXT NOT NULL,"
	" special_kind INTEGER NOT NULL, stamp INTEGER NOT NULL, field_slots INTEGER NOT NULL, properties BLOB)",
	"CREATE TABLE main.qz_fields(table_number INTEGER NOT NULL, number INTEGER NOT NULL, uuid BLOB NOT NULL UNIQUE,"
	" name TEXT NOT NULL, kind INTEGER NOT NULL, sub_kind INTEGER NOT NULL, limiting_length INTEGER NOT NULL,"
	" options INTEGER NOT NULL, stamp INTEGER NOT NULL, properties BLOB, PRIMARY KEY(table_number, number)) WITHOUT ROWID",
	"CREATE TABLE main.qz_indexes(number INTEGER PRIMARY KEY, uuid BLOB NOT NULL UNIQUE, name TEXT NOT NULL,"
	" table_number INTEGER NOT NULL, is_unique INTEGER NOT NULL, kind INTEGER NOT NULL DEFAULT 0, building INTEGER NOT NULL DEFAULT 0)",
	"CREATE TABLE main.qz_index_fields(index_number INTEGER NOT NULL, position INTEGER NOT NULL,"
	" field_number INTEGER NOT NULL, PRIMARY KEY(index_number, position)) WITHOUT ROWID",
	"CREATE TABLE main.qz_relations(number INTEGER PRIMARY KEY, uuid BLOB NOT NULL UNIQUE, name TEXT NOT NULL,"
	" kind INTEGER NOT NULL, start_table INTEGER NOT NULL, start_field INTEGER NOT NULL, end_table INTEGER NOT NULL,"
	" end_field INTEGER NOT NULL, one_automatic INTEGER NOT NULL, many_automatic INTEGER NOT NULL, properties BLOB)",
	// UUIDs of deleted tables and fields: their SQL tables and columns, still in a data
	// file that was not open at the time, are dropped when it opens.
	"CREATE TABLE main.qz_deleted(uuid BLOB PRIMARY KEY, table_number INTEGER NOT NULL, field_number INTEGER NOT NULL) WITHOUT ROWID"
};

const char* const kDataCatalog[] = {
	"CREATE TABLE data.qz_info(key TEXT PRIMARY KEY, value) WITHOUT ROWID",
	"CREATE TABLE data.qz_tables(number INTEGER PRIMARY KEY, uuid BLOB NOT NULL UNIQUE)",
	("CREATE TABLE data.qz_fields(table_number INTEGER NOT NULL, number INTEGER NOT NULL, uuid BLOB NOT NULL UNIQUE,"
	 " kind INTEGER NOT NULL, PRIMARY KEY(table_number, number)) WITHOUT ROWID"),
};

// Reads one value of an info table; false when the key is missing.
VError ReadInfo(DBQzConnection* inConnection, const char* inSchema, const char* inKey, DBQzStatement& outRow, bool* outFound)
{
	*outFound = false;
	VError err = inConnection->Prepare(std::string("SELECT value FROM ") + inSchema + ".qz_info WHERE key = ?1", outRow);
	if (err != VE_OK)
		return err;
	outRow.BindUTF8(1, inKey);
	return outRow.Step(outFound);
}

// A catalog query that fails because the table is missing means the file is not ours.
VError CatalogError(VError inError, VError inNotOurs)
{
	return inError == VE_DBQZ_SQL_FAILURE ? inNotOurs : inError;
}

// The files SQLite keeps beside a database while it is open. An open that fails removes
// those it made, so that a refused open leaves the folder as it found it.
class SideFiles {
public:
	explicit SideFiles(std::initializer_list<std::string> inPaths)
	{
		for (auto& path : inPaths) {
			if (path.empty())
				continue;
			for (const char* suffix : { "-wal", "-shm", "-journal" }) {
				std::error_code ec;
				if (!std::filesystem::exists(path + suffix, ec))
					fNew.push_back(path + suffix);
			}
		}
	}
	// Called once the connection is closed.
	void RemoveNew()
	{
		for (auto& path : fNew) {
			std::error_code ec;
			std::filesystem::remove(path, ec);
		}
	}

private:
	std::vector<std::string> fNew;
};

// A single number answered by constant SQL of the engine's own; 0 for null.
VError QueryNumber(DBQzConnection* inConnection, const std::string& inSQL, sLONG8* outValue)
{
	*outValue = 0;
	DBQzStatement query;
	VError err = inConnection->Prepare(inSQL, query);
	bool hasRow = false;
	if (err == VE_OK)
		err = query.Step(&hasRow);
	if (err == VE_OK && hasRow)
		*outValue = query.GetLong8(0);
	return err;
}

} // namespace

// --- Catalog lock, detaching and closing

DBQzCatalogLock::DBQzCatalogLock()
{
	CatalogMutex().Lock();
}

DBQzCatalogLock::~DBQzCatalogLock()
{
	CatalogMutex().Unlock();
}

CDBQzDatabase::~CDBQzDatabase()
{
	Close();
}

void CDBQzDatabase::DetachAll()
{
	for (auto& table : fTables) {
		if (!table)
			continue;
		for (auto& field : table->fFields) {
			if (field) {
				field->fDatabase = nullptr;
				field->fTable = nullptr;
			}
		}
		table->fDatabase = nullptr;
	}
	for (auto& relation : fRelations)
		relation->fDatabase = nullptr;
	for (auto& index : fIndexes)
		index->fDatabase = nullptr;
}

void CDBQzDatabase::BeginDetachedEdit()
{
	std::lock_guard<std::mutex> guard(fDetachedMutex);
	++fDetachedEdits;
}

void CDBQzDatabase::EndDetachedEdit()
{
	std::lock_guard<std::mutex> guard(fDetachedMutex);
	if (--fDetachedEdits == 0)
		fDetachedEnded.notify_all();
}

void CDBQzDatabase::Close()
{
	{
		// Such an edit needs the catalog lock: it is waited for before the lock is taken.
		std::unique_lock<std::mutex> guard(fDetachedMutex);
		fDetachedEnded.wait(guard, [this] { return fDetachedEdits == 0; });
	}
	// A remote database's twins close on the server with no lock held over the exchange.
	std::vector<std::unique_ptr<CDBQzRemoteBase>> twins;
	{
		DBQzCatalogLock lock;
		for (CDBQzBaseContext* context : fBaseContexts)
			if (context->fRemote)
				twins.push_back(std::move(context->fRemote));
	}
	twins.clear();
	DBQzCatalogLock lock;
	// No connection outlives the files: a context used later answers an engine error.
	for (CDBQzBaseContext* context : fBaseContexts)
		context->Close();
	DetachAll();
	fTables.clear();
	fRelations.clear();
	fIndexes.clear();
	fEditLocks.clear();
	fConnection = nullptr;
	fDataLock.Release();
	fStructureLock.Release();
}

VError CDBQzDatabase::CheckWritable() const
{
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	return fReadOnly ? VE_DBQZ_READ_ONLY : VE_OK;
}

// --- Creating the files

VError CDBQzDatabase::Create(const std::string& inStructurePath, const std::string& inDataPath, CDBQzDatabase** outDatabase, const VUUID* inUUID, VIntlMgr* inIntl)
{
	*outDatabase = nullptr;
	VRefPtr<CDBQzDatabase> database(new CDBQzDatabase, false);
	database->fStructurePath = inStructurePath;
	database->fDataPath = inDataPath;
	database->fUUID = GivenOrNewUUID(inUUID);
	VIntlMgr* intl = inIntl ? inIntl : VIntlMgr::GetDefaultMgr();
	database->fCollationName = DBQzCollation::MakeName(intl->GetDialectCode(), intl->GetOptions());

	DBQzConnection* connection = nullptr;
	SideFiles sideFiles{ inStructurePath, inDataPath };
	VError err = DBQzConnection::Open(inStructurePath, DBQzOpenMode::kCreate, VE_DBQZ_NOT_A_STRUCTURE_FILE, &connection);
	if (err == VE_DBQZ_FILE_ALREADY_EXISTS)
		return err;
	// From here on the files are this call's: a failure removes them.
	std::vector<std::string> made{ inStructurePath };
	database->fConnection.Adopt(connection);
	if (err == VE_OK)
		err = database->fStructureLock.Acquire(inStructurePath, false);
	if (err == VE_OK && !inDataPath.empty()) {
		err = connection->Attach(inDataPath, "data", DBQzOpenMode::kCreate, VE_DBQZ_NOT_A_DATA_FILE);
		if (err != VE_DBQZ_FILE_ALREADY_EXISTS)
			made.push_back(inDataPath);
		if (err == VE_OK)
			err = database->fDataLock.Acquire(inDataPath, false);
		database->fHasData = (err == VE_OK);
	}
	if (err == VE_OK)
		err = connection->UseWriteAheadLog("main");
	if (err == VE_OK && database->fHasData)
		err = connection->UseWriteAheadLog("data");
	if (err == VE_OK)
		err = connection->BeginWrite();
	if (err == VE_OK)
		err = database->CreateCatalog();
	if (err == VE_OK && database->fHasData)
		err = database->CreateDataCatalog();
	if (err == VE_OK)
		err = connection->Commit();
	if (err != VE_OK) {
		if (connection)
			connection->Rollback();
		database->fConnection = nullptr;
		for (auto& path : made) {
			std::error_code ec;
			std::filesystem::remove(path, ec);
		}
		sideFiles.RemoveNew();
		database->Close();
		return err;
	}
	database->LoadDataUUID();
	*outDatabase = database.Forget();
	return VE_OK;
}

VError CDBQzDatabase::CreateCatalog()
{
	for (const char* sql : kStructureCatalog) {
		VError err = fConnection->Execute(sql);
		if (err != VE_OK)
			return err;
	}
	DBQzStatement insert;
	VError err = fConnection->Prepare("INSERT INTO main.qz_info(key, value) VALUES(?1, ?2)", insert);
	if (err != VE_OK)
		return err;
	insert.BindUTF8(1, "file_kind");
	insert.BindUTF8(2, "structure");
	err = insert.Run();
	if (err == VE_OK) {
		insert.Reset();
		insert.BindUTF8(1, "uuid");
		insert.BindUUID(2, fUUID);
		err = insert.Run();
	}
	if (err == VE_OK)
		err = SetInfo("format", kFormatVersion);
	if (err == VE_OK)
		err = SetInfo("table_slots", 0);
	if (err == VE_OK)
		err = StoreCollationName();
	return err;
}

VError CDBQzDatabase::CreateDataCatalog()
{
	for (const char* sql : kDataCatalog) {
		VError err = fConnection->Execute(sql);
		if (err != VE_OK)
			return err;
	}
	DBQzStatement insert;
	VError err = fConnection->Prepare("INSERT INTO data.qz_info(key, value) VALUES(?1, ?2)", insert);
	if (err != VE_OK)
		return err;
	insert.BindUTF8(1, "file_kind");
	insert.BindUTF8(2, "data");
	err = insert.Run();
	if (err == VE_OK) {
		insert.Reset();
		insert.BindUTF8(1, "structure_uuid");
		insert.BindUUID(2, fUUID);
		err = insert.Run();
	}
	if (err == VE_OK)
		err = SetDataInfo("format", kFormatVersion);
	return err;
}

VError CDBQzDatabase::SetInfo(const char* inKey, sLONG8 inValue)
{
	DBQzStatement statement;
	VError err = fConnection->Prepare("INSERT OR REPLACE INTO main.qz_info(key, value) VALUES(?1, ?2)", statement);
	if (err == VE_OK) {
		statement.BindUTF8(1, inKey);
		statement.BindLong8(2, inValue);
		err = statement.Run();
	}
	return err;
}

VError CDBQzDatabase::SetDataInfo(const char* inKey, sLONG8 inValue)
{
	DBQzStatement statement;
	VError err = fConnection->Prepare("INSERT OR REPLACE INTO data.qz_info(key, value) VALUES(?1, ?2)", statement);
	if (err == VE_OK) {
		statement.BindUTF8(1, inKey);
		statement.BindLong8(2, inValue);
		err = statement.Run();
	}
	return err;
}

// --- Opening

VError CDBQzDatabase::Open(const std::string& inStructurePath, const std::string& inDataPath, bool inReadOnly, CDBQzDatabase** outDatabase)
{
	return OpenFiles(inStructurePath, inDataPath, inReadOnly, false, outDatabase);
}

VError CDBQzDatabase::OpenCurrentFormat(const std::string& inStructurePath, bool inReadOnly, CDBQzDatabase** outDatabase)
{
	return OpenFiles(inStructurePath, "", inReadOnly, true, outDatabase);
}

VError CDBQzDatabase::OpenFiles(const std::string& inStructurePath, const std::string& inDataPath, bool inReadOnly, bool inRefuseOlderFormat, CDBQzDatabase** outDatabase)
{
	*outDatabase = nullptr;
	VRefPtr<CDBQzDatabase> database(new CDBQzDatabase, false);
	database->fStructurePath = inStructurePath;
	database->fDataPath = inDataPath;
	bool readOnly = inReadOnly || !DBQzConnection::CanWrite(inStructurePath) || (!inDataPath.empty() && !DBQzConnection::CanWrite(inDataPath));
	database->fReadOnly = readOnly;
	DBQzOpenMode mode = readOnly ? DBQzOpenMode::kRead : DBQzOpenMode::kWrite;

	// Nothing is written before the files are known to be ours, in step, and not open
	// elsewhere: a refused open leaves them as they were.
	SideFiles sideFiles{ inStructurePath, inDataPath };
	VError err = database->fStructureLock.Acquire(inStructurePath, readOnly);
	if (err == VE_OK && !inDataPath.empty())
		err = database->fDataLock.Acquire(inDataPath, readOnly);
	DBQzConnection* connection = nullptr;
	if (err == VE_OK)
		err = DBQzConnection::Open(inStructurePath, mode, VE_DBQZ_NOT_A_STRUCTURE_FILE, &connection);
	if (err == VE_OK) {
		database->fConnection.Adopt(connection);
		err = database->LoadCatalog(inRefuseOlderFormat);
	}
	if (err == VE_OK && !inDataPath.empty()) {
		err = connection->Attach(inDataPath, "data", mode, VE_DBQZ_NOT_A_DATA_FILE);
		if (err == VE_OK) {
			database->fHasData = true;
			err = database->CheckDataCatalog(false);
		}
	}
	bool changes = false;
	bool staleIndexes = false;
	if (err == VE_OK && database->fHasData)
		err = database->SyncDataFile(false, &changes, &staleIndexes);
	if (err == VE_OK && !readOnly) {
		err = connection->UseWriteAheadLog("main");
		if (err == VE_OK && database->fHasData)
			err = connection->UseWriteAheadLog("data");
	}
	// The structure may have changed while the data file was closed. Text indexes of
	// another collation are rebuilt, but do not keep a read-only file from opening: its
	// indexes still answer right, only a writer would break their order.
	if (err == VE_OK && (changes || staleIndexes) && !readOnly) {
		StEngineProgress progress(VString(std::string_view(inDataPath)), connection->GetHandle());
		err = database->SyncDataFile(true, &changes);
	} else if (err == VE_OK && changes)
		err = VE_DBQZ_READ_ONLY;
	// A file made before the structure recorded its collation takes the current one.
	if (err == VE_OK && !readOnly && !database->fCollationStored)
		err = database->StoreCollationName();
	if (err == VE_OK && !readOnly && !database->fIndexKindStored) {
		err = connection->Execute("ALTER TABLE main.qz_indexes ADD COLUMN kind INTEGER NOT NULL DEFAULT 0");
		database->fIndexKindStored = err == VE_OK;
	}
	if (err == VE_OK && !readOnly && !database->fIndexBuildingStored) {
		err = connection->Execute("ALTER TABLE main.qz_indexes ADD COLUMN building INTEGER NOT NULL DEFAULT 0");
		database->fIndexBuildingStored = err == VE_OK;
	}
	if (err == VE_OK)
		err = database->SettleBuildingIndexes();
	if (err != VE_OK) {
		database->fConnection = nullptr;
		sideFiles.RemoveNew();
		database->Close();
		return err;
	}
	database->LoadDataUUID();
	*outDatabase = database.Forget();
	return VE_OK;
}

// --- Loading and checking the catalog

VError CDBQzDatabase::LoadCatalog(bool inRefuseOlderFormat)
{
	DBQzStatement row;
	bool found = false;
	VError err = CatalogError(ReadInfo(fConnection.Get(), "main", "file_kind", row, &found), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	if (err != VE_OK)
		return err;
	if (!found || row.GetUTF8(0) != "structure")
		return VE_DBQZ_NOT_A_STRUCTURE_FILE;
	if ((err = ReadInfo(fConnection.Get(), "main", "format", row, &found)) != VE_OK)
		return err;
	if (!found)
		return VE_DBQZ_NOT_A_STRUCTURE_FILE;
	if (row.GetLong8(0) > kFormatVersion)
		return VE_DBQZ_FORMAT_TOO_NEW;
	if (inRefuseOlderFormat && row.GetLong8(0) < kFormatVersion)
		return VE_DBQZ_FORMAT_TOO_OLD;
	if ((err = ReadInfo(fConnection.Get(), "main", "uuid", row, &found)) != VE_OK)
		return err;
	fUUID = found ? row.GetUUID(0) : VUUID();
	if (fUUID.IsNullUUID())
		return VE_DBQZ_FILE_CORRUPTED;
	if ((err = ReadInfo(fConnection.Get(), "main", "collation", row, &found)) != VE_OK)
		return err;
	DialectCode dialect = 0;
	uBYTE options = 0;
	if (found && !DBQzCollation::ParseName(row.GetUTF8(0).c_str(), &dialect, &options))
		return VE_DBQZ_FILE_CORRUPTED;
	fCollationStored = found;
	if (found) {
		fCollationName = row.GetUTF8(0);
	} else {
		VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
		fCollationName = DBQzCollation::MakeName(intl->GetDialectCode(), intl->GetOptions());
	}
	if ((err = ReadInfo(fConnection.Get(), "main", "table_slots", row, &found)) != VE_OK)
		return err;
	sLONG8 slots = found ? row.GetLong8(0) : -1;
	row.Reset();
	// Slots are made by tables, deleted ones included (their numbers stay in the
	// tombstones): a count beyond the rows is damage, refused before anything is allocated.
	sLONG8 usedSlots = 0;
	err = CatalogError(QueryNumber(fConnection.Get(), "SELECT max(n) FROM (SELECT max(number) AS n FROM main.qz_tables"
													  " UNION ALL SELECT max(table_number) FROM main.qz_deleted WHERE field_number = 0)",
						   &usedSlots),
		VE_DBQZ_NOT_A_STRUCTURE_FILE);
	if (err != VE_OK)
		return err;
	if (slots < 0 || slots > kMaxObjectNumber || slots > usedSlots)
		return VE_DBQZ_FILE_CORRUPTED;
	fTableSlots = sWORD(slots);
	fTables.assign(size_t(fTableSlots), nullptr);

	// Tables. Their field slots are made once the fields are read: a count beyond the fields
	// (and the deleted ones' tombstones) is damage, refused before the slots are allocated.
	std::vector<sLONG8> fieldSlotsOf(size_t(fTableSlots), 0);
	DBQzStatement tables;
	err = CatalogError(fConnection->Prepare("SELECT number, uuid, name, special_kind, stamp, field_slots, properties FROM main.qz_tables ORDER BY number", tables), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	bool hasRow = false;
	while (err == VE_OK && (err = tables.Step(&hasRow)) == VE_OK && hasRow) {
		sLONG8 number = tables.GetLong8(0);
		sLONG8 fieldSlots = tables.GetLong8(5);
		if (number < 1 || number > fTableSlots || fieldSlots < 0 || fieldSlots > kMaxObjectNumber || fTables[size_t(number - 1)])
			return VE_DBQZ_FILE_CORRUPTED;
		VRefPtr<CDBQzTable> table(new CDBQzTable, false);
		table->fDatabase = this;
		table->fNumber = sWORD(number);
		table->fUUID = tables.GetUUID(1);
		tables.GetString(2, table->fName);
		table->fSpecialKind = sLONG(tables.GetLong8(3));
		table->fStamp = uLONG(tables.GetLong8(4));
		tables.GetBlob(6, table->fProperties);
		if (table->fUUID.IsNullUUID())
			return VE_DBQZ_FILE_CORRUPTED;
		fieldSlotsOf[size_t(number - 1)] = fieldSlots;
		fTables[size_t(number - 1)] = table;
	}
	if (err != VE_OK)
		return err;

	// Fields, with each table's highest field number (tombstones' included).
	std::vector<sLONG8> usedFieldSlots(size_t(fTableSlots), 0);
	std::vector<VRefPtr<CDBQzField>> loadedFields;
	DBQzStatement fields;
	err = CatalogError(fConnection->Prepare("SELECT table_number, number, uuid, name, kind, sub_kind, limiting_length, options, stamp, properties FROM main.qz_fields", fields), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	while (err == VE_OK && (err = fields.Step(&hasRow)) == VE_OK && hasRow) {
		CDBQzTable* table = TableInSlot(sLONG(fields.GetLong8(0)));
		sLONG8 number = fields.GetLong8(1);
		if (!table || number < 1 || number > fieldSlotsOf[size_t(table->fNumber - 1)])
			return VE_DBQZ_FILE_CORRUPTED;
		VRefPtr<CDBQzField> field(new CDBQzField, false);
		field->fDatabase = this;
		field->fTable = table;
		field->fNumber = sWORD(number);
		field->fUUID = fields.GetUUID(2);
		fields.GetString(3, field->fName);
		field->fDefinition.fKind = sLONG(fields.GetLong8(4));
		field->fDefinition.fSubKind = sLONG(fields.GetLong8(5));
		field->fDefinition.fLimitingLength = sLONG(fields.GetLong8(6));
		field->fDefinition.fOptions = uLONG(fields.GetLong8(7));
		field->fStamp = uLONG(fields.GetLong8(8));
		fields.GetBlob(9, field->fProperties);
		if (field->fUUID.IsNullUUID() || !IsValidFieldKind(field->fDefinition.fKind))
			return VE_DBQZ_FILE_CORRUPTED;
		sLONG8& used = usedFieldSlots[size_t(table->fNumber - 1)];
		used = std::max(used, number);
		loadedFields.push_back(std::move(field));
	}
	if (err != VE_OK)
		return err;
	DBQzStatement deletedFields;
	err = CatalogError(fConnection->Prepare("SELECT table_number, max(field_number) FROM main.qz_deleted WHERE field_number > 0 GROUP BY table_number", deletedFields), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	while (err == VE_OK && (err = deletedFields.Step(&hasRow)) == VE_OK && hasRow) {
		sLONG8 number = deletedFields.GetLong8(0);
		if (number >= 1 && number <= fTableSlots) {
			sLONG8& used = usedFieldSlots[size_t(number - 1)];
			used = std::max(used, deletedFields.GetLong8(1));
		}
	}
	if (err != VE_OK)
		return err;
	for (auto& table : fTables) {
		if (!table)
			continue;
		size_t slot = size_t(table->fNumber - 1);
		if (fieldSlotsOf[slot] > usedFieldSlots[slot])
			return VE_DBQZ_FILE_CORRUPTED;
		table->fFields.assign(size_t(fieldSlotsOf[slot]), nullptr);
	}
	for (auto& field : loadedFields) {
		VRefPtr<CDBQzField>& slot = field->fTable->fFields[size_t(field->fNumber - 1)];
		if (slot)
			return VE_DBQZ_FILE_CORRUPTED;
		slot = std::move(field);
	}

	// Indexes.
	DBQzStatement indexes;
	// Files made before keyword indexes have no kind column: theirs are all key indexes.
	// and those made before builds were marked none being built.
	fIndexKindStored = fConnection->HasColumn("main", "qz_indexes", "kind");
	fIndexBuildingStored = fConnection->HasColumn("main", "qz_indexes", "building");
	err = CatalogError(fConnection->Prepare(std::string("SELECT number, uuid, name, table_number, is_unique, ") + (fIndexKindStored ? "kind" : "0") + (fIndexBuildingStored ? ", building" : ", 0") + " FROM main.qz_indexes ORDER BY number", indexes), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	while (err == VE_OK && (err = indexes.Step(&hasRow)) == VE_OK && hasRow) {
		VRefPtr<CDBQzIndex> index(new CDBQzIndex, false);
		index->fDatabase = this;
		index->fNumber = sLONG(indexes.GetLong8(0));
		index->fUUID = indexes.GetUUID(1);
		indexes.GetString(2, index->fName);
		index->fTableNumber = sWORD(indexes.GetLong8(3));
		index->fUnique = indexes.GetLong8(4) != 0;
		sLONG8 kind = indexes.GetLong8(5);
		if (kind != CDBQzIndex::kKeyKind && kind != CDBQzIndex::kKeywordKind)
			return VE_DBQZ_FILE_CORRUPTED;
		index->fKeyword = kind == CDBQzIndex::kKeywordKind;
		index->fBuilding = indexes.GetLong8(6) != 0;
		if (!GetTable(index->fTableNumber))
			return VE_DBQZ_FILE_CORRUPTED;
		fNextIndexNumber = std::max(fNextIndexNumber, index->fNumber + 1);
		fIndexes.push_back(index);
	}
	if (err != VE_OK)
		return err;
	DBQzStatement indexFields;
	err = CatalogError(fConnection->Prepare("SELECT index_number, field_number FROM main.qz_index_fields ORDER BY index_number, position", indexFields), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	while (err == VE_OK && (err = indexFields.Step(&hasRow)) == VE_OK && hasRow) {
		sLONG number = sLONG(indexFields.GetLong8(0));
		auto it = std::find_if(fIndexes.begin(), fIndexes.end(), [&](auto& i) { return i->fNumber == number; });
		if (it == fIndexes.end())
			return VE_DBQZ_FILE_CORRUPTED;
		sWORD fieldNumber = sWORD(indexFields.GetLong8(1));
		VRefPtr<CDBQzField> field(GetTable((*it)->fTableNumber)->RetainField(fieldNumber), false);
		if (!field)
			return VE_DBQZ_FILE_CORRUPTED;
		(*it)->fFieldNumbers.push_back(fieldNumber);
	}
	if (err != VE_OK)
		return err;

	if ((err = LoadRelations()) != VE_OK)
		return err;
	return ValidateCatalog();
}

// The relations of the catalog, once its tables and fields are loaded.
VError CDBQzDatabase::LoadRelations()
{
	DBQzStatement relations;
	VError err = CatalogError(fConnection->Prepare("SELECT number, uuid, name, kind, start_table, start_field, end_table, end_field, one_automatic, many_automatic, properties FROM main.qz_relations ORDER BY number", relations), VE_DBQZ_NOT_A_STRUCTURE_FILE);
	bool hasRow = false;
	while (err == VE_OK && (err = relations.Step(&hasRow)) == VE_OK && hasRow) {
		VRefPtr<CDBQzRelation> relation(new CDBQzRelation, false);
		relation->fDatabase = this;
		relation->fNumber = sLONG(relations.GetLong8(0));
		relation->fUUID = relations.GetUUID(1);
		relations.GetString(2, relation->fName);
		relation->fKind = sLONG(relations.GetLong8(3));
		CDBQzTable* startTable = GetTable(sLONG(relations.GetLong8(4)));
		CDBQzTable* endTable = GetTable(sLONG(relations.GetLong8(6)));
		if (!startTable || !endTable)
			return VE_DBQZ_FILE_CORRUPTED;
		relation->fStart.Adopt(startTable->RetainField(sLONG(relations.GetLong8(5))));
		relation->fEnd.Adopt(endTable->RetainField(sLONG(relations.GetLong8(7))));
		relation->fOneAutomatic = relations.GetLong8(8) != 0;
		relation->fManyAutomatic = relations.GetLong8(9) != 0;
		relations.GetBlob(10, relation->fProperties);
		if (!relation->fStart || !relation->fEnd)
			return VE_DBQZ_FILE_CORRUPTED;
		fNextRelationNumber = std::max(fNextRelationNumber, relation->fNumber + 1);
		fRelations.push_back(relation);
	}
	return err;
}

// What the catalog's own edits guarantee, checked on what the file holds: names that
// code can use, once each; known kinds and options; readable properties; every subtable
// with its storage table and the relation between them.
namespace {

// Whether two of the names are equal as names compare (case and accents ignored). Names of
// printable ASCII compare, under a collation that folds them by case, as their lower-case
// forms do byte for byte: a set of those finds equal ones. Other names go to the collator:
// sorted in its order, equal names are neighbours (n log n comparisons, not n squared).
bool HasEqualNames(std::vector<const VString*>& ioNames)
{
	if (ioNames.size() < 2)
		return false;
	if (VIntlMgr::GetDefaultMgr()->GetCollator()->FoldsPrintableASCIIByCase()) {
		std::vector<std::string> folded(ioNames.size());
		bool allASCII = true;
		for (size_t i = 0; i < ioNames.size() && allASCII; ++i) {
			std::u16string_view name = ioNames[i]->View();
			std::string& key = folded[i];
			key.resize(name.size());
			for (size_t k = 0; k < name.size() && allASCII; ++k) {
				UniChar c = name[k];
				allASCII = c >= 32 && c <= 126;
				key[k] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
			}
		}
		if (allASCII) {
			std::sort(folded.begin(), folded.end());
			return std::adjacent_find(folded.begin(), folded.end()) != folded.end();
		}
	}
	std::sort(ioNames.begin(), ioNames.end(), [](const VString* a, const VString* b) { return a->CompareToString(*b) == CR_SMALLER; });
	for (size_t i = 1; i < ioNames.size(); ++i)
		if (ioNames[i - 1]->EqualToString(*ioNames[i]))
			return true;
	return false;
}

} // namespace

VError CDBQzDatabase::ValidateCatalog() const
{
	std::map<CDBQzField*, int> subtableRelations;
	std::map<CDBQzTable*, int> storageRelations;
	for (auto& relation : fRelations) {
		if ((relation->fKind != DBR_MANY_TO_ONE && relation->fKind != DBR_SUBTABLE) || !IsStoredPropertyBag(relation->fProperties))
			return VE_DBQZ_FILE_CORRUPTED;
		if (relation->fKind == DBR_SUBTABLE) {
			CDBQzField* owner = relation->fStart.Get();
			CDBQzField* subtable = relation->fEnd.Get();
			if (owner->fDefinition.fKind != DBK_SUBTABLE_KEY || subtable->fDefinition.fKind != DBK_SUBTABLE)
				return VE_DBQZ_FILE_CORRUPTED;
			subtableRelations[subtable]++;
			storageRelations[owner->fTable]++;
		} else if (relation->fStart->fDefinition.fKind == DBK_SUBTABLE || relation->fEnd->fDefinition.fKind == DBK_SUBTABLE) {
			return VE_DBQZ_FILE_CORRUPTED;
		}
	}
	for (size_t i = 0; i < fTables.size(); ++i) {
		CDBQzTable* table = fTables[i].Get();
		if (!table)
			continue;
		if (CheckTableNameSyntax(table->fName) != VE_OK || (table->fSpecialKind < DBT_REGULAR || table->fSpecialKind > DBT_OWN_RECORDS) || !IsStoredPropertyBag(table->fProperties))
			return VE_DBQZ_FILE_CORRUPTED;
		bool storage = table->fSpecialKind == DBT_SUBTABLE_STORAGE;
		if (storage && storageRelations[table] != 1)
			return VE_DBQZ_FILE_CORRUPTED;
		int owners = 0;
		for (size_t k = 0; k < table->fFields.size(); ++k) {
			CDBQzField* field = table->fFields[k].Get();
			if (!field)
				continue;
			const DBQzFieldDefinition& definition = field->fDefinition;
			if (CheckFieldNameSyntax(field->fName) != VE_OK || (definition.fOptions & ~uLONG(DBF_ALL_OPTIONS)) != 0 || definition.fLimitingLength < 0 || !IsStoredPropertyBag(field->fProperties))
				return VE_DBQZ_FILE_CORRUPTED;
			if (definition.fKind == DBK_SUBTABLE_KEY)
				owners++;
			if (definition.fKind == DBK_SUBTABLE && (storage || subtableRelations[field] != 1))
				return VE_DBQZ_FILE_CORRUPTED;
		}
		if (owners != (storage ? 1 : 0))
			return VE_DBQZ_FILE_CORRUPTED;
		std::vector<const VString*> fieldNames;
		for (auto& field : table->fFields)
			if (field)
				fieldNames.push_back(&field->fName);
		if (HasEqualNames(fieldNames))
			return VE_DBQZ_FILE_CORRUPTED;
	}
	std::vector<const VString*> tableNames;
	for (auto& table : fTables)
		if (table)
			tableNames.push_back(&table->fName);
	if (HasEqualNames(tableNames))
		return VE_DBQZ_FILE_CORRUPTED;
	for (auto& index : fIndexes) {
		if (index->fFieldNumbers.empty() || (index->fKeyword && index->fFieldNumbers.size() != 1))
			return VE_DBQZ_FILE_CORRUPTED;
		for (sWORD number : index->fFieldNumbers) {
			CDBQzTable* table = fTables[size_t(index->fTableNumber - 1)].Get();
			if (table->fFields[size_t(number - 1)]->fDefinition.fKind == DBK_SUBTABLE)
				return VE_DBQZ_FILE_CORRUPTED;
		}
	}
	return VE_OK;
}

// --- The data file against the structure

VError CDBQzDatabase::CheckDataCatalog(bool inAllowNextFormat)
{
	DBQzStatement row;
	bool found = false;
	VError err = CatalogError(ReadInfo(fConnection.Get(), "data", "file_kind", row, &found), VE_DBQZ_NOT_A_DATA_FILE);
	if (err != VE_OK)
		return err;
	if (!found || row.GetUTF8(0) != "data")
		return VE_DBQZ_NOT_A_DATA_FILE;
	if ((err = ReadInfo(fConnection.Get(), "data", "format", row, &found)) != VE_OK)
		return err;
	if (!found)
		return VE_DBQZ_NOT_A_DATA_FILE;
	if (row.GetLong8(0) > kFormatVersion + (inAllowNextFormat ? 1 : 0))
		return VE_DBQZ_FORMAT_TOO_NEW;
	if ((err = ReadInfo(fConnection.Get(), "data", "structure_uuid", row, &found)) != VE_OK)
		return err;
	if (!found || row.GetUUID(0) != fUUID)
		return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;
	return VE_OK;
}

namespace {

// The data file's catalog as SyncDataFile compares it with the structure.
struct DataTable {
	sLONG number;
	VUUID uuid;
};
struct DataField {
	sLONG table;
	sLONG number;
	VUUID uuid;
	sLONG kind;
};
struct DataCatalog {
	std::set<VUUID> fDeleted; // the objects' tombstones
	// Set while an edit's new objects are in the data file and the structure may not have
	// them yet.
	sLONG8 fPending = 0;
	std::vector<DataTable> fTables;
	std::vector<DataField> fFields;
};

VError ReadDataCatalog(DBQzConnection* inConnection, DataCatalog& outCatalog)
{
	DBQzStatement tombstones;
	VError err = inConnection->Prepare("SELECT uuid FROM main.qz_deleted", tombstones);
	bool hasRow = false;
	while (err == VE_OK && (err = tombstones.Step(&hasRow)) == VE_OK && hasRow)
		outCatalog.fDeleted.insert(tombstones.GetUUID(0));
	if (err != VE_OK)
		return err;
	if ((err = QueryNumber(inConnection, "SELECT value FROM data.qz_info WHERE key = 'pending_edit'", &outCatalog.fPending)) != VE_OK)
		return err;
	DBQzStatement tables;
	err = CatalogError(inConnection->Prepare("SELECT number, uuid FROM data.qz_tables", tables), VE_DBQZ_NOT_A_DATA_FILE);
	while (err == VE_OK && (err = tables.Step(&hasRow)) == VE_OK && hasRow)
		outCatalog.fTables.push_back({ sLONG(tables.GetLong8(0)), tables.GetUUID(1) });
	if (err != VE_OK)
		return err;
	DBQzStatement fields;
	err = CatalogError(inConnection->Prepare("SELECT table_number, number, uuid, kind FROM data.qz_fields", fields), VE_DBQZ_NOT_A_DATA_FILE);
	while (err == VE_OK && (err = fields.Step(&hasRow)) == VE_OK && hasRow)
		outCatalog.fFields.push_back({ sLONG(fields.GetLong8(0)), sLONG(fields.GetLong8(1)), fields.GetUUID(2), sLONG(fields.GetLong8(3)) });
	return err;
}

// The data file's SQL tables with their column counts, from the schema SQLite read when the
// file was attached (pragma_table_info joined over the tables prepared a pragma for each one,
// most of the open's cost on a few hundred), and its indexes with their keys.
struct DataSchema {
	std::unordered_map<sLONG, sLONG8> fTables; // by table number
	std::set<sLONG> fIndexes;
	// The key columns of each index with their collations, as IndexKey writes them.
	std::map<sLONG, std::string> fIndexKeys;
};

// The tables are the engine's "t" and a number; other names take no part (-1).
sLONG SQLTableNumber(const std::string& inName)
{
	sLONG number = inName.size() > 1 && inName.size() < 8 && inName[0] == 't' && inName[1] != '0' ? 0 : -1;
	for (size_t i = 1; i < inName.size() && number >= 0; ++i)
		number = inName[i] >= '0' && inName[i] <= '9' ? number * 10 + (inName[i] - '0') : -1;
	return number;
}

VError ReadDataSchema(DBQzConnection* inConnection, DataSchema& outSchema)
{
	bool hasRow = false;
	// A statement left open would lock the tables the sync drops: each one is done with here.
	DBQzStatement schema;
	// The schema's own pragma: pragma_table_list lists every schema's tables, main's too.
	VError err = inConnection->Prepare("PRAGMA data.table_list", schema);
	while (err == VE_OK && (err = schema.Step(&hasRow)) == VE_OK && hasRow) {
		sLONG number = SQLTableNumber(schema.GetUTF8(1));
		if (number > 0 && schema.GetUTF8(2) == "table")
			outSchema.fTables[number] = schema.GetLong8(3);
	}
	if (err == VE_OK)
		err = inConnection->Prepare("SELECT name FROM data.sqlite_schema WHERE type = 'index' AND name GLOB 'i[0-9]*'", schema);
	while (err == VE_OK && (err = schema.Step(&hasRow)) == VE_OK && hasRow)
		outSchema.fIndexes.insert(sLONG(std::atol(schema.GetUTF8(0).c_str() + 1)));
	if (err == VE_OK)
		err = inConnection->Prepare("SELECT m.name, x.name, x.coll FROM data.sqlite_schema AS m JOIN pragma_index_xinfo(m.name, 'data') AS x"
									" WHERE m.type = 'index' AND m.name GLOB 'i[0-9]*' AND x.key = 1 ORDER BY m.name, x.seqno",
			schema);
	while (err == VE_OK && (err = schema.Step(&hasRow)) == VE_OK && hasRow) {
		std::string& key = outSchema.fIndexKeys[sLONG(std::atol(schema.GetUTF8(0).c_str() + 1))];
		key += (key.empty() ? "" : ", ") + schema.GetUTF8(1) + " COLLATE " + schema.GetUTF8(2);
	}
	// Keyword indexes' tables, with their column and collation as IndexKey writes them.
	if (err == VE_OK)
		err = inConnection->Prepare("SELECT name, sql FROM data.sqlite_schema WHERE type = 'table' AND name GLOB 'k[1-9]*'", schema);
	while (err == VE_OK && (err = schema.Step(&hasRow)) == VE_OK && hasRow) {
		if (sLONG number = DBQzSQL::KeywordTableNumber(schema.GetUTF8(0))) {
			outSchema.fIndexes.insert(number);
			outSchema.fIndexKeys[number] = DBQzSQL::KeywordTableKey(schema.GetUTF8(1));
		}
	}
	schema.Reset();
	return err;
}

} // namespace

VError CDBQzDatabase::SyncDataFile(bool inApply, bool* outChanges, bool* outStaleIndexes)
{
	*outChanges = false;
	if (outStaleIndexes)
		*outStaleIndexes = false;
	DataCatalog catalog;
	VError err = ReadDataCatalog(fConnection.Get(), catalog);
	if (err != VE_OK)
		return err;
	const std::set<VUUID>& deleted = catalog.fDeleted;
	const sLONG8 pending = catalog.fPending;
	const std::vector<DataTable>& dataTables = catalog.fTables;
	const std::vector<DataField>& dataFields = catalog.fFields;
	// "t12", "f3": written here, a formatted string a column cost more than the look-up.
	auto name = [](char inLetter, sLONG inNumber, char(&outName)[16]) {
		char digits[12];
		int n = 0;
		for (uLONG v = uLONG(inNumber); n == 0 || v > 0; v /= 10)
			digits[n++] = char('0' + v % 10);
		outName[0] = inLetter;
		for (int i = 0; i < n; ++i)
			outName[i + 1] = digits[n - 1 - i];
		outName[n + 1] = 0;
	};
	char table[16] = "";
	char column[16] = "";
	sLONG lastTableNumber = 0;
	auto hasColumn = [&](sLONG inTable, sLONG inField) {
		if (inTable != lastTableNumber) {
			name('t', inTable, table);
			lastTableNumber = inTable;
		}
		if (inField)
			name('f', inField, column);
		return fConnection->HasColumn("data", table, inField ? column : "rec");
	};
	DataSchema sql;
	if ((err = ReadDataSchema(fConnection.Get(), sql)) != VE_OK)
		return err;
	std::unordered_map<sLONG, sLONG8>& sqlTables = sql.fTables;
	const std::set<sLONG>& sqlIndexes = sql.fIndexes;
	std::map<sLONG, std::string>& sqlIndexKeys = sql.fIndexKeys;

	// Objects of the data file the structure does not have: deleted while the data file
	// was closed, or new objects of an edit that did not reach the structure (always
	// empty: nothing is stored in them before the structure has them). Anything else
	// means the files do not belong together.
	auto isEmpty = [&](sLONG inTable, sLONG inField, bool* outEmpty) {
		std::string sql = "SELECT count(*) FROM (SELECT 1 FROM data." + DBQzSQL::TableName(inTable);
		if (inField)
			sql += " WHERE " + DBQzSQL::ColumnName(inField) + " IS NOT NULL";
		sLONG8 count = 0;
		VError result = QueryNumber(fConnection.Get(), sql + " LIMIT 1)", &count);
		*outEmpty = count == 0;
		return result;
	};
	// Each data table's place in dataTables, and whether it is kept (not dropped below).
	std::unordered_map<sLONG, size_t> dataTableAt;
	dataTableAt.reserve(dataTables.size());
	std::vector<bool> kept(dataTables.size(), true);
	for (size_t i = 0; i < dataTables.size(); ++i) {
		const DataTable& t = dataTables[i];
		dataTableAt[t.number] = i;
		CDBQzTable* table = TableInSlot(t.number);
		bool known = table && table->fUUID == t.uuid;
		if (!sqlTables.count(t.number))
			return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;
		if (known)
			continue;
		bool empty = false;
		if (!deleted.count(t.uuid) && pending && (err = isEmpty(t.number, 0, &empty)) != VE_OK)
			return err;
		if (!deleted.count(t.uuid) && !(pending && empty))
			return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;
		kept[i] = false;
	}
	std::set<sLONG> droppedTables;
	for (size_t i = 0; i < dataTables.size(); ++i)
		if (!kept[i])
			droppedTables.insert(dataTables[i].number);
	struct FieldChange {
		sLONG table;
		sLONG number;
		bool drop;
		sLONG kind;
	};
	std::vector<FieldChange> fieldChanges;
	// Each table's columns: "rec" and one for each field of the data file's catalog.
	std::vector<sLONG8> expectedColumns(dataTables.size(), 1);
	// The structure's fields the data file has (same table, number and UUID), by table slot.
	std::vector<std::vector<bool>> present(fTables.size());
	for (auto& f : dataFields) {
		auto at = dataTableAt.find(f.table);
		if (at == dataTableAt.end())
			return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;
		++expectedColumns[at->second];
		if (!kept[at->second])
			continue;
		CDBQzTable* table = TableInSlot(f.table);
		CDBQzField* field = table && f.number >= 1 && f.number <= sLONG(table->fFields.size()) ? table->fFields[size_t(f.number - 1)].Get() : nullptr;
		if (field && field->fUUID == f.uuid) {
			std::vector<bool>& marks = present[size_t(f.table - 1)];
			marks.resize(table->fFields.size(), false);
			marks[size_t(f.number - 1)] = true;
			if (field->fDefinition.fKind != f.kind)
				fieldChanges.push_back({ f.table, f.number, false, field->fDefinition.fKind });
			continue;
		}
		bool empty = false;
		if (!deleted.count(f.uuid) && pending && hasColumn(f.table, f.number) && (err = isEmpty(f.table, f.number, &empty)) != VE_OK)
			return err;
		if (!deleted.count(f.uuid) && !(pending && empty))
			return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;
		fieldChanges.push_back({ f.table, f.number, true, 0 });
	}
	// A column dropped or added behind the engine's back: as many columns as expected, and
	// each expected one there.
	for (size_t i = 0; i < dataTables.size(); ++i)
		if (sqlTables[dataTables[i].number] != expectedColumns[i] || !hasColumn(dataTables[i].number, 0))
			return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;
	for (auto& f : dataFields)
		if (!hasColumn(f.table, f.number))
			return VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE;

	// What the structure has and the data file lacks.
	std::vector<CDBQzTable*> newTables;
	std::vector<CDBQzField*> newFields;
	for (auto& table : fTables) {
		if (!table || table->fSpecialKind == DBT_OWN_RECORDS)
			continue;
		auto at = dataTableAt.find(table->fNumber);
		if (at == dataTableAt.end() || !kept[at->second]) {
			newTables.push_back(table.Get());
			continue;
		}
		const std::vector<bool>& marks = present[size_t(table->fNumber - 1)];
		for (size_t k = 0; k < table->fFields.size(); ++k) {
			CDBQzField* field = table->fFields[k].Get();
			if (field && (k >= marks.size() || !marks[k]))
				newFields.push_back(field);
		}
	}
	std::vector<sLONG> droppedIndexes;
	for (sLONG number : sqlIndexes)
		if (!std::any_of(fIndexes.begin(), fIndexes.end(), [&](auto& i) { return i->fNumber == number; }))
			droppedIndexes.push_back(number);
	// An index being built is settled apart (SettleBuildingIndexes).
	bool missingIndex = std::any_of(fIndexes.begin(), fIndexes.end(), [&](auto& i) { return !IsOwnRecordsIndex(i.Get()) && !i->fBuilding && !sqlIndexes.count(i->fNumber); });
	std::vector<CDBQzIndex*> staleIndexes;
	for (auto& index : fIndexes)
		if (!IsOwnRecordsIndex(index.Get()) && !index->fBuilding && sqlIndexes.count(index->fNumber) && sqlIndexKeys[index->fNumber] != IndexKey(index.Get(), true))
			staleIndexes.push_back(index.Get());
	if (outStaleIndexes)
		*outStaleIndexes = !staleIndexes.empty();
	*outChanges = pending || !droppedTables.empty() || !fieldChanges.empty() || !newTables.empty() || !newFields.empty() || !droppedIndexes.empty() || missingIndex;
	if (!inApply || (!*outChanges && staleIndexes.empty()))
		return VE_OK;

	if ((err = fConnection->BeginWrite()) != VE_OK)
		return err;
	for (sLONG number : droppedIndexes)
		if (err == VE_OK)
			err = DropDataIndex(number);
	for (sLONG number : droppedTables)
		if (err == VE_OK)
			err = DropDataTable(number);
	for (auto& change : fieldChanges) {
		if (err != VE_OK)
			break;
		if (change.drop)
			err = DBQzSQL::DropColumn(fConnection.Get(), change.table, change.number);
		else
			err = DBQzSQL::ConvertColumn(fConnection.Get(), change.table, change.number, change.kind);
	}
	for (CDBQzTable* table : newTables)
		if (err == VE_OK)
			err = CreateDataTable(table);
	for (CDBQzField* field : newFields)
		if (err == VE_OK)
			err = DBQzSQL::AddColumn(fConnection.Get(), field);
	for (CDBQzIndex* index : staleIndexes)
		if (err == VE_OK)
			err = RebuildSQLIndex(index);
	// Indexes the data file lacks (made while it was closed, or dropped with a column).
	for (auto& index : fIndexes)
		if (err == VE_OK && !IsOwnRecordsIndex(index.Get()) && !index->fBuilding)
			err = CreateSQLIndex(index.Get());
	if (err == VE_OK)
		err = fConnection->Execute("DELETE FROM data.qz_info WHERE key = 'pending_edit'");
	if (err == VE_OK)
		err = fConnection->Commit();
	else
		fConnection->Rollback();
	return err;
}

// --- SQL tables and indexes of the data file

VError CDBQzDatabase::DropDataTable(sLONG inNumber)
{
	VError err = fConnection->Execute("DROP TABLE IF EXISTS data." + DBQzSQL::TableName(inNumber));
	if (err == VE_OK)
		err = DBQzSQL::DeleteDataTableRows(fConnection.Get(), inNumber);
	return err;
}

VError CDBQzDatabase::DropDataIndex(sLONG inNumber)
{
	VError err = fConnection->Execute("DROP INDEX IF EXISTS data." + DBQzSQL::IndexName(inNumber));
	if (err == VE_OK)
		err = DBQzSQL::DropKeywordTable(fConnection.Get(), inNumber);
	return err;
}

VError CDBQzDatabase::CreateDataTable(CDBQzTable* inTable)
{
	if (!fHasData)
		return VE_OK;
	std::string sql = "CREATE TABLE data." + DBQzSQL::TableName(inTable->fNumber) + "(rec INTEGER PRIMARY KEY";
	for (auto& field : inTable->fFields) {
		if (field)
			sql += ", " + DBQzSQL::ColumnName(field->fNumber) + " " + GetSQLTypeOfFieldKind(field->fDefinition.fKind);
	}
	sql += ")";
	VError err = fConnection->Execute(sql);
	DBQzStatement insert;
	if (err == VE_OK)
		err = fConnection->Prepare("INSERT INTO data.qz_tables(number, uuid) VALUES(?1, ?2)", insert);
	if (err == VE_OK) {
		insert.BindLong8(1, inTable->fNumber);
		insert.BindUUID(2, inTable->fUUID);
		err = insert.Run();
	}
	for (auto& field : inTable->fFields) {
		if (err == VE_OK && field)
			err = DBQzSQL::RecordDataField(fConnection.Get(), field.Get());
	}
	return err;
}

namespace {

// SQLite sorts an index's keys in runs of the catalog's page cache size, each run one step
// of the statement that hears neither its progress handler nor an interrupt: with a cache of
// hundreds of megabytes, millions of keys sort in one step of minutes. For the statement's
// length the runs are kept short, so that its progress moves on (and a Stop is heard) between
// two of them; the cache is given back its size afterwards.
class StShortSortRuns {
public:
	explicit StShortSortRuns(DBQzConnection* inConnection)
		: fConnection(inConnection)
	{
		DBQzStatement statement;
		bool row = false;
		if (fConnection->Prepare("PRAGMA main.cache_size", statement) != VE_OK || statement.Step(&row) != VE_OK || !row)
			return;
		fSaved = statement.GetLong8(0);
		fChanged = fConnection->Execute("PRAGMA main.cache_size=-" + std::to_string(kSortRunKiB)) == VE_OK;
	}
	~StShortSortRuns()
	{
		if (fChanged)
			(void)fConnection->Execute("PRAGMA main.cache_size=" + std::to_string(fSaved));
	}
	StShortSortRuns(const StShortSortRuns&) = delete;
	StShortSortRuns& operator=(const StShortSortRuns&) = delete;

	// SQLite's smallest run (250 pages): some thirty thousand short keys.
	static constexpr int kSortRunKiB = 1000;

private:
	DBQzConnection* fConnection;
	sLONG8 fSaved = 0;
	bool fChanged = false;
};

} // namespace

VError CDBQzDatabase::CreateSQLIndex(CDBQzIndex* inIndex, bool inMayStop)
{
	bool own = IsOwnRecordsIndex(inIndex);
	if (!fHasData && !own)
		return VE_OK;
	// Over many records this is the longest thing the engine does.
	StEngineProgress progress(inIndex->fName, fConnection->GetHandle(), inMayStop);
	StShortSortRuns shortRuns(fConnection.Get());
	if (inIndex->fKeyword)
		return DBQzSQL::CreateKeywordTable(fConnection.Get(), inIndex->fNumber, inIndex->fTableNumber, inIndex->fFieldNumbers.front(), fCollationName);
	return fConnection->Execute(std::string(inIndex->fUnique ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " IF NOT EXISTS " + (own ? "main." : "data.") + DBQzSQL::IndexName(inIndex->fNumber) + " ON " + DBQzSQL::TableName(inIndex->fTableNumber) + "(" + IndexKey(inIndex, false) + ")");
}

std::string CDBQzDatabase::IndexKey(CDBQzIndex* inIndex, bool inWithBinary) const
{
	if (inIndex->fKeyword)
		return DBQzSQL::ColumnName(inIndex->fFieldNumbers.front()) + " WORDS " + fCollationName;
	CDBQzTable* table = fTables[size_t(inIndex->fTableNumber - 1)].Get();
	std::string key;
	for (sWORD number : inIndex->fFieldNumbers) {
		if (!key.empty())
			key += ", ";
		key += DBQzSQL::ColumnName(number);
		sLONG kind = table->fFields[size_t(number - 1)]->fDefinition.fKind;
		if (kind == DBK_STRING || kind == DBK_TEXT)
			key += " COLLATE " + fCollationName;
		else if (inWithBinary)
			key += " COLLATE BINARY";
	}
	return key;
}

VError CDBQzDatabase::RebuildSQLIndex(CDBQzIndex* inIndex)
{
	// Texts equal under the collation but not byte for byte may share a unique index made
	// with another one: the index then stays as it is, still unique as it was made, and
	// the next open tries again.
	VError err = fConnection->Execute("SAVEPOINT qz_rebuild");
	if (err != VE_OK)
		return err;
	err = DropDataIndex(inIndex->fNumber);
	if (err == VE_OK)
		err = CreateSQLIndex(inIndex);
	if (err == VE_DBQZ_DUPLICATE_KEY)
		err = fConnection->Execute("ROLLBACK TO qz_rebuild");
	VError released = fConnection->Execute("RELEASE qz_rebuild");
	return err != VE_OK ? err : released;
}

// --- Collation and integrity

VError CDBQzDatabase::StoreCollationName()
{
	DBQzStatement statement;
	VError err = fConnection->Prepare("INSERT OR REPLACE INTO main.qz_info(key, value) VALUES('collation', ?1)", statement);
	if (err == VE_OK) {
		statement.BindUTF8(1, fCollationName);
		err = statement.Run();
	}
	if (err == VE_OK)
		fCollationStored = true;
	return err;
}

VError CDBQzDatabase::CheckIntegrity(std::string* outReport)
{
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	std::string report;
	VError err = fConnection->CheckIntegrity("main", &report);
	if (err == VE_OK && fHasData) {
		err = fConnection->CheckIntegrity("data", &report);
		if (err != VE_OK)
			report = "data: " + report;
	} else if (err != VE_OK) {
		report = "structure: " + report;
	}
	if (outReport)
		*outReport = report;
	return err;
}

// --- Contexts and catalog objects

void CDBQzDatabase::SetBusyTimeout(std::chrono::milliseconds inTimeout)
{
	DBQzCatalogLock lock;
	if (fConnection)
		fConnection->SetBusyTimeout(inTimeout);
}

void CDBQzDatabase::AddBaseContext(CDBQzBaseContext* inContext)
{
	DBQzCatalogLock lock;
	fBaseContexts.insert(inContext);
}

void CDBQzDatabase::RemoveBaseContext(CDBQzBaseContext* inContext)
{
	DBQzCatalogLock lock;
	fBaseContexts.erase(inContext);
}

CDBQzContext* CDBQzDatabase::NewContext()
{
	return new CDBQzContext(this);
}

sWORD CDBQzDatabase::CountTables() const
{
	DBQzCatalogLock lock;
	return sWORD(fTables.size());
}

CDBQzTable* CDBQzDatabase::GetTable(sLONG inNumber) const
{
	DBQzCatalogLock lock;
	return TableInSlot(inNumber);
}

CDBQzTable* CDBQzDatabase::RetainTable(sLONG inNumber) const
{
	DBQzCatalogLock lock;
	return RetainRefCountable(GetTable(inNumber));
}

void CDBQzDatabase::GetRelations(std::vector<VRefPtr<CDBQzRelation>>& outRelations) const
{
	DBQzCatalogLock lock;
	outRelations = fRelations;
}

void CDBQzDatabase::GetIndexes(std::vector<VRefPtr<CDBQzIndex>>& outIndexes) const
{
	DBQzCatalogLock lock;
	outIndexes = fIndexes;
}
