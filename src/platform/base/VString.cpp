// Index of this file (sections marked "// ---"):
//  - Buffers
//  - Construction
//  - Characters
//  - Writing in place
//  - Substrings and search
//  - Replacing
//  - Case and spaces
//  - Comparison
//  - Numbers
//  - UTF-8
//  - XML
//  - Base64
//  - printf
//  - Streams: a signed 32-bit length, then the UTF-16 units

#include "platform/base/VString.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VUnicodeScan.h"

#include "platform/base/VStringFaults.h"
#include "platform/base/VStringBufferStats.h"
#include "platform/base/VUnitSearch.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VStream.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace ulmo {

static_assert(sizeof(VStringBufferHeader) % alignof(UniChar) == 0);

namespace {

VStringBufferHeader* HeaderOf(const UniChar* inChars)
{
	return VString::BufferHeader(inChars);
}

// Units counted once the counting thread is gone, or before it could keep a count.
std::atomic<uint64_t> sAllocatedUnits{0};

// Small buffers freed on a thread wait in that thread's cache, by size class, for the next
// text of their class made there: a pop and a push instead of malloc and free. A class holds
// capacities 8k to 8k + 7, and each of its blocks is allocated for the largest, so any block
// of the class serves any capacity in it; the header keeps the capacity asked for (what the
// string and the units counter see). The block sizes (24 + 16k bytes) are glibc's own steps and
// fall on or just under mimalloc's size classes, so the rounding costs little memory. With
// mimalloc the cache still pays where texts are made and dropped in turn (a text split into
// lines, a document built piece by piece) and costs a few instructions a text where many stay
// alive. Larger buffers, and every buffer under AddressSanitizer (so that a use after free
// stays caught), go straight to malloc and free.
// (QZ_STRING_BUFFER_CACHE: VInlineString.h's.)

constexpr int kClassCount = 16;

#if QZ_STRING_BUFFER_CACHE
constexpr VIndex kCachedCapacities = 8 * kClassCount; // capacities below this are cached
static_assert(kCachedCapacities == VInlineString::kRefitLimit, "a class's blocks serve its capacities");
constexpr size_t kBytesKept = 256 * 1024; // at most this much a thread keeps

constexpr size_t ClassBlockBytes(int inClass)
{
	return sizeof(VStringBufferHeader) + (size_t(8 * inClass + 7) + 1) * sizeof(UniChar);
}

#endif

struct BufferCache {
	enum State : uint8_t { kUnused, kLive, kGone };

