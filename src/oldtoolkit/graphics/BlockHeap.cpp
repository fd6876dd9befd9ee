/*
 * Carves blocks out of one reserved address range and names each by its 32-bit offset from the
 * base; 0, where the first chunk's header lies, stands for no block. Allocate repeats
 * AllocateBlock, which takes a free block from FindFree, splits off what is left over and lists
 * that through TreeInsert. Free checks the address, merges the block with free neighbours and
 * lists the result. The sign of a size, the next block's back link, the start bits and the free
 * lists describe one layout, so they have to change together. Init has to succeed before blocks
 * can be had.
 */
#include "oldtoolkit/graphics/BlockHeap.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QZ_BLOCKHEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_BLOCKHEAP_ASAN 1
#endif
#endif

#ifdef QZ_BLOCKHEAP_ASAN
#include <sanitizer/asan_interface.h>
#define QZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QZ_POISON(address, size) ((void)(address), (void)(size))
#define QZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace oldulmo {

namespace {

// The address space the chunks come from: 32-bit offsets reach all of it.
constexpr uint64_t kReservation = uint64_t(1) << 30;
// Used sizes are stored as -16 or below, so -1 is left to mark a chunk's end; being negative, it
// also keeps Free from merging past it.
constexpr int32_t kSentinelSize = -1;
constexpr int32_t kMinData = 16;
// A split needs room for the rest's 12-byte header and its 16 bytes of links.
constexpr int32_t kSplitSlack = 28;
// A chained node (behind another of the same size) has this as its left link, a node in a list
// by size this as its parent link.
constexpr uint32_t kChained = 0xFFFFFFFF;
// Both marks lie far above the 1 GB range, so neither can be mistaken for a block's offset.
constexpr uint32_t kBinned = 0xFFFFFFFE;
// In a list by size kLeft and kRight are the blocks before and after; in a chain kParent is the
// one before and kNext the one after.
enum { kLeft = 0, kRight = 1, kParent = 2, kNext = 3 };

uint64_t PageRound(uint64_t inSize)
{
	const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
	return (inSize + page - 1) / page * page;
}

} // namespace

// --- Fields of blocks (the few instructions of each inlined into every walk)

#define QZ_HEAP_INLINE __attribute__((always_inline)) inline

QZ_HEAP_INLINE int32_t& BlockHeap::SizeOf(uint32_t inBlock) const { return *reinterpret_cast<int32_t*>(At(inBlock + 4)); }
QZ_HEAP_INLINE uint32_t& BlockHeap::PrevOf(uint32_t inBlock) const { return *reinterpret_cast<uint32_t*>(At(inBlock)); }
QZ_HEAP_INLINE uint32_t& BlockHeap::Link(uint32_t inBlock, int inIndex) const { return *reinterpret_cast<uint32_t*>(At(inBlock + kBlockHeaderSize + uint32_t(inIndex) * 4)); }
QZ_HEAP_INLINE uint32_t BlockHeap::NextOf(uint32_t inBlock) const
{
	// A used size is negative, so its magnitude gives the distance. Not to be asked of a sentinel,
	// whose -1 would lead 13 bytes on, to no block.
	const int32_t size = SizeOf(inBlock);
	return inBlock + kBlockHeaderSize + uint32_t(size < 0 ? -size : size);
}
// The tree's root lives in the first chunk's header.
QZ_HEAP_INLINE uint32_t& BlockHeap::Root() const { return *reinterpret_cast<uint32_t*>(At(4)); }

QZ_HEAP_INLINE void BlockHeap::MarkStart(Chunk& ioChunk, uint32_t inBlock, bool inStart)
{
	// The chunk's first block is bit 0; if it has 16 data bytes, the next header lies 28 bytes on,
	// at bit 7.
	const uint32_t bit = (inBlock - ioChunk.offset - kChunkHeaderSize) / 4;
	if (inStart)
		ioChunk.starts[bit / 64] |= uint64_t(1) << (bit % 64);
	else
		ioChunk.starts[bit / 64] &= ~(uint64_t(1) << (bit % 64));
}

