#pragma once

// ICU helpers shared by the date code that formats through ICU directly.

#include <unicode/datefmt.h>

namespace ulmo {

// Makes the format's calendar proleptic Gregorian, as every other date computation here is:
// ICU's default turns Julian before 15 October 1582.
void UseProlepticGregorian(icu::DateFormat& ioFormat);

} // namespace ulmo