	void* fHeads[kClassCount]; // free blocks, each holding the next one's address
	// Blocks in each list, written only by the thread (read by GetStringBuffersKept).
	std::atomic<uint32_t> fCounts[kClassCount];
	State fState;
	size_t fBytes; // in the lists
	// Units allocated on this thread, written only by it.
	std::atomic<uint64_t> fUnits;
	BufferCache* fPrevious; // the live threads' caches, under sCachesMutex
	BufferCache* fNext;
};

constinit std::mutex sCachesMutex;
constinit BufferCache* sCaches = nullptr;

__attribute__((tls_model("initial-exec"))) constinit thread_local BufferCache tCache{};

void DrainCache(BufferCache& ioCache)
{
	for (int k = 0; k < kClassCount; ++k) {
		void* block = ioCache.fHeads[k];
		while (block) {
			void* next;
			std::memcpy(&next, block, sizeof next);
			std::free(block);
			block = next;
		}
		ioCache.fHeads[k] = nullptr;
		ioCache.fCounts[k].store(0, std::memory_order_relaxed);
	}
	ioCache.fBytes = 0;
}

// Frees the thread's cached blocks when it ends; buffers freed after that (by later
// thread-local destructors) go straight to free.
struct CacheOwner {
	CacheOwner()
	{
		std::lock_guard<std::mutex> lock(sCachesMutex);
		tCache.fNext = sCaches;
		tCache.fPrevious = nullptr;
		if (sCaches)
			sCaches->fPrevious = &tCache;
		sCaches = &tCache;
		tCache.fState = BufferCache::kLive;
	}
	~CacheOwner()
	{
		std::lock_guard<std::mutex> lock(sCachesMutex);
		tCache.fState = BufferCache::kGone;
		DrainCache(tCache);
		sAllocatedUnits.fetch_add(tCache.fUnits.load(std::memory_order_relaxed), std::memory_order_relaxed);
		tCache.fUnits.store(0, std::memory_order_relaxed);
		if (tCache.fPrevious)
			tCache.fPrevious->fNext = tCache.fNext;
		else
			sCaches = tCache.fNext;
		if (tCache.fNext)
			tCache.fNext->fPrevious = tCache.fPrevious;
	}
};

// The thread's cache, made live on its first use; false once the thread is ending.
[[gnu::noinline]] bool StartCache()
{
	if (tCache.fState == BufferCache::kUnused) {
		static thread_local CacheOwner sOwner;
		(void)sOwner;
	}
	return tCache.fState == BufferCache::kLive;
}

inline void CountUnits(VIndex inCapacity)
{
	if (tCache.fState == BufferCache::kLive || StartCache())
		tCache.fUnits.store(tCache.fUnits.load(std::memory_order_relaxed) + uint64_t(inCapacity), std::memory_order_relaxed);
	else
		sAllocatedUnits.fetch_add(uint64_t(inCapacity), std::memory_order_relaxed);
}

// Buffers of this many characters or more fail, for tests of the callers' failure paths.
std::atomic<VIndex> sFailingCapacity{ 0 };
// Allocations left before the simulated fault (0: disarmed), and what it has done.
std::atomic<sLONG8> sFaultCountdown{ 0 };
std::atomic<bool> sFaultPersistent{ false };
std::atomic<bool> sFaultFired{ false };

// A buffer no other string or owner references (inChars not null).
inline bool IsOwnBufferOf(const UniChar* inChars)
{
	return HeaderOf(inChars)->refCount.load(std::memory_order_acquire) == 1;
}

// Copies characters past a text, when its buffer is the string's own and has the room
// (a capacity above 0 implies a buffer); they may come from the text itself.
inline bool AppendInRoom(UniChar* ioChars, VIndex& ioLength, VIndex inCapacity, const UniChar* inChars, VIndex inCount)
{
	if (inCount > inCapacity - ioLength || inCapacity == 0 || !IsOwnBufferOf(ioChars))
		return false;
	std::memmove(ioChars + ioLength, inChars, size_t(inCount) * sizeof(UniChar));
	ioLength += inCount;
	ioChars[ioLength] = 0;
	return true;
}

bool TakeSimulatedFault()
{
	sLONG8 left = sFaultCountdown.load(std::memory_order_relaxed);
	while (left > 0) {
		// The last count stays armed for a persistent fault.
		sLONG8 next = (left == 1 && sFaultPersistent.load(std::memory_order_relaxed)) ? 1 : left - 1;
		if (sFaultCountdown.compare_exchange_weak(left, next, std::memory_order_relaxed)) {
			if (left != 1)
				return false;
			sFaultFired.store(true, std::memory_order_relaxed);
			return true;
		}
	}
	return false;
}

// Buffers of this many bytes or more are mappings of their own, which grow by moving their
// pages (mremap) instead of copying the characters: a text built by appends to many megabytes
// is copied, and its pages faulted in, once rather than once per growth. Whether a buffer is
// one follows from its capacity alone, rounded up to whole pages when it is mapped.
constexpr size_t kMappedBytes = size_t(1) << 20;

size_t PageBytes()
{
	static const size_t bytes = [] {
		const long page = sysconf(_SC_PAGESIZE);
		return page > 0 ? size_t(page) : size_t(4096);
	}();
	return bytes;
}

constexpr size_t BlockBytes(VIndex inCapacity)
{
	return sizeof(VStringBufferHeader) + (size_t(inCapacity) + 1) * sizeof(UniChar);
}

inline bool IsMappedCapacity(VIndex inCapacity)
{
	return BlockBytes(inCapacity) >= kMappedBytes;
}

// The mapping for a buffer of inCapacity characters at least (one of kMappedBytes or more),
// whole pages; the capacity it holds in outCapacity.
inline size_t MappedBytes(VIndex inCapacity, VIndex& outCapacity)
{
	const size_t page = PageBytes();
	size_t bytes = (BlockBytes(inCapacity) + page - 1) / page * page;
	constexpr size_t kLargest = BlockBytes(std::numeric_limits<VIndex>::max() - 1) / 4096 * 4096;
	bytes = std::min(bytes, kLargest);
	outCapacity = VIndex((bytes - sizeof(VStringBufferHeader)) / sizeof(UniChar) - 1);
	return bytes;
}

// Mappings of freed buffers, kept for the next large ones: their pages are in memory already,
// so a text of a few megabytes made again and again (each replace over a document, each JSON
// text of a collection) is not faulted in anew each time. A few, and so many bytes in all.
struct MappedSpare {
	void* fBlock;
	size_t fBytes;
};
constexpr int kMappedSpareCount = 4;
constexpr size_t kMappedSpareBytes = size_t(64) << 20;
constinit std::mutex sMappedSparesMutex;
constinit MappedSpare sMappedSpares[kMappedSpareCount] = {};
constinit size_t sMappedSparesKept = 0;

// The spare best fitted to inBytes (the smallest that holds them, else the largest), taken
// from the spares; null when there is none.
void* TakeMappedSpare(size_t inBytes, size_t& outBytes)
{
	std::lock_guard<std::mutex> lock(sMappedSparesMutex);
	int best = -1;
	for (int i = 0; i < kMappedSpareCount; ++i) {
		const size_t bytes = sMappedSpares[i].fBytes;
		if (!sMappedSpares[i].fBlock)
			continue;
		if (best < 0)
			best = i;
		else {
			const size_t had = sMappedSpares[best].fBytes;
			if ((bytes >= inBytes && (had < inBytes || bytes < had)) || (had < inBytes && bytes > had))
				best = i;
		}
	}
	if (best < 0)
		return nullptr;
	void* const block = sMappedSpares[best].fBlock;
	outBytes = sMappedSpares[best].fBytes;
	sMappedSpares[best] = {};
	sMappedSparesKept -= outBytes;
	return block;
}

// True when the mapping was kept as a spare.
bool KeepMappedSpare(void* inBlock, size_t inBytes)
{
	std::lock_guard<std::mutex> lock(sMappedSparesMutex);
	if (inBytes > kMappedSpareBytes - sMappedSparesKept)
		return false;
	for (MappedSpare& spare : sMappedSpares)
		if (!spare.fBlock) {
			spare = { inBlock, inBytes };
			sMappedSparesKept += inBytes;
			return true;
		}
	return false;
}

void* MapBlock(VIndex inCapacity, VIndex& outCapacity)
{
	const size_t bytes = MappedBytes(inCapacity, outCapacity);
	size_t had = 0;
	if (void* spare = TakeMappedSpare(bytes, had)) {
		if (had == bytes)
			return spare;
		void* const block = mremap(spare, had, bytes, MREMAP_MAYMOVE);
		if (block != MAP_FAILED)
			return block;
		munmap(spare, had);
	}
	void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	return block == MAP_FAILED ? nullptr : block;
}

void FreeBlock(VStringBufferHeader* inHeader)
{
	const VIndex capacity = inHeader->capacity;
	inHeader->~VStringBufferHeader();
	if (IsMappedCapacity(capacity)) {
		VIndex mapped;
		const size_t bytes = MappedBytes(capacity, mapped);
		if (!KeepMappedSpare(inHeader, bytes))
			munmap(inHeader, bytes);
	} else
		std::free(inHeader);
}

// The failures tests simulate, for a buffer of inCapacity characters.
inline bool FailsSimulated(VIndex inCapacity)
{
	const VIndex failing = sFailingCapacity.load(std::memory_order_relaxed);
	if (failing > 0 && inCapacity >= failing)
		return true;
	return sFaultCountdown.load(std::memory_order_relaxed) != 0 && TakeSimulatedFault();
}

[[gnu::noinline]] UniChar* AllocateBufferOtherwise(VIndex inCapacity)
{
	if (FailsSimulated(inCapacity))
		return nullptr;
	if (inCapacity < 0 || inCapacity == std::numeric_limits<VIndex>::max())
		return nullptr;
	void* block;
	VIndex capacity = inCapacity;
#if QZ_STRING_BUFFER_CACHE
	if (inCapacity < kCachedCapacities) {
		const int k = int(inCapacity >> 3);
		block = tCache.fHeads[k];
		if (block) {
			std::memcpy(&tCache.fHeads[k], block, sizeof(void*));
			tCache.fCounts[k].store(tCache.fCounts[k].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
			tCache.fBytes -= ClassBlockBytes(k);
		} else if (!(block = std::malloc(ClassBlockBytes(k))))
			return nullptr;
	} else
#endif
		if (IsMappedCapacity(inCapacity)) {
		if (!(block = MapBlock(inCapacity, capacity)))
			return nullptr;
	} else if (!(block = std::malloc(BlockBytes(inCapacity))))
		return nullptr;
	auto* header = new (block) VStringBufferHeader;
	header->refCount.store(1, std::memory_order_relaxed);
	header->capacity = capacity;
	CountUnits(capacity);
	UniChar* chars = reinterpret_cast<UniChar*>(header + 1);
	chars[0] = 0;
	return chars;
}

#if QZ_STRING_BUFFER_CACHE
// A class block made a buffer of inCapacity units: its header, the thread's count of live
// units, an empty text.
[[gnu::always_inline]] inline UniChar* StartClassBlock(void* inBlock, VIndex inCapacity)
{
	auto* header = new (inBlock) VStringBufferHeader;
	header->refCount.store(1, std::memory_order_relaxed);
	header->capacity = inCapacity;
	tCache.fUnits.store(tCache.fUnits.load(std::memory_order_relaxed) + uint64_t(inCapacity), std::memory_order_relaxed);
	UniChar* chars = reinterpret_cast<UniChar*>(header + 1);
	chars[0] = 0;
	return chars;
}

// A small buffer the live cache has none of: a new block of its class.
[[gnu::noinline]] UniChar* AllocateClassBlock(VIndex inCapacity)
{
	void* const block = std::malloc(ClassBlockBytes(int(inCapacity >> 3)));
	if (!block)
		return nullptr;
	return StartClassBlock(block, inCapacity);
}
#endif

// The usual buffer: a small one for the live cache of the thread, no failure simulated; the
// rest AllocateBufferOtherwise's.
inline UniChar* AllocateBuffer(VIndex inCapacity)
{
#if QZ_STRING_BUFFER_CACHE
	if (uint32_t(inCapacity) < uint32_t(kCachedCapacities) && tCache.fState == BufferCache::kLive && sFailingCapacity.load(std::memory_order_relaxed) == 0
		&& sFaultCountdown.load(std::memory_order_relaxed) == 0) {
		const int k = int(inCapacity >> 3);
		if (void* const block = tCache.fHeads[k]) {
			std::memcpy(&tCache.fHeads[k], block, sizeof(void*));
			tCache.fCounts[k].store(tCache.fCounts[k].load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
			tCache.fBytes -= ClassBlockBytes(k);
			return StartClassBlock(block, inCapacity);
		}
		return AllocateClassBlock(inCapacity);
	}
#endif
	return AllocateBufferOtherwise(inCapacity);
}

VCollator* Collator()
{
	return VIntlMgr::GetDefaultMgr()->GetCollator();
}

bool IsSpace(UniChar c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x0B || c == 0x0C || c == 0xA0 || u_isUWhiteSpace(c);
}

// Keeps the string a bit larger than asked so that appending in a loop stays linear.
VIndex GrowCapacity(VIndex inCurrent, VIndex inNeeded)
{
	return VInlineString::GrownCapacity(inCurrent, inNeeded);
}

} // namespace

const UniChar VString::sEmptyChars[1] = { 0 };
const VString VString::sEmpty;

// --- Buffers

void VString::FreeBuffer(const UniChar* inBuffer)
{
	VStringBufferHeader* header = HeaderOf(inBuffer);
#if QZ_STRING_BUFFER_CACHE
	const VIndex capacity = header->capacity;
	if (capacity < kCachedCapacities && (tCache.fState == BufferCache::kLive || StartCache())) {
		const int k = int(capacity >> 3);
		if (tCache.fBytes + ClassBlockBytes(k) <= kBytesKept) {
			header->~VStringBufferHeader();
			void* block = header;
			std::memcpy(block, &tCache.fHeads[k], sizeof(void*));
			tCache.fHeads[k] = block;
			tCache.fCounts[k].store(tCache.fCounts[k].load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
			tCache.fBytes += ClassBlockBytes(k);
			return;
		}
	}
#endif
	FreeBlock(header);
}

std::atomic<const UniChar*> VString::sUnitBuffers[0x10000];

const UniChar* VString::MakeUnitBuffer(UniChar inUnit)
{
	// Made on first use; the table holds one reference of each, so none is ever freed.
	std::atomic<const UniChar*>& slot = sUnitBuffers[inUnit];
	const UniChar* buffer = slot.load(std::memory_order_acquire);
	if (!buffer) {
		// A block of the size a buffer of its capacity takes, whichever way it is made.
#if QZ_STRING_BUFFER_CACHE
		constexpr size_t kBytes = ClassBlockBytes(0);
#else
		constexpr size_t kBytes = sizeof(VStringBufferHeader) + 2 * sizeof(UniChar);
#endif
		void* const block = std::malloc(kBytes);
		if (!block)
			return nullptr;
		auto* header = new (block) VStringBufferHeader;
		header->refCount.store(1, std::memory_order_relaxed);
		header->capacity = 1;
		UniChar* const chars = reinterpret_cast<UniChar*>(header + 1);
		chars[0] = inUnit;
		chars[1] = 0;
		const UniChar* expected = nullptr;
		if (slot.compare_exchange_strong(expected, chars, std::memory_order_acq_rel, std::memory_order_acquire)) {
			buffer = chars;
		} else {
			header->~VStringBufferHeader();
			std::free(block);
			buffer = expected;
		}
	}
	RetainBuffer(buffer);
	return buffer;
}

UniChar* VString::FitBuffer(UniChar* ioBuffer, VIndex inLength)
{
	VStringBufferHeader* const header = HeaderOf(ioBuffer);
	const VIndex now = header->capacity;
	if (!IsMappedCapacity(now))
		return ioBuffer;
	// Still a mapping: at least the least capacity one has.
	constexpr VIndex kLeastMapped = VIndex((kMappedBytes - sizeof(VStringBufferHeader) + sizeof(UniChar) - 1) / sizeof(UniChar)) - 1;
	VIndex capacity;
	const size_t bytes = MappedBytes(std::max(inLength, kLeastMapped), capacity);
	VIndex mapped;
	const size_t had = MappedBytes(now, mapped);
	if (bytes >= had || mremap(header, had, bytes, 0) == MAP_FAILED)
		return ioBuffer;
	header->capacity = capacity;
	return ioBuffer;
}

UniChar* VString::MoveBuffer(UniChar* ioBuffer, VIndex inLength, VIndex inCapacity)
{
	VStringBufferHeader* const header = HeaderOf(ioBuffer);
	const VIndex now = header->capacity;
	if (inCapacity <= now)
		return ioBuffer;
	if (IsMappedCapacity(now)) {
		if (FailsSimulated(inCapacity))
			return nullptr;
		VIndex capacity;
		const size_t bytes = MappedBytes(inCapacity, capacity);
		// Past the largest mapping: refused before anything moves.
		if (capacity < inCapacity)
			return nullptr;
		VIndex mapped;
		void* const block = mremap(header, MappedBytes(now, mapped), bytes, MREMAP_MAYMOVE);
		if (block == MAP_FAILED)
			return nullptr;
		auto* const moved = static_cast<VStringBufferHeader*>(block);
		moved->capacity = capacity;
		CountUnits(capacity - now);
		return reinterpret_cast<UniChar*>(moved + 1);
	}
	UniChar* const chars = AllocateBuffer(inCapacity);
	if (!chars)
		return nullptr;
	std::memcpy(chars, ioBuffer, (size_t(std::min(inLength, now)) + 1) * sizeof(UniChar));
	HeaderOf(chars)->refCount.store(header->refCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
	FreeBlock(header);
	return chars;
}

uint64_t GetStringBufferUnitsAllocated()
{
	std::lock_guard<std::mutex> lock(sCachesMutex);
	uint64_t units = sAllocatedUnits.load(std::memory_order_relaxed);
	for (const BufferCache* cache = sCaches; cache; cache = cache->fNext)
		units += cache->fUnits.load(std::memory_order_relaxed);
	return units;
}

uint64_t GetStringBuffersKept()
{
	std::lock_guard<std::mutex> lock(sCachesMutex);
	uint64_t kept = 0;
	for (const BufferCache* cache = sCaches; cache; cache = cache->fNext)
		for (int k = 0; k < kClassCount; ++k)
			kept += cache->fCounts[k].load(std::memory_order_relaxed);
	return kept;
}

void VString::AssignBuffer(const UniChar* inBuffer, VIndex inLength)
{
	RetainBuffer(inBuffer);
	ReleaseOwnBuffer();
	fChars = const_cast<UniChar*>(inBuffer);
	fCapacity = GetBufferCapacity(inBuffer);
	fLength = inBuffer ? std::min(inLength, fCapacity) : 0;
}

UniChar* VInlineString::NewBuffer(VIndex inCapacity)
{
	return AllocateBuffer(inCapacity);
}

bool VInlineString::RefitBuffer(UniChar* ioBuffer, VIndex inCapacity)
{
	VStringBufferHeader* const header = VString::BufferHeader(ioBuffer);
	// The small capacities take their class's block, cached or not; the larger ones a block
	// of their own size.
	const VIndex now = header->capacity;
	if (!Refits(now, inCapacity))
		return false;
	header->capacity = inCapacity;
	ioBuffer[0] = 0;
	return true;
}

void VString::ReleaseOwnBuffer()
{
	ReleaseBuffer(fChars);
	fChars = nullptr;
	fCapacity = 0;
	fLength = 0;
}

bool VString::MakeWritable(VIndex inCapacity)
{
	// The string's own buffer with the room: one load of its count.
	if (inCapacity <= fCapacity && fChars && IsOwnBufferOf(fChars))
		return true;
	if (inCapacity < fLength)
		inCapacity = fLength;
	const bool own = fChars && IsOwnBufferOf(fChars);
	if (own && fCapacity >= inCapacity)
		return true;
	// A buffer of our own grows geometrically, moved with its characters; a shared one is
	// copied at the size asked for.
	if (own) {
		UniChar* const moved = MoveBuffer(fChars, fLength, GrowCapacity(fCapacity, inCapacity));
		if (!moved)
			return false;
		fChars = moved;
		fCapacity = GetBufferCapacity(moved);
		fChars[fLength] = 0;
		return true;
	}
	VIndex capacity = inCapacity;
	UniChar* chars = AllocateBuffer(capacity);
	if (!chars)
		return false;
	if (fLength)
		std::memcpy(chars, fChars, size_t(fLength) * sizeof(UniChar));
	chars[fLength] = 0;
	VIndex length = fLength;
	ReleaseOwnBuffer();
	fChars = chars;
	fCapacity = capacity;
	fLength = length;
	return true;
}

// --- Construction

VString::VString(const char* inUTF8)
{
	FromCString(inUTF8);
}

VString::VString(std::string_view inUTF8)
{
	FromUTF8(inUTF8);
}

VString::VString(const UniChar* inChars, VIndex inLength)
{
	AssignChars(inChars, inLength);
}

VString::VString(std::u16string_view inChars)
{
	AssignChars(inChars.data(), VIndex(inChars.size()));
}

VString::VString(UniChar inChar)
{
	AssignChars(&inChar, 1);
}

VString& VString::operator=(const VString& inString)
{
	// The same buffer (or none, or the string itself) keeps its count.
	if (fChars != inString.fChars) {
		RetainBuffer(inString.fChars);
		ReleaseBuffer(fChars);
		fChars = inString.fChars;
	}
	fLength = inString.fLength;
	fCapacity = inString.fCapacity;
	fIsNull = inString.fIsNull;
	return *this;
}

VString& VString::operator=(const char* inUTF8)
{
	FromCString(inUTF8);
	return *this;
}

void VString::AssignChars(const UniChar* inChars, VIndex inLength)
{
	if (inLength <= 0 || !inChars) {
		Clear();
		return;
	}
	// inChars may point into our own buffer.
	UniChar* chars = AllocateBuffer(inLength);
	if (!chars)
		throw std::bad_alloc();
	std::memcpy(chars, inChars, size_t(inLength) * sizeof(UniChar));
	chars[inLength] = 0;
	ReleaseOwnBuffer();
	fChars = chars;
	fLength = fCapacity = inLength;
	fIsNull = false;
}

// --- Characters

UniChar VString::GetUniChar(VIndex inIndex) const
{
	return (inIndex >= 1 && inIndex <= fLength) ? fChars[inIndex - 1] : 0;
}

void VString::SetUniChar(VIndex inIndex, UniChar inChar)
{
	if (inIndex < 1 || inIndex > fLength || !MakeWritable(fLength))
		return;
	fChars[inIndex - 1] = inChar;
}

void VString::Clear()
{
	if (fChars && IsOwnBufferOf(fChars)) {
		fLength = 0;
		fChars[0] = 0;
	} else
		ReleaseOwnBuffer();
	fIsNull = false;
}

VString& VString::Truncate(VIndex inLength)
{
	if (inLength <= 0)
		Clear();
	else if (inLength < fLength) {
		if (MakeWritable(fLength)) {
			fLength = inLength;
			fChars[fLength] = 0;
		}
	}
	return *this;
}

VString& VString::Remove(VIndex inPos, VIndex inCount)
{
	if (inPos < 1 || inPos > fLength || inCount <= 0)
		return *this;
	if (inCount > fLength - inPos + 1)
		inCount = fLength - inPos + 1;
	if (!MakeWritable(fLength))
		return *this;
	std::memmove(fChars + inPos - 1, fChars + inPos - 1 + inCount, size_t(fLength - (inPos - 1 + inCount)) * sizeof(UniChar));
	fLength -= inCount;
	fChars[fLength] = 0;
	return *this;
}

VString& VString::Insert(const VString& inString, VIndex inPos)
{
	return Replace(inString, inPos, 0);
}

VString& VString::Insert(UniChar inChar, VIndex inPos)
{
	return Replace(VString(inChar), inPos, 0);
}

VString& VString::Replace(const VString& inReplacement, VIndex inPos, VIndex inCount)
{
	if (inPos < 1)
		inPos = 1;
	if (inPos > fLength + 1)
		inPos = fLength + 1;
	if (inCount < 0)
		inCount = 0;
	if (inCount > fLength - inPos + 1)
		inCount = fLength - inPos + 1;
	VString replacement(inReplacement); // may share our buffer
	if (sLONG8(fLength) - inCount + replacement.fLength > std::numeric_limits<VIndex>::max() - 1)
		throw std::bad_alloc();
	VIndex newLength = fLength - inCount + replacement.fLength;
	if (!MakeWritable(GrowCapacity(fCapacity, newLength)))
		throw std::bad_alloc();
	VIndex tail = fLength - (inPos - 1 + inCount);
	std::memmove(fChars + inPos - 1 + replacement.fLength, fChars + inPos - 1 + inCount, size_t(tail) * sizeof(UniChar));
	if (replacement.fLength)
		std::memcpy(fChars + inPos - 1, replacement.GetCPointer(), size_t(replacement.fLength) * sizeof(UniChar));
	fLength = newLength;
	fChars[fLength] = 0;
	return *this;
}

VString& VString::AppendUniChars(const UniChar* inChars, VIndex inCount)
{
	if (inCount <= 0)
		return *this;
	if (AppendInRoom(fChars, fLength, fCapacity, inChars, inCount))
		return *this;
	if (fChars && inChars >= fChars && inChars < fChars + fCapacity) {
		VString copy(inChars, inCount);
		return AppendString(copy);
	}
	if (sLONG8(fLength) + inCount > std::numeric_limits<VIndex>::max() - 1)
		throw std::bad_alloc();
	if (!MakeWritable(GrowCapacity(fCapacity, fLength + inCount)))
		throw std::bad_alloc();
	std::memcpy(fChars + fLength, inChars, size_t(inCount) * sizeof(UniChar));
	fLength += inCount;
	fChars[fLength] = 0;
	return *this;
}

VString& VString::AppendString(const VString& inString)
{
	if (fLength == 0 && !fIsNull) {
		*this = inString;
		fIsNull = false;
		return *this;
	}
	if (inString.fLength == 0)
		return *this;
	if (AppendInRoom(fChars, fLength, fCapacity, inString.fChars, inString.fLength))
		return *this;
	// Characters of our own buffer (the string itself) are copied before it grows.
	return AppendUniChars(inString.fChars, inString.fLength);
}

VString& VString::AppendUniChar(UniChar inChar)
{
	if (fLength < fCapacity && IsOwnBufferOf(fChars)) {
		fChars[fLength] = inChar;
		fChars[++fLength] = 0;
		return *this;
	}
	return AppendUniChars(&inChar, 1);
}

VString& VString::AppendUniCharRepeat(UniChar inChar, VIndex inCount)
{
	if (inCount <= 0)
		return *this;
	if (sLONG8(fLength) + inCount > std::numeric_limits<VIndex>::max() - 1)
		throw std::bad_alloc();
	if (!MakeWritable(GrowCapacity(fCapacity, fLength + inCount)))
		throw std::bad_alloc();
	for (VIndex i = 0; i < inCount; ++i)
		fChars[fLength + i] = inChar;
	fLength += inCount;
	fChars[fLength] = 0;
	return *this;
}

VString& VString::AppendCString(const char* inUTF8)
{
	if (!inUTF8)
		return AppendString(VString());
	// ASCII goes straight into the buffer, one character a byte; other texts are decoded.
	size_t length = 0;
	while (inUTF8[length] != 0 && uBYTE(inUTF8[length]) < 0x80)
		++length;
	if (inUTF8[length] != 0)
		return AppendString(VString(inUTF8));
	if (length == 0)
		return *this;
	if (sLONG8(fLength) + sLONG8(length) > std::numeric_limits<VIndex>::max() - 1)
		throw std::bad_alloc();
	if (!MakeWritable(GrowCapacity(fCapacity, fLength + VIndex(length))))
		throw std::bad_alloc();
	for (size_t i = 0; i < length; ++i)
		fChars[fLength + VIndex(i)] = UniChar(uBYTE(inUTF8[i]));
	fLength += VIndex(length);
	fChars[fLength] = 0;
	return *this;
}

VString& VString::AppendLong(sLONG inValue)
{
	return AppendLong8(inValue);
}

VString& VString::AppendLong8(sLONG8 inValue)
{
	// The digits written from the last one back, straight as UTF-16 units.
	UniChar units[24];
	UniChar* const end = units + std::size(units);
	UniChar* chars = end;
	uLONG8 magnitude = inValue < 0 ? 0 - uLONG8(inValue) : uLONG8(inValue);
	// Two digits a division.
	static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
									 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
									 "8081828384858687888990919293949596979899";
	while (magnitude >= 100) {
		const unsigned pair = unsigned(magnitude % 100) * 2;
		magnitude /= 100;
		chars -= 2;
		chars[0] = UniChar(kPairs[pair]);
		chars[1] = UniChar(kPairs[pair + 1]);
	}
	if (magnitude >= 10) {
		const unsigned pair = unsigned(magnitude) * 2;
		chars -= 2;
		chars[0] = UniChar(kPairs[pair]);
		chars[1] = UniChar(kPairs[pair + 1]);
	} else
		*--chars = UniChar('0' + magnitude);
	if (inValue < 0)
		*--chars = '-';
	const VIndex count = VIndex(end - chars);
	// An empty string takes a buffer of the digits' size, as AppendString gives it.
	if (fLength == 0 && !fIsNull) {
		AssignChars(chars, count);
		return *this;
	}
	return AppendUniChars(chars, count);
}

VString& VString::AppendReal(Real inValue)
{
	VString s;
	s.FromReal(inValue);
	return AppendString(s);
}

// --- Writing in place

bool VString::EnsureSize(VIndex inMaxLength)
{
	return MakeWritable(inMaxLength);
}

UniChar* VString::GetCPointerForWrite(VIndex inMaxLength)
{
	// Null when the room asked for cannot be had: a smaller buffer would be written past.
	const VIndex wanted = std::max(inMaxLength, fLength);
	if (!MakeWritable(wanted))
		return nullptr;
	if (!fChars && !MakeWritable(std::max<VIndex>(wanted, 1)))
		return nullptr;
	return fChars;
}

void VString::SimulateAllocationFailureFrom(VIndex inCapacity)
{
	sFailingCapacity.store(std::max<VIndex>(inCapacity, 0), std::memory_order_relaxed);
}

void VStringFailNthAllocation(sLONG8 inNth, bool inPersistent)
{
	if (inNth > 0)
		sFaultFired.store(false, std::memory_order_relaxed);
	sFaultPersistent.store(inPersistent, std::memory_order_relaxed);
	sFaultCountdown.store(std::max<sLONG8>(inNth, 0), std::memory_order_relaxed);
}

bool VStringAllocationFaultFired()
{
	return sFaultFired.load(std::memory_order_relaxed);
}

bool VString::Validate(VIndex inNewLength)
{
	if (inNewLength < 0 || inNewLength > fCapacity)
		return false;
	// Most texts hold no surrogate at all: only a text holding one is walked pair by pair.
	if (inNewLength > 0 && HasSurrogateUnit(fChars, size_t(inNewLength))) {
		for (VIndex i = 0; i < inNewLength; ++i) {
			UniChar c = fChars[i];
			if (U16_IS_LEAD(c)) {
				if (i + 1 >= inNewLength || !U16_IS_TRAIL(fChars[i + 1]))
					return false;
				++i;
			} else if (U16_IS_TRAIL(c))
				return false;
		}
	}
	fLength = inNewLength;
	if (fChars)
		fChars[fLength] = 0;
	fIsNull = false;
	return true;
}

// --- Substrings and search

void VString::GetSubString(VIndex inFirst, VIndex inCount, VString& outResult) const
{
	if (inFirst < 1) {
		inCount += inFirst - 1;
		inFirst = 1;
	}
	if (inFirst > fLength || inCount <= 0) {
		outResult.Clear();
		return;
	}
	if (inCount > fLength - inFirst + 1)
		inCount = fLength - inFirst + 1;
	if (inFirst == 1 && inCount == fLength)
		outResult = *this;
	else
		outResult.AssignChars(fChars + inFirst - 1, inCount);
}

VString VString::GetSubString(VIndex inFirst, VIndex inCount) const
{
	VString r;
	GetSubString(inFirst, inCount, r);
	return r;
}

VIndex VString::FindUniChar(UniChar inChar, VIndex inStart, bool inBackwards) const
{
	if (fLength == 0)
		return 0;
	if (inBackwards) {
		VIndex from = (inStart < 1 || inStart > fLength) ? fLength : inStart;
		for (VIndex i = from; i >= 1; --i)
			if (fChars[i - 1] == inChar)
				return i;
		return 0;
	}
	if (inStart < 1)
		inStart = 1;
	for (VIndex i = inStart; i <= fLength; ++i)
		if (fChars[i - 1] == inChar)
			return i;
	return 0;
}

VIndex VString::Find(const VString& inPattern, VIndex inStart, bool inDiacritical) const
{
	if (inStart < 1)
		inStart = 1;
	if (inPattern.IsEmpty() || inStart > fLength)
		return 0;
	sLONG pos = Collator()->FindString(View(), inPattern.View(), inStart - 1, inDiacritical);
	return pos < 0 ? 0 : pos + 1;
}

VIndex VString::FindRawString(const VString& inPattern, VIndex inStart) const
{
	return Find(inPattern, inStart, true);
}

bool VString::BeginsWith(const VString& inPrefix, bool inDiacritical) const
{
	return Collator()->BeginsWith(View(), inPrefix.View(), inDiacritical);
}

bool VString::EndsWith(const VString& inSuffix, bool inDiacritical) const
{
	return Collator()->EndsWith(View(), inSuffix.View(), inDiacritical);
}

void VString::VisitSubStrings(std::u16string_view inText, std::u16string_view inSeparator, bool inReturnEmptyStrings, bool inTrimSpaces,
	void (*inTake)(void* inContext, std::u16string_view inPiece), void* inContext)
{
	if (inText.empty())
		return;
	// Each piece trimmed where it stands.
	auto take = [&](std::u16string_view piece) {
		if (inTrimSpaces) {
			size_t begin = 0, end = piece.size();
			while (end > 0 && IsSpace(piece[end - 1]))
				--end;
			while (begin < end && IsSpace(piece[begin]))
				++begin;
			piece = piece.substr(begin, end - begin);
		}
		if (inReturnEmptyStrings || !piece.empty())
			inTake(inContext, piece);
	};
	if (inSeparator.empty()) {
		take(inText);
		return;
	}
	size_t from = 0;
	for (;;) {
		const size_t at = inSeparator.size() == 1 ? FindUnit(inText, inSeparator[0], from) : FindUnits(inText, inSeparator, from);
		if (at == std::u16string_view::npos) {
			take(inText.substr(from));
			return;
		}
		take(inText.substr(from, at - from));
		from = at + inSeparator.size();
	}
}

size_t VString::CountSubStringsAtMost(std::u16string_view inText, std::u16string_view inSeparator)
{
	if (inText.empty())
		return 0;
	if (inSeparator.empty())
		return 1;
	size_t count = 1;
	for (size_t at = FindUnit(inText, inSeparator[0]); at != std::u16string_view::npos; at = FindUnit(inText, inSeparator[0], at + 1))
		++count;
	return count;
}

bool VString::GetSubStrings(const VString& inSeparator, VectorOfVString& outStrings, bool inReturnEmptyStrings, bool inTrimSpaces) const
{
	outStrings.clear();
	// Each piece copied once into its own buffer.
	VisitSubStrings(View(), inSeparator.View(), inReturnEmptyStrings, inTrimSpaces, [](void* inStrings, std::u16string_view inPiece) { static_cast<VectorOfVString*>(inStrings)->emplace_back(inPiece); }, &outStrings);
	return !outStrings.empty();
}

bool VString::GetSubStrings(UniChar inSeparator, VectorOfVString& outStrings, bool inReturnEmptyStrings, bool inTrimSpaces) const
{
	return GetSubStrings(VString(inSeparator), outStrings, inReturnEmptyStrings, inTrimSpaces);
}

// --- Replacing

void VString::ExchangeAll(UniChar inOld, UniChar inNew)
{
	if (FindUniChar(inOld) == 0 || !MakeWritable(fLength))
		return;
	for (VIndex i = 0; i < fLength; ++i)
		if (fChars[i] == inOld)
			fChars[i] = inNew;
}

VIndex VString::Exchange(const VString& inOld, const VString& inNew, VIndex inPos, VIndex inMaxCount, bool inDiacritical)
{
	if (inOld.IsEmpty())
		return 0;
	// One pass: the search goes on in this text past each match (what follows a replacement is
	// this text's), the result built beside it and taken at the end. Copies of the arguments
	// keep them whole when one of them is this string.
	const VString oldText(inOld), newText(inNew);
	const std::u16string_view text = View();
	const std::u16string_view replacement = newText.View();
	const VCollator* collator = Collator();
	VString result;
	VIndex count = 0;
	size_t copied = 0;
	sLONG from = std::max<VIndex>(inPos, 1) - 1;
	while (inMaxCount <= 0 || count < inMaxCount) {
		sLONG matchLength = 0;
		const sLONG at = collator->FindString(text, oldText.View(), from, inDiacritical, &matchLength);
		if (at < 0 || matchLength <= 0)
			break; // an empty match would be replaced forever
		if (count == 0 && !result.EnsureSize(VIndex(std::min<size_t>(text.size() + replacement.size(), size_t(std::numeric_limits<VIndex>::max() - 1)))))
			throw std::bad_alloc();
		result.AppendUniChars(text.data() + copied, VIndex(size_t(at) - copied));
		result.AppendUniChars(replacement.data(), VIndex(replacement.size()));
		copied = size_t(at) + size_t(matchLength);
		from = sLONG(copied);
		++count;
	}
	if (count == 0)
		return 0;
	result.AppendUniChars(text.data() + copied, VIndex(text.size() - copied));
	*this = std::move(result);
	return count;
}

VIndex VString::ExchangeRawString(const VString& inOld, const VString& inNew, VIndex inPos, VIndex inMaxCount)
{
	return Exchange(inOld, inNew, inPos, inMaxCount, true);
}

void VString::ConvertCarriageReturns(const VString& inEndOfLine)
{
	// Built in one block: appending to a long text a character at a time regrows it too often.
	std::u16string_view eol = inEndOfLine.View();
	const UniChar* chars = fChars;
	VIndex length = fLength;
	bool changed = false;
	std::u16string out;
	VIndex runStart = 0;
	for (VIndex i = 0; i < length; ++i) {
		UniChar c = chars[i];
		if (c != '\r' && c != '\n')
			continue;
		VIndex end = (c == '\r' && i + 1 < length && chars[i + 1] == '\n') ? i + 2 : i + 1;
		std::u16string_view found(chars + i, size_t(end - i));
		if (!changed && found == eol) {
			i = end - 1;
			continue;
		}
		if (!changed) {
			out.reserve(size_t(length) + size_t(length) / 8 + eol.size());
			changed = true;
		}
		out.append(chars + runStart, size_t(i - runStart));
		out.append(eol);
		runStart = end;
		i = end - 1;
	}
	if (!changed)
		return;
	out.append(chars + runStart, size_t(length - runStart));
	*this = VString(std::u16string_view(out));
}

// --- Case and spaces

namespace {

void ChangeCase(VString& ioString, bool inUpper)
{
	if (ioString.IsEmpty())
		return;
	UErrorCode status = U_ZERO_ERROR;
	VIndex length = ioString.GetLength();
	std::u16string out(size_t(length) + 8, u'\0');
	int32_t n = inUpper ? u_strToUpper(out.data(), int32_t(out.size()), ioString.GetCPointer(), length, "", &status)
						: u_strToLower(out.data(), int32_t(out.size()), ioString.GetCPointer(), length, "", &status);
	if (status == U_BUFFER_OVERFLOW_ERROR) {
		status = U_ZERO_ERROR;
		out.resize(size_t(n));
		n = inUpper ? u_strToUpper(out.data(), n, ioString.GetCPointer(), length, "", &status)
					: u_strToLower(out.data(), n, ioString.GetCPointer(), length, "", &status);
	}
	if (U_SUCCESS(status))
		ioString = VString(std::u16string_view(out.data(), size_t(n)));
}

} // namespace

void VString::ToLowerCase() { ChangeCase(*this, false); }
void VString::ToUpperCase() { ChangeCase(*this, true); }

void VString::TrimeLeadingSpaces()
{
	VIndex n = 0;
	while (n < fLength && IsSpace(fChars[n]))
		++n;
	if (n)
		Remove(1, n);
}

void VString::TrimeTrailingSpaces()
{
	VIndex n = fLength;
	while (n > 0 && IsSpace(fChars[n - 1]))
		--n;
	if (n < fLength)
		Truncate(n);
}

void VString::TrimeSpaces()
{
	TrimeTrailingSpaces();
	TrimeLeadingSpaces();
}

// --- Comparison

CompareResult VString::CompareToString(const VString& inString, bool inDiacritical) const
{
	return Collator()->CompareString(View(), inString.View(), inDiacritical);
}

bool VString::EqualToString(const VString& inString, bool inDiacritical) const
{
	if (inDiacritical)
		return EqualToStringRaw(inString);
	return Collator()->EqualString(View(), inString.View(), false);
}

CompareResult VString::CompareToStringRaw(const VString& inString) const
{
	int c = View().compare(inString.View());
	return c < 0 ? CR_SMALLER : (c > 0 ? CR_BIGGER : CR_EQUAL);
}

bool VString::EqualToStringRaw(const VString& inString) const
{
	return fLength == inString.fLength && (fChars == inString.fChars || View() == inString.View());
}

bool VString::EqualToUSASCIICString(const char* inASCII) const
{
	VIndex i = 0;
	for (; inASCII[i]; ++i)
		if (i >= fLength || fChars[i] != UniChar(uBYTE(inASCII[i])))
			return false;
	return i == fLength;
}

bool VString::operator==(const char* inUTF8) const
{
	// Plain ASCII, the common case, is compared in place: its UTF-16 units are its bytes.
	for (const char* at = inUTF8; at && *at; ++at)
		if (uBYTE(*at) >= 0x80)
			return EqualToStringRaw(VString(inUTF8));
	return inUTF8 ? EqualToUSASCIICString(inUTF8) : EqualToStringRaw(VString(inUTF8));
}

bool VString::EqualToString_Like(const VString& inPattern, bool inDiacritical) const
{
	return Collator()->EqualString_Like(View(), inPattern.View(), inDiacritical);
}

CompareResult VString::CompareToSameKind_Like(const VString& inPattern, bool inDiacritical) const
{
	if (EqualToString_Like(inPattern, inDiacritical))
		return CR_EQUAL;
	return CompareToString(inPattern, inDiacritical);
}

uLONG VString::GetHashValue() const
{
	uLONG h = 2166136261u;
	for (VIndex i = 0; i < fLength; ++i) {
		h ^= fChars[i];
		h *= 16777619u;
	}
	return h;
}

CompareResult VString::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	VString other;
	inValue.GetString(other);
	return CompareToString(other, inDiacritical);
}

// --- Numbers

namespace {

// Reads a decimal integer at the start of the text (after spaces and an optional sign);
// digits past the range saturate.
sLONG8 ParseLong8(const UniChar* p, VIndex n)
{
	VIndex i = 0;
	while (i < n && IsSpace(p[i]))
		++i;
	bool negative = false;
	if (i < n && (p[i] == '-' || p[i] == '+')) {
		negative = p[i] == '-';
		++i;
	}
	uLONG8 v = 0;
	bool overflow = false;
	for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i) {
		uLONG8 d = uLONG8(p[i] - '0');
		if (v > (uLONG8(std::numeric_limits<sLONG8>::max()) + 1 - d) / 10)
			overflow = true;
		else
			v = v * 10 + d;
	}
	if (negative)
		return (overflow || v > uLONG8(std::numeric_limits<sLONG8>::max())) ? std::numeric_limits<sLONG8>::min() : -sLONG8(v);
	return (overflow || v > uLONG8(std::numeric_limits<sLONG8>::max())) ? std::numeric_limits<sLONG8>::max() : sLONG8(v);
}

} // namespace

sLONG8 VString::GetLong8() const
{
	return ParseLong8(GetCPointer(), fLength);
}

sLONG VString::GetLong() const
{
	sLONG8 v = GetLong8();
	if (v > std::numeric_limits<sLONG>::max())
		return std::numeric_limits<sLONG>::max();
	if (v < std::numeric_limits<sLONG>::min())
		return std::numeric_limits<sLONG>::min();
	return sLONG(v);
}

Real VString::GetReal() const
{
	// Decimal point '.' (',' accepted too), optional exponent; the number at the start of the text.
	std::string s;
	VIndex i = 0;
	while (i < fLength && IsSpace(fChars[i]))
		++i;
	for (; i < fLength; ++i) {
		UniChar c = fChars[i];
		if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E' || c == '.')
			s.push_back(char(c));
		else if (c == ',')
			s.push_back('.');
		else
			break;
	}
	if (s.empty())
		return 0.0;
	const char* first = s.c_str();
	if (*first == '+')
		++first;
	Real v = 0.0;
	auto r = std::from_chars(first, s.c_str() + s.size(), v);
	if (r.ec == std::errc::result_out_of_range)
		return (*first == '-') ? -HUGE_VAL : HUGE_VAL;
	return r.ec == std::errc() ? v : 0.0;
}

bool VString::GetBoolean() const
{
	if (EqualToUSASCIICString("true") || EqualToUSASCIICString("True") || EqualToUSASCIICString("TRUE"))
		return true;
	return GetReal() != 0.0;
}

void VString::FromBoolean(bool inValue)
{
	*this = inValue ? "true" : "false";
}

void VString::FromLong(sLONG inValue)
{
	Clear();
	AppendLong8(inValue);
}

void VString::FromLong8(sLONG8 inValue)
{
	Clear();
	AppendLong8(inValue);
}

void VString::FromReal(Real inValue)
{
	char buf[64];
	if (std::isnan(inValue))
		std::strcpy(buf, "NaN");
	else if (std::isinf(inValue))
		std::strcpy(buf, inValue < 0 ? "-INF" : "INF");
	else {
		auto r = std::to_chars(buf, buf + sizeof(buf) - 1, inValue);
		*r.ptr = 0;
	}
	*this = buf;
}

void VString::FromValue(const VValueSingle& inValue)
{
	inValue.GetString(*this);
}

sLONG8 VString::GetHexLong() const
{
	VIndex i = 0;
	while (i < fLength && IsSpace(fChars[i]))
		++i;
	if (i + 1 < fLength && fChars[i] == '0' && (fChars[i + 1] == 'x' || fChars[i + 1] == 'X'))
		i += 2;
	else if (i < fLength && (fChars[i] == '$' || fChars[i] == '#'))
		++i;
	uLONG8 v = 0;
	for (int digits = 0; i < fLength && digits < 16; ++i, ++digits) {
		UniChar c = fChars[i];
		uLONG8 d;
		if (c >= '0' && c <= '9')
			d = uLONG8(c - '0');
		else if (c >= 'a' && c <= 'f')
			d = uLONG8(c - 'a' + 10);
		else if (c >= 'A' && c <= 'F')
			d = uLONG8(c - 'A' + 10);
		else
			break;
		v = (v << 4) | d;
	}
	return sLONG8(v);
}

void VString::FromHexLong(sLONG8 inValue, bool inWithPrefix)
{
	char buf[24];
	// Values that fit 32 bits are written as 32-bit patterns, so -1 gives FFFFFFFF.
	uLONG8 v = (inValue >= std::numeric_limits<sLONG>::min() && inValue <= std::numeric_limits<sLONG>::max()) ? uLONG8(uLONG(sLONG(inValue))) : uLONG8(inValue);
	std::snprintf(buf, sizeof(buf), inWithPrefix ? "0x%llX" : "%llX", static_cast<unsigned long long>(v));
	*this = buf;
}

void VString::FromOsType(OsType inType)
{
	UniChar chars[4] = { UniChar((inType >> 24) & 0xFF), UniChar((inType >> 16) & 0xFF), UniChar((inType >> 8) & 0xFF), UniChar(inType & 0xFF) };
	AssignChars(chars, 4);
}

OsType VString::GetOsType() const
{
	OsType t = 0;
	for (VIndex i = 0; i < 4; ++i)
		t = (t << 8) | (i < fLength ? (fChars[i] & 0xFF) : ' ');
	return t;
}

// --- UTF-8

namespace {

// Widens the ASCII bytes at the start of the text, a unit each; answers how many there were.
size_t WidenASCIIPrefix(const char* inBytes, size_t inLength, UniChar* outChars)
{
	size_t i = 0;
#if defined(__SSE2__)
	const __m128i zero = _mm_setzero_si128();
	for (; i + 16 <= inLength; i += 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inBytes + i));
		if (_mm_movemask_epi8(bytes) != 0)
			break;
		_mm_storeu_si128(reinterpret_cast<__m128i*>(outChars + i), _mm_unpacklo_epi8(bytes, zero));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(outChars + i + 8), _mm_unpackhi_epi8(bytes, zero));
	}
#endif
	for (; i < inLength && uBYTE(inBytes[i]) < 0x80; ++i)
		outChars[i] = UniChar(uBYTE(inBytes[i]));
	return i;
}

