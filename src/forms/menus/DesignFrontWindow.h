#pragma once

// The design menus' items that follow the front window: its check mark in the Window menu,
// Print for method and form windows, the checks of the Runtime Explorer, the compilation
// window and the explorer's page. Main task's fibers only.

#include "platform/base/VString.h"

namespace ulmo {
class VWindow;
}

// The explorer's page as an item of the Explorer submenu (161): pages 1 and 11 give 2, 2 gives
// 3, 3 gives 4, 4 gives 6, 5 gives 5, 7 gives 7, 8 gives 1, 9 gives 8; any other, as when no
// explorer exists, 2.
ulmo::sLONG GetExplorerPageMenuItem(ulmo::sLONG inPage);
// The design items for that window (null: none in front) of that reference.
void UpdateDesignCommandsForWindow(ulmo::VWindow* inWindow, ulmo::sLONG inReference);
// When the front process is the one running and its front document window, or the windows
// shown, changed since the last call: the Window menu again, the window's items, the bar
// redrawn. Answers whether it updated.
bool UpdateDesignMenusForFrontWindow();
// The next update is made whatever it finds (the menus were built again).
void ForgetDesignFrontWindow();
