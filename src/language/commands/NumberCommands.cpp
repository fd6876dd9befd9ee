// Number and conversion commands: integer and fractional parts, rounding, truncation,
// remainder, absolute value, roots, trigonometry, random numbers, boolean negation, the real
// comparison tolerance, values to text and back, and UUIDs.

#include "language/commands/CommandBodies.h"
#include "language/commands/NumberKernels.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VSystem.h"
#include "platform/base/VUUID.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

using namespace ulmo;

namespace {

// The localized texts of booleans: items 7 (true) and 8 (false) of list 50.
constexpr int32_t kBooleanTextsList = 50;
constexpr int32_t kTrueTextItem = 7;
constexpr int32_t kFalseTextItem = 8;
constexpr double kMaxRealTolerance = 0.001;

using number_kernels::AbsoluteOfLong;
using number_kernels::FunctionOfOneReal;
using number_kernels::kMathArctangent;
using number_kernels::kMathCosine;
using number_kernels::kMathExponential;
using number_kernels::kMathLogarithm;
using number_kernels::kMathSine;
using number_kernels::kMathTangent;
using number_kernels::kSquareRootCommand;
using number_kernels::RoundOrTruncate;
using number_kernels::StRoundToNearest;

// The integer part as the decimal text of the number (13 significant digits) shows it: a real
// just below an integer that prints as that integer counts as it (2.9999999999999996 is 3). For
// 0 < inValue < 10^13. The text is read only for a fraction within one unit of the text's last
// digit of the next integer; a fraction below 0.5 of a number below 1 leaves 0, whatever form
// its text takes (a tiny number's text is in exponent form: "1.5e-20" has no integer part).
double IntegerPartByText(double inValue)
{
	const double whole = std::floor(inValue);
	const double fraction = inValue - whole; // exact: both are reals of the same range
	if (fraction == 0)
		return whole;
	if (whole == 0) {
		if (inValue < 0.5)
			return 0;
	} else {
		// The unit of the 13th significant digit of a number of n integer digits: 10^(n - 13).
		static constexpr double kTens[] = { 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12 };
		static constexpr double kUnits[] = { 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1 };
		int32_t digits = 0;
		while (digits < 12 && whole >= kTens[digits])
			++digits;
		// The text rounds to the next integer only from half a unit below it.
		if (fraction < 1 - kUnits[digits])
			return whole;
	}
	VString text = FormatRealText(inValue, '.');
	sLONG point = text.FindUniChar('.');
	if (point > 0)
		text.Truncate(point - 1);
	return ParseRealText(text, '.');
}

double IntegerPartOf(double inValue)
{
	StRoundToNearest rounding;
	return inValue > 0 && inValue < 1e13 ? IntegerPartByText(inValue) : std::floor(inValue);
}

// A real or a long integer a value cell holds, as a real; false for any other cell.
bool NumberOf(const LanguageValue& inCell, double& outValue)
{
	if (inCell.fKind == lkReal)
		outValue = CellGet<double>(&inCell, kValueOffset);
	else if (inCell.fKind == lkLongInteger)
		outValue = CellGet<int32_t>(&inCell, kValueOffset);
	else
		return false;
	return true;
}

void SetRealResult(LanguageValue& outResult, double inValue)
{
	outResult.fKind = lkReal;
	CellSet<double>(&outResult, kValueOffset, inValue);
}

bool MathFloorKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	double x;
	if (inCount != 1 || !NumberOf(*inArguments[0], x))
		return false;
	SetRealResult(outResult, IntegerPartOf(x));
	return true;
}

void MathFloor(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&MathFloorKernel, ioBlock))
		return;
	SetResultReal(ioBlock, IntegerPartOf(GetParamReal(ioBlock, 1)));
}

void MathFraction(CommandCallBlock& ioBlock)
{
	StRoundToNearest rounding;
	double x = GetParamReal(ioBlock, 1);
	double result = 0;
	if (std::fabs(x) < 0.9999999999999991) {
		result = std::fabs(x);
	} else if (x < 1e18) {
		VString text = FormatRealText(x, '.');
		sLONG point = text.FindUniChar('.');
		if (point > 0) {
			text.Remove(1, point - 1);
			text.Insert(UniChar('0'), 1);
			result = ParseRealText(text, '.');
		}
	} else if (std::isfinite(x)) {
		double f = std::floor(x);
		if (x - f > 0.9999999999999991)
			f += 1;
		result = std::fabs(x - f);
		if (result < 8.881784197001252e-16)
			result = 0;
	}
	SetResultReal(ioBlock, result);
}

