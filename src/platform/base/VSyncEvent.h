#pragma once

// A manual-reset event shared between tasks of every style: Unlock signals it and lets
// every waiter through until Reset. A cooperative task that waits lets the fibers run.

#include "platform/base/VWaitPoint.h"

namespace ulmo {

class VSyncEvent {
public:
	VSyncEvent() = default;
	VSyncEvent(const VSyncEvent&) = delete;
	VSyncEvent& operator=(const VSyncEvent&) = delete;

	// Waits until the event is signalled.
	bool Lock() { return Lock(-1); }
	// Waits up to the time (negative: no limit); false when it ran out.
	bool Lock(sLONG inMilliseconds) { return fPoint.WaitWhileEqual(fSignalled, 0, inMilliseconds); }
	// Whether the event is signalled, without waiting.
	bool TryToLock() const { return fSignalled.load() != 0; }
	// Signals the event.
	bool Unlock()
	{
		fSignalled.store(1);
		fPoint.Notify();
		return true;
	}
	bool Reset()
	{
		fSignalled.store(0);
		return true;
	}

private:
	std::atomic<sLONG> fSignalled{ 0 };
	VWaitPoint fPoint;
};

} // namespace ulmo
