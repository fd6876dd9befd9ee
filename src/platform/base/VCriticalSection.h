#pragma once

// A recursive lock owned by a task (not by a thread): two fibers of the main thread exclude
// each other like two threads do. A cooperative task that waits for it lets the fibers run,
// so a fiber that holds the lock can finish and give it back.

#include "platform/base/VWaitPoint.h"

namespace ulmo {

class VTask;

class VCriticalSection {
public:
	VCriticalSection() = default;
	VCriticalSection(const VCriticalSection&) = delete;
	VCriticalSection& operator=(const VCriticalSection&) = delete;

	bool Lock();
	bool TryToLock();
	// False when the calling task does not hold the lock.
	bool Unlock();
	// How many times the calling task holds it (0 when another task does, or none).
	sLONG GetUseCount() const;

private:
	mutable std::mutex fMutex;
	VTask* fOwner = nullptr; // not retained: a task holds its locks while it lives
	sLONG fCount = 0;
	std::atomic<sLONG> fBusy{ 0 };
	VWaitPoint fPoint;
};

// Holds a lock for the lifetime of the locker.
template <class T>
class StLocker {
public:
	explicit StLocker(T* inLock)
		: fLock(inLock)
	{
		if (fLock)
			fLock->Lock();
	}
	explicit StLocker(T& inLock)
		: StLocker(&inLock)
	{}
	~StLocker()
	{
		if (fLock)
			fLock->Unlock();
	}
	StLocker(const StLocker&) = delete;
	StLocker& operator=(const StLocker&) = delete;

private:
	T* fLock;
};

} // namespace ulmo
