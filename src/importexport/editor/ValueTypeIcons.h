#pragma once

// The value-type icons of the field rows: one 16 by 16 icon for each kind of value a column
// holds, drawn as shapes so that it scales into any box. Each family has its colour (texts
// blue, numbers green, dates and times orange, booleans purple, pictures and BLOBs grey-blue)
// and each kind its own mark.

#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

namespace ulmo {
class VGraphicContext;
}

// Whether the kind has an icon (alphanumeric, text, real, float, integer, long integer,
// 64-bit integer, date, time, boolean, picture, BLOB).
bool HasValueTypeIcon(ulmo::sWORD inKind);
// The kind's icon scaled into the box; nothing for a kind without one.
void DrawValueTypeIcon(ulmo::VGraphicContext& inContext, const ulmo::VRect& inBox, ulmo::sWORD inKind);
