#pragma once

// A fiber scheduler for tests of what running code sees at its yield points: it gives nothing
// away, and runs fLook at every fEvery-th yield point offered.

#include "platform/base/IFiberScheduler.h"

#include <atomic>
#include <functional>

namespace qztest {

class LookingScheduler : public ulmo::IFiberScheduler {
public:
	int fEvery = 1;
	int fYields = 0;
	std::function<void()> fLook;
	void YieldIfSliceOver() override { Offer(); }
	void YieldIfSliceOverAfter(BeforeYieldProc inBefore, void* inArgument) override
	{
		if (inBefore)
			inBefore(inArgument);
		Offer();
	}
	void YieldToOthers() override {}
	void WaitWhileEqual(const std::atomic<ulmo::sLONG>*, ulmo::sLONG) override {}
	void WaitWhileEqualFor(const std::atomic<ulmo::sLONG>*, ulmo::sLONG, ulmo::sLONG) override {}
	void AdjustBusyCount(bool) override {}
	bool MayWaitForSystemEvents() override { return false; }
	void UpdateCurrentProcessWindows() override {}
	void AdjustNoInterruptCount(bool) override {}
	void WakeMainTask() override {}
	void RequestSystemEventPoll() override {}
	void AdjustMessageLoopCount(bool) override {}

private:
	void Offer()
	{
		if (++fYields % fEvery == 0 && fLook)
			fLook();
	}
};

} // namespace qztest
