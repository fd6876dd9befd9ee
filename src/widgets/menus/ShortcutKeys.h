#pragma once

// Names of the special keys of menu and object shortcuts ("[F1]", "[Return]" ...).

#include "platform/base/VString.h"

// The Windows virtual-key code of a named special key; 0 for any other text.
int32_t ShortcutKeyCodeFromName(const ulmo::VString& inText);
// The name of a special key's code; empty for another code.
ulmo::VString ShortcutKeyName(int32_t inKeyCode);
