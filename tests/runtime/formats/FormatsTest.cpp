// Dates, times and numbers as text. Sections: reading dates (typed, ISO, written in full, with
// the month named, in each dialect's forms); writing dates and times; reading and writing reals
// and integers through the display formats; the format characters and the decimal point; the
// formats a database prepares, masks and older formats.

#include "runtime/formats/DateTimeText.h"
#include "platform/base/VCivilDays.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/FormatCharacters.h"
#include "runtime/formats/NumberText.h"
#include "runtime/text/VUniToMacConverter.h"

#include "../RuntimeTestSupport.h"
#include "support/SanitizerShare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

// Dates in failure messages, day first.
std::ostream& operator<<(std::ostream& os, const DateFields& d)
{
	return os << d.fDay << "/" << d.fMonth << "/" << d.fYear;
}

namespace {

class FormatsTest : public RuntimeServicesTest {
protected:
	void TearDown() override
	{
		ResetDefaultCentury();
		ResetFormatCharacters();
		RuntimeServicesTest::TearDown();
	}
};

TEST_F(FormatsTest, ReadingDates)
{
	struct Case {
		const char* text;
		DateFields expected;
	} cases[] = {
		{ "1/2/29", { 2, 1, 2029 } }, // month, day, year; two-digit years below the pivot 30: 2000s
		{ "1/2/30", { 2, 1, 1930 } },
		{ " 12-25-1999 ", { 25, 12, 1999 } }, // any non-digits separate
		{ "7/4/1776", { 4, 7, 1776 } }, // before 1904
		{ "2/29/1900", { 29, 2, 1900 } }, // read as given; IsValidDate refuses it
		{ "2019-11-20T10:11:12", { 20, 11, 2019 } },
		{ "0/0/0", {} },
		{ "0/5/2000", {} },
		{ "12/5", {} },
		{ "", {} },
		{ "no date", {} },
		{ "1/1/99999999999999", {} }, // beyond a 16-bit year
		{ "1/2/0045", { 2, 1, 45 } }, // a year of more than two digits is the year written
		{ "1/2/045", { 2, 1, 45 } },
		{ "1/2/05", { 2, 1, 2005 } },
		{ "1/2/5", { 2, 1, 2005 } },
		// A month named, as the medium and long forms write it, in any case.
		{ "Jan 5, 2025", { 5, 1, 2025 } },
		{ "5 JANUARY 25", { 5, 1, 2025 } },
		{ "december 31 1999", { 31, 12, 1999 } },
		{ "2025, Feb 3", { 3, 2, 2025 } }, // the year is the number of more than two digits
		{ "  Jan. 5, 2025  ", { 5, 1, 2025 } },
		{ "Smarch 5, 2025", {} },
		{ "Ma 5, 2025", {} }, // the start of two names is neither
		{ "5. Januar 2025", {} }, // another language's name
		{ "January 2025", {} },
		{ "Jan 5", {} },
		{ "Jan 1999, 2025", {} },
	};
	for (const Case& c : cases) {
		DateFields date{ 9, 9, 9 };
		ParseDateText(c.text, date);
		EXPECT_EQ(date, c.expected) << c.text;
	}
	sLONG pivot = 0;
	SetDefaultCentury(20, &pivot);
	DateFields date;
	ParseDateText("1/2/99", date);
	EXPECT_EQ(date, (DateFields{ 2, 1, 2099 }));
	ParseDateText("1/2/00", date);
	EXPECT_EQ(date, (DateFields{ 2, 1, 2000 }));
	pivot = 150;
	SetDefaultCentury(19, &pivot); // pivot taken modulo 100
	ParseDateText("1/2/49", date);
	EXPECT_EQ(date, (DateFields{ 2, 1, 2049 }));
	ParseDateText("1/2/50", date);
	EXPECT_EQ(date, (DateFields{ 2, 1, 1950 }));
}

TEST_F(FormatsTest, ReadingIsoDatesAndTimes)
{
	DateFields date;
	sLONG seconds = 1;
	EXPECT_TRUE(ParseIsoDateTime("2019-11-20T10:11:12", date, seconds));
	EXPECT_EQ(date, (DateFields{ 20, 11, 2019 }));
	EXPECT_EQ(seconds, 36672);
	for (const char* bad : { "2019-11-2xT10:11:12", "2019-11-20 10:11:12", "2019-11-20T10:11", "" }) {
		EXPECT_FALSE(ParseIsoDateTime(bad, date, seconds)) << bad;
		EXPECT_EQ(date, DateFields());
		EXPECT_EQ(seconds, 0);
	}
	EXPECT_TRUE(ParseIsoDateTime("2019-11-20T10:11:12.500Z", date, seconds)); // through the RFC 3339 reader

	struct Case {
		const char* text;
		sLONG seconds;
		bool ok;
	} cases[] = {
		{ "12:30 am", 1800, true },
		{ "12:30 pm", 45000, true },
		{ "1:15 PM", 47700, true },
		{ "10:11:12", 36672, true },
		{ "1:75", 8100, false }, // stored, but refused
		{ "1:10:60", 4260, false },
		{ "30:00:00", 108000, true }, // hours are not limited
		{ "2019-11-20T10:11:12", 36672, true },
		{ "999999:00:00", 0, false }, // beyond 32 bits
	};
	for (const Case& c : cases) {
		sLONG s = -1;
		EXPECT_EQ(ParseTimeText(c.text, s), c.ok) << c.text;
		EXPECT_EQ(s, c.seconds) << c.text;
	}
}

TEST_F(FormatsTest, DatesAndDays)
{
	struct Case {
		DateFields date;
		bool valid;
	} cases[] = {
		{ { 29, 2, 1900 }, false },
		{ { 29, 2, 2000 }, true },
		{ { 29, 2, 2024 }, true },
		{ { 29, 2, 2023 }, false },
		{ { 1, 1, 22001 }, false },
		{ { 31, 12, 22000 }, true },
		{ { 31, 4, 2020 }, false },
		{ {}, true },
		{ { 1, 13, 2020 }, false },
		{ { 0, 1, 2020 }, false },
		{ { 1, 1, 0 }, true },
	};
	for (const Case& c : cases)
		EXPECT_EQ(IsValidDate(c.date), c.valid) << c.date;

	EXPECT_EQ(DateToDays({ 1, 1, 1904 }), 0);
	EXPECT_EQ(DateToDays({ 31, 12, 1903 }), -1);
	for (DateFields d : { DateFields{ 4, 7, 1776 }, DateFields{ 1, 3, 1900 }, DateFields{ 29, 2, 2000 }, DateFields{ 1, 1, 1 } })
		EXPECT_EQ(DaysToDate(DateToDays(d)), d) << d;
	DateFields next;
	AddDaysToDate({ 28, 2, 2000 }, 1, next);
	EXPECT_EQ(next, (DateFields{ 29, 2, 2000 }));
	AddDaysToDate({ 28, 2, 1900 }, 1, next);
	EXPECT_EQ(next, (DateFields{ 1, 3, 1900 }));
	AddDaysToDate({ 1, 3, 2024 }, -1, next);
	EXPECT_EQ(next, (DateFields{ 29, 2, 2024 }));
	AddDaysToDate({}, 5, next);
	EXPECT_TRUE(IsEmptyDate(next));
	EXPECT_TRUE(IsEmptyDate(DaysToDate(DateToDays({ 1, 1, 1 }) - 1))) << "years below 1 give the empty date";

	EXPECT_TRUE(IsDateBefore({ 31, 12, 1999 }, { 1, 1, 2000 }));
	EXPECT_TRUE(IsDateAfter({ 2, 1, 2000 }, { 31, 12, 1999 }));
	EXPECT_TRUE(IsDateNotAfter({ 1, 1, 2000 }, { 1, 1, 2000 }));
	EXPECT_TRUE(DateMatchesPattern({ -1, 2, -1 }, { 29, 2, 2000 }));
	EXPECT_FALSE(DateMatchesPattern({ -1, 3, -1 }, { 29, 2, 2000 }));
	EXPECT_FALSE(IsCompleteDate({ 1, 1, 0 }));
}

// Every year of the first century, and the years around the century window, written by the
// numbered formats read back as themselves: the system's short date (the default text)
// writes a year outside the window in full as the language's own short form does.
TEST_F(FormatsTest, DatesWrittenInFullReadBackAsThemselves)
{
	for (sWORD year : { 1, 5, 29, 30, 45, 99, 100, 999, 1929, 1930, 2029, 2030, 2045 }) {
		for (sLONG format : { 0, 1, 4, 7 }) {
			VString text;
			FormatDateWithTime({ 3, 4, year }, 0, format, text);
			DateFields read;
			ParseDateText(text, read);
			EXPECT_EQ(read, (DateFields{ 3, 4, year })) << text.ToUTF8() << " format " << format;
		}
	}
}

// The forms that name the month (the system's medium and long ones, the long and abbreviated
// formats) read back as the date they wrote, under dialects of each order and of names with
// and without final dots, cases and declensions.
TEST_F(FormatsTest, DatesWithTheirMonthNamedReadBackAsThemselves)
{
	VIntlMgr* english = VTask::GetCurrentIntlManager();
	for (DialectCode dialect : { DialectCode(1033), DialectCode(2057), DialectCode(1031), DialectCode(1036), DialectCode(1034), DialectCode(1049), DialectCode(1053), DialectCode(1038), DialectCode(1041), DialectCode(1029),
			 // Indic and Khmer names carry marks (vowel signs, viramas) and end abbreviations with their own sign.
			 DialectCode(1081), DialectCode(1093), DialectCode(1097), DialectCode(1107), DialectCode(1121) }) {
		VRefPtr<VIntlMgr> intl(VIntlMgr::Create(dialect), false);
		ASSERT_TRUE(intl) << dialect;
		VTask::GetCurrent()->SetIntlManager(intl.Get());
		for (DateFields date : { DateFields{ 3, 4, 2029 }, DateFields{ 31, 12, 1999 }, DateFields{ 1, 1, 1500 }, DateFields{ 28, 2, 2045 }, DateFields{ 9, 5, 2030 } }) {
			for (sLONG format : { 2, 3, 5, 6 }) {
				VString text;
				FormatDateWithTime(date, 0, format, text);
				DateFields read;
				ParseDateText(text, read);
				EXPECT_EQ(read, date) << dialect << " " << text.ToUTF8() << " format " << format;
			}
		}
	}
	VTask::GetCurrent()->SetIntlManager(english);
}

// A month's name as users type it reads in either case; in Turkish, where the capital of "i" is
// "İ" and that of "ı" is "I", also with the other "i" of a keyboard without both.
TEST_F(FormatsTest, TypedMonthNamesReadInEitherCase)
{
	VIntlMgr* english = VTask::GetCurrentIntlManager();
	struct Case {
		DialectCode fDialect;
		const char* fText;
		DateFields fDate;
	};
	const Case cases[] = {
		{ DialectCode(1036), "5 JANVIER 2025", { 5, 1, 2025 } },
		{ DialectCode(1055), "5 Ekim 2025", { 5, 10, 2025 } },
		{ DialectCode(1055), "5 EKİM 2025", { 5, 10, 2025 } },
		{ DialectCode(1055), "5 EKIM 2025", { 5, 10, 2025 } },
		{ DialectCode(1055), "31 Aralık 1999", { 31, 12, 1999 } },
		{ DialectCode(1055), "31 ARALIK 1999", { 31, 12, 1999 } },
		{ DialectCode(1055), "12 KASIM 2025", { 12, 11, 2025 } },
		{ DialectCode(1055), "12 kasim 2025", { 12, 11, 2025 } },
		{ DialectCode(1055), "5 ŞUBAT 2025", { 5, 2, 2025 } },
	};
	for (const Case& c : cases) {
		VRefPtr<VIntlMgr> intl(VIntlMgr::Create(c.fDialect), false);
		ASSERT_TRUE(intl) << c.fDialect;
		VTask::GetCurrent()->SetIntlManager(intl.Get());
		VString text;
		text.FromUTF8(c.fText);
		DateFields read;
		ParseDateText(text, read);
		EXPECT_EQ(read, c.fDate) << c.fDialect << " " << c.fText;
	}
	VTask::GetCurrent()->SetIntlManager(english);
}

// Every form a dialect writes reads back as its date in that dialect: names behind a prefix
// (Hebrew) or inflected (Basque, Mongolian), abbreviations with inner dots (Lao), the year first
// against a day-first short order (zh-HK), and dialects whose calendar is not the Gregorian one
// (Thai, Saudi Arabic, Persian), whose system forms write that calendar's years. Thai and
// Persian write the short form in numbers alone, which read as the numbered formats' Gregorian
// dates: that form alone does not read back there.
TEST_F(FormatsTest, DatesReadBackInTheDialectTheyWereWrittenIn)
{
	VIntlMgr* english = VTask::GetCurrentIntlManager();
	for (DialectCode dialect : { DialectCode(1037), DialectCode(1069), DialectCode(1104), DialectCode(1108), DialectCode(3076), DialectCode(1054), DialectCode(1025), DialectCode(1065) }) {
		VRefPtr<VIntlMgr> intl(VIntlMgr::Create(dialect), false);
		ASSERT_TRUE(intl) << dialect;
		VTask::GetCurrent()->SetIntlManager(intl.Get());
		for (DateFields date : { DateFields{ 5, 1, 2025 }, DateFields{ 31, 12, 1999 }, DateFields{ 9, 5, 1931 }, DateFields{ 28, 6, 2045 }, DateFields{ 1, 1, 1500 } }) {
			for (sLONG format = 0; format <= 7; ++format) {
				if (format == 1 && (dialect == DialectCode(1054) || dialect == DialectCode(1065)))
					continue;
				VString text;
				FormatDateWithTime(date, 0, format, text);
				DateFields read;
				ParseDateText(text, read);
				EXPECT_EQ(read, date) << dialect << " " << text.ToUTF8() << " format " << format;
			}
		}
	}
	VTask::GetCurrent()->SetIntlManager(english);
}

TEST_F(FormatsTest, WritingDates)
{
	struct Case {
		DateFields date;
		sLONG format;
		const char* expected;
	} cases[] = {
		{ { 2, 1, 2029 }, 0, "01/02/29" },
		{ { 2, 1, 1930 }, 0, "01/02/30" },
		{ { 2, 1, 2030 }, 0, "01/02/2030" }, // outside the century window: in full
		{ { 2, 1, 45 }, 0, "01/02/0045" }, // in full: four digits, never a two-digit year
		{ { 2, 1, 5 }, 7, "01/02/0005" },
		{ { 4, 7, 1776 }, 4, "07/04/1776" },
		{ { 29, 2, 2000 }, 7, "02/29/2000" },
		{ { 2, 1, 2029 }, 5, "January 2, 2029" },
		{ { 2, 1, 2029 }, 6, "Jan 2, 2029" },
		{ { 2, 1, 2029 }, 105, "January 2, 2029" },
		{ {}, 0, "00/00/00" },
		{ {}, 7, "00/00/0000" },
		{ {}, 15, "00/00/0000" },
		{ {}, 8, "0000-00-00T00:00:00" },
		{ {}, 9, "0000-00-00T00:00:00Z" },
		{ {}, 10, "Sun, 00 0000 00:00:00 GMT" },
		{ {}, 100, "" },
		{ {}, 107, "" },
		{ { 2, 1, 2029 }, 42, "" },
		{ { 0, 1, 2029 }, 7, "00/00/0000" }, // no day: the empty date
		// Before the Gregorian reform the system forms (1-3) name the same day as the others.
		{ { 1, 1, 1500 }, 1, "1/1/1500" }, // outside the century window: in full
		{ { 2, 1, 1999 }, 1, "1/2/99" },
		{ { 2, 1, 2045 }, 1, "1/2/2045" },
		{ { 2, 1, 45 }, 1, "1/2/0045" },
		{ { 2, 1, 45 }, 2, "Jan 2, 0045" },
		{ { 1, 1, 1500 }, 2, "Jan 1, 1500" },
		{ { 1, 1, 1500 }, 3, "January 1, 1500" },
		{ { 1, 1, 1500 }, 6, "Jan 1, 1500" },
		{ { 14, 10, 1582 }, 2, "Oct 14, 1582" },
		{ { 15, 10, 1582 }, 2, "Oct 15, 1582" },
		{ { 28, 2, 1300 }, 3, "February 28, 1300" },
	};
	for (const Case& c : cases) {
		VString text("stale");
		FormatDateWithTime(c.date, 0, c.format, text);
		EXPECT_EQ(text, VString(c.expected)) << c.date << " format " << c.format;
	}
	VString text;
	FormatDateWithTime({ 2, 1, 2029 }, 3661, 8, text);
	EXPECT_EQ(text, VString("2029-01-02T01:01:01"));
	FormatDateWithTime({ 2, 1, 2029 }, 0, 8, text);
	EXPECT_EQ(text, VString("2029-01-02T00:00:00"));
	FormatDateWithTime({ 2, 1, 2029 }, 0, 9, text);
	EXPECT_EQ(text.GetLength(), 20);
	EXPECT_EQ(text[19], u'Z');
	FormatDateWithTime({ 2, 1, 2029 }, 0, 1, text);
	EXPECT_EQ(text, VString("1/2/29")) << "the system's short form";

	// The system forms follow the task's regional settings from one call to the next, in both
	// directions (the formatter kept for a dialect is not another's).
	VRefPtr<VIntlMgr> german(VIntlMgr::Create(1031), false);
	ASSERT_TRUE(german);
	VIntlMgr* english = VTask::GetCurrentIntlManager();
	for (int pass = 0; pass < 2; ++pass) {
		VTask::GetCurrent()->SetIntlManager(german.Get());
		FormatDateWithTime({ 2, 1, 2029 }, 0, 3, text);
		EXPECT_EQ(text, VString("2. Januar 2029")) << "pass " << pass;
		VTask::GetCurrent()->SetIntlManager(english);
		FormatDateWithTime({ 2, 1, 2029 }, 0, 3, text);
		EXPECT_EQ(text, VString("January 2, 2029")) << "pass " << pass;
		FormatDateWithTime({ 3, 1, 2029 }, 0, 1, text);
		EXPECT_EQ(text, VString("1/3/29")) << "pass " << pass;
	}

	uBYTE pascal[81];
	FormatDateToPascal({ 2, 1, 2029 }, pascal, 0);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "01/02/29");
}

