#pragma once

// The application's half of a modal run's command events: a "MENU" command runs its item
// (method or standard action) as application mode runs it, "QUIT" asks the application to
// quit, the application's other commands go to the application object. The commands that
// leave application mode belong to its own loop and stay unhandled.

#include "forms/entry/ModalRunCommands.h"

class VModalMenuCommands : public IModalRunCommands {
public:
	bool ExecuteProcessCommand(const VQzEvent& inEvent) override;
};
