#pragma once

// The waits of the quit sequence that ends each run of the application: the database's own
// work, the language processes asked to stop, and the application process (1). On the main
// task each keeps the scheduler turning while it waits, so processes and messages are served
// meanwhile, and sleeps while nothing is ready; in a process, it yields to the others.

#include "platform/base/VTypes.h"

#include <functional>
#include <vector>

#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"

namespace ulmo {
class VStream;
}

// Limits of the waits: ticks of 1/60 s, and milliseconds for the database.
struct VQuitLimits {
	ulmo::sLONG fProcessesTicks = 780; // processes that hold up the quit
	ulmo::sLONG fKillApplicationTicks = 600; // process 1 is killed after this
	ulmo::sLONG fAbandonApplicationTicks = 780; // and abandoned after this
	ulmo::sLONG fDatabaseIdleMilliseconds = 30000;
	// Taking the quit notice ends a process's data entry (a validation and a save); a process
	// still running past this is at its own work, which the stop cuts short.
	ulmo::sLONG fQuitNoticeTicks = 60;
};

// --- The two wait start times of the quit: the process wait and the wait for process 1.
// The absolute difference between the system's tick count and inTicks.
ulmo::sLONG TicksSince(ulmo::sLONG inTicks);
// Stores inTicks as both start times.
void SetActivityTimes(ulmo::sLONG inTicks);
void GetActivityTimes(ulmo::sLONG& outProcesses, ulmo::sLONG& outApplication);

// --- Stopping processes.
// KillProcess on the process of that number; true when it existed.
bool KillProcessByNumber(ulmo::sLONG inNumber);
// Kills it and, when it existed, waits up to 20,000 ms for its task to end (on the main task
// the scheduler keeps turning meanwhile). True when it existed and ended in time.
bool KillProcessAndWait(ulmo::sLONG inNumber);

// --- 64-bit values of byte-swapped streams and of value bags.
// Reverses the byte order of the 8 bytes in place.
void SwapBytes64(void* ioValue);
// The key as a 64-bit integer; false and 0 when the bag has no such key.
bool GetLong8Value(const ulmo::VValueBag& inBag, const ulmo::VValueBag::StKey& inKey, ulmo::sLONG8& outValue);
// 8 bytes through the stream, swapped when its swap flag is set; the stream's error.
[[nodiscard]] ulmo::VError ReadInt64(ulmo::VStream& ioStream, ulmo::sLONG8& outValue);
[[nodiscard]] ulmo::VError WriteInt64(ulmo::VStream& ioStream, ulmo::sLONG8 inValue);

// Processes of these types are never asked to stop by the quit; type -1 (the application
// process) is asked but never holds it up.
bool IsSparedByQuit(ulmo::sLONG inType);

// The command that tells a process the application quits: its running forms take the data
// entered so far, and its editors close.
inline constexpr ulmo::OsType kQuitNoticeCommand = ulmo::MakeOsType("cALP");
// Posts the notice to every living language process but the calling one; answers how many.
ulmo::sLONG NotifyProcessesOfQuit();
// Keeps the scheduler turning while a process the quit stops is taking its notice: the
// notice waits in its queue while it waits for events, or it took the notice and has neither
// waited again nor ended (its forms ending their data entry). At most inMostTicks.
void WaitForQuitNotices(ulmo::sLONG inMostTicks);

// Waits in 100 ms steps while inBusy answers true, at most the limit; past it, a line on
// standard error says the quit goes on without waiting. False when it gave up.
bool WaitForDatabaseIdle(const std::function<bool()>& inBusy, ulmo::sLONG inMaxMilliseconds);

// Kills every language process but the calling one and the spared types, over and over,
// running the scheduler, until those that hold up the quit have ended or the limit has passed
// since it started (both activity times are set to then);
// while inFormsHoldingUp answers more than 0 the wait goes on past the limit. Processes still
// there at the end get their abort request. False when some did not end. outInterrupted
// gets the names of those that were still running method code (neither waiting nor paused,
// nor past their entry's return) when first asked: their work was cut short.
bool StopLanguageProcesses(const VQuitLimits& inLimits, const std::function<ulmo::sLONG()>& inFormsHoldingUp, std::vector<ulmo::VString>* outInterrupted = nullptr);

// Waits for the application process (1) to end (both activity times set to its start),
// killing it once the kill limit has passed;
// past the abandon limit it gets its abort request and the wait ends: false.
bool WaitForApplicationProcess(const VQuitLimits& inLimits);
