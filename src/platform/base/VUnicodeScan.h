#pragma once

// Scans of UTF-16 text that most texts pass without a closer look.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ulmo {

// Whether any code unit is a surrogate (lead or trail), four units a step.
inline bool HasSurrogateUnit(const char16_t* inChars, size_t inCount)
{
	constexpr uint64_t kMask = 0xF800F800F800F800ull;
	constexpr uint64_t kSurrogate = 0xD800D800D800D800ull;
	constexpr uint64_t kLow = 0x0001000100010001ull;
	constexpr uint64_t kHigh = 0x8000800080008000ull;
	size_t i = 0;
	for (; i + 4 <= inCount; i += 4) {
		uint64_t word;
		std::memcpy(&word, inChars + i, sizeof(word));
		// A unit is a surrogate when its top five bits read 11011: that lane of t is zero.
		const uint64_t t = (word & kMask) ^ kSurrogate;
		if (((t - kLow) & ~t & kHigh) != 0)
			return true;
	}
	for (; i < inCount; ++i)
		if (uint16_t(inChars[i] - 0xD800) < 0x800)
			return true;
	return false;
}

} // namespace ulmo
