#include "platform/engine/CDBQzManager.h"

#include "platform/engine/CDBQzDatabase.h"

#include <sqlite3.h>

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
