/*
 * Converts between language values and the text shown or typed for them. Storing a typed text goes
 * in two steps: the text is parsed into a temporary cell according to the target's kind, then
 * moved into the target with conversion. Arrays, rows of two-dimensional arrays and BLOBs first
 * have their indexes checked here. The other functions are independent formatters, except that
 * escaping and unescaping share one table and must stay inverse.
 */
#include "language/values/ValueTexts.h"

#include "language/registry/LanguageCatalog.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/DisplayFormats.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <string>

using namespace ulmo;

DateFields SetDateCellFromText(const VString& inText, LanguageValue& outCell)
{
	DateFields date;
	ParseDateText(inText, date);
	outCell.fKind = lkDate;
	CellSet<int16_t>(&outCell, kDateDayOffset, date.fDay);
	CellSet<int16_t>(&outCell, kDateMonthOffset, date.fMonth);
	CellSet<int16_t>(&outCell, kDateYearOffset, date.fYear);
	return date;
}

namespace {

constexpr sLONG kValueWordsList = 852;
constexpr sLONG kBytesFormatItem = 12;
constexpr sLONG kKilobytesFormatItem = 13;
constexpr int64_t kKilobytesFrom = 10240;
constexpr int32_t kTrueConstant = 214;
constexpr int32_t kArrayItself = -1;
constexpr int32_t kCurrentElement = -2;

struct Escape {
	char16_t fChar;
	char16_t fLetter;
};
// Escaping searches by fChar and unescaping by fLetter, so both columns must stay free of
// duplicates. The backslash needs its own entry, or a text already holding a backslash and an n
// would come back as a line feed.
constexpr Escape kEscapes[] = { { '\\', '\\' }, { '\n', 'n' }, { '\r', 'r' }, { '\t', 't' }, { '\f', 'f' }, { '\v', 'v' } };

// True is recognised by the catalogue's name for the constant, and any other text reads as false.
// The empty test keeps an empty text from matching when the catalogue gives no name.
bool NamesTrue(const VString& inText)
{
	VString name;
	GetLanguageCatalogue().GetCommandName(kTrueConstant, name);
	return !name.IsEmpty() && inText.EqualToString(name);
}

// The text read as a value of the kind (an element kind, or the element kind of an array
// kind); false for the kinds without a text form.
bool ParseTextForKind(const VString& inText, uBYTE inKind, LanguageValue& outCell)
{
	// The result says only that the kind has a text form, not that the text was well formed: an
	// unreadable time still answers true. Refused kinds leave the cell undefined.
	outCell.fKind = lkUndefined;
	outCell.fMode = 0;
	switch (inKind) {
		case lkReal:
		case lkRealArray:
			outCell.fKind = lkReal;
			CellSet<double>(&outCell, kValueOffset, ParseRealText(inText));
			return true;
		case lkInteger:
		case lkIntegerArray:
			outCell.fKind = lkInteger;
			// Narrowing keeps the low 16 bits, so 70000 is stored as 4464.
			CellSet<int16_t>(&outCell, kValueOffset, int16_t(ParseLongWithHexPrefix(inText)));
			return true;
		case lkLongInteger:
		case lkLongArray:
			outCell.fKind = lkLongInteger;
			CellSet<int32_t>(&outCell, kValueOffset, int32_t(ParseLongWithHexPrefix(inText)));
			return true;
		case lkInt64:
		case lkInt64Array:
			outCell.fKind = lkInt64;
			CellSet<int64_t>(&outCell, kValueOffset, ParseLongWithHexPrefix(inText));
			return true;
		case lkDate:
		case lkDateArray:
			SetDateCellFromText(inText, outCell);
			return true;
		case lkTime:
		case lkTimeArray: {
			sLONG seconds = 0;
			(void)ParseTimeText(inText, seconds);
			outCell.fKind = lkTime;
			CellSet<int32_t>(&outCell, kValueOffset, seconds);
			return true;
		}
		case lkBoolean:
		case lkBooleanArray:
			outCell.fKind = lkBoolean;
			outCell.fPayload[0] = NamesTrue(inText) ? 1 : 0;
			return true;
		case lkPascalText:
		case lkFixedPascalText:
		case lkTextHandle:
		case lkUnicodeText:
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray:
			// All text kinds are parsed the same way here; the kStoreConvert or kSetElementConvert
			// of the later store adapts the value to its target.
			SetLanguageValueFromString(inText, outCell);
			return true;
		default:
			return false;
	}
}

bool SetArrayElementFromText(const VString& inText, LanguageValue& ioArray, int32_t inIndex, int32_t inColumn, uBYTE inElementsKind)
{
	LanguageValue parsed;
	if (!ParseTextForKind(inText, inElementsKind, parsed))
		return false;
	return SetLanguageArrayElement(ioArray, inIndex, inColumn, parsed, kSetElementMove | kSetElementConvert) == kLvOK;
}

} // namespace

void EscapeControlCharacters(VString& ioText)
{
	std::u16string text(ioText.View());
	std::u16string escaped;
	escaped.reserve(text.size());
	for (char16_t c : text) {
		const Escape* escape = nullptr;
		for (const Escape& e : kEscapes)
			if (e.fChar == c)
				escape = &e;
		if (escape) {
			escaped += u'\\';
			escaped += escape->fLetter;
		} else {
			escaped += c;
		}
	}
	ioText = VString(std::u16string_view(escaped));
}

