#pragma once

// For the owner of many handles placed in its own memory (NewMemHandleInRoom), such as a
// compiled form's records: placed and their sizes read in line, and disposed at once.

#include "platform/emulation/MacMemoryRooms.h"
#include "runtime/memory/MemHandles.h"

#include <cstddef>
#include <cstdint>

// LastMemError, reached directly: constant-initialised, in the library loaded with the program.
extern constinit thread_local int16_t LastMemError __attribute__((tls_model("initial-exec")));

// NewMemHandleInRoomUncleared in line, for a size whose MemHandleRoomSize is not 0 (checked
// by the caller, once for a size it always asks).
inline MemHandle PlaceMemHandleInRoom(void* inRoom, int32_t inSize)
{
	MemHandle h = macmemory::PlaceHandleInRoom(inRoom, inSize);
	LastMemError = h ? int16_t(0) : macmemory::sMemError;
	return h;
}
// GetMemHandleSize of a handle known to be live, without a call or a test.
inline int32_t GetLiveMemHandleSizeInLine(MemHandle inHandle) { return macmemory::LiveHandleSizeOf(inHandle); }
// GetMemHandleSize without a call: 0 for a null handle or one not live.
inline int32_t GetMemHandleSizeInLine(MemHandle inHandle) { return macmemory::HandleSizeOf(inHandle); }
// LockMemHandle and UnlockMemHandle without a call, for a caller that locks a block around
// each of many short uses.
inline void LockMemHandleInLine(MemHandle inHandle) { macmemory::SetHandleLockedInLine(inHandle, true); }
inline void UnlockMemHandleInLine(MemHandle inHandle) { macmemory::SetHandleLockedInLine(inHandle, false); }
// A handle over memory its owner keeps, which the owner points at one block of it after
// another (SetData): live and locked while the window lives, so that it is read and written as
// any handle is, its size read, and never moved nor grown; it is neither resized past its
// size nor disposed, and is not counted live.
class VMemHandleWindow {
public:
	VMemHandleWindow(void* inData, int32_t inSize)
	{
		fBlock.fData = static_cast<char*>(inData);
		fBlock.fSize = inSize;
		fBlock.fLockCount = 1;
		fBlock.fMagic = macmemory::kLiveMagic;
		fBlock.fCapacity = uint32_t(macmemory::DataBytes(inSize));
		fBlock.fInRoom = true;
	}
	~VMemHandleWindow() { fBlock.fMagic = 0; }
	VMemHandleWindow(const VMemHandleWindow&) = delete;
	VMemHandleWindow& operator=(const VMemHandleWindow&) = delete;

	MemHandle Get() { return &fBlock.fData; }
	void SetData(void* inData) { fBlock.fData = static_cast<char*>(inData); }

private:
	macmemory::MasterBlock fBlock;
};

// Disposes of handles one at a time in line, as DisposeMemHandles does a list of them: the live
// count changes once, at Finish (or the end of its life), which sets LastMemError to the error
// of the last live handle refused, else 0. A null handle is passed over.
class VMemHandleDisposals {
public:
	VMemHandleDisposals() = default;
	VMemHandleDisposals(const VMemHandleDisposals&) = delete;
	VMemHandleDisposals& operator=(const VMemHandleDisposals&) = delete;
	~VMemHandleDisposals() { Finish(); }

	void Dispose(MemHandle inHandle)
	{
		if (!inHandle)
			return;
		if (macmemory::FreeHandleUncounted(inHandle))
			++fFreed;
		else
			fError = macmemory::sMemError;
	}
	// Dispose for a handle placed in a room (NewMemHandleInRoom).
	void DisposeInRoom(MemHandle inHandle)
	{
		if (macmemory::FreeRoomHandleUncounted(inHandle))
			++fFreed;
		else
			fError = macmemory::sMemError;
	}
	void Finish()
	{
		macmemory::ForgetDisposedHandles(fFreed);
		fFreed = 0;
		macmemory::sMemError = fError;
		LastMemError = fError;
	}

private:
	int64_t fFreed = 0;
	int16_t fError = 0;
};

// Disposes of inCount handles as DisposeMemHandle does each (null ones passed over), with one
// change of the live count; LastMemError is the error of the last live handle refused, else 0.
int16_t DisposeMemHandles(MemHandle const* inHandles, size_t inCount);
