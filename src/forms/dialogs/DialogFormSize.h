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

// A dialog form's size: its width and height properties, a width or height of 0 or less (a
// margin, or none given) replaced by the edge of what the context shows on its pages, each
// page's objects measured after page 0's. False when the context holds no form.
bool GetDialogFormSize(const VFormContext& inContext, int16_t& outWidth, int16_t& outHeight);
