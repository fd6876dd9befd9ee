#pragma once

// The record locks of one open database: (table, record) to the base context that holds
// it. They live in memory, which is why a data file is opened by one process at a time
// (DBQzFileLock). A context may take a record it holds again; each take is given back once.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VYieldingSpinLock.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <utility>

class CDBQzBaseContext;

// What a refused caller learns about the holder of a record.
struct DBQzLockHolder {
	ulmo::VString fUserName;
	ulmo::VString fTaskName;
	ulmo::VRefPtr<ulmo::IRefCountable> fExtraData; // set by the holder (SetExtraData)
};

class DBQzRecordLocks {
public:
	// True when the context holds the record now (inTakes more times); false when another
	// one does.
	bool Lock(ulmo::sLONG inTable, ulmo::sLONG inRecord, CDBQzBaseContext* inContext, ulmo::sLONG inTakes = 1);
	void Unlock(ulmo::sLONG inTable, ulmo::sLONG inRecord, CDBQzBaseContext* inContext);
	// Unlock for each (table, record) of the list, in one hold of the map.
	void UnlockEach(const std::deque<std::pair<ulmo::sLONG, ulmo::sLONG>>& inRecords, CDBQzBaseContext* inContext);
	void ReleaseAll(CDBQzBaseContext* inContext);
	// True when a context other than inContext holds the record.
	bool IsHeldByAnother(ulmo::sLONG inTable, ulmo::sLONG inRecord, const CDBQzBaseContext* inContext) const;
	// False when nobody holds the record.
	bool GetHolder(ulmo::sLONG inTable, ulmo::sLONG inRecord, DBQzLockHolder& outHolder) const;

private:
	// Held for a few map operations at a time, by any thread, never across a fiber switch:
	// a flag spun on (yielding the thread) costs a fraction of a mutex on every record save.
	using SpinLock = ulmo::VYieldingSpinLock;
	// The locks in one open-addressed table (linear probing; a removal shifts the entries of
	// its run back): a lock taken or given back allocates nothing.
	struct Slot {
		ulmo::uLONG8 fKey = 0;
		CDBQzBaseContext* fContext = nullptr; // weak: a context gives its locks back when it closes
		ulmo::sLONG fCount = 0; // 0: the slot is free
	};
	static ulmo::uLONG8 Key(ulmo::sLONG inTable, ulmo::sLONG inRecord) { return (ulmo::uLONG8(ulmo::uLONG(inTable)) << 32) | ulmo::uLONG(inRecord); }
	size_t Home(ulmo::uLONG8 inKey) const { return size_t((inKey * 0x9E3779B97F4A7C15ULL) >> 32) & (fSlots.size() - 1); }
	// The slot holding the key, or null.
	Slot* Find(ulmo::uLONG8 inKey);
	const Slot* Find(ulmo::uLONG8 inKey) const { return const_cast<DBQzRecordLocks*>(this)->Find(inKey); }
	void Remove(Slot* inSlot);
	void UnlockKey(ulmo::uLONG8 inKey, CDBQzBaseContext* inContext);
	mutable SpinLock fMutex;
	std::vector<Slot> fSlots; // a power of two long, at most half used (short probe runs)
	size_t fUsed = 0;
};
