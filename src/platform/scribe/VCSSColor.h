#pragma once

// CSS colour values as the styled-document layer reads them from attribute declarations:
// "#rgb", "#rrggbb", "rgb(r, g, b)", "rgba(r, g, b, a)" (numbers or percentages), the
// CSS 2.1 colour keywords and "transparent", case ignored and blanks around allowed.

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"

// False, and the colour untouched, for anything else ("currentColor" and "inherit" name no
// colour of their own). "transparent" is taken only with inBackground.
bool ParseCSSColor(const ulmo::VString& inText, bool inBackground, ulmo::VColor& outColor);
