#include "runtime/formats/DateTimeText.h"

#include "platform/base/VCivilDays.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VIntlMgr_icu.h"
#include "platform/base/VTask.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/localization/XliffDefaults.h"
#include "runtime/text/MacText.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// Set by the default-century command, reset when a database closes; read by any process.
std::atomic<sWORD> sCenturyBase{ 0 };
std::atomic<sWORD> sCenturyPivot{ 0 };

constexpr sLONG kTimeFormatList = 149;

VIntlMgr* IntlMgr()
{
	return VTask::GetCurrentIntlManager();
}

bool IsLeap(sLONG inYear)
{
	return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0;
}

sLONG DaysInMonth(sLONG inYear, sLONG inMonth)
{
	static const sLONG kDays[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
	return inMonth == 2 && IsLeap(inYear) ? 29 : kDays[inMonth - 1];
}

const sLONG8 kDays1904 = DaysFromCivil(1904, 1, 1);
const sLONG8 kDays1970 = DaysFromCivil(1970, 1, 1);

// Reads the digits at ioPos (any script's decimal digits) into a number that saturates
// instead of overflowing. False when there is no digit there. outDigits: how many were read.
bool ReadNumber(const VString& inText, VIndex& ioPos, sLONG8& outValue, VIndex* outDigits = nullptr)
{
	// ASCII characters are told without ICU: their only digits are 0 to 9.
	const auto isDigit = [](UniChar inChar) { return inChar < 0x80 ? inChar >= '0' && inChar <= '9' : u_isdigit(inChar) != 0; };
	const auto digitValue = [](UniChar inChar) { return inChar < 0x80 ? sLONG8(inChar - '0') : sLONG8(u_charDigitValue(inChar)); };
	VIndex length = inText.GetLength();
	while (ioPos < length && !isDigit(inText[ioPos]))
		++ioPos;
	if (ioPos >= length)
		return false;
	sLONG8 value = 0;
	const VIndex first = ioPos;
	while (ioPos < length && isDigit(inText[ioPos])) {
		if (value < 1000000000000LL)
			value = value * 10 + digitValue(inText[ioPos]);
		++ioPos;
	}
	outValue = value;
	if (outDigits)
		*outDigits = ioPos - first;
	return true;
}

// A character of a word: a letter, or a mark that the letters before it carry (the vowel signs
// and viramas of the Indic scripts).
bool IsWordCharacter(UChar inChar)
{
	return u_isalpha(inChar) || (U_GET_GC_MASK(inChar) & U_GC_M_MASK) != 0;
}

// A month's name as texts are compared with it: case folded, without surrounding spaces or the
// punctuation that ends an abbreviation ("janv.", Hindi "जन॰", Hebrew "ינו׳"). The dotted and
// dotless i are one letter: Turkish capitals swap them ("Aralık" is "ARALIK", "Ekim" "EKİM"),
// and a keyboard without both types either.
icu::UnicodeString FoldedMonthName(icu::UnicodeString inName)
{
	inName.foldCase().trim();
	inName.findAndReplace(icu::UnicodeString(u"i\u0307"), icu::UnicodeString(u"i"));
	inName.findAndReplace(icu::UnicodeString(u"\u0131"), icu::UnicodeString(u"i"));
	while (inName.length() > 0 && (U_GET_GC_MASK(inName.charAt(inName.length() - 1)) & U_GC_P_MASK) != 0)
		inName.truncate(inName.length() - 1);
	return inName;
}

// The dialect's locale for dates: its names, patterns and calendar.
icu::Locale DialectDateLocale(DialectCode inDialect)
{
	VString tag;
	VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(inDialect, tag);
	UErrorCode status = U_ZERO_ERROR;
	return icu::Locale::forLanguageTag(tag.ToUTF8(), status);
}

using MonthNameList = std::vector<std::pair<icu::UnicodeString, sWORD>>;

// The names the dialect's medium and long forms write a month with: wide and abbreviated, in
// their format and stand-alone forms. Making the symbols costs much: kept per thread for the
// dialect last asked.
const MonthNameList& DialectMonthNames(DialectCode inDialect)
{
	struct Kept {
		DialectCode fDialect = 0;
		bool fMade = false;
		MonthNameList fNames;
	};
	thread_local Kept sKept;
	if (sKept.fMade && sKept.fDialect == inDialect)
		return sKept.fNames;
	sKept.fDialect = inDialect;
	sKept.fMade = true;
	sKept.fNames.clear();
	UErrorCode status = U_ZERO_ERROR;
	icu::DateFormatSymbols symbols(DialectDateLocale(inDialect), status);
	if (U_FAILURE(status))
		return sKept.fNames;
	for (auto context : { icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE })
		for (auto width : { icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED }) {
			int32_t count = 0;
			const icu::UnicodeString* months = symbols.getMonths(count, context, width);
			for (int32_t m = 0; months && m < count && m < 12; ++m)
				if (icu::UnicodeString name = FoldedMonthName(months[m]); !name.isEmpty())
					sKept.fNames.emplace_back(name, sWORD(m + 1));
		}
	return sKept.fNames;
}

// The month a word of a date text names, 0 for none: a name of the dialect's, or one of the
// language's long and abbreviated formats (the localized "Month" and "MonthAbbreviated" keys,
// read each time: the application's language may change).
sWORD MonthOfWord(const icu::UnicodeString& inWord)
{
	const icu::UnicodeString word = FoldedMonthName(inWord);
	if (word.isEmpty())
		return 0;
	for (const auto& [name, month] : DialectMonthNames(IntlMgr()->GetDialectCode()))
		if (name == word)
			return month;
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	for (sWORD month = 1; manager && month <= 12; ++month)
		for (const char* pattern : { "Month%d", "MonthAbbreviated%d" }) {
			const VString key = VString::Printf(pattern, int(month));
			VString name;
			if (manager->GetXliffString(key, name) && FoldedMonthName(icu::UnicodeString(name.GetCPointer(), name.GetLength())) == word)
				return month;
		}
	return 0;
}

// The month named by the first word of the text (a run of letters and their marks) that names
// one; 0 when none does.
sWORD FindMonthName(const VString& inText)
{
	const VIndex length = inText.GetLength();
	for (VIndex start = 0; start < length;) {
		if (!IsWordCharacter(inText[start])) {
			++start;
			continue;
		}
		VIndex end = start;
		while (end < length && IsWordCharacter(inText[end]))
			++end;
		if (const sWORD month = MonthOfWord(icu::UnicodeString(inText.GetCPointer() + start, int32_t(end - start))))
			return month;
		start = end;
	}
	return 0;
}

VString ListText(sLONG inIndex)
{
	VString text;
	if (VQzLocalizationManager* manager = GetApplicationLocalizationManager())
		manager->LookupListString(kTimeFormatList, inIndex, text);
	return text;
}

// A date's or time's text: numbers as "%0Nd" writes them (the sign counted in the width)
// and the characters between them, in one buffer.
class DateTimeTextWriter {
public:
	DateTimeTextWriter& Number(sLONG8 inValue, int inWidth = 1)
	{
		UniChar digits[24];
		UniChar* const end = digits + std::size(digits);
		UniChar* first = end;
		uLONG8 magnitude = inValue < 0 ? 0 - uLONG8(inValue) : uLONG8(inValue);
		do {
			*--first = UniChar('0' + magnitude % 10);
			magnitude /= 10;
		} while (magnitude != 0);
		int pad = inWidth - int(end - first);
		if (inValue < 0) {
			Char('-');
			--pad;
		}
		for (; pad > 0; --pad)
			Char('0');
		for (const UniChar* c = first; c != end; ++c)
			Char(*c);
		return *this;
	}
	DateTimeTextWriter& Char(UniChar inChar)
	{
		if (fLength < std::size(fUnits))
			fUnits[fLength++] = inChar;
		return *this;
	}
	DateTimeTextWriter& Chars(const char* inASCII)
	{
		while (*inASCII)
			Char(UniChar(*inASCII++));
		return *this;
	}
	VString Text() const { return VString(fUnits, VIndex(fLength)); }
	void Into(VString& outText) const
	{
		outText.Clear();
		outText.AppendUniChars(fUnits, VIndex(fLength));
	}

private:
	UniChar fUnits[96];
	size_t fLength = 0;
};

VString Two(sLONG inValue)
{
	return DateTimeTextWriter().Number(inValue, 2).Text();
}

VString Decimal(sLONG8 inValue)
{
	return DateTimeTextWriter().Number(inValue).Text();
}

// Where the day (0), the month (1) and the year (2) go in the system's order.
void DatePartsInOrder(DateOrder inOrder, int outParts[3])
{
	static constexpr int kOrders[][3] = { { 1, 0, 2 }, { 0, 1, 2 }, { 2, 1, 0 }, { 1, 2, 0 }, { 0, 2, 1 }, { 2, 0, 1 } };
	int row = 0;
	switch (inOrder) {
		case DO_DAY_MONTH_YEAR: row = 1; break;
		case DO_YEAR_MONTH_DAY: row = 2; break;
		case DO_MONTH_YEAR_DAY: row = 3; break;
		case DO_DAY_YEAR_MONTH: row = 4; break;
		case DO_YEAR_DAY_MONTH: row = 5; break;
		default: break;
	}
	std::copy(std::begin(kOrders[row]), std::end(kOrders[row]), outParts);
}

// Day, month and year in the system's order, with its separator.
VString OrderedDate(const VString& inDay, const VString& inMonth, const VString& inYear)
{
	VIntlMgr* intl = IntlMgr();
	VString sep = intl->GetDateSeparator();
	const VString* values[3] = { &inDay, &inMonth, &inYear };
	int order[3];
	DatePartsInOrder(intl->GetDateOrder(), order);
	VString text;
	text.EnsureSize(inDay.GetLength() + inMonth.GetLength() + inYear.GetLength() + 2 * sep.GetLength());
	text.AppendString(*values[order[0]]).AppendString(sep).AppendString(*values[order[1]]).AppendString(sep).AppendString(*values[order[2]]);
	return text;
}

// The same of numbers: the day and the month of two digits, the year of inYearWidth at least,
// written in one go.
VString OrderedDate(sLONG inDay, sLONG inMonth, sLONG8 inYear, int inYearWidth)
{
	VIntlMgr* intl = IntlMgr();
	const VString sep = intl->GetDateSeparator();
	if (sep.GetLength() > 16)
		return OrderedDate(DateTimeTextWriter().Number(inDay, 2).Text(), DateTimeTextWriter().Number(inMonth, 2).Text(), DateTimeTextWriter().Number(inYear, inYearWidth).Text());
	const sLONG8 values[3] = { inDay, inMonth, inYear };
	const int widths[3] = { 2, 2, inYearWidth };
	int order[3];
	DatePartsInOrder(intl->GetDateOrder(), order);
	DateTimeTextWriter writer;
	for (int k = 0; k < 3; ++k) {
		if (k > 0)
			for (VIndex u = 0; u < sep.GetLength(); ++u)
				writer.Char(sep[u]);
		writer.Number(values[order[k]], widths[order[k]]);
	}
	return writer.Text();
}

VString LocalizedKey(const char* inKey, const char* inDefault)
{
	VString text;
	GetXliffStringOrDefault(inKey, inDefault, text);
	return text;
}

// Our own patterns of the long and abbreviated formats: MMMM, MMM, MM, M, dd, d, yy, y (any
// other count of y: the full year), text in single quotes kept as it stands.
VString ApplyDatePattern(const VString& inPattern, const DateFields& inDate)
{
	VString out;
	VIndex n = inPattern.GetLength();
	for (VIndex i = 0; i < n;) {
		UniChar c = inPattern[i];
		VIndex run = 1;
		while (i + run < n && inPattern[i + run] == c)
			++run;
		if (c == '\'') {
			VIndex end = i + 1;
			while (end < n && inPattern[end] != '\'')
				++end;
			out += inPattern.GetSubString(i + 2, end - i - 1);
			i = end + 1;
			continue;
		}
		if (c == 'M') {
			if (run >= 3) {
				VString key = VString::Printf(run == 3 ? "MonthAbbreviated%d" : "Month%d", int(inDate.fMonth));
				VString name;
				VQzLocalizationManager* manager = GetApplicationLocalizationManager();
				if (!(manager && manager->GetXliffString(key, name)))
					name.FromLong(inDate.fMonth);
				out += name;
			} else
				out += run == 2 ? Two(inDate.fMonth) : Decimal(inDate.fMonth);
		} else if (c == 'd')
			out += run == 2 ? Two(inDate.fDay) : Decimal(inDate.fDay);
		else if (c == 'y')
			out += run == 2 ? Two(inDate.fYear % 100) : Decimal(inDate.fYear);
		else
			out.AppendUniCharRepeat(c, run);
		i += run;
	}
	return out;
}

// The pattern with each year field ("y", "yy" ...) outside quoted text made "yyyy": the year
// in full, on four digits at least.
VString WithFullYear(const VString& inPattern)
{
	VString out;
	bool quoted = false;
	const VIndex n = inPattern.GetLength();
	for (VIndex i = 0; i < n;) {
		const UniChar c = inPattern[i];
		if (c == '\'')
			quoted = !quoted;
		if (c != 'y' || quoted) {
			out.AppendUniChar(c);
			++i;
			continue;
		}
		while (i < n && inPattern[i] == 'y')
			++i;
		out += "yyyy";
	}
	return out;
}

// The dialect's own short, medium or long date (or time) form through ICU. Making the ICU
// formatter costs far more than formatting: the formatters last used are kept per thread,
// under the dialect and the pattern (a formatter is not shared between threads). With
// inFullYear the year is written in full whatever the form.
VString SystemForm(bool inDate, sLONG inStyle, UDate inWhen, bool inFullYear = false)
{
	VIntlMgr* intl = IntlMgr();
	VString pattern = inDate ? (inStyle == 0 ? intl->GetShortDatePattern()
							  : inStyle == 1 ? intl->GetMediumDatePattern()
											 : intl->GetLongDatePattern())
							 : (inStyle == 0        ? intl->GetShortTimePattern()
									 : inStyle == 1 ? intl->GetMediumTimePattern()
													: intl->GetLongTimePattern());
	if (inFullYear)
		pattern = WithFullYear(pattern);
	// The texts a formatter wrote last, by the day (or second) they show: methods format the
	// same few dates over and over, and ICU takes thousands of instructions for each.
	struct Written {
		UDate fWhen = 0;
		VString fText;
		bool fSet = false;
	};
	struct KeptFormat {
		DialectCode fDialect = 0;
		VString fPattern;
		std::unique_ptr<icu::SimpleDateFormat> fFormat; // null: not made, or refused
		bool fMade = false;
		Written fWritten[64];
	};
	struct Kept {
		KeptFormat fFormats[4];
		size_t fNext = 0;
	};
	thread_local Kept sKept;
	const DialectCode dialect = intl->GetDialectCode();
	KeptFormat* kept = nullptr;
	for (KeptFormat& candidate : sKept.fFormats)
		if (candidate.fMade && candidate.fDialect == dialect && candidate.fPattern == pattern) {
			kept = &candidate;
			break;
		}
	if (!kept) {
		kept = &sKept.fFormats[sKept.fNext];
		sKept.fNext = (sKept.fNext + 1) % std::size(sKept.fFormats);
		kept->fDialect = dialect;
		kept->fPattern = pattern;
		kept->fMade = true;
		kept->fFormat.reset();
		for (Written& written : kept->fWritten)
			written.fSet = false;
		UErrorCode status = U_ZERO_ERROR;
		auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern.GetCPointer(), pattern.GetLength()), DialectDateLocale(dialect), status);
		if (U_SUCCESS(status)) {
			format->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
			UseProlepticGregorian(*format);
			kept->fFormat = std::move(format);
		}
	}
	if (!kept->fFormat)
		return VString();
	const double unit = std::floor(inWhen / (inDate ? 86400000.0 : 1000.0));
	Written* written = nullptr;
	if (std::isfinite(unit) && std::fabs(unit) < 1e15) {
		written = &kept->fWritten[uint64_t(int64_t(unit)) % std::size(kept->fWritten)];
		if (written->fSet && written->fWhen == inWhen)
			return written->fText;
	}
	icu::UnicodeString text;
	kept->fFormat->format(inWhen, text);
	VString result(text.getBuffer(), text.length());
	if (written) {
		written->fWhen = inWhen;
		written->fText = result;
		written->fSet = true;
	}
	return result;
}

