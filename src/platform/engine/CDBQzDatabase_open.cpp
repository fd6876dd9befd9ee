/*
 * Opens, creates and inspects the files of a base, and looks after their cache, checkpoints and
 * journal. One connection serves both files: the structure is its "main" schema and the data file
 * is attached as "data", with fHasData telling whether that schema is there. OpenDataFile and
 * CreateDataFile run as a chain of steps that stops at the first error, then undo what was done in
 * one place at the end. Facts such as a file's UUID and the last journal operation it holds are
 * rows of qz_info. The catalog lock guards the connection, fJournalMutex the journal's path,
 * length and last number.
 */
#include "platform/engine/CDBQzDatabase.h"

#include "platform/base/VValueBag.h"

#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"
#include "platform/engine/DBQzProgress.h"
#include "platform/engine/DBQzSQL.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <unistd.h>

using namespace ulmo;

namespace {

constexpr const char* kDataExtraPropertiesKey = "extra_properties";
constexpr const char* kDataUUIDKey = "uuid";
// The number of the last journal operation the data file holds (none: 0).
constexpr const char* kDataJournalOperationKey = "journal_operation";
// The least page cache a base runs with: below it every read of the catalog goes to the file.
constexpr uLONG8 kMinimumCacheSize = 4 * 1024 * 1024;

// The log and shared-memory files SQLite leaves beside a file an open made and gave up.
std::vector<std::string> MissingSideFiles(const std::string& inPath)
{
	// Has to be asked before the file is opened: only files absent then may be removed after a
	// failure. A log that was there already can hold committed pages the file itself lacks.
	std::vector<std::string> missing;
	for (const char* suffix : { "-wal", "-shm", "-journal" }) {
		std::error_code ec;
		if (!std::filesystem::exists(inPath + suffix, ec))
			missing.push_back(inPath + suffix);
	}
	return missing;
}

void RemoveFiles(const std::vector<std::string>& inPaths)
{
	// Each error is dropped, so a path that does not exist is no failure.
	for (auto& path : inPaths) {
		std::error_code ec;
		std::filesystem::remove(path, ec);
	}
}

// Why a file cannot be opened for writing, VE_OK when it can.
VError CheckWritableFile(const std::string& inPath)
{
	// A missing file is told apart from one whose permissions forbid writing.
	if (access(inPath.c_str(), W_OK) != 0)
		return errno == ENOENT ? VE_DBQZ_CANNOT_OPEN_FILE : VE_DBQZ_FILE_NOT_WRITABLE;
	// The file itself passed, so a refusal here is put down to its folder, where SQLite has to
	// make its log files.
	return DBQzConnection::CanWrite(inPath) ? VE_OK : VE_DBQZ_FOLDER_NOT_WRITABLE;
}

// What the opening tells the user of a data file the catalog check refused.
VError DataOpenError(VError inError)
{
	if (inError == VE_DBQZ_DATA_DOES_NOT_MATCH_STRUCTURE)
		return VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE;
	// Four different failures become one message for the user; other errors, such as a file in
	// use, pass unchanged.
	if (inError == VE_DBQZ_FILE_CORRUPTED || inError == VE_DBQZ_NOT_A_DATA_FILE || inError == VE_DBQZ_NOT_A_DATABASE || inError == VE_DBQZ_SQL_FAILURE)
		return VE_DBQZ_DATA_DAMAGED;
	return inError;
}

// Stores the data file's own UUID.
VError WriteDataUUID(DBQzConnection* inConnection, const VUUID& inUUID)
{
	DBQzStatement insert;
	VError err = inConnection->Prepare("INSERT OR REPLACE INTO data.qz_info(key, value) VALUES(?1, ?2)", insert);
	if (err == VE_OK) {
		insert.BindUTF8(1, kDataUUIDKey);
		insert.BindUUID(2, inUUID);
		err = insert.Run();
	}
	return err;
}

// The data file takes the cache the base was given (none yet: SQLite's default).
VError ApplyDataCache(DBQzConnection* inConnection, uLONG8 inCacheSize)
{
	// The minus sign makes SQLite read the number as KiB: 8 MiB gives -8192. The setting belongs
	// to the connection and is not stored in the file, so each attach needs it again.
	return inCacheSize == 0 ? VE_OK : inConnection->Execute("PRAGMA data.cache_size=-" + std::to_string(inCacheSize / 1024));
}

// Leaves outRow standing on the row found, for the caller to read column 0. A missing key is VE_OK
// with outFound false, so callers test both.
VError ReadInfoValue(DBQzConnection* inConnection, const char* inSQL, const char* inKey, DBQzStatement& outRow, bool* outFound)
{
	*outFound = false;
	VError err = inConnection->Prepare(inSQL, outRow);
	if (err != VE_OK)
		return err;
	outRow.BindUTF8(1, inKey);
	return outRow.Step(outFound);
}

} // namespace

