/*
 * Tracks which context holds which record, in a table probed linearly from each key's home slot.
 * The public methods take the spin lock once, then use helpers (Find, Remove, UnlockKey) that
 * expect it held. No free slot may lie between a key's home and its entry, since Find stops at the
 * first free one; adding, growing and removing all keep this rule.
 */
#include "platform/engine/DBQzRecordLocks.h"

#include "platform/engine/CDBQzBaseContext.h"

#include <algorithm>

using namespace ulmo;

DBQzRecordLocks::Slot* DBQzRecordLocks::Find(uLONG8 inKey)
{
	if (fSlots.empty())
		return nullptr;
	// The loop ends because at least half of the slots are free.
	for (size_t i = Home(inKey);; i = (i + 1) & (fSlots.size() - 1)) {
		Slot& slot = fSlots[i];
		if (slot.fCount == 0)
			return nullptr;
		if (slot.fKey == inKey)
			return &slot;
	}
}

void DBQzRecordLocks::Remove(Slot* inSlot)
{
	const size_t mask = fSlots.size() - 1;
	size_t hole = size_t(inSlot - fSlots.data());
	// The entries after the hole whose home is not between the hole and them move into it.
	for (size_t i = (hole + 1) & mask; fSlots[i].fCount != 0; i = (i + 1) & mask) {
		size_t home = Home(fSlots[i].fKey);
		// The two cases are a run that has wrapped past the end and one that has not. In 64 slots,
		// with the hole at 62 and an entry at 1, homes 63, 0 and 1 stay; home 62 moves, as a free
		// slot there would hide it from Find.
		bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
		if (!stays) {
			fSlots[hole] = fSlots[i];
			hole = i;
		}
	}
	fSlots[hole] = Slot();
	--fUsed;
}

bool DBQzRecordLocks::Lock(sLONG inTable, sLONG inRecord, CDBQzBaseContext* inContext, sLONG inTakes)
{
	const uLONG8 key = Key(inTable, inRecord);
	std::lock_guard<SpinLock> guard(fMutex);
	if (Slot* slot = Find(key)) {
		if (slot->fContext != inContext)
			return false;
		slot->fCount += inTakes;
		return true;
	}
	// An entry with a count of 0 would read as a free slot, so none is stored.
	if (inTakes <= 0)
		return true;
	// With 64 slots the 32nd lock still fits ((31 + 1) * 2 = 64) and the 33rd doubles the table.
	// Homes depend on the size, so the entries are placed again.
	if ((fUsed + 1) * 2 > fSlots.size()) {
		std::vector<Slot> old(std::max<size_t>(64, fSlots.size() * 2));
		old.swap(fSlots);
		for (const Slot& entry : old) {
			if (entry.fCount == 0)
				continue;
			size_t i = Home(entry.fKey);
			while (fSlots[i].fCount != 0)
				i = (i + 1) & (fSlots.size() - 1);
			fSlots[i] = entry;
		}
	}
	size_t i = Home(key);
	while (fSlots[i].fCount != 0)
		i = (i + 1) & (fSlots.size() - 1);
	fSlots[i] = Slot{ key, inContext, inTakes };
	++fUsed;
	return true;
}

void DBQzRecordLocks::UnlockKey(uLONG8 inKey, CDBQzBaseContext* inContext)
{
	Slot* slot = Find(inKey);
	// Giving back a record that another context holds, or nobody, changes nothing.
	if (slot && slot->fContext == inContext && --slot->fCount <= 0)
		Remove(slot);
}

void DBQzRecordLocks::Unlock(sLONG inTable, sLONG inRecord, CDBQzBaseContext* inContext)
{
	std::lock_guard<SpinLock> guard(fMutex);
	UnlockKey(Key(inTable, inRecord), inContext);
}

void DBQzRecordLocks::UnlockEach(const std::deque<std::pair<sLONG, sLONG>>& inRecords, CDBQzBaseContext* inContext)
{
	std::lock_guard<SpinLock> guard(fMutex);
	for (auto [table, record] : inRecords)
		UnlockKey(Key(table, record), inContext);
}

void DBQzRecordLocks::ReleaseAll(CDBQzBaseContext* inContext)
{
	std::lock_guard<SpinLock> guard(fMutex);
	// The others' entries are placed again (rare: a context closes).
	std::vector<Slot> old;
	old.swap(fSlots);
	fSlots.assign(old.size(), Slot());
	fUsed = 0;
	for (const Slot& entry : old) {
		if (entry.fCount == 0 || entry.fContext == inContext)
			continue;
		size_t i = Home(entry.fKey);
		while (fSlots[i].fCount != 0)
			i = (i + 1) & (fSlots.size() - 1);
		fSlots[i] = entry;
		++fUsed;
	}
}

bool DBQzRecordLocks::IsHeldByAnother(sLONG inTable, sLONG inRecord, const CDBQzBaseContext* inContext) const
{
	std::lock_guard<SpinLock> guard(fMutex);
	const Slot* slot = Find(Key(inTable, inRecord));
	return slot && slot->fContext != inContext;
}

bool DBQzRecordLocks::GetHolder(sLONG inTable, sLONG inRecord, DBQzLockHolder& outHolder) const
{
	std::lock_guard<SpinLock> guard(fMutex);
	const Slot* slot = Find(Key(inTable, inRecord));
	if (!slot)
		return false;
	// The holder cannot go meanwhile: it takes this lock to give its locks back.
	slot->fContext->GetDescription(outHolder);
	return true;
}
