/*
 * Computes one operator on two language values and returns an error number, 0 meaning success.
 * ApplyOperator applies the unary minus, rounds reals for bit operators and widens a whole left
 * operand, then Dispatch chooses a row by the left kind and the right kind. The rows rely on that
 * order: the long row reads the right cell as a long without testing its kind. Real comparisons
 * use a precision taken from the context's root, or from a process-wide default without one.
 * AppendTextInPlace is a separate road that extends a text inside its own cell.
 */
#include "language/interpreter/Operators.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "values/VQzPointer.h"
#include "language/interpreter/OperatorKernels.h"
#include "language/interpreter/OperatorsInternal.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageConversions.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "runtime/formats/DateTimeText.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <new>

using namespace operators;

namespace {

// Atomic because the value is process-wide. Relaxed access is enough, as no other data is
// published along with it.
std::atomic<double> sDefaultPrecision{ 1e-6 };

bool IsBitOperator(uBYTE inOperator)
{
	// The range test relies on the shift and bit tokens being numbered consecutively, from
	// OpShiftRight to OpBitTest. A token inserted between them would have its real operands
	// rounded to longs.
	return inOperator == OpAnd || inOperator == OpOr || inOperator == OpCaretBar || (inOperator >= OpShiftRight && inOperator <= OpBitTest);
}

bool IsPointerKind(uBYTE inKind)
{
	return inKind == lkPointer || inKind == lkPointerRecord;
}

// "=" and "#" are the only operators a Null operand allows.
int16_t NullEquality(uBYTE inOperator, bool inEqual, LanguageValue& outResult)
{
	// Other operators return before outResult is written, so it is meaningful only when 0 is
	// returned.
	if (inOperator == OpEqual)
		SetBoolean(outResult, inEqual);
	else if (inOperator == OpNotEqual)
		SetBoolean(outResult, !inEqual);
	else
		return kErrorOperandKinds;
	return 0;
}

bool IsPointerAbsent(const LanguageValue& inCell)
{
	VQzPointer* pointer = nullptr;
	// The conversion hands over a reference that has to be released here, even though only its
	// presence matters.
	LanguageValueToPointer(inCell, &pointer);
	if (!pointer)
		return true;
	pointer->Release();
	return false;
}

// Whether a picture, object, pointer or collection holds nothing.
bool IsReferenceAbsent(const LanguageValue& inCell)
{
	switch (inCell.fKind) {
		case lkPicture: return IsPictureAbsent(inCell);
		case lkPointer:
		case lkPointerRecord: return IsPointerAbsent(inCell);
		// Objects and collections end here: the callers send no kind besides these and the ones
		// listed above.
		default: return GetCellReference(inCell) == nullptr;
	}
}

// Null on the left.
int16_t ApplyNullLeft(const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult)
{
	// Mirrors the rows of Dispatch that have Null on the right, so that Null = x and x = Null
	// answer alike. A kind changed in one place must be changed in the other.
	switch (inRight.fKind) {
		case lkUndefined:
		case lkNull:
			return NullEquality(inOperator, true, outResult);
		case lkPicture:
		case lkObject:
		case lkPointer:
		case lkPointerRecord:
		case lkCollection:
			return NullEquality(inOperator, IsReferenceAbsent(inRight), outResult);
		default:
			return NullEquality(inOperator, false, outResult);
	}
}

// Two reals, or a time and a number taken as seconds (inTimes: ordering compares exactly).
int16_t ApplyRealOperator(double inLeft, double inRight, uBYTE inOperator, double inPrecision, bool inTimes, LanguageValue& outResult)
{
	double value = inLeft;
	// Takes +, -, *, / and %. The modulo rounds both sides to longs first: 7.6 % 3 is 8 % 3, which
	// gives 2.
	if (CombineReals(value, inRight, inOperator)) {
		SetReal(outResult, value);
		return 0;
	}
	switch (inOperator) {
		case OpPower: SetReal(outResult, std::pow(inLeft, inRight)); return 0;
		case OpBackslash: SetReal(outResult, std::floor(RealQuotient(inLeft, inRight))); return 0;
		default: break;
	}
	if (!IsComparisonOperator(inOperator))
		return kErrorNumberOperator;
	// Times order exactly; they are equal within the precision all the same.
	if (inTimes && inOperator != OpEqual && inOperator != OpNotEqual)
		SetBoolean(outResult, operators::CompareOrdered(inLeft, inRight, inOperator));
	else
		SetBoolean(outResult, CompareReals(inLeft, inRight, inOperator, inPrecision));
	return 0;
}

// Returns -1 for an operator that is not a comparison. That is only a signal: each caller replaces
// it with the error number of its own kind. Longs and times widen to 64 bits without loss, so one
// version serves them all.
int16_t CompareOrdered(int64_t inLeft, int64_t inRight, uBYTE inOperator, LanguageValue& outResult)
{
	if (!IsComparisonOperator(inOperator))
		return -1;
	SetBoolean(outResult, operators::CompareOrdered(inLeft, inRight, inOperator));
	return 0;
}

int16_t ApplyLongOperator(int32_t inLeft, int32_t inRight, uBYTE inOperator, LanguageValue& outResult)
{
	if (int32_t whole = inLeft; CombineWholes(whole, inRight, inOperator)) {
		SetLong(outResult, whole);
		return 0;
	}
	// Unsigned, so that a right shift fills with zeros (-1 shifted right by 28 gives 15) and bit
	// 31 can be set or tested without signed overflow.
	const uint32_t left = uint32_t(inLeft);
	// Counts and bit numbers outside 0 to 31 select nothing.
	const bool inRange = inRight >= 0 && inRight < 32;
	switch (inOperator) {
		case OpDivide: SetReal(outResult, RealQuotient(inLeft, inRight)); return 0;
		case OpPower: SetReal(outResult, std::pow(double(inLeft), double(inRight))); return 0;
		case OpAnd: SetLong(outResult, int32_t(left & uint32_t(inRight))); return 0;
		case OpOr: SetLong(outResult, int32_t(left | uint32_t(inRight))); return 0;
		case OpCaretBar: SetLong(outResult, int32_t(left ^ uint32_t(inRight))); return 0;
		case OpShiftRight: SetLong(outResult, inRange ? int32_t(left >> inRight) : 0); return 0;
		case OpShiftLeft: SetLong(outResult, inRange ? int32_t(left << inRight) : 0); return 0;
		// An out-of-range bit number leaves the value unchanged for set and clear, whereas the
		// shifts give 0 and the test gives false.
		case OpBitSet: SetLong(outResult, inRange ? int32_t(left | (1u << inRight)) : inLeft); return 0;
		case OpBitClear: SetLong(outResult, inRange ? int32_t(left & ~(1u << inRight)) : inLeft); return 0;
		case OpBitTest: SetBoolean(outResult, inRange && (left & (1u << inRight)) != 0); return 0;
		default:
			return CompareOrdered(inLeft, inRight, inOperator, outResult) == 0 ? 0 : kErrorNumberOperator;
	}
}

int16_t ApplyInt64Operator(int64_t inLeft, int64_t inRight, uBYTE inOperator, LanguageValue& outResult)
{
	// Bit operators have no case here: they fall through to the comparison and come back as
	// kErrorNumberOperator.
	if (int64_t whole = inLeft; CombineWholes(whole, inRight, inOperator)) {
		SetInt64(outResult, whole);
		return 0;
	}
	switch (inOperator) {
		// Both sides become doubles before dividing, so values beyond 2^53 may lose their last
		// digits.
		case OpDivide: SetReal(outResult, RealQuotient(inLeft, inRight)); return 0;
		case OpPower: SetReal(outResult, std::pow(double(inLeft), double(inRight))); return 0;
		default:
			return CompareOrdered(inLeft, inRight, inOperator, outResult) == 0 ? 0 : kErrorNumberOperator;
	}
}

int16_t ApplyTimeOperator(int32_t inLeft, int32_t inRight, uBYTE inOperator, LanguageValue& outResult)
{
	// A time times a number is a real; the other whole operators keep a time.
	if (int32_t whole = inLeft; inOperator != OpMultiply && CombineWholes(whole, inRight, inOperator)) {
		SetTime(outResult, whole);
		return 0;
	}
	double real = double(inLeft);
	switch (inOperator) {
		case OpDivide:
		case OpMultiply: CombineReals(real, double(inRight), inOperator); SetReal(outResult, real); return 0;
		case OpPower: SetReal(outResult, std::pow(double(inLeft), double(inRight))); return 0;
		default:
			return CompareOrdered(inLeft, inRight, inOperator, outResult) == 0 ? 0 : kErrorNumberOperator;
	}
}

DateFields GetDate(const LanguageValue& inCell)
{
	// The braces fill DateFields by position, so its members must stay in the order day, month,
	// year.
	return { CellGet<int16_t>(&inCell, kDateDayOffset), CellGet<int16_t>(&inCell, kDateMonthOffset), CellGet<int16_t>(&inCell, kDateYearOffset) };
}

void SetDate(LanguageValue& outCell, const DateFields& inDate)
{
	outCell.fKind = lkDate;
	CellSet<int16_t>(&outCell, kDateDayOffset, inDate.fDay);
	CellSet<int16_t>(&outCell, kDateMonthOffset, inDate.fMonth);
	CellSet<int16_t>(&outCell, kDateYearOffset, inDate.fYear);
}

int16_t ApplyDateOperator(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult)
{
	DateFields left = GetDate(inLeft);
	DateFields right = GetDate(inRight);
	if (inOperator == OpMinus) {
		// Both dates become day counts from the same origin, so month lengths and leap years need
		// no care here: 1 March 2024 minus 28 February 2024 gives 2.0.
		double days = double(DaysSince1904(left.fDay, left.fMonth, left.fYear));
		CombineReals(days, double(DaysSince1904(right.fDay, right.fMonth, right.fYear)), OpMinus);
		SetReal(outResult, days);
		return 0;
	}
	// Packs year, month and day with the year weighing most, so one integer comparison orders
	// dates: 1 January 2024 comes after 31 December 2023 although its day and month are smaller.
	// 64 bits are needed because the year is multiplied by 2^32.
	auto key = [](const DateFields& d) { return (int64_t(d.fYear) * 65536 + d.fMonth) * 65536 + d.fDay; };
	return CompareOrdered(key(left), key(right), inOperator, outResult) == 0 ? 0 : kErrorDateOperator;
}

// A date moved by a number of days; a number on the left is swapped to the right.
int16_t MoveDate(const LanguageValue& inDate, double inDays, uBYTE inOperator, LanguageValue& outResult)
{
	if (inOperator != OpPlus && inOperator != OpMinus)
		return kErrorOperandKinds;
	// Held in 64 bits so that negating the smallest long gives 2147483648 instead of wrapping. The
	// clamp below then brings it back to the largest long.
	int64_t days = RoundToLong(inDays);
	if (inOperator == OpMinus)
		days = operators::Negated(days);
	DateFields moved;
	AddDaysToDate(GetDate(inDate), int32_t(std::clamp<int64_t>(days, INT32_MIN, INT32_MAX)), moved);
	SetDate(outResult, moved);
	return 0;
}

int16_t ComparePointers(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, VDBLanguageContext* inContext, LanguageValue& outResult)
{
	if (inOperator != OpEqual && inOperator != OpNotEqual)
		return kErrorOperandKinds;
	VQzPointer* left = nullptr;
	VQzPointer* right = nullptr;
	LanguageValueToPointer(inLeft, &left);
	LanguageValueToPointer(inRight, &right);
	// Either pointer may be null here, so ArePointersEqual must accept null. Both references are
	// kept until it has answered.
	bool equal = ArePointersEqual(inContext, left, right);
	if (left)
		left->Release();
	if (right)
		right->Release();
	SetBoolean(outResult, inOperator == OpEqual ? equal : !equal);
	return 0;
}

void Negate(LanguageValue& ioCell)
{
	// Works on the cell itself. Other kinds, times included, are left as they are and raise no
	// error.
	switch (ioCell.fKind) {
		case lkReal: CellSet<double>(&ioCell, kValueOffset, operators::Negated(CellGet<double>(&ioCell, kValueOffset))); break;
		case lkLongInteger: CellSet<int32_t>(&ioCell, kValueOffset, operators::Negated(CellGet<int32_t>(&ioCell, kValueOffset))); break;
		case lkInt64: CellSet<int64_t>(&ioCell, kValueOffset, operators::Negated(CellGet<int64_t>(&ioCell, kValueOffset))); break;
		default: break;
	}
}

// The rows, once both operands have their final kinds.
int16_t Dispatch(const LanguageValue& inLeft, const LanguageValue& inRight, uBYTE inOperator, LanguageValue& outResult, const OperatorSettings& inSettings)
{
	// A row that breaks out of the switch still gets the Null test at the end. A row that returns
	// kErrorOperandKinds has already dealt with Null itself or takes no such operand.
	uBYTE right = inRight.fKind;
	switch (inLeft.fKind) {
		case lkReal: {
			double left = CellGet<double>(&inLeft, kValueOffset);
			if (IsNumberKind(right))
				return ApplyRealOperator(left, NumberAsReal(inRight), inOperator, GetOperatorComparisonPrecision(inSettings.fContext), false, outResult);
			if (IsOperandTextKind(right))
				return RepeatText(inRight, left, inOperator, outResult, inSettings);
			// The operands are swapped but the operator is kept, so 3 + date and date + 3 give the
			// same day.
			if (right == lkDate)
				return MoveDate(inRight, left, inOperator, outResult);
			if (right == lkPicture)
				return TransformPicture(inRight, left, inOperator, outResult);
			if (right == lkTime)
				return ApplyRealOperator(left, NumberAsReal(inRight), inOperator, GetOperatorComparisonPrecision(inSettings.fContext), true, outResult);
			break;
		}
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText:
			if (IsOperandTextKind(right))
				return ApplyTextOperator(inLeft, inRight, inOperator, outResult, inSettings);
			if (IsNumberKind(right))
				return RepeatText(inLeft, NumberAsReal(inRight), inOperator, outResult, inSettings);
			break;
		case lkDate:
			if (right == lkDate)
				return ApplyDateOperator(inLeft, inRight, inOperator, outResult);
			if (IsNumberKind(right))
				return MoveDate(inLeft, NumberAsReal(inRight), inOperator, outResult);
			break;
		case lkUndefined:
			if (right == lkNull)
				return NullEquality(inOperator, true, outResult);
			return kErrorOperandKinds;
		case lkBoolean:
			if (right == lkBoolean) {
				// Reduced to true or false before comparing, so two different nonzero payload
				// bytes count as equal.
				bool left = inLeft.fPayload[0] != 0;
				bool other = inRight.fPayload[0] != 0;
				switch (inOperator) {
					case OpEqual: SetBoolean(outResult, left == other); return 0;
					case OpNotEqual: SetBoolean(outResult, left != other); return 0;
					case OpAnd: SetBoolean(outResult, left && other); return 0;
					case OpOr: SetBoolean(outResult, left || other); return 0;
					default: return kErrorBooleanOperator;
				}
			}
			break;
		case lkLongInteger: // widening leaves a long only against a long
			return ApplyLongOperator(CellGet<int32_t>(&inLeft, kValueOffset), CellGet<int32_t>(&inRight, kValueOffset), inOperator, outResult);
		case lkInt64: {
			// A long on the right is not widened beforehand, so it is read as four bytes and
			// sign-extended here. Anything else must be a 64-bit integer, which the widening in
			// ApplyOperator ensures.
			int64_t other = right == lkLongInteger ? CellGet<int32_t>(&inRight, kValueOffset) : CellGet<int64_t>(&inRight, kValueOffset);
			return ApplyInt64Operator(CellGet<int64_t>(&inLeft, kValueOffset), other, inOperator, outResult);
		}
		case lkPicture:
			if (IsNumberKind(right))
				return TransformPicture(inLeft, NumberAsReal(inRight), inOperator, outResult);
			if (IsOperandTextKind(right))
				return SearchPictureKeywords(inLeft, inRight, inOperator, outResult, inSettings);
			if (right == lkPicture)
				return CombinePictures(inLeft, inRight, inOperator, outResult);
			if (right == lkNull)
				return NullEquality(inOperator, IsPictureAbsent(inLeft), outResult);
			return kErrorOperandKinds;
		case lkTime:
			if (right == lkTime)
				return ApplyTimeOperator(CellGet<int32_t>(&inLeft, kValueOffset), CellGet<int32_t>(&inRight, kValueOffset), inOperator, outResult);
			if (IsNumberKind(right))
				return ApplyRealOperator(NumberAsReal(inLeft), NumberAsReal(inRight), inOperator, GetOperatorComparisonPrecision(inSettings.fContext), true, outResult);
			break;
		case lkPointer:
		case lkPointerRecord:
			if (right == lkNull)
				return NullEquality(inOperator, IsPointerAbsent(inLeft), outResult);
			if (IsPointerKind(right))
				return ComparePointers(inLeft, inRight, inOperator, inSettings.fContext, outResult);
			return kErrorOperandKinds;
		case lkBlob:
			if (right == lkNull)
				return NullEquality(inOperator, false, outResult);
			return kErrorOperandKinds;
		case lkObject:
		case lkCollection:
			if (right == lkNull)
				return NullEquality(inOperator, GetCellReference(inLeft) == nullptr, outResult);
			return kErrorOperandKinds;
		case lkNull:
			return ApplyNullLeft(inRight, inOperator, outResult);
		default:
			return kErrorOperandKinds;
	}
	// A number, text, date, boolean or time against Null is never equal.
	if (right == lkNull)
		return NullEquality(inOperator, false, outResult);
	return kErrorOperandKinds;
}

} // namespace

