#pragma once

// An application command: a four-character code with its parameters, posted to a process and
// executed there by the application object.

#include "platform/base/VString.h"

struct VQzCommand {
	ulmo::OsType fCode = 0;
	ulmo::sWORD fShortParameter = 0;
	ulmo::sLONG fLongParameter = 0;
	ulmo::VString fText;
	ulmo::sLONG fWindowReference = 0;
};