uLONG8 CDBQzDatabase::GetEngineVersion()
{
	// The format fills the upper 32 bits and the lower ones are 0: format 3 would give
	// 12884901888. ReadFileHeader shifts a file's format the same way, so the two numbers compare
	// directly.
	return uLONG8(kFileFormat) << 32;
}

uLONG8 CDBQzDatabase::GetMinimumCacheSize()
{
	return kMinimumCacheSize;
}

// Reports, without changing anything, the indexes a later open would remove or drop. Both files
// are opened for reading only; an empty data path limits the report to the structure's own rows.
VError CDBQzDatabase::FindIndexMismatches(const std::string& inStructurePath, const std::string& inDataPath, std::vector<std::string>& outMismatches)
{
	outMismatches.clear();
	DBQzConnection* opened = nullptr;
	VError err = DBQzConnection::Open(inStructurePath, DBQzOpenMode::kRead, VE_DBQZ_NOT_A_STRUCTURE_FILE, &opened);
	VRefPtr<DBQzConnection> connection(opened, false);
	bool withData = !inDataPath.empty();
	if (err == VE_OK && withData)
		err = connection->Attach(inDataPath, "data", DBQzOpenMode::kRead, VE_DBQZ_NOT_A_DATA_FILE);
	// The SQL indexes of each file by number (keyword indexes are tables).
	auto sqlIndexes = [&](const char* inSchema, std::set<sLONG>& outNumbers) {
		DBQzStatement schema;
		bool hasRow = false;
		VError result = connection->Prepare(std::string("SELECT type, name FROM ") + inSchema + ".sqlite_schema WHERE (type = 'index' AND name GLOB 'i[0-9]*') OR (type = 'table' AND name GLOB 'k[1-9]*')", schema);
		while (result == VE_OK && (result = schema.Step(&hasRow)) == VE_OK && hasRow) {
			std::string name = schema.GetUTF8(1);
			// An SQL index's number follows the "i", and atol stops at the first character that is
			// no digit: "i12_x" gives 12.
			outNumbers.insert(schema.GetUTF8(0) == "index" ? sLONG(std::atol(name.c_str() + 1)) : DBQzSQL::KeywordTableNumber(name));
		}
		return result;
	};
	std::set<sLONG> inStructure;
	std::set<sLONG> inData;
	if (err == VE_OK)
		err = sqlIndexes("main", inStructure);
	if (err == VE_OK && withData)
		err = sqlIndexes("data", inData);
	std::set<sLONG> rows;
	DBQzStatement indexes;
	bool hasRow = false;
	// A structure whose qz_indexes has no building column is read as if each index were finished.
	if (err == VE_OK)
		err = connection->Prepare(std::string("SELECT number, name, ") + (connection->HasColumn("main", "qz_indexes", "building") ? "building" : "0") + " FROM main.qz_indexes ORDER BY number", indexes);
	while (err == VE_OK && (err = indexes.Step(&hasRow)) == VE_OK && hasRow) {
		sLONG number = sLONG(indexes.GetLong8(0));
		// Noted before the building test, so an index reported as building is not reported again
		// below as having no row.
		rows.insert(number);
		if (indexes.GetLong8(2) == 0)
			continue;
		// Built up in pieces, for example: index 7 "ByName" is marked building and not built: the
		// next open removes it.
		std::string line = "index " + std::to_string(number) + " \"" + indexes.GetUTF8(1) + "\" is marked building";
		if (!withData)
			line += ": the open with its data file removes it";
		else
			line += (inData.count(number) || inStructure.count(number) ? " and built" : " and not built") + std::string(": the next open removes it");
		outMismatches.push_back(line);
	}
	if (err != VE_OK)
		return err;
	// The other direction: numbers found in the data file that no structure row knows. Without a
	// data file the set is empty.
	for (sLONG number : inData)
		if (!rows.count(number))
			outMismatches.push_back("index " + std::to_string(number) + " of the data file has no row in the structure: the next open drops it");
	return VE_OK;
}

