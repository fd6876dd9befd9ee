/*
 * Runs tables of numeric operand pairs through the interpreter's operators and compares a
 * description of each result, such as "long 12" or "error 12", with the expected one. ExpectCases
 * takes whole tables, Apply describes one pair, and ApplyOperator is called directly where a test
 * needs the result cell or the operands afterwards. Separate tests pin the rounding of reals to
 * 32-bit integers, which the modulo and bit rows on reals depend on. The comparison precision is
 * shared state: it comes from the root behind the context, or from a program-wide default when the
 * context is null.
 */
#include "OperatorsFixture.h"

#include "language/interpreter/OperatorKernels.h"
#include "values/tokens/TokenFormat.h"

#include <cmath>
#include <limits>

namespace {

// This value has no positive partner in 32 bits, so negating it or dividing it by -1 overflows,
// and on x86 the plain division instruction traps. The rows built on it expect a wrapped answer
// instead.
constexpr int32_t kMinLong = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxLong = std::numeric_limits<int32_t>::max();
constexpr int64_t kMinInt64 = std::numeric_limits<int64_t>::min();

// GoogleTest builds a new fixture object for each TEST_F, so each of them starts with a newly
// constructed fProcess.
class OperatorsNumbers : public ::testing::Test {
protected:
	// false selects Mac text mode. It shows only in the unary minus test, where text results are
	// described as text2 or text24 and not as text33.
	OperatorTestProcess fProcess{ false };
	VDBLanguageContext* Context() { return fProcess.Context(); }
};

TEST_F(OperatorsNumbers, LongIntegersWrapAndDivideWithoutTraps)
{
	ExpectCases({
					{ Long(7), OpPlus, Long(5), "long 12", "sum" },
					{ Long(kMaxLong), OpPlus, Long(1), "long -2147483648", "wraps at 32 bits" },
					{ Long(kMinLong), OpMinus, Long(1), "long 2147483647", "wraps downwards" },
					{ Long(65536), OpMultiply, Long(65536), "long 0", "product wraps" },
					{ Long(7), OpDivide, Long(2), "real 3.5", "/ gives a real" },
					{ Long(2), OpPower, Long(10), "real 1024", "^ gives a real" },
					{ Long(7), OpBackslash, Long(2), "long 3", "truncating quotient" },
					{ Long(-7), OpBackslash, Long(2), "long -3", "truncates towards zero" },
					{ Long(-7), OpModulo, Long(2), "long -1", "remainder takes the left sign" },
					{ Long(7), OpModulo, Long(-2), "long 1", "remainder takes the left sign" },
					{ Long(5), OpBackslash, Long(0), "long 0", "zero divisor" },
					{ Long(5), OpModulo, Long(0), "long 0", "zero divisor" },
					{ Long(kMinLong), OpBackslash, Long(-1), "long -2147483648", "smallest by -1 stays smallest" },
					{ Long(kMinLong), OpModulo, Long(-1), "long 0", "smallest by -1 leaves nothing" },
					{ Long(9), OpBackslash, Long(-1), "long -9", "-1 still negates" },
					{ Long(12), OpAnd, Long(10), "long 8", "bitwise and" },
					{ Long(12), OpOr, Long(10), "long 14", "bitwise or" },
					{ Long(12), OpCaretBar, Long(10), "long 6", "exclusive or" },
					{ Long(3), OpLess, Long(4), "bool 1", "" },
					{ Long(3), OpGreaterOrEqual, Long(4), "bool 0", "" },
					{ Long(4), OpLessOrEqual, Long(4), "bool 1", "" },
					{ Long(4), OpNotEqual, Long(4), "bool 0", "" },
					{ Long(1), OpPlusMinus, Long(1), "error 12", "code 13 is defined for nothing" },
					{ Long(1), OpTilde, Long(1), "error 12", "code 19 is defined for nothing" },
				},
		Context());
}

TEST_F(OperatorsNumbers, ShiftsAndBitNumbersOutsideTheWordGiveNothing)
{
	// C++ leaves shifts by a negative count or by 32 and more undefined, and x86 uses only the low
	// five bits of the count, so 1 << 32 could come out as 1; these rows demand 0. The right shift
	// fills with zeros: -1 is 32 set bits, and shifted by 28 it leaves four, which is 15, where a
	// sign-keeping shift would leave -1. Real operands are rounded separately before the operator:
	// 2.5 becomes 3, 1.4 becomes 1, and 3 << 1 is 6.
	ExpectCases({
					{ Long(1), OpShiftLeft, Long(31), "long -2147483648", "" },
					{ Long(1), OpShiftLeft, Long(32), "long 0", "count of 32" },
					{ Long(1), OpShiftLeft, Long(100), "long 0", "large count" },
					{ Long(1), OpShiftLeft, Long(-1), "long 0", "negative count" },
					{ Long(-1), OpShiftRight, Long(28), "long 15", "logical shift right" },
					{ Long(8), OpShiftRight, Long(40), "long 0", "" },
					{ Long(8), OpShiftRight, Long(-3), "long 0", "negative count" },
					{ Long(5), OpBitSet, Long(1), "long 7", "" },
					{ Long(5), OpBitSet, Long(40), "long 5", "bit above 31 leaves the value" },
					{ Long(5), OpBitSet, Long(-1), "long 5", "negative bit leaves the value" },
					{ Long(0), OpBitSet, Long(31), "long -2147483648", "top bit" },
					{ Long(7), OpBitClear, Long(1), "long 5", "" },
					{ Long(7), OpBitClear, Long(32), "long 7", "" },
					{ Long(5), OpBitTest, Long(2), "bool 1", "" },
					{ Long(5), OpBitTest, Long(1), "bool 0", "" },
					{ Long(5), OpBitTest, Long(40), "bool 0", "bit 40" },
					{ Long(-1), OpBitTest, Long(-1), "bool 0", "negative bit" },
					// Reals meet bit operators as the nearest long integers, saturated.
					{ RealNumber(2.6), OpAnd, Long(3), "long 3", "" },
					{ RealNumber(2.5), OpShiftLeft, RealNumber(1.4), "long 6", "halves away from zero" },
					{ RealNumber(1e20), OpAnd, Long(-1), "long 2147483647", "too large saturates" },
					{ RealNumber(-1e20), OpOr, Long(0), "long -2147483648", "too small saturates" },
					{ RealNumber(NAN), OpOr, Long(4), "long 4", "not a number is 0" },
					{ Int64(1), OpAnd, Int64(1), "error 12", "no bit operators on 64-bit integers" },
				},
		Context());
}

TEST_F(OperatorsNumbers, RealsCompareWithinThePrecision)
{
	ExpectCases({
					{ RealNumber(1.5), OpPlus, RealNumber(2), "real 3.5", "" },
					{ RealNumber(1.5), OpMinus, RealNumber(2), "real -0.5", "" },
					{ RealNumber(1.5), OpMultiply, RealNumber(2), "real 3", "" },
					{ RealNumber(1), OpDivide, RealNumber(4), "real 0.25", "" },
					{ RealNumber(2), OpPower, RealNumber(0.5), "real 1.4142135623730951", "" },
					{ RealNumber(7.5), OpBackslash, RealNumber(2), "real 3", "floor" },
					{ RealNumber(-7), OpBackslash, RealNumber(2), "real -4", "floor, not truncation" },
					{ RealNumber(7.6), OpModulo, RealNumber(3), "real 2", "on the nearest long integers" },
					{ RealNumber(5), OpModulo, RealNumber(0), "real 0", "zero divisor" },
					{ RealNumber(-2147483648.0), OpModulo, RealNumber(-1), "real 0", "smallest by -1" },
					{ RealNumber(1e300), OpModulo, RealNumber(7), "real 1", "saturates before the remainder" },
					{ RealNumber(1.0000001), OpGreater, RealNumber(1), "bool 0", "inside the precision" },
					{ RealNumber(1.0000001), OpEqual, RealNumber(1), "bool 1", "" },
					{ RealNumber(1), OpLess, RealNumber(1.0000001), "bool 0", "" },
					{ RealNumber(1.00001), OpGreater, RealNumber(1), "bool 1", "outside the precision" },
					{ RealNumber(1), OpLess, RealNumber(1.00001), "bool 1", "" },
					{ RealNumber(1.0000001), OpLessOrEqual, RealNumber(1), "bool 1", "equal counts" },
					{ RealNumber(1), OpGreaterOrEqual, RealNumber(1.0000001), "bool 1", "equal counts" },
					{ RealNumber(1), OpNotEqual, RealNumber(1.00001), "bool 1", "" },
					{ RealNumber(1), OpBitSet, RealNumber(1), "long 3", "bit operators take longs" },
					{ RealNumber(1), OpStarPlus, RealNumber(1), "error 12", "" },
					{ RealNumber(NAN), OpEqual, RealNumber(NAN), "bool 0", "not a number equals nothing" },
				},
		Context());
}

// The rounding every real-to-long step uses (a modulo's operands, indexes, counters): half away
// from zero inside the range, saturated at and past its ends, NaN none.
TEST(NearestLong, RoundsHalfAwayFromZeroAndSaturatesAtTheEnds)
{
	const double kInfinity = std::numeric_limits<double>::infinity();
	// The negative halves tell this rounding from adding 0.5 and flooring, which would turn -2.5
	// into -2. The rows near the lower end mark where the last step falls: -2147483647.4 still
	// gives -2147483647, while -2147483647.5 goes to -2147483648.
	const struct {
		double fValue;
		int32_t fExpected;
	} kCases[] = {
		{ 2.5, 3 }, { -2.5, -3 }, { 2.49, 2 }, { -0.5, -1 }, { 0.49, 0 }, { -7.51, -8 },
		{ 2147483646.5, kMaxLong }, { -2147483646.5, kMinLong + 1 },
		{ 2147483647.0, kMaxLong }, { 2147483647.4, kMaxLong }, { 1e300, kMaxLong }, { kInfinity, kMaxLong },
		{ -2147483647.0, kMinLong + 1 }, { -2147483647.4, kMinLong + 1 }, { -2147483647.5, kMinLong }, { -2147483648.0, kMinLong },
		{ -1e300, kMinLong }, { -kInfinity, kMinLong }, { std::nan(""), 0 },
	};
	for (const auto& c : kCases) {
		// The value is streamed into the message because the loop would otherwise not tell which
		// row failed.
		EXPECT_EQ(operators::NearestLong(c.fValue), c.fExpected) << c.fValue;
		// A whole value is its own, the rest rounds alike.
		EXPECT_EQ(operators::NearestLongOfWhole(c.fValue), c.fExpected) << c.fValue;
	}
}

// Positions and counts: a whole value in the long range is taken as it stands, both ends
// included; any other (a fraction, past the ends, NaN, the infinities) rounds as RoundToLong.
TEST(NearestLong, WholeValuesOnlyAreTakenAsTheyStand)
{
	const double kInfinity = std::numeric_limits<double>::infinity();
	// fExact is the expected answer of ExactLong, fRounded that of the rounding functions.
	// 2147483648.0 is whole but one past the upper end, so it is not exact and saturates.
	// 4294967296.0 is 2^32, whose low 32 bits are 0, so it catches a conversion that drops the
	// high bits. -0.0 is exact and gives 0, while -1e-300 is a fraction that merely rounds to 0.
	const struct {
		double fValue;
		bool fExact;
		int32_t fRounded;
	} kCases[] = {
		{ 0.0, true, 0 }, { -0.0, true, 0 }, { 3.0, true, 3 }, { -17.0, true, -17 },
		{ 2147483647.0, true, kMaxLong }, { -2147483648.0, true, kMinLong },
		{ 2.5, false, 3 }, { -2.5, false, -3 }, { 0.999999, false, 1 }, { -1e-300, false, 0 },
		{ 2147483648.0, false, kMaxLong }, { -2147483649.0, false, kMinLong }, { 4294967296.0, false, kMaxLong },
		{ 1e300, false, kMaxLong }, { -1e300, false, kMinLong }, { kInfinity, false, kMaxLong }, { -kInfinity, false, kMinLong },
		{ std::nan(""), false, 0 },
	};
	for (const auto& c : kCases) {
		// No row expects 12345, so an ExactLong that returns true without storing a value fails
		// the comparison below.
		int32_t whole = 12345;
		EXPECT_EQ(operators::ExactLong(c.fValue, whole), c.fExact) << c.fValue;
		// The stored value is checked only after a true answer; what whole holds after false is
		// left open here, so callers can't build on it from this test.
		if (c.fExact) {
			EXPECT_EQ(whole, c.fRounded) << c.fValue;
		}
		// Unlike ExactLong, both rounding functions have to answer for every row, including the
		// fractions, the infinities and NaN.
		EXPECT_EQ(RoundToLong(c.fValue), c.fRounded) << c.fValue;
		EXPECT_EQ(operators::RoundToLongOfWhole(c.fValue), c.fRounded) << c.fValue;
	}
}

TEST_F(OperatorsNumbers, PointOnePlusPointTwoEqualsPointThree)
{
	ResultCell sum, result;
	LanguageValue left, right, third;
	RealNumber(0.1)(left);
	RealNumber(0.2)(right);
	ASSERT_EQ(ApplyOperator(left, right, OpPlus, sum.fCell, false, Context()), 0);
	// In doubles 0.1 + 0.2 gives 0.30000000000000004. This check reads the raw value from the cell
	// to make sure the difference is still there; with an exact 0.3 the comparison below would
	// pass without the precision playing a part.
	ASSERT_NE(CellGet<double>(&sum.fCell, kValueOffset), 0.3) << "the sum is not exactly 0.3";
	RealNumber(0.3)(third);
	// The result cell of the addition goes straight in as the left operand, so the inexact sum
	// reaches the comparison unchanged.
	ASSERT_EQ(ApplyOperator(sum.fCell, third, OpEqual, result.fCell, false, Context()), 0);
	EXPECT_EQ(DescribeOperand(result.fCell), "bool 1");
}

TEST_F(OperatorsNumbers, PrecisionComesFromTheRootOrTheDefault)
{
	// With a precision of 0.5, 1 and 1.4 are 0.4 apart and count as equal, so > must be false for
	// them too; 1.6 is 0.6 away and counts as greater.
	fProcess.Root()->SetRealComparisonPrecision(0.5);
	EXPECT_EQ(Apply(RealNumber(1), OpEqual, RealNumber(1.4), Context()), "bool 1");
	EXPECT_EQ(Apply(RealNumber(1.4), OpGreater, RealNumber(1), Context()), "bool 0");
	EXPECT_EQ(Apply(RealNumber(1.6), OpGreater, RealNumber(1), Context()), "bool 1");

	// The default is still 1e-6 here, so setting the root's precision must not write through to
	// it.
	EXPECT_EQ(GetDefaultComparisonPrecision(), 1e-6);
	EXPECT_EQ(Apply(RealNumber(1), OpEqual, RealNumber(1.4), nullptr), "bool 0") << "no context: the default";
	// A default of 1.0 covers the gap of 0.4 that 1e-6 did not, which shows that the null context
	// reads the current default and not a fixed number.
	SetDefaultComparisonPrecision(1.0);
	EXPECT_EQ(Apply(RealNumber(1), OpEqual, RealNumber(1.4), nullptr), "bool 1");
	// The default outlives this test, so it has to be put back for whatever runs later in the same
	// program. The checks above are EXPECTs, which carry on after a failure; an ASSERT between the
	// two setters could return early and leave 1.0 behind.
	SetDefaultComparisonPrecision(1e-6);
}

TEST_F(OperatorsNumbers, MixedNumbersWidenTheLeftOperand)
{
	ExpectCases({
					{ Long(2), OpPlus, RealNumber(0.5), "real 2.5", "long and real give a real" },
					{ RealNumber(0.5), OpPlus, Long(2), "real 2.5", "" },
					{ Long(2), OpPlus, Int64(3), "int64 5", "long and 64-bit give 64-bit" },
					{ Int64(3), OpPlus, Long(2), "int64 5", "" },
					{ Int64(3), OpPlus, RealNumber(0.5), "real 3.5", "64-bit and real give a real" },
					{ Long(3), OpDivide, RealNumber(2), "real 1.5", "" },
					{ Long(3), OpLess, RealNumber(3.0000001), "bool 0", "widened comparisons use the precision" },
					{ Long(7), OpBackslash, RealNumber(2), "real 3", "widened: real floor" },
					{ Long(-7), OpBackslash, RealNumber(2), "real -4", "" },
				},
		Context());
}

TEST_F(OperatorsNumbers, SixtyFourBitIntegers)
{
	// The 64-bit rows repeat the rules for longs with their own wrap point, except that a shift is
	// refused with error 12. 2^40 * 4 is 2^42, far beyond 32 bits, so narrowing either the operand
	// or the product would show. A long on the right is widened first, hence 5 % 0 still answers
	// as int64.
	ExpectCases({
					{ Int64(std::numeric_limits<int64_t>::max()), OpPlus, Int64(1), "int64 " + std::to_string(kMinInt64), "wraps at 64 bits" },
					{ Int64(1LL << 40), OpMultiply, Long(4), "int64 " + std::to_string(1LL << 42), "" },
					{ Int64(7), OpDivide, Int64(2), "real 3.5", "" },
					{ Int64(2), OpPower, Int64(3), "real 8", "" },
					{ Int64(-7), OpBackslash, Int64(2), "int64 -3", "" },
					{ Int64(-7), OpModulo, Int64(2), "int64 -1", "" },
					{ Int64(5), OpBackslash, Int64(0), "int64 0", "zero divisor" },
					{ Int64(5), OpModulo, Long(0), "int64 0", "zero divisor" },
					{ Int64(kMinInt64), OpBackslash, Int64(-1), "int64 " + std::to_string(kMinInt64), "smallest by -1" },
					{ Int64(kMinInt64), OpModulo, Long(-1), "int64 0", "smallest by -1" },
					{ Int64(1LL << 40), OpGreater, Long(5), "bool 1", "" },
					{ Int64(5), OpEqual, Int64(5), "bool 1", "" },
					{ Int64(5), OpShiftLeft, Int64(1), "error 12", "" },
				},
		Context());
}

TEST_F(OperatorsNumbers, Times)
{
	ExpectCases({
					{ Time(3600), OpPlus, Time(60), "time 3660", "" },
					{ Time(60), OpMinus, Time(3600), "time -3540", "" },
					{ Time(7), OpBackslash, Time(2), "time 3", "" },
					{ Time(7), OpModulo, Time(2), "time 1", "" },
					{ Time(5), OpBackslash, Time(0), "time 0", "zero divisor" },
					{ Time(5), OpModulo, Time(0), "time 0", "zero divisor" },
					{ Time(kMinLong), OpBackslash, Time(-1), "time -2147483648", "smallest by -1" },
					{ Time(kMinLong), OpModulo, Time(-1), "time 0", "" },
					{ Time(kMaxLong), OpPlus, Time(1), "time -2147483648", "wraps" },
					{ Time(7), OpDivide, Time(2), "real 3.5", "" },
					{ Time(7), OpMultiply, Time(2), "real 14", "" },
					{ Time(2), OpPower, Time(3), "real 8", "" },
					{ Time(2), OpLess, Time(3), "bool 1", "" },
					{ Time(2), OpEqual, Time(2), "bool 1", "" },
					{ Time(2), OpAnd, Time(3), "error 12", "" },
					// A time with a number: seconds as reals.
					{ Time(60), OpPlus, Long(5), "real 65", "" },
					{ RealNumber(100), OpMinus, Time(60), "real 40", "number on the left keeps its place" },
					{ Time(7), OpBackslash, RealNumber(2), "real 3", "floor" },
					{ Time(7), OpModulo, Long(0), "real 0", "zero divisor" },
					{ Time(5), OpEqual, RealNumber(5.0000001), "bool 1", "= uses the precision" },
					{ Time(5), OpLess, RealNumber(5.0000001), "bool 1", "< compares exactly" },
					{ RealNumber(5.0000001), OpGreaterOrEqual, Time(5), "bool 1", "" },
					{ Time(5), OpLessOrEqual, RealNumber(4.9999999), "bool 0", "<= compares exactly" },
					{ Time(5), OpOr, Long(1), "error 12", "" },
				},
		Context());
}

TEST_F(OperatorsNumbers, UnaryMinusNegatesTheRightOperandInPlace)
{
	// The last argument asks for the right operand to be negated before the operator runs: 5 -
	// (-3) is 8.
	EXPECT_EQ(Apply(Long(5), OpMinus, Long(3), Context(), true), "long 8");
	EXPECT_EQ(Apply(RealNumber(1), OpPlus, RealNumber(0.25), Context(), true), "real 0.75");
	EXPECT_EQ(Apply(Int64(1), OpPlus, Int64(4), Context(), true), "int64 -3");
	// Negating the smallest long wraps back to itself, and subtracting that from 0 wraps once more
	// to the same value.
	EXPECT_EQ(Apply(Long(0), OpMinus, Long(kMinLong), Context(), true), "long -2147483648") << "negating the smallest wraps";
	// With an empty left operand the operator code plays no part: the right operand becomes the
	// result, here after its negation.
	EXPECT_EQ(Apply(Empty(), OpMultiply, Long(4), Context(), true), "long -4") << "the first operand negated";
	EXPECT_EQ(Apply(MacHandle("ab"), OpMultiply, Long(2), Context(), true), "text2 ") << "-2 repetitions";
	EXPECT_EQ(Apply(Empty(), OpMultiply, Fixed("ab"), Context(), true), "text24 ab") << "texts are not negated";

	// These operands are kept in variables so that they can be looked at after the call. The right
	// one is changed from 2.5 to -2.5 for good, so a caller that wants its value again has to keep
	// a copy.
	LanguageValue left, right;
	ResultCell result;
	Long(1)(left);
	RealNumber(2.5)(right);
	ASSERT_EQ(ApplyOperator(left, right, OpPlus, result.fCell, true, Context()), 0);
	EXPECT_EQ(DescribeOperand(right), "real -2.5");
	EXPECT_EQ(DescribeOperand(left), "long 1") << "the left operand is not changed";
}

// Every operator code over extreme numbers, times and dates: an answer or a row's error,
// never a trap (the sanitizer build runs this too); 13 and 19 are defined for nothing.
TEST_F(OperatorsNumbers, ExtremeOperandsUnderEveryOperator)
{
	const double inf = std::numeric_limits<double>::infinity();
	const std::vector<Operand> operands = {
		Long(kMinLong), Long(-1), Long(0), Long(31), Long(32), Long(kMaxLong),
		Int64(kMinInt64), Int64(-1), Int64(0), Int64(std::numeric_limits<int64_t>::max()),
		RealNumber(NAN), RealNumber(inf), RealNumber(-inf), RealNumber(-0.0), RealNumber(1e300), RealNumber(-2147483648.5), RealNumber(0.5),
		Time(kMinLong), Time(-1), Time(0), Time(kMaxLong),
		Date(0, 0, 0), Date(1, 1, 1), Date(31, 12, 32767)
	};
	// 27 codes, 24 by 24 operands and both minus settings make 31104 calls. The upper bound is a
	// literal and does not move with kLastOperatorCode.
	for (int code = 0; code <= 26; ++code) {
		for (size_t i = 0; i < operands.size(); ++i) {
			for (size_t j = 0; j < operands.size(); ++j) {
				for (bool minus : { false, true }) {
					// The cells are filled again for each call because the unary minus changes the
					// right operand in place; shared cells would carry the negated value into
					// later combinations.
					ResultCell left, right, result;
					operands[i](left.fCell);
					operands[j](right.fCell);
					int16_t error = ApplyOperator(left.fCell, right.fCell, uBYTE(code), result.fCell, minus, Context());
					std::string where = "code " + std::to_string(code) + ", operands " + std::to_string(i) + " and " + std::to_string(j);
					if (code == OpPlusMinus || code == OpTilde || code > kLastOperatorCode) {
						EXPECT_NE(error, 0) << where;
					}
					if (error != 0) {
						EXPECT_TRUE(error == kErrorNumberOperator || error == kErrorDateOperator || error == kErrorOperandKinds) << where << ": " << error;
						// A refused operation has to leave the result undefined, so that no
						// partial value can be taken for an answer.
						EXPECT_EQ(result.fCell.fKind, lkUndefined) << where;
					} else {
						uBYTE kind = result.fCell.fKind;
						// None of the operands is a text, so a text kind in the result would be
						// wrong for any code.
						EXPECT_TRUE(kind == lkReal || kind == lkLongInteger || kind == lkInt64 || kind == lkTime || kind == lkBoolean || kind == lkDate) << where << ": kind " << int(kind);
					}
				}
			}
		}
	}
}

} // namespace
