#pragma once

// The key codes a shortcut is kept with: the Windows virtual key of a key of the window
// server, with Enter on 0x2B and Help on 0x2F as the shortcut texts name them, and the Mac key
// code of such a key (the extended keyboard's) for the shortcuts kept as one Mac character
// and key code.

#include "platform/base/VTypes.h"

// The named keys' codes, a letter's or a digit's capital, space; 0 for any other character.
ulmo::sLONG PaneKeyToKeyCode(uint32_t inKey);
// 0 for a key the table lacks, and back.
uint8_t KeyCodeToMacKeyCode(ulmo::sLONG inKeyCode);
ulmo::sLONG MacKeyCodeToKeyCode(uint8_t inMacKeyCode);