// The system forms keep the texts they wrote last by day: days that share a place in what is
// kept, met in every order and under two dialects, each read as its own. The medium and long
// system forms of English are the abbreviated and long forms, which do not go through ICU.
TEST_F(FormatsTest, SystemFormsOfManyDaysAreEachTheirOwn)
{
	std::vector<DateFields> days;
	for (sLONG8 z = DaysFromCivil(2023, 1, 1); z < DaysFromCivil(2026, 1, 1); z += 7) {
		sLONG8 y = 0, m = 0, d = 0;
		CivilFromDays(z, y, m, d);
		days.push_back({ sWORD(d), sWORD(m), sWORD(y) });
	}
	std::vector<DateFields> order = days;
	order.insert(order.end(), days.rbegin(), days.rend());
	for (size_t i = 0; i < days.size(); i += 64)
		order.push_back(days[i]);
	VRefPtr<VIntlMgr> german(VIntlMgr::Create(1031), false);
	ASSERT_TRUE(german);
	VIntlMgr* english = VTask::GetCurrentIntlManager();
	size_t n = 0;
	for (const DateFields& day : order) {
		VString medium, abbreviated, longForm, full, other;
		FormatDateWithTime(day, 0, 2, medium);
		FormatDateWithTime(day, 0, 6, abbreviated);
		FormatDateWithTime(day, 0, 3, longForm);
		FormatDateWithTime(day, 0, 5, full);
		EXPECT_EQ(medium, abbreviated) << day;
		EXPECT_EQ(longForm, full) << day;
		if (++n % 5 == 0) {
			VTask::GetCurrent()->SetIntlManager(german.Get());
			FormatDateWithTime(day, 0, 3, other);
			VTask::GetCurrent()->SetIntlManager(english);
			EXPECT_NE(other, full) << day;
			EXPECT_TRUE(other.BeginsWith(VString::Printf("%d. ", int(day.fDay)))) << day;
		}
	}
}

