// Date and time commands: the current date, time and time stamp, the parts of a date, date
// arithmetic, dates and times from texts and back, and the reading of two-digit years.

#include "language/commands/CommandBodies.h"
#include "language/commands/DateKernels.h"
#include "language/registry/CommandKernels.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageConversions.h"
#include "values/ValueHelpers.h"
#include "platform/base/VTime.h"
#include "runtime/formats/DateTimeText.h"

#include <cstdlib>

using namespace ulmo;

namespace {

using date_kernels::DatePartOf;
using date_kernels::kDateDayOfMonth;
using date_kernels::kDateDayOfWeek;
using date_kernels::kDateMonth;
using date_kernels::kDateYear;

// Command bodies read their parameters from the call block and set a result there, while kernels
// work straight on value cells. The kernels for date parts and date addition answer only calls
// whose values are already in the expected kinds. They return false otherwise, and the body then
// reads the same parameters through the converting getters. Both ways end in one shared
// calculation, DatePartOf or AddToDate, so a change there reaches both. The table at the end ties
// command numbers to bodies, flags and kernels.
void GetLocalNow(sWORD& outYear, sWORD& outMonth, sWORD& outDay, int32_t& outSeconds)
{
	// No application server yet: the date and time of this machine, also for a remote
	// application's processes.
	VTime now;
	now.FromSystemTime();
	sWORD hour, minute, second, millisecond;
	now.GetLocalTime(outYear, outMonth, outDay, hour, minute, second, millisecond);
	// Seconds since midnight, with the milliseconds dropped: 13:05:09 gives 46800 + 300 + 9 =
	// 47109.
	outSeconds = hour * 3600 + minute * 60 + second;
}

void DateToday(CommandCallBlock& ioBlock)
{
	DateFields date;
	int32_t seconds = 0;
	GetLocalNow(date.fYear, date.fMonth, date.fDay, seconds);
	SetResultDate(ioBlock, date);
}

// The date read along with the time is discarded. Date and time asked for by two commands come
// from two clock readings, which can fall on either side of midnight.
void TimeCurrent(CommandCallBlock& ioBlock)
{
	DateFields date;
	int32_t seconds = 0;
	GetLocalNow(date.fYear, date.fMonth, date.fDay, seconds);
	SetResultTime(ioBlock, seconds);
}

// A date held by the call; any other value is the body's.
bool DatePartKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall& inCall)
{
	const LanguageValue& cell = *inArguments[0];
	// The result cell is written only after this test, so a refused call reaches the body with
	// nothing half set.
	if (inCount != 1 || cell.fKind != lkDate || cell.fMode == kPassReference)
		return false;
	DateFields date;
	date.fDay = CellGet<int16_t>(&cell, kDateDayOffset);
	date.fMonth = CellGet<int16_t>(&cell, kDateMonthOffset);
	date.fYear = CellGet<int16_t>(&cell, kDateYearOffset);
	outResult.fKind = lkLongInteger;
	CellSet<int32_t>(&outResult, kValueOffset, DatePartOf(inCall.fCommand, date));
	return true;
}

void DatePart(CommandCallBlock& ioBlock)
{
	// True means the kernel has already answered; going on would compute the result a second time.
	if (RunCommandKernel(&DatePartKernel, ioBlock))
		return;
	DateFields date;
	GetParamDate(ioBlock, 1, date);
	if (HasPendingLanguageError(ioBlock))
		return;
	// Four commands share this body, and the command number picks the part. For the empty date the
	// weekday is 2, while the other parts are the stored fields.
	SetResultLong(ioBlock, DatePartOf(ioBlock.commandNumber, date));
}

