#include "platform/emulation/MacMemory.h"

#include "platform/emulation/MacMemoryRooms.h"

#include "platform/base/Sanitizers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

using macmemory::MasterBlock;
using macmemory::kLiveMagic;

using macmemory::kInlineDataOffset;

char* InlineData(MasterBlock* inBlock) { return reinterpret_cast<char*>(inBlock) + kInlineDataOffset; }
bool HasInlineData(MasterBlock* inBlock) { return inBlock->fData == InlineData(inBlock); }

using macmemory::sBudget;
using macmemory::sFaultCountdown;
using macmemory::sLiveCount;
using macmemory::sMemError;
using macmemory::TakeBudget;

// Whether the armed fault is kept once it fires, and whether it has fired.
std::atomic<bool> sFaultPersistent{ false };
std::atomic<bool> sFaultFired{ false };

MasterBlock* BlockOf(Handle inHandle)
{
	auto* block = reinterpret_cast<MasterBlock*>(inHandle);
	return (block && block->fMagic == kLiveMagic) ? block : nullptr;
}

bool TakeSimulatedFault()
{
	int64_t left = sFaultCountdown.load(std::memory_order_relaxed);
	while (left > 0) {
		// The last count stays armed for a persistent fault.
		int64_t next = (left == 1 && sFaultPersistent.load(std::memory_order_relaxed)) ? 1 : left - 1;
		if (sFaultCountdown.compare_exchange_weak(left, next, std::memory_order_relaxed)) {
			if (left != 1)
				return false;
			sFaultFired.store(true, std::memory_order_relaxed);
			return true;
		}
	}
	return false;
}

} // namespace

namespace macmemory {

constinit thread_local OSErr sMemError __attribute__((tls_model("initial-exec"))) = noErr;
std::atomic<int64_t> sBudget{ -1 };
std::atomic<int64_t> sLiveCount{ 0 };
constinit thread_local int64_t sPlacedUncounted __attribute__((tls_model("initial-exec"))) = 0;
std::atomic<int64_t> sFaultCountdown{ 0 };
std::atomic<bool> sAllocationChecked{ false };

bool TakeBudgetSlowly()
{
	if (sFaultCountdown.load(std::memory_order_relaxed) != 0 && TakeSimulatedFault())
		return false;
	int64_t budget = sBudget.load(std::memory_order_relaxed);
	while (budget >= 0) {
		if (budget == 0)
			return false;
		if (sBudget.compare_exchange_weak(budget, budget - 1, std::memory_order_relaxed))
			return true;
	}
	return true;
}

} // namespace macmemory

