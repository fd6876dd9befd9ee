#pragma once

// Helpers shared by the task layer's tests.

#include "platform/base/VTask.h"

#include <functional>

namespace ulmo::test {

// Generous bound for waits that should end quickly: a loaded machine must not fail a test.
constexpr sLONG kLongWait = 20000;

inline VRefPtr<VTask> MakeTask(ETaskStyle inStyle, std::function<sLONG(VTask*)> inRoutine, VSize inStackSize = 0)
{
	return VRefPtr<VTask>(new VTask(inStackSize, inStyle, std::move(inRoutine)), false);
}

inline VRefPtr<VTask> StartTask(ETaskStyle inStyle, std::function<sLONG(VTask*)> inRoutine, VSize inStackSize = 0)
{
	VRefPtr<VTask> task = MakeTask(inStyle, std::move(inRoutine), inStackSize);
	task->Run();
	return task;
}

} // namespace ulmo::test
