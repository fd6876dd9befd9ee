#pragma once

// Window rectangles kept by name in a preferences level: one "window" element per name under
// "com.qz/window_bounds", with the rectangle's "left", "top", "width" and "height" and,
// when given, a flag ("maximized") and two values ("x", "y"). The preferences are the
// caller's to load and save.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "platform/panes/VGeometry.h"

namespace ulmo {
class VPreferences;
}

// What a rectangle may carry besides itself.
struct VWindowBoundsOptions {
	bool fMaximized = false;
	ulmo::sLONG fX = 0;
	ulmo::sLONG fY = 0;
};

// The rectangle stored under the name: true when one is stored with its four numbers and a
// size above 0 each way (the rectangle untouched otherwise). The flag and values are copied
// out when asked for (false and 0 when the element has none).
bool ReadWindowBoundsPreference(const ulmo::VPreferences& inPreferences, const ulmo::VString& inName, ulmo::VRect& outRect, bool* outFlag = nullptr, ulmo::sLONG* outValue1 = nullptr, ulmo::sLONG* outValue2 = nullptr);
// Stores the rectangle under the name, replacing what was stored; the options only when given.
void WriteWindowBoundsPreference(ulmo::VPreferences& ioPreferences, const ulmo::VString& inName, const ulmo::VRect& inRect, const VWindowBoundsOptions* inOptions = nullptr);