void FormatDateFields(const DateFields& inDate, sLONG inSeconds, bool inHasTime, sLONG inFormat, VString& outText)
{
	outText.Clear();
	bool empty = inDate.fDay == 0 || inDate.fMonth == 0;
	if (inFormat >= 100) {
		if (empty)
			return;
		inFormat -= 100;
	}
	switch (inFormat) {
		case 0:
		case 1:
		case 2:
		case 3:
		case 4:
		case 5:
		case 6: {
			if (empty) {
				outText = OrderedDate("00", "00", "00");
				return;
			}
			// A year outside the century window is written in full: on two digits it would
			// read back as one inside.
			sLONG baseYear, pivot;
			GetCenturyRule(baseYear, pivot);
			const bool shortYear = inDate.fYear >= baseYear + pivot && inDate.fYear < baseYear + pivot + 100;
			if (inFormat >= 1 && inFormat <= 3) {
				UDate when = UDate(DaysFromCivil(inDate.fYear, inDate.fMonth, inDate.fDay) - kDays1970) * 86400000.0;
				outText = SystemForm(true, inFormat - 1, when, !shortYear);
				return;
			}
			if (inFormat == 5 || inFormat == 6) {
				outText = ApplyDatePattern(inFormat == 5 ? LocalizedKey("DateFormatLong", "MMMM d,y") : LocalizedKey("DateFormatAbbreviated", "MMM d,y"), inDate);
				return;
			}
			// In full, a year is never written as one that reads as a two-digit year.
			outText = shortYear ? OrderedDate(inDate.fDay, inDate.fMonth, inDate.fYear % 100, 2) : OrderedDate(inDate.fDay, inDate.fMonth, inDate.fYear, 4);
			return;
		}
		case 7:
		case 15:
			if (empty)
				outText = OrderedDate("00", "00", "0000");
			else
				outText = OrderedDate(inDate.fDay, inDate.fMonth, inDate.fYear, 4);
			return;
		case 8:
		case 9:
		case 10: {
			if (empty) {
				outText = inFormat == 8 ? "0000-00-00T00:00:00"
					: inFormat == 9     ? "0000-00-00T00:00:00Z"
										: "Sun, 00 0000 00:00:00 GMT";
				return;
			}
			VTime time;
			if (!inHasTime || inSeconds == 0)
				time.FromLocalTime(inDate.fYear, inDate.fMonth, inDate.fDay);
			else if (inSeconds > 0 && inSeconds < 86400)
				time.FromLocalTime(inDate.fYear, inDate.fMonth, inDate.fDay, inSeconds / 3600, (inSeconds / 60) % 60, inSeconds % 60);
			else {
				time.FromLocalTime(inDate.fYear, inDate.fMonth, inDate.fDay);
				time.AddMilliseconds(sLONG8(inSeconds) * 1000);
			}
			FormatVTimeAsDate(time, inFormat, outText, true);
			return;
		}
		default:
			return;
	}
}

} // namespace

