/*
 * Turns entered text into a language value of the wanted kind and checks it against a field's
 * lists, limits and length. ConvertEnteredText picks a converter by entry class; the converter
 * usually fills the cell before checking, so a refused entry can leave its value there and the
 * returned bool is what counts. For texts, numbers, dates and times a silent call skips the lists
 * and limits. ConvertTextToKind is the plain conversion, with no checks and no result to test.
 */
#include "forms/entry/EnteredText.h"

#include "language/values/ValueTexts.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"

#include <cmath>
#include <functional>

using namespace ulmo;

namespace {

// Localized alert lists and items of the checks.
constexpr sLONG kRangeAlertList = 80;
constexpr sLONG kCheckAlertList = 122;
constexpr sLONG kTextAlertList = 132;
constexpr sLONG kDateAlertList = 14;
constexpr sLONG kNotInListItem = 1;
constexpr sLONG kTooLongItem = 14;
constexpr sLONG kBadTimeItem = 2;
constexpr sLONG kBadDateItem = 7;
// The longest text the lists are checked against; a plain text's longest length.
constexpr VIndex kListedTextLimit = 256;
constexpr VIndex kPlainTextLimit = 255;
constexpr double kListTolerance = 1e-6;

// Indexed by the value's kind, so the order of the entries matters; GetEntryClass gives
// kEntryOther for a kind past the end.
constexpr EntryClass kClassOfKind[43] = {
	kEntryText, kEntryReal, kEntryText, kEntryOther, kEntryDate, kEntryText, kEntryBoolean, kEntryOther, kEntryInteger, kEntryLongInteger, // 0-9
	kEntryOther, kEntryTime, kEntryOther, kEntryOther, kEntryOther, kEntryOther, kEntryOther, kEntryOther, kEntryOther, kEntryOther, // 10-19
	kEntryOther, kEntryOther, kEntryOther, kEntryOther, kEntryText, kEntryInt64, kEntryOther, kEntryOther, kEntryOther, kEntryOther, // 20-29
	kEntryOther, kEntryOther, kEntryOther, kEntryText, kEntryOther, kEntryOther, kEntryOther, kEntryOther, kEntryObject, kEntryOther, // 30-39
	kEntryOther, kEntryOther, kEntryCollection, // 40-42
};

// Whether an item of the list, or of a sub-list below it, matches.
bool ListMatches(const VTree* inList, const std::function<bool(const VString&)>& inMatches, int inDepth = 0)
{
	// A missing list matches nothing, and the depth bound ends the descent through very deep or
	// circular sub-lists.
	if (!inList || inDepth > 32)
		return false;
	for (int32_t i = 1; i <= inList->GetCount(); ++i) {
		const VTreeItem* item = inList->PeekItem(i);
		if (!item)
			continue;
		// The item's own text is tried before its sub-list, and the first match ends the search.
		if (inMatches(item->GetTextRef()) || ListMatches(item->PeekSublist(), inMatches, inDepth + 1))
			return true;
	}
	return false;
}

// The required list must match and the excluded one must not; false after the alert.
bool PassesLists(const EntryChecks& inChecks, const std::function<bool(const VString&)>& inMatches)
{
	// An absent or empty required list accepts everything. A missing excluded list refuses
	// nothing, since ListMatches gives false for it.
	const bool required = !inChecks.fRequired || inChecks.fRequired->GetCount() == 0 || ListMatches(inChecks.fRequired, inMatches);
	if (required && !ListMatches(inChecks.fExcluded, inMatches))
		return true;
	// Both refusals, not in the required list and found in the excluded one, show the same alert.
	ShowAlertFromList(inChecks.fWindow, kCheckAlertList, kNotInListItem);
	return false;
}

// An item's text as a value or a range "low..high" (split at the first ".."), matched by
// inEqual and inWithin on the parsed ends.
template <typename T>
bool MatchesItem(const VString& inItem, T inValue, const std::function<bool(const VString&, T&)>& inParse, const std::function<bool(T, T)>& inEqual)
{
	// Positions count from 1 and 0 means not found. For "10..20" the dots are at 3, so the low
	// text is 2 characters from 1 and the high text 6 - 3 - 1 = 2 characters from 5.
	const VIndex dots = inItem.Find(VString(".."));
	if (dots > 0) {
		VString lowText, highText;
		inItem.GetSubString(1, dots - 1, lowText);
		inItem.GetSubString(dots + 2, inItem.GetLength() - dots - 1, highText);
		T low {}, high {};
		// Both ends belong to the range, and both must parse. A reversed range such as "20..10"
		// matches no value. Written with < alone, so T needs no other comparison.
		return inParse(lowText, low) && inParse(highText, high) && !(inValue < low) && !(high < inValue);
	}
	T item {};
	return inParse(inItem, item) && inEqual(item, inValue);
}

bool CheckTextEntry(const VString& inText, uBYTE inKind, const EntryChecks& inChecks)
{
	// The entry is the subject of the comparison and the list item its argument. Texts of 256
	// characters or more are not compared with the lists.
	if (inText.GetLength() < kListedTextLimit && !PassesLists(inChecks, [&](const VString& inItem) { return inText.EqualToString_Like(inItem); }))
		return false;
	// The length matters for these two kinds and when a maximum is set. With a maximum of 10, an
	// 11-character text is refused for the fixed kind, while the plain kind allows 255 whatever
	// the maximum says.
	if (inChecks.fMaxLength >= 1 && (inKind == lkPascalText || inKind == lkFixedPascalText)) {
		const VIndex limit = inKind == lkFixedPascalText ? inChecks.fMaxLength : kPlainTextLimit;
		if (inText.GetLength() > limit) {
			ShowAlertFromList(inChecks.fWindow, kTextAlertList, kTooLongItem);
			return false;
		}
	}
	return true;
}

// The value's range for the class; the alert item of list 80 that refuses it.
bool InRange(EntryClass inClass, double inValue, sLONG& outAlert)
{
	// The alert number is set even when the value fits, so it means something only after a false
	// result.
	switch (inClass) {
		// The test sees the value before rounding, which ensures the rounded one fits: 32766.6
		// passes and is stored as 32767, while 32767.4 is refused. A NaN fails the comparisons and
		// is refused too.
		case kEntryInteger: outAlert = 3; return inValue >= -32768.0 && inValue <= 32767.0;
		case kEntryLongInteger: outAlert = 4; return inValue >= -2147483648.0 && inValue <= 2147483647.0;
		case kEntryInt64: outAlert = 5; return inValue >= -2147483648.0 && inValue <= 2147483647.0;
		default: outAlert = 5; return std::isfinite(inValue) && !FormatRealText(inValue).Find(VString("nan"));
	}
}

void StoreNumber(EntryClass inClass, double inValue, LanguageValue& outCell)
{
	// The kind and the width of the payload are set together, because the kind tells a reader how
	// many bytes to take. Integers round halves away from zero (2.5 gives 3, -2.5 gives -3), and
	// the caller must have checked the range.
	switch (inClass) {
		case kEntryInteger:
			outCell.fKind = lkInteger;
			CellSet<int16_t>(&outCell, kValueOffset, int16_t(std::lround(inValue)));
			break;
		case kEntryLongInteger:
			outCell.fKind = lkLongInteger;
			CellSet<int32_t>(&outCell, kValueOffset, int32_t(std::lround(inValue)));
			break;
		case kEntryInt64:
			outCell.fKind = lkInt64;
			CellSet<int64_t>(&outCell, kValueOffset, int64_t(std::llround(inValue)));
			break;
		default:
			outCell.fKind = lkReal;
			CellSet<double>(&outCell, kValueOffset, inValue);
			break;
	}
}

bool CheckNumberLimits(double inValue, const EntryChecks& inChecks)
{
	// A limit counts when its kind is lkReal, so one left unset is ignored. A value equal to the
	// limit passes.
	if (inChecks.fMaximum.fKind == lkReal && inValue > inChecks.fMaximum.fNumber) {
		ShowAlertFromListWithValue(inChecks.fWindow, kCheckAlertList, 2, FormatRealText(inChecks.fMaximum.fNumber));
		return false;
	}
	if (inChecks.fMinimum.fKind == lkReal && inValue < inChecks.fMinimum.fNumber) {
		ShowAlertFromListWithValue(inChecks.fWindow, kCheckAlertList, 3, FormatRealText(inChecks.fMinimum.fNumber));
		return false;
	}
	return true;
}

bool ConvertNumber(const VString& inText, EntryClass inClass, LanguageValue& outCell, bool inSilent, const EntryChecks& inChecks)
{
	const double parsed = ParseRealText(inText);
	sLONG alert = 0;
	if (!InRange(inClass, parsed, alert)) {
		// A number out of range leaves no value behind, unlike one refused later by a list or
		// limit, which stays in the cell.
		outCell.fKind = lkUndefined;
		if (!inSilent)
			ShowAlertFromList(inChecks.fWindow, kRangeAlertList, alert);
		return false;
	}
	StoreNumber(inClass, parsed, outCell);
	if (inSilent)
		return true;
	// The lists and limits see the value the cell holds (an integer rounded).
	const double value = inClass == kEntryReal ? parsed : double(std::llround(parsed));
	const std::function<bool(const VString&, double&)> parse = [](const VString& inItem, double& outNumber) {
		// An empty text is no number, so a range with a missing end, such as "..20", matches
		// nothing.
		if (inItem.IsEmpty())
			return false;
		outNumber = ParseRealText(inItem);
		return std::isfinite(outNumber);
	};
	const std::function<bool(double, double)> equal = [](double inA, double inB) { return std::fabs(inA - inB) <= kListTolerance; };
	// The lists come first and a failure there skips the limits, so the user sees one alert at
	// most.
	return PassesLists(inChecks, [&](const VString& inItem) { return MatchesItem<double>(inItem, value, parse, equal); }) && CheckNumberLimits(value, inChecks);
}

DateFields LimitDate(const EntryLimit& inLimit) { return DateFields { inLimit.fDay, inLimit.fMonth, inLimit.fYear }; }

bool ConvertDate(const VString& inText, LanguageValue& outCell, bool inSilent, const EntryChecks& inChecks)
{
	const DateFields date = SetDateCellFromText(inText, outCell);
	// An empty date from a text that is not empty means nothing could be read, which is refused
	// unless the call is silent. An empty text is a way to enter no date, and this second test
	// lets it through.
	if (!IsValidDate(date) || (IsEmptyDate(date) && !inText.IsEmpty() && !inSilent)) {
		if (!inSilent)
			ShowAlertFromList(inChecks.fWindow, kDateAlertList, kBadDateItem);
		return false;
	}
	if (inSilent)
		return true;
	// Day numbers let dates share the item and range matching used for times.
	const sLONG days = DateToDays(date);
	const std::function<bool(const VString&, sLONG&)> parse = [](const VString& inItem, sLONG& outDays) {
		DateFields item;
		ParseDateText(inItem, item);
		outDays = DateToDays(item);
		// An item that gives an empty date matches nothing, nor does a range with such an end.
		return !IsEmptyDate(item);
	};
	const std::function<bool(sLONG, sLONG)> equal = [](sLONG inA, sLONG inB) { return inA == inB; };
	if (!PassesLists(inChecks, [&](const VString& inItem) { return MatchesItem<sLONG>(inItem, days, parse, equal); }))
		return false;
	VString limitText;
	// The limit must hold a date to count, and the limit's own day is accepted.
	if (inChecks.fMaximum.fKind == lkDate && IsDateAfter(date, LimitDate(inChecks.fMaximum))) {
		FormatDateWithTime(LimitDate(inChecks.fMaximum), 0, 0, limitText);
		ShowAlertFromListWithValue(inChecks.fWindow, kCheckAlertList, 4, limitText);
		return false;
	}
	if (inChecks.fMinimum.fKind == lkDate && IsDateBefore(date, LimitDate(inChecks.fMinimum))) {
		FormatDateWithTime(LimitDate(inChecks.fMinimum), 0, 0, limitText);
		ShowAlertFromListWithValue(inChecks.fWindow, kCheckAlertList, 5, limitText);
		return false;
	}
	return true;
}

bool ConvertTime(const VString& inText, LanguageValue& outCell, bool inSilent, const EntryChecks& inChecks)
{
	sLONG seconds = 0;
	const bool parsed = ParseTimeText(inText, seconds);
	// The cell is filled before the parse result is looked at, and a silent call returns true
	// either way.
	outCell.fKind = lkTime;
	CellSet<int32_t>(&outCell, kValueOffset, seconds);
	if (inSilent)
		return true;
	if (!parsed) {
		ShowAlertFromList(inChecks.fWindow, kTextAlertList, kBadTimeItem);
		return false;
	}
	const std::function<bool(const VString&, sLONG&)> parse = [](const VString& inItem, sLONG& outSeconds) { return ParseTimeText(inItem, outSeconds); };
	const std::function<bool(sLONG, sLONG)> equal = [](sLONG inA, sLONG inB) { return inA == inB; };
	if (!PassesLists(inChecks, [&](const VString& inItem) { return MatchesItem<sLONG>(inItem, seconds, parse, equal); }))
		return false;
	VString limitText;
	if (inChecks.fMaximum.fKind == lkTime && seconds > inChecks.fMaximum.fNumber) {
		// The limit is in seconds and the formatter takes milliseconds: 3600 becomes 3600000. The
		// product is made in 64 bits, since 32 would overflow beyond 2147483 seconds.
		FormatDurationText(sLONG8(inChecks.fMaximum.fNumber) * 1000, 0, limitText);
		ShowAlertFromListWithValue(inChecks.fWindow, kCheckAlertList, 2, limitText);
		return false;
	}
	if (inChecks.fMinimum.fKind == lkTime && seconds < inChecks.fMinimum.fNumber) {
		FormatDurationText(sLONG8(inChecks.fMinimum.fNumber) * 1000, 0, limitText);
		ShowAlertFromListWithValue(inChecks.fWindow, kCheckAlertList, 3, limitText);
		return false;
	}
	return true;
}

// An object or collection entry: undefined gives a null reference of the kind.
bool ConvertJSONEntry(const VString& inText, uBYTE inKind, LanguageValue& outCell, const EntryChecks& inChecks)
{
	// The kind and a null reference are set first, so each early return leaves a well-formed empty
	// cell.
	outCell.fKind = inKind;
	SetCellReference(outCell, nullptr);
	VJSONValue value;
	// ParseJSONEntry has already shown its alert when it fails.
	if (!ParseJSONEntry(inText, value, inChecks.fWindow))
		return false;
	if (value.IsUndefined())
		return true;
	// Valid JSON is not enough: a collection needs an array and an object needs an object, so "12"
	// is refused for both.
	if ((inKind == lkObject && !value.IsObject()) || (inKind == lkCollection && !value.IsArray())) {
		ShowPlainAlert(VString(inKind == lkObject ? "Needs a JSON object or undefined." : "Needs a JSON array or undefined."), inChecks.fWindow);
		return false;
	}
	bool owned = false;
	return SetLanguageValueFromJSON(value, outCell, 0, &owned) == kLvOK;
}

VString TrimmedOfWhiteSpace(const VString& inText)
{
	auto isSpace = [](UniChar inChar) { return inChar == ' ' || inChar == '\t' || inChar == '\r' || inChar == '\n'; };
	VIndex first = 0;
	VIndex last = inText.GetLength();
	while (first < last && isSpace(inText[first]))
		++first;
	while (last > first && isSpace(inText[last - 1]))
		--last;
	// The scan counts from 0 and GetSubString from 1, hence the + 1: " ab " ends with first 1 and
	// last 3, giving 2 characters from position 2. A text of blanks gives length 0.
	return inText.GetSubString(first + 1, last - first);
}

} // namespace

