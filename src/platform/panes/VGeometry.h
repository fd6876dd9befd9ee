#pragma once

// Points, rectangles and regions of the window server, in global (screen) coordinates unless
// said otherwise: the drawing library's own.

#include "platform/paint/VRect.h"
#include "platform/paint/VRegion.h"
