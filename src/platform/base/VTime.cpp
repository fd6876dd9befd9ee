/*
 * Converts between a single 64-bit millisecond count and calendar fields, texts, streams and other
 * value types, for moments and for durations. Moments are decoded by splitting the stamp into a
 * day number and a time of day, and encoded by the reverse sum once the fields have passed a range
 * check. Both text readers walk a trimmed copy of the input with the same cursor. A stamp of 0
 * doubles as the null date, so the null flag and the stamp must be updated together; the paths
 * that mean the real origin moment clear the flag themselves.
 */
#include "platform/base/VTime.h"

#include "platform/base/VCivilDays.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueHelpers.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

namespace ulmo {

namespace {

constexpr sLONG8 kMsPerSecond = 1000;
constexpr sLONG8 kMsPerMinute = 60 * kMsPerSecond;
constexpr sLONG8 kMsPerHour = 60 * kMsPerMinute;
constexpr sLONG8 kMsPerDay = 24 * kMsPerHour;

// Days from 1970-01-01 back to the stamp's origin, 0000-01-01.
constexpr sLONG8 kOriginDays = DaysFromCivil(0, 1, 1);
// The stamp of 1970-01-01T00:00:00Z: 719528 days of 86400000 ms, or 62167219200000. Adding it
// turns a count since 1970 into a stamp, subtracting it does the reverse.
constexpr sLONG8 kUnixEpochStamp = -kOriginDays * kMsPerDay;

// A signed sum overflows only when both operands have the same sign, so the sign of b alone tells
// which bound was passed.
sLONG8 SaturatingAdd(sLONG8 a, sLONG8 b)
{
	sLONG8 r;
	if (__builtin_add_overflow(a, b, &r))
		return b > 0 ? std::numeric_limits<sLONG8>::max() : std::numeric_limits<sLONG8>::min();
	return r;
}

// Calendar parts in 64 bits, so that unchecked input can be held before it is range-checked. The
// all-zero default is also what a null date reads as.
struct Fields {
	sLONG8 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

Fields FieldsFromStamp(sLONG8 inStamp)
{
	Fields f;
	// Floor division keeps the time of day between 0 and 86399999 for stamps before the origin
	// too. Stamp -1 gives day -1 and 86399999 ms, the last millisecond of the previous day;
	// truncating division would give day 0 and a negative time.
	sLONG8 days = FloorDiv(inStamp, kMsPerDay);
	sLONG8 msOfDay = FloorMod(inStamp, kMsPerDay);
	CivilFromDays(days + kOriginDays, f.year, f.month, f.day);
	f.hour = msOfDay / kMsPerHour;
	f.minute = msOfDay / kMsPerMinute % 60;
	f.second = msOfDay / kMsPerSecond % 60;
	f.ms = msOfDay % kMsPerSecond;
	return f;
}

// The order of the tests matters: year and month are bounded before they are narrowed to sLONG for
// the month length. Second 60 is refused, so a leap second cannot be entered.
bool FieldsInRange(sLONG8 y, sLONG8 mo, sLONG8 d, sLONG8 h, sLONG8 mi, sLONG8 s, sLONG8 ms)
{
	return y >= 0 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= VTime::GetDaysInMonth(sLONG(y), sLONG(mo))
		&& h >= 0 && h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59 && ms >= 0 && ms <= 999;
}

// Does no checking: callers pass fields that FieldsInRange has accepted, which also keeps the
// products far from the 64-bit bounds.
sLONG8 StampFromFields(sLONG8 y, sLONG8 mo, sLONG8 d, sLONG8 h, sLONG8 mi, sLONG8 s, sLONG8 ms)
{
	return (DaysFromCivil(y, mo, d) - kOriginDays) * kMsPerDay + h * kMsPerHour + mi * kMsPerMinute + s * kMsPerSecond + ms;
}

// Local offset from UTC, in seconds, at a moment given as milliseconds since 1970.
sLONG LocalOffsetAt(sLONG8 inUnixMs)
{
	// Rounds down, so a moment with a fraction before 1970 falls in the second that contains it:
	// -1 ms is second -1, not 0.
	time_t t = time_t(FloorDiv(inUnixMs, kMsPerSecond));
	struct tm local;
	// A moment the C library cannot convert is treated as having no offset, that is as UTC.
	if (!localtime_r(&t, &local))
		return 0;
	return sLONG(local.tm_gmtoff);
}

// The sign, then the digits zero-padded to inWidth. Without printf: every date a record
// stores is formatted here.
void AppendPadded(std::string& ioText, sLONG8 inValue, int inWidth)
{
	char digits[24];
	// Negating in unsigned arithmetic is defined even for the smallest 64-bit value. The width
	// counts digits only and is a minimum: -5 at width 4 gives "-0005", and 12345 at width 4 is
	// not cut.
	uint64_t magnitude = inValue < 0 ? 0 - uint64_t(inValue) : uint64_t(inValue);
	char* end = std::to_chars(digits, digits + sizeof(digits), magnitude).ptr;
	if (inValue < 0)
		ioText += '-';
	if (int count = int(end - digits); count < inWidth)
		ioText.append(size_t(inWidth - count), '0');
	ioText.append(digits, end);
}

std::string FormatISO(const Fields& f, bool inWithMs)
{
	std::string s;
	AppendPadded(s, f.year, 4);
	s += '-';
	AppendPadded(s, f.month, 2);
	s += '-';
	AppendPadded(s, f.day, 2);
	s += 'T';
	AppendPadded(s, f.hour, 2);
	s += ':';
	AppendPadded(s, f.minute, 2);
	s += ':';
	AppendPadded(s, f.second, 2);
	if (inWithMs) {
		s += '.';
		AppendPadded(s, f.ms, 3);
	}
	return s;
}

// A cursor over the UTF-16 text being parsed.
struct Scanner {
	const UniChar* p;
	const UniChar* end;

