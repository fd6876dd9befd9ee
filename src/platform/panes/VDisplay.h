#pragma once

// The screens of the display as the window server lays them out (the first is the main one),
// and the colour depth each is taken to show (32 bits until set).

#include "platform/base/VTypes.h"
#include "platform/paint/VRect.h"

#include <cstddef>

namespace ulmo {

class VDisplay {
public:
	static size_t GetScreensCount();
	// The screen that holds the menu bar.
	static size_t GetPrimaryScreenIndex() { return 0; }
	// The screen's rectangle in global coordinates; false, the rectangle untouched, when there
	// is no such screen.
	static bool GetScreenRect(VRect& outRect, size_t inScreen = 0);
	// Bits per pixel; false, the depth untouched, when there is no such screen.
	static bool GetScreenColorDepth(sLONG& outDepth, size_t inScreen = 0);
	// Keeps a depth of 1, 2, 4, 8, 16, 24 or 32 bits for the screen; false for another depth
	// or no such screen.
	static bool SetScreenColorDepth(sLONG inDepth, size_t inScreen = 0);
	// Every screen back to 32 bits (tests).
	static void ResetScreenColorDepths();
};

} // namespace ulmo