namespace operators {

int32_t NearestLongAtTheEnds(double inValue)
{
	// NaN has to leave first: it fails both comparisons below and would reach a conversion to
	// int32_t that is undefined for it.
	if (std::isnan(inValue))
		return 0;
	// Only values between -2147483648 and -2147483647 reach the rounding: -2147483647.4 gives
	// -2147483647 and -2147483647.5 gives -2147483648.
	return inValue > 0 ? 2147483647 : inValue <= -2147483648.0 ? int32_t(-2147483647 - 1) : int32_t(std::round(inValue));
}

ulmo::VIntlMgr* OperatorSettings::IntlManager() const
{
	// A context without a manager of its own falls back to the default one, just like no context
	// at all.
	ulmo::VIntlMgr* manager = fContext ? fContext->GetIntlManager() : nullptr;
	return manager ? manager : ulmo::VIntlMgr::GetDefaultMgr();
}

double NumberAsReal(const LanguageValue& inCell)
{
	switch (inCell.fKind) {
		case lkReal: return CellGet<double>(&inCell, kValueOffset);
		case lkLongInteger:
		case lkTime: return double(CellGet<int32_t>(&inCell, kValueOffset));
		// Exact up to 2^53 in size. Larger integers round to the nearest double, so neighbours can
		// compare equal once the other operand is a real.
		case lkInt64: return double(CellGet<int64_t>(&inCell, kValueOffset));
		default: return 0.0;
	}
}

} // namespace operators

