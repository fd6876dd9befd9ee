/*
 * Turns a value cell into the short text shown to people, choosing by the cell's kind. Text and
 * array kinds are settled first and return early; the remaining kinds go through one switch that
 * reads the payload at fixed offsets. Booleans, the empty value and the word after an array count
 * come from the localization manager, and without one the text simply lacks them. The cell is only
 * read, and failures are not reported to the caller.
 */
#include "values/LanguageValueDisplay.h"

#include "values/JSONValueText.h"
#include "values/LanguageConversions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/formats/NumberText.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

namespace {

constexpr sLONG kDisplayValueTexts = 50;
constexpr sLONG kDisplayTrueItem = 7;
constexpr sLONG kDisplayFalseItem = 8;
constexpr sLONG kDisplayEmptyItem = 9;
constexpr sLONG kDisplayWordsList = 852;
constexpr sLONG kDisplayElementsItem = 4;
constexpr sLONG kDisplayJSONErrorItem = 2;
constexpr sLONG kDisplayDateFormat = 4;
constexpr sLONG kDisplayTimeFormat = 1;

// Serves the 16-bit and 32-bit kinds, whose values arrive here sign-extended to 64 bits.
void DisplayIntegerText(sLONG8 inValue, bool inHexadecimal, VString& outText)
{
	if (inHexadecimal)
		outText.FromHexLong(inValue, true);
	else
		outText.FromLong8(inValue);
}

} // namespace

void FormatLanguageValueForDisplay(const LanguageValue& inCell, int32_t /*inElement*/, VString& outText, int32_t inFlags, VDBLanguageContext* /*inContext*/)
{
	// Cleared first because some paths below write nothing: an unlisted kind, or a boolean when
	// there is no localization manager, must not leave the caller's old text.
	outText.Clear();
	VQzLocalizationManager* texts = GetApplicationLocalizationManager();
	const bool hexadecimal = (inFlags & kDisplayHexadecimal) != 0;
	const uBYTE kind = inCell.fKind;
	if (IsTextKind(kind) && !IsArrayKind(kind)) {
		(void)LanguageValueToString(inCell, outText);
		if (inFlags & kDisplayQuoted)
			outText = VString("\"") + outText + VString("\"");
		return;
	}
	if (IsArrayKind(kind)) {
		// The word is appended directly to the number, so a space between them has to come from
		// the list text itself.
		outText.FromLong(GetArrayCount(inCell));
		VString word;
		if (texts)
			(void)texts->GetListString(kDisplayWordsList, kDisplayElementsItem, word);
		outText += word;
		return;
	}
	switch (kind) {
		case lkReal:
			outText = FormatRealText(CellGet<double>(&inCell, kValueOffset));
			break;
		case lkInteger:
			DisplayIntegerText(CellGet<int16_t>(&inCell, kValueOffset), hexadecimal, outText);
			break;
		case lkLongInteger:
			DisplayIntegerText(CellGet<int32_t>(&inCell, kValueOffset), hexadecimal, outText);
			break;
		case lkInt64:
			outText.FromLong8(CellGet<int64_t>(&inCell, kValueOffset));
			break;
		case lkDate: {
			DateFields date;
			date.fDay = CellGet<int16_t>(&inCell, kDateDayOffset);
			date.fMonth = CellGet<int16_t>(&inCell, kDateMonthOffset);
			date.fYear = CellGet<int16_t>(&inCell, kDateYearOffset);
			FormatDateWithTime(date, 0, kDisplayDateFormat, outText);
			break;
		}
		case lkTime:
			// Seconds are widened before the multiplication: 3000000 seconds are 3000000000
			// milliseconds, which no longer fit 32 bits.
			FormatDurationText(sLONG8(CellGet<int32_t>(&inCell, kValueOffset)) * 1000, kDisplayTimeFormat, outText);
			break;
		case lkBoolean:
			if (texts)
				(void)texts->GetListString(kDisplayValueTexts, inCell.fPayload[0] != 0 ? kDisplayTrueItem : kDisplayFalseItem, outText);
			break;
		case lkUndefined:
			if (texts)
				(void)texts->GetListString(kDisplayValueTexts, kDisplayEmptyItem, outText);
			break;
		case lkBlob:
			outText.FromLong(CellGet<int32_t>(&inCell, kBlobSizeOffset));
			break;
		case lkNull:
			outText = VJSONValue::sNullString;
			break;
		case lkObject:
		case lkCollection: {
			// Compact JSON text; with kDisplayQuoted an object's description.
			IRefCountable* held = GetCellReference(inCell);
			const VJSONValue value = kind == lkObject ? VJSONValue(static_cast<VJSONObject*>(held)) : VJSONValue(static_cast<VJSONArray*>(held));
			VString prefix;
			if (texts)
				(void)texts->GetListString(kDisplayWordsList, kDisplayJSONErrorItem, prefix);
			// The flag works in reverse here: the second argument is true when kDisplayQuoted is
			// absent.
			FormatJSONValueAsText(value, (inFlags & kDisplayQuoted) == 0, outText, prefix);
			break;
		}
		default:
			break;
	}
}
