#pragma once

// The bounded conversions the resource byte-order flippers are made of: one value, a range
// of values, a count read in the processor's order, a Pascal string passed over. A value that
// does not lie wholly within the resource is left as it is.

#include "platform/emulation/MacResourceFork.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace emulation_flip {

constexpr ResType Code(const char (&inCode)[5])
{
	return (ResType(uint8_t(inCode[0])) << 24) | (ResType(uint8_t(inCode[1])) << 16) | (ResType(uint8_t(inCode[2])) << 8) | ResType(uint8_t(inCode[3]));
}

inline bool IsOneOf(ResType inType, std::initializer_list<ResType> inCodes)
{
	return std::find(inCodes.begin(), inCodes.end(), inType) != inCodes.end();
}

// The resource's bytes with the conversions of its fields, each bounded by the size.
class VFlipper {
public:
	VFlipper(bool inToNative, uint8_t* ioBytes, size_t inSize)
		: fToNative(inToNative)
		, fBytes(ioBytes)
		, fSize(inSize)
	{}

	size_t Size() const { return fSize; }
	void One(size_t inOffset, size_t inWidth)
	{
		if (inOffset <= fSize && inWidth <= fSize - inOffset)
			std::reverse(fBytes + inOffset, fBytes + inOffset + inWidth);
	}
	void One16(size_t inOffset) { One(inOffset, 2); }
	void One32(size_t inOffset) { One(inOffset, 4); }
	// Every whole value of the width over the bytes inFirst to inLast.
	void Range(size_t inFirst, size_t inLast, size_t inWidth)
	{
		for (size_t at = inFirst; at + inWidth <= inLast + 1 && at + inWidth <= fSize; at += inWidth)
			One(at, inWidth);
	}
	void Swap16(size_t inFirst, size_t inLast) { Range(inFirst, inLast, 2); }
	void Swap32(size_t inFirst, size_t inLast) { Range(inFirst, inLast, 4); }
	// A 16-bit count converted, read in the processor's order (after its conversion when
	// reading, before it when writing); 0 when it lies past the end.
	uint16_t Count16(size_t inOffset)
	{
		if (inOffset > fSize || fSize - inOffset < 2)
			return 0;
		if (!fToNative)
			return NativeWordThen(inOffset);
		One16(inOffset);
		return NativeWord(inOffset);
	}
	// A signed 16-bit count, none when negative.
	size_t SignedCount16(size_t inOffset) { return size_t(std::max<int>(0, int16_t(Count16(inOffset)))); }
	// A 32-bit count, as Count16.
	uint32_t Count32(size_t inOffset)
	{
		if (inOffset > fSize || fSize - inOffset < 4)
			return 0;
		uint32_t value;
		if (fToNative)
			One32(inOffset);
		std::memcpy(&value, fBytes + inOffset, 4);
		if (!fToNative)
			One32(inOffset);
		return value;
	}
	// The offset past a Pascal string padded to an even length.
	size_t SkipPaddedString(size_t inOffset) const
	{
		size_t length = inOffset < fSize ? fBytes[inOffset] : 0;
		return inOffset + ((1 + length + 1) & ~size_t(1));
	}
	uint8_t Byte(size_t inOffset) const { return inOffset < fSize ? fBytes[inOffset] : 0; }
	// The 16-bit value at the offset as it is now, in the processor's order; 0 past the end.
	uint16_t Word(size_t inOffset) const { return inOffset <= fSize && fSize - inOffset >= 2 ? NativeWord(inOffset) : 0; }
	bool ToNative() const { return fToNative; }
	const uint8_t* Bytes() const { return fBytes; }

private:
	uint16_t NativeWord(size_t inOffset) const
	{
		uint16_t value;
		std::memcpy(&value, fBytes + inOffset, 2);
		return value;
	}
	uint16_t NativeWordThen(size_t inOffset)
	{
		uint16_t value = NativeWord(inOffset);
		One16(inOffset);
		return value;
	}

	bool fToNative;
	uint8_t* fBytes;
	size_t fSize;
};

} // namespace emulation_flip
