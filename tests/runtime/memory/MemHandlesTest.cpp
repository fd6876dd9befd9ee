#include "runtime/memory/MemHandleRooms.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

// Restores the unlimited allocation budget even when a test fails half-way.
struct BudgetGuard {
	~BudgetGuard() { EmuSetAllocationBudget(-1); }
};

TEST(MemHandles, NegativeSizeNeverReachesTheAllocator)
{
	BudgetGuard guard;
	EmuSetAllocationBudget(0); // any allocator call would fail and be counted
	LastMemError = 0;
	EXPECT_EQ(NewMemHandle(-1), nullptr);
	EmuSetAllocationBudget(1);
	MemHandle h = NewMemHandle(4);
	ASSERT_NE(h, nullptr) << "the refused call must not have used the budget";
	DisposeMemHandle(h);
}

TEST(MemHandles, AllocationFailureGivesNullAndError)
{
	BudgetGuard guard;
	EmuSetAllocationBudget(0);
	EXPECT_EQ(NewMemHandle(10), nullptr);
	EXPECT_EQ(LastMemError, memFullErr);
	MemHandle copy = reinterpret_cast<MemHandle>(1);
	EmuSetAllocationBudget(-1);
	MemHandle src = NewMemHandleFilled(3, 0x41);
	EmuSetAllocationBudget(0);
	EXPECT_FALSE(CopyMemHandle(src, &copy));
	EXPECT_EQ(copy, nullptr);
	EXPECT_NE(DuplicateMemHandle(src, &copy), 0);
	EXPECT_EQ(copy, nullptr);
	EmuSetAllocationBudget(-1);
	DisposeMemHandle(src);
}

TEST(MemHandles, EachThreadReadsTheErrorOfItsOwnCall)
{
	BudgetGuard guard;
	// The other thread fails; this one then succeeds; each reads its own result after it.
	EmuSetAllocationBudget(0);
	std::promise<void> failed, succeeded;
	std::future<int16_t> otherRead = std::async(std::launch::async, [&] {
		MemHandle none = NewMemHandle(10);
		failed.set_value();
		succeeded.get_future().wait();
		return none ? int16_t(0) : LastMemError;
	});
	failed.get_future().wait();
	EmuSetAllocationBudget(-1);
	MemHandle h = NewMemHandle(10);
	ASSERT_NE(h, nullptr);
	succeeded.set_value();
	EXPECT_EQ(otherRead.get(), memFullErr);
	EXPECT_EQ(LastMemError, 0);

	// And the other way: a success elsewhere leaves this thread's failure as it was.
	EmuSetAllocationBudget(0);
	EXPECT_EQ(NewMemHandle(10), nullptr);
	EmuSetAllocationBudget(-1);
	std::thread([] {
		MemHandle other = NewMemHandle(4);
		EXPECT_EQ(LastMemError, 0);
		DisposeMemHandle(other);
	}).join();
	EXPECT_EQ(LastMemError, memFullErr);
	DisposeMemHandle(h);
}

TEST(MemHandles, DisposeNullSucceedsAndClearsError)
{
	LastMemError = memFullErr;
	EXPECT_EQ(DisposeMemHandle(nullptr), 0);
	EXPECT_EQ(LastMemError, 0);
	MemHandle h = NewMemHandle(8);
	EXPECT_EQ(DisposeMemHandleAndClear(&h), 0);
	EXPECT_EQ(h, nullptr);
}

TEST(MemHandles, ResizeIfChangedResetsEarlierError)
{
	MemHandle h = NewMemHandle(16);
	LastMemError = memFullErr;
	EXPECT_EQ(SetMemHandleSizeIfChanged(h, 16), 0);
	EXPECT_EQ(LastMemError, 0);
	LastMemError = memFullErr;
	EXPECT_EQ(SetMemHandleSizeFilled(h, 16, 0), 0);
	EXPECT_EQ(LastMemError, 0);
	DisposeMemHandle(h);
}

TEST(MemHandles, ResizeFilledFillsExactlyTheAddedBytes)
{
	MemHandle h = NewMemHandleFilled(4, 0x11);
	ASSERT_EQ(SetMemHandleSizeFilled(h, 8, 0x1FF), 0);
	const unsigned char expected[8] = { 0x11, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0xFF, 0xFF };
	EXPECT_EQ(std::memcmp(*h, expected, 8), 0);
	ASSERT_EQ(SetMemHandleSizeFilled(h, 2, 0x22), 0);
	EXPECT_EQ(GetMemHandleSize(h), 2);
	EXPECT_EQ(std::memcmp(*h, expected, 2), 0);
	DisposeMemHandle(h);
}