// The numeric date forms (0 and 4 with the century window, 7 and 15 in full) put the day, the
// month and the year in the dialect's order with its separator, for every order there is.
TEST_F(FormatsTest, NumericDateFormsFollowTheDialectsOrder)
{
	VIntlMgr* english = VTask::GetCurrentIntlManager();
	std::set<int> orders;
	for (DialectCode dialect : { DialectCode(1033), DialectCode(1031), DialectCode(1041), DialectCode(1053), DialectCode(1038), DialectCode(2057), DialectCode(1029) }) {
		VRefPtr<VIntlMgr> intl(VIntlMgr::Create(dialect), false);
		ASSERT_TRUE(intl) << dialect;
		VTask::GetCurrent()->SetIntlManager(intl.Get());
		const int order = int(intl->GetDateOrder());
		orders.insert(order);
		const std::string sep = intl->GetDateSeparator().ToUTF8();
		for (DateFields date : { DateFields{ 2, 1, 2029 }, DateFields{ 31, 12, 1999 }, DateFields{ 9, 7, 5 }, DateFields{ 28, 2, 2040 } }) {
			sLONG baseYear, pivot;
			GetCenturyRule(baseYear, pivot);
			const bool shortYear = date.fYear >= baseYear + pivot && date.fYear < baseYear + pivot + 100;
			char day[8], month[8], full[8], window[8];
			std::snprintf(day, sizeof day, "%02d", int(date.fDay));
			std::snprintf(month, sizeof month, "%02d", int(date.fMonth));
			std::snprintf(full, sizeof full, "%04d", int(date.fYear));
			std::snprintf(window, sizeof window, shortYear ? "%02d" : "%04d", shortYear ? int(date.fYear % 100) : int(date.fYear));
			auto ordered = [&](const char* inYear) {
				const std::string parts[] = { day, month, inYear };
				static constexpr int kPlaces[][3] = { { 1, 0, 2 }, { 0, 1, 2 }, { 2, 1, 0 }, { 1, 2, 0 }, { 0, 2, 1 }, { 2, 0, 1 } };
				const int* places = kPlaces[order >= 0 && order < 6 ? order : 0];
				return parts[places[0]] + sep + parts[places[1]] + sep + parts[places[2]];
			};
			for (sLONG format : { 0, 4, 7, 15 }) {
				VString text;
				FormatDateWithTime(date, 0, format, text);
				EXPECT_EQ(text.ToUTF8(), ordered(format == 0 || format == 4 ? window : full)) << dialect << " " << date << " format " << format;
			}
		}
	}
	VTask::GetCurrent()->SetIntlManager(english);
	EXPECT_GE(orders.size(), 3u) << "the dialects give three orders at least";
}

TEST_F(FormatsTest, WritingTimes)
{
	struct Case {
		sLONG seconds;
		sLONG format;
		const char* expected;
	} cases[] = {
		{ 3723, 0, "01:02:03" },
		{ 3723, 1, "01:02:03" },
		{ 90000, 0, "25:00:00" },
		{ -3723, 0, "-01:02:03" },
		{ 3723, 2, "01:02" },
		{ 3723, 3, "1 hour 2 minutes 3 seconds" },
		{ 7200, 4, "2 hours 0 minute " },
		{ 0, 5, "12:00 AM" },
		{ 46800, 5, "1:00 PM" },
		{ 43200, 5, "12:00 PM" },
		{ 3723, 6, "62:03" },
		{ 3723, 7, "62 minutes 3 seconds" },
		{ 90061, 8, "0000-00-00T01:01:01" },
		{ 0, 9, "00:00:00" },
		{ 3723, 12, "1:02:03" },
		{ 63, 12, "1:03" },
		{ 5, 12, "5" },
		{ 0, 100, "" },
		{ 0, 102, "" },
		{ 60, 102, "00:01" },
		// Past the two digits, below zero, and the widest values.
		{ 360000, 0, "100:00:00" },
		{ -59, 0, "-00:00:59" },
		{ -360061, 2, "-100:01" },
		{ 2147483647, 0, "596523:14:07" },
		{ -2147483647, 12, "-596523:14:07" },
		{ 2147483647, 6, "35791394:07" },
		{ 2147483647, 8, "0000-00-00T03:14:07" },
		{ -61, 12, "-1:01" },
		{ 36000, 5, "10:00 AM" },
	};
	for (const Case& c : cases) {
		VString text("stale");
		FormatDurationText(sLONG8(c.seconds) * 1000, c.format, text);
		EXPECT_EQ(text, VString(c.expected)) << c.seconds << " format " << c.format;
	}
}

