#pragma once

// Events posted to a process as the user would make them, as the language's command posts
// them.

#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

#include <cstdint>

// An event of kind 1 (mouse down) or 2 (mouse up) at a global point, 3 (key down), 4 (key
// up) or 5 (auto key) of a character code (Mac characters unless inUnicode) with the
// language's modifier bits (256 command, 512 shift, 1024 caps lock, 2048 option), posted to
// the process. Process 0: a click goes to the process of the window under the point, a key
// to the one keys go to. False when nothing was posted (another kind, a code that types
// nothing, no process).
bool PostLanguageEvent(int32_t inKind, int32_t inMessage, const ulmo::VPoint& inWhere, int32_t inModifiers, ulmo::sLONG inProcess, bool inUnicode);
