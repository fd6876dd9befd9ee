#pragma once

// The application's background event process (type -7): takes the application-level events
// no other process takes (activation commands, application commands, drops on the
// application) and runs database method 14 for the activation commands. One at a time.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

#include <atomic>

class VQzTask;

// The running background event process; -1 when none.
extern std::atomic<ulmo::sLONG> BackgroundEventProcessNumber;

// The running process's number; a new one only while the application runs and is not
// quitting. -1 when none runs.
ulmo::sLONG StartBackgroundEventProcess();
void StopBackgroundEventProcess();
void RunBackgroundEventProcess(VQzTask* inProcess, ulmo::IRefCountable* inParameters);

// Idle longer than this without a form window, the process ends by itself.
constexpr ulmo::sLONG kBackgroundIdleTicks = 36000;

// The tick count (sixtieths of a second) that idleness is measured with: the steady clock,
// which the start-up installs. Tests put their own to reach the idle end without waiting ten
// minutes.
class IBackgroundTickClock {
public:
	virtual ulmo::sLONG8 GetTicks() = 0;

protected:
	~IBackgroundTickClock() = default;
};
class VSteadyTickClock : public IBackgroundTickClock {
public:
	ulmo::sLONG8 GetTicks() override;
};
VServiceSlot<IBackgroundTickClock>& BackgroundTickClockSlot();
