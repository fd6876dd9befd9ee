/*
 * Defines the two numbers; with -1 as its start, IsInDesignProcess answers false until a design
 * process is set.
 */
#include "runtime/ProcessNumbers.h"

std::atomic<ulmo::sLONG> CurrentProcessNumber{ 0 };
std::atomic<ulmo::sLONG> DesignProcessNumber{ -1 };