	bool AtEnd() const { return p == end; }
	bool Accept(UniChar c)
	{
		if (p < end && *p == c) {
			++p;
			return true;
		}
		return false;
	}
	bool IsDigit() const { return p < end && *p >= '0' && *p <= '9'; }
	// Exactly inCount digits.
	bool Digits(int inCount, sLONG8& outValue)
	{
		outValue = 0;
		for (int i = 0; i < inCount; ++i) {
			if (!IsDigit())
				return false;
			outValue = outValue * 10 + (*p++ - '0');
		}
		return true;
	}
};

} // namespace

// --- VDuration

void VDuration::SetDuration(sLONG8 inDays, sLONG8 inHours, sLONG8 inMinutes, sLONG8 inSeconds, sLONG8 inMilliseconds)
{
	sLONG8 total = 0;
	const sLONG8 parts[5][2] = { { inDays, kMsPerDay }, { inHours, kMsPerHour }, { inMinutes, kMsPerMinute }, { inSeconds, kMsPerSecond }, { inMilliseconds, 1 } };
	for (const auto& part : parts) {
		sLONG8 ms;
		// Each product is clamped on its own before it joins the total. With 1 hour and 30 minutes
		// the parts are 3600000 and 1800000, total 5400000.
		if (__builtin_mul_overflow(part[0], part[1], &ms))
			ms = (part[0] < 0) ? std::numeric_limits<sLONG8>::min() : std::numeric_limits<sLONG8>::max();
		total = SaturatingAdd(total, ms);
	}
	SetMilliseconds(total);
}

void VDuration::Add(const VDuration& inDuration)
{
	SetMilliseconds(SaturatingAdd(fMilliseconds, inDuration.fMilliseconds));
}

void VDuration::Substract(const VDuration& inDuration)
{
	sLONG8 other = inDuration.fMilliseconds;
	// The minimum value has no positive counterpart, so -other would overflow. Adding the maximum
	// and then 1 gives the same result in two steps: -1 minus the minimum is -1 + max + 1, exactly
	// the maximum.
	SetMilliseconds(other == std::numeric_limits<sLONG8>::min() ? SaturatingAdd(SaturatingAdd(fMilliseconds, std::numeric_limits<sLONG8>::max()), 1) : SaturatingAdd(fMilliseconds, -other));
}

sLONG VDuration::GetLong() const
{
	return Long8ToLong(fMilliseconds);
}

void VDuration::GetString(VString& outString) const
{
	std::string s;
	// Work on the magnitude in unsigned to keep the minimum value defined.
	uLONG8 ms = fMilliseconds < 0 ? uLONG8(0) - uLONG8(fMilliseconds) : uLONG8(fMilliseconds);
	if (fMilliseconds < 0)
		s += '-';
	char buf[64];
	// Hours take the whole quotient, while minutes and seconds are reduced modulo 60. -5400250 ms
	// becomes "-1:30:00.250", the sign having been written already.
	std::snprintf(buf, sizeof(buf), "%llu:%02llu:%02llu", (unsigned long long)(ms / kMsPerHour), (unsigned long long)(ms / kMsPerMinute % 60), (unsigned long long)(ms / kMsPerSecond % 60));
	s += buf;
	if (ms % 1000) {
		std::snprintf(buf, sizeof(buf), ".%03llu", (unsigned long long)(ms % 1000));
		s += buf;
	}
	outString = s.c_str();
}

void VDuration::FromReal(Real inValue)
{
	SetMilliseconds(RealToLong8(inValue));
}

void VDuration::FromString(const VString& inString)
{
	VString text(inString);
	text.TrimeSpaces();
	Scanner sc{ text.GetCPointer(), text.GetCPointer() + text.GetLength() };
	bool negative = sc.Accept('-');
	sLONG8 hours = 0;
	bool anyDigit = false;
	// The bound stops the accumulation before it can overflow. A longer run of digits leaves the
	// cursor on a digit, the colon test then fails, and the text is read as a plain number of
	// milliseconds.
	while (sc.IsDigit() && hours < 1000000000000LL) {
		hours = hours * 10 + (*sc.p++ - '0');
		anyDigit = true;
	}
	sLONG8 minutes, seconds, ms = 0;
	// Minutes and seconds need exactly two digits below 60, and a fraction exactly three.
	// "1:30:00.250" gives 5400250, while "1500" has no colon and falls through to the plain
	// number. The && chain also ensures that minutes and seconds are set before they are used.
	if (anyDigit && sc.Accept(':') && sc.Digits(2, minutes) && minutes < 60 && sc.Accept(':') && sc.Digits(2, seconds) && seconds < 60) {
		if (sc.Accept('.')) {
			if (!sc.Digits(3, ms)) {
				SetMilliseconds(text.GetLong8());
				return;
			}
		}
		if (sc.AtEnd()) {
			VDuration d;
			d.SetDuration(0, hours, minutes, seconds, ms);
			// The duration built here is never negative, so negating it cannot overflow even when
			// it has saturated at the maximum.
			SetMilliseconds(negative ? -d.fMilliseconds : d.fMilliseconds);
			return;
		}
	}
	SetMilliseconds(text.GetLong8());
}

void VDuration::FromValue(const VValueSingle& inValue)
{
	if (inValue.IsNull()) {
		// The field is set directly because SetMilliseconds would mark the value not null.
		fMilliseconds = 0;
		SetNull(true);
	} else if (inValue.GetValueKind() == VK_STRING)
		FromString(static_cast<const VString&>(inValue));
	else
		SetMilliseconds(inValue.GetLong8());
}

CompareResult VDuration::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	CompareResult result;
	if (CompareNulls(*this, inValue, result))
		return result;
	VDuration other;
	other.FromValue(inValue);
	// Compares instead of subtracting, since the difference of two 64-bit counts can overflow.
	return fMilliseconds < other.fMilliseconds ? CR_SMALLER : (fMilliseconds > other.fMilliseconds ? CR_BIGGER : CR_EQUAL);
}

VError VDuration::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	return ioStream->PutLong8(fMilliseconds);
}