TEST_F(FormatsTest, ReadingReals)
{
	struct Case {
		const char* text;
		UniChar separator;
		Real expected;
	} cases[] = {
		{ "1 234,5", ',', 1234.5 },
		{ "1,234.5", '.', 1234.5 },
		{ "1,234.5", 0, 1234.5 }, // the system's separator
		{ "12-3", '.', 12 },
		{ "abc-.5", '.', -0.5 },
		{ ".25", '.', 0.25 },
		{ "+7", '.', 7 },
		{ "1e3", '.', 1000 },
		{ "1.5E-2", '.', 0.015 },
		{ "0.1", '.', 0.1 },
		{ "007", '.', 7 },
		{ "12345678901234567890", '.', 12345678901234567890.0 },
		{ "1e400", '.', HUGE_VAL },
		{ "", '.', 0 },
		{ "none", '.', 0 },
	};
	for (const Case& c : cases)
		EXPECT_DOUBLE_EQ(ParseRealText(c.text, c.separator), c.expected) << c.text;
	EXPECT_DOUBLE_EQ(ParseRealText(VString(u"\u22127"), '.'), -7);
	EXPECT_DOUBLE_EQ(ParseRealText(VString(u"1\u2212"
										   "5"),
						 '.'),
		1);

	const uBYTE minus[] = { 6, '-', '1', '-', '2', 'x', '3' };
	EXPECT_EQ(PascalToLong(minus), 123);
	const uBYTE negative[] = { 4, 'a', '-', 'b', '5' };
	EXPECT_EQ(PascalToLong(negative), -5);
	const uBYTE empty[] = { 0 };
	EXPECT_EQ(PascalToLong(empty), 0);
	const uBYTE hex[] = { 5, '0', 'x', '1', 'f', 'G' };
	EXPECT_EQ(HexPascalToLong(hex), 0x1Fu);
	const uBYTE real[] = { 4, '2', ',', '5', '!' };
	EXPECT_DOUBLE_EQ(PascalToReal(real, true), 25);
}

// Texts of up to 18 digits, a point anywhere and exponents on both sides of the powers of ten a
// real holds: the value read is the correctly rounded one, as the standard conversion gives it.
TEST_F(FormatsTest, RealsReadAreTheNearestToTheirDigits)
{
	uint64_t state = 0x9E3779B97F4A7C15ull;
	auto next = [&state] {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return state;
	};
	for (int i = 0; i < 20000; ++i) {
		const int count = 1 + int(next() % 18);
		std::string digits;
		for (int k = 0; k < count; ++k)
			digits += char('0' + next() % 10);
		const size_t point = size_t(next() % (digits.size() + 1));
		std::string text = digits.substr(0, point) + "." + digits.substr(point);
		if (text == ".")
			text = "0.";
		if (i % 3 != 0)
			text += "e" + std::to_string(int(next() % 61) - 30);
		if (i % 5 == 0)
			text = "-" + text;
		const double expected = std::strtod(text.c_str(), nullptr);
		ASSERT_EQ(ParseRealText(VString(text.c_str()), '.'), expected) << text;
	}
}

// Plain number texts (a sign, digits, the separator and digits) read as the same texts read
// the general way (a blank after them, which the reading passes over), to the bit: the sign of
// zero, trailing zeros, leading zeros, 15 digits and more, other separators.
TEST_F(FormatsTest, PlainNumberTextsReadAsTheGeneralReadingReadsThem)
{
	uint64_t state = 0x2545F4914F6CDD1Dull;
	auto next = [&state] {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return state;
	};
	auto same = [](const std::string& inText, UniChar inSeparator) {
		const Real plain = ParseRealText(VString(inText.c_str()), inSeparator);
		const Real general = ParseRealText(VString((inText + " ").c_str()), inSeparator);
		EXPECT_EQ(std::memcmp(&plain, &general, sizeof plain), 0) << inText << " read " << plain << ", generally " << general;
	};
	for (const char* text : { "0", "-0", "-0.0", "0.000", "12.50", "0012", "007.0700", "123456789012345", "1234567890123456", "12345678901234.5", "1234567890123.450",
			 "0.000000000000001", "0.0000000000000001", "9007199254740993", "999999999999999.9", "1.", ".5", "-.5", "--3", "1.5.5" })
		same(text, '.');
	same("1,25", ',');
	same("1e5", 'e');
	same("12", '1');
	// Digits alone with the system's point, read before it is asked for.
	for (const char* text : { "0", "-0", "0012", "7", "-42", "123456789012345", "1234567890123456", "9007199254740993", "--3", "-", "3-", "12a" })
		same(text, 0);
	for (int i = 0; i < 20000; ++i) {
		std::string text = i % 4 == 0 ? "-" : "";
		const int whole = 1 + int(next() % 17);
		for (int k = 0; k < whole; ++k)
			text += char('0' + next() % 10);
		if (i % 3 != 0) {
			text += i % 7 == 0 ? ',' : '.';
			const int fraction = 1 + int(next() % 17);
			for (int k = 0; k < fraction; ++k)
				text += char('0' + (next() % 3 == 0 ? 0 : next() % 10));
		}
		same(text, i % 7 == 0 ? ',' : '.');
		if (i % 3 == 0)
			same(text, 0);
		if (HasFailure())
			return;
	}
}

TEST_F(FormatsTest, WritingReals)
{
	struct Case {
		Real value;
		const char* expected;
	} cases[] = {
		{ 0.5, "0.5" },
		{ -0.25, "-0.25" },
		{ 0.99999999999999, "1" },
		{ -0.99999999999999, "-1" },
		{ 1.0 / 3, "0.3333333333333" },
		{ 0.001, "0.001" },
		{ 1e20, "1e+20" },
		{ 123.456, "123.456" },
		{ 0, "0" },
		{ -0.0, "-0" },
		{ 2000000, "2000000" },
		{ -123456789012, "-123456789012" },
		{ 9999999999999, "9999999999999" },
		{ 1e13, "1e+13" },
		{ 12345678901234567.0, "1.234567890123e+16" },
		{ NAN, "" },
		{ INFINITY, "INF" },
		{ -INFINITY, "-INF" },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(FormatRealText(c.value, '.'), VString(c.expected)) << c.value;
		// Appended after what a text holds, every form alike.
		VString appended("x");
		AppendRealText(c.value, appended, '.');
		EXPECT_EQ(appended, VString((std::string("x") + c.expected).c_str())) << c.value;
	}
	EXPECT_EQ(FormatRealText(0.5, ','), VString("0,5"));
	EXPECT_EQ(FormatRealText(2.5, ','), VString("2,5"));
	// Past the fractions below 1, the text is what "%.13g" prints.
	uint64_t bits = 0x9E3779B97F4A7C15ull;
	std::vector<Real> values = { 1.5, -2.25, 123456.789, 1e13 + 0.5, 1e15, 1.2345678901234e100, 1e-20, -3.3e-300, 4.35, 0.1 + 0.2 + 1, 1e300 * 1e8 / 1e8, 5e-324 };
	for (int n = 0; n < 2000; ++n) {
		bits = bits * 6364136223846793005ull + 1442695040888963407ull;
		Real value;
		std::memcpy(&value, &bits, sizeof value);
		if (std::isfinite(value))
			values.push_back(value);
		values.push_back(Real(int64_t(bits >> 20)) / 1000.0);
	}
	for (Real value : values) {
		if (std::fabs(value) >= 1e-16 && std::fabs(value) < 1)
			continue;
		char expected[64];
		std::snprintf(expected, sizeof expected, "%.13g", value);
		EXPECT_EQ(FormatRealText(value, '.'), VString(expected)) << expected;
	}
	VString text;
	FormatRealToString(42, text, true);
	EXPECT_EQ(text, VString("42"));
	FormatRealToString(-1.5, text, true);
	EXPECT_EQ(text, VString("-1.5"));

	uBYTE pascal[81];
	LongToPascal(INT32_MIN, pascal);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "-2147483648");
	LongToPascal(0, pascal);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "0");
	HexToPascal(255, pascal, true);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "0x00FF");
	HexToPascal(0x12345, pascal, true);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "0x00012345");
	HexToPascal(0xABC, pascal, false);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal + 1), pascal[0]), "ABC");
	char hex[9];
	ByteToHex(0x0A, hex);
	EXPECT_STREQ(hex, "0A");
	WordToHex(0xBEEF, hex);
	EXPECT_STREQ(hex, "BEEF");
	LongToHex(0x1234, hex);
	EXPECT_STREQ(hex, "00001234");

	EXPECT_EQ(RealMaxIgnoringNaN(NAN, 2), 2);
	EXPECT_EQ(RealMinIgnoringNaN(3, NAN), 3);
	EXPECT_DOUBLE_EQ(IntPower(2, 10), 1024);
	EXPECT_DOUBLE_EQ(IntPower(2, -2), 0.25);
	EXPECT_DOUBLE_EQ(IntPower(5, 0), 1);
}

