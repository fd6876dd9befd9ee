#pragma once

// The byte order of the older toolkit's resources: its views, controls and menus, its
// international and keyboard tables and its file maps. Counts are signed 16-bit values read
// in the processor's order; no field past the resource's size is touched, and a table stops
// at the end of the resource whatever its count asks.

#include "platform/emulation/MacResourceFork.h"

#include <cstddef>

// Converts the resource in place: inToNative from big-endian to the processor's order, else
// back. True when the type is one of the toolkit's (nothing converted for an unknown one);
// "XMBR" is converted but answers false, as the toolkit's own flipper does.
bool FlipResourceByteOrder(bool inToNative, ResType inType, size_t inSize, void* ioData);