VError VDuration::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	sLONG8 ms = 0;
	VError err = ioStream->GetLong8(ms);
	// A failed read leaves the previous duration untouched.
	if (err == VE_OK)
		SetMilliseconds(ms);
	return err;
}

// --- VTime: stamp and calendar

VTime VTime::Now()
{
	VTime t;
	t.FromSystemTime();
	return t;
}

void VTime::FromSystemTime()
{
	auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
	FromMillisecondsSince1970(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

// Derives the null flag from the stamp, so 0 gives the null date. Code that means the origin
// moment itself has to clear the flag afterwards or set the members directly.
void VTime::FromStamp(sLONG8 inStamp)
{
	fStamp = inStamp;
	fIsNull = inStamp == 0;
}

sLONG8 VTime::GetMillisecondsSince1970() const
{
	// A stamp read from outside may lie anywhere: the difference saturates.
	return fIsNull ? 0 : SaturatingAdd(fStamp, -kUnixEpochStamp);
}

void VTime::FromMillisecondsSince1970(sLONG8 inMilliseconds)
{
	// Bypasses FromStamp so that the result is a date whatever the count: -62167219200000 gives
	// stamp 0 and still is not null.
	fStamp = SaturatingAdd(inMilliseconds, kUnixEpochStamp);
	fIsNull = false;
}

void VTime::SetNull(bool inIsNull)
{
	// Marking a date not null keeps its moment; the stamp 0 stays the null date it cannot be
	// told from.
	if (inIsNull)
		fStamp = 0;
	fIsNull = inIsNull || fStamp == 0;
}

bool VTime::IsLeapYear(sLONG inYear)
{
	// Century years count only when divisible by 400: 1900 is not a leap year, 2000 is, and so is
	// year 0.
	return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0;
}

sLONG VTime::GetDaysInMonth(sLONG inYear, sLONG inMonth)
{
	static const sLONG kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
	// The answer 0 for a bad month makes any day fail the range check; SetField also relies on it
	// to skip its clamping.
	if (inMonth < 1 || inMonth > 12)
		return 0;
	return (inMonth == 2 && IsLeapYear(inYear)) ? 29 : kDays[inMonth - 1];
}

bool VTime::FromUTCTime(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour, sLONG inMinute, sLONG inSecond, sLONG inMillisecond)
{
	// Tested before the ranges, so a zero month or day gives the null date and success whatever
	// the other arguments hold.
	if (inMonth == 0 || inDay == 0) {
		SetNull(true);
		return true;
	}
	if (!FieldsInRange(inYear, inMonth, inDay, inHour, inMinute, inSecond, inMillisecond))
		return false;
	fStamp = StampFromFields(inYear, inMonth, inDay, inHour, inMinute, inSecond, inMillisecond);
	// The one moment whose stamp is 0 is read as the null date, which it cannot be told from.
	fIsNull = fStamp == 0;
	return true;
}

void VTime::GetUTCTime(sWORD& outYear, sWORD& outMonth, sWORD& outDay, sWORD& outHour, sWORD& outMinute, sWORD& outSecond, sWORD& outMillisecond) const
{
	Fields f;
	// For the null date the default fields stay in place and every output is 0.
	if (!fIsNull)
		f = FieldsFromStamp(fStamp);
	outYear = sWORD(f.year);
	outMonth = sWORD(f.month);
	outDay = sWORD(f.day);
	outHour = sWORD(f.hour);
	outMinute = sWORD(f.minute);
	outSecond = sWORD(f.second);
	outMillisecond = sWORD(f.ms);
}

sLONG VTime::GetLocalOffset() const
{
	return fIsNull ? 0 : LocalOffsetAt(fStamp - kUnixEpochStamp);
}

bool VTime::FromLocalTime(sLONG inYear, sLONG inMonth, sLONG inDay, sLONG inHour, sLONG inMinute, sLONG inSecond, sLONG inMillisecond)
{
	if (inMonth == 0 || inDay == 0) {
		SetNull(true);
		return true;
	}
	if (!FieldsInRange(inYear, inMonth, inDay, inHour, inMinute, inSecond, inMillisecond))
		return false;
	sLONG8 asUTC = StampFromFields(inYear, inMonth, inDay, inHour, inMinute, inSecond, inMillisecond) - kUnixEpochStamp;
	// The offset is that of the moment itself: guess from the fields read as UTC, then correct
	// once more for a change of offset (daylight saving) between the guess and the result.
	sLONG8 guess = asUTC - sLONG8(LocalOffsetAt(asUTC)) * 1000;
	// With local time one hour ahead of UTC, and two from 01:00 UTC on the day of change, take
	// local 01:30 that day. Read as UTC it is past the change, so the guess subtracts two hours
	// and lands on 23:30 the day before. The offset there is one hour, and the second pass gives
	// the right 00:30 UTC.
	sLONG8 moment = asUTC - sLONG8(LocalOffsetAt(guess)) * 1000;
	FromStamp(moment + kUnixEpochStamp);
	return true;
}

void VTime::GetLocalTime(sWORD& outYear, sWORD& outMonth, sWORD& outDay, sWORD& outHour, sWORD& outMinute, sWORD& outSecond, sWORD& outMillisecond) const
{
	VTime local(*this);
	// The copy's stamp is shifted so that decoding it as UTC yields local fields. Only the stamp
	// is written: the null flag stays as copied, even if the shift lands on 0.
	if (!fIsNull)
		local.fStamp = SaturatingAdd(fStamp, sLONG8(GetLocalOffset()) * 1000);
	local.GetUTCTime(outYear, outMonth, outDay, outHour, outMinute, outSecond, outMillisecond);
}

// Each of these getters decodes the whole stamp again; GetUTCTime gives all the fields for one
// decoding.
sWORD VTime::GetYear() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).year); }
sWORD VTime::GetMonth() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).month); }
sWORD VTime::GetDay() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).day); }
sWORD VTime::GetHour() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).hour); }
sWORD VTime::GetMinute() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).minute); }
sWORD VTime::GetSecond() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).second); }
sWORD VTime::GetMillisecond() const { return fIsNull ? 0 : sWORD(FieldsFromStamp(fStamp).ms); }

