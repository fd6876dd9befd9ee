#pragma once

// The emulation's roads for the owner of many handles placed in its own memory
// (NewHandleInRoom), such as a compiled form's records: the master block's layout and the
// allocation state, so that the owner places handles and reads their sizes in line, and a
// disposal of many handles at once.

#include "platform/emulation/MacMemory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace macmemory {

// The master pointer record a handle points at; fData must stay first. A new block's data
// follows the record in the same allocation (fCapacity bytes of it); once it grows past them
// the data moves to an allocation of its own, fCapacity bytes.
struct MasterBlock {
	char* fData;
	Size fSize;
	int32_t fLockCount;
	uint32_t fMagic;
	uint32_t fCapacity;
	bool fInRoom; // in memory of the caller's (NewHandleInRoom)
	bool fMapped = false; // fData pages mapped for it alone, fCapacity bytes (see SetHandleSize)
};
static_assert(offsetof(MasterBlock, fData) == 0);
constexpr uint32_t kLiveMagic = 0x4D424C4B; // 'MBLK'

// The room's offset of a handle's bytes placed with their master block.
constexpr size_t kInlineDataOffset = (sizeof(MasterBlock) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
// Blocks of size 0 still get a distinct address so that handles compare by identity.
constexpr size_t DataBytes(Size inSize) { return inSize > 0 ? size_t(inSize) : 1; }
// HandleRoomSize of a size known to fit, where it is compiled.
constexpr size_t RoomBytesOf(Size inSize) { return kInlineDataOffset + DataBytes(inSize); }

// Gives back the pages of a mapped block's data.
void UnmapData(char* inData, size_t inBytes);
// The result of the thread's last call (MemError).
extern constinit thread_local OSErr sMemError __attribute__((tls_model("initial-exec")));
// Live handles; the allocations left (-1: no budget); the allocations before the simulated
// fault (0: disarmed).
extern std::atomic<int64_t> sLiveCount;
extern std::atomic<int64_t> sBudget;
extern std::atomic<int64_t> sFaultCountdown;
// True while a budget is set or a fault armed (set before either, cleared once neither is):
// the one load of an allocation without them.
extern std::atomic<bool> sAllocationChecked;
bool TakeBudgetSlowly();
// Whether the allocation may go on.
inline bool TakeBudget()
{
	if (!sAllocationChecked.load(std::memory_order_relaxed))
		return true;
	return TakeBudgetSlowly();
}

// Handles this thread placed with PlaceHandleInRoomCountedLater that sLiveCount leaves out
// until SettlePlacedHandles adds them at once (EmuLiveHandleCount adds the calling thread's).
extern constinit thread_local int64_t sPlacedUncounted __attribute__((tls_model("initial-exec")));
inline void SettlePlacedHandles()
{
	if (sPlacedUncounted != 0) {
		sLiveCount.fetch_add(sPlacedUncounted, std::memory_order_relaxed);
		sPlacedUncounted = 0;
	}
}

// The master block of a handle placed in inRoom (not null), live.
inline Handle StartHandleInRoom(void* inRoom, Size inSize)
{
	auto* block = new (inRoom) MasterBlock;
	block->fData = reinterpret_cast<char*>(block) + kInlineDataOffset;
	block->fSize = inSize;
	block->fLockCount = 0;
	block->fMagic = kLiveMagic;
	block->fCapacity = uint32_t(DataBytes(inSize));
	block->fInRoom = true;
	sMemError = noErr;
	return &block->fData;
}

// NewHandleInRoom in line for a size whose HandleRoomSize is not 0 (checked by the caller).
inline Handle PlaceHandleInRoom(void* inRoom, Size inSize)
{
	if (!inRoom || !TakeBudget()) {
		sMemError = memFullErr;
		return nullptr;
	}
	sLiveCount.fetch_add(1, std::memory_order_relaxed);
	return StartHandleInRoom(inRoom, inSize);
}

// PlaceHandleInRoom for a room known not null while sAllocationChecked is false (read by the
// caller: nothing can refuse the handle), counted live by the next SettlePlacedHandles of the
// thread: for an owner placing many at once, which settles before its handles leave the
// thread.
inline Handle PlaceHandleInRoomCountedLater(void* inRoom, Size inSize)
{
	++sPlacedUncounted;
	return StartHandleInRoom(inRoom, inSize);
}

// The size of a handle known to be live, without the test.
inline Size LiveHandleSizeOf(Handle inHandle)
{
	return reinterpret_cast<const MasterBlock*>(inHandle)->fSize;
}
// GetHandleSize in line: 0 for a null handle or one not live.
inline Size HandleSizeOf(Handle inHandle)
{
	const auto* block = reinterpret_cast<const MasterBlock*>(inHandle);
	return block && block->fMagic == kLiveMagic ? block->fSize : 0;
}

// HLock and HUnlock in line: the lock of a live handle set or cleared (locks do not nest);
// nothing for a null handle or one not live.
inline void SetHandleLockedInLine(Handle inHandle, bool inLocked)
{
	auto* block = reinterpret_cast<MasterBlock*>(inHandle);
	if (block && block->fMagic == kLiveMagic)
		block->fLockCount = inLocked ? 1 : 0;
}

// FreeHandleUncounted of a handle placed in a room (NewHandleInRoom), null or not: marks the
// block dead and frees the data it allocated. False for a null or dead handle, with the
// thread's error set.
inline bool FreeRoomHandleUncounted(Handle inHandle)
{
	auto* block = reinterpret_cast<MasterBlock*>(inHandle);
	if (!block || block->fMagic != kLiveMagic) {
		sMemError = inHandle ? memWZErr : nilHandleErr;
		return false;
	}
	block->fMagic = 0;
	if (block->fMapped) [[unlikely]]
		UnmapData(block->fData, block->fCapacity);
	else if (block->fData != reinterpret_cast<char*>(block) + kInlineDataOffset)
		std::free(block->fData);
	return true;
}
// DisposeHandle in line but for the change of the live count, which the caller makes once for
// many (ForgetDisposedHandles): marks the block dead and frees what it allocated. False for a
// null or dead handle, with the thread's error set.
inline bool FreeHandleUncounted(Handle inHandle)
{
	if (!FreeRoomHandleUncounted(inHandle))
		return false;
	auto* block = reinterpret_cast<MasterBlock*>(inHandle);
	if (!block->fInRoom)
		std::free(block);
	return true;
}
// The live count's change for inCount handles freed by FreeHandleUncounted.
inline void ForgetDisposedHandles(int64_t inCount)
{
	if (inCount != 0)
		sLiveCount.fetch_sub(inCount, std::memory_order_relaxed);
}

} // namespace macmemory

// Disposes of inCount handles as DisposeHandle does each, with one change of the live count:
// for the handles of a room the owner is about to free, it marks each dead and frees only the
// blocks grown out of their rooms. A null handle is passed over; a dead one sets the error.
void DisposeHandles(Handle const* inHandles, size_t inCount);
