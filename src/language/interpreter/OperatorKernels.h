#pragma once

// The operators on numbers, once: the general operator (ApplyOperator) and every compiled
// path over reals and longs call these, so that they cannot drift apart.

#include "values/ValueHelpers.h"
#include "values/tokens/TokenFormat.h"
#include "platform/base/VAssert.h"
#include "platform/base/VTypes.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace operators {

using ulmo::uBYTE;

inline bool IsComparisonOperator(uBYTE inOperator)
{
	return inOperator == OpLess || inOperator == OpGreater || inOperator == OpEqual || inOperator == OpNotEqual || inOperator == OpLessOrEqual || inOperator == OpGreaterOrEqual;
}

// NearestLong of a value at or past the long range's ends, or NaN: out of line, so that the
// roundings inlined in every number step carry only the usual range's few instructions.
[[gnu::cold, gnu::noinline]] int32_t NearestLongAtTheEnds(double inValue);

// A real rounded half away from zero to a long, saturating at the long range; NaN gives 0.
[[gnu::always_inline]] inline int32_t NearestLong(double inValue)
{
	if (!(std::fabs(inValue) < 2147483647.0)) [[unlikely]]
		return NearestLongAtTheEnds(inValue);
	// Truncated within the range, and one more or less stays within it.
	int32_t whole = int32_t(inValue);
	const double fraction = inValue - double(whole); // exact in this range
	if (fraction >= 0.5)
		++whole;
	else if (fraction <= -0.5)
		--whole;
	return whole;
}

// True when inValue is a whole number in the long range, outWhole that number (-0 gives 0);
// false for any other value, NaN and the infinities included. The processor's truncation gives
// the smallest long for a value out of range or NaN, which no such value equals, so no range
// test comes before it.
[[gnu::always_inline]] inline bool ExactLong(double inValue, int32_t& outWhole)
{
#if defined(__SSE2__)
	outWhole = _mm_cvttsd_si32(_mm_set_sd(inValue));
#else
	outWhole = std::fabs(inValue) < 2147483648.0 ? int32_t(inValue) : 0;
#endif
	return double(outWhole) == inValue;
}

// NearestLong for a value expected to be whole (a counter, an index): a whole value in the
// long range is its own, without the rounding's tests.
[[gnu::always_inline]] inline int32_t NearestLongOfWhole(double inValue)
{
	int32_t whole;
	return ExactLong(inValue, whole) ? whole : NearestLong(inValue);
}

// RoundToLong the same way, for the positions and counts the compiled steps read.
[[gnu::always_inline]] inline int32_t RoundToLongOfWhole(double inValue)
{
	int32_t whole;
	return ExactLong(inValue, whole) ? whole : RoundToLong(inValue);
}

// The position a real index plus a whole offset gives, when the index is a whole number and the
// sum a position (0 to the long range's top): that sum, exact, as the reals' sum rounded gives
// it. False for any other index, which the reals' road then takes.
[[gnu::always_inline]] inline bool WholeIndexWithOffset(double inIndex, int32_t inOffset, int32_t& outPosition)
{
	int32_t whole;
	if (!ExactLong(inIndex, whole))
		return false;
	const int64_t position = int64_t(whole) + inOffset;
	outPosition = int32_t(position);
	return position >= 0 && position <= INT32_MAX;
}

// The sign applied to a number: a whole one wraps (the smallest value stays the smallest).
template <class T>
[[gnu::always_inline]] inline T Negated(T inValue)
{
	if constexpr (std::is_floating_point_v<T>) {
		return -inValue;
	} else {
		using U = std::make_unsigned_t<T>;
		return T(U(0) - U(inValue));
	}
}

// An operand with the sign before it: negated when inMinus.
template <class T>
[[gnu::always_inline]] inline T Signed(T inValue, bool inMinus)
{
	return inMinus ? Negated(inValue) : inValue;
}

// Quotient and remainder that never trap: 0 for a zero divisor, and -1 handled apart (the
// smallest value divided by -1 stays the smallest value, with remainder 0).
template <class T>
[[gnu::always_inline]] inline T SafeQuotient(T inLeft, T inRight)
{
	if (inRight == 0)
		return 0;
	if (inRight == -1)
		return Negated(inLeft);
	return inLeft / inRight;
}

template <class T>
[[gnu::always_inline]] inline T SafeRemainder(T inLeft, T inRight)
{
	if (inRight == 0 || inRight == -1)
		return 0;
	return inLeft % inRight;
}

