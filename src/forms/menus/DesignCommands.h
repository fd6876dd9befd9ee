#pragma once

// The design menus' command table: for a menu command (menu ID << 16 | item) the name that
// shortcut files give it and the four-character code the application executes.

#include "platform/base/VTypes.h"

#include <functional>

struct DesignCommandCode {
	ulmo::OsType fCode = 0; // 0: the command has none
	ulmo::sLONG fParameter = 0;
	bool fExtra = false; // the parameter is a table number
};

// The table's code of a command; code 0 for a command the table gives none.
DesignCommandCode FindTableDesignCommandCode(ulmo::sLONG inCommand);
// The name of a command in shortcut files; null for a command without one.
const char* GetDesignCommandName(ulmo::sLONG inCommand);
// Calls inVisit with every command that has a name, and its name.
void ForEachNamedDesignCommand(const std::function<void(ulmo::sLONG, const char*)>& inVisit);
