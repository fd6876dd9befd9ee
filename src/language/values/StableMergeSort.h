#pragma once

// Top-down stable merge sort over a range of indexes, through a work buffer. It stays well
// defined whatever the comparison answers (a method may answer inconsistently): every step
// only moves entries between the range and the buffer, so the result is always a
// permutation of the input, never an over-read.

#include <cstddef>
#include <cstdint>
#include <vector>

// inCompare(a, b) < 0 when a goes first; ties keep the left entry first. inAfterMerge(n) is
// called after each merge of n entries (to let other processes run on long sorts).
template<class T, class Compare, class AfterMerge>
void StableMergeSort(T* ioItems, size_t inCount, Compare&& inCompare, AfterMerge&& inAfterMerge)
{
	if (inCount < 2)
		return;
	std::vector<T> work(inCount);
	struct Frame {
		size_t first, last;	// [first, last)
		bool merging;
	};
	std::vector<Frame> stack;
	stack.push_back({ 0, inCount, false });
	while (!stack.empty()) {
		Frame frame = stack.back();
		stack.pop_back();
		size_t n = frame.last - frame.first;
		if (n < 2)
			continue;
		size_t middle = frame.first + n / 2;
		if (!frame.merging) {
			// Small runs: insertion sort, stable and cheap.
			if (n <= 16) {
				for (size_t i = frame.first + 1; i < frame.last; ++i) {
					T item = ioItems[i];
					size_t j = i;
					while (j > frame.first && inCompare(item, ioItems[j - 1]) < 0) {
						ioItems[j] = ioItems[j - 1];
						--j;
					}
					ioItems[j] = item;
				}
				continue;
			}
			stack.push_back({ frame.first, frame.last, true });
			stack.push_back({ middle, frame.last, false });
			stack.push_back({ frame.first, middle, false });
			continue;
		}
		// Already in order across the middle: nothing to merge.
		if (inCompare(ioItems[middle], ioItems[middle - 1]) >= 0)
			continue;
		size_t left = frame.first, right = middle, out = 0;
		while (left < middle && right < frame.last) {
			if (inCompare(ioItems[right], ioItems[left]) < 0)
				work[out++] = ioItems[right++];
			else
				work[out++] = ioItems[left++];
		}
		while (left < middle)
			work[out++] = ioItems[left++];
		while (right < frame.last)
			work[out++] = ioItems[right++];
		for (size_t i = 0; i < n; ++i)
			ioItems[frame.first + i] = work[i];
		inAfterMerge(n);
	}
}

template<class T, class Compare>
void StableMergeSort(T* ioItems, size_t inCount, Compare&& inCompare)
{
	StableMergeSort(ioItems, inCount, inCompare, [](size_t) {});
}
