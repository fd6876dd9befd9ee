/*
 * Keeps records packed end to end in one memory handle, with a count of those in use and a
 * capacity for those that fit. Growth goes through ResizeFor, and elements are written after it,
 * since resizing may move the block and make earlier addresses stale. In a sorted array Add asks
 * FindSorted for a place and Insert shifts the tail; Append and Insert called directly do not
 * check the order. Lock calls nest, and the calls that empty, detach or replace the handle set the
 * nesting back to zero.
 */
#include "values/VArray.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Both sizes are raised to at least 1: a growth step of 0 would let Append resize without gaining
// room, and an element size of 0 would make AdoptHandle divide by zero.
VArray::VArray(int16_t inElementSize, int16_t inGrowBy, uint16_t inFlags)
	: fHandle(NewMemHandle(0))
	, fGrowBy(std::max<int16_t>(inGrowBy, 1))
	, fElementSize(std::max<int16_t>(inElementSize, 1))
	, fFlags(inFlags)
{
}

VArray::VArray(const VArray& inOther)
	: fHandle(NewMemHandle(0))
	, fGrowBy(inOther.fGrowBy)
	, fElementSize(inOther.fElementSize)
	, fFlags(inOther.fFlags)
{
	// Within a constructor this runs VArray's own CopyFrom, even when a subclass object is being
	// built.
	CopyFrom(inOther);
}

VArray::~VArray()
{
	if (fHandle)
		DisposeMemHandle(fHandle);
	fCount = 0;
}

bool VArray::ResizeFor(int32_t inCapacity)
{
	// The product is taken in 64 bits because handle sizes are 32-bit: 400,000,000 elements of 8
	// bytes need 3,200,000,000 bytes, past 2,147,483,647, and are refused.
	int64_t bytes = int64_t(inCapacity) * fElementSize;
	if (bytes > std::numeric_limits<int32_t>::max())
		return false;
	if (!fHandle && !(fHandle = NewMemHandle(0)))
		return false;
	if (SetMemHandleSize(fHandle, int32_t(bytes)) != 0)
		return false;
	// Set after the handle has really been resized, so a failure leaves the old capacity in force.
	fCapacity = inCapacity;
	return true;
}

bool VArray::CopyFrom(const VArray& inOther)
{
	if (&inOther == this)
		return true;
	Clear();
	int32_t n = inOther.fCount;
	if (n > 0) {
		if (AppendEmpty(n, false) < 0)
			return false;
		Lock();
		inOther.Lock();
		std::memcpy(ElementAt(0), inOther.ElementAt(0), size_t(n) * size_t(std::min(fElementSize, inOther.fElementSize)));
		inOther.Unlock();
		Unlock();
	}
	return true;
}

int32_t VArray::Add(const void* inElement)
{
	if (!IsSorted())
		return Append(inElement);
	int32_t position = 0;
	FindSorted(inElement, &position);
	return Insert(inElement, position) ? position : -1;
}

int32_t VArray::AppendEmpty(int32_t inCount, bool inClear)
{
	if (inCount < 0)
		return -1;
	// Reserve reports nothing, so the capacity is tested again below to learn whether the room was
	// obtained.
	Reserve(inCount, false);
	if (int64_t(fCapacity) < int64_t(fCount) + inCount)
		return -1;
	int32_t first = fCount;
	if (inClear && inCount > 0)
		std::memset(ElementAt(first), 0, size_t(inCount) * size_t(fElementSize));
	fCount += inCount;
	return first;
}

bool VArray::Insert(const void* inElement, int32_t inIndex)
{
	if (inIndex >= fCount)
		return Append(inElement) >= 0;
	int32_t index = std::max(inIndex, 0);
	if (!MakeRoomForOne())
		return false;
	// The tail moves up one place before the new element is written; the ranges overlap, hence
	// memmove.
	std::memmove(ElementAt(index + 1), ElementAt(index), size_t(fCount - index) * size_t(fElementSize));
	std::memcpy(ElementAt(index), inElement, size_t(fElementSize));
	++fCount;
	return true;
}

