#include "oldtoolkit/base/VMemoryMgr.h"

#include <cstdlib>
#include <cstring>

namespace oldulmo {

VMemoryMgr gMemoryMgr;

namespace {

constexpr int16_t kNoMemory = 100;

} // namespace

VHandle VMemoryMgr::NewHandle(int32_t inSize, int32_t)
{
	if (inSize < 0) {
		fLastError = kNoMemory;
		return nullptr;
	}
	VHandle handle = ::NewHandle(inSize);
	fLastError = handle ? 0 : kNoMemory;
	return handle;
}

VHandle VMemoryMgr::NewHandleFromBytes(const void* inBytes, int32_t inSize)
{
	VHandle handle = NewHandle(inSize);
	if (handle && inSize > 0)
		std::memcpy(*handle, inBytes, size_t(inSize));
	return handle;
}

VHandle VMemoryMgr::DuplicateHandle(VHandle inHandle)
{
	if (!inHandle)
		return nullptr;
	VHandle copy = inHandle;
	fLastError = HandToHand(&copy) == noErr ? 0 : kNoMemory;
	return fLastError ? nullptr : copy;
}

void VMemoryMgr::DisposeHandle(VHandle inHandle)
{
	if (inHandle)
		::DisposeHandle(inHandle);
}

char* VMemoryMgr::LockHandle(VHandle inHandle)
{
	if (!inHandle)
		return nullptr;
	HLock(inHandle);
	return ::GetHandleSize(inHandle) > 0 ? *inHandle : nullptr;
}

void VMemoryMgr::UnlockHandle(VHandle inHandle)
{
	if (inHandle)
		HUnlock(inHandle);
}

int32_t VMemoryMgr::GetHandleSize(VHandle inHandle) const { return inHandle ? ::GetHandleSize(inHandle) : 0; }

bool VMemoryMgr::SetHandleSize(VHandle inHandle, int32_t inSize)
{
	if (!inHandle || inSize < 0) {
		fLastError = kNoMemory;
		return false;
	}
	::SetHandleSize(inHandle, inSize);
	fLastError = MemError() == noErr ? 0 : kNoMemory;
	return fLastError == 0;
}

void* VMemoryMgr::NewPointer(int32_t inSize)
{
	void* block = inSize >= 0 ? std::malloc(size_t(inSize ? inSize : 1)) : nullptr;
	fLastError = block ? 0 : kNoMemory;
	return block;
}

void VMemoryMgr::DisposePointer(void* inBlock) { std::free(inBlock); }

} // namespace oldulmo