void SetDefaultCentury(sLONG inBase, const sLONG* inPivot)
{
	sCenturyBase = sWORD(inBase <= 0 ? 0
			: inBase > 327           ? 327
									 : inBase);
	if (inPivot)
		sCenturyPivot = sWORD(*inPivot < 0 ? 0 : *inPivot % 100);
}

void ResetDefaultCentury()
{
	sCenturyBase = 0;
	sCenturyPivot = 0;
}

void GetCenturyRule(sLONG& outBaseYear, sLONG& outPivot)
{
	sLONG base = sCenturyBase;
	if (base == 0) {
		outBaseYear = 1900;
		outPivot = 30;
	} else {
		outBaseYear = base * 100;
		outPivot = sCenturyPivot;
	}
}

bool ParseIsoDateTime(const VString& inText, DateFields& outDate, sLONG& outSeconds)
{
	outDate = DateFields();
	outSeconds = 0;
	VIndex n = inText.GetLength();
	if (n < 19 || inText[4] != '-' || inText[7] != '-' || inText[10] != 'T' || inText[13] != ':' || inText[16] != ':')
		return false;
	if (n == 19) {
		sLONG v[6];
		const VIndex starts[6] = { 0, 5, 8, 11, 14, 17 };
		const VIndex lengths[6] = { 4, 2, 2, 2, 2, 2 };
		for (int k = 0; k < 6; ++k) {
			v[k] = 0;
			for (VIndex i = starts[k]; i < starts[k] + lengths[k]; ++i) {
				UniChar c = inText[i];
				if (c < '0' || c > '9')
					return false;
				v[k] = v[k] * 10 + (c - '0');
			}
		}
		outDate = { sWORD(v[2]), sWORD(v[1]), sWORD(v[0]) };
		outSeconds = v[3] * 3600 + v[4] * 60 + v[5];
		return true;
	}
	VTime time;
	if (!time.FromRfc3339String(inText))
		return false;
	sWORD y, m, d, h, mi, s, ms;
	time.GetLocalTime(y, m, d, h, mi, s, ms);
	outDate = { d, m, y };
	outSeconds = sLONG(h) * 3600 + sLONG(mi) * 60 + s;
	return true;
}