// Narrows the ASCII units at the start of the text, a byte each; answers how many there were.
size_t NarrowASCIIPrefix(const UniChar* inChars, size_t inLength, char* outBytes)
{
	size_t i = 0;
#if defined(__SSE2__)
	const __m128i high = _mm_set1_epi16(short(0xFF80));
	for (; i + 16 <= inLength; i += 16) {
		const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inChars + i));
		const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inChars + i + 8));
		if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(first, second), high), _mm_setzero_si128())) != 0xFFFF)
			break;
		_mm_storeu_si128(reinterpret_cast<__m128i*>(outBytes + i), _mm_packus_epi16(first, second));
	}
#endif
	for (; i < inLength && inChars[i] < 0x80; ++i)
		outBytes[i] = char(inChars[i]);
	return i;
}

} // namespace

std::string VString::ToUTF8() const
{
	std::string out;
	if (fLength == 0)
		return out;
	// ASCII, the most common, narrows a character a byte; the converter takes what follows.
	out.resize(size_t(fLength));
	const size_t ascii = NarrowASCIIPrefix(fChars, size_t(fLength), out.data());
	if (ascii == size_t(fLength))
		return out;
	const UniChar* rest = fChars + ascii;
	const int32_t restLength = int32_t(fLength - VIndex(ascii));
	UErrorCode status = U_ZERO_ERROR;
	int32_t needed = 0;
	u_strToUTF8WithSub(nullptr, 0, &needed, rest, restLength, 0xFFFD, nullptr, &status);
	out.resize(ascii + size_t(needed));
	status = U_ZERO_ERROR;
	u_strToUTF8WithSub(out.data() + ascii, needed, &needed, rest, restLength, 0xFFFD, nullptr, &status);
	return out;
}