TEST_F(FormatsTest, NumberDisplayFormats)
{
	const VString nbsp(u"\u00A0");
	struct Case {
		const char* value;
		const char* format;
		VString expected;
	} cases[] = {
		{ "5.5", "##0.00", "5.50" },
		{ "0", "##0.00", "0.00" },
		{ "12345", "###", "<<<" }, // overflow
		{ "123", "###", "123" },
		{ "100", "###", "100" },
		{ "0", "###", "" }, // a zero value fills no "#"
		{ "0", "#;-#;zero", "zero" },
		{ "0", "#;-#;", "" },
		{ "-5", "#;(#)", "(5)" },
		{ "7", "#;(#)", "7" },
		{ "-5", "###", "-5" },
		{ "1234.5", "###,##0.00", "1,234.50" },
		{ "5", "###,##0.00", "5.00" },
		{ "42", "0000", "0042" },
		{ "5", "###.##", "5" },
		{ "5.25", "###.##", "5.25" },
		{ "5.256", "###.##", "5.25" }, // no rounding
		{ "42", "***0", "**42" },
		{ "42", "^^^0", nbsp + nbsp + VString("42") },
		{ "1e-05", "##0", "0" },
		{ "1e+20", "###", "1e+20" }, // exponent form: the format is dropped
		{ "", "###", "" },
		{ "3.5", "", "3.5" },
		{ "3.5", "\x03", "3.5" }, // a coded format is no number format
		{ "3.5", "|Money", "3.5" }, // no database with named formats
		{ "255", "&$0000", "$00FF" }, // one digit for each character after "$"
		{ "255", "&$4", "$FF" },
		{ "255", "&x", "0xFF" },
		{ "1234.5", "&3", "1.23e+03" },
		{ "1234.5", "&0", "1.23e+03" },
		{ "3600", "&/2", "01:00" },
		{ "2.5", "&xml", "2.5" },
		{ "12", "&", "" },
	};
	for (const Case& c : cases) {
		VString text(c.value);
		FormatNumberWithDisplayFormat(nullptr, text, c.format, nullptr);
		EXPECT_EQ(text, c.expected) << c.value << " with " << c.format;
	}
	Real value = 4096;
	VString text("ignored");
	FormatNumberWithDisplayFormat(nullptr, text, "&$2", &value);
	EXPECT_EQ(text, VString("$1000")) << "never cut to the width";
}

// Reals through formats: what the value's own text gives through the format, written whole
// from the number, and, for whole values, from the integer's digits.
TEST_F(FormatsTest, NumbersThroughFormatsOnEveryRoad)
{
	struct Case {
		double value;
		const char* format;
		const char16_t* expected;
	} cases[] = {
		{ 0, "###,##0.00", u"0.00" },
		{ -0.0, "###,##0.00", u"-0.00" },
		{ 5, "###,##0.00", u"5.00" },
		{ -0.5, "###,##0.00", u"-0.50" },
		{ 0.0050000000000000001, "###,##0.00", u"0.00" },
		{ 2.6749999999999998, "###,##0.00", u"2.67" },
		{ 1234.5, "###,##0.00", u"1,234.50" },
		{ -1234.5, "###,##0.00", u"-1,234.50" },
		{ 1234567.8910000001, "###,##0.00", u"<<<<<<<<<<" },
		{ 123456789012345, "###,##0.00", u"1.234567890123e+14" },
		{ 1e+20, "###,##0.00", u"1e+20" },
		{ -1.0000000000000001e-05, "###,##0.00", u"-0.00" },
		{ 0.33333333333333331, "###,##0.00", u"0.33" },
		{ -42, "###,##0.00", u"-42.00" },
		{ 999999.99899999995, "###,##0.00", u"999,999.99" },
		{ 0.999999999999999, "###,##0.00", u"1.00" },
		{ -100.5, "###,##0.00", u"-100.50" },
		{ 3.0000000000000001e-17, "###,##0.00", u"0.00" },
		{ -0.0, "0000", u"00-0" },
		{ -0.5, "0000", u"00-0" },
		{ 1234.5, "0000", u"1234" },
		{ 1234567.8910000001, "0000", u"<<<<" },
		{ 1e+20, "0000", u"1e+20" },
		{ -1.0000000000000001e-05, "0000", u"00-0" },
		{ 999999.99899999995, "0000", u"<<<<" },
		{ -0.5, "#######0.00", u"-0.50" },
		{ 1234.5, "#######0.00", u"1234.50" },
		{ -1234.5, "#######0.00", u"-1234.50" },
		{ 1e+20, "#######0.00", u"1e+20" },
		{ 0.999999999999999, "#######0.00", u"1.00" },
		{ -100.5, "#######0.00", u"-100.50" },
		{ 3.0000000000000001e-17, "#######0.00", u"0.00" },
		{ 0, "###.00;(###.00)", u".00" },
		{ -0.0, "###.00;(###.00)", u"(.00)" },
		{ 5, "###.00;(###.00)", u"5.00" },
		{ -0.5, "###.00;(###.00)", u"(.50)" },
		{ 0.0050000000000000001, "###.00;(###.00)", u".00" },
		{ 2.6749999999999998, "###.00;(###.00)", u"2.67" },
		{ 1234.5, "###.00;(###.00)", u"<<<<<<" },
		{ -1234.5, "###.00;(###.00)", u"<<<<<<<<" },
		{ 1234567.8910000001, "###.00;(###.00)", u"<<<<<<" },
		{ 123456789012345, "###.00;(###.00)", u"1.234567890123e+14" },
		{ 1e+20, "###.00;(###.00)", u"1e+20" },
		{ -1.0000000000000001e-05, "###.00;(###.00)", u"(.00)" },
		{ 0.33333333333333331, "###.00;(###.00)", u".33" },
		{ -42, "###.00;(###.00)", u"(42.00)" },
		{ 999999.99899999995, "###.00;(###.00)", u"<<<<<<" },
		{ 0.999999999999999, "###.00;(###.00)", u"1.00" },
		{ -100.5, "###.00;(###.00)", u"(100.50)" },
		{ 3.0000000000000001e-17, "###.00;(###.00)", u".00" },
		{ 0.999999999999999, "#0.0%", u"1.0%" },
		{ 0, "#;-#;zero", u"zero" },
		{ -0.0, "#;-#;zero", u"-" },
		{ 5, "#;-#;zero", u"5" },
		{ -0.5, "#;-#;zero", u"-" },
		{ 0.0050000000000000001, "#;-#;zero", u"" },
		{ 2.6749999999999998, "#;-#;zero", u"2" },
		{ 1234.5, "#;-#;zero", u"<" },
		{ -1234.5, "#;-#;zero", u"<<" },
		{ 1234567.8910000001, "#;-#;zero", u"<" },
		{ 123456789012345, "#;-#;zero", u"1.234567890123e+14" },
		{ 1e+20, "#;-#;zero", u"1e+20" },
		{ -1.0000000000000001e-05, "#;-#;zero", u"-" },
		{ 0.33333333333333331, "#;-#;zero", u"" },
		{ -42, "#;-#;zero", u"<<" },
		{ 999999.99899999995, "#;-#;zero", u"<" },
		{ 0.999999999999999, "#;-#;zero", u"1" },
		{ -100.5, "#;-#;zero", u"<" },
		{ 3.0000000000000001e-17, "#;-#;zero", u"zero" },
		{ 0, "***,**0.00", u"******0.00" },
		{ 5, "***,**0.00", u"******5.00" },
		{ -100.5, "***,**0.00", u"***-100.50" },
		{ 1234.5, "^^^,^^0.00", u"\u00A0\u00A01,234.50" },
		{ 1234567.8910000001, "^^^,^^0.00", u"<<<<<<<<<<" },
		{ 123456789012345, "^^^,^^0.00", u"1.234567890123e+14" },
		{ 1e+20, "^^^,^^0.00", u"1e+20" },
		{ 0.33333333333333331, "^^^,^^0.00", u"\u00A0\u00A0\u00A0\u00A0\u00A0\u00A00.33" },
		{ -100.5, "^^^,^^0.00", u"\u00A0\u00A0\u00A0-100.50" },
		{ 123456789012345, "##0.0#", u"1.234567890123e+14" },
		{ 1e+20, "##0.0#", u"1e+20" },
		{ -100.5, "##0.0#", u"<<<<<" },
		{ -1234.5, "#,##0.00;-#,##0.00;Zero", u"-1,234.50" },
		{ 999999.99899999995, "#,##0.00;-#,##0.00;Zero", u"<<<<<<<<" },
		{ -100.5, "#,##0.00;-#,##0.00;Zero", u"-100.50" },
		{ 3.0000000000000001e-17, "#,##0.00;-#,##0.00;Zero", u"Zero" },
		{ 0, "(###)", u"(" },
		{ -0.0, "(###)", u"(-" },
		{ -0.5, "(###)", u"(-" },
		{ 0.0050000000000000001, "(###)", u"(" },
		{ 2.6749999999999998, "(###)", u"(2)" },
		{ 1234.5, "(###)", u"<<<<<" },
		{ 1234567.8910000001, "(###)", u"<<<<<" },
		{ -1.0000000000000001e-05, "(###)", u"(-" },
		{ 0.999999999999999, "(###)", u"(1)" },
		{ 5, "###.^^", u"5.\u00A0\u00A0" },
		{ -0.5, "###.^^", u"-.5\u00A0" },
		{ -1234.5, "###.^^", u"<<<<<<" },
		{ 1234567.8910000001, "###.^^", u"<<<<<<" },
		{ -1.0000000000000001e-05, "###.^^", u"-.\u00A0\u00A0" },
		{ -42, "###.^^", u"-42.\u00A0\u00A0" },
		{ 5, "###.**", u"5.**" },
		{ 3.0000000000000001e-17, "###.**", u".**" },
		{ 0, "0.0000000000", u"0.0000000000" },
		{ 0.33333333333333331, "0.0000000000", u"0.3333333333" },
		{ -42, "0.0000000000", u"<<<<<<<<<<<<" },
		{ 5, "&$4", u"$5" },
		{ 1234567.8910000001, "&$4", u"$12D687" },
		{ 3.0000000000000001e-17, "&$4", u"$0" },
		{ 0, "&x", u"0x0" },
		{ -0.0, "&x", u"0x0" },
		{ 0.0050000000000000001, "&x", u"0x0" },
		{ 1e+20, "&x", u"0x7FFFFFFFFFFFFFFF" },
		{ -1.0000000000000001e-05, "&x", u"0x0" },
		{ -0.0, "&3", u"-0.00e+00" },
		{ 1234567.8910000001, "&3", u"1.23e+06" },
		{ -0.0, "#.#.#", u"" },
		{ -0.5, "#.#.#", u"<<<" },
		{ 0.0050000000000000001, "#.#.#", u"" },
		{ 1234.5, "#.#.#", u"<<<<" },
		{ 999999.99899999995, "#.#.#", u"<<<<<" },
	};
	for (const Case& c : cases) {
		const VString expected{ std::u16string_view(c.expected) };
		VString text = FormatRealText(c.value);
		FormatNumberWithDisplayFormat(nullptr, text, c.format, &c.value);
		EXPECT_EQ(text, expected) << c.value << " with " << c.format;
		VString whole("left over");
		FormatRealWithDisplayFormat(nullptr, c.value, c.format, whole);
		EXPECT_EQ(whole, expected) << c.value << " with " << c.format << ", written from the number";
		if (c.value == std::trunc(c.value) && std::fabs(c.value) < 1e13 && !std::signbit(c.value)) {
			VString digits;
			FormatIntegerWithDisplayFormat(nullptr, sLONG8(c.value), c.format, digits);
			EXPECT_EQ(digits, expected) << c.value << " with " << c.format << ", from the integer";
		}
	}
	// A value text that is also the format, and a result longer than the text's buffer.
	VString same("#0");
	FormatNumberWithDisplayFormat(nullptr, same, same, nullptr);
	EXPECT_EQ(same, VString("0")) << "the value read whole before the result is written";
	VString shared("7");
	VString other(shared);
	FormatNumberWithDisplayFormat(nullptr, shared, "0000", nullptr);
	EXPECT_EQ(shared, VString("0007"));
	EXPECT_EQ(other, VString("7")) << "a text sharing the buffer keeps its characters";
	// A format read with one table of format characters is read again with another.
	VString negative("-5");
	FormatNumberWithDisplayFormat(nullptr, negative, "#;(#)", nullptr);
	EXPECT_EQ(negative, VString("(5)"));
	FormatCharacters otherSeparator;
	otherSeparator.fSectionSeparator = '!';
	SetFormatCharacters(otherSeparator);
	negative = "-5";
	FormatNumberWithDisplayFormat(nullptr, negative, "#;(#)", nullptr);
	EXPECT_EQ(negative, VString("-5)")) << "no sections with this table";
	ResetFormatCharacters();
	// A format longer than the stack's room.
	std::string longFormat = std::string(150, '#') + "0.00";
	VString longText;
	FormatRealWithDisplayFormat(nullptr, 1234.5, longFormat.c_str(), longText);
	EXPECT_EQ(longText, VString("1234.50"));
}

