/*
 * Gives a caller an identity on a database and forwards its structure-edit locks there. The
 * database keeps the locks; this side checks that the table or field belongs to it and passes
 * itself as the holder.
 */
#include "platform/engine/CDBQzContext.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

CDBQzContext::CDBQzContext(CDBQzDatabase* inDatabase)
	: fDatabase(inDatabase)
	, fUUID(VUUID::Generate())
{
}

CDBQzContext::~CDBQzContext()
{
	// Members are destroyed after this body, so fDatabase is still held during the call.
	if (fDatabase)
		fDatabase->ReleaseEditLocksOf(this);
}

CDBQzBaseContext* CDBQzContext::OpenBaseContext()
{
	return new CDBQzBaseContext(this);
}

void CDBQzContext::SetDescription(const VString& inUserName, const VString& inTaskName)
{
	// The getters copy under this same lock, so they can't read a half-assigned string.
	DBQzCatalogLock lock;
	fUserName = inUserName;
	fTaskName = inTaskName;
}

void CDBQzContext::GetUserName(VString& outName) const
{
	DBQzCatalogLock lock;
	outName = fUserName;
}

void CDBQzContext::GetTaskName(VString& outName) const
{
	DBQzCatalogLock lock;
	outName = fTaskName;
}

sLONG8 CDBQzContext::LockTableForEdit(CDBQzTable* inTable, sLONG inOption, bool inShared, sLONG inReserved, CDBQzContext** outHolder)
{
	// Cleared first: a null or foreign table answers 0 with no holder.
	if (outHolder)
		*outHolder = nullptr;
	if (!inTable || inTable->GetDatabase() != fDatabase.Get())
		return 0;
	VUUID uuid = inTable->GetUUID();
	// The UUID goes in twice, as the object and as its table; a field lock passes two different
	// ones.
	return fDatabase->LockForEdit(this, uuid, uuid, true, inOption == DBL_TABLE_AND_FIELDS, inShared, outHolder);
}

sLONG8 CDBQzContext::LockFieldForEdit(CDBQzField* inField, bool inShared, sLONG inReserved, CDBQzContext** outHolder)
{
	if (outHolder)
		*outHolder = nullptr;
	CDBQzTable* table = inField ? inField->GetTable() : nullptr;
	if (!table || table->GetDatabase() != fDatabase.Get())
		return 0;
	return fDatabase->LockForEdit(this, inField->GetUUID(), table->GetUUID(), false, false, inShared, outHolder);
}

VError CDBQzContext::UnlockForEdit(sLONG8 inToken)
{
	return fDatabase->UnlockForEdit(this, inToken);
}
