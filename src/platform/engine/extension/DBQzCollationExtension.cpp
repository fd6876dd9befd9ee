// The engine's collations and SQL functions as a loadable SQLite extension, so that the sqlite3
// shell (or any SQLite program) reads, checks and writes the engine's files and their text
// indexes, and runs the SQL of the engine's queries:
//   sqlite3 data.qzd -cmd '.load libqzcollation' 'PRAGMA integrity_check'
// It carries its own copy of the collator and calls SQLite only through the loader's API.

#include "platform/engine/DBQzCollation.h"
#include "platform/engine/DBQzSQLFunctions.h"

#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT1

namespace {

int CreateCollation(sqlite3* inDB, const char* inName, int inEncoding, void* inData, int (*inCompare)(void*, int, const void*, int, const void*), void (*inDestroy)(void*))
{
	return sqlite3_create_collation_v2(inDB, inName, inEncoding, inData, inCompare, inDestroy);
}

void CollationNeeded(void*, sqlite3* inDB, int, const char* inName)
{
	DBQzCollation::Install(inDB, inName, &CreateCollation);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_qzcollation_init(sqlite3* inDB, char** outMessage, const sqlite3_api_routines* inApi)
{
	SQLITE_EXTENSION_INIT2(inApi);
	int rc = sqlite3_collation_needed(inDB, nullptr, &CollationNeeded);
	return rc == SQLITE_OK ? DBQzSQLFunctions::Register(inDB) : rc;
}