// Reads the few qz_info rows that identify a file, without loading its catalog. file_kind and
// format are required; a missing uuid or structure_uuid is just left out of the bag.
VError CDBQzDatabase::ReadFileHeader(const std::string& inPath, VValueBag& outHeader)
{
	outHeader.Destroy();
	DBQzConnection* opened = nullptr;
	VError err = DBQzConnection::Open(inPath, DBQzOpenMode::kRead, VE_DBQZ_NOT_A_DATABASE, &opened);
	VRefPtr<DBQzConnection> connection(opened, false);
	if (err != VE_OK)
		return err;
	const char* select = "SELECT value FROM main.qz_info WHERE key = ?1";
	DBQzStatement row;
	bool found = false;
	err = ReadInfoValue(connection.Get(), select, "file_kind", row, &found);
	// A failed read counts the same as a missing key: a database without a readable qz_info is not
	// one of the engine's.
	if (err != VE_OK || !found)
		return VE_DBQZ_NOT_A_DATABASE;
	std::string kind = row.GetUTF8(0);
	if (kind != "structure" && kind != "data")
		return VE_DBQZ_NOT_A_DATABASE;
	outHeader.SetString("file_kind", VString(kind.c_str()));
	if ((err = ReadInfoValue(connection.Get(), select, "format", row, &found)) != VE_OK)
		return err;
	if (!found)
		return VE_DBQZ_NOT_A_DATABASE;
	outHeader.SetLong8("version", sLONG8(uLONG8(row.GetLong8(0)) << 32));
	if ((err = ReadInfoValue(connection.Get(), select, "uuid", row, &found)) != VE_OK)
		return err;
	if (found)
		outHeader.SetVUUID("uuid", row.GetUUID(0));
	if (kind == "data") {
		if ((err = ReadInfoValue(connection.Get(), select, "structure_uuid", row, &found)) != VE_OK)
			return err;
		if (found)
			outHeader.SetVUUID("structure_uuid", row.GetUUID(0));
	}
	return VE_OK;
}

VError CDBQzDatabase::OpenStructure(const std::string& inPath, uLONG inFlags, bool inWritable, CDBQzDatabase** outDatabase)
{
	(void)inFlags;
	*outDatabase = nullptr;
	std::error_code ec;
	if (!std::filesystem::exists(inPath, ec))
		return VE_DBQZ_CANNOT_OPEN_FILE;
	// A writable open that cannot write says why, instead of falling back to reading: the
	// caller decides whether a read-only structure will do.
	if (inWritable) {
		VError err = CheckWritableFile(inPath);
		if (err != VE_OK)
			return err;
	}
	// The file's kind and format are checked as its catalog loads, before anything is
	// written: no connection of its own to read its header first.
	VError err = OpenCurrentFormat(inPath, !inWritable, outDatabase);
	// The caller asked for a structure, so the general errors are made specific. A file in use is
	// renamed only for a writable open; a reading one gets VE_DBQZ_FILE_IN_USE as it is.
	if (err == VE_DBQZ_NOT_A_DATABASE)
		err = VE_DBQZ_NOT_A_STRUCTURE_FILE;
	if (inWritable && err == VE_DBQZ_FILE_IN_USE)
		err = VE_DBQZ_STRUCTURE_IN_USE;
	return err;
}