void VString::FromUTF8(const char* inBytes, VSize inLength)
{
	if (!inBytes || inLength == 0) {
		Clear();
		return;
	}
	if (inLength > VSize(std::numeric_limits<int32_t>::max()))
		throw std::bad_alloc();
	// A text takes at most a unit a byte: ASCII is widened in place, the converter writes
	// what follows it into the same buffer.
	UniChar* chars = AllocateBuffer(VIndex(inLength));
	if (!chars)
		throw std::bad_alloc();
	VSize length = WidenASCIIPrefix(inBytes, size_t(inLength), chars);
	if (length < inLength) {
		UErrorCode status = U_ZERO_ERROR;
		int32_t converted = 0;
		u_strFromUTF8WithSub(chars + length, int32_t(inLength - length), &converted, inBytes + length, int32_t(inLength - length), 0xFFFD, nullptr, &status);
		length += VSize(converted);
	}
	chars[length] = 0;
	ReleaseOwnBuffer();
	fChars = chars;
	fLength = VIndex(length);
	fCapacity = VIndex(inLength);
	fIsNull = false;
}

VSize VString::ToCString(char* outBuffer, VSize inBufferSize) const
{
	if (inBufferSize == 0)
		return 0;
	std::string utf8 = ToUTF8();
	VSize n = std::min(utf8.size(), inBufferSize - 1);
	// Never cut a multi-byte sequence.
	while (n > 0 && n < utf8.size() && (uBYTE(utf8[n]) & 0xC0) == 0x80)
		--n;
	std::memcpy(outBuffer, utf8.data(), n);
	outBuffer[n] = 0;
	return n;
}

