#pragma once

// An open database of the engine: a structure file and (optionally) a data file, both
// SQLite databases. The structure holds the catalog: tables, fields, indexes and
// relations, each with a number, a UUID, a name, a kind, properties and stamps. The data
// file holds one SQL table per table ("t<number>", one column "f<number>" per field)
// and its own copy of the catalog's UUIDs, checked against the structure when it opens.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzIndex.h"
#include "platform/engine/CDBQzRelation.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzFileLock.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/DBQzTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ulmo {
class VIntlMgr;
class VValueBag;
} // namespace ulmo

class CDBQzBaseContext;
class CDBQzContext;
class CDBQzSelection;
class DBQzConnection;
class DBQzNetworkManager;
class DBQzStatement;
class DBQzTriggerManager;

class CDBQzDatabase : public ulmo::IRefCountable {
public:
	ulmo::VUUID GetUUID() const { return fUUID; }
	bool HasDataFile() const { return fHasData; }
	// A client's copy of a server's catalog (CDBQzManager::OpenRemoteDatabase): its records are
	// the server's, each operation one engine request in the twin of the base context there.
	bool IsRemote() const { return fRemoteNetwork != nullptr; }
	DBQzNetworkManager* GetRemoteNetwork() const { return fRemoteNetwork; }
	// False once closed.
	bool IsOpen() const { return bool(fConnection); }
	// Opened read-only (asked for, or the files or their folder cannot be written): every
	// edit answers VE_DBQZ_READ_ONLY.
	bool IsReadOnly() const { return fReadOnly; }
	const std::string& GetStructurePath() const { return fStructurePath; }
	const std::string& GetDataPath() const { return fDataPath; }
	// The SQL collation of its text indexes, named after the dialect whose collator
	// compares their keys (fixed when the structure is made).
	const std::string& GetCollationName() const { return fCollationName; }

	// A new context for a caller, retained.
	CDBQzContext* NewContext();

	// Table slots, deleted tables included.
	ulmo::sWORD CountTables() const;
	// Table of a slot (borrowed); null for an empty slot or a number out of range.
	CDBQzTable* GetTable(ulmo::sLONG inNumber) const;
	CDBQzTable* RetainTable(ulmo::sLONG inNumber) const;

	// Adds a table in the given slot (0: a new slot after the last one), with the given UUID
	// (null: a new one).
	CDBQzTable* CreateTable(CDBQzContext* inContext, const ulmo::VString& inName, ulmo::sWORD inNumber, ulmo::VError* outError, const ulmo::VUUID* inUUID = nullptr);
	// Drops the table's SQL table, its indexes and its relations; the slot becomes empty.
	[[nodiscard]] ulmo::VError DeleteTable(CDBQzContext* inContext, CDBQzTable* inTable);

	// Many-to-one relation from a field to a field of another (or the same) table.
	CDBQzRelation* CreateRelation(CDBQzContext* inContext, CDBQzField* inStart, CDBQzField* inEnd, const ulmo::VString& inName, bool inOneAutomatic, bool inManyAutomatic, ulmo::VError* outError, const ulmo::VUUID* inUUID = nullptr);
	[[nodiscard]] ulmo::VError DeleteRelation(CDBQzContext* inContext, CDBQzRelation* inRelation);
	void GetRelations(std::vector<ulmo::VRefPtr<CDBQzRelation>>& outRelations) const;

	CDBQzIndex* CreateIndex(CDBQzContext* inContext, CDBQzTable* inTable, const std::vector<ulmo::sWORD>& inFieldNumbers, bool inUnique, const ulmo::VString& inName, ulmo::VError* outError, const ulmo::VUUID* inUUID = nullptr, bool inKeyword = false);
	[[nodiscard]] ulmo::VError DeleteIndex(CDBQzContext* inContext, CDBQzIndex* inIndex);
	void GetIndexes(std::vector<ulmo::VRefPtr<CDBQzIndex>>& outIndexes) const;

