#pragma once

// A place where tasks wait for an atomic variable to change. Threads sleep on a condition
// variable; cooperative tasks (the main task and fibers) hand the processor to the fiber
// scheduler meanwhile, so that the main thread never blocks while another fiber could run.

#include "platform/base/VTypes.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ulmo {

class VWaitPoint {
public:
	// True when the variable differs from the value; false when inMilliseconds ran out
	// first (a negative time waits without limit).
	bool WaitWhileEqual(const std::atomic<sLONG>& inVariable, sLONG inValue, sLONG inMilliseconds);
	// To be called after changing a variable that tasks wait for here. Costs one atomic read
	// when nobody waits.
	void Notify();

private:
	// Tasks inside WaitWhileEqual: counted before they look at the variable, so a change made
	// before Notify reads 0 here is seen by every later waiter.
	std::atomic<sLONG> fWaiters{ 0 };
	std::mutex fMutex;
	std::condition_variable fCondition;
};

} // namespace ulmo