// A block keeps its bytes through growing past its first size, shrinking and growing back,
// whichever allocation holds them; an empty block still has an address of its own.
TEST(MemHandles, BytesSurviveEveryResize)
{
	MemHandle h = NewMemHandleFilled(24, 0x5A);
	ASSERT_NE(h, nullptr);
	for (int32_t size : { 12, 20, 4096, 3, 24, 100000, 0, 8 }) {
		const int32_t before = GetMemHandleSize(h);
		ASSERT_EQ(SetMemHandleSizeFilled(h, size, 0x5A), 0) << size;
		ASSERT_EQ(GetMemHandleSize(h), size);
		for (int32_t i = 0; i < size; ++i)
			ASSERT_EQ((*h)[i], 0x5A) << size << " at " << i << " from " << before;
	}
	MemHandle empty = NewMemHandle(0);
	MemHandle other = NewMemHandle(0);
	ASSERT_TRUE(empty && other);
	EXPECT_NE(*empty, *other);
	ASSERT_EQ(SetMemHandleSizeFilled(empty, 40, 0x21), 0);
	EXPECT_EQ((*empty)[39], 0x21);
	DisposeMemHandle(empty);
	DisposeMemHandle(other);
	DisposeMemHandle(h);
}

// A handle placed in memory of the caller's: zero-filled there, its bytes kept when it grows
// out of it, and disposing frees what moved out but never the room (the sanitizers see a bad
// free otherwise).
TEST(MemHandles, HandleInARoomOfTheCallers)
{
	BudgetGuard guard;
	const int32_t roomSize = MemHandleRoomSize(40);
	ASSERT_GT(roomSize, 40);
	std::vector<std::max_align_t> room(size_t(roomSize) / sizeof(std::max_align_t) + 1);
	std::memset(room.data(), 0x7E, room.size() * sizeof(std::max_align_t));
	const char* begin = reinterpret_cast<const char*>(room.data());
	MemHandle h = NewMemHandleInRoom(room.data(), 40);
	ASSERT_NE(h, nullptr);
	EXPECT_EQ(LastMemError, 0);
	EXPECT_EQ(GetMemHandleSize(h), 40);
	EXPECT_GE(*h, begin);
	EXPECT_LE(*h + 40, begin + roomSize);
	for (int32_t i = 0; i < 40; ++i)
		ASSERT_EQ((*h)[i], 0) << i;
	(*h)[39] = 0x42;
	ASSERT_EQ(SetMemHandleSize(h, 20), 0);
	ASSERT_EQ(SetMemHandleSizeFilled(h, 5000, 0x11), 0);
	EXPECT_TRUE(*h < begin || *h >= begin + roomSize) << "grown past its room, the block moves out";
	EXPECT_EQ((*h)[4999], 0x11);
	DisposeMemHandle(h);
	EXPECT_EQ(LastMemError, 0);
	EXPECT_EQ(GetMemHandleSize(h), 0) << "the room now holds no live handle";
	MemHandle small = NewMemHandleInRoom(room.data(), 8);
	ASSERT_NE(small, nullptr);
	DisposeMemHandle(small);
	// Placing a handle counts against the budget as an allocation does.
	EmuSetAllocationBudget(0);
	EXPECT_EQ(NewMemHandleInRoom(room.data(), 8), nullptr);
	EXPECT_EQ(LastMemError, -108);
	EXPECT_EQ(MemHandleRoomSize(-1), 0);
}

// Live handles count each thread's apart: handles made on threads gone and disposed on another,
// or made here and disposed on threads that then end, leave the total as it was, and count
// while they live.
TEST(MemHandles, LiveHandlesCountAcrossThreads)
{
	const int64_t before = EmuLiveHandleCount();
	std::vector<MemHandle> made(40, nullptr);
	std::vector<std::thread> makers;
	for (size_t part = 0; part < 4; ++part)
		makers.emplace_back([&made, part] {
			for (size_t i = part * 10; i < part * 10 + 10; ++i)
				made[i] = NewMemHandle(16);
		});
	for (std::thread& maker : makers)
		maker.join();
	EXPECT_EQ(EmuLiveHandleCount(), before + 40);
	for (size_t i = 0; i < 20; ++i)
		DisposeMemHandle(made[i]);
	EXPECT_EQ(EmuLiveHandleCount(), before + 20);
	std::vector<MemHandle> local;
	for (int i = 0; i < 5; ++i)
		local.push_back(NewMemHandle(8));
	std::thread disposer([&] {
		for (size_t i = 20; i < 40; ++i)
			DisposeMemHandle(made[i]);
		for (MemHandle h : local)
			DisposeMemHandle(h);
	});
	disposer.join();
	EXPECT_EQ(EmuLiveHandleCount(), before);
}