	// A table of the database's own records, kept in the structure file (DBT_OWN_RECORDS):
	// its fields are numbered from 1 in the given order and cannot be changed afterwards.
	// Its records are reached by a context of the database opened without a data file.
	CDBQzTable* CreateOwnRecordsTable(CDBQzContext* inContext, const ulmo::VString& inName, const std::vector<std::pair<ulmo::VString, DBQzFieldDefinition>>& inFields, ulmo::VError* outError);
	// The records of such a table, counted without a context (so without a connection of its
	// own to open).
	[[nodiscard]] ulmo::VError CountOwnRecords(const CDBQzTable* inTable, ulmo::sLONG8* outCount) const;

	// The extra properties stored with the database: a new copy, retained, or null when it
	// has none (or they cannot be read back).
	ulmo::VValueBag* RetainExtraProperties() const;
	// Stores a copy of the bag at once, in its own transaction (null or empty: none).
	[[nodiscard]] ulmo::VError SetExtraProperties(const ulmo::VValueBag* inBag);
	// Stores them through a context that reaches the structure's own records, as a statement
	// of its transaction when one is open (committed with its other changes), else at once.
	[[nodiscard]] ulmo::VError SetExtraProperties(CDBQzBaseContext* inContext, const ulmo::VValueBag* inBag);
	// The structure properties stored with the database, kept and handed out as the extra
	// properties are.
	ulmo::VValueBag* RetainStructureProperties() const;
	[[nodiscard]] ulmo::VError SetStructureProperties(const ulmo::VValueBag* inBag);

	// --- Structure definitions: a bag whose root is "base", with its "table" elements (each
	// with its "field" elements), then "index" and "relation" elements. The same bag
	// describes a structure and makes one.
	// Checks a definition and completes it: tables and fields without "id" take the next
	// number. Answers the table names and the fields' "Table.Field" names; on error
	// outMessage names what is wrong.
	[[nodiscard]] static ulmo::VError PreProcessDefinition(ulmo::VValueBag& ioDefinition, ulmo::VString& outMessage, std::vector<ulmo::VString>* outTables = nullptr, std::vector<ulmo::VString>* outFields = nullptr);
	// Makes the tables, fields, indexes and relations of a pre-processed definition, with
	// their numbers and UUIDs. Stops at the first failure, outMessage naming the element.
	[[nodiscard]] ulmo::VError CreateElements(CDBQzContext* inContext, const ulmo::VValueBag& inDefinition, ulmo::VString& outMessage);
	// A definition of the structure a data file was made for, from what the data file keeps of
	// it: its tables and fields by number, with their UUIDs and kinds, named "Table_N" and
	// "Field_N" (the names live in the structure only), and the base's UUID. Retained; null
	// with the error for a file that is no data file of the engine.
	static ulmo::VValueBag* RetainDefinitionOfDataFile(const std::string& inDataPath, ulmo::VError* outError);
	// The definition of the structure's tables (regular ones), fields, indexes and relations;
	// retained. Null, with outMessage, for what a definition cannot hold (subtables).
	ulmo::VValueBag* RetainDefinition(ulmo::VString& outMessage) const;

	// Longest wait for another connection's write lock (yielding meanwhile) before a
	// structure edit fails with VE_DBQZ_BUSY_TIMEOUT.
	void SetBusyTimeout(std::chrono::milliseconds inTimeout);

	// The program's trigger manager (not owned; null for none); answers the one it replaces.
	DBQzTriggerManager* SetTriggerManager(DBQzTriggerManager* inManager) { return fTriggerManager.exchange(inManager); }
	DBQzTriggerManager* GetTriggerManager() const { return fTriggerManager.load(); }

	// SQLite's integrity check of both files.
	[[nodiscard]] ulmo::VError CheckIntegrity(std::string* outReport = nullptr);

	// Detaches every catalog object and closes the files, with the connections of every
	// base context (their record locks go too); later calls fail. Edits other tasks run for
	// callers that did not wait for them end first.
	void Close();
	// An edit run by another task for a caller that does not wait for it (an index built in
	// the background): Close waits until each one begun has ended.
	void BeginDetachedEdit();
	void EndDetachedEdit();

