#pragma once

// The main frame window of MDI mode: one server window named after the application, whose
// content's top strip is the process's menu bar and which holds the other windows of the
// run as its children. Its bounds come from "MDI.json" (VQzFrameBounds) when it is made and
// go back there when it closes. Main task only.

#include "platform/base/VString.h"

namespace ulmo {
class VFolder;
class VWindow;
}

// Makes and shows the frame, placed from the bounds folder's "MDI.json" (null folder: the
// screen's work area), and makes it the windows' main frame. The frame that exists already
// is answered as it is.
ulmo::VWindow* CreateMainFrameWindow(const ulmo::VString& inTitle, const ulmo::VFolder* inBoundsFolder);
// The frame laid out right to left (its layout style and the windows' main direction) when
// inRightToLeft and the database's object inversion setting is 2, left to right otherwise;
// the windows inside it keep their place in the frame's coordinates, which run from its right
// edge when it is right to left; the frame is drawn again. Answers whether it was right to
// left before.
bool SetMainWindowRightToLeft(bool inRightToLeft, ulmo::sLONG inObjectInversion);
// Writes the frame's bounds into the folder's "MDI.json" (when given) and closes it.
void CloseMainFrame(const ulmo::VFolder* inBoundsFolder);
