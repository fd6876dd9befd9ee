#pragma once

// Keeps a file of the engine to one opener at a time until the engine shares its catalog
// between processes: an advisory lock of the open file description (so a second open in
// the same process is refused too), which the system drops when the process ends.
// Readers share the lock; a writer holds it alone.

#include "platform/base/VTypes.h"

#include <string>

class DBQzFileLock {
public:
	DBQzFileLock() = default;
	~DBQzFileLock() { Release(); }
	DBQzFileLock(const DBQzFileLock&) = delete;
	DBQzFileLock& operator=(const DBQzFileLock&) = delete;

	// VE_DBQZ_FILE_IN_USE when another opener holds the file; a missing file is no error
	// (the open that follows reports it). Writes nothing.
	ulmo::VError Acquire(const std::string& inPath, bool inShared);
	void Release();
	// Whether another opener holds the file so that it cannot be opened that way now (the
	// reason an open failed, for its report). Holds nothing afterwards.
	static bool IsInUse(const std::string& inPath, bool inShared);

private:
	int fFile = -1;
	ulmo::uLONG8 fDevice = 0;
	ulmo::uLONG8 fInode = 0;
};
