#include "platform/base/VString.h"

#include "platform/base/VInlineString.h"
#include "platform/base/VStringBufferStats.h"
#include "platform/base/VStringFaults.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

// Under AddressSanitizer every buffer goes back to free at once.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBuffersKept = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBuffersKept = false;
#else
constexpr bool kBuffersKept = true;
#endif
#else
constexpr bool kBuffersKept = true;
#endif

std::u16string Letters(VIndex inLength, char16_t inFirst)
{
	std::u16string text;
	for (VIndex i = 0; i < inLength; ++i)
		text.push_back(char16_t(inFirst + i % 26));
	return text;
}

// A string of exactly inCapacity units of room, all of them written.
VString Filled(VIndex inCapacity, char16_t inFirst)
{
	const std::u16string text = Letters(inCapacity, inFirst);
	return VString(text.data(), VIndex(text.size()));
}

// The block behind a buffer holds its header, its capacity and the terminator.
void ExpectRoomFor(const UniChar* inChars, VIndex inCapacity)
{
	ASSERT_EQ(VString::GetBufferCapacity(inChars), inCapacity);
	EXPECT_EQ(VString::GetBufferRefCount(inChars), 1);
	EXPECT_GE(malloc_usable_size(VString::BufferHeader(inChars)), sizeof(VStringBufferHeader) + (size_t(inCapacity) + 1) * sizeof(UniChar));
}

struct FaultsOff {
	~FaultsOff()
	{
		VStringFailNthAllocation(0);
		VString::SimulateAllocationFailureFrom(0);
	}
};

} // namespace

TEST(VStringBufferCache, AReusedBufferHasTheCapacityAndCountItIsGivenAndTheRoomForThem)
{
	// Freed capacity, then the capacity asked for next: the same class, a neighbour, the
	// first one past the cached sizes.
	struct Row {
		VIndex freed;
		VIndex asked;
		bool sameBlock;
	};
	const Row rows[] = {
		{ 1, 7, true }, { 7, 0, true }, { 8, 15, true }, { 15, 8, true }, { 16, 23, true },
		{ 15, 16, false }, { 40, 47, true }, { 120, 127, true }, { 127, 128, false },
		{ 128, 128, false }, { 300, 300, false },
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(std::to_string(row.freed) + " then " + std::to_string(row.asked));
		const UniChar* freedAt;
		{
			VString first = Filled(row.freed, u'a');
			ExpectRoomFor(first.GetCPointer(), row.freed);
			EXPECT_EQ(first.GetCPointer()[row.freed], 0);
			freedAt = first.GetCPointer();
		}
		const uint64_t units = GetStringBufferUnitsAllocated();
		VString next;
		UniChar* chars = next.GetCPointerForWrite(row.asked);
		ASSERT_NE(chars, nullptr);
		EXPECT_EQ(GetStringBufferUnitsAllocated() - units, uint64_t(row.asked));
		// (malloc itself may give a large block back at the same address.)
		if (kBuffersKept && (row.sameBlock || row.asked < 128)) {
			EXPECT_EQ(chars == freedAt, row.sameBlock);
		}
		// Every unit of the room is written, the terminator past it.
		const std::u16string text = Letters(row.asked, u'k');
		std::copy(text.begin(), text.end(), chars);
		chars[row.asked] = 0;
		ASSERT_TRUE(next.Validate(row.asked));
		if (row.asked > 0) {
			ExpectRoomFor(chars, row.asked);
			EXPECT_EQ(chars[row.asked], 0);
			EXPECT_EQ(next.View(), text);
			// Shared and released again, the count goes back as it came.
			{
				VString copy(next);
				EXPECT_EQ(VString::GetBufferRefCount(chars), 2);
			}
			EXPECT_EQ(VString::GetBufferRefCount(chars), 1);
		}
	}
}

TEST(VStringBufferCache, AThreadKeepsABoundedNumberOfBuffersAndGivesThemBackWhenItEnds)
{
	const uint64_t keptBefore = GetStringBuffersKept();
	std::mutex mutex;
	std::condition_variable changed;
	int step = 0;
	uint64_t keptWhileParked = 0;
	uint64_t unitsCounted = 0;
	const uint64_t unitsBefore = GetStringBufferUnitsAllocated();
	std::thread worker([&] {
		uint64_t units = 0;
		{
			// Many more small texts alive at once than a thread keeps: 20,000 of 100
			// units (216-byte blocks, 4.3 MB).
			std::vector<VString> texts;
			for (int i = 0; i < 20000; ++i) {
				texts.push_back(Filled(100, u'a'));
				units += 100;
			}
		}
		{
			std::unique_lock<std::mutex> lock(mutex);
			unitsCounted = units;
			step = 1;
			changed.notify_all();
			changed.wait(lock, [&] { return step == 2; });
		}
		// Then blocks of every class are left in the lists when the thread ends.
		std::vector<VString> texts;
		for (int i = 0; i < 2000; ++i)
			texts.push_back(Filled(VIndex(i % 130), u'a'));
	});
	{
		std::unique_lock<std::mutex> lock(mutex);
		changed.wait(lock, [&] { return step == 1; });
		keptWhileParked = GetStringBuffersKept() - keptBefore;
		EXPECT_GE(GetStringBufferUnitsAllocated() - unitsBefore, unitsCounted) << "a live thread's units";
		step = 2;
		changed.notify_all();
	}
	worker.join();
	if (kBuffersKept) {
		// At most 256 KB: 1,213 blocks of 216 bytes.
		EXPECT_EQ(keptWhileParked, 1213u);
	} else {
		EXPECT_EQ(keptWhileParked, 0u);
	}
	EXPECT_EQ(GetStringBuffersKept(), keptBefore) << "the ended thread's buffers are freed";
	EXPECT_GE(GetStringBufferUnitsAllocated() - unitsBefore, unitsCounted) << "an ended thread's units";
}

