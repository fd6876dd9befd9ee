/*
 * Checks the VTime date type and the VDuration it works with: building dates from fields, text,
 * stamps and streams, reading them back, and moving them by durations. Most tests build a date
 * with UTC(), change it, and compare the text from XML() with a literal. A date is held as one
 * signed count of milliseconds, and stamp 0 doubles as the null date, so many cases probe the
 * border between null and real dates. The local time test changes the TZ variable, which the whole
 * process shares.
 */
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include "ValueTestStream.h"

#include <gtest/gtest.h>

#include <limits>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace ulmo;

namespace {

// The text carries all seven fields down to the millisecond, so a single comparison checks the
// whole date. A null date gives a text of zeros.
std::string XML(const VTime& inTime)
{
	VString s;
	inTime.GetXMLString(s);
	return s.ToUTF8();
}

// EXPECT rather than ASSERT, because a fatal assertion can only return from a void function. A
// refused date is therefore reported, and t is still returned.
VTime UTC(sLONG y, sLONG mo, sLONG d, sLONG h = 0, sLONG mi = 0, sLONG s = 0, sLONG ms = 0)
{
	VTime t;
	EXPECT_TRUE(t.FromUTCTime(y, mo, d, h, mi, s, ms));
	return t;
}

} // namespace

TEST(VTime, CalendarFieldsAreChecked)
{
	struct Case {
		sLONG y, mo, d, h, mi, s, ms;
		bool ok;
	};
	// Each refused row has one field just past its range, so a missing check on that field shows
	// up alone. Second 60 is refused too: there are no leap seconds.
	const Case cases[] = {
		{ 2024, 2, 29, 0, 0, 0, 0, true }, // leap year
		{ 2023, 2, 29, 0, 0, 0, 0, false },
		{ 1900, 2, 29, 0, 0, 0, 0, false }, // century, not leap
		{ 2000, 2, 29, 0, 0, 0, 0, true }, // 400th year, leap
		{ 2024, 4, 31, 0, 0, 0, 0, false },
		{ 2024, 12, 31, 23, 59, 59, 999, true },
		{ 2024, 13, 1, 0, 0, 0, 0, false },
		{ 2024, 1, 1, 24, 0, 0, 0, false },
		{ 2024, 1, 1, 0, 60, 0, 0, false },
		{ 2024, 1, 1, 0, 0, 60, 0, false },
		{ 2024, 1, 1, 0, 0, 0, 1000, false },
		{ -1, 1, 1, 0, 0, 0, 0, false },
		{ 10000, 1, 1, 0, 0, 0, 0, false },
		{ 0, 3, 1, 0, 0, 0, 0, true },
	};
	for (const Case& c : cases) {
		// Starts from a real date, so that a refused call can be seen to change nothing at all,
		// not even the fields before the bad one.
		VTime t = UTC(1999, 9, 9);
		EXPECT_EQ(t.FromUTCTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.ok) << c.y << "-" << c.mo << "-" << c.d;
		if (!c.ok) {
			EXPECT_EQ(XML(t), "1999-09-09T00:00:00.000Z"); // unchanged
			continue;
		}
		sWORD y, mo, d, h, mi, s, ms;
		t.GetUTCTime(y, mo, d, h, mi, s, ms);
		EXPECT_EQ(y, c.y);
		EXPECT_EQ(mo, c.mo);
		EXPECT_EQ(d, c.d);
		EXPECT_EQ(h, c.h);
		EXPECT_EQ(mi, c.mi);
		EXPECT_EQ(s, c.s);
		EXPECT_EQ(ms, c.ms);
	}
}

