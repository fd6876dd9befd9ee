#pragma once

// Objects and collections are reference counted: one that holds itself, or two that hold
// each other, keep each other alive after the last variable that reached them is gone.
// When a variable table is freed, the objects and collections it held are looked at before
// their references go: those that nothing outside the table and themselves still holds are
// emptied, which frees them. Only what the table reaches is walked, and only up to a bound:
// a larger graph is left to reference counting.

#include "values/LanguageValue.h"

#include <cstddef>
#include <vector>

// Upper bound of the values looked at for one table: a method's locals that reach a large
// graph cost no more than that when the method returns.
constexpr size_t kMaxCycleWalk = 1024;

// inHeld: the value cells the table is about to release (each holds one reference). Empties
// the objects and collections that only those cells and each other hold; the cells keep
// their references, whose release then frees them.
void EmptyUnreachableCycles(const std::vector<const LanguageValue*>& inHeld);
