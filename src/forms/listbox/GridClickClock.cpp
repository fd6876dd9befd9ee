/*
 * Answers the system's ticks and defines the slot holding the clock.
 */
#include "forms/listbox/GridClickClock.h"

#include "platform/base/VSystem.h"

uint32_t VSystemGridClickClock::GetTicks() { return ulmo::VSystem::GetCurrentTicks(); }

QZ_DEFINE_SERVICE_SLOT(IGridClickClock, VSystemGridClickClock, GridClickClockSlot);
