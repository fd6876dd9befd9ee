#pragma once

// A resource a database container has loaded: its handle (owned by the container), and
// whether it may be purged and still holds the stored bytes. An entry made invalid keeps
// its handle, which callers may hold, and is refilled in place at the next load.

#include "resources/CPseudoResContainer.h"

class CResEntry {
public:
	CResEntry(ResType inType, ulmo::sLONG inID, MemHandle inHandle)
		: fType(inType)
		, fID(inID)
		, fHandle(inHandle)
	{}

	// The bytes into the handle (made when there is none); 0 or the memory error.
	int16_t SetData(const void* inBytes, ulmo::sLONG inLength);

	ResType fType;
	ulmo::sLONG fID;
	MemHandle fHandle;
	bool fPurgeable = false;
	bool fFlag = false;
	bool fValid = true;
};