QZ_HEAP_INLINE bool BlockHeap::IsStart(const Chunk& inChunk, uint32_t inOffset)
{
	// Without the test for multiples of 4 the division would take an address 1 to 3 bytes past a
	// header for the header itself.
	if (inOffset < inChunk.offset + kChunkHeaderSize || (inOffset - inChunk.offset - kChunkHeaderSize) % 4)
		return false;
	const uint32_t bit = (inOffset - inChunk.offset - kChunkHeaderSize) / 4;
	return (inChunk.starts[bit / 64] >> (bit % 64)) & 1;
}

QZ_HEAP_INLINE const BlockHeap::Chunk* BlockHeap::ChunkOf(uint32_t inOffset) const
{
	// Chunks are longer than a granule: at most the one holding its first byte and the one
	// starting inside it share a granule.
	const size_t granule = inOffset >> 16;
	if (granule >= fGranules.size())
		return nullptr;
	const int32_t first = fGranules[granule];
	for (int32_t i = std::max(first, 0); i <= first + 1 && i < int32_t(fChunks.size()); ++i)
		if (inOffset >= fChunks[size_t(i)].offset && inOffset < fChunks[size_t(i)].end)
			return &fChunks[size_t(i)];
	// Also reached for the bytes between a chunk's sentinel and the end of its last page.
	return nullptr;
}

void BlockHeap::PoisonFree(uint32_t inBlock) const
{
	// The links of a free block stay accessible. Its size has to be positive and final by now,
	// since it sets how far the poison reaches.
	QZ_UNPOISON(At(inBlock + kBlockHeaderSize), kMinData);
	QZ_POISON(At(inBlock + kBlockHeaderSize + kMinData), size_t(SizeOf(inBlock) - kMinData));
}

// --- Life

