/*
 * Hands the lock to one task at a time: fMutex guards owner and count just briefly, while fBusy
 * mirrors ownership as the value waiters watch.
 */
#include "platform/base/VCriticalSection.h"

#include "platform/base/VTask.h"

namespace ulmo {

bool VCriticalSection::Lock()
{
	VTask* me = VTask::GetCurrent();
	for (;;) {
		{
			// This guard ends before the wait below, because Unlock needs fMutex to clear the
			// owner.
			std::lock_guard<std::mutex> lock(fMutex);
			if (fOwner == nullptr || fOwner == me) {
				fOwner = me;
				++fCount;
				fBusy.store(1);
				return true;
			}
		}
		// Another task may take it first once it is free: look again.
		fPoint.WaitWhileEqual(fBusy, 1, -1);
	}
}

bool VCriticalSection::TryToLock()
{
	VTask* me = VTask::GetCurrent();
	std::lock_guard<std::mutex> lock(fMutex);
	if (fOwner != nullptr && fOwner != me)
		return false;
	fOwner = me;
	++fCount;
	fBusy.store(1);
	return true;
}

bool VCriticalSection::Unlock()
{
	VTask* me = VTask::GetCurrent();
	{
		std::lock_guard<std::mutex> lock(fMutex);
		if (fOwner != me || fCount == 0)
			return false;
		// After two Locks, the first Unlock leaves the count at 1 and the lock held.
		if (--fCount > 0)
			return true;
		fOwner = nullptr;
		fBusy.store(0);
	}
	fPoint.Notify();
	return true;
}

sLONG VCriticalSection::GetUseCount() const
{
	VTask* me = VTask::GetCurrent();
	std::lock_guard<std::mutex> lock(fMutex);
	return fOwner == me ? fCount : 0;
}

} // namespace ulmo
