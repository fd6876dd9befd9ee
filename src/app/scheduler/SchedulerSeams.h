#pragma once

// What the main-task scheduler asks of areas not built yet, each an interface its area
// installs: the shell's replacements of the emulation library's window routines, and the
// server side of the client/server layer. Until then the fallbacks answer as a program
// without emulated windows and without clients.

#include "runtime/ServiceSlot.h"

// The shell's versions of the emulation library's window routines, in place while process
// switching runs (they route windows to their processes).
class IShellTraps {
public:
	virtual ~IShellTraps() = default;
	virtual void InstallShellTraps() = 0;
	virtual void RemoveShellTraps() = 0;
};

// No emulated windows: no routine to replace.
class VNoShellTraps : public IShellTraps {
public:
	void InstallShellTraps() override {}
	void RemoveShellTraps() override {}
};

// The server side, which the main task gives time between its passes.
class ISchedulerServer {
public:
	virtual ~ISchedulerServer() = default;
	// True while the program is a client of a remote server: no server work here then.
	virtual bool IsRemoteClient() = 0;
	// One idle step of the server; true when it did some work.
	virtual bool RunIdleStep() = 0;
};

// A local program without clients.
class VNoSchedulerServer : public ISchedulerServer {
public:
	bool IsRemoteClient() override { return false; }
	bool RunIdleStep() override { return false; }
};

VServiceSlot<IShellTraps>& ShellTrapsSlot();
VServiceSlot<ISchedulerServer>& SchedulerServerSlot();