bool VArray::GetElement(int32_t inIndex, void* outElement) const
{
	if (inIndex < 0 || inIndex >= fCount)
		return false;
	std::memcpy(outElement, ElementAt(inIndex), size_t(fElementSize));
	return true;
}

void VArray::Delete(int32_t inIndex)
{
	DeleteRange(inIndex, 1);
}

void VArray::DeleteRange(int32_t inIndex, int32_t inCount)
{
	if (inIndex < 0 || inIndex >= fCount || inCount <= 0)
		return;
	// A range running past the end is cut: deleting 5 from index 8 of 10 elements removes 2. The
	// capacity stays, so the room is reused by later additions.
	int32_t count = std::min(inCount, fCount - inIndex);
	std::memmove(ElementAt(inIndex), ElementAt(inIndex + count), size_t(fCount - inIndex - count) * size_t(fElementSize));
	fCount -= count;
}

void VArray::DeleteLast()
{
	if (fCount > 0)
		Delete(fCount - 1);
}

void VArray::Clear()
{
	// One unlock is enough whatever the nesting depth, because Lock locks the handle on the first
	// call and merely counts the later ones.
	if (fLockCount > 0 && fHandle)
		UnlockMemHandle(fHandle);
	if (fHandle)
		(void)SetMemHandleSize(fHandle, 0); // shrinking never fails
	fCount = fCapacity = 0;
	fLockCount = 0;
}

int32_t VArray::Find(const void* inElement) const
{
	if (IsSorted()) {
		int32_t position;
		return FindSorted(inElement, &position) ? position : -1;
	}
	Lock();
	int32_t found = -1;
	for (int32_t i = 0; i < fCount; ++i)
		if (CompareElements(ElementAt(i), inElement) == 0) {
			found = i;
			break;
		}
	Unlock();
	return found;
}

void VArray::Reserve(int32_t inCount, bool inWithGrowBy)
{
	if (inCount < 0 || int64_t(fCapacity) >= int64_t(fCount) + inCount)
		return;
	// The sum is made in 64 bits; a total beyond the 32-bit range leaves the array as it was.
	int64_t wanted = int64_t(fCount) + inCount + (inWithGrowBy ? fGrowBy : 0);
	if (wanted <= std::numeric_limits<int32_t>::max())
		ResizeFor(int32_t(wanted));
}

void VArray::Lock() const
{
	if (fHandle && fLockCount++ == 0)
		LockMemHandle(fHandle);
}

void VArray::Unlock() const
{
	if (fHandle && fLockCount >= 1 && --fLockCount == 0)
		UnlockMemHandle(fHandle);
}

void VArray::Sort(bool inAscending)
{
	Lock();
	if (fCount > 0) {
		if (inAscending)
			SortRangeAscending(0, fCount);
		else
			SortRangeDescending(0, fCount);
	}
	Unlock();
}

