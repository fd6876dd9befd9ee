#include "runtime/tasks/EventProcessSeams.h"

VServiceSlot<IEventProcessHost>& EventProcessHostSlot()
{
	static VServiceSlotWith<IEventProcessHost, VNoEventProcessHost> slot;
	return slot;
}
