/*
 * Resolves the database once, then keeps just the current table number and asks the structure
 * functions for the one after it.
 */
#include "database/access/VTableIterator.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"

using namespace ulmo;

VTableIterator::VTableIterator(VQzDatabase* inDatabase)
	: fDatabase(inDatabase ? inDatabase : VQzDatabase::GetHostDatabase())
	, fTableNumber(::GetFirstTableNumber(fDatabase))
{
}

VDBQzTableProxy* VTableIterator::GetTableProxy() const
{
	return GetTableProxyOfDatabase(fDatabase, fTableNumber);
}

bool VTableIterator::Next()
{
	// At the end it stays there: 0 is not passed on as a table number.
	if (fTableNumber != 0)
		fTableNumber = ::GetNextTableNumber(fDatabase, fTableNumber);
	return fTableNumber != 0;
}
