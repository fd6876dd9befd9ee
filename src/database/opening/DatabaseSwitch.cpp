#include "database/opening/DatabaseSwitch.h"

VServiceSlot<IDatabaseSwitch>& DatabaseSwitchSlot()
{
	static VServiceSlotWith<IDatabaseSwitch, VNoDatabaseSwitch> slot;
	return slot;
}
