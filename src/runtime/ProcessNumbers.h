#pragma once

// Process-wide numbers of language processes: the scheduler (in the application) sets them,
// the layers below it read them.

#include "platform/base/VTypes.h"

#include <atomic>

// The language process that runs now; the scheduler sets it when it switches processes.
extern std::atomic<ulmo::sLONG> CurrentProcessNumber;
// The design process; -1 while none runs (reset each time the run loop starts).
extern std::atomic<ulmo::sLONG> DesignProcessNumber;

// Code runs in the design process when the two numbers are equal.
inline bool IsInDesignProcess()
{
	ulmo::sLONG design = DesignProcessNumber.load();
	return design != -1 && CurrentProcessNumber.load() == design;
}
