// Structure-edit locks of the contexts of one database.

#include "platform/engine/CDBQzDatabase.h"

#include "platform/engine/CDBQzContext.h"

#include <algorithm>

using namespace ulmo;

// Returns a token for UnlockForEdit, or 0 when refused. A context never conflicts with its own
// locks, so it may hold several on one object. On a conflict outHolder gets the first holder
// found, retained, and the caller has to release it.
sLONG8 CDBQzDatabase::LockForEdit(CDBQzContext* inContext, const VUUID& inObject, const VUUID& inTable, bool inIsTable, bool inWithFields, bool inShared, CDBQzContext** outHolder)
{
	if (outHolder)
		*outHolder = nullptr;
	DBQzCatalogLock lock;
	if (!fConnection || !inContext)
		return 0;
	for (auto& held : fEditLocks) {
		// A context going away gives its locks back; it holds nothing any more.
		if (held.fContext == inContext || held.fContext->GetRefCount() <= 0)
			continue;
		// Two shared locks go together; one exclusive side is enough to conflict.
		bool bothShared = inShared && held.fShared;
		bool sameObject = held.fObject == inObject;
		// Covering works both ways: a field is refused while another context holds its table with
		// fields, and a table wanted with fields is refused while another holds one of its fields.
		bool tableCoversField = !inIsTable && held.fIsTable && held.fWithFields && held.fObject == inTable;
		bool fieldInTable = inIsTable && inWithFields && !held.fIsTable && held.fTable == inObject;
		if ((sameObject || tableCoversField || fieldInTable) && !bothShared) {
			if (outHolder)
				*outHolder = RetainRefCountable(held.fContext);
			return 0;
		}
	}
	EditLock added;
	added.fToken = fNextLockToken++;
	added.fContext = inContext;
	added.fObject = inObject;
	added.fTable = inTable;
	added.fIsTable = inIsTable;
	added.fWithFields = inWithFields;
	added.fShared = inShared;
	fEditLocks.push_back(added);
	return added.fToken;
}

VError CDBQzDatabase::UnlockForEdit(CDBQzContext* inContext, sLONG8 inToken)
{
	DBQzCatalogLock lock;
	// Token and context must both match: a context cannot free another's lock, and a second unlock
	// finds nothing.
	auto it = std::find_if(fEditLocks.begin(), fEditLocks.end(), [&](auto& held) { return held.fToken == inToken && held.fContext == inContext; });
	if (it == fEditLocks.end())
		return VE_DBQZ_INVALID_ARGUMENT;
	fEditLocks.erase(it);
	return VE_OK;
}

void CDBQzDatabase::ReleaseEditLocksOf(CDBQzContext* inContext)
{
	DBQzCatalogLock lock;
	std::erase_if(fEditLocks, [&](auto& held) { return held.fContext == inContext; });
}

// Shared locks of other contexts count here as well, unlike in LockForEdit, where two shared ones
// pass.
bool CDBQzDatabase::IsLockedByOther(CDBQzContext* inContext, const VUUID& inObject, const VUUID& inTable) const
{
	DBQzCatalogLock lock;
	for (auto& held : fEditLocks) {
		if (held.fContext == inContext)
			continue;
		if (held.fObject == inObject)
			return true;
		// A table locked with its fields protects them too.
		if (inObject != inTable && held.fIsTable && held.fWithFields && held.fObject == inTable)
			return true;
	}
	return false;
}
