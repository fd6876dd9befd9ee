#include "platform/engine/DBQzRecordLocks.h"

#include "platform/engine/CDBQzBaseContext.h"

using namespace ulmo;

bool DBQzRecordLocks::Lock(sLONG inTable, sLONG inRecord, CDBQzBaseContext* inContext, sLONG inTakes)
{
	std::lock_guard<SpinLock> guard(fMutex);
	Entry& entry = fLocks[Key(inTable, inRecord)];
	if (entry.fContext && entry.fContext != inContext)
		return false;
	entry.fContext = inContext;
	entry.fCount += inTakes;
	return true;
}

void DBQzRecordLocks::Unlock(sLONG inTable, sLONG inRecord, CDBQzBaseContext* inContext)
{
	std::lock_guard<SpinLock> guard(fMutex);
	auto found = fLocks.find(Key(inTable, inRecord));
	if (found != fLocks.end() && found->second.fContext == inContext && --found->second.fCount <= 0)
		fLocks.erase(found);
}

void DBQzRecordLocks::UnlockEach(const std::deque<std::pair<sLONG, sLONG>>& inRecords, CDBQzBaseContext* inContext)
{
	std::lock_guard<SpinLock> guard(fMutex);
	for (auto [table, record] : inRecords) {
		auto found = fLocks.find(Key(table, record));
		if (found != fLocks.end() && found->second.fContext == inContext && --found->second.fCount <= 0)
			fLocks.erase(found);
	}
}

void DBQzRecordLocks::ReleaseAll(CDBQzBaseContext* inContext)
{
	std::lock_guard<SpinLock> guard(fMutex);
	std::erase_if(fLocks, [inContext](const auto& inEntry) { return inEntry.second.fContext == inContext; });
}

bool DBQzRecordLocks::IsHeldByAnother(sLONG inTable, sLONG inRecord, const CDBQzBaseContext* inContext) const
{
	std::lock_guard<SpinLock> guard(fMutex);
	auto found = fLocks.find(Key(inTable, inRecord));
	return found != fLocks.end() && found->second.fContext != inContext;
}

bool DBQzRecordLocks::GetHolder(sLONG inTable, sLONG inRecord, DBQzLockHolder& outHolder) const
{
	std::lock_guard<SpinLock> guard(fMutex);
	auto found = fLocks.find(Key(inTable, inRecord));
	if (found == fLocks.end())
		return false;
	// The holder cannot go meanwhile: it takes this mutex to give its locks back.
	found->second.fContext->GetDescription(outHolder);
	return true;
}
