#pragma once

// What the application layer answers the database's event processes: whether the application
// is quitting, the application commands no process took, and the process state kept around a
// form dialog. The application installs it at start-up; without it the application never
// quits, such commands are dropped and no state is kept.

#include "runtime/ServiceSlot.h"

struct VQzEvent;

class IApplicationEvents {
public:
	virtual bool IsApplicationQuitting() = 0;
	virtual void HandleApplicationCommand(const VQzEvent& inEvent) = 0;
	// An entry on the application's state stack of the current process, and its removal.
	virtual void PushProcessState() = 0;
	virtual void PopProcessState() = 0;

protected:
	~IApplicationEvents() = default;
};

class VNoApplicationEvents : public IApplicationEvents {
public:
	bool IsApplicationQuitting() override { return false; }
	void HandleApplicationCommand(const VQzEvent&) override {}
	void PushProcessState() override {}
	void PopProcessState() override {}
};

VServiceSlot<IApplicationEvents>& ApplicationEventsSlot();
