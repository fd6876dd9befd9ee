#pragma once

// What the window manager and the event processes ask of the main task's scheduler, which
// installs it with itself: posting events into a process's queue, taking them, and handing
// them on. Without the scheduler there is no queue: posted events are dropped and a process
// waiting for one sleeps its wait out.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

struct VQzEvent;

namespace ulmo {
class VWindow;
}

class IProcessEvents {
public:
	virtual ~IProcessEvents() = default;
	virtual void PostEventToProcess(ulmo::sLONG inProcess, const VQzEvent& inEvent) = 0;
	virtual bool CanTakeEventsNow(ulmo::sLONG inProcess) = 0;
	// In a process: the next event for its own code, waiting up to the ticks.
	virtual bool GetNextProcessEvent(double inTicks, VQzEvent& outEvent) = 0;
	// The handling the event would have had without an event owner: it goes to the process
	// of its window.
	virtual void HandleEventNormally(const VQzEvent& inEvent) = 0;
	// The event's own handling (an update draws its window); true when it handled itself.
	virtual bool DispatchEvent(const VQzEvent& inEvent) = 0;
	// The process waiting for an event gets its turn at once.
	virtual void WakeProcess(ulmo::sLONG inProcess) = 0;
	// The event process inProcess (0 the main task) is handling; false when it handles none.
	virtual bool GetProcessCurrentEvent(ulmo::sLONG /*inProcess*/, VQzEvent& /*outEvent*/) { return false; }
};

class VNoProcessEvents : public IProcessEvents {
public:
	void PostEventToProcess(ulmo::sLONG, const VQzEvent&) override {}
	bool CanTakeEventsNow(ulmo::sLONG) override { return true; }
	bool GetNextProcessEvent(double inTicks, VQzEvent& outEvent) override;
	void HandleEventNormally(const VQzEvent&) override {}
	bool DispatchEvent(const VQzEvent&) override { return false; }
	void WakeProcess(ulmo::sLONG) override {}
};

VServiceSlot<IProcessEvents>& ProcessEventsSlot();

// What the MDI frame does when the active window passes from one of its children to another:
// a maximized child hands its state to the one activated (the frame's default handling); the
// shell adds the rule of the forms' size limits.
class IMDIActivation {
public:
	virtual ~IMDIActivation() = default;
	virtual void ChildActivated(ulmo::VWindow* inLosing, ulmo::VWindow* inGaining) = 0;
};

class VDefaultMDIActivation : public IMDIActivation {
public:
	void ChildActivated(ulmo::VWindow* inLosing, ulmo::VWindow* inGaining) override;
};

VServiceSlot<IMDIActivation>& MDIActivationSlot();

// What follows a window's title when the language changes it: the shell's lists of windows
// (the design Window menu). Without the shell, nothing does.
class IWindowTitles {
public:
	virtual ~IWindowTitles() = default;
	virtual void WindowTitleChanged(ulmo::sLONG inReference) = 0;
};

class VNoWindowTitles : public IWindowTitles {
public:
	void WindowTitleChanged(ulmo::sLONG) override {}
};

VServiceSlot<IWindowTitles>& WindowTitlesSlot();
