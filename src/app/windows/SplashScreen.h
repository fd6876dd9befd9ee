#pragma once

// The splash screen of application mode: the application window filled, with the background
// picture of the current menu bar (its "Qz_menu_bar_picture") fitted in its middle.
// The picture follows the menu bar: each turn of application mode's loop refreshes it when the
// current bar number changed since it was drawn. Main task's fibers only.

#include "platform/base/VTypes.h"

namespace ulmo {
class VWindow;
}

// The splash screen painted in the window for the current menu bar, whose number it
// remembers.
void DrawSplashScreen(ulmo::VWindow* inWindow);
// When the window shows the splash screen (kind code "CUST", no form) and the current menu
// bar's number is not 0 and not the one drawn last: painted again. Whether it was.
bool RefreshSplashScreen(ulmo::VWindow* inWindow);
