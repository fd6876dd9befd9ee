#pragma once

// An application command: a four-character code with its parameters, posted to a process and
// executed there by the application object. It travels in a command event (kCommandEventKind).

#include "runtime/windows/VQzEvent.h"

#include "platform/base/VString.h"

struct VQzCommand {
	ulmo::OsType fCode = 0;
	ulmo::sWORD fShortParameter = 0;
	ulmo::sLONG fLongParameter = 0;
	ulmo::VString fText;
	ulmo::sLONG fWindowReference = 0;
};

// The command as a command event; GetEventCommand gives it back whole.
VQzEvent MakeCommandEvent(const VQzCommand& inCommand);
// The command a command event carries (an event of another kind gives the empty command).
VQzCommand GetEventCommand(const VQzEvent& inEvent);
