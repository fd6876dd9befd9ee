#pragma once

// The list of running tasks, the main task and the fiber scheduler in charge of the
// cooperative tasks.

#include "platform/base/IFiberScheduler.h"
#include "platform/base/VTask.h"

#include <mutex>
#include <vector>

namespace ulmo {

class VTaskMgr {
public:
	// The one manager, made on first use and kept to the end of the process.
	static VTaskMgr* Get();

	// The tasks that were run and are not dead yet (the main task first), retained.
	void GetTasks(std::vector<VRefPtr<VTask>>& outTasks) const;
	sLONG GetTaskCount() const;
	// Changes whenever a task is added to the list or leaves it.
	uLONG GetStamp() const;
	VTask* GetMainTask() const { return fMainTask; }
	VTask* GetCurrentTask() const { return VTask::GetCurrent(); }
	// A task of the list by its id, retained; null when none.
	VTask* RetainTask(VTaskID inID) const;

	// Installs the scheduler of the cooperative tasks (null: the toolkit's round robin).
	// Main thread only; answers false elsewhere.
	bool SetFiberScheduler(IFiberScheduler* inScheduler);
	// The scheduler in charge, retained.
	IFiberScheduler* RetainFiberScheduler() const;
	// Main thread only (its cooperative tasks' yields): the scheduler in charge, with no
	// reference taken, for one call. A scheduler replaced while such calls are under way (a
	// fiber waits inside one) is kept until the last of them has left. Pair each with
	// LeaveSchedulerCall.
	IFiberScheduler* EnterSchedulerCall()
	{
		++fSchedulerCalls;
		return fScheduler.Get();
	}
	void LeaveSchedulerCall()
	{
		if (--fSchedulerCalls == 0 && !fRetiredSchedulers.empty())
			fRetiredSchedulers.clear();
	}
	// A scheduler tells that it will not run this fiber any more: the fiber is killed, and
	// the scheduler in charge afterwards runs it to its end.
	void FiberStoppedBeingScheduled(VTask* inFiber);
	// Wakes the main thread out of an idle wait of the scheduler (any thread).
	void WakeMainTask();

	// Kills every task but the main and the calling one and waits up to the time for their
	// deaths (a cooperative caller lets the fibers run meanwhile). True when all died.
	bool KillAllTasks(sLONG inTimeoutMilliseconds);

private:
	friend class VTask;
	VTaskMgr();

	void AddTask(VTask* inTask);
	void RemoveTask(VTask* inTask);

	mutable std::mutex fMutex;
	std::vector<VRefPtr<VTask>> fTasks; // run and not dead, in order of running
	uLONG fStamp = 0;
	VTask* fMainTask = nullptr;
	VRefPtr<IFiberScheduler> fScheduler;
	VRefPtr<IFiberScheduler> fDefaultScheduler;
	// Main thread only: calls entered by EnterSchedulerCall and not left, and the schedulers
	// replaced meanwhile.
	sLONG fSchedulerCalls = 0;
	std::vector<VRefPtr<IFiberScheduler>> fRetiredSchedulers;
};

} // namespace ulmo