// Years and months first (with carries), the day then brought back into its month, the days
// added last.
DateFields AddToDate(DateFields inDate, int32_t inYears, int32_t inMonths, int32_t inDays)
{
	int64_t year = int64_t(inDate.fYear) + inYears;
	int64_t month = inDate.fMonth;
	if (inMonths < 0) {
		// Widened before the sign changes, because the smallest 32-bit number has no positive
		// counterpart in 32 bits. March less 5 months: back is 5, month becomes -2, then 10, and
		// the year drops by one.
		int64_t back = -int64_t(inMonths);
		year -= back / 12;
		month -= back % 12;
		if (month <= 0) {
			month += 12;
			--year;
		}
	} else if (inMonths > 0) {
		// Counting months from 0 makes the division carry correctly: November plus 3 gives index
		// 13, so one more year and month 2. December itself stays index 11 and carries nothing.
		int64_t index = month + inMonths - 1;
		year += index / 12;
		month = index % 12 + 1;
	}
	DateFields empty;
	// The sum is checked while still 64 bits wide, since the cast below would wrap a year that 16
	// bits cannot hold. Year 0 also gives the empty date, so adding only months or days to an
	// empty date usually stays empty.
	if (year == 0 || year < -32768 || year > 32767)
		return empty;
	DateFields date;
	date.fYear = sWORD(year);
	date.fMonth = sWORD(month);
	date.fDay = inDate.fDay;
	// Day 0 counts as the day before the 1st, so moving to day 1 uses up one of the days to add.
	// Fields of 0 plus 2024 years, 12 months and 25 days become 1 December 2024 plus 24 days,
	// which is 25 December 2024.
	if (date.fDay == 0) {
		if (inDays == 0)
			return empty;
		date.fDay = 1;
		--inDays;
	}
	// A day its month lacks does not survive the trip to a day number and back, so it is lowered
	// until it does: 31 January 2023 plus one month ends on 28 February. The test for day 1
	// guarantees the loop ends.
	while (date.fDay > 1 && !(DaysToDate(DateToDays(date)) == date))
		--date.fDay;
	// Must follow the step above: 31 January 2023 plus one month and one day is 28 February plus
	// one day, so 1 March.
	if (inDays != 0) {
		DateFields moved;
		AddDaysToDate(date, inDays, moved);
		date = moved;
	}
	return date;
}

// A long or real value cell read as GetParamLong reads it.
bool LongArgumentOf(const LanguageValue& inCell, int32_t& outValue)
{
	if (inCell.fMode == kPassReference)
		return false;
	if (inCell.fKind == lkLongInteger) {
		outValue = CellGet<int32_t>(&inCell, kValueOffset);
		return true;
	}
	if (inCell.fKind != lkReal)
		return false;
	// The rounding has to agree with GetParamLong, or the same call would give different dates
	// through the kernel and through the body.
	outValue = RoundToLong(CellGet<double>(&inCell, kValueOffset));
	return true;
}

// A date and three numbers (longs or reals) held by the call; any other values are the body's.
bool DateAddKernel(const LanguageValue* const* inArguments, int32_t inCount, LanguageValue& outResult, const CommandKernelCall&)
{
	const LanguageValue& cell = *inArguments[0];
	int32_t years, months, days;
	// The order matters: the count is tested before cells 1 to 3 are read, and the three numbers
	// have values only once every LongArgumentOf has returned true.
	if (inCount != 4 || cell.fKind != lkDate || cell.fMode == kPassReference || !LongArgumentOf(*inArguments[1], years) || !LongArgumentOf(*inArguments[2], months)
		|| !LongArgumentOf(*inArguments[3], days))
		return false;
	DateFields date;
	date.fDay = CellGet<int16_t>(&cell, kDateDayOffset);
	date.fMonth = CellGet<int16_t>(&cell, kDateMonthOffset);
	date.fYear = CellGet<int16_t>(&cell, kDateYearOffset);
	date = AddToDate(date, years, months, days);
	outResult.fKind = lkDate;
	CellSet<int16_t>(&outResult, kDateDayOffset, date.fDay);
	CellSet<int16_t>(&outResult, kDateMonthOffset, date.fMonth);
	CellSet<int16_t>(&outResult, kDateYearOffset, date.fYear);
	return true;
}

void DateAdd(CommandCallBlock& ioBlock)
{
	if (RunCommandKernel(&DateAddKernel, ioBlock))
		return;
	DateFields date;
	GetParamDate(ioBlock, 1, date);
	int32_t years = GetParamLong(ioBlock, 2);
	int32_t months = GetParamLong(ioBlock, 3);
	int32_t days = GetParamLong(ioBlock, 4);
	if (HasPendingLanguageError(ioBlock))
		return;
	SetResultDate(ioBlock, AddToDate(date, years, months, days));
}

