#pragma once

// The screens of the display as the window server lays them out (the first is the main one).

#include "platform/paint/VRect.h"

#include <cstddef>

namespace ulmo {

class VDisplay {
public:
	// The screen's rectangle in global coordinates; false, the rectangle untouched, when there
	// is no such screen.
	static bool GetScreenRect(VRect& outRect, size_t inScreen = 0);
};

} // namespace ulmo
