// Figures SQLite gives of the files: the space of a table's pages, the check of one table,
// its statistics and indexes, and the page cache. Every statement is fixed text of the
// engine's own with the table's SQL name; nothing of a caller's text reaches SQLite.

#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzSQL.h"

#include <sqlite3.h>

using namespace ulmo;

// Adds up the rows dbstat gives, one for each page of the table's own b-tree; indexes have b-trees
// under their own names, so their pages are not counted. Three pages of 4096 bytes with 100, 200
// and 0 bytes unused give 300 and 12288. Without a data file the answer is VE_OK with both figures
// 0.
VError CDBQzDatabase::GetTableSpace(sWORD inTable, uLONG8* outUnused, uLONG8* outPageBytes)
{
	*outUnused = 0;
	*outPageBytes = 0;
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	if (!fHasData)
		return VE_OK;
	DBQzStatement statement;
	// A sum over no rows is NULL in SQL; coalesce makes it 0 when no page bears the name.
	VError err = fConnection->Prepare("SELECT coalesce(sum(unused), 0), coalesce(sum(pgsize), 0) FROM dbstat('data') WHERE name = ?1", statement);
	if (err != VE_OK)
		return err;
	statement.BindUTF8(1, DBQzSQL::TableName(inTable));
	bool row = false;
	if ((err = statement.Step(&row)) == VE_OK && row) {
		*outUnused = uLONG8(statement.GetLong8(0));
		*outPageBytes = uLONG8(statement.GetLong8(1));
	}
	return err;
}

VError CDBQzDatabase::CheckTableIntegrity(sWORD inTable, std::string* outReport)
{
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	if (!fHasData)
		return VE_DBQZ_NO_DATA_FILE;
	DBQzStatement statement;
	VError err = fConnection->Prepare("PRAGMA data.integrity_check(" + DBQzSQL::TableName(inTable) + ")", statement);
	std::string report;
	bool row = false;
	// Each row tells one problem; a sound table gives the single row "ok".
	while (err == VE_OK && (err = statement.Step(&row)) == VE_OK && row) {
		VString line;
		statement.GetString(0, line);
		if (!report.empty())
			report += "\n";
		report += line.ToUTF8();
	}
	// Handed out before the error is looked at, so the lines read before a failed step still reach
	// the caller.
	if (outReport)
		*outReport = report;
	if (err != VE_OK)
		return err;
	// The whole report must be "ok": one more line, or no row at all, counts as corruption.
	return report == "ok" ? VE_OK : VE_DBQZ_FILE_CORRUPTED;
}

VError CDBQzDatabase::RefreshTable(sWORD inTable, bool inRebuild)
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	if (err != VE_OK)
		return err;
	if (!fHasData)
		return VE_DBQZ_NO_DATA_FILE;
	// REINDEX builds the table's indexes anew from its rows; ANALYZE leaves them alone and gathers
	// the statistics the query planner uses.
	return fConnection->Execute(std::string(inRebuild ? "REINDEX data." : "ANALYZE data.") + DBQzSQL::TableName(inTable));
}

VError CDBQzDatabase::OptimizeQueries()
{
	DBQzCatalogLock lock;
	VError err = CheckWritable();
	// SQLite itself picks the tables whose statistics are worth renewing, so this often has little
	// to do.
	return err == VE_OK ? fConnection->Execute("PRAGMA optimize") : err;
}

VError CDBQzDatabase::ListTableIndexes(sWORD inTable, std::vector<std::string>& outNames)
{
	outNames.clear();
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	if (!fHasData)
		return VE_OK;
	DBQzStatement statement;
	// Indexes SQLite makes for UNIQUE and PRIMARY KEY constraints have rows here too and are
	// listed with the others.
	VError err = fConnection->Prepare("SELECT name FROM data.sqlite_schema WHERE type = 'index' AND tbl_name = ?1 ORDER BY name", statement);
	if (err != VE_OK)
		return err;
	statement.BindUTF8(1, DBQzSQL::TableName(inTable));
	bool row = false;
	// A step that fails ends the loop with its error; the names read until then stay in outNames.
	while ((err = statement.Step(&row)) == VE_OK && row) {
		VString name;
		statement.GetString(0, name);
		outNames.push_back(name.ToUTF8());
	}
	return err;
}