// Formats put together from the pieces people write (placeholders of each kind, thousands
// separators, decimals, signs in sections, literal text before, between and after), each with
// values of every shape: what a number gives through its own road is what its text gives
// through the general one.
TEST_F(FormatsTest, GeneratedFormatsGiveWhatTheGeneralWorkGives)
{
	const std::vector<std::string> wholes = { "", "#", "0", "###", "000", "#0", "0#", "##0", "#,##0", "###,##0", "0,000", "#######0", "00000000", "#,###,###,##0",
		"*0", "^^0", "**,**0", "#^0", "0#0", "# ##0", "#'##0", "##0 000" };
	const std::vector<std::string> fractions = { "", ".", ".0", ".00", ".##", ".0#", ".#0", ".000", ".00##", ".##00", ".#", ".0 0", ".00%", ".^^", ".**",
		".0.0" };
	const std::vector<std::pair<std::string, std::string>> around = { { "", "" }, { "", "%" }, { "$", "" }, { "Total: ", " EUR" }, { "(", ")" }, { "-", "" },
		{ "x", "y" }, { "", "-" }, { "1", "" }, { "", " 9" }, { "<", ">" } };
	std::vector<std::string> sections;
	for (const std::string& whole : wholes)
		for (const std::string& fraction : fractions)
			for (const auto& [before, after] : around) {
				const std::string section = before + whole + fraction + after;
				if (section.empty())
					continue;
				sections.push_back(section);
			}
	std::vector<std::string> formats;
	for (size_t k = 0; k < sections.size(); ++k) {
		formats.push_back(sections[k]);
		if (k % 7 == 0)
			formats.push_back(sections[k] + ";(" + sections[(k * 13) % sections.size()] + ")");
		if (k % 11 == 0)
			formats.push_back(sections[k] + ";-" + sections[k] + ";Zero");
		if (k % 17 == 0)
			formats.push_back(sections[k] + ";;");
	}
	formats.push_back(std::string(70, '#') + "0.00"); // longer than a kept plain section

	std::vector<double> values = { 0, -0.0, 1, -1, 5, 10, 100, 1000, 1234.5, -1234.5, 0.5, -0.5, 0.05, 0.005, 0.999999999999999, 2.675, 1.005, 1e-5, -1e-5,
		3e-17, 1e+20, -1e+20, 123456789012345, 999999.99899999995, 12345678, -99.9, 0.1, 42, -42, 1000000, 7.25, 10.5, 100.01 };
	for (int i = 1; i <= 60; ++i) {
		values.push_back(i * 1.5);
		values.push_back(-i * 37.25);
		values.push_back(i * 1013.0);
		values.push_back(i / 8.0);
		values.push_back(std::pow(10.0, i % 15) * (i % 2 ? 1 : -1));
	}
	values.push_back(std::numeric_limits<double>::infinity());
	values.push_back(-std::numeric_limits<double>::infinity());

	// The plain road in units answers what the general work writes, or leaves the format to it.
	size_t compared = 0, plain = 0;
	UniChar units[kPlainFormattedRoom];
	for (size_t f = 0; f < formats.size(); ++f) {
		const std::string& format = formats[f];
		const VString formatText(format.c_str());
		for (size_t v = 0; v < values.size(); ++v) {
			// Under the sanitizers each format meets a share of the values, each value every format.
			if (!qztest::RunsUnderCombination(v, f % qztest::kSanitizerShare, qztest::kSanitizerShare))
				continue;
			double value = values[v];
			VString general = FormatRealText(value);
			FormatNumberWithDisplayFormat(nullptr, general, formatText, &value);
			VString direct("left over");
			FormatRealWithDisplayFormat(nullptr, value, formatText, direct);
			ASSERT_EQ(direct, general) << value << " with " << format;
			if (const VIndex length = FormatNumberInPlainFormat(true, value, 0, formatText.View(), units); length >= 0) {
				ASSERT_EQ(VString(std::u16string_view(units, size_t(length))), general) << value << " with " << format << " in units";
				++plain;
			}
			if (value == std::trunc(value) && std::fabs(value) < 1e13) {
				VString digits;
				FormatIntegerWithDisplayFormat(nullptr, sLONG8(value), formatText, digits);
				VString generalDigits(std::to_string(sLONG8(value)).c_str());
				FormatNumberWithDisplayFormat(nullptr, generalDigits, formatText, &value);
				ASSERT_EQ(digits, generalDigits) << sLONG8(value) << " with " << format << ", from the integer";
				if (const VIndex length = FormatNumberInPlainFormat(false, 0, sLONG8(value), formatText.View(), units); length >= 0) {
					ASSERT_EQ(VString(std::u16string_view(units, size_t(length))), generalDigits) << sLONG8(value) << " with " << format << ", from the integer in units";
				}
			}
			++compared;
		}
	}
	EXPECT_GT(compared, size_t(300000 / qztest::kSanitizerShare));
	EXPECT_GT(plain, compared / 4);
	// What the plain road leaves to the general work.
	for (const std::string& format : std::vector<std::string>{ "", "\x01", "|Money", "&xml", "**0.00", "^^0", std::string(70, '#') + "0.00" })
		EXPECT_EQ(FormatNumberInPlainFormat(true, 12.5, 0, VString(format.c_str()).View(), units), -1) << format;
	// Formats taken in turn, more of them than are kept: each answers as when it came alone.
	for (double value : { 1234.5, -0.25, 42.0, 0.0 })
		for (size_t k = 0; k < formats.size(); k += 37) {
			const VString formatText(formats[k].c_str());
			VString general = FormatRealText(value);
			FormatNumberWithDisplayFormat(nullptr, general, formatText, &value);
			VString direct;
			FormatRealWithDisplayFormat(nullptr, value, formatText, direct);
			ASSERT_EQ(direct, general) << value << " with " << formats[k] << " among others";
		}

	// Another table of format characters: formats are read again under it.
	FormatCharacters comma;
	comma.fDecimalPoint = ',';
	SetFormatCharacters(comma);
	for (const char* format : { "###.##0,00", "#,##", "0,0#;(0,0#)", "#.##0,00 EUR" })
		for (double value : { 1234.5, -0.25, 0.0, 1e6 + 0.125 }) {
			VString general = FormatRealText(value);
			FormatNumberWithDisplayFormat(nullptr, general, format, &value);
			VString direct;
			FormatRealWithDisplayFormat(nullptr, value, format, direct);
			EXPECT_EQ(direct, general) << value << " with " << format << " and a comma";
			const VIndex length = FormatNumberInPlainFormat(true, value, 0, VString(format).View(), units);
			ASSERT_GE(length, 0) << format;
			EXPECT_EQ(VString(std::u16string_view(units, size_t(length))), general) << value << " with " << format << " and a comma, in units";
		}
	EXPECT_EQ([] {
		VString text;
		FormatRealWithDisplayFormat(nullptr, 1234.5, "###.##0,00", text);
		return text;
	}(),
		VString("1.234,50"));
}