namespace {

// The date read, its year placed by the century rule when it was typed on two digits at most
// ("0045" is the year 45, as the full year of the display formats writes it).
void StoreReadDate(sLONG8 inDay, sLONG8 inMonth, sLONG8 inYear, VIndex inYearDigits, DateFields& outDate)
{
	if (inYear < 100 && inYearDigits <= 2 && !(inDay == 0 && inMonth == 0 && inYear == 0)) {
		sLONG baseYear, pivot;
		GetCenturyRule(baseYear, pivot);
		inYear += baseYear;
		if (inYear - baseYear < pivot)
			inYear += 100;
	}
	// Numbers beyond 16 bits would wrap into another date: they are no date at all.
	if (inDay > 0 && inMonth > 0 && inDay <= 32767 && inMonth <= 32767 && inYear <= 32767)
		outDate = { sWORD(inDay), sWORD(inMonth), sWORD(inYear) };
}

// A date whose month is a name, as the system's medium and long forms and the long and
// abbreviated formats write it ("Jan 5, 2025", "5. Januar 2025"): the month named, and two
// numbers, day and year. The one of more than two digits is the year; else they come in the
// system's order.
void ReadDateWithMonthName(const VString& inText, DateOrder inOrder, const sLONG8 inNumbers[2], const VIndex inDigits[2], DateFields& outDate)
{
	const sWORD month = FindMonthName(inText);
	if (month == 0 || (inDigits[0] > 2 && inDigits[1] > 2))
		return;
	const bool dayFirst = inDigits[1] > 2 || (inDigits[0] <= 2 && (inOrder == DO_MONTH_DAY_YEAR || inOrder == DO_DAY_MONTH_YEAR || inOrder == DO_DAY_YEAR_MONTH));
	const int day = dayFirst ? 0 : 1;
	StoreReadDate(inNumbers[day], month, inNumbers[1 - day], inDigits[1 - day], outDate);
}

// The dialect's short, medium and long date forms as SystemForm writes them (each also with
// its year in full), made to read; kept per thread for the dialect read last.
struct SystemReadForms {
	DialectCode fDialect = 0;
	bool fMade = false;
	bool fOwnCalendar = false; // the dialect counts years in a calendar other than the Gregorian
	std::vector<std::unique_ptr<icu::SimpleDateFormat>> fFormats;
};

SystemReadForms& SystemReadFormsOf(VIntlMgr& inIntl)
{
	thread_local SystemReadForms sForms;
	const DialectCode dialect = inIntl.GetDialectCode();
	if (sForms.fMade && sForms.fDialect == dialect)
		return sForms;
	sForms.fFormats.clear();
	sForms.fOwnCalendar = false;
	sForms.fDialect = dialect;
	sForms.fMade = true;
	const icu::Locale locale = DialectDateLocale(dialect);
	UErrorCode status = U_ZERO_ERROR;
	for (const VString& pattern : { inIntl.GetShortDatePattern(), inIntl.GetMediumDatePattern(), inIntl.GetLongDatePattern() }) {
		const VString full = WithFullYear(pattern);
		for (const VString* form : { &pattern, &full }) {
			if (form == &full && full == pattern)
				continue;
			status = U_ZERO_ERROR;
			auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(form->GetCPointer(), form->GetLength()), locale, status);
			if (U_FAILURE(status))
				continue;
			format->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
			UseProlepticGregorian(*format);
			format->setLenient(false);
			if (sForms.fFormats.empty())
				sForms.fOwnCalendar = std::string_view(format->getCalendar()->getType()) != "gregorian";
			sForms.fFormats.push_back(std::move(format));
		}
	}
	return sForms;
}

