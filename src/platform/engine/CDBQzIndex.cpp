/*
 * Reads an index's name and database link while holding the catalog lock.
 */
#include "platform/engine/CDBQzIndex.h"

#include "platform/engine/CDBQzDatabase.h"

using namespace ulmo;

void CDBQzIndex::GetName(VString& outName) const
{
	DBQzCatalogLock lock;
	outName = fName;
}

bool CDBQzIndex::IsValid() const
{
	DBQzCatalogLock lock;
	return fDatabase != nullptr;
}
