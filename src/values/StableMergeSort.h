#pragma once

// Top-down stable merge sort over a range of indexes, through a work buffer. It stays well
// defined whatever the comparison answers (a method may answer inconsistently): every step
// only moves entries between the range and the buffer, so the result is always a
// permutation of the input, never an over-read.

#include <cstddef>
#include <cstdint>
#include <memory>

// inCompare(a, b) < 0 when a goes first; ties keep the left entry first. inAfterMerge(n) is
// called after each merge of n entries (to let other processes run on long sorts).
// Bottom-up: runs of 32 are sorted by insertion, then merged pairwise, the range and the
// buffer taking turns as source and destination.
template <class T, class Compare, class AfterMerge>
void StableMergeSort(T* ioItems, size_t inCount, Compare&& inCompare, AfterMerge&& inAfterMerge)
{
	if (inCount < 2)
		return;
	constexpr size_t kRun = 32;
	for (size_t first = 0; first < inCount; first += kRun) {
		size_t last = first + kRun < inCount ? first + kRun : inCount;
		for (size_t i = first + 1; i < last; ++i) {
			T item = ioItems[i];
			size_t j = i;
			while (j > first && inCompare(item, ioItems[j - 1]) < 0) {
				ioItems[j] = ioItems[j - 1];
				--j;
			}
			ioItems[j] = item;
		}
	}
	if (inCount <= kRun)
		return;
	// Not value-initialised: every entry is written before it is read.
	std::unique_ptr<T[]> work(new T[inCount]);
	T* source = ioItems;
	T* dest = work.get();
	for (size_t width = kRun; width < inCount; width *= 2) {
		for (size_t first = 0; first < inCount; first += 2 * width) {
			size_t middle = first + width < inCount ? first + width : inCount;
			size_t last = first + 2 * width < inCount ? first + 2 * width : inCount;
			size_t left = first, right = middle, out = first;
			if (middle < last && inCompare(source[middle], source[middle - 1]) < 0) {
				while (left < middle && right < last) {
					if (inCompare(source[right], source[left]) < 0)
						dest[out++] = source[right++];
					else
						dest[out++] = source[left++];
				}
			}
			while (left < middle)
				dest[out++] = source[left++];
			while (right < last)
				dest[out++] = source[right++];
			if (last - first > 1000)
				inAfterMerge(last - first);
		}
		T* swap = source;
		source = dest;
		dest = swap;
	}
	if (source != ioItems)
		for (size_t i = 0; i < inCount; ++i)
			ioItems[i] = source[i];
}

template <class T, class Compare>
void StableMergeSort(T* ioItems, size_t inCount, Compare&& inCompare)
{
	StableMergeSort(ioItems, inCount, inCompare, [](size_t) {});
}

// Stable radix sort by a 64-bit key, least significant byte first, over the bytes from
// inLowByte up (the lower bytes are taken as already in order: entries whose keys differ only
// there keep their order). A byte that every entry shares costs no pass. inAfterPass(n) is
// called after each pass over the n entries.
template <class T, class Key, class AfterPass>
void StableRadixSort(T* ioItems, size_t inCount, Key&& inKey, int inLowByte, AfterPass&& inAfterPass)
{
	if (inCount < 2)
		return;
	constexpr int kBytes = 8;
	// The bytes some keys differ in, found first: only theirs are counted and passed over.
	uint64_t all = ~uint64_t(0), any = 0;
	for (size_t i = 0; i < inCount; ++i) {
		const uint64_t key = inKey(ioItems[i]);
		all &= key;
		any |= key;
	}
	int varying[kBytes];
	int passes = 0;
	for (int b = inLowByte; b < kBytes; ++b)
		if ((((all ^ any) >> (8 * b)) & 0xFF) != 0)
			varying[passes++] = b;
	if (passes == 0)
		return;
	std::unique_ptr<size_t[]> counts(new size_t[size_t(passes) * 256]());
	for (size_t i = 0; i < inCount; ++i) {
		const uint64_t key = inKey(ioItems[i]);
		for (int p = 0; p < passes; ++p)
			++counts[size_t(p) * 256 + ((key >> (8 * varying[p])) & 0xFF)];
	}
	std::unique_ptr<T[]> work(new T[inCount]);
	T* source = ioItems;
	T* dest = work.get();
	for (int p = 0; p < passes; ++p) {
		const int b = varying[p];
		size_t* count = counts.get() + size_t(p) * 256;
		size_t sum = 0;
		for (size_t d = 0; d < 256; ++d) {
			const size_t n = count[d];
			count[d] = sum;
			sum += n;
		}
		for (size_t i = 0; i < inCount; ++i)
			dest[count[(inKey(source[i]) >> (8 * b)) & 0xFF]++] = source[i];
		T* swap = source;
		source = dest;
		dest = swap;
		inAfterPass(inCount);
	}
	if (source != ioItems)
		for (size_t i = 0; i < inCount; ++i)
			ioItems[i] = source[i];
}