bool HasLetter(const VString& inText)
{
	for (sLONG i = 0; i < inText.GetLength(); ++i)
		if (u_isalpha(inText[i]))
			return true;
	return false;
}

// A date as one of the dialect's own forms writes it, the whole text read (spaces around it
// aside); a year on two digits falls in the century rule's window.
bool ReadDateInSystemForms(const VString& inText, DateFields& outDate)
{
	SystemReadForms& forms = SystemReadFormsOf(*IntlMgr());
	icu::UnicodeString text(inText.GetCPointer(), inText.GetLength());
	text.trim();
	if (text.isEmpty())
		return false;
	sLONG baseYear, pivot;
	GetCenturyRule(baseYear, pivot);
	const UDate windowStart = UDate(DaysFromCivil(baseYear + pivot, 1, 1) - kDays1970) * 86400000.0;
	for (const std::unique_ptr<icu::SimpleDateFormat>& format : forms.fFormats) {
		UErrorCode status = U_ZERO_ERROR;
		format->set2DigitYearStart(windowStart, status);
		icu::ParsePosition position(0);
		const UDate when = format->parse(text, position);
		if (position.getErrorIndex() >= 0 || position.getIndex() != text.length())
			continue;
		const DateFields read = DaysToDate(sLONG(sLONG8(std::floor(when / 86400000.0)) + kDays1970 - kDays1904));
		if (IsEmptyDate(read))
			continue;
		outDate = read;
		return true;
	}
	return false;
}