	// --- Engine internals
	// inUUID (null: a new one) identifies the database; inIntl (null: the default one) fixes
	// the collation of its text indexes.
	[[nodiscard]] static ulmo::VError Create(const std::string& inStructurePath, const std::string& inDataPath, CDBQzDatabase** outDatabase, const ulmo::VUUID* inUUID = nullptr, ulmo::VIntlMgr* inIntl = nullptr);
	[[nodiscard]] static ulmo::VError Open(const std::string& inStructurePath, const std::string& inDataPath, bool inReadOnly, CDBQzDatabase** outDatabase);
	// Open, refusing a structure of an older format (VE_DBQZ_FORMAT_TOO_OLD) before anything
	// is written.
	[[nodiscard]] static ulmo::VError OpenCurrentFormat(const std::string& inStructurePath, bool inReadOnly, CDBQzDatabase** outDatabase);

	[[nodiscard]] static ulmo::VError CheckTableNameSyntax(const ulmo::VString& inName);
	[[nodiscard]] static ulmo::VError CheckFieldNameSyntax(const ulmo::VString& inName);
	// Name checks; inExcept is the object being renamed (its own name is no conflict).
	[[nodiscard]] ulmo::VError CheckTableName(const ulmo::VString& inName, const CDBQzTable* inExcept) const;
	[[nodiscard]] ulmo::VError CheckFieldName(const CDBQzTable* inTable, const ulmo::VString& inName, const CDBQzField* inExcept) const;

	// Edit locks, kept for all contexts of the database.
	ulmo::sLONG8 LockForEdit(CDBQzContext* inContext, const ulmo::VUUID& inObject, const ulmo::VUUID& inTable, bool inIsTable, bool inWithFields, bool inShared, CDBQzContext** outHolder);
	[[nodiscard]] ulmo::VError UnlockForEdit(CDBQzContext* inContext, ulmo::sLONG8 inToken);
	void ReleaseEditLocksOf(CDBQzContext* inContext);
	// True when a context other than inContext holds an edit lock that forbids changing the object.
	bool IsLockedByOther(CDBQzContext* inContext, const ulmo::VUUID& inObject, const ulmo::VUUID& inTable) const;

	// Catalog updates called by the catalog objects.
	[[nodiscard]] ulmo::VError RenameTable(CDBQzTable* inTable, const ulmo::VString& inName, CDBQzContext* inContext);
	[[nodiscard]] ulmo::VError RenameField(CDBQzField* inField, const ulmo::VString& inName, CDBQzContext* inContext);
	[[nodiscard]] ulmo::VError StoreTableProperties(CDBQzTable* inTable, const std::vector<ulmo::uBYTE>& inData, CDBQzContext* inContext);
	[[nodiscard]] ulmo::VError StoreFieldProperties(CDBQzField* inField, const std::vector<ulmo::uBYTE>& inData, CDBQzContext* inContext);
	[[nodiscard]] ulmo::VError StoreRelationProperties(CDBQzRelation* inRelation, const std::vector<ulmo::uBYTE>& inData, bool inOne, bool inMany, CDBQzContext* inContext);
	CDBQzField* AddField(CDBQzContext* inContext, CDBQzTable* inTable, const ulmo::VString& inName, const DBQzFieldDefinition& inDefinition, ulmo::sWORD inNumber, const ulmo::VString* inStorageName, ulmo::VError* outError, const ulmo::VUUID* inUUID = nullptr);
	[[nodiscard]] ulmo::VError RemoveField(CDBQzContext* inContext, CDBQzField* inField);
	[[nodiscard]] ulmo::VError ChangeFieldDefinition(CDBQzField* inField, const DBQzFieldDefinition& inDefinition, CDBQzContext* inContext);

	DBQzRecordLocks& GetRecordLocks() { return fRecordLocks; }
	// The live base contexts, whose connections Close closes.
	void AddBaseContext(CDBQzBaseContext* inContext);
	void RemoveBaseContext(CDBQzBaseContext* inContext);

	const std::vector<ulmo::VRefPtr<CDBQzRelation>>& GetRelationList() const { return fRelations; }
	const std::vector<ulmo::VRefPtr<CDBQzIndex>>& GetIndexList() const { return fIndexes; }

