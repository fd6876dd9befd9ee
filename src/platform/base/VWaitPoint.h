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
	// To be called after changing a variable that tasks wait for here.
	void Notify();

private:
	std::mutex fMutex;
	std::condition_variable fCondition;
};

}	// namespace ulmo