void ParseDateInSystemOrder(const VString& inText, DateFields& outDate);

} // namespace

// The own reading takes numbers in the system's order and month names; what it cannot make a
// date of is read as the dialect's forms write it: names with prefixes and inflections,
// abbreviations with inner dots, a year first whatever the short order.
void ParseDateText(const VString& inText, DateFields& outDate)
{
	sLONG seconds;
	if (ParseIsoDateTime(inText, outDate, seconds))
		return;
	outDate = DateFields();
	// In a dialect of another calendar the forms with names (a month's, an era's) write that
	// calendar's years, which the own reading would take for Gregorian ones; numbers alone are
	// the numbered formats' Gregorian dates.
	if (SystemReadFormsOf(*IntlMgr()).fOwnCalendar && HasLetter(inText) && ReadDateInSystemForms(inText, outDate))
		return;
	ParseDateInSystemOrder(inText, outDate);
	if (IsEmptyDate(outDate) || !IsValidDate(outDate)) {
		DateFields read;
		if (ReadDateInSystemForms(inText, read))
			outDate = read;
	}
}

namespace {

void ParseDateInSystemOrder(const VString& inText, DateFields& outDate)
{
	const DateOrder order = IntlMgr()->GetDateOrder();
	VIndex pos = 0;
	sLONG8 n[3];
	VIndex digits[3];
	for (int k = 0; k < 3; ++k)
		if (!ReadNumber(inText, pos, n[k], &digits[k])) {
			if (k == 2)
				ReadDateWithMonthName(inText, order, n, digits, outDate);
			return;
		}
	sLONG8 day, month, year;
	switch (order) {
		case DO_DAY_MONTH_YEAR:
			day = n[0];
			month = n[1];
			year = n[2];
			break;
		case DO_YEAR_MONTH_DAY:
			year = n[0];
			month = n[1];
			day = n[2];
			break;
		case DO_MONTH_YEAR_DAY:
			month = n[0];
			year = n[1];
			day = n[2];
			break;
		case DO_DAY_YEAR_MONTH:
			day = n[0];
			year = n[1];
			month = n[2];
			break;
		case DO_YEAR_DAY_MONTH:
			year = n[0];
			day = n[1];
			month = n[2];
			break;
		default:
			month = n[0];
			day = n[1];
			year = n[2];
			break;
	}
	int yearAt[3];
	DatePartsInOrder(order, yearAt);
	StoreReadDate(day, month, year, digits[std::find(yearAt, yearAt + 3, 2) - yearAt], outDate);
}

} // namespace

