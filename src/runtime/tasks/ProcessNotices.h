#pragma once

// What the areas around language processes are told of a process's life, one interface per
// area, each installed by its area when it exists: the plug-in host, the debugger, the debug
// log, printing, the maintenance centre and the client/server layer. Until then each slot's
// fallback does nothing, as a program without that area would.

#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

class VQzTask;

// --- The plug-in host
class IProcessPluginHost {
public:
	virtual ~IProcessPluginHost() = default;
	// The process's entry routine is about to run / the process ends.
	virtual void ProcessStarted(ulmo::sLONG inNumber) = 0;
	virtual void ProcessEnded(ulmo::sLONG inNumber) = 0;
	// Idle time of the process: the plug-ins' values it no longer holds are freed.
	virtual void CollectGarbage(VQzTask* inProcess) = 0;
};

class VNoPluginHost : public IProcessPluginHost {
public:
	void ProcessStarted(ulmo::sLONG) override {}
	void ProcessEnded(ulmo::sLONG) override {}
	void CollectGarbage(VQzTask*) override {}
};

// --- The debugger
class IProcessDebugger {
public:
	virtual ~IProcessDebugger() = default;
	// Option 0x10: the new language context stops before its first statement.
	virtual void StopBeforeFirstStatement(VQzTask* inProcess) = 0;
	// The entry routine returned / the process ends.
	virtual void ProcessStopped(VQzTask* inProcess) = 0;
	virtual void ProcessEnded(VQzTask* inProcess) = 0;
};

class VNoProcessDebugger : public IProcessDebugger {
public:
	void StopBeforeFirstStatement(VQzTask*) override {}
	void ProcessStopped(VQzTask*) override {}
	void ProcessEnded(VQzTask*) override {}
};

// --- The debug log: a record when a process with a language context starts and ends
class IProcessDebugLog {
public:
	virtual ~IProcessDebugLog() = default;
	virtual void LogProcessStart(VQzTask* inProcess) = 0;
	virtual void LogProcessEnd(VQzTask* inProcess) = 0;
};

class VNoProcessDebugLog : public IProcessDebugLog {
public:
	void LogProcessStart(VQzTask*) override {}
	void LogProcessEnd(VQzTask*) override {}
};

// --- Printing, the maintenance centre and the client/server layer at the process's end
class IProcessEndServices {
public:
	virtual ~IProcessEndServices() = default;
	// Before the contexts close: the maintenance centre's dialog of the process closes.
	virtual void CloseMaintenanceDialog(VQzTask* inProcess) = 0;
	// The print job the process left open ends.
	virtual void EndPrintJob(VQzTask* inProcess) = 0;
	// The process's connection to a server ends.
	virtual void EndClientConnection(VQzTask* inProcess) = 0;
};

class VNoProcessEndServices : public IProcessEndServices {
public:
	void CloseMaintenanceDialog(VQzTask*) override {}
	void EndPrintJob(VQzTask*) override {}
	void EndClientConnection(VQzTask*) override {}
};

VServiceSlot<IProcessPluginHost>& ProcessPluginHostSlot();
VServiceSlot<IProcessDebugger>& ProcessDebuggerSlot();
VServiceSlot<IProcessDebugLog>& ProcessDebugLogSlot();
VServiceSlot<IProcessEndServices>& ProcessEndServicesSlot();
