#pragma once

// What the standard actions use of the styled-document area: its localisation of "TE_" keys,
// its menu texts and its set of length attributes. The area itself is not built yet; this is
// the least of it the actions need.

#include "platform/base/VString.h"

struct stCompositeAction;

// The application's text of the key; without one, the key itself (the styled-text
// component's own localisation, not built yet, would translate it).
void LocalizeStyledTextKey(const ulmo::VString& inKey, ulmo::VString& outText);
// The sample texts of the list styles for the entries 221 to 240; empty for other numbers.
void GetStyledTextMenuText(ulmo::sLONG inEntry, ulmo::VString& outText);
// Whether the action's name (its attribute when composite) is an attribute whose values are
// lengths ("fontSize", "marginLeft", "width" ...).
bool IsLengthAction(const stCompositeAction& inAction);