	// --- Opening an application's files one at a time (CDBQzDatabase_open.cpp)
	// The file format this engine writes (and reads).
	static constexpr ulmo::sLONG8 kFileFormat = 1;
	// OpenDataFile's flag that accepts a data file of the next format (the user agreed to open
	// a data file one version more recent); any later format is refused all the same.
	static constexpr ulmo::uLONG kOpenDataAllowNextFormat = 0x800;
	// Opens a structure file alone. Writable: VE_DBQZ_STRUCTURE_IN_USE when another opener
	// holds it, VE_DBQZ_FILE_NOT_WRITABLE or VE_DBQZ_FOLDER_NOT_WRITABLE when the file or its
	// folder cannot be written; VE_DBQZ_FORMAT_TOO_OLD for an older format. inFlags (0x180:
	// a catalog file) are kept for the caller.
	[[nodiscard]] static ulmo::VError OpenStructure(const std::string& inPath, ulmo::uLONG inFlags, bool inWritable, CDBQzDatabase** outDatabase);
	// A file's header without opening it for use: "file_kind" ("structure" or "data"),
	// "version" (64-bit, major in the high half), "uuid" (a structure's, a data file's own)
	// and, for a data file, "structure_uuid". Writes nothing.
	// What leaves the indexes of a structure and its data file (may be empty) apart, read
	// without opening them for use: rows marked building, and indexes of the data file the
	// structure has no row for. One line each in outMismatches.
	[[nodiscard]] static ulmo::VError FindIndexMismatches(const std::string& inStructurePath, const std::string& inDataPath, std::vector<std::string>& outMismatches);
	[[nodiscard]] static ulmo::VError ReadFileHeader(const std::string& inPath, ulmo::VValueBag& outHeader);
	// The file format this engine writes, major in the high half.
	static ulmo::uLONG8 GetEngineVersion();
	// Opens a data file on a base opened with OpenStructure: VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE,
	// VE_DBQZ_DATA_DAMAGED for a damaged or truncated file, VE_DBQZ_FORMAT_TOO_NEW for a later
	// format (the next one is taken with kOpenDataAllowNextFormat). Read-only (asked, or a
	// read-only base) makes the whole base read-only. A refused open leaves the base as it was.
	[[nodiscard]] ulmo::VError OpenDataFile(const std::string& inPath, ulmo::uLONG inFlags, bool inWritable);
	// Makes the data file of a writable base opened without one, with its journal when the
	// path is not empty (made beside it, its header naming the data file's UUID).
	[[nodiscard]] ulmo::VError CreateDataFile(const std::string& inPath, ulmo::uLONG inFlags, const std::string& inJournalPath);
	// The data file's own UUID (null without data file).
	ulmo::VUUID GetDataUUID() const { return fDataUUID; }
	// The extra properties kept in the data file ("journal_file", "data_file_path"): a new
	// copy, retained, or null. Setting stores a copy at once.
	ulmo::VValueBag* RetainDataExtraProperties() const;
	[[nodiscard]] ulmo::VError SetDataExtraProperties(const ulmo::VValueBag* inBag);
	// SQLite's page cache of the base's connection: asks for the size and answers the size
	// obtained (never below the minimum).
	[[nodiscard]] ulmo::VError SetCacheSize(ulmo::uLONG8 inWanted, bool inKeepInMemory, ulmo::uLONG8* outObtained);
	ulmo::uLONG8 GetCacheSize() const { return fCacheSize; }
	static ulmo::uLONG8 GetMinimumCacheSize();
	// Bytes written to the log before it is folded into the data file.
	[[nodiscard]] ulmo::VError SetFlushThreshold(ulmo::uLONG8 inBytes);
	// Folds the write-ahead logs into the files (a checkpoint).
	[[nodiscard]] ulmo::VError Flush();
	// The journal in use ("" when none) and its attachment: VE_DBQZ_JOURNAL_NOT_FOUND,
	// VE_DBQZ_JOURNAL_OF_ANOTHER_DATA when its header names another data file than inDataUUID,
	// VE_DBQZ_JOURNAL_TO_INTEGRATE when it holds operations past the last one the data file
	// holds (a data file restored from a backup): it is then not attached.
	const std::string& GetJournalPath() const { return fJournalPath; }
	[[nodiscard]] ulmo::VError AttachJournal(const std::string& inJournalPath, const ulmo::VUUID& inDataUUID);
	void StopJournal();
	bool IsJournalOn() const { return fJournalOn.load(std::memory_order_relaxed); }
	// Appends the operations (kind, bytes) to the journal in use, numbered after its last one;
	// *outLast is the last number given (0, and nothing written, without a journal).
	[[nodiscard]] ulmo::VError AppendJournalOperations(const std::vector<std::pair<ulmo::uLONG, std::vector<ulmo::uBYTE>>>& inOperations, ulmo::uLONG8* outLast);
	// The key of the data file's information under which the last operation it holds is kept.
	static const char* GetJournalOperationKey();
	// The number of the last journal operation the data file holds (0 when none).
	[[nodiscard]] ulmo::VError ReadHeldJournalOperation(ulmo::uLONG8* outNumber) const;