// Locks the file, attaches it, checks its catalog, brings its tables in line with the structure
// and makes sure of its UUID. fDataUUID is set only once all of it has worked; on failure the base
// is again without a data file.
VError CDBQzDatabase::OpenDataFile(const std::string& inPath, uLONG inFlags, bool inWritable)
{
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	// A base takes one data file at a time.
	if (fHasData || inPath.empty())
		return VE_DBQZ_INVALID_ARGUMENT;
	std::error_code ec;
	if (!std::filesystem::exists(inPath, ec))
		return VE_DBQZ_CANNOT_OPEN_FILE;
	// One connection reaches both files: a data file is written only through a writable base.
	if (inWritable) {
		VError err = fReadOnly ? VE_DBQZ_FILE_NOT_WRITABLE : CheckWritableFile(inPath);
		if (err != VE_OK)
			return err;
	}
	bool readOnly = !inWritable;
	DBQzOpenMode mode = readOnly ? DBQzOpenMode::kRead : DBQzOpenMode::kWrite;
	// Listed before the attach, since SQLite may make these files from then on.
	std::vector<std::string> sideFiles = MissingSideFiles(inPath);
	VError err = fDataLock.Acquire(inPath, readOnly);
	bool attached = false;
	if (err == VE_OK) {
		err = fConnection->Attach(inPath, "data", mode, VE_DBQZ_NOT_A_DATA_FILE);
		attached = (err == VE_OK);
	}
	// Kept so that a failed open can give the base its writing back.
	bool wasReadOnly = fReadOnly;
	if (attached) {
		fHasData = true;
		fDataPath = inPath;
		// Read-only holds for the whole base: a data file opened for reading makes a writable
		// structure read-only too.
		fReadOnly = wasReadOnly || readOnly;
		err = CheckDataCatalog((inFlags & kOpenDataAllowNextFormat) != 0);
	}
	bool changes = false;
	bool staleIndexes = false;
	if (err == VE_OK)
		err = SyncDataFile(false, &changes, &staleIndexes);
	if (err == VE_OK && !readOnly)
		err = fConnection->UseWriteAheadLog("data");
	if (err == VE_OK && (changes || staleIndexes)) {
		StEngineProgress progress(VString(std::string_view(inPath)), fConnection->GetHandle());
		// A read-only open cannot bring tables up to date, so needed changes refuse the file,
		// while stale indexes alone are let be.
		err = readOnly ? (changes ? VE_DBQZ_READ_ONLY : VE_OK) : SyncDataFile(true, &changes);
	}
	if (err == VE_OK)
		err = SettleBuildingIndexes();
	DBQzStatement row;
	bool found = false;
	if (err == VE_OK)
		err = ReadInfoValue(fConnection.Get(), "SELECT value FROM data.qz_info WHERE key = ?1", kDataUUIDKey, row, &found);
	VUUID dataUUID = found ? row.GetUUID(0) : VUUID();
	// Ends the read before the UUID is written or the file detached: SQLite will not detach a
	// database a statement is still reading.
	row.Reset();
	// Files made before data files had their own UUID take one at their first writable open.
	if (err == VE_OK && dataUUID.IsNullUUID() && !readOnly) {
		dataUUID = VUUID::Generate();
		err = WriteDataUUID(fConnection.Get(), dataUUID);
	}
	if (err == VE_OK)
		err = ApplyDataCache(fConnection.Get(), fCacheSize);
	if (err != VE_OK) {
		// The file is detached before its lock is released, so the lock is held as long as the
		// connection has the file.
		if (attached)
			(void)fConnection->Execute("DETACH DATABASE data");
		fHasData = false;
		fDataPath.clear();
		fReadOnly = wasReadOnly;
		fDataLock.Release();
		RemoveFiles(sideFiles);
		return DataOpenError(err);
	}
	fDataUUID = dataUUID;
	return VE_OK;
}

