#pragma once

// Dates and times of the language as text: reading typed text with the system's date order
// and the language's century rule, and writing them in the numbered display formats.

#include "platform/base/VTime.h"

// A date value: day = month = year = 0 is the empty date.
struct DateFields {
	ulmo::sWORD fDay = 0;
	ulmo::sWORD fMonth = 0;
	ulmo::sWORD fYear = 0;
	bool operator==(const DateFields&) const = default;
};

// --- Century of two-digit years
// The default-century command: base as a century number (0 or less: none), pivot modulo 100
// (negative: 0; omitted: left as it was).
void SetDefaultCentury(ulmo::sLONG inBase, const ulmo::sLONG* inPivot = nullptr);
// Closing a database resets both to 0.
void ResetDefaultCentury();
// The rule in force: base year (base × 100, or 1900 when there is no base) and pivot (30
// when there is no base).
void GetCenturyRule(ulmo::sLONG& outBaseYear, ulmo::sLONG& outPivot);

// --- Reading
// A date in the system's date order (or an ISO date-time), its month a number or a name as the
// system's medium and long forms and the long and abbreviated formats write it; the empty date
// when it cannot be read.
void ParseDateText(const ulmo::VString& inText, DateFields& outDate);
// Seconds; false when minutes or seconds are 60 or more (the sum is stored still) or the
// sum does not fit 32 bits (0 stored).
bool ParseTimeText(const ulmo::VString& inText, ulmo::sLONG& outSeconds);
// "YYYY-MM-DDTHH:MM:SS" exactly, or a longer RFC 3339 text taken to local time.
bool ParseIsoDateTime(const ulmo::VString& inText, DateFields& outDate, ulmo::sLONG& outSeconds);
// The same on Pascal strings in the Mac character set.
void ParseDateFromPascal(const ulmo::uBYTE* inPascal, DateFields& outDate);
bool ParseTimeFromPascal(const ulmo::uBYTE* inPascal, ulmo::sLONG& outSeconds);

// --- Writing
// Date display formats 0 to 10 (100 added: an empty text for the empty date).
void FormatDateWithTime(const DateFields& inDate, ulmo::sLONG inSeconds, ulmo::sLONG inFormat, ulmo::VString& outText);
void FormatVTimeAsDate(const ulmo::VTime& inTime, ulmo::sLONG inFormat, ulmo::VString& outText, bool inIsLocal);
// Time display formats (100 added: an empty text for a time of 0); a negative duration is
// written as its absolute value with "-" in front.
void FormatDurationText(ulmo::sLONG8 inMilliseconds, ulmo::sLONG inFormat, ulmo::VString& outText);
// Into 81-byte Pascal buffers.
void FormatDateToPascal(const DateFields& inDate, ulmo::uBYTE* outPascal, ulmo::sLONG inFormat);
void FormatTimeToPascal(ulmo::sLONG inSeconds, ulmo::uBYTE* outPascal, ulmo::sLONG inFormat);

// --- Dates
// Days since 1 January 1904; DaysToDate gives the empty date for years below 1.
ulmo::sLONG DateToDays(const DateFields& inDate);
DateFields DaysToDate(ulmo::sLONG inDays);
// The empty date stays empty.
void AddDaysToDate(const DateFields& inDate, ulmo::sLONG inDays, DateFields& outDate);
// The empty date, or year 0 to 22000 with a real month and day.
bool IsValidDate(const DateFields& inDate);
bool IsEmptyDate(const DateFields& inDate);
bool IsCompleteDate(const DateFields& inDate);
bool DatesEqual(const DateFields& inA, const DateFields& inB);
bool IsDateBefore(const DateFields& inA, const DateFields& inB);
bool IsDateAfter(const DateFields& inA, const DateFields& inB);
bool IsDateNotAfter(const DateFields& inA, const DateFields& inB);
// Parts of the pattern that are -1 match anything.
bool DateMatchesPattern(const DateFields& inPattern, const DateFields& inDate);
