#pragma once

// The language's semaphores: named marks owned by a process (its number; 0 the main task).
// A process takes a free name, takes again a name it holds, and clears it; others find it
// taken and may wait for it. A process that ends loses every name it held. Waiters are woken
// through their task's message-queue event; no lock is held while anyone waits.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <map>
#include <vector>

class VQzSemaphore : public ulmo::IRefCountable {
public:
	explicit VQzSemaphore(ulmo::sLONG inOwner)
		: fOwner(inOwner)
	{}

	ulmo::sLONG GetOwner() const { return fOwner; }
	// The calling task waits for the release, up to the time; true when released in time and
	// the task is not being killed.
	bool Wait(ulmo::sLONG inMilliseconds);
	// Marks the semaphore released and wakes every waiter.
	void ReleaseWaiters();

private:
	friend class VQzSemaphoreList;
	std::vector<ulmo::VRefPtr<ulmo::VTask>> fWaiters;
	ulmo::VCriticalSection fLock; // waiters and released
	bool fReleased = false;
	ulmo::sLONG fOwner; // set only while the list holds the semaphore alone
};

class VQzSemaphoreList : public ulmo::IRefCountable {
public:
	VQzSemaphoreList();
	VQzSemaphoreList(const VQzSemaphoreList&) = delete;
	VQzSemaphoreList& operator=(const VQzSemaphoreList&) = delete;

	// A semaphore of the owner: the spare when nobody else holds it. One reference.
	VQzSemaphore* NewSemaphore(ulmo::sLONG inKey);
	// Takes a free name, or answers whether the key already holds it.
	bool TryLock(const ulmo::VString& inName, ulmo::sLONG inKey);
	// TryLock, waiting up to the time for the holder's release; 0 fails at once.
	bool LockWithTimeout(const ulmo::VString& inName, ulmo::sLONG inKey, ulmo::sLONG inMilliseconds);
	// Whether the name is held, and by whom (0 when not).
	bool Test(const ulmo::VString& inName, ulmo::sLONG& outOwner);
	// Only the holder clears a name.
	bool Clear(const ulmo::VString& inName, ulmo::sLONG inKey);
	void ReleaseAllOfOwner(ulmo::sLONG inKey);
	void ListNames(std::vector<ulmo::VString>& outNames);
	ulmo::sLONG GetChangeCount();

protected:
	~VQzSemaphoreList() override;

private:
	struct NameLess {
		bool operator()(const ulmo::VString& inA, const ulmo::VString& inB) const { return inA.CompareToString(inB, true) == ulmo::CR_SMALLER; }
	};
	// Under the lock. True when the key holds the name; else outHolder (retained) is the
	// other owner's semaphore.
	VQzSemaphore* NewSemaphoreLocked(ulmo::sLONG inKey);
	bool TryLockLocked(const ulmo::VString& inName, ulmo::sLONG inKey, ulmo::VRefPtr<VQzSemaphore>* outHolder);

	std::map<ulmo::VString, ulmo::VRefPtr<VQzSemaphore>, NameLess> fEntries;
	ulmo::VRefPtr<VQzSemaphore> fSpare;
	ulmo::VCriticalSection fLock; // entries, spare, change count
	ulmo::sLONG fChangeCount = 0;
};

// A name beginning with "$" is local: 1 and the rest of the name. Any other: 2 and the name.
ulmo::sLONG SplitSemaphoreName(const ulmo::VString& inName, ulmo::VString& outName);
// Every list alive releases what the ending process held.
void ReleaseProcessSemaphores(ulmo::sLONG inNumber);