TEST(VTime, NullDate)
{
	VTime t;
	EXPECT_TRUE(t.IsNull());
	EXPECT_EQ(t.GetStamp(), 0);
	EXPECT_EQ(XML(t), "0000-00-00T00:00:00.000Z");
	// Real days count Monday as 1 and Saturday as 6, so -1 can't be mistaken for one.
	EXPECT_EQ(t.GetWeekDay(), -1);

	// The dates below start out real: being null afterwards is then the work of the call, not of
	// the constructor.
	VTime fromZeros = UTC(2020, 1, 1);
	EXPECT_TRUE(fromZeros.FromUTCTime(0, 0, 0));
	EXPECT_TRUE(fromZeros.IsNull());
	VTime dayZero = UTC(2020, 1, 1);
	dayZero.FromUTCTime(2020, 5, 0); // a day 0 is the empty date too
	EXPECT_TRUE(dayZero.IsNull());

	VTime parsed = UTC(2020, 1, 1);
	EXPECT_TRUE(parsed.FromXMLString(VString("0000-00-00T00:00:00.000Z")));
	EXPECT_TRUE(parsed.IsNull());

	// Arithmetic leaves it null.
	t.AddDays(3);
	EXPECT_TRUE(t.IsNull());
	// Starts at 99 so that the 0 below proves Substract wrote it. With a null operand the answer
	// is 0, not the distance from stamp 0.
	VDuration d(99);
	UTC(2020, 1, 1).Substract(t, d);
	EXPECT_EQ(d.ConvertToMilliseconds(), 0);
}

TEST(VTime, MarkingNullOrNotNull)
{
	// Records write a value, then mark it not null: the date stays the one written.
	VTime written = UTC(2024, 2, 29, 13, 5, 7);
	sLONG8 stamp = written.GetStamp();
	written.SetNull(false);
	EXPECT_FALSE(written.IsNull());
	EXPECT_EQ(written.GetStamp(), stamp);
	EXPECT_EQ(written.GetYear(), 2024);
	EXPECT_EQ(written.GetDay(), 29);

	// Marking null wipes the stamp, so marking not null again can't bring the old date back.
	written.SetNull(true);
	EXPECT_TRUE(written.IsNull());
	EXPECT_EQ(written.GetStamp(), 0);
	// A null date marked not null is still the empty date, never 0000-01-01.
	written.SetNull(false);
	EXPECT_TRUE(written.IsNull());
	EXPECT_EQ(written.GetYear(), 0);
	EXPECT_EQ(XML(written), "0000-00-00T00:00:00.000Z");
}

TEST(VTime, KnownDays)
{
	struct Case {
		sLONG y, mo, d;
		sLONG weekDay;
		sLONG8 julianDay;
	};
	const Case cases[] = {
		{ 1970, 1, 1, 4, 2440588 },
		{ 2000, 1, 1, 6, 2451545 },
		{ 2000, 2, 29, 2, 2451604 },
		{ 2024, 1, 1, 1, 2460311 },
		{ 1582, 10, 15, 5, 2299161 }, // first day of the Gregorian calendar
	};
	for (const Case& c : cases) {
		// One minute before midnight: a day number that rounded up or counted from noon would come
		// out one too high.
		VTime t = UTC(c.y, c.mo, c.d, 23, 59);
		EXPECT_EQ(t.GetWeekDay(), c.weekDay) << c.y;
		EXPECT_EQ(t.GetJulianDay(), c.julianDay) << c.y;
	}
	// Year 0 is a leap year of the proleptic calendar and its first moment ends the stamp's origin.
	EXPECT_TRUE(VTime::IsLeapYear(0));
	VTime feb29 = UTC(0, 2, 29);
	// 31 days of January and 28 of February come before it: 59 * 86400000 = 5097600000, too large
	// for 32 bits, hence the LL.
	EXPECT_EQ(feb29.GetStamp(), (31LL + 28) * 86400000);
}