namespace {

enum class Field {
	Year,
	Month,
	Day,
	Hour,
	Minute,
	Second,
	Ms
};

// Shared by the seven setters: decodes the current date, replaces one field and encodes the
// result. ioTime changes only through the final FromUTCTime, so a refused value leaves it as it
// was.
bool SetField(VTime& ioTime, Field inField, sLONG inValue)
{
	Fields f;
	if (ioTime.IsNull()) {
		f.month = 1;
		f.day = 1;
	} else {
		sWORD y, mo, d, h, mi, s, ms;
		ioTime.GetUTCTime(y, mo, d, h, mi, s, ms);
		f = Fields{ y, mo, d, h, mi, s, ms };
	}
	switch (inField) {
		case Field::Year: f.year = inValue; break;
		case Field::Month: f.month = inValue; break;
		case Field::Day: f.day = inValue; break;
		case Field::Hour: f.hour = inValue; break;
		case Field::Minute: f.minute = inValue; break;
		case Field::Second: f.second = inValue; break;
		case Field::Ms: f.ms = inValue; break;
	}
	if (inField == Field::Year || inField == Field::Month) {
		sLONG last = VTime::GetDaysInMonth(sLONG(f.year), sLONG(f.month));
		// Setting year 2023 on 2024-02-29 gives February 28. With month 13 the length is 0,
		// nothing is clamped, and the range check below refuses it.
		if (last > 0 && f.day > last)
			f.day = last;
	}
	// This check cannot be left to FromUTCTime, which takes a month or day 0 as a request for the
	// null date: SetMonth(0) would then erase the date and return true.
	if (!FieldsInRange(f.year, f.month, f.day, f.hour, f.minute, f.second, f.ms))
		return false;
	return ioTime.FromUTCTime(sLONG(f.year), sLONG(f.month), sLONG(f.day), sLONG(f.hour), sLONG(f.minute), sLONG(f.second), sLONG(f.ms));
}

} // namespace

