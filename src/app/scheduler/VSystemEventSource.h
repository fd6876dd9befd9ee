#pragma once

// Where the main task waits for system events. A headless queue for now (tests post events
// into it); the window server's backend takes its place later. Any thread may wake the
// waiter, and a wake is kept until a wait takes it: one that comes while the main task is
// still busy ends its next wait at once instead of being lost.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct VSystemEvent {
	ulmo::sLONG fKind = 0;
	ulmo::sLONG fMessage = 0;
	// The process the event is for (0 the main task); stands in for the routing by window
	// until processes own windows.
	ulmo::sLONG fProcess = 0;
};

class ISystemEventSource : public ulmo::IRefCountable {
public:
	// Waits up to inTicks (1/60 s; 0 only looks) for an event. True with the event when one
	// came; false on a wake or when the time ran out.
	virtual bool WaitForEvent(double inTicks, VSystemEvent& outEvent) = 0;
	// Any thread: ends the current or the next wait.
	virtual void Wake() = 0;
};

class VHeadlessEventSource : public ISystemEventSource {
public:
	// Any thread: queues an event and wakes the waiter.
	void PostEvent(const VSystemEvent& inEvent);

	bool WaitForEvent(double inTicks, VSystemEvent& outEvent) override;
	void Wake() override;

	// How many waits slept, and ended by a wake (for tests and benchmarks).
	ulmo::sLONG GetWaitCount() const;
	ulmo::sLONG GetWakeCount() const;

private:
	mutable std::mutex fMutex;
	std::condition_variable fCondition;
	std::deque<VSystemEvent> fEvents;
	bool fWoken = false;
	ulmo::sLONG fWaits = 0;
	ulmo::sLONG fWakes = 0;
};
