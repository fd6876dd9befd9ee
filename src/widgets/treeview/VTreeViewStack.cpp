#include "widgets/treeview/VTreeViewStack.h"

#include "platform/base/VTask.h"

ulmo::sLONG CheckFreeStackSize()
{
	return ulmo::VTask::GetCurrentFreeStackSize();
}
