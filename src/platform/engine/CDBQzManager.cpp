#include "platform/engine/CDBQzManager.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzErrors.h"

#include <sqlite3.h>

#include <filesystem>

using namespace ulmo;

CDBQzManager* CDBQzManager::RetainManager()
{
	// Made once, never deleted: databases may be released during static destruction.
	static CDBQzManager* sManager = [] {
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
	if (inCheck == DBN_SYNTAX_AND_UNIQUE && inDatabase)
		return inDatabase->CheckTableName(inName, inTable);
	return CDBQzDatabase::CheckTableNameSyntax(inName);
}

VError CDBQzManager::CheckFieldName(const VString& inName, sLONG inCheck, CDBQzTable* inTable, CDBQzField* inField)
{
	CDBQzDatabase* database = inTable ? inTable->GetDatabase() : nullptr;
	if (inCheck == DBN_SYNTAX_AND_UNIQUE && database)
		return database->CheckFieldName(inTable, inName, inField);
	return CDBQzDatabase::CheckFieldNameSyntax(inName);
}

VError CDBQzManager::GenerateStructureFromData(const std::string& inDataPath, const std::string& inStructurePath)
{
	std::error_code ec;
	if (std::filesystem::exists(inStructurePath, ec))
		return VE_DBQZ_FILE_ALREADY_EXISTS;
	VError err = VE_OK;
	VRefPtr<VValueBag> definition(CDBQzDatabase::RetainDefinitionOfDataFile(inDataPath, &err), false);
	if (!definition)
		return err;
	VString message;
	if ((err = CDBQzDatabase::PreProcessDefinition(*definition, message)) != VE_OK)
		return err;
	// The structure takes the UUID the data file names, so that the data file opens with it.
	VValueBag header;
	VUUID uuid;
	bool hasUUID = CDBQzDatabase::ReadFileHeader(inDataPath, header) == VE_OK && header.GetVUUID("structure_uuid", uuid);
	CDBQzDatabase* made = nullptr;
	err = CDBQzDatabase::Create(inStructurePath, std::string(), &made, hasUUID ? &uuid : nullptr);
	VRefPtr<CDBQzDatabase> database(made, false);
	if (err == VE_OK) {
		VRefPtr<CDBQzContext> context(database->NewContext(), false);
		err = database->CreateElements(context.Get(), *definition, message);
	}
	if (database)
		database->Close();
	if (err != VE_OK)
		std::filesystem::remove(inStructurePath, ec);
	return err;
}
