#pragma once

// What the standard actions use of the text objects' code besides stCompositeAction: the
// colour parser of attribute values.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"

// Parses a CSS colour declaration's value; inBackground false for a text colour, true for a
// background colour. False, and the colour untouched, when it gives no colour.
bool ParseStyledTextColor(const ulmo::VString& inText, ulmo::VColor& outColor, bool inBackground);
