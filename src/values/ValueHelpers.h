#pragma once

// Helpers the value and array sources share (internal to the language): the rows of
// two-dimensional arrays, the bits of boolean arrays, and the saturating conversions of reals
// to integers.

#include "values/LanguageValue.h"
#include "runtime/text/VariablePrefix.h"

#include <cmath>
#include <cstring>
#include <limits>

// A row of a two-dimensional array as a cell of its own, and back.
inline void LoadRow(const uBYTE* inRow, LanguageValue& outCell)
{
	std::memcpy(&outCell, inRow, kArrayRowSize);
}

inline void StoreRow(const LanguageValue& inCell, uBYTE* outRow)
{
	std::memcpy(outRow, &inCell, kArrayRowSize);
}

// Element inIndex (from 0) of a boolean array's bits, lowest bit first.
inline bool TestBit(const uBYTE* inBits, int32_t inIndex)
{
	return (inBits[inIndex / 8] >> (inIndex % 8)) & 1;
}

inline void PutBit(uBYTE* ioBits, int32_t inIndex, bool inValue)
{
	if (inValue)
		ioBits[inIndex / 8] = uBYTE(ioBits[inIndex / 8] | (1 << (inIndex % 8)));
	else
		ioBits[inIndex / 8] = uBYTE(ioBits[inIndex / 8] & ~(1 << (inIndex % 8)));
}

// Rounds half away from zero into 32 bits, saturating; NaN gives 0. outInexact, when given,
// is set when the result differs from the real's default (half to even) rounding.
inline int32_t RoundToLong(double inValue, bool* outInexact = nullptr)
{
	// A whole number in range, the most common index or count, is its own rounding.
	if (inValue >= -2147483648.0 && inValue < 2147483648.0) {
		const int32_t whole = int32_t(inValue);
		if (double(whole) == inValue)
			return whole;
	}
	const int32_t result = RoundRealToLong(&inValue);
	if (outInexact && (std::isnan(inValue) || double(result) != std::nearbyint(inValue)))
		*outInexact = true;
	return result;
}

// Truncates toward zero into 64 bits, saturating; NaN gives 0.
inline int64_t TruncateToInt64(double inValue)
{
	if (std::isnan(inValue))
		return 0;
	if (inValue >= 9223372036854775807.0)
		return std::numeric_limits<int64_t>::max();
	if (inValue <= -9223372036854775808.0)
		return std::numeric_limits<int64_t>::min();
	return int64_t(inValue);
}
