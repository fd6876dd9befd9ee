#pragma once

// A growable block of bytes: the data, its length and the allocated size. Appending grows
// the allocation geometrically (by kGrowFactor, but never by more than kMaxGrowBy at once, and
// never below kMinAllocation); sizing and writing at an offset allocate exactly what is asked.
// Every operation that needs memory answers false when it cannot have it, and then leaves
// the buffer as it was.

#include "platform/base/VTypes.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace ulmo {

template <VSize kMinAllocation = 1024, VSize kGrowFactor = 2, VSize kMaxGrowBy = 1048576>
class VMemoryBuffer {
public:
	// No block can be larger.
	static constexpr VSize kMaxSize = VSize(std::numeric_limits<std::ptrdiff_t>::max());

	VMemoryBuffer() = default;
	VMemoryBuffer(const VMemoryBuffer& inOther) { CopyFrom(inOther); }
	VMemoryBuffer(VMemoryBuffer&& inOther) noexcept
		: fData(std::exchange(inOther.fData, nullptr))
		, fAllocatedSize(std::exchange(inOther.fAllocatedSize, 0))
		, fDataSize(std::exchange(inOther.fDataSize, 0))
	{
	}
	~VMemoryBuffer() { std::free(fData); }

	VMemoryBuffer& operator=(const VMemoryBuffer& inOther)
	{
		if (this != &inOther) {
			VMemoryBuffer copy(inOther);
			Swap(copy);
		}
		return *this;
	}
	VMemoryBuffer& operator=(VMemoryBuffer&& inOther) noexcept
	{
		if (this != &inOther) {
			Clear();
			Swap(inOther);
		}
		return *this;
	}

	void Swap(VMemoryBuffer& ioOther) noexcept
	{
		std::swap(fData, ioOther.fData);
		std::swap(fAllocatedSize, ioOther.fAllocatedSize);
		std::swap(fDataSize, ioOther.fDataSize);
	}

	// Frees the data.
	void Clear()
	{
		std::free(fData);
		fData = nullptr;
		fAllocatedSize = 0;
		fDataSize = 0;
	}

	void* GetDataPtr() { return fData; }
	const void* GetDataPtr() const { return fData; }
	VSize GetDataSize() const { return fDataSize; }
	VSize GetAllocatedSize() const { return fAllocatedSize; }
	bool IsEmpty() const { return fDataSize == 0; }

	// Sets the allocated size: 0 frees the data; otherwise the block is allocated or resized,
	// and the data length is cut when it exceeds the new size.
	bool SetSize(VSize inSize)
	{
		if (inSize == 0) {
			Clear();
			return true;
		}
		if (inSize == fAllocatedSize)
			return true;
		if (inSize > kMaxSize)
			return false;
		void* data = std::realloc(fData, inSize);
		if (!data)
			return false;
		fData = static_cast<uBYTE*>(data);
		fAllocatedSize = inSize;
		if (fDataSize > inSize)
			fDataSize = inSize;
		return true;
	}

	// As SetSize, then the data length becomes inSize (new bytes are zero).
	bool SetSizeAndLength(VSize inSize)
	{
		VSize oldLength = fDataSize;
		if (!SetSize(inSize))
			return false;
		if (inSize > oldLength)
			std::memset(fData + oldLength, 0, inSize - oldLength);
		fDataSize = inSize;
		return true;
	}

	// Sets the data length within the allocation, growing it when needed (new bytes are zero).
	bool SetDataSize(VSize inSize)
	{
		if (inSize > fAllocatedSize && !Reserve(inSize))
			return false;
		if (inSize > fDataSize)
			std::memset(fData + fDataSize, 0, inSize - fDataSize);
		fDataSize = inSize;
		return true;
	}

	// Makes room for at least inSize bytes in all, growing by the buffer's rule.
	bool Reserve(VSize inSize)
	{
		if (inSize <= fAllocatedSize)
			return true;
		VSize grown = fAllocatedSize > std::numeric_limits<VSize>::max() / kGrowFactor ? inSize : fAllocatedSize * kGrowFactor;
		if (grown - fAllocatedSize > kMaxGrowBy)
			grown = fAllocatedSize + kMaxGrowBy;
		VSize size = inSize;
		if (grown > size)
			size = grown;
		if (kMinAllocation > size)
			size = kMinAllocation;
		if (size > kMaxSize)
			size = inSize;
		return SetSize(size);
	}

	// Copies bytes at an offset, growing the allocation to exactly the end of the write when it
	// does not reach; the data length grows when the write ends beyond it. Bytes between the old
	// end and the offset are zero.
	bool PutData(VSize inOffset, const void* inData, VSize inCount)
	{
		if (inCount == 0)
			return true;
		if (inCount > kMaxSize || inOffset > kMaxSize - inCount)
			return false;
		VSize end = inOffset + inCount;
		if (end > fAllocatedSize && !SetSize(end))
			return false;
		if (inOffset > fDataSize)
			std::memset(fData + fDataSize, 0, inOffset - fDataSize);
		std::memmove(fData + inOffset, inData, inCount);
		if (end > fDataSize)
			fDataSize = end;
		return true;
	}

	// Appends bytes, growing by the buffer's rule.
	bool AddData(const void* inData, VSize inCount)
	{
		if (inCount == 0)
			return true;
		if (inCount > kMaxSize || fDataSize > kMaxSize - inCount || !Reserve(fDataSize + inCount))
			return false;
		std::memmove(fData + fDataSize, inData, inCount);
		fDataSize += inCount;
		return true;
	}

	// Copies up to inCount bytes from an offset; answers the bytes copied.
	VSize GetData(VSize inOffset, void* outData, VSize inCount) const
	{
		if (inOffset >= fDataSize)
			return 0;
		VSize count = fDataSize - inOffset < inCount ? fDataSize - inOffset : inCount;
		std::memcpy(outData, fData + inOffset, count);
		return count;
	}

	// Copies another buffer's data (the allocation fits the data).
	bool CopyFrom(const VMemoryBuffer& inOther)
	{
		if (inOther.fDataSize == 0) {
			Clear();
			return true;
		}
		if (!SetSize(inOther.fDataSize))
			return false;
		std::memcpy(fData, inOther.fData, inOther.fDataSize);
		fDataSize = inOther.fDataSize;
		return true;
	}

	// Hands the block over to the caller, who frees it with std::free.
	void* ForgetData()
	{
		void* data = fData;
		fData = nullptr;
		fAllocatedSize = 0;
		fDataSize = 0;
		return data;
	}

private:
	uBYTE* fData = nullptr;
	VSize fAllocatedSize = 0;
	VSize fDataSize = 0;
};

} // namespace ulmo