// --- XML

namespace {

bool IsXMLChar(char32_t c)
{
	return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

void VString::TranscodeToXML()
{
	VString out;
	for (VIndex i = 0; i < fLength; ++i) {
		UniChar c = fChars[i];
		switch (c) {
			case '&': out.AppendCString("&amp;"); break;
			case '<': out.AppendCString("&lt;"); break;
			case '>': out.AppendCString("&gt;"); break;
			case '"': out.AppendCString("&quot;"); break;
			case '\'': out.AppendCString("&apos;"); break;
			default:
				if (U16_IS_LEAD(c) && i + 1 < fLength && U16_IS_TRAIL(fChars[i + 1])) {
					out.AppendUniChars(fChars + i, 2);
					++i;
				} else if (IsXMLChar(c) && !U16_IS_SURROGATE(c))
					out.AppendUniChar(c);
				break;
		}
	}
	*this = out;
}

void VString::TranscodeFromXML()
{
	VString out;
	for (VIndex i = 0; i < fLength; ++i) {
		UniChar c = fChars[i];
		if (c == '&') {
			VIndex semi = FindUniChar(';', i + 2);
			if (semi > 0 && semi - (i + 1) <= 12) {
				VString entity = GetSubString(i + 2, semi - (i + 1) - 1);
				char32_t code = 0;
				bool ok = true;
				if (entity == "amp")
					code = '&';
				else if (entity == "lt")
					code = '<';
				else if (entity == "gt")
					code = '>';
				else if (entity == "quot")
					code = '"';
				else if (entity == "apos")
					code = '\'';
				else if (entity.GetLength() > 1 && entity[0] == '#') {
					std::string digits = entity.GetSubString(2, entity.GetLength() - 1).ToUTF8();
					bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
					const char* b = digits.c_str() + (hex ? 1 : 0);
					auto r = std::from_chars(b, digits.c_str() + digits.size(), reinterpret_cast<uint32_t&>(code), hex ? 16 : 10);
					ok = r.ec == std::errc() && r.ptr == digits.c_str() + digits.size() && IsXMLChar(code);
				} else
					ok = false;
				if (ok) {
					if (code > 0xFFFF) {
						out.AppendUniChar(UniChar(U16_LEAD(code)));
						out.AppendUniChar(UniChar(U16_TRAIL(code)));
					} else
						out.AppendUniChar(UniChar(code));
					i = semi - 1;
					continue;
				}
			}
		}
		out.AppendUniChar(c);
	}
	*this = out;
}

// --- Base64

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(UniChar c)
{
	if (c >= 'A' && c <= 'Z')
		return c - 'A';
	if (c >= 'a' && c <= 'z')
		return c - 'a' + 26;
	if (c >= '0' && c <= '9')
		return c - '0' + 52;
	if (c == '+' || c == '-')
		return 62;
	if (c == '/' || c == '_')
		return 63;
	return -1;
}

} // namespace

bool VString::DecodeBase64(std::vector<uBYTE>& outBytes) const
{
	outBytes.clear();
	uLONG acc = 0;
	int bits = 0;
	bool padding = false;
	for (VIndex i = 0; i < fLength; ++i) {
		UniChar c = fChars[i];
		if (IsSpace(c))
			continue;
		if (c == '=') {
			padding = true;
			continue;
		}
		int v = Base64Value(c);
		if (v < 0 || padding)
			return false;
		acc = (acc << 6) | uLONG(v);
		bits += 6;
		if (bits >= 8) {
			bits -= 8;
			outBytes.push_back(uBYTE((acc >> bits) & 0xFF));
		}
	}
	return true;
}

void VString::EncodeBase64(const void* inBytes, VSize inCount)
{
	const uBYTE* p = static_cast<const uBYTE*>(inBytes);
	std::string out;
	out.reserve((inCount + 2) / 3 * 4);
	for (VSize i = 0; i < inCount; i += 3) {
		uLONG v = uLONG(p[i]) << 16;
		if (i + 1 < inCount)
			v |= uLONG(p[i + 1]) << 8;
		if (i + 2 < inCount)
			v |= uLONG(p[i + 2]);
		out.push_back(kBase64[(v >> 18) & 63]);
		out.push_back(kBase64[(v >> 12) & 63]);
		out.push_back(i + 1 < inCount ? kBase64[(v >> 6) & 63] : '=');
		out.push_back(i + 2 < inCount ? kBase64[v & 63] : '=');
	}
	FromUTF8(out);
}

// --- printf

VString VString::Printf(const char* inFormat, ...)
{
	va_list args;
	va_start(args, inFormat);
	VString s;
	s.VPrintf(inFormat, args);
	va_end(args);
	return s;
}

VString& VString::VPrintf(const char* inFormat, va_list inArgs)
{
	va_list copy;
	va_copy(copy, inArgs);
	int n = std::vsnprintf(nullptr, 0, inFormat, copy);
	va_end(copy);
	if (n < 0) {
		Clear();
		return *this;
	}
	std::string buf(size_t(n) + 1, '\0');
	std::vsnprintf(buf.data(), buf.size(), inFormat, inArgs);
	buf.resize(size_t(n));
	FromUTF8(buf);
	return *this;
}

// --- Streams: a signed 32-bit length, then the UTF-16 units.

VError VString::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	ioStream->PutLong(fLength);
	if (fLength)
		ioStream->PutWords(reinterpret_cast<const uWORD*>(fChars), VSize(fLength));
	return ioStream->GetLastError();
}

