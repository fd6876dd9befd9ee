#pragma once

// Forms shown modeless (a form dialog that returns at once) and the registered dialog records
// take the events of their process's own loop: the forms area installs the service at start-up; without it no form is
// ever modeless and nothing waits.

#include "runtime/ServiceSlot.h"

#include <atomic>
#include <cstdint>

struct VQzEvent;
namespace ulmo {
class VWindow;
}

class IModelessForms {
public:
	// The event, when it is for a modeless form of the current process, goes to it; false
	// otherwise (the loop handles it as before).
	virtual bool HandleModelessEvent(const VQzEvent& inEvent) = 0;
	// The process's method is over: its events go to its modeless forms until they all end.
	virtual void ServeModelessForms() = 0;
	// The event of the window goes to the handler of the dialog record registered for it;
	// false when none took it.
	virtual bool HandleDialogRecordEvent(ulmo::VWindow* inWindow, const VQzEvent& inEvent) = 0;
	// The idle step of the current process's registered dialog records.
	virtual void StepProcessDialogRecords() = 0;
	// The window has closed (the process ending, the application quitting, its stack closed):
	// the dialog registered for it closes and lets its registration go.
	virtual void DialogWindowClosed(ulmo::VWindow* inWindow) = 0;

protected:
	~IModelessForms() = default;
};

class VNoModelessForms : public IModelessForms {
public:
	bool HandleModelessEvent(const VQzEvent&) override { return false; }
	void ServeModelessForms() override {}
	bool HandleDialogRecordEvent(ulmo::VWindow*, const VQzEvent&) override { return false; }
	void StepProcessDialogRecords() override {}
	void DialogWindowClosed(ulmo::VWindow*) override {}
};

VServiceSlot<IModelessForms>& ModelessFormsSlot();

// The modeless forms open in every process, counted by the forms area as they open and close:
// the end of a method asks the service to serve them only while some are open.
extern std::atomic<int32_t> OpenModelessFormCount;

inline void ServeModelessFormsIfAny()
{
	if (OpenModelessFormCount.load(std::memory_order_acquire) > 0) [[unlikely]]
		ModelessFormsSlot().Get().ServeModelessForms();
}
