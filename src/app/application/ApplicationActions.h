#pragma once

// Process-wide answers the application's actions depend on.

#include "platform/base/VTypes.h"

// Whether a design environment is taken as present: "[All] DESIGN=1" of "QzDEBUG.INI".
bool IsDesignEnvironmentPresent();
// This edition shows no debug menu of the processes: false.
bool IsDebugProcessMenuEnabled();
// Whether "design" and "userMode" may leave the run: true at start; an application-mode start
// clears it while it runs.
bool IsReturnToDesignAllowed();
void SetReturnToDesignAllowed(bool inAllowed);

// The request that process 1 goes (back) to application mode, and whether it runs it.
bool IsGoToApplicationModeRequested();
void SetGoToApplicationModeRequested(bool inRequested);
bool IsProcessOneInApplicationMode();
void SetProcessOneInApplicationMode(bool inOn);

// The data-entry commands of the application process (user mode's, or application mode's
// once it runs): another process forwards them to process 1.
bool IsDataEntryCommand(ulmo::OsType inCode);
// "UNDO", "REDO", "CUT ", "COPY", "PAST", "CLER", "DUPL" and "SLAL".
bool IsEditCommand(ulmo::OsType inCode);
// Posts a command event to a process: -1 for the process of the active window (an edit
// command, nothing posted without one) or of the front document window (any other command,
// the front process without one), the window named by the event; process 1 when the number
// names none. The command carries both parameters as given and names no window for a process
// named. False when nothing was posted.
bool PostCommandToProcess(ulmo::sLONG inProcess, ulmo::OsType inCode, ulmo::sLONG inShortParameter, ulmo::sLONG inLongParameter);
// The command is queued as an event of the process and executed there; a process that does
// not exist drops it (false).
struct VQzCommand;
bool ForwardCommandToProcess(ulmo::sLONG inProcess, const VQzCommand& inCommand);