bool VTime::SetYear(sLONG inYear) { return SetField(*this, Field::Year, inYear); }
bool VTime::SetMonth(sLONG inMonth) { return SetField(*this, Field::Month, inMonth); }
bool VTime::SetDay(sLONG inDay) { return SetField(*this, Field::Day, inDay); }
bool VTime::SetHour(sLONG inHour) { return SetField(*this, Field::Hour, inHour); }
bool VTime::SetMinute(sLONG inMinute) { return SetField(*this, Field::Minute, inMinute); }
bool VTime::SetSecond(sLONG inSecond) { return SetField(*this, Field::Second, inSecond); }
bool VTime::SetMillisecond(sLONG inMillisecond) { return SetField(*this, Field::Ms, inMillisecond); }

sLONG VTime::GetWeekDay() const
{
	if (fIsNull)
		return -1;
	// 1970-01-01 was a Thursday.
	sLONG8 days = FloorDiv(fStamp, kMsPerDay) + kOriginDays;
	// The 4 is Thursday's index when Sunday is 0. The remainder is negative for days well before
	// 1970: day -5 gives -1, corrected to 6, a Saturday.
	sLONG8 wd = (days + 4) % 7;
	return sLONG(wd < 0 ? wd + 7 : wd);
}

sLONG8 VTime::GetJulianDay() const
{
	if (fIsNull)
		return 0;
	// 2440588 is the Julian day number of 1970-01-01.
	return FloorDiv(fStamp, kMsPerDay) + kOriginDays + 2440588;
}

