#pragma once

// The main-task scheduler over a headless event source and the process manager, installed
// for one benchmark; at its end the processes left run to their end.

#include "app/scheduler/VQzScheduler.h"
#include "runtime/tasks/VQzTaskManager.h"

class SchedulerScope {
public:
	SchedulerScope()
	{
		fEvents.Adopt(new VHeadlessEventSource);
		VQzScheduler::InstallMainTaskScheduler(fEvents.Get());
		VQzTaskManager::Set(&fManager);
	}
	~SchedulerScope()
	{
		VQzScheduler::Get()->RunWhile([] { return IsAnyProcessAlive(); });
		VQzScheduler::RemoveMainTaskScheduler();
		VQzTaskManager::Set(nullptr);
	}
	SchedulerScope(const SchedulerScope&) = delete;
	SchedulerScope& operator=(const SchedulerScope&) = delete;

	VQzScheduler& Scheduler() { return *VQzScheduler::Get(); }
	VHeadlessEventSource& Events() { return *fEvents; }
	// Asks every process to end (those that serve until told to stop).
	void AbortAll()
	{
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next())
			it.GetCurrentTask()->Abort();
	}

private:
	ulmo::VRefPtr<VHeadlessEventSource> fEvents;
	VQzTaskManager fManager;
};