// SafeRemainder for a divisor the compiler already found to be neither 0 nor -1.
template <class T>
[[gnu::always_inline]] inline T RemainderByChecked(T inLeft, T inRight)
{
	QZ_ASSERT(inRight != 0 && inRight != -1);
	return inLeft % inRight;
}

// The modulo of reals: both rounded to longs (inRight's long given when it is known).
[[gnu::always_inline]] inline double RealModulo(double inLeft, int32_t inRightLong)
{
	return double(SafeRemainder(NearestLongOfWhole(inLeft), inRightLong));
}

// +, -, *, / and % of reals into ioLeft; false, ioLeft as it is, for any other operator.
// inRightLong: inRight's long for a modulo when known (null: rounded here).
[[gnu::always_inline]] inline bool CombineReals(double& ioLeft, double inRight, uBYTE inOperator, const int32_t* inRightLong = nullptr)
{
	switch (inOperator) {
		case OpPlus: ioLeft = ioLeft + inRight; return true;
		case OpMinus: ioLeft = ioLeft - inRight; return true;
		case OpMultiply: ioLeft = ioLeft * inRight; return true;
		case OpDivide: ioLeft = ioLeft / inRight; return true;
		case OpModulo: ioLeft = RealModulo(ioLeft, inRightLong ? *inRightLong : NearestLong(inRight)); return true;
		default: return false;
	}
}

// A comparison of reals within the comparison precision (inOperator one of the six).
[[gnu::always_inline]] inline bool CompareReals(double inLeft, double inRight, uBYTE inOperator, double inPrecision)
{
	// Apart by more than the precision, or not: the distance is taken only where it is read.
	switch (inOperator) {
		case OpLess: return inRight - inLeft > inPrecision;
		case OpGreater: return inLeft - inRight > inPrecision;
		case OpEqual: return std::fabs(inLeft - inRight) <= inPrecision;
		case OpNotEqual: return !(std::fabs(inLeft - inRight) <= inPrecision);
		case OpLessOrEqual: return std::fabs(inLeft - inRight) <= inPrecision || inRight - inLeft > inPrecision;
		default: return std::fabs(inLeft - inRight) <= inPrecision || inLeft - inRight > inPrecision;
	}
}

// An exact comparison of ordered values (inOperator one of the six).
template <class T>
[[gnu::always_inline]] inline bool CompareOrdered(T inLeft, T inRight, uBYTE inOperator)
{
	switch (inOperator) {
		case OpLess: return inLeft < inRight;
		case OpGreater: return inLeft > inRight;
		case OpEqual: return inLeft == inRight;
		case OpNotEqual: return inLeft != inRight;
		case OpLessOrEqual: return inLeft <= inRight;
		default: return inLeft >= inRight;
	}
}

// +, -, *, \ and % of whole numbers (longs, 64-bit integers, times) into ioLeft, wrapping;
// false, ioLeft as it is, for any other operator.
template <class T>
[[gnu::always_inline]] inline bool CombineWholes(T& ioLeft, T inRight, uBYTE inOperator)
{
	using U = std::make_unsigned_t<T>;
	const U left = U(ioLeft);
	const U right = U(inRight);
	switch (inOperator) {
		case OpPlus: ioLeft = T(left + right); return true;
		case OpMinus: ioLeft = T(left - right); return true;
		case OpMultiply: ioLeft = T(left * right); return true;
		case OpBackslash: ioLeft = SafeQuotient(ioLeft, inRight); return true;
		case OpModulo: ioLeft = SafeRemainder(ioLeft, inRight); return true;
		default: return false;
	}
}

// CombineWholes of longs.
[[gnu::always_inline]] inline bool CombineLongs(int32_t& ioLeft, int32_t inRight, uBYTE inOperator)
{
	return CombineWholes(ioLeft, inRight, inOperator);
}

// The real quotient of two numbers of any kind: / on wholes gives a real.
template <class T>
[[gnu::always_inline]] inline double RealQuotient(T inLeft, T inRight)
{
	double quotient = double(inLeft);
	CombineReals(quotient, double(inRight), OpDivide);
	return quotient;
}

// A For loop's variable steps by the loop's step and the loop goes on while the variable has
// not passed the end (by more than kForEndTolerance, in the step's direction).
constexpr double kForEndTolerance = 0.000001;

[[gnu::always_inline]] inline bool ForGoesOn(double inValue, double inEnd, double inStep)
{
	return inStep >= 0 ? inValue <= inEnd + kForEndTolerance : inValue >= inEnd - kForEndTolerance;
}