// Makes the file on a connection of its own, attaches it, writes its catalog and UUID in one
// transaction, then adds the structure's tables and, if a path is given, a journal. An existing
// file is refused, never overwritten.
VError CDBQzDatabase::CreateDataFile(const std::string& inPath, uLONG inFlags, const std::string& inJournalPath)
{
	(void)inFlags;
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (fHasData || inPath.empty())
		return VE_DBQZ_INVALID_ARGUMENT;
	std::error_code ec;
	if (std::filesystem::exists(inPath, ec))
		return VE_DBQZ_FILE_ALREADY_EXISTS;
	std::vector<std::string> sideFiles = MissingSideFiles(inPath);
	// The base's connection was not opened to make files: SQLite refuses to attach a new one
	// on it. The file is made apart, holding a placeholder until its catalog replaces it.
	{
		DBQzConnection* made = nullptr;
		err = DBQzConnection::Open(inPath, DBQzOpenMode::kCreate, VE_DBQZ_NOT_A_DATA_FILE, &made);
		VRefPtr<DBQzConnection> maker(made, false);
		if (err == VE_OK)
			err = maker->Execute("CREATE TABLE main.qz_placeholder(x)");
		if (err != VE_OK) {
			// Lets the connection go before its file is removed.
			maker = nullptr;
			// This error means the file appeared after the check above and is someone else's, so
			// it must stay.
			if (err != VE_DBQZ_FILE_ALREADY_EXISTS)
				RemoveFiles({ inPath });
			RemoveFiles(sideFiles);
			return err;
		}
	}
	err = fConnection->Attach(inPath, "data", DBQzOpenMode::kWrite, VE_DBQZ_NOT_A_DATA_FILE);
	bool attached = (err == VE_OK);
	if (attached) {
		fHasData = true;
		fDataPath = inPath;
		err = fDataLock.Acquire(inPath, false);
	}
	// One UUID goes into both the data file and its journal; AttachJournal later compares them to
	// tell whether they belong together.
	VUUID dataUUID = VUUID::Generate();
	// Before BeginWrite, because SQLite cannot switch to write-ahead logging inside a transaction.
	if (err == VE_OK)
		err = fConnection->UseWriteAheadLog("data");
	if (err == VE_OK)
		err = fConnection->BeginWrite();
	// Placeholder, catalog and UUID change in one transaction, so the file never holds a catalog
	// without its UUID.
	if (err == VE_OK)
		err = fConnection->Execute("DROP TABLE data.qz_placeholder");
	if (err == VE_OK)
		err = CreateDataCatalog();
	if (err == VE_OK)
		err = WriteDataUUID(fConnection.Get(), dataUUID);
	if (err == VE_OK)
		err = fConnection->Commit();
	else if (attached)
		fConnection->Rollback();
	// The tables of the structure as it stands.
	bool changes = false;
	if (err == VE_OK)
		err = SyncDataFile(true, &changes);
	if (err == VE_OK)
		err = SettleBuildingIndexes();
	if (err == VE_OK && !inJournalPath.empty())
		err = DBQzJournal::Create(inJournalPath, dataUUID);
	if (err == VE_OK)
		err = ApplyDataCache(fConnection.Get(), fCacheSize);
	if (err != VE_OK) {
		if (attached)
			(void)fConnection->Execute("DETACH DATABASE data");
		fHasData = false;
		fDataPath.clear();
		fDataLock.Release();
		// Unlike a failed open, a failed creation removes the data file too: it did not exist
		// before this call.
		RemoveFiles({ inPath });
		RemoveFiles(sideFiles);
		if (!inJournalPath.empty())
			RemoveFiles({ inJournalPath });
		return err;
	}
	fDataUUID = dataUUID;
	// Left until nothing can fail any more, so a creation that is undone never turns the journal
	// on.
	if (!inJournalPath.empty())
		NoteJournalAttached(inJournalPath);
	return VE_OK;
}

