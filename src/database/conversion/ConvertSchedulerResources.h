#pragma once

// The main scheduler's timing settings of an old structure ("schd" 1, 2 and 3: three 16-bit
// words each) carried into the CPU priority settings "for_mono", "for_remote" and
// "for_server" of "com.qz/database/cpu_priority"; -2 for a missing resource. The packed code
// is the scheduler's own: its floor installs the encoding when the library loads.

#include "database/conversion/OldResourceContainer.h"
#include "runtime/ServiceSlot.h"

namespace ulmo {
class VPreferences;
}

class ISchedulerTimingCode {
public:
	virtual ~ISchedulerTimingCode() = default;
	// The packed setting of the ticks between switches and the least and most time given.
	virtual bool Encode(ulmo::sWORD inTicksBetween, ulmo::sWORD inMinTime, ulmo::sWORD inMaxTime, ulmo::sLONG& outCode) = 0;
};

// Without the scheduler nothing can be encoded: the settings are left unwritten.
class VNoSchedulerTimingCode : public ISchedulerTimingCode {
public:
	bool Encode(ulmo::sWORD, ulmo::sWORD, ulmo::sWORD, ulmo::sLONG&) override { return false; }
};

VServiceSlot<ISchedulerTimingCode>& SchedulerTimingCodeSlot();

void ConvertSchedulerResources(const VOldResourceContainer& inSource, ulmo::VPreferences& ioSettings);
