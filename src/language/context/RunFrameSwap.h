#pragma once

// VDBLanguageContext::EnterRunFrame and LeaveRunFrame, inline for the sources that set up a
// method's run (every run swaps its frame in and out), and the task data key they share with
// SwapCurrentFrame.

#include "language/context/VDBLanguageContext.h"
#include "platform/base/VTask.h"

// The effective context whose frame runs on the task (task data).
[[gnu::always_inline]] inline ulmo::VTaskDataKey LanguageTaskContextKey()
{
	static const ulmo::VTaskDataKey key = ulmo::VTask::CreateDataKey();
	return key;
}

[[gnu::always_inline]] inline void VDBLanguageContext::EnterRunFrame(calcblock* inFrame, RunFrameSwap& outSwap)
{
	VDBLanguageContext* effective = Effective();
	ulmo::VTask* const task = ulmo::VTask::GetCurrent();
	outSwap.fEffective = effective;
	outSwap.fTask = task;
	outSwap.fPrevious = effective->fCurrentFrame;
	effective->fCurrentFrame = inFrame;
	const ulmo::VTaskDataKey key = LanguageTaskContextKey();
	if (inFrame && task->GetData(key) != effective)
		task->SetData(key, effective);
}

[[gnu::always_inline]] inline void VDBLanguageContext::LeaveRunFrame(const RunFrameSwap& inSwap)
{
	// SwapCurrentFrame(inSwap.fPrevious) on what the start found.
	VDBLanguageContext* const effective = inSwap.fEffective;
	ulmo::VTask* const task = inSwap.fTask;
	effective->fCurrentFrame = inSwap.fPrevious;
	const ulmo::VTaskDataKey key = LanguageTaskContextKey();
	void* const held = task->GetData(key);
	if (inSwap.fPrevious) {
		if (held != effective)
			task->SetData(key, effective);
	} else if (held == effective && effective->fTaskContextKeeps == 0)
		task->SetData(key, nullptr);
}