// The uncleared placement keeps the room's bytes as they were (its caller writes them), fails
// as the cleared one does, and counts as a live handle until disposed.
TEST(MemHandles, HandleInARoomLeftUncleared)
{
	BudgetGuard guard;
	const int32_t roomSize = MemHandleRoomSize(24);
	std::vector<std::max_align_t> room(size_t(roomSize) / sizeof(std::max_align_t) + 1);
	std::memset(room.data(), 0x5A, room.size() * sizeof(std::max_align_t));
	const int64_t live = EmuLiveHandleCount();
	MemHandle h = NewMemHandleInRoomUncleared(room.data(), 24);
	ASSERT_NE(h, nullptr);
	EXPECT_EQ(LastMemError, 0);
	EXPECT_EQ(GetMemHandleSize(h), 24);
	EXPECT_EQ(EmuLiveHandleCount(), live + 1);
	for (int32_t i = 0; i < 24; ++i)
		ASSERT_EQ((*h)[i], 0x5A) << i;
	DisposeMemHandle(h);
	EXPECT_EQ(EmuLiveHandleCount(), live);
	EXPECT_EQ(NewMemHandleInRoomUncleared(room.data(), -1), nullptr);
	EXPECT_EQ(LastMemError, -108);
	EmuSetAllocationBudget(0);
	EXPECT_EQ(NewMemHandleInRoomUncleared(room.data(), 8), nullptr);
	EXPECT_EQ(LastMemError, -108);
	EXPECT_EQ(EmuLiveHandleCount(), live);
}

// Handles disposed at once: those in rooms (one grown out of its room), heap handles and nulls
// among them; the live count falls by the handles disposed, their sizes read 0 in line and in
// the call, and a handle already dead in the list is refused with the others still disposed.
TEST(MemHandles, ManyHandlesDisposedAtOnce)
{
	// Both roads: a list of handles, and handles given one at a time with one count change.
	struct Road {
		const char* fName;
		int16_t (*fDispose)(MemHandle const*, size_t);
	};
	const Road kRoads[] = {
		{ "list", [](MemHandle const* inHandles, size_t inCount) { return DisposeMemHandles(inHandles, inCount); } },
		{ "one at a time", [](MemHandle const* inHandles, size_t inCount) {
			 VMemHandleDisposals disposals;
			 for (size_t i = 0; i < inCount; ++i)
				 disposals.Dispose(inHandles[i]);
			 disposals.Finish();
			 return LastMemError;
		 } },
	};
	for (const Road& road : kRoads) {
		SCOPED_TRACE(road.fName);
		BudgetGuard guard;
		const int32_t roomSize = MemHandleRoomSize(16);
		constexpr size_t kRooms = 5;
		const size_t stride = size_t(roomSize) / sizeof(std::max_align_t) + 1;
		std::vector<std::max_align_t> rooms(stride * kRooms);
		const int64_t live = EmuLiveHandleCount();
		std::vector<MemHandle> handles;
		for (size_t i = 0; i < kRooms; ++i) {
			handles.push_back(NewMemHandleInRoom(rooms.data() + i * stride, 16));
			ASSERT_NE(handles.back(), nullptr);
			EXPECT_EQ(GetMemHandleSizeInLine(handles.back()), 16);
		}
		ASSERT_EQ(SetMemHandleSizeFilled(handles[2], 100000, 7), 0);
		EXPECT_EQ(GetMemHandleSizeInLine(handles[2]), 100000);
		EXPECT_EQ((*handles[2])[99999], 7);
		handles.insert(handles.begin() + 1, nullptr);
		handles.push_back(NewMemHandleFilled(40, 1));
		handles.push_back(nullptr);
		ASSERT_NE(handles[handles.size() - 2], nullptr);
		EXPECT_EQ(EmuLiveHandleCount(), live + int64_t(kRooms) + 1);
		EXPECT_EQ(road.fDispose(handles.data(), handles.size()), 0);
		EXPECT_EQ(LastMemError, 0);
		EXPECT_EQ(EmuLiveHandleCount(), live);
		for (size_t i = 0; i < kRooms; ++i) {
			MemHandle dead = reinterpret_cast<MemHandle>(rooms.data() + i * stride);
			EXPECT_EQ(GetMemHandleSizeInLine(dead), 0) << i;
			EXPECT_EQ(GetMemHandleSize(dead), 0) << i;
		}
		EXPECT_EQ(road.fDispose(nullptr, 0), 0);

		// A dead handle among live ones: the error, and the others still go.
		MemHandle again[4] = { NewMemHandleInRoom(rooms.data(), 8), reinterpret_cast<MemHandle>(rooms.data() + stride), NewMemHandle(8), nullptr };
		ASSERT_TRUE(again[0] && again[2]);
		EXPECT_EQ(EmuLiveHandleCount(), live + 2);
		EXPECT_EQ(road.fDispose(again, 4), memWZErr);
		EXPECT_EQ(LastMemError, memWZErr);
		EXPECT_EQ(EmuLiveHandleCount(), live);
		EXPECT_EQ(GetMemHandleSize(again[0]), 0);
	}
}

