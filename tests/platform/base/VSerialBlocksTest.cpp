#include "platform/base/VSerialBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace ulmo;

// Numbers start at 1 and follow each other within a block; a thread that uses up its block
// takes the next free one, so threads drawing at once never give the same number.
TEST(VSerialCounter, ThreadsDrawDistinctNumbers)
{
	static VSerialCounter counter;
	VSerialBlock first{ 0, 0 };
	EXPECT_EQ(counter.Next(first), 1u);
	EXPECT_EQ(counter.Next(first), 2u);

	constexpr int kThreads = 4;
	constexpr uLONG kEach = 3 * VSerialCounter::kBlockSize + 17; // past a few refills
	std::vector<std::vector<uLONG>> drawn(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
		threads.emplace_back([&drawn, t] {
			VSerialBlock block{ 0, 0 };
			for (uLONG i = 0; i < kEach; ++i)
				drawn[size_t(t)].push_back(counter.Next(block));
		});
	for (std::thread& thread : threads)
		thread.join();
	std::vector<uLONG> all{ 1, 2 };
	for (const std::vector<uLONG>& numbers : drawn)
		all.insert(all.end(), numbers.begin(), numbers.end());
	std::sort(all.begin(), all.end());
	EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a number given twice";
	EXPECT_EQ(all.size(), size_t(kThreads) * kEach + 2);
	EXPECT_EQ(counter.Next(first), 3u) << "the first block goes on where it stopped";
}