TEST(VTime, ParsesISOText)
{
	struct Case {
		const char* in;
		const char* xml; // null: refused
	};
	// An offset is taken off to reach UTC: 00:30 at +01:00 is 23:30 the day before, and 23:30 at
	// -02:30 is 02:00 the day after. A fraction is read by place, so .5 is 500 ms.
	const Case cases[] = {
		{ "2024-02-29", "2024-02-29T00:00:00.000Z" },
		{ "2024-02-29T13:14", "2024-02-29T13:14:00.000Z" },
		{ "2024-02-29T13:14:15Z", "2024-02-29T13:14:15.000Z" },
		{ "2024-02-29 13:14:15.5", "2024-02-29T13:14:15.500Z" },
		{ "2024-02-29T13:14:15.123456789Z", "2024-02-29T13:14:15.123Z" },
		{ "2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00.000Z" },
		{ "2024-02-29T23:30:00-0230", "2024-03-01T02:00:00.000Z" },
		{ "2024-12-31T23:00:00-01", "2025-01-01T00:00:00.000Z" },
		{ "  2024-01-01T00:00:00z ", "2024-01-01T00:00:00.000Z" },
		{ "", nullptr },
		{ "2024", nullptr },
		{ "2024-1-01", nullptr },
		{ "2024-02-30", nullptr },
		{ "2023-02-29T00:00:00Z", nullptr },
		{ "2024-02-29T25:00", nullptr },
		{ "2024-02-29T12", nullptr },
		{ "2024-02-29T12:00:00.", nullptr },
		{ "2024-02-29T12:00:00+15:00", nullptr },
		{ "2024-02-29T12:00:00+01:60", nullptr },
		{ "2024-02-29+01:00", nullptr },
		{ "2024-02-29T12:00:00Zjunk", nullptr },
		{ "abcd-ef-gh", nullptr },
		{ "\xEF\xBC\x92"
		  "024-01-01",
			nullptr }, // a full-width digit is no digit
	};
	for (const Case& c : cases) {
		// A refused text leaves the date null, unlike refused fields in FromUTCTime, which keep
		// the old date.
		VTime t = UTC(1999, 9, 9);
		bool ok = t.FromXMLString(VString(c.in));
		EXPECT_EQ(ok, c.xml != nullptr) << c.in;
		if (c.xml)
			EXPECT_EQ(XML(t), c.xml) << c.in;
		else
			EXPECT_TRUE(t.IsNull()) << c.in;
	}
}

TEST(VTime, OtherTextForms)
{
	VTime t = UTC(1994, 11, 15, 8, 12, 31);
	VString s;
	t.GetRfc822String(s);
	EXPECT_EQ(s, "Tue, 15 Nov 1994 08:12:31 GMT");
	t.GetRfc3339String(s);
	EXPECT_EQ(s, "1994-11-15T08:12:31Z");
	// The RFC 3339 form drops the fraction when it is zero and otherwise pads it to three digits,
	// so 7 ms reads .007.
	t.SetMillisecond(7);
	t.GetRfc3339String(s);
	EXPECT_EQ(s, "1994-11-15T08:12:31.007Z");
	t.GetJSONString(s);
	EXPECT_EQ(s, "1994-11-15T08:12:31.007Z");

	VTime back;
	// s still holds the JSON text, which has the same form, so the milliseconds must survive the
	// round trip.
	EXPECT_TRUE(back.FromRfc3339String(s));
	EXPECT_EQ(back.CompareTo(t), CR_EQUAL);
	// RFC 3339 wants a time and a zone.
	EXPECT_FALSE(back.FromRfc3339String(VString("1994-11-15")));
	EXPECT_FALSE(back.FromRfc3339String(VString("1994-11-15T08:12:31")));
	EXPECT_TRUE(back.FromRfc3339String(VString("1994-11-15t08:12:31+00:00")));
}

