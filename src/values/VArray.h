#pragma once

// A growable array of fixed-size records in one memory handle, for code that needs a plain
// array without value cells. Ordering comes from CompareElements, which subclasses override;
// with the sorted flag, Add inserts in order and Find searches by halving. Element
// addresses hold only while the array is locked or until the next resizing call.

#include "runtime/memory/MemHandles.h"

#include <cstddef>

class VArray {
public:
	static constexpr uint16_t kSorted = 1;

	VArray(int16_t inElementSize, int16_t inGrowBy, uint16_t inFlags = 0);
	VArray(const VArray& inOther);
	VArray& operator=(const VArray&) = delete;
	virtual ~VArray();

	virtual bool CopyFrom(const VArray& inOther);
	// Unsorted: appends. Sorted: inserts at the place FindSorted gives. The index, or -1.
	virtual int32_t Add(const void* inElement);
	// Room for inCount more elements (zero-filled with inClear); the first new index, or -1.
	virtual int32_t AppendEmpty(int32_t inCount, bool inClear);
	// An index at or past the count appends; a negative one counts as 0.
	virtual bool Insert(const void* inElement, int32_t inIndex);
	// Copies element inIndex; false (and nothing copied) outside 0 .. count - 1.
	virtual bool GetElement(int32_t inIndex, void* outElement) const;
	virtual void Delete(int32_t inIndex);
	virtual void DeleteRange(int32_t inIndex, int32_t inCount);
	virtual void DeleteLast();
	virtual void Clear();
	virtual int32_t Find(const void* inElement) const;
	virtual void Reserve(int32_t inCount, bool inWithGrowBy);
	virtual int32_t GetCount() const { return fCount; }
	virtual void Lock() const;
	virtual void Unlock() const;
	virtual void Sort(bool inAscending);
	virtual int32_t GetHandleSize() const { return GetMemHandleSize(fHandle); }
	// -1, 0 or 1; this base compares the elements' addresses (subclasses give real orders).
	virtual int CompareElements(const void* inA, const void* inB) const;
	virtual int32_t Append(const void* inElement);
	virtual void SortRangeAscending(int32_t inFirst, int32_t inEnd);
	virtual void SortRangeDescending(int32_t inFirst, int32_t inEnd);

	// Binary search: true and the index of an equal element, else false and the insertion point.
	bool FindSorted(const void* inElement, int32_t* outPosition) const;
	MemHandle DuplicateHandle() const;
	// The handle, trimmed to the elements in use; the array keeps a fresh empty one.
	MemHandle DetachHandle();
	void AdoptHandle(MemHandle inHandle);
	bool MakeRoomForOne();
	void SwapElementBytes(void* inA, void* inB) const;

	int32_t GetCapacity() const { return fCapacity; }
	int16_t GetElementSize() const { return fElementSize; }
	bool IsSorted() const { return (fFlags & kSorted) != 0; }
	// Address of element inIndex (lock the array while holding it).
	char* ElementAt(int32_t inIndex) const { return *fHandle + size_t(inIndex) * size_t(fElementSize); }

private:
	void SortRange(int32_t inFirst, int32_t inEnd, int inOrder);
	bool ResizeFor(int32_t inCapacity);

	int32_t fCount = 0;
	int32_t fCapacity = 0;
	MemHandle fHandle = nullptr;
	int16_t fGrowBy;
	int16_t fElementSize;
	mutable int16_t fLockCount = 0;
	uint16_t fFlags;
};

// Signed 16-bit numbers.
class VWordArray : public VArray {
public:
	explicit VWordArray(int16_t inGrowBy = 16, uint16_t inFlags = 0)
		: VArray(2, inGrowBy, inFlags)
	{}
	int CompareElements(const void* inA, const void* inB) const override;
};

// 8-byte rectangles (top, left, bottom, right as 16-bit numbers).
class VRectArray : public VArray {
public:
	explicit VRectArray(int16_t inGrowBy = 16, uint16_t inFlags = 0)
		: VArray(8, inGrowBy, inFlags)
	{}
};