bool BlockHeap::Init()
{
	Destroy();
	// None of the range is accessible yet; AddChunk opens it piece by piece.
	void* range = mmap(nullptr, kReservation, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (range == MAP_FAILED)
		return false;
	fBase = static_cast<uint8_t*>(range);
	std::fill(std::begin(fBins), std::end(fBins), 0u);
	std::fill(std::begin(fBinsUsed), std::end(fBinsUsed), uint64_t(0));
	fReserved = kReservation;
	fCommitted = 0;
	fChunkCount = 0;
	fTotalBytes = 0;
	// Limit, handler and growability return to their defaults, so they have to be set after Init.
	fByteLimit = 0;
	fHandler = nullptr;
	fGrowable = true;
	if (!AddChunk(kMinChunkSize)) {
		Destroy();
		return false;
	}
	return true;
}

void BlockHeap::Destroy()
{
	if (!fBase)
		return;
	// Unpoisoned first: the addresses go back to the system for others to use.
	QZ_UNPOISON(fBase, fCommitted);
	munmap(fBase, fReserved);
	fBase = nullptr;
	fReserved = fCommitted = 0;
	fChunks.clear();
	fGranules.clear();
	fChunkCount = 0;
	fTotalBytes = 0;
}

IBlockHeapMemoryHandler* BlockHeap::SetOutOfMemoryHandler(IBlockHeapMemoryHandler* inHandler)
{
	IBlockHeapMemoryHandler* previous = fHandler;
	fHandler = inHandler;
	return previous;
}

bool BlockHeap::AddChunk(int32_t inSize)
{
	if (!fBase || !fGrowable || inSize < 0)
		return false;
	// The limit gives way while at least 4096 bytes of it remain: with a limit of 100000 and 65535
	// taken, a second chunk of 65535 is still added.
	if (fByteLimit > 0 && inSize + fTotalBytes > fByteLimit && fByteLimit - fTotalBytes < 4096)
		return false;
	const int32_t usable = std::max(inSize, kMinChunkSize);
	const int32_t data = usable & ~3;
	const uint64_t bytes = uint64_t(kChunkHeaderSize) + kBlockHeaderSize + uint64_t(data) + kBlockHeaderSize;
	const uint64_t committed = PageRound(bytes);
	// Nothing has been changed up to here, so a refusal leaves the heap as it was.
	if (fCommitted + committed > fReserved || mprotect(fBase + fCommitted, committed, PROT_READ | PROT_WRITE) != 0)
		return false;
	const uint32_t offset = uint32_t(fCommitted);
	fCommitted += committed;
	const uint32_t first = offset + kChunkHeaderSize;
	const uint32_t sentinel = first + kBlockHeaderSize + uint32_t(data);
	std::memset(At(offset), 0, kChunkHeaderSize);
	*reinterpret_cast<int32_t*>(At(offset)) = usable;
	// In the first chunk this word is the tree's root and has to stay 0 for an empty tree.
	if (fChunkCount > 0)
		*reinterpret_cast<uint32_t*>(At(offset + 4)) = first;
	*reinterpret_cast<uint32_t*>(At(offset + 12)) = sentinel;
	// No block before: this stops Free from merging backwards out of the chunk.
	PrevOf(first) = 0;
	SizeOf(first) = data;
	PrevOf(sentinel) = first;
	SizeOf(sentinel) = kSentinelSize;
	*reinterpret_cast<int32_t*>(At(sentinel + 8)) = 0;
	Chunk chunk { offset, usable, sentinel + kBlockHeaderSize, std::vector<uint64_t>(size_t(data / 4 + 3 + 63) / 64 + 1, 0) };
	if (!fChunks.empty()) {
		// Linked after the last chunk. (Its sentinel's first word stays the block before it,
		// which merges keep up to date.)
		*reinterpret_cast<uint32_t*>(At(fChunks.back().offset + 8)) = offset;
	}
	fChunks.push_back(std::move(chunk));
	const int32_t index = int32_t(fChunks.size() - 1);
	fGranules.resize(size_t((fCommitted + 0xFFFF) >> 16), -1);
	// Rounded up, because a granule belongs to the chunk holding its first byte. With 4 KB pages
	// the second chunk starts at 69632, so granule 1 (from 65536) stays with the first chunk and
	// granule 2 goes to the second.
	for (uint64_t granule = (uint64_t(offset) + 0xFFFF) >> 16; granule < fGranules.size(); ++granule)
		fGranules[granule] = index;
	if ((offset >> 16) < fGranules.size() && fGranules[offset >> 16] < 0)
		fGranules[offset >> 16] = index;
	MarkStart(first, true);
	MarkStart(sentinel, true);
	++fChunkCount;
	fTotalBytes += usable;
	PoisonFree(first);
	TreeInsert(first);
	return true;
}

// --- The tree of free blocks

void BlockHeap::Replace(uint32_t inOld, uint32_t inNew)
{
	// Changes the link from above and inNew's parent; the children of inOld are left to the
	// caller. An inNew of 0 empties the place.
	const uint32_t parent = Link(inOld, kParent);
	if (inNew)
		Link(inNew, kParent) = parent;
	if (!parent)
		Root() = inNew;
	else if (Link(parent, kLeft) == inOld)
		Link(parent, kLeft) = inNew;
	else
		Link(parent, kRight) = inNew;
}

QZ_HEAP_INLINE void BlockHeap::BinInsert(uint32_t inBlock)
{
	// Sizes are multiples of 4, so 16 goes to list 4 and 1024 to list 256, the last.
	const int32_t bin = SizeOf(inBlock) / 4;
	const uint32_t head = fBins[bin];
	Link(inBlock, kLeft) = 0;
	Link(inBlock, kRight) = head;
	Link(inBlock, kParent) = kBinned;
	Link(inBlock, kNext) = 0;
	if (head)
		Link(head, kLeft) = inBlock;
	fBins[bin] = inBlock;
	fBinsUsed[bin / 64] |= uint64_t(1) << (bin % 64);
}

QZ_HEAP_INLINE void BlockHeap::BinRemove(uint32_t inBlock)
{
	// Worked out from the size, so a block has to leave its list before its size changes.
	const int32_t bin = SizeOf(inBlock) / 4;
	const uint32_t before = Link(inBlock, kLeft);
	const uint32_t after = Link(inBlock, kRight);
	if (before)
		Link(before, kRight) = after;
	else
		fBins[bin] = after;
	if (after)
		Link(after, kLeft) = before;
	// A bit left set over an empty list would make FindFree take block 0.
	if (!fBins[bin])
		fBinsUsed[bin / 64] &= ~(uint64_t(1) << (bin % 64));
}

void BlockHeap::TreeInsert(uint32_t inBlock)
{
	const int32_t size = SizeOf(inBlock);
	if (size <= kBinnedMax)
		return BinInsert(inBlock);
	Link(inBlock, kLeft) = Link(inBlock, kRight) = Link(inBlock, kNext) = 0;
	uint32_t node = Root();
	if (!node) {
		Link(inBlock, kParent) = 0;
		Root() = inBlock;
		return;
	}
	for (;;) {
		const int32_t nodeSize = SizeOf(node);
		if (size == nodeSize) {
			// Chained right behind the node found.
			const uint32_t follower = Link(node, kNext);
			Link(inBlock, kNext) = follower;
			if (follower)
				Link(follower, kParent) = inBlock;
			Link(node, kNext) = inBlock;
			Link(inBlock, kParent) = node;
			Link(inBlock, kLeft) = kChained;
			return;
		}
		// Nothing rebalances the tree; a walk can take as many steps as there are different sizes.
		const int side = size < nodeSize ? kLeft : kRight;
		if (!Link(node, side)) {
			Link(node, side) = inBlock;
			Link(inBlock, kParent) = node;
			return;
		}
		node = Link(node, side);
	}
}

void BlockHeap::TreeRemove(uint32_t inBlock)
{
	if (Link(inBlock, kParent) == kBinned)
		return BinRemove(inBlock);
	const uint32_t follower = Link(inBlock, kNext);
	if (Link(inBlock, kLeft) == kChained) {
		const uint32_t before = Link(inBlock, kParent);
		Link(before, kNext) = follower;
		if (follower)
			Link(follower, kParent) = before;
		return;
	}
	const uint32_t left = Link(inBlock, kLeft);
	const uint32_t right = Link(inBlock, kRight);
	if (follower) {
		// The next of the same size takes the node's place and subtrees.
		Link(follower, kLeft) = left;
		// With its left link written over, the follower has lost the kChained mark and counts as a
		// tree node.
		Link(follower, kRight) = right;
		if (left)
			Link(left, kParent) = follower;
		if (right)
			Link(right, kParent) = follower;
		Replace(inBlock, follower);
		return;
	}
	// The largest block of the left subtree takes the place: it is above all others on the left
	// and below all on the right, so the order holds. Blocks chained behind it move along.
	if (left && right) {
		uint32_t rightmost = left;
		while (Link(rightmost, kRight))
			rightmost = Link(rightmost, kRight);
		// If left itself is the largest, it keeps its own left subtree and just gains the right
		// one.
		if (rightmost != left) {
			const uint32_t parent = Link(rightmost, kParent);
			const uint32_t child = Link(rightmost, kLeft);
			Link(parent, kRight) = child;
			if (child)
				Link(child, kParent) = parent;
			Link(rightmost, kLeft) = left;
			Link(left, kParent) = rightmost;
		}
		Link(rightmost, kRight) = right;
		Link(right, kParent) = rightmost;
		Replace(inBlock, rightmost);
		return;
	}
	Replace(inBlock, left ? left : right);
}

uint32_t BlockHeap::FindFree(int32_t inSize, bool inMayGrow)
{
	if (inSize <= kBinnedMax) {
		// The least size listed at or above the request.
		for (int32_t bin = inSize / 4; bin < kBins;) {
			// The shift drops the smaller sizes. For 40 bytes (list 10) with 32 and 56 free (lists
			// 8 and 14), bit 4 is the lowest left, which gives list 14.
			const uint64_t bits = fBinsUsed[bin / 64] >> (bin % 64);
			if (!bits) {
				bin = (bin / 64 + 1) * 64;
				continue;
			}
			const uint32_t taken = fBins[bin + __builtin_ctzll(bits)];
			BinRemove(taken);
			return taken;
		}
	}
	uint32_t node = Root();
	uint32_t best = 0;
	while (node) {
		const int32_t nodeSize = SizeOf(node);
		if (nodeSize == inSize) {
			best = node;
			break;
		}
		if (inSize < nodeSize) {
			// Large enough, but a closer fit may lie to the left; the last one noted is the
			// smallest that fits.
			best = node;
			node = Link(node, kLeft);
		} else {
			node = Link(node, kRight);
		}
	}
	if (best) {
		// One chained behind the node comes off its chain alone.
		const uint32_t taken = Link(best, kNext) ? Link(best, kNext) : best;
		TreeRemove(taken);
		return taken;
	}
	// The second search may not grow, so one call adds at most one chunk.
	if (inMayGrow && AddChunk(inSize))
		return FindFree(inSize, false);
	return 0;
}

// --- Allocating and freeing

void* BlockHeap::Allocate(int32_t inSize)
{
	for (;;) {
		if (void* data = AllocateBlock(inSize))
			return data;
		// A handler has to answer false at some point: each true starts another full attempt, even
		// for a size that AllocateBlock refuses outright.
		if (!fHandler || !fHandler->RetryAfterFailure(inSize))
			return nullptr;
	}
}

void* BlockHeap::AllocateBlock(int32_t inSize)
{
	if (!fBase || inSize < 0 || inSize > (1 << 29))
		return nullptr;
	// 13 becomes 16 and 20 stays; 0 to 12 are raised to 16 so that the links fit once the block is
	// free.
	int32_t size = (inSize + 3) & ~3;
	if (size <= 12)
		size = kMinData;
	const uint32_t block = FindFree(size, true);
	if (!block)
		return nullptr;
	const int32_t blockSize = SizeOf(block);
	// The whole block is opened before a split, since the rest's header is written into its data.
	QZ_UNPOISON(At(block + kBlockHeaderSize), size_t(blockSize));
	// For a size of 100, a block of 124 is handed out whole, while one of 128 leaves a rest of 16.
	if (blockSize < size + kSplitSlack) {
		SizeOf(block) = -blockSize;
	} else {
		const uint32_t rest = block + kBlockHeaderSize + uint32_t(size);
		SizeOf(rest) = blockSize - size - kBlockHeaderSize;
		PrevOf(rest) = block;
		// The rest's size has to be set before this, as NextOf reads it.
		PrevOf(NextOf(rest)) = rest;
		SizeOf(block) = -size;
		MarkStart(rest, true);
		PoisonFree(rest);
		TreeInsert(rest);
	}
	*reinterpret_cast<int32_t*>(At(block + 8)) = inSize;
	QZ_POISON(At(block + kBlockHeaderSize + uint32_t(inSize)), size_t(-SizeOf(block) - inSize));
	return At(block + kBlockHeaderSize);
}

bool BlockHeap::Free(void* inData)
{
	if (!inData)
		return true;
	// Only the data start of a used block (what ClassifyAddress calls kUsedData) is freed.
	const auto* address = static_cast<uint8_t*>(inData);
	if (!fBase || address < fBase + kChunkHeaderSize + kBlockHeaderSize || address >= fBase + fCommitted)
		return false;
	uint32_t block = uint32_t(address - fBase) - kBlockHeaderSize;
	Chunk* chunk = ChunkOf(block);
	// The start bit is tested before the size, because the header of a block merged away may still
	// hold its old negative size.
	if (!chunk || !IsStart(*chunk, block) || SizeOf(block) >= 0 || SizeOf(block) == kSentinelSize)
		return false;
	SizeOf(block) = -SizeOf(block);
	QZ_UNPOISON(At(block + kBlockHeaderSize), kMinData);
	const uint32_t next = NextOf(block);
	if (SizeOf(next) > 0) {
		// Taken out before the sizes change. With 16 bytes free on each side, freeing 32 gives 32
		// + 28 = 60 here and 16 + 72 = 88 after the merge below.
		TreeRemove(next);
		SizeOf(block) += SizeOf(next) + kBlockHeaderSize;
		MarkStart(*chunk, next, false);
		PrevOf(NextOf(block)) = block;
	}
	const uint32_t previous = PrevOf(block);
	if (previous && SizeOf(previous) > 0) {
		TreeRemove(previous);
		SizeOf(previous) += SizeOf(block) + kBlockHeaderSize;
		MarkStart(*chunk, block, false);
		PrevOf(NextOf(previous)) = previous;
		block = previous;
	}
	PoisonFree(block);
	// Listed once, under its final size; no two free blocks are left side by side.
	TreeInsert(block);
	return true;
}

// --- Looking at addresses

BlockHeap::AddressKind BlockHeap::ClassifyAddress(const void* inAddress, const void** outEnclosing) const
{
	const auto* address = static_cast<const uint8_t*>(inAddress);
	if (outEnclosing)
		*outEnclosing = nullptr;
	if (!fBase || address < fBase || address >= fBase + fCommitted)
		return kOutside;
	const uint32_t offset = uint32_t(address - fBase);
	const Chunk* chunk = ChunkOf(offset);
	if (!chunk)
		return kOutside;
	if (offset == chunk->offset)
		return kChunkStart;
	if (offset < chunk->offset + kChunkHeaderSize) {
		if (outEnclosing)
			*outEnclosing = At(chunk->offset);
		return kInChunkHeader;
	}
	// The nearest block start at or before the address.
	int64_t bit = (offset - chunk->offset - kChunkHeaderSize) / 4;
	size_t word = size_t(bit / 64);
	// Keeps the bits up to and including the address's own: for bit 5 the mask is 0x3F.
	uint64_t bits = chunk->starts[word] & (bit % 64 == 63 ? ~uint64_t(0) : (uint64_t(2) << (bit % 64)) - 1);
	while (!bits && word > 0)
		bits = chunk->starts[--word];
	if (!bits)
		return kOutside;
	const uint32_t block = chunk->offset + kChunkHeaderSize + uint32_t((word * 64 + size_t(63 - __builtin_clzll(bits))) * 4);
	const uint32_t data = block + kBlockHeaderSize;
	if (offset == block)
		return kBlockHeader;
	if (offset < data) {
		if (outEnclosing)
			*outEnclosing = At(block);
		return kInBlockHeader;
	}
	const int32_t size = SizeOf(block);
	if (size == kSentinelSize)
		return kOutside;
	if (outEnclosing && offset != data)
		*outEnclosing = At(data);
	if (size < 0)
		return offset == data ? kUsedData : kInUsedData;
	return offset == data ? kFreeData : kInFreeData;
}

int32_t BlockHeap::GetRequestedSize(const void* inData) const
{
	// A free block's header may still hold the size from its last use, so the kind is tested
	// first.
	if (ClassifyAddress(inData) != kUsedData)
		return 0;
	return *reinterpret_cast<const int32_t*>(static_cast<const uint8_t*>(inData) - 4);
}

BlockHeap::Statistics BlockHeap::GetStatistics() const
{
	Statistics stats;
	stats.chunks = fChunkCount;
	stats.chunkBytes = fTotalBytes;
	for (const Chunk& chunk : fChunks) {
		// Block headers are not counted, and used sizes are the rounded ones, so used and free
		// bytes together stay below the chunk bytes.
		for (uint32_t block = chunk.offset + kChunkHeaderSize; SizeOf(block) != kSentinelSize; block = NextOf(block)) {
			const int32_t size = SizeOf(block);
			++stats.blocks;
			if (size > 0) {
				++stats.freeBlocks;
				stats.freeBytes += size;
				stats.largestFree = std::max(stats.largestFree, size);
			} else {
				++stats.usedBlocks;
				stats.usedBytes += -size;
				stats.largestUsed = std::max(stats.largestUsed, -size);
			}
		}
	}
	return stats;
}

} // namespace oldulmo
