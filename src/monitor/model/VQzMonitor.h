#pragma once

// The administration monitor: one per process, made on first use by GetMonitor and kept by a
// process-wide singleton reference. It watches one database, locally (this program opened it)
// or remotely (a client connection to a server).

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/link/VSignal.h"

class VQzDatabase;

class VQzMonitor : public ulmo::IRefCountable {
public:
	enum EState : ulmo::sLONG { kStateOff = 1, kStateRunning = 2, kStateStopped = 3, kStateStopping = 4 };

	VQzMonitor();

	ulmo::sLONG GetState() const { return fState.load(); }
	void SetState(ulmo::sLONG inState) { fState.store(inState); }
	VQzDatabase* GetDatabase() const { return fDatabase; }
	void SetDatabase(VQzDatabase* inDatabase) { fDatabase = inDatabase; }
	// Watches a client connection's database.
	bool IsRemote() const;

	ulmo::VSignalT_0& GetEndSignal() { return fEndSignal; }

private:
	~VQzMonitor() override;

	std::atomic<ulmo::sLONG> fState{ kStateOff };
	VQzDatabase* fDatabase = nullptr;
	ulmo::VSignalT_0 fEndSignal{ ulmo::VSignal::ESM_Synchronous };
};

// The singleton, made under the monitor lock when missing (not retained for the caller).
VQzMonitor* GetMonitor();
// Without state: whether the singleton exists; with it: whether it also runs.
bool IsMonitorRunning(bool inWithState);
// Drops the singleton; a local database's monitor is told to end first, a remote one is
// marked stopping.
bool ReleaseMonitor();
// Drops the singleton without any stop.
void DiscardMonitor();

// The identifiers of the monitor's objects and values: a server counts up from 1, a client
// down from -1; a program that counted up and then works on a remote database goes on below
// every number it drew.
class VMonitorIDCounter {
public:
	enum class ESide { kNone, kLocal, kRemote };
	ulmo::sLONG Next(ESide inCurrentDatabase);

private:
	ulmo::sLONG fCounter = 0;
	enum class EMode { kUndecided, kUp, kDown } fMode = EMode::kUndecided;
};

// The next identifier of the process-wide counter, for the host database's side.
ulmo::sLONG NextMonitorObjectID();