// Fills the list in a fixed order: the five counters of the connection, then page_count, page_size
// and cache_size. An error part way leaves the figures gathered so far in it.
VError CDBQzDatabase::GetCacheFigures(std::vector<std::pair<std::string, sLONG8>>& outFigures)
{
	outFigures.clear();
	DBQzCatalogLock lock;
	if (!fConnection)
		return VE_DBQZ_TABLE_DELETED;
	sqlite3* handle = fConnection->GetHandle();
	const std::pair<const char*, int> kinds[] = {
		{ "cache_used", SQLITE_DBSTATUS_CACHE_USED },
		{ "cache_hit", SQLITE_DBSTATUS_CACHE_HIT },
		{ "cache_miss", SQLITE_DBSTATUS_CACHE_MISS },
		{ "cache_write", SQLITE_DBSTATUS_CACHE_WRITE },
		{ "cache_spill", SQLITE_DBSTATUS_CACHE_SPILL },
	};
	for (const auto& [name, op] : kinds) {
		int current = 0;
		int highest = 0;
		// The last argument 0 reads the counters without resetting them, so two calls can be
		// compared.
		if (sqlite3_db_status(handle, op, &current, &highest, 0) != SQLITE_OK)
			return VE_DBQZ_SQL_FAILURE;
		outFigures.emplace_back(name, current);
	}
	sLONG8 pages = 0;
	sLONG8 pageSize = 0;
	// Without a data file both figures stay 0 and are still listed.
	if (fHasData) {
		for (auto [pragma, target] : { std::pair{ "PRAGMA data.page_count", &pages }, std::pair{ "PRAGMA data.page_size", &pageSize } }) {
			DBQzStatement statement;
			VError err = fConnection->Prepare(pragma, statement);
			bool row = false;
			if (err == VE_OK && (err = statement.Step(&row)) == VE_OK && row)
				*target = statement.GetLong8(0);
			if (err != VE_OK)
				return err;
		}
	}
	outFigures.emplace_back("page_count", pages);
	outFigures.emplace_back("page_size", pageSize);
	// The page cache SQLite keeps for the catalog's file: negative sizes are in KiB.
	DBQzStatement statement;
	VError err = fConnection->Prepare("PRAGMA main.cache_size", statement);
	bool row = false;
	sLONG8 cache = 0;
	if (err == VE_OK && (err = statement.Step(&row)) == VE_OK && row)
		cache = statement.GetLong8(0);
	if (err != VE_OK)
		return err;
	// Both forms come out in bytes: -2000 gives 2000 * 1024 = 2048000, and 500 pages of 4096 give
	// the same. 4096 stands in when no data file gave a page size.
	outFigures.emplace_back("cache_size", cache < 0 ? -cache * 1024 : cache * (pageSize > 0 ? pageSize : 4096));
	return VE_OK;
}

// The used bytes come from a counter SQLite keeps for the whole process, while the total is
// reckoned for this base: its cache size plus kDBQzContextCacheBytes for each base context, so two
// contexts add it twice.
void CDBQzDatabase::GetCacheUsage(uLONG8* outUsed, uLONG8* outTotal) const
{
	// Without a page-cache buffer of its own, SQLite takes every page from the heap and counts
	// its bytes as the buffer's overflow.
	sqlite3_int64 overflow = 0;
	sqlite3_int64 highest = 0;
	(void)sqlite3_status64(SQLITE_STATUS_PAGECACHE_OVERFLOW, &overflow, &highest, 0);
	*outUsed = overflow > 0 ? uLONG8(overflow) : 0;
	// SQLite's default cache (2000 KiB) until a size is set.
	DBQzCatalogLock lock;
	*outTotal = (fCacheSize > 0 ? fCacheSize : 2000 * 1024) + uLONG8(fBaseContexts.size()) * kDBQzContextCacheBytes;
}
