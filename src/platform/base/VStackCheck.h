#pragma once

// The free-stack check of recursive readers, writers and walkers (JSON, bags, values): each
// level asks before going one deeper, so that nesting that fits a thread's stack ends with
// the caller's error on a small fiber instead of running over its guard page.

#include "platform/base/VTypes.h"

namespace ulmo {

// What a level may still need below its check: its own frames, allocations and raising the
// error that ends it. Frames are several times larger under the sanitizers.
#if defined(QZ_SANITIZE)
constexpr sLONG kRecursionStackReserve = 64 * 1024;
#else
constexpr sLONG kRecursionStackReserve = 16 * 1024;
#endif

// Whether the current task has room for one more level of a recursive walk.
bool HasStackForRecursion();

} // namespace ulmo