	// --- Backups (CDBQzDatabase_backup.cpp)
	// Copies the data file (the structure file) as one read transaction sees it into a new
	// database file at the path (SQLite's online backup: writers go on meanwhile, in the
	// write-ahead log, which the copy holds folded in).
	[[nodiscard]] ulmo::VError SnapshotDataFile(const std::string& inDestination);
	[[nodiscard]] ulmo::VError SnapshotStructureFile(const std::string& inDestination) const;
	// Changes the journal in use without a moment where the data file has none at its path:
	// the journal's operations so far end up in inAsidePath (a hard link, else a copy), and a
	// new journal of the data file, made beside inNewPath and renamed over it, goes on with the
	// next operation number. New operations wait for the change. inNewPath may be the path in
	// use. VE_DBQZ_JOURNAL_NOT_FOUND without a journal in use.
	[[nodiscard]] ulmo::VError SwitchJournal(const std::string& inNewPath, const std::string& inAsidePath);
	// Undoes a switch: the operations of the journal in use are appended to those kept aside,
	// which become the journal again at its former path (inFormerPath); the aside file goes.
	[[nodiscard]] ulmo::VError PutJournalBack(const std::string& inAsidePath, const std::string& inFormerPath);
	// Replays the journal's operations past the last one the data file holds, up to inUpTo
	// (0: all), in one transaction: all of them or, on the first error, none.
	// VE_DBQZ_JOURNAL_OF_ANOTHER_DATA for another data file's journal, VE_DBQZ_JOURNAL_OLDER_FORM
	// for operations without images, VE_DBQZ_JOURNAL_DAMAGED for one that does not decode or
	// names a table or column the data file lacks. *outCount: the operations replayed.
	[[nodiscard]] ulmo::VError IntegrateJournal(const std::string& inPath, ulmo::uLONG8 inUpTo, ulmo::uLONG8* outCount);

	// --- Figures of the files (CDBQzDatabase_figures.cpp), read from SQLite as they stand
	// The unused bytes and the page bytes of the table's pages in the data file (SQLite's
	// dbstat); both 0 without data file or for a table never written.
	[[nodiscard]] ulmo::VError GetTableSpace(ulmo::sWORD inTable, ulmo::uLONG8* outUnused, ulmo::uLONG8* outPageBytes);
	// SQLite's integrity check of the table alone: VE_OK when it answers "ok", else
	// VE_DBQZ_FILE_CORRUPTED with its report.
	[[nodiscard]] ulmo::VError CheckTableIntegrity(ulmo::sWORD inTable, std::string* outReport = nullptr);
	// Refreshes the query planner's statistics of the table (SQLite's ANALYZE), or, with
	// inRebuild, rebuilds its indexes (REINDEX).
	[[nodiscard]] ulmo::VError RefreshTable(ulmo::sWORD inTable, bool inRebuild);
	// Lets SQLite refresh the statistics its query planner lacks (PRAGMA optimize).
	[[nodiscard]] ulmo::VError OptimizeQueries();
	// The names of the table's SQL indexes in the data file, as SQLite lists them.
	[[nodiscard]] ulmo::VError ListTableIndexes(ulmo::sWORD inTable, std::vector<std::string>& outNames);
	// The connection's page cache figures (sqlite3_db_status): "cache_used" (bytes),
	// "cache_hit", "cache_miss", "cache_write", "cache_spill", "page_count" and
	// "page_size" of the data file (0 without one), and "cache_size", the bytes SQLite's page
	// cache may take (PRAGMA cache_size).
	[[nodiscard]] ulmo::VError GetCacheFigures(std::vector<std::pair<std::string, ulmo::sLONG8>>& outFigures);
	// The page caches as a whole, from any thread: the bytes SQLite's page caches hold in the
	// process (its page-cache status, every connection's), and the bytes this base's
	// connections may take (its own cache and each process context's).
	void GetCacheUsage(ulmo::uLONG8* outUsed, ulmo::uLONG8* outTotal) const;

