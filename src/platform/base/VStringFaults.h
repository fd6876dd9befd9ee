#pragma once

// Fault simulation of VString's buffers for tests, in every build, like the memory handles'
// EmuFailNthAllocation: counting from the call, the inNth buffer allocation fails as when
// memory runs out; with inPersistent every one after it fails too. 0 disarms. Off, it costs
// each allocation one relaxed atomic load.

#include "platform/base/VTypes.h"

namespace ulmo {

void VStringFailNthAllocation(sLONG8 inNth, bool inPersistent = false);
// Whether the last armed fault made an allocation fail (still answered once disarmed).
bool VStringAllocationFaultFired();

} // namespace ulmo
