#pragma once

// Where the main task waits for system events. The headless queue takes what tests post and
// what the headless window server injects. Any thread may wake the waiter, and a wake is
// kept until a wait takes it: one that comes while the main task is still busy ends its next
// wait at once instead of being lost.

#include "platform/javascript/IWebKitView.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/windows/VQzEvent.h"

#include <condition_variable>
#include <deque>
#include <mutex>

using VSystemEvent = VQzEvent;

class ISystemEventSource : public ulmo::IRefCountable {
public:
	// Waits up to inTicks (1/60 s; 0 only looks) for an event. True with the event when one
	// came; false on a wake or when the time ran out.
	virtual bool WaitForEvent(double inTicks, VSystemEvent& outEvent) = 0;
	// Any thread: ends the current or the next wait.
	virtual void Wake() = 0;
};

class VHeadlessEventSource : public ISystemEventSource, public ulmo::IPaneEventSink {
public:
	// Any thread: queues an event and wakes the waiter.
	virtual void PostEvent(const VSystemEvent& inEvent);
	// The window server's input, as the event routed by its window.
	void PostPaneEvent(const ulmo::VPaneEvent& inEvent) override { PostEvent(MakeInputEvent(inEvent)); }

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

// The queue of the window server's input while it lives (it is the server's event sink).
// With a display backend the main task sleeps in the display's own wait, which the server's
// Wake ends from any thread; headless, it sleeps as the headless queue does.
class VPaneEventSource : public VHeadlessEventSource {
public:
	VPaneEventSource();
	~VPaneEventSource() override;

	void PostEvent(const VSystemEvent& inEvent) override;
	bool WaitForEvent(double inTicks, VSystemEvent& outEvent) override;
	void Wake() override;

private:
	bool WaitForWindowServer(double inTicks, VSystemEvent& outEvent);

	// While web views live, the wait also ends when the engine has work.
	ulmo::VWebKitWait fWebKitWait;
};