TEST(VStringBufferCache, TextsMadeOnOneThreadAreFreedAndReusedOnAnother)
{
	// A maker fills records and strings, a taker frees them, makes its own in their
	// blocks and hands those back; every text reads as written on each side.
	constexpr int kCount = 3000;
	std::vector<VString> made(kCount);
	std::vector<std::u16string> expected(kCount);
	std::vector<unsigned char> records(size_t(kCount) * VInlineString::kSize);
	std::thread maker([&] {
		for (int i = 0; i < kCount; ++i) {
			expected[size_t(i)] = Letters(VIndex(i % 90 + 1), char16_t(u'a' + i % 7));
			made[size_t(i)] = VString(expected[size_t(i)]);
			VInlineString::InitFromString(&records[size_t(i) * VInlineString::kSize], made[size_t(i)]);
		}
	});
	maker.join();
	std::vector<VString> remade(kCount);
	std::thread taker([&] {
		for (int i = 0; i < kCount; ++i) {
			void* record = &records[size_t(i) * VInlineString::kSize];
			EXPECT_EQ(VInlineString::View(record), expected[size_t(i)]);
			VInlineString::Release(record);
			made[size_t(i)].Clear(); // the last reference: freed here
			VString text(expected[size_t(kCount - 1 - i)]);
			text.AppendUniChar(u'!');
			remade[size_t(i)] = text;
		}
	});
	taker.join();
	for (int i = 0; i < kCount; ++i) {
		const VString& text = remade[size_t(i)];
		EXPECT_EQ(text.View(), expected[size_t(kCount - 1 - i)] + u"!");
		EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 1);
		EXPECT_GE(VString::GetBufferCapacity(text.GetCPointer()), text.GetLength());
	}
	// Freed here, on a third thread, into this thread's own cache.
	remade.clear();
	VString again("after");
	EXPECT_EQ(again, "after");
}

TEST(VStringBufferCache, FaultsFailAllocationsThatAKeptBufferCouldServe)
{
	FaultsOff off;
	{
		VString warm = Filled(12, u'a'); // leaves a block of its class behind
	}
	VStringFailNthAllocation(2);
	VString first;
	EXPECT_NE(first.GetCPointerForWrite(12), nullptr);
	{
		VString second;
		EXPECT_EQ(second.GetCPointerForWrite(12), nullptr) << "the second allocation fails";
		EXPECT_TRUE(VStringAllocationFaultFired());
		const std::u16string text = Letters(10, u'a');
		EXPECT_NO_THROW(second = VString(text)) << "only the second";
	}
	VStringFailNthAllocation(0);

	{
		VString warm = Filled(12, u'a');
	}
	VString::SimulateAllocationFailureFrom(10);
	VString small;
	EXPECT_NE(small.GetCPointerForWrite(9), nullptr);
	VString large;
	EXPECT_EQ(large.GetCPointerForWrite(12), nullptr);
	const std::u16string text = Letters(11, u'a');
	EXPECT_THROW(VString{ text }, std::bad_alloc);
	VString::SimulateAllocationFailureFrom(0);
	const UniChar* chars = large.GetCPointerForWrite(12);
	ASSERT_NE(chars, nullptr);
	ExpectRoomFor(chars, 12);
}

// A buffer refitted to another room serves as a new one of that room: only where its block is
// the one a new buffer of that room would take, the characters written to the room's end and
// the text then read back whole.
TEST(VStringBufferCache, ARefittedBufferServesTheRoomItsBlockHolds)
{
	struct Case {
		VIndex fMade;
		VIndex fAsked;
		bool fTaken; // with the small blocks by class (the cache built in)
	};
	const Case cases[] = {
		{ 0, 0, true }, { 0, 7, true }, { 1, 7, true }, { 7, 1, true }, { 7, 8, false }, { 8, 15, true }, { 15, 16, false }, { 16, 23, true }, { 63, 56, true },
		{ 63, 64, false }, { 120, 127, true }, { 127, 128, false }, { 128, 128, true }, { 128, 129, false }, { 300, 300, true }, { 300, 299, false }, { 5, -1, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.fMade << " -> " << c.fAsked);
		UniChar* buffer = VInlineString::NewBuffer(c.fMade);
		ASSERT_NE(buffer, nullptr);
		const bool taken = VInlineString::RefitBuffer(buffer, c.fAsked);
		// Without the cache (sanitizers) only the same room is taken.
		EXPECT_EQ(taken, kBuffersKept ? c.fTaken : c.fMade == c.fAsked);
		EXPECT_EQ(VString::GetBufferCapacity(buffer), taken ? c.fAsked : c.fMade);
		if (taken) {
			const std::u16string letters = Letters(c.fAsked, u'a');
			std::copy(letters.begin(), letters.end(), buffer);
			buffer[c.fAsked] = 0;
			alignas(8) uBYTE record[VInlineString::kSize];
			VInlineString::InitWithBuffer(record, buffer, c.fAsked);
			EXPECT_EQ(VInlineString::View(record), letters);
			// Appending goes past the room: a new buffer.
			EXPECT_FALSE(VInlineString::AppendInPlace(record, u"z"));
			VInlineString::Release(record);
		} else {
			VString::ReleaseBuffer(buffer);
		}
	}
}
