#pragma once

// Running a chosen menu item: its method, in the current process or in a new "ML_" process,
// or else its standard action.

#include "platform/base/VTypes.h"

class VTreeMenuItem;

// Nothing for a null item or one without a host database. A method the current user may not
// run is refused on both paths, as a missing method: nothing runs. A method run here has the
// chosen menu command (menu in the high 16 bits, item in the low ones; 0 none) on the
// language context's menu selection stack while it runs.
void ExecuteMenuItem(VTreeMenuItem* inItem, ulmo::sLONG inMenuCommand = 0);

// The program-wide count of processes started by menu items ("ML_1", "ML_2" ...); the shell
// resets it when the application starts running.
ulmo::sLONG IncrementMenuProcessCounter();
void ResetMenuProcessCounter();