bool MathRoundOrTruncateKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	double x, places;
	if (inCount != 2 || !NumberOf(*inArguments[0], x) || !NumberOf(*inArguments[1], places))
		return false;
	SetRealResult(outResult, RoundOrTruncate(x, places, inCall.fCommand == 95));
	return true;
}

void MathRoundOrTruncate(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&MathRoundOrTruncateKernel, ioBlock))
		return;
	StRoundToNearest rounding;
	const double x = GetParamReal(ioBlock, 1);
	const double places = GetParamReal(ioBlock, 2);
	SetResultReal(ioBlock, RoundOrTruncate(x, places, ioBlock.commandNumber == 95));
}

void MathModulo(CommandCallBlock& ioBlock)
{
	StRoundToNearest rounding;
	if (GetParamKind(ioBlock, 1) == lkLongInteger && GetParamKind(ioBlock, 2) == lkLongInteger) {
		int32_t x = GetParamLong(ioBlock, 1);
		int32_t y = GetParamLong(ioBlock, 2);
		if (y != 0) {
			// -2^31 by -1 overflows the division; its remainder is 0.
			SetResultLong(ioBlock, y == -1 ? 0 : x % y);
			return;
		}
	}
	double x = std::nearbyint(GetParamReal(ioBlock, 1));
	double y = std::nearbyint(GetParamReal(ioBlock, 2));
	double result = 0; // by 0, or with a value that is no number: 0
	if (y != 0 && std::isfinite(x) && std::isfinite(y)) {
		double q = x / y;
		q = std::fabs(q) < 1e12 ? std::trunc(q) : std::floor(q);
		result = x - q * y;
		if (!std::isfinite(result))
			result = 0;
	}
	SetResultReal(ioBlock, result);
}

bool MathAbsoluteKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	if (inCount != 1)
		return false;
	const LanguageValue& cell = *inArguments[0];
	int32_t absolute = 0;
	if (cell.fKind == lkLongInteger && AbsoluteOfLong(CellGet<int32_t>(&cell, kValueOffset), absolute)) {
		outResult.fKind = lkLongInteger;
		CellSet<int32_t>(&outResult, kValueOffset, absolute);
		return true;
	}
	double x;
	if (!NumberOf(cell, x))
		return false;
	SetRealResult(outResult, std::fabs(x));
	return true;
}

void MathAbsolute(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&MathAbsoluteKernel, ioBlock))
		return;
	if (int32_t absolute = 0; GetParamKind(ioBlock, 1) == lkLongInteger && AbsoluteOfLong(GetParamLong(ioBlock, 1), absolute)) {
		SetResultLong(ioBlock, absolute);
		return;
	}
	SetResultReal(ioBlock, std::fabs(GetParamReal(ioBlock, 1)));
}

bool MathFunctionKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	double x;
	if (inCount != 1 || !NumberOf(*inArguments[0], x))
		return false;
	SetRealResult(outResult, FunctionOfOneReal(inCall.fCommand, x));
	return true;
}

void MathFunction(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&MathFunctionKernel, ioBlock))
		return;
	SetResultReal(ioBlock, FunctionOfOneReal(ioBlock.commandNumber, GetParamReal(ioBlock, 1)));
}

void MathRandom(CommandCallBlock& ioBlock)
{
	SetResultLong(ioBlock, VSystem::Random() & 0x7FFF);
}

void BooleanNot(CommandCallBlock& ioBlock)
{
	bool value = GetParamBoolean(ioBlock, 1);
	if (!HasPendingLanguageError(ioBlock))
		SetResultBoolean(ioBlock, !value);
}

void RealComparisonToleranceSet(CommandCallBlock& ioBlock)
{
	double tolerance = GetParamReal(ioBlock, 1);
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (context && context->GetRoot() && tolerance >= 0 && tolerance <= kMaxRealTolerance)
		context->GetRoot()->SetRealComparisonPrecision(tolerance);
}

void BooleanText(bool inValue, VString& outText)
{
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (!manager || !manager->GetListString(kBooleanTextsList, inValue ? kTrueTextItem : kFalseTextItem, outText) || outText.IsEmpty())
		outText = inValue ? "True" : "False";
}

