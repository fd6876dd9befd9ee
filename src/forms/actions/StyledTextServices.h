#pragma once

// What the standard actions use of the styled-document area: its localisation of "TE_" keys.
// The area itself is not built yet; this is the least of it the actions need.

#include "platform/base/VString.h"

// The application's text of the key; without one, the key itself (the styled-text
// component's own localisation, not built yet, would translate it).
void LocalizeStyledTextKey(const ulmo::VString& inKey, ulmo::VString& outText);
