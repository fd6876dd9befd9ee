#pragma once

// Texts of the program's localization that have an English default of their own.

#include "platform/base/VString.h"

// The key's text through the application's localization manager; inDefault without a manager
// or when the key has no text (or an empty one).
void GetXliffStringOrDefault(const char* inKey, const char* inDefault, ulmo::VString& outText);
