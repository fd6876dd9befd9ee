#pragma once

// The extent of an object description chain as the built-in dialogs measure it: what the
// running objects of a context cover, lines by their end points, page containers nothing.

#include "runtime/memory/MemHandles.h"

#include <cstdint>

class VFormContext;

// The largest right of the chain's objects, at least 1: a line contributes the larger of its
// two ends, a form header (page container) nothing, any other description its right when the
// context runs an object for it (a description no object shows contributes nothing).
int16_t GetObjectsRightEdge(const VFormContext& inContext, MemHandle inFirst);
// The same downwards: a line's larger of top and bottom, an object's bottom.
int16_t GetObjectsBottomEdge(const VFormContext& inContext, MemHandle inFirst);
