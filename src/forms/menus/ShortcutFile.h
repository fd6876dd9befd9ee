#pragma once

// The shortcut files of the design menus: a "shortcut_list" of "shortcut" elements, each a
// command "name" of the design command table, a "letter" (one character or a key name of the
// menus' key-name table) and the "shift", "alt", "control" and "command" flags. The user's
// file, else "Shortcuts.xml" of the resources. No entity or document type is ever fetched.

#include "platform/base/VString.h"

// Applies a file's text to the design menus (BuildDesignMenus first); with inClearFirst every
// named command first loses its shortcut. An entry of an unknown name, an empty letter or a
// letter that is neither one character nor a key name is skipped with a line on standard
// error. Answers the entries applied; -1 (and nothing changed) for a text that is no
// shortcut list or holds no entry.
ulmo::sLONG ApplyShortcutText(const ulmo::VString& inXML, bool inClearFirst);
// The user's file when it exists, else the default one; false when neither is there or the
// one read changes nothing.
bool ApplyShortcutFile(bool inClearFirst);
