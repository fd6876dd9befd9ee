/*
 * Forwards creation, opening and name checks to CDBQzDatabase, and rebuilds structure files from a
 * definition bag. The definition comes either from a data file or from a server's catalog, and
 * both paths end in CreateStructureOfDefinition. Each obtains its definition before changing
 * anything at the structure path, so a failed read leaves that path as it was. The data file path
 * closes the finished structure, while the server path hands it over open.
 */
#include "platform/engine/CDBQzManager.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <sqlite3.h>

#include <filesystem>

using namespace ulmo;

CDBQzManager* CDBQzManager::RetainManager()
{
	// Made once, never deleted: databases may be released during static destruction.
	static CDBQzManager* sManager = [] {
		// A local static's initialiser runs once even when threads arrive together, so SQLite is
		// set up before a caller gets the manager.
		sqlite3_initialize();
		return new CDBQzManager;
	}();
	sManager->Retain();
	return sManager;
}

VError CDBQzManager::CreateDatabase(const std::string& inStructurePath, const std::string& inDataPath, CDBQzDatabase** outDatabase, const VUUID* inUUID, VIntlMgr* inIntl)
{
	return CDBQzDatabase::Create(inStructurePath, inDataPath, outDatabase, inUUID, inIntl);
}

VError CDBQzManager::OpenDatabase(const std::string& inStructurePath, const std::string& inDataPath, CDBQzDatabase** outDatabase, bool inReadOnly)
{
	return CDBQzDatabase::Open(inStructurePath, inDataPath, inReadOnly, outDatabase);
}

VError CDBQzManager::CheckTableName(const VString& inName, sLONG inCheck, CDBQzDatabase* inDatabase, CDBQzTable* inTable)
{
	// Uniqueness needs a database to search; without one, only the syntax is checked even if both
	// were asked for.
	if (inCheck == DBN_SYNTAX_AND_UNIQUE && inDatabase)
		return inDatabase->CheckTableName(inName, inTable);
	return CDBQzDatabase::CheckTableNameSyntax(inName);
}

VError CDBQzManager::CheckFieldName(const VString& inName, sLONG inCheck, CDBQzTable* inTable, CDBQzField* inField)
{
	CDBQzDatabase* database = inTable ? inTable->GetDatabase() : nullptr;
	// A null table, or one without a database, likewise reduces the check to syntax.
	if (inCheck == DBN_SYNTAX_AND_UNIQUE && database)
		return database->CheckFieldName(inTable, inName, inField);
	return CDBQzDatabase::CheckFieldNameSyntax(inName);
}

namespace {

// A new structure file of the definition's elements, open, or the error (no file left).
VError CreateStructureOfDefinition(const std::string& inStructurePath, VValueBag& ioDefinition, const VUUID* inUUID, VRefPtr<CDBQzDatabase>& outDatabase)
{
	VString message;
	// Runs before the file is created, so a definition refused here leaves nothing to remove.
	VError err = CDBQzDatabase::PreProcessDefinition(ioDefinition, message);
	if (err != VE_OK)
		return err;
	CDBQzDatabase* made = nullptr;
	err = CDBQzDatabase::Create(inStructurePath, std::string(), &made, inUUID);
	VRefPtr<CDBQzDatabase> database(made, false);
	if (err == VE_OK) {
		// The context lives only in this block, so its reference is released before the Close
		// below.
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		err = database->CreateElements(context.Get(), ioDefinition, message);
	}
	if (err != VE_OK) {
		if (database)
			database->Close();
		std::error_code ec;
		// The error code overload does not throw, and its result is ignored so that the caller
		// gets the error that stopped the build.
		std::filesystem::remove(inStructurePath, ec);
		return err;
	}
	outDatabase = database;
	return VE_OK;
}

} // namespace

VError CDBQzManager::GenerateStructureFromData(const std::string& inDataPath, const std::string& inStructurePath)
{
	std::error_code ec;
	if (std::filesystem::exists(inStructurePath, ec))
		return VE_DBQZ_FILE_ALREADY_EXISTS;
	VError err = VE_OK;
	VRefPtr<VValueBag> definition(CDBQzDatabase::RetainDefinitionOfDataFile(inDataPath, &err), false);
	if (!definition)
		return err;
	// The structure takes the UUID the data file names, so that the data file opens with it.
	VValueBag header;
	VUUID uuid;
	// A header that cannot be read or names no UUID is not a failure: a null pointer is passed
	// below and the structure gets a new UUID.
	bool hasUUID = CDBQzDatabase::ReadFileHeader(inDataPath, header) == VE_OK && header.GetVUUID("structure_uuid", uuid);
	VRefPtr<CDBQzDatabase> database;
	if ((err = CreateStructureOfDefinition(inStructurePath, *definition, hasUUID ? &uuid : nullptr, database)) != VE_OK)
		return err;
	database->Close();
	return VE_OK;
}

VError CDBQzManager::OpenRemoteDatabase(DBQzNetworkManager& inNetwork, const std::string& inStructurePath, CDBQzDatabase** outDatabase)
{
	*outDatabase = nullptr;
	VError err = VE_OK;
	VRefPtr<VValueBag> definition;
	{
		CDBQzRemoteBase catalog(inNetwork, VString("catalog"));
		if ((err = catalog.Open()) != VE_OK)
			return err;
		definition = VRefPtr<VValueBag>(catalog.RetainDefinition(err), false);
		// Close runs even when fetching the definition failed, but its error counts only if there
		// was none before: the first failure is the one reported.
		if (VError closed = catalog.Close(); err == VE_OK)
			err = closed;
	}
	if (err != VE_OK)
		return err;
	// The copy is the server's catalog of now: an older one goes.
	std::error_code ec;
	// The suffixes name SQLite's rollback journal, write-ahead log and shared memory files. One
	// left from the older copy could be taken as belonging to the new file. Missing files are no
	// error.
	for (const char* suffix : { "", "-journal", "-wal", "-shm" })
		std::filesystem::remove(inStructurePath + suffix, ec);
	VString uuidText;
	VUUID uuid;
	bool valid = false;
	bool hasUUID = definition->GetString("uuid", uuidText) && uuid.FromString(uuidText, &valid) && valid;
	VRefPtr<CDBQzDatabase> database;
	if ((err = CreateStructureOfDefinition(inStructurePath, *definition, hasUUID ? &uuid : nullptr, database)) != VE_OK)
		return err;
	// Only the address is stored, once the local catalog is complete.
	database->fRemoteNetwork = &inNetwork;
	*outDatabase = database.Forget();
	return VE_OK;
}
