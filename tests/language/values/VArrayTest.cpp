/*
 * Exercises VArray through its two-byte and rectangle variants: sorted insertion, clipping of bad
 * indexes, growth of the block, failed allocations, sorting and the passing of handles. MakeWords
 * builds an array from a list and Contents reads one back as a vector, so most checks compare
 * whole contents instead of single elements. The allocation budget is shared by the process, so
 * the test that lowers it has to restore it.
 */
#include "values/VArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<int16_t> Contents(const VArray& inArray)
{
	std::vector<int16_t> out(size_t(inArray.GetCount()));
	for (int32_t i = 0; i < inArray.GetCount(); ++i)
		inArray.GetElement(i, &out[size_t(i)]);
	return out;
}

// Values go in with Append, which does not look for a sorted place. With kSorted the caller must
// therefore list them in ascending order, or Find and Add would search an unordered array.
VWordArray MakeWords(std::initializer_list<int16_t> inValues, uint16_t inFlags = 0, int16_t inGrowBy = 4)
{
	VWordArray array(inGrowBy, inFlags);
	for (int16_t v : inValues)
		array.Append(&v);
	return array;
}

TEST(VArray, SortedAddKeepsOrder)
{
	VWordArray array = MakeWords({ 1, 3, 3, 5 }, VArray::kSorted);
	int16_t three = 3;
	int32_t index = array.Add(&three);
	// The new 3 may land before, between or after the two equal ones at indexes 1 and 2, so 1, 2
	// and 3 are equally right.
	EXPECT_GE(index, 1);
	EXPECT_LE(index, 3);
	EXPECT_EQ(Contents(array), (std::vector<int16_t>{ 1, 3, 3, 3, 5 }));
	int16_t four = 4, nine = 9;
	EXPECT_EQ(array.Find(&four), -1);
	EXPECT_EQ(array.Find(&nine), -1);
	int16_t five = 5;
	EXPECT_EQ(array.Find(&five), 4);
	// The array now holds 1, 3, 3, 3, 5, so 4 belongs at index 4 and pushes 5 to index 5.
	EXPECT_EQ(array.Add(&four), 4);
}

TEST(VArray, DeleteInsertBounds)
{
	VWordArray array = MakeWords({ 0, 1, 2, 3, 4 });
	array.DeleteRange(5, 1);
	EXPECT_EQ(array.GetCount(), 5);
	// The count is clipped to what follows the index: of ten elements asked for, just 2, 3 and 4
	// exist and go.
	array.DeleteRange(2, 10);
	EXPECT_EQ(Contents(array), (std::vector<int16_t>{ 0, 1 }));
	array.Delete(-1);
	array.Delete(2);
	EXPECT_EQ(array.GetCount(), 2);
	int16_t seven = 7, eight = 8;
	// Insert clamps its index where Delete ignores a bad one: -4 becomes the front, and a position
	// three past the end becomes an append.
	ASSERT_TRUE(array.Insert(&seven, -4));
	ASSERT_TRUE(array.Insert(&eight, array.GetCount() + 3));
	EXPECT_EQ(Contents(array), (std::vector<int16_t>{ 7, 0, 1, 8 }));
	array.DeleteLast();
	EXPECT_EQ(array.GetCount(), 3);
	int16_t out = 99;
	EXPECT_FALSE(array.GetElement(3, &out)) << "indexes outside the array are refused";
	EXPECT_FALSE(array.GetElement(-1, &out));
	EXPECT_EQ(out, 99);
}

