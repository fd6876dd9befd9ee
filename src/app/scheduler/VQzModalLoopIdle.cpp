#include "app/scheduler/VQzModalLoopIdle.h"

#include "app/application/VQzCoreApplication.h"
#include "app/scheduler/VQzScheduler.h"
#include "platform/base/VTask.h"

using namespace ulmo;

bool VQzModalLoopIdle::IdleModalLoop()
{
	VTask* current = VTask::GetCurrent();
	if (current->IsDying() || VQzCoreApplication::IsQuitRequested())
		return false;
	if (current->IsMain()) {
		(void)current->ExecuteMessages(false);
	} else if (current->IsFiber()) {
		// Back to the scheduler's main task, which runs its messages and resumes this process
		// (the only one while switching is held).
		if (VQzScheduler* scheduler = VQzScheduler::Get())
			scheduler->YieldToOthers();
		else
			current->YieldToFiber();
	}
	return true;
}

void VQzModalLoopIdle::Install()
{
	static VQzModalLoopIdle sIdle;
	if (!ModalLoopIdleSlot().IsInstalled())
		ModalLoopIdleSlot().Install(&sIdle);
}
