#pragma once

// A list box cell's font as the description writers see it: automatic (the list box's) or
// a named font and size, the alignments and the face.

#include "platform/base/VString.h"

#include <cstdint>

class VGridFont {
public:
	// Horizontal: 0 left, 1 center, 2 right, 3 justify, 7 automatic. Vertical: 0 top,
	// 1 middle, 2 bottom, 7 automatic.
	static constexpr int32_t kAutomaticAlignment = 7;

	bool fAutomatic = true;
	ulmo::VString fName;
	double fSize = 0;
	int32_t fHorizontalAlignment = kAutomaticAlignment;
	int32_t fVerticalAlignment = kAutomaticAlignment;
	bool fBold = false;
	bool fItalic = false;
	bool fUnderline = false;
};
