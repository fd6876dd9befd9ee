#pragma once

// Runs a database method from the top of a process, as the program's start, quit and server
// start and stop do.

#include "platform/base/VTypes.h"

class VQzDatabase;
class VQzTask;

// Runs database method n (1 on startup, 2 on server startup, 3 on exit, 4 on server
// shutdown) in the process's language context, reports its errors, then ends its top-level
// execution, as every method run from the top does. Nothing when the slot is empty.
void RunDatabaseMethod(VQzDatabase* inDatabase, VQzTask* inProcess, ulmo::sLONG inNumber);
