#pragma once

// The language's commands as a menu by theme, from which a command is inserted (the
// debugger's watch list offers it): one item per theme, every theme listed, each with the
// submenu of its commands in the catalogue's order. Every command item carries the same
// command identifier and the command's number as its value.

#include "platform/base/VString.h"

namespace ulmo {
class VMenu;
}
class VLegacyLanguage;

// A new menu, the caller's.
ulmo::VMenu* BuildCommandThemeMenu(const VLegacyLanguage& inCatalog, const ulmo::VString& inCommandID);
