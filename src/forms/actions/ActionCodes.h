#pragma once

// The older numeric action codes of buttons, lists, subforms and menu items (1 to 40; 0 is
// no action), converted to standard action names on reading and back for older formats.

#include "platform/base/VString.h"

// Codes 1 to 40: the name and true; 0: the empty action and false; above 40: false, the out
// name untouched.
bool ActionCodeToActionName(ulmo::uBYTE inCode, ulmo::VString& outName);
// True and the code (the smaller of two); an empty name gives true and 0, a name without a
// code false and 0.
bool ActionNameToActionCode(const ulmo::VString& inName, ulmo::uBYTE& outCode);
