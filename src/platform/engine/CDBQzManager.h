#pragma once

// The engine's one entry: the process-wide manager from which databases are made and
// opened, and which checks names for the structure editors.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/engine/DBQzTypes.h"

#include <string>

namespace ulmo {
class VIntlMgr;
} // namespace ulmo

class CDBQzDatabase;
class CDBQzTable;
class CDBQzField;
class DBQzNetworkManager;

// What CheckTableName and CheckFieldName check.
enum DBQzNameCheck : ulmo::sLONG {
	DBN_SYNTAX_ONLY = 0,
	DBN_SYNTAX_AND_UNIQUE = 1 // the name must not be another table's (field's, in its table)
};

class CDBQzManager : public ulmo::IRefCountable {
public:
	// The manager, retained.
	static CDBQzManager* RetainManager();

	// Makes a new structure file and, with a non-empty path, its data file. inUUID (null: a
	// new one) identifies the database; inIntl (null: the default one) gives the collation
	// of its text indexes.
	[[nodiscard]] ulmo::VError CreateDatabase(const std::string& inStructurePath, const std::string& inDataPath, CDBQzDatabase** outDatabase, const ulmo::VUUID* inUUID = nullptr, ulmo::VIntlMgr* inIntl = nullptr);
	// Opens a structure file and, with a non-empty path, its data file, which must belong to
	// it. Files are opened read-only when asked (a datastore's "readOnly") or when they or
	// their folder cannot be written. One process at a time opens a database: a second
	// opener gets VE_DBQZ_FILE_IN_USE. A refused open writes nothing.
	[[nodiscard]] ulmo::VError OpenDatabase(const std::string& inStructurePath, const std::string& inDataPath, CDBQzDatabase** outDatabase, bool inReadOnly = false);

	// Makes a new structure file for a data file that lost its own (RetainDefinitionOfDataFile):
	// the data file opens with it. An existing structure file is refused
	// (VE_DBQZ_FILE_ALREADY_EXISTS); the data file is only read.
	// Makes at inStructurePath (a client's cache) a copy of the catalog of the server that the
	// network manager reaches, replacing an older copy, and opens it as a remote database: no
	// data file, its records the server's. The network manager must outlive the database.
	[[nodiscard]] ulmo::VError OpenRemoteDatabase(DBQzNetworkManager& inNetwork, const std::string& inStructurePath, CDBQzDatabase** outDatabase);

	[[nodiscard]] ulmo::VError GenerateStructureFromData(const std::string& inDataPath, const std::string& inStructurePath);

	// 0 when the name is acceptable for a table of the database; inTable is the table being
	// renamed or null for a new one.
	[[nodiscard]] ulmo::VError CheckTableName(const ulmo::VString& inName, ulmo::sLONG inCheck, CDBQzDatabase* inDatabase, CDBQzTable* inTable);
	// 0 when the name is acceptable for a field of the table; inField is the field being
	// renamed or null for a new one.
	[[nodiscard]] ulmo::VError CheckFieldName(const ulmo::VString& inName, ulmo::sLONG inCheck, CDBQzTable* inTable, CDBQzField* inField);

private:
	CDBQzManager() = default;
};
