#pragma once

// The older toolkit's stacks of bytes, 32-bit integers and 64-bit reals, kept in a
// memory-manager handle that grows by ten elements when full. Popping an empty stack yields 0
// and leaves it empty.

#include "oldtoolkit/base/VObject.h"

#include <cstring>

namespace oldulmo {

template <class T>
class VStack : public VObject {
public:
	VStack() = default;
	~VStack() override { gMemoryMgr.DisposeHandle(fElements); }
	VStack(const VStack&) = delete;
	VStack& operator=(const VStack&) = delete;

	// False when the memory manager cannot grow the stack (nothing pushed).
	bool Push(T inValue)
	{
		if (fCount == fCapacity) {
			if (!fElements)
				fElements = gMemoryMgr.NewHandle(0);
			if (!fElements || !gMemoryMgr.SetHandleSize(fElements, int32_t((fCapacity + kGrowth) * sizeof(T))))
				return false;
			fCapacity += kGrowth;
		}
		std::memcpy(*fElements + size_t(fCount) * sizeof(T), &inValue, sizeof(T));
		++fCount;
		return true;
	}
	T Pop()
	{
		if (fCount == 0)
			return T(0);
		--fCount;
		return At(fCount);
	}
	// The element n from the top (0 the last pushed), 0 past the bottom; left in place.
	T Peek(int32_t inFromTop = 0) const { return inFromTop >= 0 && inFromTop < fCount ? At(fCount - 1 - inFromTop) : T(0); }
	int32_t GetCount() const { return fCount; }
	bool IsEmpty() const { return fCount == 0; }
	void Clear() { fCount = 0; }

private:
	static constexpr int32_t kGrowth = 10;
	T At(int32_t inIndex) const
	{
		T value;
		std::memcpy(&value, *fElements + size_t(inIndex) * sizeof(T), sizeof(T));
		return value;
	}

	VHandle fElements = nullptr;
	int32_t fCount = 0;
	int32_t fCapacity = 0;
};

using VByteStack = VStack<uint8_t>;
using VLongStack = VStack<int32_t>;
using VRealStack = VStack<double>;

} // namespace oldulmo
