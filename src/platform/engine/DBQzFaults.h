#pragma once

// A debug switch of the engine's storage: makes the Nth SQLite call fail, or the Nth write
// to a file (data, log or shared memory) report a full disk, so that a test can walk every
// failure path of an operation by looping N. A full disk stays full until disarmed; a
// failed call fails once unless asked to persist. Off, it costs one relaxed load per call.

#include "platform/base/VTypes.h"

namespace DBQzFaults {

enum class Kind {
	kCallFails, // a prepare, step or open answers an I/O error
	kDiskFull, // a write, truncate or sync of a file answers that the disk is full
	kMemoryFails // making or growing a set, a selection or a named one runs out of memory
};

// Counting starts now; inNth = 1 is the next call (or write).
void Arm(Kind inKind, ulmo::sLONG8 inNth, bool inPersistent = false);
void Disarm();
// Whether the armed fault has happened since Arm.
bool HasFired();
// Calls (or writes) counted since Arm: after a run without a fault, how many there were.
ulmo::sLONG8 GetCount();

// Syncs of files (data, log or folder) the engine's connections asked for since the process
// started, counted whether armed or not: which writes wait for the disk is tested by them.
ulmo::sLONG8 CountSyncs();

// --- Engine internals
// Counts one SQLite call; true when it must fail.
bool CallFails();
// Counts one write; true when it must fail with a full disk.
bool WriteFails();
// Counts one allocation of a set or selection; true when it must fail as out of memory.
bool MemoryFails();
// The name of the file layer every connection opens its files through.
const char* GetVFSName();

} // namespace DBQzFaults
