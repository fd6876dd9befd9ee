#include "web/server/ValueCellText.h"

#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "runtime/formats/DateTimeText.h"
#include "values/LanguageConversions.h"
#include "values/VLanguageParameterList.h"

#include <climits>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr int32_t kMostDateCharacters = 80;
constexpr int32_t kPascalWidth = 255;

bool IsFalseText(const std::string& inText)
{
	if (inText == "0")
		return true;
	static const char kFalse[] = "false";
	if (inText.size() != sizeof(kFalse) - 1)
		return false;
	for (size_t i = 0; i < inText.size(); ++i)
		if ((inText[i] | 0x20) != kFalse[i])
			return false;
	return true;
}

// The Mac text kinds: the Unicode text converted, cut at 255 bytes for the strings.
void StoreMacText(const VString& inText, uint8_t inKind, VLanguageParameterList& ioCells, int32_t inIndex)
{
	StLanguageValue source;
	SetLanguageValueFromString(inText, *source); // a reference to inText's buffer, dropped at the end
	LanguageValue converted{};
	converted.fKind = lkUndefined;
	if (ConvertLanguageValueToKind(*source, converted, inKind, kPascalWidth, 0)) {
		ioCells.SetValue(inIndex, converted); // taken over by the cell
	} else {
		ClearLanguageValue(converted);
		ioCells.SetString(inIndex, inText);
	}
}

} // namespace

void TextToValueCell(const VString& inText, uint8_t inKind, VLanguageParameterList& ioCells, int32_t inIndex)
{
	const std::string text = inText.ToUTF8();
	VError stored = VE_OK;
	switch (inKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
			StoreMacText(inText, inKind, ioCells, inIndex);
			return;
		case lkReal: stored = ioCells.SetVValue(inIndex, VReal(std::strtod(text.c_str(), nullptr))); break;
		case lkDate: {
			VString head(inText);
			if (head.GetLength() > kMostDateCharacters)
				head.Truncate(kMostDateCharacters);
			DateFields date;
			ParseDateText(head, date);
			VTime time;
			// A date cell keeps the UTC day of the time it is made from.
			(void)time.FromUTCTime(date.fYear, date.fMonth, date.fDay);
			stored = ioCells.SetVValue(inIndex, time);
			break;
		}
		case lkBoolean: ioCells.SetBoolean(inIndex, !IsFalseText(text)); return;
		case lkInteger:
		case lkLongInteger: {
			// Out of the 32-bit range: the nearest end, never a wrapped value.
			long long value = std::strtoll(text.c_str(), nullptr, 10);
			value = value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value;
			ioCells.SetLong(inIndex, int32_t(value));
			break;
		}
		case lkTime: {
			sLONG seconds = 0;
			(void)ParseTimeText(inText, seconds);
			stored = ioCells.SetVValue(inIndex, VDuration(sLONG8(seconds) * 1000));
			break;
		}
		case lkInt64: stored = ioCells.SetVValue(inIndex, VLong8(std::strtoll(text.c_str(), nullptr, 10))); break;
		case lkBlob: stored = ioCells.SetVValue(inIndex, VBlobWithPtr(text.data(), text.size())); break;
		default: ioCells.SetString(inIndex, inText); return;
	}
	if (stored != VE_OK) {
		ioCells.SetString(inIndex, inText);
		return;
	}
	// A value made in a wider kind (a long for an integer) takes the kind asked.
	const LanguageValue* cell = ioCells.GetCell(inIndex);
	LanguageValue converted{};
	converted.fKind = lkUndefined;
	if (cell && cell->fKind != inKind && ConvertLanguageValueToKind(*cell, converted, inKind, 0, kConvertNumbersAndBooleans))
		ioCells.SetValue(inIndex, converted);
}