// Reals from 1 to 1e13 with a fraction are written without the C library: the texts are those
// of "%.13g", rounding ties and carries included.
TEST_F(FormatsTest, RealTextsAreThoseOfTheGeneralConversion)
{
	auto reference = [](double inValue) {
		char buffer[64];
		std::snprintf(buffer, sizeof(buffer), "%.13g", inValue);
		return VString(buffer);
	};
	std::vector<double> values = { 1.5, -1.5, 2.675, 1.005, 9.9999999999999, 9.99999999999996, 99999999999.99995, 999999999999.95,
		1234567890123.5, 1234567890122.5, 9999999999999.5, 9999999999999.4, 1.0000000000005, 1.0000000000015, 4503599627370495.5,
		12.345, 0.1 + 2, 1e12 + 0.5, 3.0000000000001, 1.1, 123456.789 };
	for (int i = 1; i <= 20000; ++i) {
		values.push_back(i * 1.5);
		values.push_back(i / 100.0);
		values.push_back(i * 0.001 + 1);
		values.push_back(-i / 7.0);
	}
	uint64_t state = 88172645463325252ull;
	for (int i = 0; i < 20000; ++i) {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		double mantissa = 1 + double(state >> 11) / double(1ull << 53);
		values.push_back(mantissa * std::pow(10.0, double(i % 14)));
	}
	UniChar units[kRealTextRoom];
	for (double v : values) {
		ASSERT_EQ(FormatRealText(v, '.'), reference(v)) << std::hexfloat << v;
		ASSERT_EQ(VString(std::u16string_view(units, size_t(WriteRealText(v, units, '.')))), reference(v)) << std::hexfloat << v << " in units";
	}
	ASSERT_EQ(WriteRealText(2.5, units, ','), 3);
	EXPECT_EQ(std::u16string_view(units, 3), u"2,5");
	EXPECT_EQ(WriteRealText(std::nan(""), units), 0);
}

// Integers written straight into a buffer: the digits std::to_string gives, exactly as many
// units as counted, nothing written past them; reals whose text is their integer's.
TEST_F(FormatsTest, IntegerTextsAreTheirDigits)
{
	std::vector<sLONG8> values = { 0, 1, -1, 9, -9, 10, -10, 99, 100, -100, 999, 1000, 9999, 10000, -10000, 99999, 123456789,
		std::numeric_limits<sLONG8>::max(), std::numeric_limits<sLONG8>::min(), std::numeric_limits<sLONG8>::min() + 1,
		// Around the magnitudes written in 32 bits.
		0xFFFFFFFFll, 0x100000000ll, -0xFFFFFFFFll, -0x100000000ll, 0xFFFFFFFFll * 100 + 99, 0x100000000ll * 100 };
	for (sLONG8 p = 1;; p *= 10) {
		for (sLONG8 v : { p - 1, p, p + 1, -p + 1, -p, -p - 1 })
			values.push_back(v);
		if (p == sLONG8(1e18))
			break;
	}
	uint64_t state = 0x2545F4914F6CDD1Dull;
	for (int i = 0; i < 5000; ++i) {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		const sLONG8 v = sLONG8(state >> (i % 64));
		values.push_back(i % 2 ? v : ~v);
	}
	for (sLONG8 v : values) {
		const std::string expected = std::to_string(v);
		ASSERT_EQ(LongTextLength(v), VIndex(expected.size())) << v;
		UniChar units[24];
		std::fill(std::begin(units), std::end(units), UniChar('#'));
		WriteLongText(v, VIndex(expected.size()), units);
		ASSERT_EQ(VString(units, VIndex(expected.size())), VString(expected.c_str())) << v;
		ASSERT_EQ(units[expected.size()], UniChar('#')) << v;
	}
	struct RealCase {
		double fValue;
		bool fLong;
	};
	const RealCase cases[] = { { 1, true }, { -1, true }, { 12, true }, { 9999999999999, true }, { -9999999999999, true }, { 1e13, false },
		{ 0, false }, { -0.0, false }, { 0.5, false }, { 1.5, false }, { -2.25, false }, { 1e300, false }, { std::nan(""), false },
		{ std::numeric_limits<double>::infinity(), false }, { -std::numeric_limits<double>::infinity(), false } };
	for (const RealCase& c : cases) {
		ASSERT_EQ(IsRealTextLong(c.fValue), c.fLong) << c.fValue;
		if (c.fLong) {
			const sLONG8 whole = sLONG8(c.fValue);
			UniChar units[24];
			WriteLongText(whole, LongTextLength(whole), units);
			EXPECT_EQ(VString(units, LongTextLength(whole)), FormatRealText(c.fValue, '.')) << c.fValue;
		}
	}
}