// A whole variable's step into outNext; false when the next value is outside the variable's
// range (inLimit its largest value, -inLimit - 1 its smallest), which is past any end.
[[gnu::always_inline]] inline bool StepWhole(int64_t inValue, int64_t inStep, int64_t inLimit, int64_t& outNext)
{
	return !__builtin_add_overflow(inValue, inStep, &outNext) && outNext <= inLimit && outNext >= -inLimit - 1;
}

// What an operator on two numbers gave: a long, a real, a boolean, or nothing (an operator
// they do not take).
enum class Outcome : uint8_t { kNone, kLong, kReal, kBoolean };

// +, -, *, /, % and the comparisons of reals in one dispatch on the operator: the real in
// ioLeft, or the comparison's answer in outAnswer (inPrecision() read for a comparison only).
// inRightLong as CombineReals takes it.
template <class PrecisionOf>
[[gnu::always_inline]] inline Outcome OperateReals(double& ioLeft, double inRight, uBYTE inOperator, bool& outAnswer, PrecisionOf&& inPrecision, const int32_t* inRightLong = nullptr)
{
	switch (inOperator) {
		case OpPlus: CombineReals(ioLeft, inRight, OpPlus); return Outcome::kReal;
		case OpMinus: CombineReals(ioLeft, inRight, OpMinus); return Outcome::kReal;
		case OpMultiply: CombineReals(ioLeft, inRight, OpMultiply); return Outcome::kReal;
		case OpDivide: CombineReals(ioLeft, inRight, OpDivide); return Outcome::kReal;
		case OpModulo: CombineReals(ioLeft, inRight, OpModulo, inRightLong); return Outcome::kReal;
		case OpLess: outAnswer = CompareReals(ioLeft, inRight, OpLess, inPrecision()); return Outcome::kBoolean;
		case OpGreater: outAnswer = CompareReals(ioLeft, inRight, OpGreater, inPrecision()); return Outcome::kBoolean;
		case OpEqual: outAnswer = CompareReals(ioLeft, inRight, OpEqual, inPrecision()); return Outcome::kBoolean;
		case OpNotEqual: outAnswer = CompareReals(ioLeft, inRight, OpNotEqual, inPrecision()); return Outcome::kBoolean;
		case OpLessOrEqual: outAnswer = CompareReals(ioLeft, inRight, OpLessOrEqual, inPrecision()); return Outcome::kBoolean;
		case OpGreaterOrEqual: outAnswer = CompareReals(ioLeft, inRight, OpGreaterOrEqual, inPrecision()); return Outcome::kBoolean;
		default: return Outcome::kNone;
	}
}

// The same for longs: +, -, *, \ and % wrap into ioLeft, / gives the real quotient in outReal,
// a comparison its answer in outAnswer.
[[gnu::always_inline]] inline Outcome OperateLongs(int32_t& ioLeft, int32_t inRight, uBYTE inOperator, double& outReal, bool& outAnswer)
{
	switch (inOperator) {
		case OpPlus: CombineLongs(ioLeft, inRight, OpPlus); return Outcome::kLong;
		case OpMinus: CombineLongs(ioLeft, inRight, OpMinus); return Outcome::kLong;
		case OpMultiply: CombineLongs(ioLeft, inRight, OpMultiply); return Outcome::kLong;
		case OpBackslash: CombineLongs(ioLeft, inRight, OpBackslash); return Outcome::kLong;
		case OpModulo: CombineLongs(ioLeft, inRight, OpModulo); return Outcome::kLong;
		case OpDivide: outReal = RealQuotient(ioLeft, inRight); return Outcome::kReal;
		case OpLess: outAnswer = CompareOrdered(ioLeft, inRight, OpLess); return Outcome::kBoolean;
		case OpGreater: outAnswer = CompareOrdered(ioLeft, inRight, OpGreater); return Outcome::kBoolean;
		case OpEqual: outAnswer = CompareOrdered(ioLeft, inRight, OpEqual); return Outcome::kBoolean;
		case OpNotEqual: outAnswer = CompareOrdered(ioLeft, inRight, OpNotEqual); return Outcome::kBoolean;
		case OpLessOrEqual: outAnswer = CompareOrdered(ioLeft, inRight, OpLessOrEqual); return Outcome::kBoolean;
		case OpGreaterOrEqual: outAnswer = CompareOrdered(ioLeft, inRight, OpGreaterOrEqual); return Outcome::kBoolean;
		default: return Outcome::kNone;
	}
}

} // namespace operators
