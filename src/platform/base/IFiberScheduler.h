#pragma once

// What the task layer asks of whoever decides which cooperative task runs. Cooperative
// tasks are fibers on the main thread; the task layer never switches between them on its
// own: every yield and every wait of a cooperative task (the main task included) goes
// through the installed scheduler, which switches with VTask::YieldToFiber.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

#include <atomic>

namespace ulmo {

class IFiberScheduler : public IRefCountable {
public:
	// Called at the yield points of running code: gives the processor away only when the
	// current slice is over.
	virtual void YieldIfSliceOver() = 0;
	// What a yield point has done before the processor may go to other tasks.
	using BeforeYieldProc = void (*)(void* inArgument);
	// YieldIfSliceOver, calling inBefore(inArgument) just before the processor is given away,
	// and only then. A scheduler that cannot tell calls it every time.
	virtual void YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument)
	{
		inBefore(inArgument);
		YieldIfSliceOver();
	}
	// Whether running code's yield points (VYieldPacer) may come once a clock tick: true for a
	// scheduler that gives the processor away only at the end of slices of a tick or more; by
	// default they come every few steps, for a scheduler that looks at each one.
	virtual bool TakesYieldsByTheClock() const { return false; }
	// Gives the other cooperative tasks a turn now.
	virtual void YieldToOthers() = 0;
	// Returns once *inVariable differs from inValue. The variable may be changed by any
	// thread; who changes it calls WakeMainTask afterwards.
	virtual void WaitWhileEqual(const std::atomic<sLONG>* inVariable, sLONG inValue) = 0;
	// The same, also returning when inMilliseconds have passed.
	virtual void WaitWhileEqualFor(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG inMilliseconds) = 0;
	virtual void AdjustBusyCount(bool inLeave) = 0;
	virtual bool MayWaitForSystemEvents() = 0;
	virtual void UpdateCurrentProcessWindows() = 0;
	virtual void AdjustNoInterruptCount(bool inDecrement) = 0;
	// Any thread: something a cooperative task waits for may have changed.
	virtual void WakeMainTask() = 0;
	virtual void RequestSystemEventPoll() = 0;
	virtual void AdjustMessageLoopCount(bool inIncrement) = 0;
};

} // namespace ulmo