void CDBQzDatabase::NoteJournalAttached(const std::string& inPath)
{
	DBQzJournal::State state;
	// A journal begun at a backup holds none of the operations before it: its numbers go on
	// from the last one the data file holds.
	uLONG8 held = 0;
	// Read before fJournalMutex is taken: the read needs the catalog lock, which CreateDataFile
	// already holds on its way here. The order is catalog lock first, journal mutex second; the
	// reverse could deadlock.
	if (ReadHeldJournalOperation(&held) != VE_OK)
		held = 0;
	std::lock_guard<std::mutex> guard(fJournalMutex);
	fJournalPath = inPath;
	bool read = DBQzJournal::ReadState(inPath, state) == VE_OK;
	// With a new journal at 0 and a data file holding operation 57, the next one is number 58.
	fJournalLast = std::max(state.fLastOperation, held);
	fJournalLength = state.fLength;
	// A journal whose state cannot be read stays off, and appends then do nothing.
	fJournalOn.store(read, std::memory_order_relaxed);
}

void CDBQzDatabase::StopJournal()
{
	std::lock_guard<std::mutex> guard(fJournalMutex);
	fJournalOn.store(false, std::memory_order_relaxed);
	fJournalPath.clear();
}

const char* CDBQzDatabase::GetJournalOperationKey()
{
	return kDataJournalOperationKey;
}

// Writes the operations with consecutive numbers and gives back the last. With the journal off, or
// nothing to write, it returns VE_OK with outLast 0, so 0 means nothing was logged.
VError CDBQzDatabase::AppendJournalOperations(const std::vector<std::pair<uLONG, std::vector<uBYTE>>>& inOperations, uLONG8* outLast)
{
	*outLast = 0;
	std::lock_guard<std::mutex> guard(fJournalMutex);
	if (!fJournalOn.load(std::memory_order_relaxed) || inOperations.empty())
		return VE_OK;
	uLONG8 length = 0;
	// With fJournalLast at 57, three operations become 58 to 60 and outLast is 60.
	VError err = DBQzJournal::AppendOperations(fJournalPath, fJournalLength, fJournalLast + 1, inOperations, &length);
	if (err != VE_OK)
		return err;
	// Length and number move on only after a successful append; after a failure the next one
	// starts from the same place.
	fJournalLength = length;
	fJournalLast += inOperations.size();
	*outLast = fJournalLast;
	return VE_OK;
}

VValueBag* CDBQzDatabase::RetainDataExtraProperties() const
{
	DBQzCatalogLock lock;
	if (!fConnection || !fHasData)
		return nullptr;
	DBQzStatement row;
	bool found = false;
	VError err = ReadInfoValue(fConnection.Get(), "SELECT value FROM data.qz_info WHERE key = ?1", kDataExtraPropertiesKey, row, &found);
	// Null stands for all of these alike: no data file, a failed read, no row and a NULL value.
	if (err != VE_OK || !found || row.IsNull(0))
		return nullptr;
	std::vector<uBYTE> data;
	row.GetBlob(0, data);
	return DecodePropertyBag(data);
}

VError CDBQzDatabase::SetDataExtraProperties(const VValueBag* inBag)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err == VE_OK && !fHasData)
		err = VE_DBQZ_NO_DATA_FILE;
	std::vector<uBYTE> data;
	// Encoded before the write step begins, so a bag that cannot be encoded leaves no step to
	// undo.
	if (err == VE_OK)
		err = EncodePropertyBag(inBag, data);
	bool nested = false;
	if (err == VE_OK)
		err = fConnection->BeginWriteStep("data_properties", nested);
	if (err != VE_OK)
		return err;
	DBQzStatement statement;
	// A bag that encodes to nothing deletes the row, and RetainDataExtraProperties then returns
	// null.
	err = fConnection->Prepare(data.empty() ? "DELETE FROM data.qz_info WHERE key = ?1" : "INSERT OR REPLACE INTO data.qz_info(key, value) VALUES(?1, ?2)", statement);
	if (err == VE_OK) {
		statement.BindUTF8(1, kDataExtraPropertiesKey);
		if (!data.empty())
			statement.BindBlob(2, data.data(), data.size());
		err = statement.Run();
	}
	// Every path after BeginWriteStep must come through here, with the same name and nested flag;
	// err tells it how the step went.
	return fConnection->EndWriteStep("data_properties", nested, err);
}

