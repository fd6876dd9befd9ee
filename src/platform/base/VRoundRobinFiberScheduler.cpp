#include "platform/base/VRoundRobinFiberScheduler.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace ulmo {

namespace {

// An idle main thread looks again at least this often, for waits on variables that were
// changed without a wake-up.
constexpr sLONG8 kIdlePollMicros = 1000000 / 60;

} // namespace

void VRoundRobinFiberScheduler::YieldIfSliceOver()
{
	if (VSystem::GetCurrentMicroseconds() - fSliceStart >= fSliceLength)
		YieldToOthers();
}

void VRoundRobinFiberScheduler::YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument)
{
	if (VSystem::GetCurrentMicroseconds() - fSliceStart >= fSliceLength) {
		inBefore(inArgument);
		YieldToOthers();
	}
}

void VRoundRobinFiberScheduler::YieldToOthers()
{
	VTask* current = VTask::GetCurrent();
	if (current->IsFiber()) {
		VTask::GetMain()->YieldToFiber();
	} else if (current->IsMain()) {
		RunReadyFibers(nullptr);
		fSliceStart = VSystem::GetCurrentMicroseconds();
	}
}

void VRoundRobinFiberScheduler::WaitWhileEqual(const std::atomic<sLONG>* inVariable, sLONG inValue)
{
	if (inVariable->load() != inValue)
		return;
	if (VTask::GetCurrent()->IsFiber())
		FiberWait(inVariable, inValue, -1);
	else
		MainWait(inVariable, inValue, -1);
}

void VRoundRobinFiberScheduler::WaitWhileEqualFor(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG inMilliseconds)
{
	if (inVariable->load() != inValue)
		return;
	sLONG8 deadline = VSystem::GetCurrentMicroseconds() + sLONG8(std::max<sLONG>(inMilliseconds, 0)) * 1000;
	if (VTask::GetCurrent()->IsFiber())
		FiberWait(inVariable, inValue, deadline);
	else
		MainWait(inVariable, inValue, deadline);
}

void VRoundRobinFiberScheduler::FiberWait(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG8 inDeadline)
{
	VTask* me = VTask::GetCurrent();
	fWaits[me] = Wait{ inVariable, inValue, inDeadline };
	// Another scheduler may resume the fiber early: look again each time.
	while (inVariable->load() == inValue && (inDeadline < 0 || VSystem::GetCurrentMicroseconds() < inDeadline))
		VTask::GetMain()->YieldToFiber();
	fWaits.erase(me);
}

void VRoundRobinFiberScheduler::MainWait(const std::atomic<sLONG>* inVariable, sLONG inValue, sLONG8 inDeadline)
{
	for (;;) {
		if (inVariable->load() != inValue)
			return;
		sLONG8 now = VSystem::GetCurrentMicroseconds();
		if (inDeadline >= 0 && now >= inDeadline)
			return;
		sLONG8 nearest = now + kIdlePollMicros;
		if (RunReadyFibers(&nearest))
			continue;
		if (inDeadline >= 0)
			nearest = std::min(nearest, inDeadline);
		if (inVariable->load() == inValue)
			IdleUntil(nearest);
	}
}

bool VRoundRobinFiberScheduler::IsReady(VTask* inFiber, sLONG8 inNow, sLONG8* ioNearestDeadline) const
{
	auto it = fWaits.find(inFiber);
	if (it == fWaits.end())
		return true;
	const Wait& wait = it->second;
	if (wait.fVariable->load() != wait.fValue)
		return true;
	if (wait.fDeadline >= 0) {
		if (inNow >= wait.fDeadline)
			return true;
		if (ioNearestDeadline && wait.fDeadline < *ioNearestDeadline)
			*ioNearestDeadline = wait.fDeadline;
	}
	return false;
}

bool VRoundRobinFiberScheduler::RunReadyFibers(sLONG8* outNearestDeadline)
{
	std::vector<VRefPtr<VTask>> tasks;
	VTaskMgr::Get()->GetTasks(tasks);
	bool ranOne = false;
	// The main task's time up to the pass is its own; each fiber's slice is the fiber's.
	VTask::AccountRun(VTask::GetMain());
	for (const auto& task : tasks) {
		if (!task->IsFiber() || task->GetState() == TS_DEAD)
			continue;
		if (!IsReady(task.Get(), VSystem::GetCurrentMicroseconds(), outNearestDeadline))
			continue;
		fSliceStart = VSystem::GetCurrentMicroseconds();
		task->YieldToFiber();
		VTask::AccountRun(task.Get());
		ranOne = true;
	}
	// Waits of fibers that died are of no use any more.
	for (auto it = fWaits.begin(); it != fWaits.end();) {
		bool alive = std::any_of(tasks.begin(), tasks.end(), [&](const VRefPtr<VTask>& t) { return t.Get() == it->first && t->GetState() != TS_DEAD; });
		it = alive ? std::next(it) : fWaits.erase(it);
	}
	return ranOne;
}

void VRoundRobinFiberScheduler::IdleUntil(sLONG8 inDeadline)
{
	sLONG8 left = inDeadline - VSystem::GetCurrentMicroseconds();
	std::unique_lock<std::mutex> lock(fIdleMutex);
	if (left > 0 && !fWoken) {
		VTask::FlushCPUAccounting();
		fIdleCondition.wait_for(lock, std::chrono::microseconds(left), [this] { return fWoken; });
		VTask::FlushCPUAccounting();
	}
	fWoken = false;
}

void VRoundRobinFiberScheduler::WakeMainTask()
{
	{
		std::lock_guard<std::mutex> lock(fIdleMutex);
		fWoken = true;
	}
	fIdleCondition.notify_all();
}

void VRoundRobinFiberScheduler::AdjustBusyCount(bool inLeave)
{
	if (inLeave)
		--fBusyCount;
	else
		++fBusyCount;
}

bool VRoundRobinFiberScheduler::MayWaitForSystemEvents() { return fBusyCount.load() == 0; }

void VRoundRobinFiberScheduler::AdjustNoInterruptCount(bool inDecrement) { fNoInterruptCount += inDecrement ? -1 : 1; }

void VRoundRobinFiberScheduler::AdjustMessageLoopCount(bool inIncrement) { fMessageLoopCount += inIncrement ? 1 : -1; }

} // namespace ulmo
