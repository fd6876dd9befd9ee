#include "app/scheduler/SchedulerSeams.h"

VServiceSlot<IShellTraps>& ShellTrapsSlot()
{
	static VServiceSlotWith<IShellTraps, VNoShellTraps> slot;
	return slot;
}

VServiceSlot<ISchedulerServer>& SchedulerServerSlot()
{
	static VServiceSlotWith<ISchedulerServer, VNoSchedulerServer> slot;
	return slot;
}