TEST_F(FormatsTest, FormatCharactersAreTheListedOnesWithTheSystemsDecimalPoint)
{
	VRefPtr<VIntlMgr> english(VIntlMgr::Create(1033), false);
	ASSERT_TRUE(english);
	InitFormatCharacters(*english, 1033, 48, 0);
	const FormatCharacters& chars = GetFormatCharacters();
	EXPECT_EQ(std::u16string({ chars.fDigit, chars.fSpaceFill, chars.fStarFill, chars.fZero, chars.fDecimalPoint, chars.fSectionSeparator, chars.fFillSpace, chars.fSpecialMarker, chars.fExponent, chars.fMinus }), u"#^*0.;\u00A0&e-");
	EXPECT_EQ(kEmptyPascalString[0], 0);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(kSpacePascalString + 1), kSpacePascalString[0]), " ");
	InitFormatCharacters(*english, 1033, 1632, 7);
	EXPECT_EQ(GetFormatCharacters().fZeroCharacter, 1632);
	EXPECT_EQ(GetFormatCharacters().fNextCharacter, 7);
}

TEST_F(FormatsTest, FormatsAndReadsFollowTheDecimalPointTakenAtStartUp)
{
	// The start-up under German regional settings; the task itself keeps the English ones, so
	// only the table can give the comma.
	VRefPtr<VIntlMgr> german(VIntlMgr::Create(1031), false);
	ASSERT_TRUE(german);
	ASSERT_EQ(german->GetDecimalSeparator(), VString(","));
	InitFormatCharacters(*german, 1031, 48, 0);
	EXPECT_EQ(GetSystemDecimalPoint(), ',');

	struct Case {
		const char* value;
		const char* format;
		const char* expected;
	} cases[] = {
		{ "5,5", "##0,00", "5,50" },
		{ "5,256", "###,##", "5,25" },
		{ "5", "###,##", "5" }, // an all-zero fraction takes the point away
		{ "-1234,5", "###.##0,00", "-1.234,50" },
	};
	for (const Case& c : cases) {
		VString text(c.value);
		FormatNumberWithDisplayFormat(nullptr, text, c.format, nullptr);
		EXPECT_EQ(text, VString(c.expected)) << c.value << " with " << c.format;
	}
	EXPECT_DOUBLE_EQ(ParseRealText("1.234,5"), 1234.5);
	EXPECT_DOUBLE_EQ(ParseRealText("0,25"), 0.25);
	EXPECT_EQ(FormatRealText(2.5), VString("2,5"));
	VString text;
	FormatRealToString(-0.5, text, false);
	EXPECT_EQ(text, VString("-0,5"));
	FormatRealToString(-0.5, text, true);
	EXPECT_EQ(text, VString("-0.5")) << "the point asked for stays";

	// Before any start-up the current regional settings answer.
	ResetFormatCharacters();
	EXPECT_EQ(GetSystemDecimalPoint(), '.');
	EXPECT_DOUBLE_EQ(ParseRealText("1,234.5"), 1234.5);
}

TEST_F(FormatsTest, TheNonRomanFlagIsSetForANonRomanDialectAndNeverCleared)
{
	VRefPtr<VIntlMgr> english(VIntlMgr::Create(1033), false);
	ASSERT_TRUE(english);
	struct Case {
		bool before;
		DialectCode dialect;
		bool after;
	} cases[] = {
		{ false, 1033, false },
		{ false, 1036, false },
		{ false, 1041, true }, // Japanese
		{ false, 1025, true }, // Arabic
		{ true, 1033, true },
	};
	for (const Case& c : cases) {
		SetNonRomanScript(c.before);
		InitFormatCharacters(*english, c.dialect, 48, 0);
		EXPECT_EQ(IsNonRomanScript(), c.after) << "dialect " << c.dialect;
	}
	SetNonRomanScript(false);
}

TEST_F(FormatsTest, PreparingFormatsOfADatabase)
{
	auto* db = reinterpret_cast<VQzDatabase*>(this); // opaque to the formats
	// STAND-IN for the databases: a context is its database, with one named format and one
	// list string, and the system's separators asked for.
	struct Databases : VNoOpenDatabase {
		VQzDatabase* GetContextDatabase(VDBLanguageContext* inContext) override { return reinterpret_cast<VQzDatabase*>(inContext); }
		bool HasNamedFormats(VQzDatabase*) override { return true; }
		bool GetNamedFormat(VQzDatabase*, const VString& inName, VString& outFormat) override
		{
			outFormat = "#,##0.00";
			return inName == "Money";
		}
		bool GetDatabaseListString(VQzDatabase*, sLONG inList, sLONG inIndex, VString& outText) override
		{
			outText = "##0.0";
			return inList == 7 && inIndex == 1;
		}
		bool UsesSystemSeparators(VQzDatabase*) override { return true; }
	} databases;
	StServiceInstaller<IRuntimeDatabases> installed(RuntimeDatabasesSlot(), &databases);
	auto* context = reinterpret_cast<VDBLanguageContext*>(this);

	VString format("|Money");
	PrepareDisplayFormat(nullptr, db, format, kFormatKindNumber);
	EXPECT_EQ(format, VString("#,##0.00"));
	format = "|Unknown";
	PrepareDisplayFormat(nullptr, db, format, kFormatKindNumber);
	EXPECT_TRUE(format.IsEmpty());
	format = ":7,1";
	PrepareDisplayFormat(context, db, format, kFormatKindNumber);
	EXPECT_EQ(format, VString("##0.0"));
	format = ":7,1";
	PrepareDisplayFormat(nullptr, db, format, kFormatKindNumber);
	EXPECT_EQ(format, VString(":7,1")) << "localized formats need a context";

	VRefPtr<VIntlMgr> french(VIntlMgr::Create(1036), false);
	ASSERT_TRUE(french);
	VTask::GetCurrent()->SetIntlManager(french.Get());
	format = "###,##0.00 EUR.";
	PrepareDisplayFormat(nullptr, db, format, kFormatKindNumber);
	EXPECT_EQ(format, VString("###") + french->GetThousandsSeparator() + VString("##0") + french->GetDecimalSeparator() + VString("00 EUR."));
	format = "Total: #.##"; // "." after a letter or ":" stays
	PrepareDisplayFormat(nullptr, db, format, kFormatKindDate);
	EXPECT_EQ(format, VString("Total: #.##")) << "dates keep their formats";

	VString text("1234,5");
	FormatNumberWithDisplayFormat(context, text, "|Money", nullptr);
	EXPECT_EQ(text, VString("1") + french->GetThousandsSeparator() + VString("234,50"));
	VTask::GetCurrent()->SetIntlManager(nullptr);
}

TEST_F(FormatsTest, MasksAndLegacyFormats)
{
	struct Case {
		const char* value;
		const char* mask;
		const char* expected;
	} cases[] = {
		{ "5551234567", "(###) ###-####", "(555) 123-4567" },
		{ "1234", "##-##-##", "-12-34" },
		{ "12", "", "12" },
		{ "", "##", "" },
		{ "123456", "##", "56" },
	};
	for (const Case& c : cases) {
		VString text(c.value);
		ApplyNumberMask(text, c.mask);
		EXPECT_EQ(text, VString(c.expected)) << c.value << " " << c.mask;
	}

	struct Legacy {
		std::vector<uBYTE> in;
		sLONG kind;
		bool ok;
		std::vector<uBYTE> out;
	} legacy[] = {
		{ { 1, 3, 0, 0, 0 }, 4, true, { 4, 0, 0, 3, 4 } },
		{ { 1, 14, 0, 0, 0 }, 11, true, { 4, 0, 0, 8, 11 } },
		{ { 1, 10, 0, 0, 0 }, 11, true, { 4, 0, 0, 2, 11 } },
		{ { 1, 20, 0, 0, 0 }, 3, true, { 4, 0, 0, 4, 3 } },
		{ { 4, 0, 0, 6, 4 }, 11, true, { 4, 0, 0, 8, 11 } }, // date format 6 on a time
		{ { 4, 0, 0, 2, 4 }, 5, true, { 4, 0, 0, 2, 4 } },
		{ { 4, 0, 1, 2, 4 }, 4, false, { 4, 0, 1, 2, 4 } },
		{ { 2, 'a', 'b', 0, 0 }, 4, false, { 2, 'a', 'b', 0, 0 } },
	};
	for (Legacy& l : legacy) {
		std::vector<uBYTE> format = l.in;
		EXPECT_EQ(ConvertLegacyDisplayFormat(format.data(), l.kind), l.ok);
		EXPECT_EQ(format, l.out);
	}
}

} // namespace
