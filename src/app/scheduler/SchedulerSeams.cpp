/*
 * Defines both slot accessors, pairing each scheduler interface with its do-nothing fallback.
 */
#include "app/scheduler/SchedulerSeams.h"

QZ_DEFINE_SERVICE_SLOT(IShellTraps, VNoShellTraps, ShellTrapsSlot);

QZ_DEFINE_SERVICE_SLOT(ISchedulerServer, VNoSchedulerServer, SchedulerServerSlot);
