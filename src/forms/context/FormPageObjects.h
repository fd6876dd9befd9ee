#pragma once

// The object list of a page of a form record: page 0's chain followed by the page's own
// chain. The page 0 chain's last description is linked to the asked page's first one (or cut,
// when page 0 itself is asked); the answer is the first description of page 0 when page 0 has
// objects, else the first of the asked page. Null outside the form's pages.

#include "runtime/memory/MemHandles.h"

#include <cstdint>

MemHandle GetPageObjects(MemHandle inFormRecord, int32_t inPage);

// The largest right (bottom) edge of the object descriptions of a loaded form (every page) or
// of an object description chain; at least 1.
int32_t GetFormComputedWidth(MemHandle inFormOrObjects);
int32_t GetFormComputedHeight(MemHandle inFormOrObjects);