void VTime::AddMilliseconds(sLONG8 inMilliseconds)
{
	if (fIsNull)
		return;
	FromStamp(SaturatingAdd(fStamp, inMilliseconds));
	// A date that was null on entry has already returned, so the flag can be set here only because
	// the sum is exactly 0.
	if (fIsNull)
		fIsNull = false; // landing on the origin by arithmetic is still a date
}

void VTime::Substract(const VTime& inOther, VDuration& outDuration) const
{
	if (fIsNull || inOther.fIsNull) {
		outDuration.SetMilliseconds(0);
		return;
	}
	sLONG8 r;
	// Overflow requires stamps of opposite signs, so comparing them tells which bound to use.
	if (__builtin_sub_overflow(fStamp, inOther.fStamp, &r))
		r = fStamp > inOther.fStamp ? std::numeric_limits<sLONG8>::max() : std::numeric_limits<sLONG8>::min();
	outDuration.SetMilliseconds(r);
}

// --- VTime: texts

void VTime::GetXMLString(VString& outString) const
{
	if (fIsNull) {
		outString = "0000-00-00T00:00:00.000Z";
		return;
	}
	outString = (FormatISO(FieldsFromStamp(fStamp), true) + 'Z').c_str();
}

void VTime::GetRfc3339String(VString& outString) const
{
	if (fIsNull) {
		outString = "0000-00-00T00:00:00Z";
		return;
	}
	Fields f = FieldsFromStamp(fStamp);
	outString = (FormatISO(f, f.ms != 0) + 'Z').c_str();
}

