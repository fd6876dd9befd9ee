#pragma once

// The size and title that the next plain window of the open-window command takes when its
// own rectangle or title is left empty. Process-wide; the window opener clears them after
// every window it opens.

#include "platform/base/VString.h"

struct VPendingWindowSettings {
	ulmo::sLONG fWidth = -1; // -1: unset
	ulmo::sLONG fHeight = -1;
	ulmo::VString fTitle;

	void Reset();
};

VPendingWindowSettings& PendingWindowSettings();
