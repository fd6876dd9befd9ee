#pragma once

// Shortcut modifier flags (command 1, shift 2 with a second shift flag 4, option 8, control
// 16), their conversions to and from the toolkit's and the Mac's modifiers, and the text a
// shortcut travels in between the form editor and form objects: key text, key code and flags
// joined by "{{{}}}".

#include "platform/base/VString.h"

constexpr uint32_t kShortcutCommand = 1;
constexpr uint32_t kShortcutShift = 2;
constexpr uint32_t kShortcutShiftToo = 4;
constexpr uint32_t kShortcutOption = 8;
constexpr uint32_t kShortcutControl = 16;

// Empty for an empty key text with key code 0.
ulmo::VString EncodeShortcutText(const ulmo::VString& inKeyText, ulmo::sLONG inKeyCode, uint32_t inFlags);
// Missing parts give empty and 0; a shift flag reads as shift alone.
void DecodeShortcutText(const ulmo::VString& inText, ulmo::VString& outKeyText, ulmo::sLONG& outKeyCode, uint32_t& outFlags);

// The toolkit's key modifiers: command 0x10, shift 0x2, option 0x8 (no control).
uint32_t ModifiersToShortcutFlags(uint32_t inModifiers);
uint32_t ShortcutFlagsToModifiers(uint32_t inFlags);
// Mac modifiers: command 0x100, shift 0x200, option 0x800 (control dropped; shift only for the
// flag 2 without 4).
uint32_t MacModifiersToShortcutFlags(uint32_t inModifiers);
uint16_t ShortcutFlagsToMacModifiers(uint32_t inFlags);
