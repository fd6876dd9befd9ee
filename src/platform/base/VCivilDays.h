#pragma once

// Day numbers of proleptic Gregorian dates (H. Hinnant's algorithms), for every year: days
// since 1970-01-01, and back. Callers with another origin subtract its day number.

#include "platform/base/VTypes.h"

namespace ulmo {

// Division and remainder rounded toward minus infinity, as day and time-of-day splits need.
constexpr sLONG8 FloorDiv(sLONG8 a, sLONG8 b)
{
	const sLONG8 q = a / b;
	return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The remainder that goes with FloorDiv, taken directly: a - FloorDiv(a, b) * b overflows at
// the lowest values.
constexpr sLONG8 FloorMod(sLONG8 a, sLONG8 b)
{
	const sLONG8 r = a % b;
	return (r != 0 && ((r < 0) != (b < 0))) ? r + b : r;
}

constexpr sLONG8 DaysFromCivil(sLONG8 y, sLONG8 m, sLONG8 d)
{
	y -= m <= 2;
	const sLONG8 era = (y >= 0 ? y : y - 399) / 400;
	const sLONG8 yoe = y - era * 400;
	const sLONG8 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
	const sLONG8 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + doe - 719468;
}

constexpr void CivilFromDays(sLONG8 z, sLONG8& y, sLONG8& m, sLONG8& d)
{
	z += 719468;
	const sLONG8 era = (z >= 0 ? z : z - 146096) / 146097;
	const sLONG8 doe = z - era * 146097;
	const sLONG8 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	const sLONG8 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	const sLONG8 mp = (5 * doy + 2) / 153;
	d = doy - (153 * mp + 2) / 5 + 1;
	m = mp < 10 ? mp + 3 : mp - 9;
	y = yoe + era * 400 + (m <= 2);
}

} // namespace ulmo
