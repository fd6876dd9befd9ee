/*
 * Drives a heap that cuts blocks out of chunks, and checks it through its statistics and its
 * classification of addresses. The early tests fix the arithmetic of sizes, merging, growth and
 * refused frees with a few blocks. The last one plays 100000 random steps against a map of what
 * should be live, then balances the heap's totals against that map. Byte counts depend on the
 * layout, 12 bytes of header before a block's data, so a change to the header's size changes the
 * numbers here.
 */
#include "oldtoolkit/graphics/BlockHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

using namespace oldulmo;

namespace {

class BlockHeapTest : public ::testing::Test {
protected:
	// A fatal failure here keeps the test body from running, so no test works on a heap that did
	// not start.
	void SetUp() override { ASSERT_TRUE(fHeap.Init()); }
	BlockHeap fHeap;
};

} // namespace

TEST_F(BlockHeapTest, RequestsRoundUpToFourAndAtLeastSixteen)
{
	const struct {
		int32_t request, taken;
	} kCases[] = { { 1, 16 }, { 12, 16 }, { 13, 16 }, { 16, 16 }, { 17, 20 }, { 100, 100 } };
	for (const auto& c : kCases) {
		// A heap for each case, so that its used bytes are those of this one block.
		BlockHeap heap;
		ASSERT_TRUE(heap.Init());
		void* block = heap.Allocate(c.request);
		ASSERT_NE(block, nullptr);
		EXPECT_EQ(heap.GetUsedBytes(), c.taken) << c.request;
		// The size asked for is kept beside the size taken: a request of 17 takes 20 but is still
		// reported as 17.
		EXPECT_EQ(heap.GetRequestedSize(block), c.request);
	}
}

TEST_F(BlockHeapTest, NeighboursFreedInEitherOrderBecomeOneBlock)
{
	for (const bool firstFirst : { true, false }) {
		BlockHeap heap;
		ASSERT_TRUE(heap.Init());
		const BlockHeap::Statistics fresh = heap.GetStatistics();
		void* a = heap.Allocate(40);
		void* b = heap.Allocate(40);
		// Stays in use while a and b are freed, which keeps their merged block apart from the free
		// rest of the chunk; hence two free blocks below, not one.
		void* guard = heap.Allocate(40);
		ASSERT_TRUE(a && b && guard);
		EXPECT_TRUE(heap.Free(firstFirst ? a : b));
		EXPECT_TRUE(heap.Free(firstFirst ? b : a));
		const BlockHeap::Statistics stats = heap.GetStatistics();
		// a, b and the header between them: one free block before the guard.
		EXPECT_EQ(stats.freeBlocks, 2);
		EXPECT_EQ(stats.usedBlocks, 1);
		EXPECT_EQ(heap.ClassifyAddress(a), BlockHeap::kFreeData);
		// When merged, b's old start is merely an address within the block that begins at a.
		EXPECT_EQ(heap.ClassifyAddress(b), BlockHeap::kInFreeData);
		EXPECT_TRUE(heap.Free(guard));
		// Freeing the guard joins the free space on both sides of it, so nothing is left to tell
		// the heap from a new one.
		EXPECT_EQ(heap.GetStatistics(), fresh);
	}
}

TEST_F(BlockHeapTest, ChunksAreAddedForWhatDoesNotFit)
{
	void* big = fHeap.Allocate(100000);
	ASSERT_NE(big, nullptr);
	EXPECT_EQ(fHeap.GetStatistics().chunks, 2);
	EXPECT_EQ(fHeap.GetChunkBytes(), 65535 + 100000);
	// Fill the first chunk, then a small request needs a chunk of the least size.
	while (fHeap.GetLargestFreeBlock() >= 16)
		ASSERT_NE(fHeap.Allocate(std::min<int32_t>(fHeap.GetLargestFreeBlock(), 4000)), nullptr);
	// 10 rounds up to 16, and the loop ended because no free block holds 16.
	ASSERT_NE(fHeap.Allocate(10), nullptr);
	EXPECT_EQ(fHeap.GetStatistics().chunks, 3);
	EXPECT_EQ(fHeap.GetChunkBytes(), 65535 + 100000 + 65535);

	BlockHeap fixed;
	ASSERT_TRUE(fixed.Init());
	fixed.SetGrowable(false);
	EXPECT_EQ(fixed.Allocate(70000), nullptr);
}

TEST_F(BlockHeapTest, TheHandlerIsAskedUntilItDeclines)
{
	struct Handler : IBlockHeapMemoryHandler {
		int fCalls = 0;
		BlockHeap* fHeap = nullptr;
		bool RetryAfterFailure(int32_t) override
		{
			// The first time it makes room; then the heap has it.
			if (++fCalls == 1)
				fHeap->SetGrowable(true);
			// True asks the heap to try again. The first call makes growth possible, so the retry
			// succeeds with fCalls at 1; the second call changes nothing and returns false, which
			// ends the retries with a null block.
			return fCalls == 1;
		}
	} handler;
	handler.fHeap = &fHeap;
	fHeap.SetGrowable(false);
	EXPECT_EQ(fHeap.SetOutOfMemoryHandler(&handler), nullptr);
	EXPECT_NE(fHeap.Allocate(80000), nullptr);
	EXPECT_EQ(handler.fCalls, 1);
	fHeap.SetGrowable(false);
	EXPECT_EQ(fHeap.Allocate(90000), nullptr);
	EXPECT_EQ(handler.fCalls, 2);
}