	// --- Related selections (CDBQzDatabase_relate.cpp): one SELECT over the selection's
	// records joined with the other table through the relations between the two tables (either
	// way), the result in record number order, retained; null with the error
	// (VE_DBQZ_NO_RELATION when no relation links them).
	CDBQzSelection* RelateSelection(CDBQzBaseContext* inContext, const CDBQzSelection* inSelection, ulmo::sLONG inTable, ulmo::VError* outError);
	// The same through the relations that start or end at the field (of either table).
	CDBQzSelection* RelateSelectionThroughField(CDBQzBaseContext* inContext, const CDBQzSelection* inSelection, ulmo::sLONG inTable, CDBQzField* inField, ulmo::VError* outError);

private:
	friend class CDBQzManager; // makes the remote copies
	CDBQzDatabase() = default;
	~CDBQzDatabase() override;

	// One edit, one transaction per file: the data file's new tables, columns and indexes
	// first (marked pending, so that the next open drops them should the edit go no
	// further), then the structure, which commits the edit, then the catalog in memory,
	// then what the data file drops or converts. An edit that fails leaves files and
	// catalog as they were; once the structure committed, a data file left behind is
	// brought in step before the next edit and at the next open.
	struct EditSteps {
		std::function<ulmo::VError()> fCreateData;
		std::function<ulmo::VError()> fStructure;
		std::function<void()> fApply;
		std::function<ulmo::VError()> fFinishData;
	};
	[[nodiscard]] ulmo::VError RunEdit(const EditSteps& inSteps);
	// A property bag of the structure's information table by key.
	ulmo::VValueBag* RetainPropertyBag(const char* inKey) const;
	[[nodiscard]] ulmo::VError StorePropertyBag(const char* inKey, const ulmo::VValueBag* inBag);
	// Writes one column of a table's (or, with inField, a field's) catalog row, moving the
	// stamps; inApply updates the object in memory once committed.
	// Makes tables built in memory (with their fields, numbers checked) in one edit: all of
	// them or none.
	[[nodiscard]] ulmo::VError CommitNewTables(const std::vector<ulmo::VRefPtr<CDBQzTable>>& inTables);
	// Makes a definition's subtable field in the table's slot, its storage table and the
	// subfields the bag lists (checked before).
	[[nodiscard]] ulmo::VError CreateSubtableOfDefinition(CDBQzContext* inContext, CDBQzTable* inTable, ulmo::sWORD inNumber, const ulmo::VValueBag& inField);
	[[nodiscard]] ulmo::VError StoreCatalogColumn(CDBQzTable* inTable, CDBQzField* inField, const char* inColumn, const std::function<void(DBQzStatement&, int)>& inBind, const std::function<void()>& inApply);