double GetDefaultComparisonPrecision()
{
	return sDefaultPrecision.load(std::memory_order_relaxed);
}

void SetDefaultComparisonPrecision(double inPrecision)
{
	sDefaultPrecision.store(inPrecision, std::memory_order_relaxed);
}

double GetOperatorComparisonPrecision(VDBLanguageContext* inContext)
{
	// Changing the default has no effect on an operator run with a context that has a root.
	if (VDBLanguageRoot* root = inContext ? inContext->GetRoot() : nullptr)
		return root->GetRealComparisonPrecision();
	return GetDefaultComparisonPrecision();
}

bool AppendTextInPlace(LanguageValue& ioText, const LanguageValue& inText, const LanguageValue* inTarget, VDBLanguageContext* inContext)
{
	// False means the text was not appended here, and the caller has to join the two another way.
	if (ioText.fKind != lkUnicodeText || inText.fKind != lkUnicodeText || !inContext || !inContext->GetRoot() || !inContext->GetRoot()->IsUnicodeMode())
		return false;
	uBYTE* record = CellBytes(ioText) + kInlineStringOffset;
	const std::u16string_view chars = ulmo::VInlineString::View(CellBytes(inText) + kInlineStringOffset);
	// The cheapest road comes first: room in the record itself, then room past a sharer in
	// inTarget, and only then a copy.
	if (ulmo::VInlineString::AppendInPlace(record, chars))
		return true;
	if (inTarget && inTarget->fKind == lkUnicodeText && ulmo::VInlineString::AppendPastSharer(record, CellBytes(*inTarget) + kInlineStringOffset, chars))
		return true;
	// A copy grows by half again what it needs, so that the next lines find room.
	ulmo::VString text;
	ulmo::VInlineString::GetString(record, text);
	try {
		text.AppendUniChars(reinterpret_cast<const UniChar*>(chars.data()), ulmo::VIndex(chars.size()));
	} catch (const std::bad_alloc&) {
		return false;
	}
	// Released only once text holds the joined characters. A failed append above thus leaves the
	// record intact, and chars is still readable if both arguments are the same cell.
	ulmo::VInlineString::Release(record);
	ulmo::VInlineString::InitFromString(record, text);
	return true;
}