// A large handle filled and emptied a little at a time (it keeps room ahead while it grows and
// its allocation while it shrinks to a quarter of it): its size is always the one asked for,
// its bytes survive every step, each growth still counts against the budget, and it shrinks
// to a small size and grows again with its bytes.
TEST(MemHandles, LargeHandleGrownAndShrunkStepByStep)
{
	BudgetGuard guard;
	MemHandle h = NewMemHandle(0);
	ASSERT_NE(h, nullptr);
	constexpr int32_t kStep = 4096;
	constexpr int32_t kLargest = 3 << 20;
	for (int32_t size = kStep; size <= kLargest; size += kStep) {
		ASSERT_EQ(SetMemHandleSize(h, size), 0) << size;
		ASSERT_EQ(GetMemHandleSize(h), size);
		std::memset(*h + size - kStep, char(size / kStep), kStep);
	}
	auto expectBytes = [&](int32_t inSize) {
		for (int32_t at = 0; at < inSize; at += 509)
			ASSERT_EQ((*h)[at], char(at / kStep + 1)) << at << " of " << inSize;
	};
	expectBytes(kLargest);
	// Large (its pages mapped outside the sanitizers' builds): copied and disposed of as any,
	// alone or with others.
	MemHandle copy = h;
	ASSERT_EQ(HandToHand(&copy), noErr);
	ASSERT_EQ(GetMemHandleSize(copy), kLargest);
	EXPECT_EQ(std::memcmp(*copy, *h, size_t(kLargest)), 0);
	MemHandle other = NewMemHandle(0);
	ASSERT_EQ(SetMemHandleSize(other, 2 << 20), 0);
	std::memset(*other, 0x3C, size_t(2 << 20));
	ASSERT_EQ(SetMemHandleSize(other, 5 << 20), 0);
	EXPECT_EQ((*other)[(2 << 20) - 1], 0x3C);
	const MemHandle both[] = { copy, other };
	DisposeMemHandles(both, 2);
	// Within the room it took ahead, a growth still asks the budget.
	EmuSetAllocationBudget(0);
	EXPECT_EQ(SetMemHandleSize(h, kLargest + 4), memFullErr);
	EXPECT_EQ(GetMemHandleSize(h), kLargest);
	EmuSetAllocationBudget(-1);
	for (int32_t size = kLargest - 4; size >= kLargest / 8; size -= 4 * 1021) {
		ASSERT_EQ(SetMemHandleSize(h, size), 0) << size;
		ASSERT_EQ(GetMemHandleSize(h), size);
	}
	expectBytes(kLargest / 8);
	ASSERT_EQ(SetMemHandleSize(h, 100), 0);
	ASSERT_EQ(SetMemHandleSizeFilled(h, 2 * kStep, 0x7F), 0);
	EXPECT_EQ(GetMemHandleSize(h), 2 * kStep);
	expectBytes(100);
	for (int32_t at = 100; at < 2 * kStep; ++at)
		ASSERT_EQ((*h)[at], 0x7F) << at;
	DisposeMemHandle(h);
}