	[[nodiscard]] ulmo::VError CreateCatalog();
	[[nodiscard]] ulmo::VError CreateDataCatalog();
	[[nodiscard]] static ulmo::VError OpenFiles(const std::string& inStructurePath, const std::string& inDataPath, bool inReadOnly, bool inRefuseOlderFormat, CDBQzDatabase** outDatabase);
	[[nodiscard]] ulmo::VError LoadCatalog(bool inRefuseOlderFormat = false);
	[[nodiscard]] ulmo::VError LoadObjects();
	[[nodiscard]] ulmo::VError ValidateCatalog() const;
	[[nodiscard]] ulmo::VError CheckDataCatalog(bool inAllowNextFormat);
	// Compares the data file with the catalog and, with inApply, brings it in step in one
	// transaction; *outChanges tells whether it was (or would be) changed.
	// *outStaleIndexes tells whether SQL indexes key texts under another collation than the
	// database's; applying rebuilds them too.
	[[nodiscard]] ulmo::VError LoadRelations();
	[[nodiscard]] ulmo::VError SyncDataFile(bool inApply, bool* outChanges, bool* outStaleIndexes = nullptr);
	[[nodiscard]] ulmo::VError CreateDataTable(CDBQzTable* inTable);
	// A build that may stop ends at the user's interrupt, as VE_DBQZ_INTERRUPTED; its
	// transaction's rollback leaves nothing of it.
	[[nodiscard]] ulmo::VError CreateSQLIndex(CDBQzIndex* inIndex, bool inMayStop = false);
	// Runs an index edit (which takes the catalog lock) with no wait for another connection's
	// write lock, again after a pause while that lock is held, up to the busy time-out: a
	// process in a transaction holds the data file's write lock and may need the catalog
	// before it ends, so the catalog lock is never held while waiting for it.
	[[nodiscard]] ulmo::VError RunIndexEditWhenWritable(const std::function<ulmo::VError()>& inEdit);
	CDBQzIndex* CreateIndexNow(CDBQzContext* inContext, CDBQzTable* inTable, const std::vector<ulmo::sWORD>& inFieldNumbers, bool inUnique, const ulmo::VString& inName, ulmo::VError* outError, const ulmo::VUUID* inUUID, bool inKeyword);
	[[nodiscard]] ulmo::VError DeleteIndexNow(CDBQzContext* inContext, CDBQzIndex* inIndex);
	[[nodiscard]] ulmo::VError RebuildSQLIndex(CDBQzIndex* inIndex);
	// The key columns of an index in SQL, texts with the database's collation; with
	// inWithBinary the others name theirs too (as SQLite reports them).
	std::string IndexKey(CDBQzIndex* inIndex, bool inWithBinary) const;
	[[nodiscard]] ulmo::VError StoreCollationName();
	[[nodiscard]] ulmo::VError InsertTableRow(CDBQzTable* inTable);
	[[nodiscard]] ulmo::VError InsertFieldRow(CDBQzField* inField);
	[[nodiscard]] ulmo::VError InsertRelationRow(CDBQzRelation* inRelation);
	[[nodiscard]] ulmo::VError SetTableStamp(CDBQzTable* inTable, ulmo::uLONG inStamp);
	[[nodiscard]] ulmo::VError SetFieldSlots(CDBQzTable* inTable, ulmo::sWORD inSlots);
	[[nodiscard]] ulmo::VError RemoveRelationRows(CDBQzRelation* inRelation);
	[[nodiscard]] ulmo::VError RemoveIndexRows(CDBQzIndex* inIndex);
	[[nodiscard]] ulmo::VError InsertIndexRows(CDBQzIndex* inIndex, bool inBuilding);
	// Makes a new index's rows and, in the data file, its SQL index; adds it to the catalog.
	[[nodiscard]] ulmo::VError BuildIndex(CDBQzTable* inTable, CDBQzIndex* inIndex);
	// Takes away the indexes whose build did not end (rows still marked building) once a data
	// file is attached: their SQL index and their rows (in memory only when read-only).
	[[nodiscard]] ulmo::VError SettleBuildingIndexes();
	[[nodiscard]] ulmo::VError RemoveTableRows(CDBQzTable* inTable);
	[[nodiscard]] ulmo::VError DropDataTable(ulmo::sLONG inNumber);
	[[nodiscard]] ulmo::VError DropDataIndex(ulmo::sLONG inNumber);
	// What a deletion takes: tables (with the storage of their subtable fields, and
	// theirs), the relations and indexes over them or over a deleted field.
	struct Removal {
		std::vector<ulmo::VRefPtr<CDBQzTable>> fTables;
		std::vector<ulmo::VRefPtr<CDBQzRelation>> fRelations;
		std::vector<ulmo::VRefPtr<CDBQzIndex>> fIndexes;
	};
	void CollectRemoval(CDBQzTable* inTable, CDBQzField* inField, Removal& ioRemoval) const;
	[[nodiscard]] ulmo::VError RemoveRows(const Removal& inRemoval);
	[[nodiscard]] ulmo::VError DropData(const Removal& inRemoval);
	void Detach(const Removal& inRemoval);
	void DetachRelations(const std::vector<ulmo::VRefPtr<CDBQzRelation>>& inRelations);
	void DetachIndexes(const std::vector<ulmo::VRefPtr<CDBQzIndex>>& inIndexes);
	[[nodiscard]] ulmo::VError CheckWritable() const;
	bool IsOwnRecordsIndex(const CDBQzIndex* inIndex) const;
	// GetTable for code that holds the catalog lock or builds a catalog not yet shared: the
	// catalog's loops over thousands of fields took the lock once a field.
	CDBQzTable* TableInSlot(ulmo::sLONG inNumber) const
	{
		return inNumber >= 1 && inNumber <= ulmo::sLONG(fTables.size()) ? fTables[size_t(inNumber - 1)].Get() : nullptr;
	}
	[[nodiscard]] ulmo::VError CheckTableEditable(CDBQzTable* inTable, CDBQzContext* inContext) const;
	[[nodiscard]] ulmo::VError CheckFieldEditable(CDBQzField* inField, CDBQzContext* inContext) const;
	[[nodiscard]] ulmo::VError SetInfo(const char* inKey, ulmo::sLONG8 inValue);
	[[nodiscard]] ulmo::VError SetDataInfo(const char* inKey, ulmo::sLONG8 inValue);
	void DetachAll();