TEST(VTime, ArithmeticCrossesMonthsAndYears)
{
	VTime t = UTC(2024, 2, 28, 23);
	t.AddDuration(VDuration(2 * 3600 * 1000));
	EXPECT_EQ(XML(t), "2024-02-29T01:00:00.000Z");
	t.AddDays(1);
	EXPECT_EQ(XML(t), "2024-03-01T01:00:00.000Z");
	// From 1 March to 1 January is 365 - 31 - 28 = 306 days.
	t.AddDays(306);
	EXPECT_EQ(XML(t), "2025-01-01T01:00:00.000Z");
	t.SubstractDuration(VDuration(3600 * 1000 + 1));
	EXPECT_EQ(XML(t), "2024-12-31T23:59:59.999Z");

	VDuration d;
	// The result is the receiver minus the first argument, negative when the receiver is earlier.
	UTC(2024, 3, 1).Substract(UTC(2024, 2, 1), d);
	EXPECT_EQ(d.ConvertToSeconds(), 29 * 86400);
	UTC(2024, 2, 1).Substract(UTC(2024, 3, 1), d);
	EXPECT_EQ(d.ConvertToSeconds(), -29 * 86400);

	VDuration parts;
	parts.SetDuration(1, 2, 3, 4, 5);
	EXPECT_EQ(parts.ConvertToMilliseconds(), 86400000 + 2 * 3600000 + 3 * 60000 + 4000 + 5);
	parts.SetDuration(std::numeric_limits<sLONG8>::max(), 1, 0, 0, 0); // saturates
	EXPECT_EQ(parts.ConvertToMilliseconds(), std::numeric_limits<sLONG8>::max());
}

TEST(VTime, SettingFieldsKeepsTheOthers)
{
	VTime t = UTC(2024, 1, 31, 10, 20, 30, 40);
	EXPECT_TRUE(t.SetMonth(2)); // 31 becomes the last day of February
	EXPECT_EQ(XML(t), "2024-02-29T10:20:30.040Z");
	EXPECT_TRUE(t.SetYear(2023));
	EXPECT_EQ(XML(t), "2023-02-28T10:20:30.040Z");
	// SetDay refuses a day the month lacks, where SetMonth and SetYear shorten the day to fit.
	EXPECT_FALSE(t.SetDay(29));
	EXPECT_FALSE(t.SetHour(24));
	EXPECT_EQ(XML(t), "2023-02-28T10:20:30.040Z");
	EXPECT_TRUE(t.SetHour(0));
	EXPECT_TRUE(t.SetMinute(0));
	EXPECT_TRUE(t.SetSecond(5));
	EXPECT_EQ(XML(t), "2023-02-28T00:00:05.040Z");

	// A null date has month 0 and day 0; setting the year must turn them into 1 January for the
	// date to be valid.
	VTime fromNull;
	EXPECT_TRUE(fromNull.SetYear(2001));
	EXPECT_EQ(XML(fromNull), "2001-01-01T00:00:00.000Z");
}

TEST(VTime, LocalTimeFollowsTheZone)
{
	// A zone rule needs no zone database: Central European time with its summer time.
	const char* old = std::getenv("TZ");
	// Copied, because the setenv below may invalidate the text getenv points to.
	std::string saved = old ? old : "";
	// POSIX signs are reversed: CET-1 is one hour ahead of UTC. Summer time runs from the last
	// Sunday of March to the last Sunday of October, ending at 3:00.
	setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
	tzset();

	struct Case {
		sLONG mo, d, h;
		const char* utc;
	};
	// No case falls in the hour skipped in March or the one repeated in October, where a local
	// time has no single UTC answer.
	const Case cases[] = {
		{ 1, 15, 12, "2024-01-15T11:00:00.000Z" }, // winter, +1
		{ 7, 1, 12, "2024-07-01T10:00:00.000Z" }, // summer, +2
		{ 3, 31, 1, "2024-03-31T00:00:00.000Z" }, // the night summer time begins, still +1
		{ 10, 27, 4, "2024-10-27T03:00:00.000Z" }, // after it ends, +1 again
	};
	for (const Case& c : cases) {
		VTime t;
		ASSERT_TRUE(t.FromLocalTime(2024, c.mo, c.d, c.h, 0, 0, 0));
		EXPECT_EQ(XML(t), c.utc);
		sWORD y, mo, d, h, mi, s, ms;
		t.GetLocalTime(y, mo, d, h, mi, s, ms);
		EXPECT_EQ(mo, c.mo);
		EXPECT_EQ(d, c.d);
		EXPECT_EQ(h, c.h);
	}
	VTime summer = UTC(2024, 7, 1, 10);
	VString s;
	summer.GetStringLocalTime(s);
	EXPECT_EQ(s, "2024-07-01T12:00:00.000+02:00");

	if (old)
		setenv("TZ", saved.c_str(), 1);
	else
		unsetenv("TZ");
	tzset();
}