EntryClass GetEntryClass(uBYTE inKind) { return inKind < std::size(kClassOfKind) ? kClassOfKind[inKind] : kEntryOther; }

bool ConvertEnteredText(const VString& inText, uBYTE inKind, LanguageValue& outCell, bool inSilent, const EntryChecks& inChecks)
{
	// The cell is undefined until a converter stores something.
	outCell.fKind = lkUndefined;
	switch (const EntryClass entryClass = GetEntryClass(inKind)) {
		case kEntryText:
			SetLanguageValueFromString(inText, outCell);
			// The text is already in the cell when the checks run, and it stays there if they
			// refuse it.
			return inSilent || CheckTextEntry(inText, inKind, inChecks);
		case kEntryReal:
		case kEntryInteger:
		case kEntryLongInteger:
		case kEntryInt64: return ConvertNumber(inText, entryClass, outCell, inSilent, inChecks);
		case kEntryDate: return ConvertDate(inText, outCell, inSilent, inChecks);
		case kEntryBoolean:
			outCell.fKind = lkBoolean;
			// Booleans have no lists or limits, so each text is accepted.
			outCell.fPayload[0] = inText.GetBoolean() ? 1 : 0;
			return true;
		case kEntryTime: return ConvertTime(inText, outCell, inSilent, inChecks);
		case kEntryObject:
		case kEntryCollection: return ConvertJSONEntry(inText, inKind, outCell, inChecks);
		// Kinds that cannot be typed get their initial value below; the text is ignored and the
		// entry succeeds.
		case kEntryOther: break;
	}
	(void)InitLanguageValue(inKind, 0, outCell);
	return true;
}

