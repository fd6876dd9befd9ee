#pragma once

// The pointer class, wherever the tree keeps it (it moves from contexts/ to objects/).

#if __has_include("language/objects/VQzPointer.h")
#include "language/objects/VQzPointer.h"
#else
#include "language/contexts/VQzPointer.h"
#endif
