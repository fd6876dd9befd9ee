#include "platform/base/VTaskMgr.h"

#include "platform/base/VRoundRobinFiberScheduler.h"
#include "platform/base/VSystem.h"

#include <algorithm>

namespace ulmo {

VTaskMgr* VTaskMgr::Get()
{
	// Never deleted: threads and fibers may still use it while static objects are destroyed.
	static VTaskMgr* sManager = new VTaskMgr;
	return sManager;
}

VTaskMgr::VTaskMgr()
{
	fMainTask = new VTask(eTaskStyleMain, kTASK_KIND_MAIN);
	fMainTask->SetName("Main");
	fDefaultScheduler.Adopt(new VRoundRobinFiberScheduler);
	fScheduler = fDefaultScheduler;
}

void VTaskMgr::AddTask(VTask* inTask)
{
	std::lock_guard<std::mutex> lock(fMutex);
	fTasks.emplace_back(inTask);
	++fStamp;
}

void VTaskMgr::RemoveTask(VTask* inTask)
{
	VRefPtr<VTask> removed; // released outside the lock: it may be the last reference
	{
		std::lock_guard<std::mutex> lock(fMutex);
		auto it = std::find(fTasks.begin(), fTasks.end(), inTask);
		if (it == fTasks.end())
			return;
		removed = std::move(*it);
		fTasks.erase(it);
		++fStamp;
	}
}

void VTaskMgr::GetTasks(std::vector<VRefPtr<VTask>>& outTasks) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	outTasks.clear();
	outTasks.reserve(fTasks.size() + 1);
	outTasks.emplace_back(fMainTask);
	for (const auto& task : fTasks)
		outTasks.push_back(task);
}

sLONG VTaskMgr::GetTaskCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return sLONG(fTasks.size()) + 1;
}

uLONG VTaskMgr::GetStamp() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fStamp;
}

VTask* VTaskMgr::RetainTask(VTaskID inID) const
{
	if (inID == fMainTask->GetID())
		return RetainRefCountable(fMainTask);
	std::lock_guard<std::mutex> lock(fMutex);
	for (const auto& task : fTasks) {
		if (task->GetID() == inID)
			return RetainRefCountable(task.Get());
	}
	return nullptr;
}

bool VTaskMgr::SetFiberScheduler(IFiberScheduler* inScheduler)
{
	if (!VTask::IsCurrentMain())
		return false;
	VRefPtr<IFiberScheduler> old;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		old = std::move(fScheduler);
		fScheduler.Set(inScheduler ? inScheduler : fDefaultScheduler.Get());
		VYieldPacer::SetPacedByClock(fScheduler->TakesYieldsByTheClock());
	}
	// The old scheduler's shortcut would bypass the new one.
	FiberYieldShortcutSlot().Install(nullptr);
	// A fiber waiting inside the old one comes back into it when resumed.
	if (fSchedulerCalls > 0 && old)
		fRetiredSchedulers.push_back(std::move(old));
	return true;
}

IFiberScheduler* VTaskMgr::RetainFiberScheduler() const
{
	// Only the main thread changes the scheduler: its own tasks, which ask at every yield,
	// read it without the lock.
	if (VTask::GetCurrent()->IsCooperative())
		return RetainRefCountable(fScheduler.Get());
	std::lock_guard<std::mutex> lock(fMutex);
	return RetainRefCountable(fScheduler.Get());
}

void VTaskMgr::FiberStoppedBeingScheduled(VTask* inFiber)
{
	if (inFiber && inFiber->IsFiber() && inFiber->GetState() < TS_DEAD)
		inFiber->Kill();
}

void VTaskMgr::WakeMainTask()
{
	VRefPtr<IFiberScheduler> scheduler(RetainFiberScheduler(), false);
	if (scheduler)
		scheduler->WakeMainTask();
}

bool VTaskMgr::KillAllTasks(sLONG inTimeoutMilliseconds)
{
	VTask* current = VTask::GetCurrent();
	std::vector<VRefPtr<VTask>> tasks;
	GetTasks(tasks);
	for (const auto& task : tasks) {
		if (task.Get() != fMainTask && task.Get() != current)
			task->Kill();
	}
	sLONG8 deadline = VSystem::GetCurrentMicroseconds() + sLONG8(std::max<sLONG>(inTimeoutMilliseconds, 0)) * 1000;
	bool allDead = true;
	for (const auto& task : tasks) {
		if (task.Get() == fMainTask || task.Get() == current)
			continue;
		sLONG8 left = std::max<sLONG8>(deadline - VSystem::GetCurrentMicroseconds(), 0);
		if (!task->WaitForDeath(sLONG((left + 999) / 1000)))
			allDead = false;
	}
	return allDead;
}

} // namespace ulmo