void UnescapeControlCharacters(VString& ioText)
{
	std::u16string text(ioText.View());
	std::u16string plain;
	plain.reserve(text.size());
	for (size_t i = 0; i < text.size(); ++i) {
		const Escape* escape = nullptr;
		// A backslash at the very end has no letter after it and is copied as it is.
		if (text[i] == u'\\' && i + 1 < text.size())
			for (const Escape& e : kEscapes)
				if (e.fLetter == text[i + 1])
					escape = &e;
		if (escape) {
			plain += escape->fChar;
			// Skips the letter just used. For two backslashes and an n, the first pair gives one
			// backslash and the n stays an n; without the skip, the second backslash would pair
			// with the n.
			++i;
		} else {
			plain += text[i];
		}
	}
	ioText = VString(std::u16string_view(plain));
}

bool FormatBytesAsHex(const void* inBytes, size_t inCount, VString& outText)
{
	static constexpr char kDigits[] = "0123456789ABCDEF";
	const auto* bytes = static_cast<const uint8_t*>(inBytes);
	std::string text;
	text.reserve(inCount * 3);
	for (size_t i = 0; i < inCount; ++i) {
		// The separator goes before each byte but the first, so none trails. With 17 bytes, the
		// line feed comes just before the last one.
		if (i > 0)
			text += i % 16 == 0 ? '\n' : ' ';
		text += kDigits[bytes[i] >> 4];
		text += kDigits[bytes[i] & 0x0F];
	}
	outText = VString(std::string_view(text));
	return true;
}

void FormatByteSize(int64_t inCount, VString& outText)
{
	// 10239 is shown as bytes, while 10240 becomes 10 and 11263 is still 10, since the division
	// truncates.
	const bool kilobytes = inCount >= kKilobytesFrom || inCount > int64_t(UINT32_MAX);
	const int64_t shown = kilobytes ? inCount / 1024 : inCount;
	VString format;
	VQzLocalizationManager* texts = GetApplicationLocalizationManager();
	// Without a localization manager or list entry the format is cleared, and the bare number
	// remains as the text.
	if (!texts || !texts->GetListString(kValueWordsList, kilobytes ? kKilobytesFormatItem : kBytesFormatItem, format))
		format.Clear();
	outText.FromLong(sLONG(uint32_t(shown)));
	if (!format.IsEmpty())
		FormatWithDisplayFormat(nullptr, outText, format, nullptr);
}

int64_t ParseLongWithHexPrefix(const VString& inText)
{
	// Character positions count from 1. The prefix must open the text, so a sign before it sends
	// the text to the decimal reading.
	if (inText.GetLength() >= 2 && inText.GetUniChar(1) == '0' && (inText.GetUniChar(2) == 'x' || inText.GetUniChar(2) == 'X'))
		return inText.GetHexLong();
	return inText.GetLong8();
}

int32_t ComputePercent(uint32_t inPart, uint32_t inWhole)
{
	// The product is taken in double because a 32-bit one would overflow from a part of about 43
	// million. 2 of 3 gives 66, and a part above the whole gives more than 100.
	return inWhole == 0 ? 0 : int32_t(double(inPart) * 100.0 / double(inWhole));
}

bool SetLanguageValueFromText(const VString& inText, LanguageValue& ioCell, int32_t inIndex, int32_t inSecondIndex)
{
	const uBYTE kind = ioCell.fKind;
	if (kind == lkTwoDimArray) {
		if (inIndex < 0 || inIndex > GetArrayCount(ioCell))
			return false;
		// The row is fetched only to learn its kind and count; the store below goes through ioCell
		// with both indexes. Both facts are taken before the row is cleared, which is done only
		// when the fetch handed over ownership.
		LanguageValue row;
		bool owned = false;
		if (GetLanguageArrayElement(ioCell, inIndex, -1, row, &owned, true) != kLvOK)
			return false;
		const uBYTE rowKind = row.fKind;
		const bool inRange = inSecondIndex >= 0 && IsArrayKind(rowKind) && inSecondIndex <= GetArrayCount(row);
		if (owned)
			ClearLanguageValue(row);
		return inRange && SetArrayElementFromText(inText, ioCell, inIndex, inSecondIndex, rowKind);
	}
	if (kind == lkBlob) {
		int64_t value = ParseLongWithHexPrefix(inText);
		// The range is tested on the 64-bit value, before narrowing, so 256 is refused rather than
		// cut down. Negative indexes have no special meaning for a BLOB.
		if (inIndex < 0 || value < 0 || value > 255)
			return false;
		LanguageValue number;
		number.fKind = lkLongInteger;
		number.fMode = 0;
		CellSet<int32_t>(&number, kValueOffset, int32_t(value));
		return SetBlobByte(ioCell, inIndex, number) == kLvOK;
	}
	if (IsArrayKind(kind)) {
		// Must come before the range test, which refuses negative indexes.
		if (inIndex == kCurrentElement) {
			SetArrayCurrentElement(ioCell, int16_t(ParseLongWithHexPrefix(inText)));
			return true;
		}
		// Element 0 exists beside the counted ones, so an array of 3 takes indexes 0 to 3.
		if (inIndex == kArrayItself || inIndex < 0 || inIndex > GetArrayCount(ioCell))
			return false;
		return SetArrayElementFromText(inText, ioCell, inIndex, -1, kind);
	}
	LanguageValue parsed;
	if (!ParseTextForKind(inText, kind, parsed))
		return false;
	return StoreLanguageValue(ioCell, parsed, false, kStoreMove | kStoreConvert) == kLvOK;
}