TEST_F(BlockHeapTest, AddressesAreClassified)
{
	auto* block = static_cast<uint8_t*>(fHeap.Allocate(64));
	auto* after = static_cast<uint8_t*>(fHeap.Allocate(8));
	const void* enclosing = nullptr;
	EXPECT_EQ(fHeap.ClassifyAddress(block), BlockHeap::kUsedData);
	EXPECT_EQ(fHeap.ClassifyAddress(block + 4, &enclosing), BlockHeap::kInUsedData);
	EXPECT_EQ(enclosing, block);
	// The header is the 12 bytes before the data. This block is the first of its chunk, so the
	// chunk's own 16 bytes come before that, from block - 28 up to block - 12.
	EXPECT_EQ(fHeap.ClassifyAddress(block - 12), BlockHeap::kBlockHeader);
	EXPECT_EQ(fHeap.ClassifyAddress(block - 4, &enclosing), BlockHeap::kInBlockHeader);
	EXPECT_EQ(enclosing, block - 12);
	EXPECT_EQ(fHeap.ClassifyAddress(block - 28), BlockHeap::kChunkStart);
	EXPECT_EQ(fHeap.ClassifyAddress(block - 20), BlockHeap::kInChunkHeader);
	EXPECT_EQ(fHeap.ClassifyAddress(&enclosing), BlockHeap::kOutside);
	EXPECT_TRUE(fHeap.IsUsedBlock(after));
	EXPECT_FALSE(fHeap.IsUsedBlock(after + 4));
}

TEST_F(BlockHeapTest, FreesOfAddressesNotGivenOutAreRefused)
{
	auto* block = static_cast<uint8_t*>(fHeap.Allocate(64));
	void* other = fHeap.Allocate(64);
	const BlockHeap::Statistics before = fHeap.GetStatistics();
	int onTheStack = 0;
	EXPECT_FALSE(fHeap.Free(block + 4));
	EXPECT_FALSE(fHeap.Free(block - 12));
	EXPECT_FALSE(fHeap.Free(&onTheStack));
	EXPECT_EQ(fHeap.GetStatistics(), before);
	EXPECT_TRUE(fHeap.Free(block));
	const BlockHeap::Statistics once = fHeap.GetStatistics();
	// The address was valid once, but no used block starts there now; the second free is refused
	// and leaves the counts alone.
	EXPECT_FALSE(fHeap.Free(block));
	EXPECT_EQ(fHeap.GetStatistics(), once);
	EXPECT_TRUE(fHeap.IsUsedBlock(other));
}

TEST_F(BlockHeapTest, RandomWorkMatchesAModel)
{
	// A fixed seed gives the same sequence of steps in each run, so a failure can be repeated.
	std::mt19937 random(148);
	std::map<uint8_t*, int32_t> live; // block -> requested size, its bytes filled with a mark
	std::vector<uint8_t*> freed;
	int64_t expectedUsed = 0;
	// The model's own copy of the rounding: 13 gives 16, 17 gives 20.
	const auto taken = [](int32_t inRequest) { return inRequest <= 12 ? 16 : (inRequest + 3) & ~3; };
	for (int step = 0; step < 100000; ++step) {
		const bool allocate = live.empty() || random() % 100 < 55;
		if (allocate) {
			const int32_t size = int32_t(16 + random() % 497);
			auto* block = static_cast<uint8_t*>(fHeap.Allocate(size));
			ASSERT_NE(block, nullptr);
			ASSERT_EQ(live.count(block), 0u);
			// The mark is the low byte of the size: a block of 300 bytes is filled with 300 - 256
			// = 44.
			std::memset(block, uint8_t(size), size_t(size));
			live[block] = size;
			expectedUsed += taken(size);
		} else {
			auto it = live.begin();
			std::advance(it, random() % live.size());
			// The block's bytes are still the caller's: nothing else wrote over them.
			for (int32_t i = 0; i < it->second; ++i)
				ASSERT_EQ(it->first[i], uint8_t(it->second));
			ASSERT_EQ(fHeap.GetRequestedSize(it->first), it->second);
			ASSERT_TRUE(fHeap.Free(it->first));
			expectedUsed -= taken(it->second);
			freed.push_back(it->first);
			live.erase(it);
		}
	}
	const BlockHeap::Statistics stats = fHeap.GetStatistics();
	EXPECT_EQ(stats.usedBlocks, int32_t(live.size()));
	// A block whose spare bytes could not hold another is given out whole.
	EXPECT_GE(stats.usedBytes, expectedUsed);
	// Another block needs a 12 byte header and at least 16 bytes of data. Up to that sum of 28,
	// the spare bytes stay with the block and count as used.
	EXPECT_LT(stats.usedBytes, expectedUsed + 28 * int64_t(live.size()));
	EXPECT_EQ(stats.blocks, stats.usedBlocks + stats.freeBlocks);
	// Every chunk is of the least size here, its blocks' data and inner headers all of its 65532 bytes.
	EXPECT_EQ(stats.chunkBytes, int64_t(stats.chunks) * 65535);
	// A chunk of three blocks, for example, has two inner headers: 24 bytes of headers and 65508
	// of data.
	EXPECT_EQ(stats.usedBytes + stats.freeBytes + 12 * (stats.blocks - stats.chunks), int64_t(stats.chunks) * 65532);
	// A freed address is no used block's start again unless it was given out anew.
	for (uint8_t* block : freed) {
		// An address can be freed, given out again and still be in use; those are in the map and
		// are passed over.
		if (!live.count(block)) {
			EXPECT_NE(fHeap.ClassifyAddress(block), BlockHeap::kUsedData);
		}
	}
}