VError VString::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	sLONG length = 0;
	VError err = ioStream->GetLong(length);
	if (err != VE_OK)
		return err;
	if (length < 0)
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	sLONG8 available = ioStream->GetAvailableBytes();
	if (available >= 0 && sLONG8(length) * 2 > available)
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	if (length == 0) {
		Clear();
		return VE_OK;
	}
	// The characters go straight into their buffer: the string's own when it has the room,
	// else a new one of the exact size, taken only once the text is read and well formed.
	const bool inPlace = fChars && fCapacity >= length && IsOwnBufferOf(fChars);
	UniChar* chars = inPlace ? fChars : AllocateBuffer(length);
	if (!chars) {
		Clear();
		return ioStream->SetError(VE_MEMORY_FULL);
	}
	err = ioStream->GetWords(reinterpret_cast<uWORD*>(chars), VSize(length));
	if (err == VE_OK) {
		// One pass for the common text without surrogates; pairs are checked only when seen.
		for (sLONG i = 0; i < length; ++i) {
			if ((chars[i] & 0xF800) != 0xD800)
				continue;
			if (!U16_IS_LEAD(chars[i]) || i + 1 >= length || !U16_IS_TRAIL(chars[i + 1])) {
				err = ioStream->SetError(VE_STREAM_BAD_DATA);
				break;
			}
			++i;
		}
	}
	if (err != VE_OK) {
		if (!inPlace)
			ReleaseBuffer(chars);
		Clear();
		return err;
	}
	if (!inPlace) {
		ReleaseOwnBuffer();
		fChars = chars;
		fCapacity = length;
	}
	fLength = length;
	fChars[length] = 0;
	fIsNull = false;
	return VE_OK;
}

} // namespace ulmo