bool ParseTimeText(const VString& inText, sLONG& outSeconds)
{
	DateFields date;
	if (ParseIsoDateTime(inText, date, outSeconds))
		return true;
	VString pmMarker = ListText(10);
	bool pm = (!pmMarker.IsEmpty() && inText.Find(pmMarker, 1, true) > 0) || inText.FindUniChar('p') > 0 || inText.FindUniChar('P') > 0;
	bool am = !pm && (inText.FindUniChar('a') > 0 || inText.FindUniChar('A') > 0);
	VIndex pos = 0;
	sLONG8 parts[3] = { 0, 0, 0 };
	for (auto& value : parts)
		if (!ReadNumber(inText, pos, value))
			break;
	sLONG8 hours = parts[0], minutes = parts[1], seconds = parts[2];
	if (hours == 12 && am)
		hours = 0;
	else if (hours < 13 && hours != 12 && pm)
		hours += 12;
	sLONG8 total = hours * 3600 + minutes * 60 + seconds;
	if (total > INT32_MAX) {
		outSeconds = 0;
		return false;
	}
	outSeconds = sLONG(total);
	return minutes < 60 && seconds < 60;
}

void ParseDateFromPascal(const uBYTE* inPascal, DateFields& outDate)
{
	VString text;
	if (inPascal)
		CopyMacTextToString(inPascal + 1, inPascal[0], text);
	ParseDateText(text, outDate);
}

bool ParseTimeFromPascal(const uBYTE* inPascal, sLONG& outSeconds)
{
	VString text;
	if (inPascal)
		CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return ParseTimeText(text, outSeconds);
}

void FormatDateWithTime(const DateFields& inDate, sLONG inSeconds, sLONG inFormat, VString& outText)
{
	FormatDateFields(inDate, inSeconds, true, inFormat, outText);
}

void FormatVTimeAsDate(const VTime& inTime, sLONG inFormat, VString& outText, bool inIsLocal)
{
	sLONG format = inFormat >= 100 ? inFormat - 100 : inFormat;
	if (inTime.IsNull()) {
		FormatDateFields(DateFields(), 0, false, inFormat, outText);
		return;
	}
	sWORD y, m, d, h, mi, s, ms;
	if (format == 9 || format == 10)
		inTime.GetUTCTime(y, m, d, h, mi, s, ms);
	else if (inIsLocal || format == 8)
		inTime.GetLocalTime(y, m, d, h, mi, s, ms);
	else
		inTime.GetUTCTime(y, m, d, h, mi, s, ms);
	switch (format) {
		case 8:
		case 9: {
			DateTimeTextWriter text;
			text.Number(y, 4).Char('-').Number(m, 2).Char('-').Number(d, 2).Char('T').Number(h, 2).Char(':').Number(mi, 2).Char(':').Number(s, 2);
			if (format == 9)
				text.Char('Z');
			text.Into(outText);
			return;
		}
		case 10:
			inTime.GetRfc822String(outText);
			return;
		default:
			FormatDateFields({ d, m, y }, 0, false, inFormat, outText);
	}
}

