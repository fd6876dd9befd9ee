#pragma once

// The free stack the tree view's recursive walks keep: a walk does not enter a sublist when
// the running task (a fiber's own stack included) has no more than the reserve left, so a
// deep list ends the walk early instead of running over the stack's guard page.

#include "platform/base/VTypes.h"

// The bytes still free on the current task's stack; a cooperative process's lowest value is
// recorded in its scheduling record.
ulmo::sLONG CheckFreeStackSize();

// Counting rows and finding items: the walk's frames are small.
#if defined(QZ_SANITIZE)
constexpr ulmo::sLONG kTreeWalkStackReserve = 4095 * 4;
constexpr ulmo::sLONG kTreePaintStackReserve = 10239 * 4;
#else
constexpr ulmo::sLONG kTreeWalkStackReserve = 4095;
// Painting and measuring a row call into the text layout, whose own frames need more.
constexpr ulmo::sLONG kTreePaintStackReserve = 10239;
#endif

inline bool HasStackForTreeWalk()
{
	return CheckFreeStackSize() > kTreeWalkStackReserve;
}

inline bool HasStackForTreePaint()
{
	return CheckFreeStackSize() > kTreePaintStackReserve;
}
