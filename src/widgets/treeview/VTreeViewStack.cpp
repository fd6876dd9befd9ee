#include "widgets/treeview/VTreeViewStack.h"

#include "platform/base/VTask.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"

ulmo::sLONG CheckFreeStackSize()
{
	const ulmo::sLONG free = ulmo::VTask::GetCurrentFreeStackSize();
	// The scheduler keeps the lowest value of each cooperative process (it runs on the main
	// task, whose fibers alone touch its records).
	if (free >= 0)
		if (VQzTask* process = GetCurrentCooperativeProcess())
			ProcessSchedulerSlot().Get().RecordLowestFreeStack(process->GetNumber(), free);
	return free;
}
