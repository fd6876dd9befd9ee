#pragma once

// The machine and the process as the toolkit sees them: clocks, user and host names,
// memory and processors.

#include "platform/base/VServiceSlot.h"
#include "platform/base/VString.h"

namespace ulmo {

class VSystem {
public:
	// Ticks (1/60 second) and milliseconds since the machine started, its sleeps included:
	// every process reads the same count, and it never goes back when the wall clock is
	// changed. Both wrap around after 2^32.
	static uLONG GetCurrentTicks();
	static uLONG GetTickCount();
	// Microseconds since the process started, from a monotonic clock.
	static sLONG8 GetCurrentMicroseconds();
	// The profiling counter: nanoseconds of the same clock; its frequency is 1e9 per second.
	static sLONG8 GetProfilingCounter();
	static sLONG8 GetProfilingFrequency() { return 1000000000; }

	// Blocks the calling thread; tasks sleep with VTask::Sleep, which lets fibers run.
	static void Delay(sLONG inMilliseconds);

	// Name of this machine on the network ("localhost" when the system has none).
	static void GetHostName(VString& outName);
	// Name the user logged in with, from the account database; the LOGNAME or USER
	// variable when the account has no entry.
	static void GetLoginUserName(VString& outName);
	// Full name of the user (the account's comment field), the login name when it has none.
	static void GetCurrentUserName(VString& outName);

	static sLONG8 GetPhysicalMemSize();
	static sLONG8 GetPhysicalFreeMemSize();
	// Resident memory of this process.
	static sLONG8 GetApplicationPhysicalMemSize();
	static sLONG8 VirtualMemoryUsedSize();
	static sLONG GetNumberOfProcessors();
	// Whether the machine's figures (memory, processors, network) can be read.
	static bool AllowedToGetSystemInfo();
	// Shares of all processors in use since the previous call, as fractions of 1 (the first
	// call measures from the boot, or the process's start): the machine's and this process's.
	// False, or a negative share, when the figures cannot be read.
	static bool GetProcessorsPercentageUse(Real& outUse);
	static Real GetApplicationProcessorsPercentageUse();
	// Bytes a second received and sent by every interface but the loopback since the previous
	// call; false when the figures cannot be read or no time has passed.
	static bool GetInOutNetworkStats(Real& outIn, Real& outOut);
	static void GetOSVersionString(VString& outVersion);
	static void GetProcessorTypeString(VString& outType);
	static sLONG GetProcessID();
	// Whether the desktop draws controls with visual styles: never on Linux.
	static bool IsXP() { return false; }
	// Whether the desktop is of those releases of visual styles or later: never on Linux.
	static bool IsVista() { return false; }
	static bool IsSeven() { return false; }
	static bool IsEight() { return false; }

	// Uniformly distributed in 0 .. 2^31-1, from a generator seeded once per process.
	static sLONG Random();

	// The system beep: the bell of the display (SystemBellSlot); every beep is counted.
	static void Beep();
	static sLONG8 GetBeepCount();
};

// The display's bell; any task may ring it. Without a display it rings nothing.
class ISystemBell {
public:
	virtual void Ring() = 0;

protected:
	~ISystemBell() = default;
};

class VNoSystemBell : public ISystemBell {
public:
	void Ring() override {}
};

VServiceSlot<ISystemBell>& SystemBellSlot();

} // namespace ulmo