// An array variable given whole stands for its current element number, as in expressions.
void GetParamValueOrCurrentElement(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& outValue)
{
	GetParamValue(ioBlock, inNumber, outValue);
	if (IsArrayValue(outValue)) {
		int32_t current = GetArrayCurrent(outValue);
		ClearLanguageValue(outValue);
		InitLanguageValue(lkReal, 0, outValue);
		CellSet<double>(&outValue, kValueOffset, double(current));
	}
}

// A number's text through the format parameter, when there is one (a text); false otherwise.
// The format is read where its cell keeps it when it can be. outMayRaise: the work may have
// raised a language error (a reference or a named format evaluated).
template <class Write>
bool FormatNumberParam(CommandCallBlock& ioBlock, Write inWrite, bool& outMayRaise)
{
	outMayRaise = false;
	VString format, prepared;
	std::u16string_view units;
	if (!GetParamUnicodeView(ioBlock, 2, units)) {
		if (!GetParamStringIfText(ioBlock, 2, format))
			return false;
		units = format.View();
		outMayRaise = true;
	}
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	bool preparedMayRaise = false;
	units = ResolveDisplayFormatView(context, units, prepared, kFormatKindNumber, preparedMayRaise);
	outMayRaise |= preparedMayRaise || (!units.empty() && units[0] == '|');
	inWrite(context, units);
	return true;
}

// The number a parameter holds itself (not through a variable), read in place.
bool GetLiteralNumberParam(const CommandCallBlock& inBlock, uBYTE& outKind, double& outReal, int64_t& outInteger)
{
	if (inBlock.count < 1 || !inBlock.params || !inBlock.params[0])
		return false;
	const LanguageValue& cell = *inBlock.params[0];
	if (cell.fMode == kPassReference)
		return false;
	outKind = cell.fKind;
	switch (outKind) {
		case lkReal: outReal = CellGet<double>(&cell, kValueOffset); return true;
		case lkInteger: outInteger = CellGet<int16_t>(&cell, kValueOffset); return true;
		case lkLongInteger: outInteger = CellGet<int32_t>(&cell, kValueOffset); return true;
		case lkInt64: outInteger = CellGet<int64_t>(&cell, kValueOffset); return true;
		default: return false;
	}
}

// A number's text in the default format made straight into an empty result cell: one buffer
// of the text's length, no string in between. False, with nothing done, when the text is empty
// (NaN) or its buffer cannot be had.
[[gnu::always_inline]] inline bool MakeNumberTextResult(LanguageValue& outCell, uBYTE inKind, double inReal, int64_t inInteger, KernelTextSpares* inSpares = nullptr)
{
	const bool whole = inKind != lkReal || IsRealTextLong(inReal);
	const sLONG8 integer = inKind != lkReal ? inInteger : whole ? sLONG8(inReal) : 0;
	UniChar units[kRealTextRoom];
	const VIndex count = whole ? LongTextLength(integer) : WriteRealText(inReal, units);
	if (count <= 0)
		return false;
	// The room the string roads gave: an integer's text exactly, a real's the 15 units at least
	// a text appended to takes.
	UniChar* const buffer = NewTextResultBuffer(whole ? count : std::max<VIndex>(count, 15), inSpares);
	if (!buffer)
		return false;
	if (whole)
		WriteLongText(integer, count, buffer);
	else
		std::copy_n(units, count, buffer);
	buffer[count] = 0;
	SetKernelTextResult(outCell, buffer, count);
	return true;
}

// MakeNumberTextResult for an integer: the text's length, one buffer, the digits.
[[gnu::always_inline]] inline bool MakeIntegerTextResult(LanguageValue& outCell, sLONG8 inInteger, KernelTextSpares* inSpares)
{
	const VIndex count = LongTextLength(inInteger);
	UniChar* const buffer = NewTextResultBuffer(count, inSpares);
	if (!buffer)
		return false;
	WriteLongText(inInteger, count, buffer);
	buffer[count] = 0;
	SetKernelTextResult(outCell, buffer, count);
	return true;
}