namespace {

using macmemory::DataBytes;

// HandleRoomSize, reached without the exported call (every compiled record asks for one).
Size RoomSizeOf(Size inSize)
{
	if (inSize < 0 || size_t(inSize) > size_t(std::numeric_limits<Size>::max()) - kInlineDataOffset)
		return 0;
	return Size(macmemory::RoomBytesOf(inSize));
}

// A large block (its data in an allocation of its own) growing again and again takes half as much again each time it moves (its size
// is still what was asked for), and keeps its allocation while it shrinks to no less than a
// quarter of it: filling or emptying a large handle a little at a time moves it a logarithmic
// number of times.
// The allocations from which a growing block takes room ahead.
constexpr size_t kGrowAheadFrom = 64 * 1024;

// From this size on a block's data is pages mapped for it alone, grown and shrunk by remapping
// them: the pages it has are neither copied nor touched again (a copy into a new allocation
// touches every page of it: a large array grown one element at a time would touch three times
// its size). Not under AddressSanitizer, whose leak check reads only the memory it allocates
// (the handles a mapped array holds would seem lost).
constexpr size_t kMapFrom = QZ_ADDRESS_SANITIZER ? std::numeric_limits<size_t>::max() : 256 * 1024;

size_t PageRounded(size_t inBytes)
{
	static const size_t sPage = [] {
		const long page = sysconf(_SC_PAGESIZE);
		return page > 0 ? size_t(page) : size_t(4096);
	}();
	return (inBytes + sPage - 1) / sPage * sPage;
}

// The block's data in inRoom mapped bytes (page rounded), its first inKept bytes kept: the
// mapped data remapped, other data copied into new pages and freed. Null, the data as it was,
// when the pages cannot be had.
char* MapData(MasterBlock* ioBlock, size_t inRoom, size_t inKept)
{
	if (ioBlock->fMapped) {
		void* moved = mremap(ioBlock->fData, ioBlock->fCapacity, inRoom, MREMAP_MAYMOVE);
		return moved == MAP_FAILED ? nullptr : static_cast<char*>(moved);
	}
	void* pages = mmap(nullptr, inRoom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (pages == MAP_FAILED)
		return nullptr;
	std::memcpy(pages, ioBlock->fData, inKept);
	if (!HasInlineData(ioBlock))
		std::free(ioBlock->fData);
	return static_cast<char*>(pages);
}

} // namespace

void macmemory::UnmapData(char* inData, size_t inBytes)
{
	munmap(inData, inBytes);
}

Handle NewHandle(Size inSize)
{
	if (inSize < 0 || !TakeBudget()) {
		sMemError = memFullErr;
		return nullptr;
	}
	if (size_t(inSize) > std::numeric_limits<uint32_t>::max() - kInlineDataOffset) {
		sMemError = memFullErr;
		return nullptr;
	}
	auto* block = static_cast<MasterBlock*>(std::malloc(kInlineDataOffset + DataBytes(inSize)));
	if (!block) {
		sMemError = memFullErr;
		return nullptr;
	}
	block->fData = InlineData(block);
	block->fSize = inSize;
	block->fLockCount = 0;
	block->fMagic = kLiveMagic;
	block->fCapacity = uint32_t(DataBytes(inSize));
	block->fInRoom = false;
	block->fMapped = false;
	sLiveCount.fetch_add(1, std::memory_order_relaxed);
	sMemError = noErr;
	return &block->fData;
}

Size HandleRoomSize(Size inSize)
{
	return RoomSizeOf(inSize);
}

Handle NewHandleInRoom(void* inRoom, Size inSize)
{
	if (RoomSizeOf(inSize) == 0) {
		sMemError = memFullErr;
		return nullptr;
	}
	return macmemory::PlaceHandleInRoom(inRoom, inSize);
}

void DisposeHandle(Handle inHandle)
{
	if (!macmemory::FreeHandleUncounted(inHandle))
		return;
	sLiveCount.fetch_sub(1, std::memory_order_relaxed);
	sMemError = noErr;
}

void DisposeHandles(Handle const* inHandles, size_t inCount)
{
	sMemError = noErr;
	int64_t freed = 0;
	for (size_t i = 0; i < inCount; ++i)
		if (inHandles[i])
			freed += macmemory::FreeHandleUncounted(inHandles[i]) ? 1 : 0;
	macmemory::ForgetDisposedHandles(freed);
}

Size GetHandleSize(Handle inHandle)
{
	MasterBlock* block = BlockOf(inHandle);
	return block ? block->fSize : 0;
}

void SetHandleSize(Handle inHandle, Size inNewSize)
{
	MasterBlock* block = BlockOf(inHandle);
	if (!block) {
		sMemError = inHandle ? memWZErr : nilHandleErr;
		return;
	}
	if (inNewSize < 0) {
		sMemError = memFullErr;
		return;
	}
	if (inNewSize == block->fSize) {
		sMemError = noErr;
		return;
	}
	if (inNewSize > block->fSize) {
		if (block->fLockCount > 0) {
			sMemError = memLockedErr;
			return;
		}
		if (!TakeBudget()) {
			sMemError = memFullErr;
			return;
		}
	}
	if (inNewSize < block->fSize && block->fLockCount > 0) {
		// Shrinks in place: the address must not change.
		block->fSize = inNewSize;
		sMemError = noErr;
		return;
	}
	char* data = nullptr;
	const size_t needed = DataBytes(inNewSize);
	size_t capacity = block->fCapacity;
	if (needed <= capacity && (HasInlineData(block) || needed >= capacity / 4)) {
		data = block->fData;
	} else if (!HasInlineData(block)) {
		size_t room = needed;
		if (inNewSize > block->fSize && capacity >= kGrowAheadFrom)
			room = std::max(needed, std::min(capacity + capacity / 2, size_t(std::numeric_limits<int32_t>::max())));
		const size_t kept = std::min(size_t(block->fSize), needed);
		if (room >= kMapFrom) {
			room = PageRounded(room);
			data = MapData(block, room, kept);
			if (!data && room > PageRounded(needed)) {
				room = PageRounded(needed);
				data = MapData(block, room, kept);
			}
			if (data)
				block->fMapped = true;
		} else if (block->fMapped) {
			// Shrunk below the mapped sizes: back among the allocations.
			if ((data = static_cast<char*>(std::malloc(room))) != nullptr) {
				std::memcpy(data, block->fData, kept);
				macmemory::UnmapData(block->fData, block->fCapacity);
				block->fMapped = false;
			}
		} else {
			data = static_cast<char*>(std::realloc(block->fData, room));
			if (!data && room > needed) {
				room = needed;
				data = static_cast<char*>(std::realloc(block->fData, room));
			}
		}
		capacity = room;
	} else if ((data = static_cast<char*>(std::malloc(needed))) != nullptr) {
		std::memcpy(data, block->fData, size_t(block->fSize));
		capacity = needed;
	}
	if (!data) {
		sMemError = memFullErr;
		return;
	}
	block->fData = data;
	block->fSize = inNewSize;
	block->fCapacity = uint32_t(capacity);
	sMemError = noErr;
}

OSErr MemError()
{
	return sMemError;
}

OSErr HandToHand(Handle* ioHandle)
{
	MasterBlock* source = ioHandle ? BlockOf(*ioHandle) : nullptr;
	if (!source) {
		sMemError = (ioHandle && *ioHandle) ? memWZErr : nilHandleErr;
		return sMemError;
	}
	Handle copy = NewHandle(source->fSize);
	if (!copy)
		return memFullErr;
	if (source->fSize > 0)
		std::memcpy(*copy, source->fData, size_t(source->fSize));
	*ioHandle = copy;
	sMemError = noErr;
	return noErr;
}

void HLock(Handle inHandle)
{
	macmemory::SetHandleLockedInLine(inHandle, true);
}

void HUnlock(Handle inHandle)
{
	// Locks do not nest on the Mac: one unlock frees the block to move.
	macmemory::SetHandleLockedInLine(inHandle, false);
}

bool HIsLocked(Handle inHandle)
{
	MasterBlock* block = BlockOf(inHandle);
	return block && block->fLockCount > 0;
}

namespace {

// Clears sAllocationChecked once neither a budget nor a fault is set (a fault fired and gone
// leaves it set: the slow road then only finds nothing to take).
void UpdateAllocationChecked()
{
	if (sBudget.load(std::memory_order_relaxed) < 0 && sFaultCountdown.load(std::memory_order_relaxed) == 0)
		macmemory::sAllocationChecked.store(false, std::memory_order_relaxed);
}

} // namespace

void EmuSetAllocationBudget(int64_t inCount)
{
	macmemory::sAllocationChecked.store(true, std::memory_order_relaxed);
	sBudget = inCount;
	UpdateAllocationChecked();
}

void EmuFailNthAllocation(int64_t inNth, bool inPersistent)
{
	macmemory::sAllocationChecked.store(true, std::memory_order_relaxed);
	sFaultCountdown.store(0, std::memory_order_relaxed);
	if (inNth > 0)
		sFaultFired.store(false, std::memory_order_relaxed);
	sFaultPersistent.store(inPersistent, std::memory_order_relaxed);
	sFaultCountdown.store(inNth > 0 ? inNth : 0, std::memory_order_relaxed);
	UpdateAllocationChecked();
}

bool EmuAllocationFaultFired()
{
	return sFaultFired.load(std::memory_order_relaxed);
}

int64_t EmuLiveHandleCount()
{
	return sLiveCount.load(std::memory_order_relaxed) + macmemory::sPlacedUncounted;
}
