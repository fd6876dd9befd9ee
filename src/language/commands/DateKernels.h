#pragma once

// The parts of a date, shared by the date commands' body and kernel and the compiled number
// road, which answers them without a call.

#include "platform/base/VCivilDays.h"
#include "platform/base/VTime.h"
#include "runtime/formats/DateTimeText.h"

#include <cstdint>

namespace date_kernels {

// The weekday the commands answer for the empty date (a Monday, as day 0 of the calendar).
constexpr int32_t kEmptyDateWeekDay = 2;

// The commands of a date's parts, the numbers of their rows.
constexpr int16_t kDateDayOfMonth = 23;
constexpr int16_t kDateMonth = 24;
constexpr int16_t kDateYear = 25;
constexpr int16_t kDateDayOfWeek = 114;
constexpr bool IsDatePartCommand(int16_t inCommand)
{
	return inCommand == kDateDayOfMonth || inCommand == kDateMonth || inCommand == kDateYear || inCommand == kDateDayOfWeek;
}

inline int32_t DatePartOf(int16_t inCommand, const DateFields& inDate)
{
	switch (inCommand) {
		case kDateDayOfMonth: return inDate.fDay;
		case kDateMonth: return inDate.fMonth;
		case kDateYear: return inDate.fYear;
		default: {
			// The weekday of the date as a time taken at noon (no time zone moves it to another
			// day) counts it: its days from the civil calendar's origin. A date no time holds
			// (the empty date, a part 0 or out of range) has the empty date's.
			const int32_t year = inDate.fYear;
			const int32_t month = inDate.fMonth;
			const int32_t day = inDate.fDay;
			if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > ulmo::VTime::GetDaysInMonth(year, month))
				return kEmptyDateWeekDay;
			const ulmo::sLONG8 weekday = (ulmo::DaysFromCivil(year, month, day) + 4) % 7; // 1970-01-01, day 0, a Thursday
			return int32_t(weekday < 0 ? weekday + 7 : weekday) + 1;
		}
	}
}

} // namespace date_kernels
