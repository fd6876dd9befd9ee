#pragma once

// How the language asks the application to leave the open database for another one (or for
// the same structure with another data file): the current run quits first, then the next
// turn of the run loop opens the request. The application installs it at start-up; until
// then (a tool that runs methods without the application) every request is refused.

#include "database/opening/ApplicationOpener.h"
#include "runtime/ServiceSlot.h"

class IDatabaseSwitch {
public:
	virtual ~IDatabaseSwitch() = default;
	// Whether a switch may be asked now (a database is open and no quit is under way).
	virtual bool AcceptsDatabaseSwitch() = 0;
	// The request (retained) becomes the next one to open and the current run is asked to end.
	virtual void SwitchDatabase(VApplicationOpenRequest* inRequest) = 0;
};

class VNoDatabaseSwitch : public IDatabaseSwitch {
public:
	bool AcceptsDatabaseSwitch() override { return false; }
	void SwitchDatabase(VApplicationOpenRequest*) override {}
};

VServiceSlot<IDatabaseSwitch>& DatabaseSwitchSlot();