VError CDBQzDatabase::SetCacheSize(uLONG8 inWanted, bool inKeepInMemory, uLONG8* outObtained)
{
	*outObtained = 0;
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	// Small wishes are raised: asking for 1 MiB obtains 4 MiB.
	uLONG8 size = std::max(inWanted, kMinimumCacheSize);
	// SQLite takes a negative size in KiB; pages spill to the file only when not kept.
	std::string kib = std::to_string(size / 1024);
	VError err = fConnection->Execute("PRAGMA main.cache_size=-" + kib);
	if (err == VE_OK && fHasData)
		err = fConnection->Execute("PRAGMA data.cache_size=-" + kib);
	if (err == VE_OK)
		err = fConnection->Execute(inKeepInMemory ? "PRAGMA cache_spill=OFF" : "PRAGMA cache_spill=ON");
	if (err != VE_OK)
		return err;
	fCacheSize = size;
	*outObtained = size;
	return VE_OK;
}

VError CDBQzDatabase::SetFlushThreshold(uLONG8 inBytes)
{
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	// In pages of the default size; at least one.
	uLONG8 pages = std::clamp<uLONG8>(inBytes / 4096, 1, 0x7FFFFFFF);
	fConnection->SetCheckpointPages(int(pages));
	return VE_OK;
}

VError CDBQzDatabase::Flush()
{
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	if (fReadOnly)
		return VE_OK;
	// A passive checkpoint waits for no reader or writer, so part of the log may stay for a later
	// one.
	return fConnection->Execute("PRAGMA wal_checkpoint(PASSIVE)");
}

// Takes up a journal only if it bears the data file's UUID and has nothing the file lacks.
VError CDBQzDatabase::AttachJournal(const std::string& inJournalPath, const VUUID& inDataUUID)
{
	DBQzJournal::State state;
	VError err = DBQzJournal::ReadState(inJournalPath, state);
	if (err != VE_OK)
		return err;
	if (state.fDataUUID != inDataUUID)
		return VE_DBQZ_JOURNAL_OF_ANOTHER_DATA;
	uLONG8 held = 0;
	if ((err = ReadHeldJournalOperation(&held)) != VE_OK)
		return err;
	// A journal at 60 with a data file at 57 has three operations to integrate first; at 57 or
	// below it attaches.
	if (state.fLastOperation > held)
		return VE_DBQZ_JOURNAL_TO_INTEGRATE;
	NoteJournalAttached(inJournalPath);
	return VE_OK;
}

void CDBQzDatabase::LoadDataUUID()
{
	if (!fHasData || !fConnection)
		return;
	DBQzCatalogLock lock;
	DBQzStatement row;
	bool found = false;
	VError err = ReadInfoValue(fConnection.Get(), "SELECT value FROM data.qz_info WHERE key = ?1", kDataUUIDKey, row, &found);
	VUUID dataUUID = err == VE_OK && found ? row.GetUUID(0) : VUUID();
	row.Reset();
	// A read-only base cannot store a new UUID, so fDataUUID stays null there.
	if (err == VE_OK && dataUUID.IsNullUUID() && !fReadOnly) {
		dataUUID = VUUID::Generate();
		// If it cannot be stored it is forgotten, so the base never goes by a UUID its file does
		// not hold.
		if (WriteDataUUID(fConnection.Get(), dataUUID) != VE_OK)
			dataUUID = VUUID();
	}
	fDataUUID = dataUUID;
}

// Gives 0 with VE_OK when there is no data file or no row yet; only a failed read is an error.
VError CDBQzDatabase::ReadHeldJournalOperation(uLONG8* outNumber) const
{
	*outNumber = 0;
	DBQzCatalogLock lock;
	DBQzStatement row;
	bool found = false;
	VError err = VE_OK;
	if (fConnection && fHasData)
		err = ReadInfoValue(fConnection.Get(), "SELECT value FROM data.qz_info WHERE key = ?1", kDataJournalOperationKey, row, &found);
	if (err == VE_OK && found)
		*outNumber = uLONG8(row.GetLong8(0));
	return err;
}