void VTime::GetRfc822String(VString& outString) const
{
	if (fIsNull) {
		outString.Clear();
		return;
	}
	static const char* const kDays[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
	static const char* const kMonths[12] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
	Fields f = FieldsFromStamp(fStamp);
	char buf[64];
	// The null test above must stay ahead of this line, because GetWeekDay returns -1 for a null
	// date and would index before the table. The names come from fixed tables and so do not vary
	// with the locale.
	std::snprintf(buf, sizeof(buf), "%s, %02lld %s %04lld %02lld:%02lld:%02lld GMT", kDays[GetWeekDay()], (long long)f.day, kMonths[f.month - 1], (long long)f.year, (long long)f.hour, (long long)f.minute, (long long)f.second);
	outString = buf;
}

void VTime::GetStringLocalTime(VString& outString) const
{
	if (fIsNull) {
		outString = "0000-00-00T00:00:00.000Z";
		return;
	}
	sLONG offset = GetLocalOffset();
	std::string s = FormatISO(FieldsFromStamp(SaturatingAdd(fStamp, sLONG8(offset) * 1000)), true);
	// The sign is taken off first because / and % would carry it into both parts. -12600 seconds
	// gives 12600, then 3 hours and 210 % 60 = 30 minutes, written "-03:30".
	sLONG a = offset < 0 ? -offset : offset;
	s += offset < 0 ? '-' : '+';
	AppendPadded(s, a / 3600, 2);
	s += ':';
	AppendPadded(s, a / 60 % 60, 2);
	outString = s.c_str();
}

// Works on local variables and writes the members only once the whole text is accepted, so false
// leaves the date unchanged. It is the callers that then make it null.
bool VTime::ParseISO(const VString& inString, bool inRequireTimeAndZone)
{
	VString text(inString);
	text.TrimeSpaces();
	Scanner sc{ text.GetCPointer(), text.GetCPointer() + text.GetLength() };
	sLONG8 y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
	if (!sc.Digits(4, y) || !sc.Accept('-') || !sc.Digits(2, mo) || !sc.Accept('-') || !sc.Digits(2, d))
		return false;
	bool hasTime = false;
	if (sc.Accept('T') || sc.Accept('t') || sc.Accept(' ')) {
		hasTime = true;
		if (!sc.Digits(2, h) || !sc.Accept(':') || !sc.Digits(2, mi))
			return false;
		if (sc.Accept(':')) {
			if (!sc.Digits(2, s))
				return false;
			if (sc.Accept('.') || sc.Accept(',')) {
				if (!sc.IsDigit())
					return false;
				// Milliseconds from the first three digits; the rest is cut.
				int n = 0;
				while (sc.IsDigit()) {
					if (n < 3)
						ms = ms * 10 + (*sc.p - '0');
					++n;
					++sc.p;
				}
				// Scales a short fraction up to milliseconds: ".5" reads 5, then becomes 50 and
				// 500. For ".1239" the loop above has stopped at 123 and nothing is added.
				for (; n < 3; ++n)
					ms *= 10;
			}
		}
	}
	sLONG8 offsetMinutes = 0;
	bool hasZone = false;
	if (sc.Accept('Z') || sc.Accept('z'))
		hasZone = true;
	else if (sc.p < sc.end && (*sc.p == '+' || *sc.p == '-')) {
		// A numeric offset needs a time before it, which also keeps a date followed by "-" from
		// being read as having a zone. "Z" directly after a date is accepted.
		if (!hasTime)
			return false;
		bool negative = *sc.p++ == '-';
		sLONG8 oh, om = 0;
		if (!sc.Digits(2, oh))
			return false;
		// After the offset's hours come a colon and two digits, two digits alone, or nothing, in
		// which case the minutes stay 0.
		if (sc.Accept(':')) {
			if (!sc.Digits(2, om))
				return false;
		} else if (sc.IsDigit() && !sc.Digits(2, om))
			return false;
		if (oh > 14 || om > 59)
			return false;
		offsetMinutes = (oh * 60 + om) * (negative ? -1 : 1);
		hasZone = true;
	}
	if (!sc.AtEnd())
		return false;
	if (inRequireTimeAndZone && (!hasTime || !hasZone))
		return false;
	// The null date's own text must be recognised before the range check, which would refuse its
	// month 0. This lets the output of GetXMLString for a null date be read back.
	if (y == 0 && mo == 0 && d == 0 && h == 0 && mi == 0 && s == 0 && ms == 0 && offsetMinutes == 0) {
		SetNull(true);
		return true;
	}
	if (!FieldsInRange(y, mo, d, h, mi, s, ms))
		return false;
	// Local time minus its offset is UTC: 10:00+02:00 becomes 08:00Z. The flag is cleared
	// directly, so "0000-01-01T00:00:00Z" is read as a date and not as null.
	fStamp = StampFromFields(y, mo, d, h, mi, s, ms) - offsetMinutes * kMsPerMinute;
	fIsNull = false;
	return true;
}

bool VTime::FromXMLString(const VString& inString)
{
	if (ParseISO(inString, false))
		return true;
	SetNull(true);
	return false;
}

bool VTime::FromRfc3339String(const VString& inString)
{
	if (ParseISO(inString, true))
		return true;
	SetNull(true);
	return false;
}

// --- VTime: value

sLONG VTime::GetLong() const
{
	return Long8ToLong(GetStamp());
}

void VTime::FromReal(Real inValue)
{
	FromStamp(RealToLong8(inValue));
}

void VTime::FromValue(const VValueSingle& inValue)
{
	if (inValue.IsNull())
		SetNull(true);
	else if (inValue.GetValueKind() == VK_TIME)
		*this = static_cast<const VTime&>(inValue);
	else if (inValue.GetValueKind() == VK_STRING)
		FromXMLString(static_cast<const VString&>(inValue));
	else
		FromStamp(inValue.GetLong8());
}

CompareResult VTime::CompareTo(const VValueSingle& inValue, bool inDiacritical) const
{
	VTime other;
	other.FromValue(inValue);
	CompareResult result;
	// Nulls are judged after conversion, so a number 0 or an unreadable text compares as the null
	// date.
	if (CompareNulls(*this, other, result))
		return result;
	return fStamp < other.fStamp ? CR_SMALLER : (fStamp > other.fStamp ? CR_BIGGER : CR_EQUAL);
}

VError VTime::WriteToStream(VStream* ioStream, sLONG inParam) const
{
	// The null date goes out as 0, and FromStamp makes it null again on reading; no separate flag
	// is stored.
	return ioStream->PutLong8(GetStamp());
}

VError VTime::ReadFromStream(VStream* ioStream, sLONG inParam)
{
	sLONG8 stamp = 0;
	VError err = ioStream->GetLong8(stamp);
	if (err == VE_OK)
		FromStamp(stamp);
	return err;
}

} // namespace ulmo