	struct EditLock {
		ulmo::sLONG8 fToken = 0;
		CDBQzContext* fContext = nullptr; // weak: a context gives its locks back when it goes
		ulmo::VUUID fObject;
		ulmo::VUUID fTable; // the table of a field lock, the table itself for a table lock
		bool fIsTable = false;
		bool fWithFields = false;
		bool fShared = false;
	};

	ulmo::VRefPtr<DBQzConnection> fConnection;
	std::string fStructurePath;
	std::string fDataPath;
	bool fHasData = false;
	bool fReadOnly = false;
	DBQzNetworkManager* fRemoteNetwork = nullptr; // borrowed: outlives the database
	bool fIndexKindStored = true; // the catalog's qz_indexes has its kind column
	bool fIndexBuildingStored = true; // and its building column
	bool fDataBehind = false; // an edit committed in the structure still waits in the data file
	DBQzFileLock fStructureLock;
	DBQzFileLock fDataLock;
	ulmo::VUUID fUUID;
	std::string fCollationName; // SQL name of the collation of text indexes
	bool fCollationStored = false;
	ulmo::sWORD fTableSlots = 0;
	ulmo::sLONG fNextRelationNumber = 1;
	ulmo::sLONG fNextIndexNumber = 1;
	std::vector<ulmo::VRefPtr<CDBQzTable>> fTables; // slot i-1 holds table i
	std::vector<ulmo::VRefPtr<CDBQzRelation>> fRelations;
	std::vector<ulmo::VRefPtr<CDBQzIndex>> fIndexes;
	std::vector<EditLock> fEditLocks;
	std::set<CDBQzBaseContext*> fBaseContexts; // weak: each one leaves when it goes
	std::mutex fDetachedMutex;
	std::condition_variable fDetachedEnded;
	ulmo::sLONG fDetachedEdits = 0;
	DBQzRecordLocks fRecordLocks;
	ulmo::sLONG8 fNextLockToken = 1;
	std::atomic<DBQzTriggerManager*> fTriggerManager{ nullptr };
	ulmo::VUUID fDataUUID;
	std::string fJournalPath;
	std::atomic<bool> fJournalOn{ false };
	std::mutex fJournalMutex; // held for the appends only: no wait of SQLite's under it
	ulmo::uLONG8 fJournalLast = 0;
	ulmo::uLONG8 fJournalLength = 0;
	void NoteJournalAttached(const std::string& inPath);
	// The data file's own UUID, taken (and, writable, given) when the files open together.
	void LoadDataUUID();
	ulmo::uLONG8 fCacheSize = 0;
};

// One lock guards every catalog in the process and its connections: structure edits are
// rare, reads short. It belongs to the task that takes it, so fibers exclude each other.
class DBQzCatalogLock {
public:
	DBQzCatalogLock();
	~DBQzCatalogLock();
	DBQzCatalogLock(const DBQzCatalogLock&) = delete;
	DBQzCatalogLock& operator=(const DBQzCatalogLock&) = delete;
};