// MakeNumberTextResult for a real that is not whole or not of 1 to 13 digits, apart from the
// integers' road.
[[gnu::noinline]] bool MakeFractionTextResult(LanguageValue& outCell, double inReal, KernelTextSpares* inSpares)
{
	return MakeNumberTextResult(outCell, lkReal, inReal, 0, inSpares);
}

// A number's text in a display format (resolved), for value_to_text and its kernel.
void WriteNumberInFormat(VDBLanguageContext* inContext, bool inIsReal, double inReal, int64_t inInteger, std::u16string_view inFormat, VString& outText)
{
	if (!inIsReal)
		FormatIntegerWithDisplayFormat(inContext, inInteger, inFormat, outText);
	else if (inFormat == u"&xml")
		VReal::RealToXMLString(inReal, outText);
	else
		FormatRealWithDisplayFormat(inContext, inReal, inFormat, outText);
}

// A number in a display format given as a Unicode text, in a Unicode context; declined for a
// named format (its look-up may raise) and the other kinds.
bool FormattedNumberTextKernel(const LanguageValue& inNumber, const LanguageValue& inFormat, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	const uBYTE kind = inNumber.fKind;
	if (!inCall.fUnicode || (kind != lkReal && kind != lkLongInteger) || inFormat.fKind != lkUnicodeText)
		return false;
	std::u16string_view units = VInlineString::View(CellBytes(inFormat) + kInlineStringOffset);
	if (!units.empty() && (units[0] == '|' || units[0] == ':'))
		return false;
	VString prepared;
	bool mayRaise = false;
	units = ResolveDisplayFormatView(inCall.fContext, units, prepared, kFormatKindNumber, mayRaise);
	if (mayRaise || (!units.empty() && units[0] == '|'))
		return false;
	const bool isReal = kind == lkReal;
	const double real = isReal ? CellGet<double>(&inNumber, kValueOffset) : 0;
	const int32_t integer = isReal ? 0 : CellGet<int32_t>(&inNumber, kValueOffset);
	// A plain format's text goes straight into the result's buffer.
	if (!isReal || units != u"&xml") {
		UniChar formatted[kPlainFormattedRoom];
		if (const VIndex length = FormatNumberInPlainFormat(isReal, real, integer, units, formatted); length >= 0)
			return MakeTextKernelResult(std::u16string_view(formatted, size_t(length)), outResult, inCall.fSpares);
	}
	VString text;
	WriteNumberInFormat(inCall.fContext, isReal, real, integer, units, text);
	SetLanguageValueFromString(text, outResult);
	return true;
}

// The format number a cell holds as GetParamInteger reads it: a whole number of its range.
bool WholeFormatNumberOf(const LanguageValue& inCell, int16_t& outFormat)
{
	double value;
	if (inCell.fKind == lkLongInteger)
		value = CellGet<int32_t>(&inCell, kValueOffset);
	else if (inCell.fKind == lkReal)
		value = CellGet<double>(&inCell, kValueOffset);
	else
		return false;
	if (!(value >= INT16_MIN && value <= INT16_MAX) || value != std::trunc(value))
		return false;
	outFormat = int16_t(value);
	return true;
}

// A date or a time in a format given by its number (1 without one), in a Unicode context.
bool DateOrTimeTextKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	int16_t format = 1;
	if (!inCall.fUnicode || (inCount == 2 && !WholeFormatNumberOf(*inArguments[1], format)))
		return false;
	const LanguageValue& cell = *inArguments[0];
	VString text;
	if (cell.fKind == lkDate) {
		DateFields date;
		date.fDay = CellGet<int16_t>(&cell, kDateDayOffset);
		date.fMonth = CellGet<int16_t>(&cell, kDateMonthOffset);
		date.fYear = CellGet<int16_t>(&cell, kDateYearOffset);
		FormatDateWithTime(date, 0, format, text);
	} else {
		FormatDurationText(sLONG8(CellGet<int32_t>(&cell, kValueOffset)) * 1000, format, text);
	}
	SetLanguageValueFromString(text, outResult);
	return true;
}

