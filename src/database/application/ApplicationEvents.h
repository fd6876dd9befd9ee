#pragma once

// What the application layer answers the database's event processes: whether the application
// is quitting, and the application commands no process took. The application installs it at
// start-up; without it the application never quits and such commands are dropped.

#include "runtime/ServiceSlot.h"

struct VQzEvent;

class IApplicationEvents {
public:
	virtual bool IsApplicationQuitting() = 0;
	virtual void HandleApplicationCommand(const VQzEvent& inEvent) = 0;

protected:
	~IApplicationEvents() = default;
};

class VNoApplicationEvents : public IApplicationEvents {
public:
	bool IsApplicationQuitting() override { return false; }
	void HandleApplicationCommand(const VQzEvent&) override {}
};

VServiceSlot<IApplicationEvents>& ApplicationEventsSlot();