void ConvertTextToKind(const VString& inText, uBYTE inKind, LanguageValue& outCell)
{
	outCell.fKind = lkUndefined;
	switch (inKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: SetLanguageValueFromString(inText, outCell); break;
		case lkReal: StoreNumber(kEntryReal, ParseRealText(inText), outCell); break;
		case lkDate: (void)SetDateCellFromText(inText, outCell); break;
		case lkBoolean:
			outCell.fKind = lkBoolean;
			outCell.fPayload[0] = inText.GetBoolean() ? 1 : 0;
			break;
		case lkInteger:
			outCell.fKind = lkInteger;
			// The integer kinds are read directly as integers here, not parsed as reals and
			// rounded as in ConvertNumber.
			CellSet<int16_t>(&outCell, kValueOffset, int16_t(inText.GetLong()));
			break;
		case lkLongInteger:
			outCell.fKind = lkLongInteger;
			CellSet<int32_t>(&outCell, kValueOffset, inText.GetLong());
			break;
		case lkTime: {
			sLONG seconds = 0;
			(void)ParseTimeText(inText, seconds);
			outCell.fKind = lkTime;
			CellSet<int32_t>(&outCell, kValueOffset, seconds);
			break;
		}
		case lkInt64:
			outCell.fKind = lkInt64;
			CellSet<int64_t>(&outCell, kValueOffset, inText.GetLong8());
			break;
		// A kind not listed, objects and collections included, leaves the cell undefined.
		default: break;
	}
}