// A number or a Unicode text alone, in the default format: a text is its own text (sharing its
// buffer). A number with a format: FormattedNumberTextKernel's; a date or a time:
// DateOrTimeTextKernel's.
bool ValueToTextKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	if (inCount != 1 && inCount != 2)
		return false;
	const LanguageValue& cell = *inArguments[0];
	if (inCount == 1) {
		switch (cell.fKind) {
			case lkReal: {
				const double real = CellGet<double>(&cell, kValueOffset);
				return IsRealTextLong(real) ? MakeIntegerTextResult(outResult, sLONG8(real), inCall.fSpares) : MakeFractionTextResult(outResult, real, inCall.fSpares);
			}
			case lkLongInteger: return MakeIntegerTextResult(outResult, CellGet<int32_t>(&cell, kValueOffset), inCall.fSpares);
			case lkUnicodeText:
				outResult.fKind = lkUnicodeText;
				VInlineString::InitCopy(CellBytes(outResult) + kInlineStringOffset, CellBytes(cell) + kInlineStringOffset);
				return true;
			case lkDate:
			case lkTime: return DateOrTimeTextKernel(inArguments, inCount, outResult, inCall);
			default: return false;
		}
	}
	if (cell.fKind == lkDate || cell.fKind == lkTime)
		return DateOrTimeTextKernel(inArguments, inCount, outResult, inCall);
	return FormattedNumberTextKernel(cell, *inArguments[1], outResult, inCall);
}

void ValueToText(CommandCallBlock& ioBlock)
{
	// Values it holds itself: its kernel's way first.
	if (RunCommandKernel(&ValueToTextKernel, ioBlock))
		return;
	uBYTE kind = lkUndefined;
	double real = 0;
	int64_t number = 0;
	const bool literal = GetLiteralNumberParam(ioBlock, kind, real, number);
	if (literal && ioBlock.count == 1) {
		// A number held by the call, in the default format: its text made once, for the result
		// (the kernel's way), else through a string.
		if (ioBlock.result && ioBlock.result->fKind == lkUndefined && BodiesRunKernels() && MakeNumberTextResult(*ioBlock.result, kind, real, number))
			return;
		VString text;
		if (kind == lkReal)
			AppendRealText(real, text);
		else
			text.AppendLong8(number);
		SetResultString(ioBlock, text);
		return;
	}
	StLanguageValue value;
	if (!literal) {
		GetParamValueOrCurrentElement(ioBlock, 1, value.Get());
		if (HasPendingLanguageError(ioBlock))
			return;
		kind = value->fKind;
		if (kind == lkReal)
			real = CellGet<double>(&value.Get(), kValueOffset);
		else if (kind == lkInteger || kind == lkLongInteger || kind == lkInt64)
			number = kind == lkInteger ? CellGet<int16_t>(&value.Get(), kValueOffset)
				: kind == lkLongInteger ? CellGet<int32_t>(&value.Get(), kValueOffset)
										: CellGet<int64_t>(&value.Get(), kValueOffset);
	}
	VString text;
	if (kind == lkReal || kind == lkInteger || kind == lkLongInteger || kind == lkInt64) {
		bool mayRaise = false;
		const bool isReal = kind == lkReal;
		const bool formatted = FormatNumberParam(ioBlock, [&](VDBLanguageContext* inContext, std::u16string_view inFormat) {
			WriteNumberInFormat(inContext, isReal, real, number, inFormat, text);
		}, mayRaise);
		if (!formatted) {
			if (isReal)
				AppendRealText(real, text);
			else
				text.FromLong8(number);
		}
		// Only a format's reference or name is evaluated after the value's read.
		if (!mayRaise || !HasPendingLanguageError(ioBlock))
			SetResultString(ioBlock, text);
		return;
	}
	if (IsTextKind(kind)) {
		LanguageValueToString(value.Get(), text);
	} else if (kind == lkDate) {
		int16_t format = 1;
		int32_t seconds = 0;
		if (ioBlock.count >= 2)
			format = GetParamInteger(ioBlock, 2);
		GetOptionalParamLong(ioBlock, 3, seconds);
		DateFields date;
		date.fDay = CellGet<int16_t>(&value.Get(), kDateDayOffset);
		date.fMonth = CellGet<int16_t>(&value.Get(), kDateMonthOffset);
		date.fYear = CellGet<int16_t>(&value.Get(), kDateYearOffset);
		FormatDateWithTime(date, seconds, format, text);
	} else if (kind == lkTime) {
		int16_t format = 1;
		if (ioBlock.count >= 2)
			format = GetParamInteger(ioBlock, 2);
		FormatDurationText(sLONG8(CellGet<int32_t>(&value.Get(), kValueOffset)) * 1000, format, text);
	} else if (kind == lkBoolean) {
		BooleanText(value->fPayload[0] != 0, text);
	} else if (kind == lkNull) {
		text = VJSONValue::sNullString;
	} else if (kind != lkUndefined) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	if (!HasPendingLanguageError(ioBlock))
		SetResultString(ioBlock, text);
}

