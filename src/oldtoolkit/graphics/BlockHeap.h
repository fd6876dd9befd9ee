#pragma once

// The older toolkit's heap of short-lived blocks (the painters' text buffers): chunks of at
// least 64 KB carved by a best-fit search over a size-ordered tree of free blocks, blocks split
// and coalesced in place. A block is a 12-byte header (the previous block, the data size
// negated while used, the size asked for) and its data; a free block keeps its tree links in its
// first 16 data bytes. Chunks are taken with mmap inside one reserved range, so that every link
// is a 32-bit offset. Free blocks of up to 1 KB wait in lists by exact size in front of the tree
// (a bitmap finds the least size at or above a request), larger ones in the tree: the search is
// best fit all the same. Under AddressSanitizer what no caller owns is poisoned. Frees of an
// address the heap did not give out, or gave out and took back, are refused.

#include <cstdint>
#include <vector>

namespace oldulmo {

// Asked when no chunk can be added: true to try once more.
class IBlockHeapMemoryHandler {
public:
	virtual ~IBlockHeapMemoryHandler() = default;
	virtual bool RetryAfterFailure(int32_t inSize) = 0;
};

class BlockHeap {
public:
	// What ClassifyAddress answers.
	enum AddressKind : int32_t {
		kOutside = 100,
		kChunkStart = 101,
		kInChunkHeader = 102,
		kBlockHeader = 103,
		kInBlockHeader = 104,
		kUsedData = 105,
		kFreeData = 106,
		kInUsedData = 107,
		kInFreeData = 108,
	};

	struct Statistics {
		int32_t chunks = 0;
		int32_t blocks = 0;
		int64_t chunkBytes = 0;
		int32_t freeBlocks = 0;
		int64_t freeBytes = 0;
		int32_t largestFree = 0;
		int32_t usedBlocks = 0;
		int64_t usedBytes = 0;
		int32_t largestUsed = 0;
		bool operator==(const Statistics&) const = default;
	};

	static constexpr int32_t kMinChunkSize = 65535;
	static constexpr int32_t kBlockHeaderSize = 12;
	static constexpr int32_t kChunkHeaderSize = 16;

	BlockHeap() = default;
	~BlockHeap() { Destroy(); }
	BlockHeap(const BlockHeap&) = delete;
	BlockHeap& operator=(const BlockHeap&) = delete;

	// Reserves the range and makes the first chunk; false when the system refuses.
	bool Init();
	void Destroy();

	// Null when nothing can be had after the handler, if any, declines.
	void* Allocate(int32_t inSize);
	void* AllocateBlock(int32_t inSize);
	// False (and nothing changed) for an address that is not the data of a used block.
	bool Free(void* inData);
	bool AddChunk(int32_t inSize);

	// The size asked for at allocation; 0 for anything but a used block's data.
	int32_t GetRequestedSize(const void* inData) const;
	Statistics GetStatistics() const;
	int64_t GetUsedBytes() const { return GetStatistics().usedBytes; }
	int32_t GetLargestUsedBlock() const { return GetStatistics().largestUsed; }
	int32_t GetLargestFreeBlock() const { return GetStatistics().largestFree; }
	int64_t GetFreeBytes() const { return GetStatistics().freeBytes; }
	int64_t GetChunkBytes() const { return GetStatistics().chunkBytes; }

	// For the kinds inside something (102, 104, 107, 108) outEnclosing is the chunk, block
	// header or data start it lies in.
	AddressKind ClassifyAddress(const void* inAddress, const void** outEnclosing = nullptr) const;
	bool IsUsedBlock(const void* inAddress) const { return ClassifyAddress(inAddress) == kUsedData; }

	void SetGrowable(bool inGrowable) { fGrowable = inGrowable; }
	// 0 for none.
	void SetByteLimit(int32_t inLimit) { fByteLimit = inLimit; }
	// The previous handler.
	IBlockHeapMemoryHandler* SetOutOfMemoryHandler(IBlockHeapMemoryHandler* inHandler);

private:
	struct Chunk {
		uint32_t offset; // of its header, from the range's start
		int32_t usable;
		uint32_t end; // offset past its sentinel
		std::vector<uint64_t> starts; // a bit per 4 bytes of its blocks: a block header begins there
	};

	uint8_t* At(uint32_t inOffset) const { return fBase + inOffset; }
	int32_t& SizeOf(uint32_t inBlock) const;
	uint32_t& Link(uint32_t inBlock, int inIndex) const;
	uint32_t& PrevOf(uint32_t inBlock) const;
	uint32_t NextOf(uint32_t inBlock) const;
	uint32_t& Root() const;
	void TreeInsert(uint32_t inBlock);
	void BinInsert(uint32_t inBlock);
	void BinRemove(uint32_t inBlock);
	void TreeRemove(uint32_t inBlock);
	void Replace(uint32_t inOld, uint32_t inNew);
	uint32_t FindFree(int32_t inSize, bool inMayGrow);
	const Chunk* ChunkOf(uint32_t inOffset) const;
	Chunk* ChunkOf(uint32_t inOffset) { return const_cast<Chunk*>(static_cast<const BlockHeap*>(this)->ChunkOf(inOffset)); }
	void MarkStart(uint32_t inBlock, bool inStart) { MarkStart(*ChunkOf(inBlock), inBlock, inStart); }
	static void MarkStart(Chunk& ioChunk, uint32_t inBlock, bool inStart);
	static bool IsStart(const Chunk& inChunk, uint32_t inOffset);
	void PoisonFree(uint32_t inBlock) const;

	static constexpr int32_t kBinnedMax = 1024;
	static constexpr int32_t kBins = kBinnedMax / 4 + 1;
	uint32_t fBins[kBins] = {}; // the first block of each size a multiple of 4, up to kBinnedMax
	uint64_t fBinsUsed[(kBins + 63) / 64] = {};
	uint8_t* fBase = nullptr;
	uint64_t fReserved = 0;
	uint64_t fCommitted = 0;
	std::vector<Chunk> fChunks;
	std::vector<int32_t> fGranules; // per 64 KB of the range: the chunk holding its first byte, or -1
	int32_t fChunkCount = 0;
	int64_t fTotalBytes = 0;
	int32_t fByteLimit = 0;
	IBlockHeapMemoryHandler* fHandler = nullptr;
	bool fGrowable = true;
};

} // namespace oldulmo