bool ParseJSONEntry(const VString& inText, VJSONValue& outValue, const void* inWindow)
{
	const VString text = TrimmedOfWhiteSpace(inText);
	// Set before anything can fail, so after a false result the caller holds undefined. An empty
	// text and the word for undefined both succeed with that value.
	outValue.SetUndefined();
	if (text.IsEmpty() || text == VJSONValue::sUndefinedString)
		return true;
	// The parser's errors are the alert's, not the task's.
	StErrorContextInstaller errors(false);
	VJSONImporter importer(text, JSON_IMPORT_SKIP_BOM | JSON_IMPORT_DATES);
	// Parsed into a separate value, so a text that breaks off halfway leaves nothing partial in
	// outValue.
	VJSONValue parsed;
	if (importer.Parse(parsed) != VE_OK) {
		VString message = importer.GetErrorMessage();
		if (message.IsEmpty())
			message = VString("Not a JSON text.");
		ShowPlainAlert(message, inWindow);
		return false;
	}
	outValue = parsed;
	return true;
}

void SplitLines(const VString& inText, std::vector<VString>& outLines)
{
	outLines.clear();
	if (inText.IsEmpty())
		return;
	VString text(inText);
	// The pair must be handled before the single line feeds: otherwise "\r\n" would become "\r\r"
	// and add an empty line.
	text.Exchange(VString("\r\n"), VString("\r"));
	text.ExchangeAll(UniChar('\n'), UniChar('\r'));
	VIndex start = 1;
	// The loop runs one past the end to close the last line. For "ab\rc" it cuts "ab" at 3 and "c"
	// at 5; a text ending in a break gives a final empty line.
	for (VIndex i = 1; i <= text.GetLength() + 1; ++i) {
		// The length test comes first, so the character is not read past the end.
		if (i > text.GetLength() || text[i - 1] == '\r') {
			VString line;
			text.GetSubString(start, i - start, line);
			outLines.push_back(line);
			start = i + 1;
		}
	}
}
