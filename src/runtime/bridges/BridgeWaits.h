#pragma once

// Shared by the bridge process and the executors: a caller's wait for its answer, which
// ends when the serving process is gone.

#include "platform/base/VSyncEvent.h"

namespace ulmo {
class VString;
}

// True once the event is signalled; false when the process of that number and unique ID
// has failed to start or ended without signalling it.
bool WaitWhileProcessServes(ulmo::VSyncEvent& inEvent, ulmo::sLONG inNumber, ulmo::sLONG inUniqueID);
// The name of the processes that serve outside calls: a localized one, else the default.
void GetBridgeProcessName(const char* inDefault, ulmo::VString& outName);
