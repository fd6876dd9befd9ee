#pragma once

// What the application layer answers the database's event processes: whether the application
// is quitting, the application commands no process took, the application commands the methods
// post, and the process state kept around a form dialog. The application installs it at
// start-up; without it the application never quits, such commands are dropped (none is
// posted), no quit or reopen is asked and no state is kept.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

struct VQzEvent;
class VDatabaseStartupParameters;

class IApplicationEvents {
public:
	virtual bool IsApplicationQuitting() = 0;
	virtual void HandleApplicationCommand(const VQzEvent& inEvent) = 0;
	// Posts the application command to a process (-1: the process of the front document
	// window); false when nothing was posted.
	virtual bool PostApplicationCommand(ulmo::sLONG inProcess, ulmo::OsType inCode) = 0;
	// An entry on the application's state stack of the current process, and its removal.
	virtual void PushProcessState() = 0;
	virtual void PopProcessState() = 0;
	// The application quits, as its quit command does; or quits the database and opens the
	// one the parameters name.
	virtual void RequestQuit() = 0;
	virtual void RequestReopen(const VDatabaseStartupParameters& inParameters) = 0;

protected:
	~IApplicationEvents() = default;
};

class VNoApplicationEvents : public IApplicationEvents {
public:
	bool IsApplicationQuitting() override { return false; }
	void HandleApplicationCommand(const VQzEvent&) override {}
	bool PostApplicationCommand(ulmo::sLONG, ulmo::OsType) override { return false; }
	void PushProcessState() override {}
	void PopProcessState() override {}
	void RequestQuit() override {}
	void RequestReopen(const VDatabaseStartupParameters&) override {}
};

VServiceSlot<IApplicationEvents>& ApplicationEventsSlot();
