#pragma once

// Names of the special keys of menu and object shortcuts ("[F1]", "[Return]" ...).

#include "platform/base/VString.h"
#include "platform/panes/VPaneEvent.h"

// The Windows virtual-key code of a named special key; 0 for any other text.
int32_t ShortcutKeyCodeFromName(const ulmo::VString& inText);
// The virtual-key code of a pressed key (the window server's key code) that has a bracketed
// name: function, editing and arrow keys, Return, Enter, Tab, Escape; 0 for another key.
int32_t ShortcutKeyCodeOfKey(uint32_t inKey);
// The name of a special key's code; empty for another code.
ulmo::VString ShortcutKeyName(int32_t inKeyCode);

// --- The names of menu shortcuts
// One of the 30 bracketed names.
bool IsNamedShortcutKey(const ulmo::VString& inText);
// The bracketed name of a virtual key; ioText untouched for a code without one.
void VirtualKeyToShortcutName(int32_t inKeyCode, ulmo::VString& ioText);
bool IsNamedShortcutKeyCode(int32_t inKeyCode);
// The virtual key of a bracketed name, 0 for another text.
int32_t ShortcutNameToVirtualKey(const ulmo::VString& inName);
// The emulation's special key number of a name, with or without brackets; 0 when none.
int16_t ShortcutNameToEmulationKey(const ulmo::VString& inName, bool inControl);
// The display name of a virtual key: item n of string list 9000 for the keys that have one
// (function keys, editing and arrow keys, tab, space); false, ioText untouched, for another code.
bool VirtualKeyToKeyName(int32_t inKeyCode, ulmo::VString& ioText);
// The display name of a control character (3, 8, 9, 13, 27, 28 to 32) from string list 9000;
// false, ioText untouched, for another code.
bool CharCodeToKeyName(ulmo::UniChar inCharacter, ulmo::VString& ioText);
// The display text of a shortcut given by its key text or virtual key.
void FormatShortcutKey(ulmo::VString& ioText, const ulmo::VString& inKeyText, int32_t inVirtualKey);
// The emulation's key of a character: its Mac character set byte as a signed 8-bit value;
// false for a character the set does not hold.
bool CharacterToEmulationKey(ulmo::UniChar inCharacter, int16_t& outKey);
// The menu choice (menu << 16 | item) of the current menu list that a key down makes, through
// the emulation's shortcut lookup: a named key, or a character held with the control or
// command key; 0 when none, and for a character the Mac character set does not hold.
int32_t KeyEventToEmulationKey(const ulmo::VPaneEvent& inEvent);