TEST(VArray, AppendEmptyAndReserve)
{
	VWordArray array(10);
	int16_t v = 5;
	array.Append(&v);
	EXPECT_EQ(array.GetCapacity(), 10);
	for (int i = 0; i < 9; ++i)
		array.Append(&v);
	EXPECT_EQ(array.GetCapacity(), 10);
	EXPECT_EQ(array.AppendEmpty(3, true), 10);
	EXPECT_EQ(array.GetCount(), 13);
	EXPECT_EQ(array.GetCapacity(), 13) << "reserving grows to exactly what is needed";
	int16_t element = -1;
	array.GetElement(12, &element);
	EXPECT_EQ(element, 0);
	array.Reserve(5, true);
	// Here the growth step is added on top: 13 in use, 5 reserved and a step of 10 give 28.
	EXPECT_EQ(array.GetCapacity(), 13 + 5 + 10);
	EXPECT_GE(array.GetHandleSize(), array.GetCapacity() * 2);
}

TEST(VArray, MemoryFailureKeepsContents)
{
	// The destructor restores the budget on each way out of the test, so a zero budget cannot
	// spill into later tests.
	struct BudgetGuard {
		~BudgetGuard() { EmuSetAllocationBudget(-1); }
	} guard;
	VWordArray array = MakeWords({ 1, 2, 3, 4 });
	EmuSetAllocationBudget(0);
	int16_t v = 9;
	EXPECT_EQ(array.Append(&v), -1);
	EXPECT_FALSE(array.Insert(&v, 0));
	EXPECT_EQ(array.AppendEmpty(100, true), -1);
	VWordArray copy;
	EXPECT_FALSE(copy.CopyFrom(array));
	EmuSetAllocationBudget(-1);
	EXPECT_EQ(Contents(array), (std::vector<int16_t>{ 1, 2, 3, 4 }));
}

TEST(VArray, SortsBothWays)
{
	// The fixed seed gives the same numbers on each run. Values lie between -20 and 19, so 500
	// elements must contain many duplicates.
	std::mt19937 random(3);
	for (int n : { 0, 1, 2, 17, 500 }) {
		VWordArray array(8);
		std::vector<int16_t> expected;
		for (int i = 0; i < n; ++i) {
			int16_t v = int16_t(int(random() % 40) - 20);
			array.Append(&v);
			expected.push_back(v);
		}
		array.Sort(true);
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(Contents(array), expected) << n;
		array.Sort(false);
		std::reverse(expected.begin(), expected.end());
		EXPECT_EQ(Contents(array), expected) << n;
	}
	VWordArray same = MakeWords({ 4, 4, 4, 4 });
	same.Sort(true);
	EXPECT_EQ(Contents(same), (std::vector<int16_t>{ 4, 4, 4, 4 }));
}

TEST(VArray, HandlesAndCopies)
{
	VWordArray array = MakeWords({ 10, 20, 30 }, 0, 8);
	VArray copy(array);
	EXPECT_EQ(Contents(copy), Contents(array));
	MemHandle duplicate = array.DuplicateHandle();
	EXPECT_EQ(GetMemHandleSize(duplicate), 6);
	MemHandle detached = array.DetachHandle();
	EXPECT_EQ(GetMemHandleSize(detached), 6) << "trimmed to the elements in use";
	EXPECT_EQ(array.GetCount(), 0);
	// The array takes over the duplicate, which is why the test disposes of the detached handle
	// and not of this one.
	array.AdoptHandle(duplicate);
	EXPECT_EQ(Contents(array), (std::vector<int16_t>{ 10, 20, 30 }));
	DisposeMemHandle(detached);
	VRectArray rects(4);
	int16_t rect[4] = { 1, 2, 3, 4 };
	rects.Append(rect);
	int16_t back[4];
	ASSERT_TRUE(rects.GetElement(0, back));
	EXPECT_EQ(back[3], 4);
	for (int i = 0; i < 3; ++i)
		rects.Append(rect);
	// Locks nest; a locked block cannot move, so the array cannot grow until the last unlock.
	rects.Lock();
	rects.Lock();
	rects.Unlock();
	EXPECT_EQ(rects.Append(rect), -1);
	rects.Unlock();
	EXPECT_EQ(rects.Append(rect), 4);
}

} // namespace
