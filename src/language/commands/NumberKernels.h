#pragma once

// The arithmetic of the number commands' kernels, shared by their bodies and the compiled
// number road, which answers them on reals without a call.

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace number_kernels {

// Work that changes the floating-point rounding mode ends with round-to-nearest back. The mode
// is only ever set through fesetround, for both units at once: read (in the SSE unit's control
// word where there is one), it is set again only when it is another.
class StRoundToNearest {
public:
	StRoundToNearest() = default;
	~StRoundToNearest()
	{
#if defined(__SSE2__)
		const bool nearest = (_mm_getcsr() & 0x6000u) == 0; // the rounding control bits
#else
		const bool nearest = std::fegetround() == FE_TONEAREST;
#endif
		if (!nearest) [[unlikely]]
			std::fesetround(FE_TONEAREST);
	}
	StRoundToNearest(const StRoundToNearest&) = delete;
	StRoundToNearest& operator=(const StRoundToNearest&) = delete;
};

// std::floor and std::trunc without a library call: below 2^52 a real's truncation toward
// zero is exact as a 64-bit integer; past it (and for infinities, NaN) a real is whole
// already. The sign of a zero is the argument's, as the library's.
[[gnu::always_inline]] inline double FloorOf(double inValue)
{
	if (!(std::fabs(inValue) < 4503599627370496.0))
		return inValue;
	double whole = double(int64_t(inValue));
	if (whole > inValue)
		whole -= 1;
	return std::copysign(whole, inValue);
}
[[gnu::always_inline]] inline double TruncOf(double inValue)
{
	if (!(std::fabs(inValue) < 4503599627370496.0))
		return inValue;
	return std::copysign(double(int64_t(inValue)), inValue);
}

// Half away from zero, with a tolerance for halves lost in the binary form.
[[gnu::always_inline]] inline double RoundScaled(double inY)
{
	const bool negative = inY < 0;
	const double y = negative ? -inY : inY;
	const double f = FloorOf(y);
	const double rounded = FloorOf(y - f >= 0.4999999 ? y + 0.51 : y + 0.5);
	return negative ? -rounded : rounded;
}

// math_round (inTruncate false) and math_truncate of X to inPlaces places. A scale or a scaled
// value that is not finite leaves X as it is: the result is never NaN nor an infinity made here.
[[gnu::always_inline]] inline double RoundOrTruncate(double x, double inPlaces, bool inTruncate)
{
	StRoundToNearest rounding;
	// To a whole number (the usual call): the scale is 1, what follows with none of its work.
	if (inPlaces == 0) {
		if (!std::isfinite(x))
			return x;
		return inTruncate ? FloorOf(x + 2e-8) : RoundScaled(x);
	}
	// The powers a real holds exactly are those pow gives: read from a table.
	static constexpr double kTens[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
	const double whole = TruncOf(inPlaces);
	double p = whole >= 0 && whole <= 22 ? kTens[int32_t(whole)] : std::pow(10.0, whole);
	double y = x * p;
	double result = x;
	if (p == 0)
		result = 0; // far more places to the left than any real has digits
	else if (std::isfinite(p) && std::isfinite(y)) {
		y = inTruncate ? FloorOf(y + 2e-8) : RoundScaled(y);
		// No places: the division by 1 is exact (the whole is finite), left out of the way.
		if (p == 1) {
			result = y;
		} else {
			result = y / p;
			if (!std::isfinite(result))
				result = x;
		}
	}
	return result;
}

// The absolute value of a long integer stays one, but for the one whose negation overflows.
[[gnu::always_inline]] inline bool AbsoluteOfLong(int32_t inValue, int32_t& outValue)
{
	if (inValue == std::numeric_limits<int32_t>::min())
		return false;
	outValue = inValue < 0 ? -inValue : inValue;
	return true;
}

// The functions of one real (math_sine ... math_square_root), the numbers of their rows: the
// first six follow each other.
constexpr int16_t kMathSine = 17;
constexpr int16_t kMathCosine = 18;
constexpr int16_t kMathTangent = 19;
constexpr int16_t kMathArctangent = 20;
constexpr int16_t kMathExponential = 21;
constexpr int16_t kMathLogarithm = 22;
constexpr int16_t kSquareRootCommand = 539;
// Whether the command is one of them; false for another command.
[[gnu::always_inline]] inline bool IsFunctionOfOneReal(int16_t inCommand)
{
	return (inCommand >= kMathSine && inCommand <= kMathLogarithm) || inCommand == kSquareRootCommand;
}
inline double FunctionOfOneReal(int16_t inCommand, double x)
{
	switch (inCommand) {
		case kMathSine: return std::sin(x);
		case kMathCosine: return std::cos(x);
		case kMathTangent: return std::tan(x);
		case kMathArctangent: return std::atan(x);
		case kMathExponential: return std::exp(x);
		case kMathLogarithm: return std::log(x);
		case kSquareRootCommand: return std::pow(x, 0.5);
		default: return 0;
	}
}

} // namespace number_kernels
