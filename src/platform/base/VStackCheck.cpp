#include "platform/base/VStackCheck.h"

#include "platform/base/VTask.h"

namespace ulmo {

bool HasStackForRecursion()
{
	return VTask::GetCurrentFreeStackSize() >= kRecursionStackReserve;
}

} // namespace ulmo
