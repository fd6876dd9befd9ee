#pragma once

// The scheduler's side of the window manager's seam: events posted to processes go into
// their queues.

#include "runtime/windows/WindowSeams.h"

class VQzScheduler;

class VSchedulerProcessEvents : public IProcessEvents {
public:
	explicit VSchedulerProcessEvents(VQzScheduler& inScheduler)
		: fScheduler(inScheduler)
	{}
	void PostEventToProcess(ulmo::sLONG inProcess, const VQzEvent& inEvent) override;
	bool CanTakeEventsNow(ulmo::sLONG inProcess) override;
	bool GetNextProcessEvent(double inTicks, VQzEvent& outEvent) override;
	void HandleEventNormally(const VQzEvent& inEvent) override;
	bool DispatchEvent(const VQzEvent& inEvent) override;
	void WakeProcess(ulmo::sLONG inProcess) override;
	bool GetProcessCurrentEvent(ulmo::sLONG inProcess, VQzEvent& outEvent) override;

	IProcessEvents* fPrevious = nullptr;

private:
	VQzScheduler& fScheduler;
};