int VArray::CompareElements(const void* inA, const void* inB) const
{
	auto a = reinterpret_cast<uintptr_t>(inA), b = reinterpret_cast<uintptr_t>(inB);
	return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t VArray::Append(const void* inElement)
{
	if (fCount == fCapacity) {
		int64_t grown = int64_t(fCapacity) + fGrowBy;
		if (grown > std::numeric_limits<int32_t>::max() || !ResizeFor(int32_t(grown)))
			return -1;
	}
	std::memcpy(ElementAt(fCount), inElement, size_t(fElementSize));
	return fCount++;
}

void VArray::SortRangeAscending(int32_t inFirst, int32_t inEnd)
{
	SortRange(inFirst, inEnd, 1);
}

void VArray::SortRangeDescending(int32_t inFirst, int32_t inEnd)
{
	SortRange(inFirst, inEnd, -1);
}

// Quicksort on element first as the pivot (inOrder 1 ascending, -1 descending); recurses
// into the smaller part and loops on the larger one, so the depth stays logarithmic. The
// scans stop at the range's ends whatever the comparison answers.
void VArray::SortRange(int32_t inFirst, int32_t inEnd, int inOrder)
{
	int32_t first = inFirst, end = inEnd;
	while (end - first > 1) {
		// The pivot is held by address, so the block must not move while a range is sorted; Sort
		// locks it around the whole run. With 5, 8, 3 the scans stop at 8 and 3 and swap them,
		// then 5 changes places with 3, giving 3, 5, 8.
		char* pivot = ElementAt(first);
		int32_t j = first + 1, i = end - 1;
		for (;;) {
			while (j < end && inOrder * CompareElements(ElementAt(j), pivot) <= 0)
				++j;
			while (i > first && inOrder * CompareElements(ElementAt(i), pivot) >= 0)
				--i;
			if (j < i) {
				SwapElementBytes(ElementAt(j), ElementAt(i));
				++j;
				--i;
			} else
				break;
		}
		// Nothing goes before the pivot, so it is already in place and the range shrinks by one.
		if (i == first) {
			++first;
			continue;
		}
		SwapElementBytes(pivot, ElementAt(i));
		if (i - first < end - i - 1) {
			SortRange(first, i, inOrder);
			first = i + 1;
		} else {
			SortRange(i + 1, end, inOrder);
			end = i;
		}
	}
}

// Looking for 25 in 10, 20, 30 tries 20 (lo becomes 2), then 30 (hi becomes 2), and answers false
// with position 2. Among equal elements the one hit first by halving is given, not necessarily the
// leftmost, and Add then inserts in front of it.
bool VArray::FindSorted(const void* inElement, int32_t* outPosition) const
{
	Lock();
	int32_t lo = 0, hi = fCount;
	bool found = false;
	while (lo < hi) {
		int32_t mid = int32_t(uint32_t(lo + hi) >> 1);
		int r = CompareElements(inElement, ElementAt(mid));
		if (r < 0)
			hi = mid;
		else if (r > 0)
			lo = mid + 1;
		else {
			lo = mid;
			found = true;
			break;
		}
	}
	Unlock();
	*outPosition = lo;
	return found;
}

MemHandle VArray::DuplicateHandle() const
{
	if (!fHandle)
		return nullptr;
	// Fits 32 bits because ResizeFor refuses larger blocks and the count stays within the
	// capacity.
	int32_t bytes = fCount * fElementSize;
	MemHandle copy = NewMemHandle(bytes);
	if (copy && bytes > 0)
		std::memcpy(*copy, *fHandle, size_t(bytes));
	return copy;
}

MemHandle VArray::DetachHandle()
{
	MemHandle h = fHandle;
	// The caller learns the element count from the handle's size, so spare capacity is cut off.
	if (h && fCapacity != fCount)
		(void)SetMemHandleSize(h, fCount * fElementSize); // shrinking never fails
	if (h && fLockCount > 0)
		UnlockMemHandle(h);
	fHandle = NewMemHandle(0);
	fCount = fCapacity = 0;
	fLockCount = 0;
	return h;
}

void VArray::AdoptHandle(MemHandle inHandle)
{
	if (fHandle && fHandle != inHandle)
		DisposeMemHandle(fHandle);
	fHandle = inHandle;
	// The count comes from the handle's size, and leftover bytes are not counted: 10 bytes of
	// 4-byte elements give 2. The handle is taken as unlocked.
	fCount = fCapacity = inHandle ? GetMemHandleSize(inHandle) / fElementSize : 0;
	fLockCount = 0;
}

bool VArray::MakeRoomForOne()
{
	if (fCount < fCapacity)
		return true;
	int64_t grown = int64_t(fCapacity) + fGrowBy;
	return grown <= std::numeric_limits<int32_t>::max() && ResizeFor(int32_t(grown)) && fCount < fCapacity;
}

void VArray::SwapElementBytes(void* inA, void* inB) const
{
	if (inA == inB)
		return;
	auto* a = static_cast<char*>(inA);
	auto* b = static_cast<char*>(inB);
	for (int16_t k = 0; k < fElementSize; ++k)
		std::swap(a[k], b[k]);
}

int VWordArray::CompareElements(const void* inA, const void* inB) const
{
	int16_t a, b;
	// Copied out as bytes, so the addresses need no 16-bit alignment.
	std::memcpy(&a, inA, 2);
	std::memcpy(&b, inB, 2);
	return a > b ? 1 : (a < b ? -1 : 0);
}
