#pragma once

// The older toolkit's memory manager: relocatable handles of the Mac emulation and
// non-relocatable blocks. One instance, `gMemoryMgr`.

#include "platform/emulation/MacMemory.h"

#include <cstdint>

namespace oldulmo {

using VHandle = Handle;

class VMemoryMgr {
public:
	VHandle NewHandle(int32_t inSize, int32_t inFlags = 0);
	VHandle NewHandleFromBytes(const void* inBytes, int32_t inSize);
	VHandle NewEmptyHandle() { return NewHandle(0); }
	VHandle DuplicateHandle(VHandle inHandle);
	void DisposeHandle(VHandle inHandle);
	// The data's address, null for an empty or null handle.
	char* LockHandle(VHandle inHandle);
	void UnlockHandle(VHandle inHandle);
	int32_t GetHandleSize(VHandle inHandle) const;
	// Keeps the data; false when memory runs out (or the handle is null).
	bool SetHandleSize(VHandle inHandle, int32_t inSize);
	void* NewPointer(int32_t inSize);
	void DisposePointer(void* inBlock);
	// The last allocation's code: 0, or 100 when memory ran out.
	int16_t GetLastError() const { return fLastError; }

private:
	int16_t fLastError = 0;
};

extern VMemoryMgr gMemoryMgr;

// A handle locked for the life of the object.
class StHandleLocker {
public:
	explicit StHandleLocker(VHandle inHandle)
		: fHandle(inHandle)
		, fData(gMemoryMgr.LockHandle(inHandle))
	{}
	~StHandleLocker() { gMemoryMgr.UnlockHandle(fHandle); }
	StHandleLocker(const StHandleLocker&) = delete;
	StHandleLocker& operator=(const StHandleLocker&) = delete;
	char* GetData() const { return fData; }

private:
	VHandle fHandle;
	char* fData;
};

} // namespace oldulmo