void FormatDurationText(sLONG8 inMilliseconds, sLONG inFormat, VString& outText)
{
	outText.Clear();
	if (inFormat >= 100) {
		if (inMilliseconds == 0)
			return;
		inFormat -= 100;
	}
	bool negative = inMilliseconds < 0;
	sLONG8 total = (negative ? -inMilliseconds : inMilliseconds) / 1000;
	sLONG8 H = total / 3600, M = (total / 60) % 60, S = total % 60;
	auto unit = [](sLONG8 inValue, sLONG inSingular) { return ListText(inValue < 2 ? inSingular : inSingular + 3); };
	auto num = [](sLONG8 inValue) { return Decimal(inValue); };
	switch (inFormat) {
		case 2: DateTimeTextWriter().Number(H, 2).Char(':').Number(M, 2).Into(outText); break;
		case 3: outText = num(H) + unit(H, 1) + num(M) + unit(M, 2) + num(S) + unit(S, 3); break;
		case 4: outText = num(H) + unit(H, 1) + num(M) + unit(M, 2); break;
		case 5: {
			sLONG8 hour = H % 24;
			sLONG8 h12 = hour % 12 == 0 ? 12 : hour % 12;
			outText = DateTimeTextWriter().Number(h12).Char(':').Number(M, 2).Text() + ListText(hour >= 12 ? 9 : 8);
			break;
		}
		case 6: DateTimeTextWriter().Number(H * 60 + M).Char(':').Number(S, 2).Into(outText); break;
		case 7: outText = num(H * 60 + M) + unit(H * 60 + M, 2) + num(S) + unit(S, 3); break;
		case 8: DateTimeTextWriter().Chars("0000-00-00T").Number(H % 24, 2).Char(':').Number(M, 2).Char(':').Number(S, 2).Into(outText); break;
		case 9:
		case 10:
		case 11:
			if (total == 0)
				outText = "00:00:00";
			else
				outText = SystemForm(false, inFormat - 9, UDate((total % 86400) * 1000));
			break;
		case 12:
			if (H > 0)
				DateTimeTextWriter().Number(H).Char(':').Number(M, 2).Char(':').Number(S, 2).Into(outText);
			else if (M > 0)
				DateTimeTextWriter().Number(M).Char(':').Number(S, 2).Into(outText);
			else
				outText = num(S);
			break;
		default: DateTimeTextWriter().Number(H, 2).Char(':').Number(M, 2).Char(':').Number(S, 2).Into(outText); break;
	}
	if (negative)
		outText.Insert(VString("-"), 1);
}

void FormatDateToPascal(const DateFields& inDate, uBYTE* outPascal, sLONG inFormat)
{
	VString text;
	FormatDateWithTime(inDate, 0, inFormat, text);
	CopyStringToPascal(text, outPascal, 81);
}

void FormatTimeToPascal(sLONG inSeconds, uBYTE* outPascal, sLONG inFormat)
{
	VString text;
	FormatDurationText(sLONG8(inSeconds) * 1000, inFormat, text);
	CopyStringToPascal(text, outPascal, 81);
}

sLONG DateToDays(const DateFields& inDate)
{
	if (IsEmptyDate(inDate))
		return 0;
	return sLONG(DaysFromCivil(inDate.fYear, inDate.fMonth, inDate.fDay) - kDays1904);
}

DateFields DaysToDate(sLONG inDays)
{
	sLONG8 y, m, d;
	CivilFromDays(sLONG8(inDays) + kDays1904, y, m, d);
	if (y < 1 || y > 32767)
		return DateFields();
	return { sWORD(d), sWORD(m), sWORD(y) };
}

void AddDaysToDate(const DateFields& inDate, sLONG inDays, DateFields& outDate)
{
	if (IsEmptyDate(inDate)) {
		outDate = DateFields();
		return;
	}
	outDate = DaysToDate(sLONG(std::clamp<sLONG8>(sLONG8(DateToDays(inDate)) + inDays, INT32_MIN, INT32_MAX)));
}

bool IsValidDate(const DateFields& inDate)
{
	if (IsEmptyDate(inDate))
		return true;
	return inDate.fYear >= 0 && inDate.fYear <= 22000 && inDate.fMonth >= 1 && inDate.fMonth <= 12 && inDate.fDay >= 1 && inDate.fDay <= DaysInMonth(inDate.fYear, inDate.fMonth);
}

bool IsEmptyDate(const DateFields& inDate)
{
	return inDate.fDay == 0 && inDate.fMonth == 0 && inDate.fYear == 0;
}

bool IsCompleteDate(const DateFields& inDate)
{
	return inDate.fDay != 0 && inDate.fMonth != 0 && inDate.fYear != 0;
}

namespace {
sLONG DateKey(const DateFields& inDate)
{
	return sLONG(inDate.fYear) * 10000 + sLONG(inDate.fMonth) * 100 + inDate.fDay;
}
} // namespace

bool DatesEqual(const DateFields& inA, const DateFields& inB) { return DateKey(inA) == DateKey(inB); }
bool IsDateBefore(const DateFields& inA, const DateFields& inB) { return DateKey(inA) < DateKey(inB); }
bool IsDateAfter(const DateFields& inA, const DateFields& inB) { return DateKey(inA) > DateKey(inB); }
bool IsDateNotAfter(const DateFields& inA, const DateFields& inB) { return DateKey(inA) <= DateKey(inB); }

bool DateMatchesPattern(const DateFields& inPattern, const DateFields& inDate)
{
	return (inPattern.fDay == -1 || inPattern.fDay == inDate.fDay) && (inPattern.fMonth == -1 || inPattern.fMonth == inDate.fMonth) && (inPattern.fYear == -1 || inPattern.fYear == inDate.fYear);
}
