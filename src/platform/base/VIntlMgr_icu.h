#pragma once

// ICU helpers shared by the date code that formats through ICU directly.

#include <unicode/datefmt.h>
#include <unicode/locid.h>

namespace ulmo {

// Makes the format's calendar proleptic Gregorian, as every other date computation here is:
// ICU's default turns Julian before 15 October 1582.
void UseProlepticGregorian(icu::DateFormat& ioFormat);

// The locale with the Gregorian calendar: dates are Gregorian days, and the forms that write
// them in a dialect whose calendar is another (Buddhist, Islamic, Persian) write them so too,
// with the dialect's names, digits and patterns, as the numbered formats do.
icu::Locale WithGregorianCalendar(icu::Locale inLocale);

} // namespace ulmo