TEST(MemHandles, FailedResizeKeepsTheBlock)
{
	BudgetGuard guard;
	MemHandle h = NewMemHandleFilled(4, 0x33);
	EmuSetAllocationBudget(0);
	EXPECT_NE(SetMemHandleSizeFilled(h, 64, 0), 0);
	EmuSetAllocationBudget(-1);
	EXPECT_EQ(GetMemHandleSize(h), 4);
	EXPECT_EQ((*h)[3], 0x33);
	DisposeMemHandle(h);
}

TEST(MemHandles, LockedBlockDoesNotMove)
{
	MemHandle h = NewMemHandle(16);
	LockMemHandle(h);
	char* address = *h;
	EXPECT_NE(SetMemHandleSize(h, 1 << 20), 0);
	EXPECT_EQ(SetMemHandleSize(h, 8), 0);
	EXPECT_EQ(*h, address);
	UnlockMemHandle(h);
	EXPECT_EQ(SetMemHandleSize(h, 1 << 20), 0);
	DisposeMemHandle(h);
}

TEST(MemHandles, DuplicateAndCopy)
{
	MemHandle copy = reinterpret_cast<MemHandle>(1);
	EXPECT_EQ(DuplicateMemHandle(nullptr, &copy), 0);
	EXPECT_EQ(copy, nullptr);
	copy = reinterpret_cast<MemHandle>(1);
	EXPECT_TRUE(CopyMemHandle(nullptr, &copy));
	EXPECT_EQ(copy, nullptr);

	MemHandle empty = NewMemHandle(0);
	ASSERT_TRUE(CopyMemHandle(empty, &copy));
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, empty);
	EXPECT_EQ(GetMemHandleSize(copy), 0);
	DisposeMemHandle(copy);

	MemHandle src = NewMemHandle(5);
	std::memcpy(*src, "hello", 5);
	ASSERT_EQ(DuplicateMemHandle(src, &copy), 0);
	EXPECT_NE(copy, src);
	EXPECT_EQ(std::memcmp(*copy, "hello", 5), 0);
	DisposeMemHandle(copy);
	DisposeMemHandle(src);
	DisposeMemHandle(empty);
}

TEST(EntryControlRecords, DefaultsAndDisposeIfDefault)
{
	MemHandle h = NewEntryControlHandle();
	ASSERT_NE(h, nullptr);
	EXPECT_TRUE(IsDefaultEntryControlRecord(h));
	EXPECT_EQ((*h)[34], 1);
	int32_t setting;
	std::memcpy(&setting, *h + 38, 4);
	EXPECT_EQ(setting, 1);
	DisposeEntryControlHandleIfDefault(&h);
	EXPECT_EQ(h, nullptr);

	h = NewEntryControlHandle();
	int16_t reference = 3;
	std::memcpy(*h, &reference, 2);
	DisposeEntryControlHandleIfDefault(&h);
	ASSERT_NE(h, nullptr) << "a record with a reference set is kept";
	EXPECT_EQ(DisposeEntryControlHandle(&h), 0);
	EXPECT_EQ(h, nullptr);
	MemHandle none = nullptr;
	EXPECT_EQ(DisposeEntryControlHandle(&none), 0);
}

TEST(EntryControlRecords, DuplicateCopiesListsInsteadOfSharingThem)
{
	MemHandle h = NewEntryControlHandle();
	auto* choices = new VTree;
	choices->InsertNewItem("red", 1);
	choices->InsertNewItem("blue", 2);
	SetEntryControlList(h, kEntryControlChoiceListOffset, choices);
	MemHandle copy = DuplicateEntryControlHandle(h);
	ASSERT_NE(copy, nullptr);
	auto* copied = static_cast<VTree*>(GetEntryControlList(copy, kEntryControlChoiceListOffset));
	ASSERT_NE(copied, nullptr);
	EXPECT_NE(copied, choices);
	EXPECT_EQ(copied->GetCount(), 2);
	EXPECT_EQ(copied->GetItem(2)->GetTextRef(), ulmo::VString("blue"));
	EXPECT_EQ(GetEntryControlList(copy, kEntryControlRequiredListOffset), nullptr);
	// Each record frees its own list; the sanitizer build reports a double free or a leak.
	DisposeEntryControlHandle(&h);
	DisposeEntryControlHandle(&copy);
	EXPECT_EQ(DuplicateEntryControlHandle(nullptr), nullptr);
}

} // namespace
