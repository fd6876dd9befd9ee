#include "platform/base/VWaitPoint.h"

#include "platform/base/IFiberScheduler.h"
#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"
#include "platform/base/VTaskMgr.h"

#include <chrono>

namespace ulmo {

bool VWaitPoint::WaitWhileEqual(const std::atomic<sLONG>& inVariable, sLONG inValue, sLONG inMilliseconds)
{
	if (inVariable.load() != inValue)
		return true;
	if (inMilliseconds == 0)
		return false;

	fWaiters.fetch_add(1);
	struct Leave {
		std::atomic<sLONG>& fCount;
		~Leave() { fCount.fetch_sub(1); }
	} leave{ fWaiters };

	VTask* current = VTask::GetCurrent();
	if (current->IsCooperative()) {
		VRefPtr<IFiberScheduler> scheduler(VTaskMgr::Get()->RetainFiberScheduler(), false);
		if (inMilliseconds < 0) {
			while (inVariable.load() == inValue)
				scheduler->WaitWhileEqual(&inVariable, inValue);
			return true;
		}
		// A scheduler may come back early; the deadline is ours to keep.
		sLONG8 deadline = VSystem::GetCurrentMicroseconds() + sLONG8(inMilliseconds) * 1000;
		for (;;) {
			if (inVariable.load() != inValue)
				return true;
			sLONG8 left = deadline - VSystem::GetCurrentMicroseconds();
			if (left <= 0)
				return false;
			scheduler->WaitWhileEqualFor(&inVariable, inValue, sLONG((left + 999) / 1000));
		}
	}

	std::unique_lock<std::mutex> lock(fMutex);
	auto changed = [&] { return inVariable.load() != inValue; };
	if (inMilliseconds < 0) {
		fCondition.wait(lock, changed);
		return true;
	}
	return fCondition.wait_for(lock, std::chrono::milliseconds(inMilliseconds), changed);
}

void VWaitPoint::Notify()
{
	// Orders the caller's change of the variable before the count is read (a waiter counts
	// itself before reading the variable).
	std::atomic_thread_fence(std::memory_order_seq_cst);
	if (fWaiters.load() == 0)
		return;
	{
		// Taking the mutex orders this notification after a waiter's check of the variable.
		std::lock_guard<std::mutex> lock(fMutex);
	}
	fCondition.notify_all();
	VTaskMgr::Get()->WakeMainTask();
}

} // namespace ulmo