TEST(VTime, NowIsTheSystemClock)
{
	auto before = std::chrono::system_clock::now();
	VTime now = VTime::Now();
	auto after = std::chrono::system_clock::now();
	// Cuts both bounds to whole milliseconds like the date's own count; finer bounds could put
	// before later than now.
	auto ms = [](auto tp) { return std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count(); };
	VTime epoch = UTC(1970, 1, 1);
	VDuration sinceEpoch;
	now.Substract(epoch, sinceEpoch);
	EXPECT_GE(sinceEpoch.ConvertToMilliseconds(), ms(before));
	EXPECT_LE(sinceEpoch.ConvertToMilliseconds(), ms(after));
	EXPECT_EQ(now.GetMillisecondsSince1970(), sinceEpoch.ConvertToMilliseconds());

	VTime fromUnix;
	fromUnix.FromMillisecondsSince1970(-1); // before 1970 too
	EXPECT_EQ(XML(fromUnix), "1969-12-31T23:59:59.999Z");
	// 1970 lies far from stamp 0, which is in year 0, so zero here is a real date and not null.
	fromUnix.FromMillisecondsSince1970(0);
	EXPECT_FALSE(fromUnix.IsNull());
	EXPECT_EQ(XML(fromUnix), "1970-01-01T00:00:00.000Z");
}

// Any stamp a stream or a record image can hold reads as fields, the extremes too.
TEST(VTime, ExtremeStampsReadAsFields)
{
	// Taking the 1970 offset from the lowest stamps would overflow and turn positive; the sign
	// check below catches that.
	const sLONG8 stamps[] = { std::numeric_limits<sLONG8>::min(), std::numeric_limits<sLONG8>::min() + 1, -1, std::numeric_limits<sLONG8>::max() };
	for (sLONG8 stamp : stamps) {
		VTime t;
		t.FromStamp(stamp);
		EXPECT_EQ(t.GetStamp(), stamp);
		EXPECT_GE(t.GetHour(), 0) << stamp;
		EXPECT_LE(t.GetHour(), 23) << stamp;
		EXPECT_GE(t.GetMillisecond(), 0) << stamp;
		EXPECT_LE(t.GetMillisecond(), 999) << stamp;
		// Milliseconds since 1970 saturate instead of wrapping.
		EXPECT_EQ(t.GetMillisecondsSince1970() < 0, stamp < 62167219200000LL) << stamp;
	}
	VTime lastMoment;
	// C++ division rounds toward zero, so a plain remainder of -1 would give negative fields. The
	// day must be rounded down instead, giving 23:59:59.999.
	lastMoment.FromStamp(-1); // the last millisecond before year 0
	EXPECT_EQ(lastMoment.GetHour(), 23);
	EXPECT_EQ(lastMoment.GetMillisecond(), 999);
}

TEST(VTime, StreamKeepsNullAndStamp)
{
	for (bool swap : { false, true }) {
		ulmo::testing::VectorStream out;
		out.SetNeedSwap(swap);
		EXPECT_EQ(out.OpenWriting(), VE_OK);
		VTime null, day = UTC(2024, 2, 29, 1, 2, 3, 4);
		EXPECT_EQ(null.WriteToStream(&out), VE_OK);
		EXPECT_EQ(day.WriteToStream(&out), VE_OK);
		ulmo::testing::VectorStream in(out.Bytes());
		in.SetNeedSwap(swap);
		EXPECT_EQ(in.OpenReading(), VE_OK);
		// a starts as a real date, so reading the null one has to overwrite it. Values are read in
		// the order they were written.
		VTime a = UTC(2000, 1, 1), b;
		ASSERT_EQ(a.ReadFromStream(&in), VE_OK);
		ASSERT_EQ(b.ReadFromStream(&in), VE_OK);
		EXPECT_TRUE(a.IsNull());
		EXPECT_EQ(XML(b), "2024-02-29T01:02:03.004Z");
	}
}
