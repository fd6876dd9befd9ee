#pragma once

// What a modal run of a form hands on of the process's command events while it takes the
// process's events in place of the process's own loop: the menu choices (a menu item's
// method or action, the shortcuts of the menu bar included) and the quit request. The
// application installs it at start-up; until then such events are dropped.

#include "runtime/ServiceSlot.h"

struct VQzEvent;

class IModalRunCommands {
public:
	// The command event carried out as the process's own loop would; false when the event is
	// not one a run hands on (it is then dropped).
	virtual bool ExecuteProcessCommand(const VQzEvent& inEvent) = 0;

protected:
	~IModalRunCommands() = default;
};

class VNoModalRunCommands : public IModalRunCommands {
public:
	bool ExecuteProcessCommand(const VQzEvent&) override { return false; }
};

VServiceSlot<IModalRunCommands>& ModalRunCommandsSlot();
