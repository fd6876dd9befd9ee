#pragma once

// The toolkit's own fiber scheduler, in charge until an application installs its own:
// the main task runs the ready fibers one after the other in the order they were run, each
// until it yields or waits. A fiber that yields goes back to the main task. When the main
// task waits and no fiber is ready, the main thread sleeps until woken or until the nearest
// deadline of a fiber's timed wait.

#include "platform/base/IFiberScheduler.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace ulmo {

class VTask;

class VRoundRobinFiberScheduler : public IFiberScheduler {
public:
	VRoundRobinFiberScheduler() = default;

	// Length of a slice for YieldIfSliceOver, in microseconds (0: every yield switches).
	void SetSliceLength(sLONG8 inMicroseconds) { fSliceLength = inMicroseconds; }

	void YieldIfSliceOver() override;
	void YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument) override;
	void YieldToOthers() override;
	void WaitWhileEqual(const std::atomic<sLONG>* inVariable, sLONG inValue) override;
	void WaitWhileEqualFor(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG inMilliseconds) override;
	void AdjustBusyCount(bool inLeave) override;
	bool MayWaitForSystemEvents() override;
	// There are no windows at this level: nothing to update.
	void UpdateCurrentProcessWindows() override {}
	void AdjustNoInterruptCount(bool inDecrement) override;
	void WakeMainTask() override;
	void RequestSystemEventPoll() override {}
	void AdjustMessageLoopCount(bool inIncrement) override;

	sLONG GetBusyCount() const { return fBusyCount.load(); }
	sLONG GetNoInterruptCount() const { return fNoInterruptCount; }
	sLONG GetMessageLoopCount() const { return fMessageLoopCount; }

private:
	struct Wait {
		const std::atomic<sLONG>* fVariable;
		sLONG fValue;
		sLONG8 fDeadline; // microseconds; -1 without one
	};

	// One pass over the ready fibers, from the main task; answers whether one ran.
	bool RunReadyFibers(sLONG8* outNearestDeadline);
	bool IsReady(VTask* inFiber, sLONG8 inNow, sLONG8* ioNearestDeadline) const;
	void FiberWait(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG8 inDeadline);
	void MainWait(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG8 inDeadline);
	void IdleUntil(sLONG8 inDeadline);

	sLONG8 fSliceLength = 1000000 / 60;
	sLONG8 fSliceStart = 0;
	std::unordered_map<VTask*, Wait> fWaits; // fibers waiting, touched on the main thread only
	std::atomic<sLONG> fBusyCount{ 0 };
	sLONG fNoInterruptCount = 0;
	sLONG fMessageLoopCount = 0;

	std::mutex fIdleMutex;
	std::condition_variable fIdleCondition;
	bool fWoken = false;
};

} // namespace ulmo