int16_t ApplyOperator(const LanguageValue& inLeft, LanguageValue& ioRight, uBYTE inOperator, LanguageValue& outResult, bool inUnaryMinus, VDBLanguageContext* inContext)
{
	// Changes the caller's right operand, which stays negated after the call, even when the
	// operator then fails.
	if (inUnaryMinus)
		Negate(ioRight);

	// Computed aside so that a result cell that is also an operand is read intact.
	LanguageValue result;
	// Dispatch may fail without writing to the cell, and the clearing that follows reads this
	// kind.
	result.fKind = lkUndefined;
	int16_t error = 0;

	// An undefined value times anything gives the right operand, minus included: undefined * -5 is
	// -5. Dispatch would refuse the pair.
	if (inLeft.fKind == lkUndefined && inOperator == OpMultiply) {
		if (!AssignLanguageValue(ioRight, result)) {
			ClearLanguageValue(result);
			outResult.fKind = lkUndefined;
			return kErrorMemoryFull;
		}
		CopyLanguageValue(result, outResult);
		return 0;
	}

	// Numbers are converted in copies: only their kind and eight bytes count.
	const LanguageValue* left = &inLeft;
	const LanguageValue* right = &ioRight;
	LanguageValue leftNumber, rightNumber;
	// Must come before the widening. With 6 & 2.6, the right side becomes 3, both are longs and
	// the result is 2. Otherwise the 6 would turn into a real, and the real row has no bit
	// operators.
	if (IsBitOperator(inOperator)) {
		if (left->fKind == lkReal) {
			SetLong(leftNumber, RoundToLong(CellGet<double>(left, 2)));
			left = &leftNumber;
		}
		if (right->fKind == lkReal) {
			SetLong(rightNumber, RoundToLong(CellGet<double>(right, 2)));
			right = &rightNumber;
		}
	}
	// Only the left side is widened, as the rows convert the right one themselves. In 5 + 2.5 the
	// left becomes 5.0. Against text or a date it becomes a real too, so that the real row handles
	// repeating and date moves for all number kinds.
	if (left->fKind == lkLongInteger && right->fKind != lkLongInteger) {
		if (right->fKind == lkInt64)
			SetInt64(leftNumber, CellGet<int32_t>(left, 2));
		else
			SetReal(leftNumber, double(CellGet<int32_t>(left, 2)));
		left = &leftNumber;
	} else if (left->fKind == lkInt64 && right->fKind != lkInt64 && right->fKind != lkLongInteger) {
		SetReal(leftNumber, double(CellGet<int64_t>(left, 2)));
		left = &leftNumber;
	}

	OperatorSettings settings;
	settings.fContext = inContext;
	if (inContext && inContext->GetRoot())
		settings.fUnicodeMode = inContext->GetRoot()->IsUnicodeMode();

	error = Dispatch(*left, *right, inOperator, result, settings);
	// On failure the caller gets an undefined result along with the error, never a partly built
	// value.
	if (error != 0) {
		ClearLanguageValue(result);
		outResult.fKind = lkUndefined;
		return error;
	}
	CopyLanguageValue(result, outResult);
	return 0;
}