// The separator a value_to_number's second parameter gives: its first character, 0 (the
// system's) for the empty text.
UniChar SeparatorOf(const VString& inText)
{
	return inText.IsEmpty() ? UniChar(0) : inText[0];
}

bool ValueToNumberKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	if (inCount != 1 && inCount != 2)
		return false;
	const LanguageValue& cell = *inArguments[0];
	double result;
	if (cell.fKind == lkUnicodeText) {
		UniChar point = 0;
		if (inCount == 2) {
			if (inArguments[1]->fKind != lkUnicodeText)
				return false;
			VString separator;
			VInlineString::GetString(CellBytes(*inArguments[1]) + kInlineStringOffset, separator);
			point = SeparatorOf(separator);
		}
		result = ParseRealUnits(VInlineString::View(CellBytes(cell) + kInlineStringOffset), point);
	} else if (cell.fKind == lkBoolean) {
		result = cell.fPayload[0] ? 1.0 : 0.0;
	} else if (!NumberOf(cell, result)) {
		return false;
	}
	SetRealResult(outResult, result);
	return true;
}

void ValueToNumber(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&ValueToNumberKernel, ioBlock))
		return;
	StLanguageValue value;
	GetParamValueOrCurrentElement(ioBlock, 1, value.Get());
	if (HasPendingLanguageError(ioBlock))
		return;
	const uBYTE kind = value->fKind;
	double result = 0;
	if (IsTextKind(kind)) {
		VString text, separator;
		LanguageValueToString(value.Get(), text);
		UniChar point = 0;
		if (GetParamStringIfText(ioBlock, 2, separator))
			point = SeparatorOf(separator);
		result = ParseRealText(text, point);
	} else if (IsNumericKind(kind) || kind == lkBoolean) {
		LanguageValueToReal(value.Get(), &result, true);
	} else if (kind != lkUndefined) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return;
	}
	SetResultReal(ioBlock, result);
}

void UUIDGenerate(CommandCallBlock& ioBlock)
{
	VString text;
	VUUID(true).GetString(text);
	SetResultString(ioBlock, text);
}

} // namespace

const CommandRow kNumberRows[] = {
	{ 8, &MathFloor, kCommandPreemptive | kCommandSideEffectFree, &MathFloorKernel, KernelCounts(1, 1) },
	{ 9, &MathFraction, kCommandPreemptive | kCommandSideEffectFree },
	{ 94, &MathRoundOrTruncate, kCommandPreemptive | kCommandSideEffectFree, &MathRoundOrTruncateKernel, KernelCounts(2, 2) },
	{ 95, &MathRoundOrTruncate, kCommandPreemptive | kCommandSideEffectFree, &MathRoundOrTruncateKernel, KernelCounts(2, 2) },
	{ 98, &MathModulo, kCommandPreemptive | kCommandSideEffectFree },
	{ 99, &MathAbsolute, kCommandPreemptive | kCommandSideEffectFree, &MathAbsoluteKernel, KernelCounts(1, 1) },
	{ kSquareRootCommand, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ kMathSine, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ kMathCosine, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ kMathTangent, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ kMathArctangent, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ kMathExponential, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ kMathLogarithm, &MathFunction, kCommandPreemptive | kCommandSideEffectFree, &MathFunctionKernel, KernelCounts(1, 1) },
	{ 100, &MathRandom, kCommandPreemptive | kCommandSideEffectFree },
	{ 34, &BooleanNot, kCommandPreemptive | kCommandSideEffectFree },
	{ 623, &RealComparisonToleranceSet, 0 },
	{ 10, &ValueToText, kCommandPreemptive | kCommandSideEffectFree, &ValueToTextKernel, KernelCounts(1, 2) },
	{ 11, &ValueToNumber, kCommandPreemptive | kCommandSideEffectFree, &ValueToNumberKernel, KernelCounts(1, 2) },
	{ 1066, &UUIDGenerate, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(NumberCommands, kNumberRows);