// A date passes through unchanged, an undefined value gives the empty date, and any other kind is
// read as text and parsed.
void DateFromText(CommandCallBlock& ioBlock)
{
	DateFields date;
	const uBYTE kind = GetParamKind(ioBlock, 1);
	if (kind == lkDate) {
		GetParamDate(ioBlock, 1, date);
	} else if (kind != lkUndefined) {
		VString text;
		GetParamString(ioBlock, 1, text);
		if (HasPendingLanguageError(ioBlock))
			return;
		ParseDateText(text, date);
		// Fields that do not form a valid date are dropped together, so no partly parsed date is
		// returned.
		if (!IsValidDate(date))
			date = DateFields();
	}
	SetResultDate(ioBlock, date);
}

void TimeFromText(CommandCallBlock& ioBlock)
{
	const uBYTE kind = GetParamKind(ioBlock, 1);
	int32_t seconds = 0;
	if (IsTextKind(kind)) {
		VString text;
		GetParamString(ioBlock, 1, text);
		sLONG parsed = 0;
		ParseTimeText(text, parsed);
		seconds = parsed;
	} else if (kind == lkTime) {
		seconds = GetParamTime(ioBlock, 1);
	} else if (kind != lkUndefined) {
		// Other kinds are taken as a number of seconds, so 3600 gives one hour; an undefined value
		// keeps the 0 set above.
		seconds = GetParamLong(ioBlock, 1);
	}
	if (!HasPendingLanguageError(ioBlock))
		SetResultTime(ioBlock, seconds);
}

void TimeToText(CommandCallBlock& ioBlock)
{
	int32_t seconds = GetParamKind(ioBlock, 1) == lkTime ? GetParamTime(ioBlock, 1) : GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VString text;
	// The formatter takes milliseconds. The product is made in 64 bits because 32 bits would
	// overflow from 2147484 seconds, a little over 596 hours.
	FormatDurationText(sLONG8(seconds) * 1000, 1, text);
	SetResultString(ioBlock, text);
}

// The setting is the program's (every process reads it); the date parser keeps it.
void DateTwoDigitYearSet(CommandCallBlock& ioBlock)
{
	int16_t century = GetParamInteger(ioBlock, 1);
	int16_t pivot = 0;
	bool withPivot = GetOptionalParamInteger(ioBlock, 2, pivot);
	// Checked before the setting is touched, so a parameter error leaves the program's current
	// century and pivot as they were.
	if (HasPendingLanguageError(ioBlock))
		return;
	sLONG pivotValue = pivot;
	// A null pointer says that no pivot was given, which keeps that case distinct from a pivot of
	// 0.
	SetDefaultCentury(century, withPivot ? &pivotValue : nullptr);
}

void TimestampCurrent(CommandCallBlock& ioBlock)
{
	VString text;
	VTime::Now().GetRfc3339String(text);
	SetResultString(ioBlock, text);
}

} // namespace

// The argument counts given with a kernel must match the count the kernel itself tests, 1 for the
// date parts and 4 for the addition. Rows sharing DatePart differ only in their number, which
// DatePartOf switches on; a number it does not know would be answered as a weekday.
const CommandRow kDateRows[] = {
	{ 33, &DateToday, kCommandPreemptive | kCommandSideEffectFree },
	{ 178, &TimeCurrent, kCommandPreemptive | kCommandSideEffectFree },
	{ kDateDayOfMonth, &DatePart, kCommandPreemptive | kCommandSideEffectFree, &DatePartKernel, KernelCounts(1, 1) },
	{ kDateMonth, &DatePart, kCommandPreemptive | kCommandSideEffectFree, &DatePartKernel, KernelCounts(1, 1) },
	{ kDateYear, &DatePart, kCommandPreemptive | kCommandSideEffectFree, &DatePartKernel, KernelCounts(1, 1) },
	{ kDateDayOfWeek, &DatePart, kCommandPreemptive | kCommandSideEffectFree, &DatePartKernel, KernelCounts(1, 1) },
	{ 393, &DateAdd, kCommandPreemptive | kCommandSideEffectFree, &DateAddKernel, KernelCounts(4, 4) },
	{ 102, &DateFromText, kCommandPreemptive | kCommandSideEffectFree },
	{ 179, &TimeFromText, kCommandPreemptive | kCommandSideEffectFree },
	{ 180, &TimeToText, kCommandPreemptive | kCommandSideEffectFree },
	{ 392, &DateTwoDigitYearSet, 0 },
	{ 1445, &TimestampCurrent, kCommandPreemptive },
};

QZ_REGISTER_COMMAND_ROWS(DateCommands, kDateRows);

