/*
 * Translates between what a grid font or pop-up property stores and what the property list shows,
 * in both directions. One constant table drives the pop-ups: a stored value becomes a menu
 * position and a position a stored value, with a fallback each way for whatever the table does not
 * list. The font edit and the font read mirror each other and rest on those conversions and on the
 * colour pair, so a property number added to one needs its case in the other. No state is kept
 * between calls.
 */
#include "forms/layout/listbox/GridPropertyEdits.h"

#include "forms/descriptions/VGridFont.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager.h"
#include "widgets/painters/VQzColor.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

using namespace ulmo;

namespace {

// A pop-up property: its stored values with their menu positions, the position of any other
// stored value, the stored value of any other position, and positions that give a value
// without showing it.
struct PopupProperty {
	// An initializer_list only points at its elements, so a PopupProperty has to live in a static
	// table such as kPopups; one returned by value from a function would point at dead arrays.
	std::initializer_list<int32_t> fNumbers;
	std::initializer_list<std::pair<int32_t, int32_t>> fPositions;
	int32_t fOtherPosition;
	int32_t fOtherValue;
	// Pairs are value first, then position, as in fPositions. For 176, position 2 gives 5, while 5
	// shows at position 2 only through fOtherPosition, as an unlisted 9 would.
	std::initializer_list<std::pair<int32_t, int32_t>> fExtraChoices = {};
};

// The two directions need not be exact inverses: for 444 the stored values 1 and 2 both show
// position 2, and choosing position 2 stores 1.
const PopupProperty kPopups[] = {
	{ { 176 }, { { 1, 4 }, { 2, 1 }, { 3, 7 }, { 4, 5 }, { 6, 6 } }, 2, 1, { { 5, 2 } } },
	{ { 237, 580 }, { { 0, 2 }, { 1, 3 }, { 2, 4 } }, 1, 7 },
	{ { 441 }, { { 1, 2 }, { 2, 3 }, { 3, 4 } }, 1, 0 },
	{ { 444 }, { { 0, 1 }, { 3, 3 } }, 2, 1 },
	{ { 512 }, { { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 6, 7 }, { 8, 8 } }, 1, 0 },
	{ { 529 }, { { 2, 2 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 }, { 7, 7 }, { 8, 8 } }, 1, 1 },
	{ { 537, 538 }, { { 0, 3 }, { 1, 2 }, { 2, 1 } }, 2, 0 },
	{ { 565 }, { { 1, 4 }, { 2, 6 }, { 3, 3 }, { 4, 2 }, { 5, 9 }, { 6, 7 }, { 7, 8 }, { 8, 5 } }, 1, 0 },
	{ { 567, 568 }, { { 0, 1 } }, 2, 1 },
	{ { 626 }, { { 2, 2 }, { 3, 3 }, { 4, 4 }, { 6, 5 }, { 7, 6 } }, 1, 1 },
};

const PopupProperty* FindPopup(int32_t inNumber)
{
	for (const PopupProperty& popup : kPopups)
		if (std::find(popup.fNumbers.begin(), popup.fNumbers.end(), inNumber) != popup.fNumbers.end())
			return &popup;
	return nullptr;
}

} // namespace

int32_t MenuIndexFromValue(int32_t inNumber, int32_t inValue)
{
	const PopupProperty* popup = FindPopup(inNumber);
	if (!popup)
		return 0;
	// For 237, a stored 1 gives position 3; a stored 9 matches no pair and falls to position 1.
	for (const auto& [value, position] : popup->fPositions)
		if (value == inValue)
			return position;
	return popup->fOtherPosition;
}

int32_t ChoiceToPropertyCode(int32_t inNumber, int32_t inPosition)
{
	const PopupProperty* popup = FindPopup(inNumber);
	// This 0 cannot be told from a real result, since position 2 of 237 also stores 0.
	if (!popup)
		return 0;
	for (const auto& [value, position] : popup->fPositions)
		if (position == inPosition)
			return value;
	for (const auto& [value, position] : popup->fExtraChoices)
		if (position == inPosition)
			return value;
	return popup->fOtherValue;
}

VQzColor ColorOfPropertyValue(int32_t inValue, int16_t inAutomaticCode)
{
	// Compared unsigned because 0xFF000001 is negative as an int32_t and would fail the test. A
	// plain 0x000001 is not above 0xFFFFFF, so it stays a very dark blue.
	const uint32_t value = uint32_t(inValue);
	if (value > 0xFFFFFF && (value & 0xFFFFFF) == 1)
		return VQzColor(inAutomaticCode, 0xFFFFFFFFu);
	return VQzColor(kColorCodePlain, VColor::FromRGB(value & 0xFFFFFF));
}

int32_t GridAlignmentOfJustification(int32_t inJustification)
{
	switch (inJustification) {
	case kFontJustLeft: return 0;
	case kFontJustCenter: return 1;
	case kFontJustRight: return 2;
	case kFontJustFull: return 3;
	default: return VGridFont::kAutomaticAlignment;
	}
}

int32_t PropertyValueOfColor(const VQzColor& inColor)
{
	// Which automatic code it was is lost here, which is why ColorOfPropertyValue has to be given
	// one. A plain colour leaves the top byte 0 and so never reads back as automatic.
	if (inColor.GetCode() < 0)
		return int32_t(0xFF000001u);
	const VColor& color = inColor.GetColor();
	return int32_t((uint32_t(color.fRed) << 16) | (uint32_t(color.fGreen) << 8) | color.fBlue);
}

uint32_t ApplyFontPropertyEdit(const VStyleSheetManager* inSheets, int32_t inNumber, const VLayoutPropertyValue& inValue, VGridFont& ioFont)
{
	// A font given by its own attributes leaves its style sheet and built-in font.
	auto ownFont = [&] {
		ioFont.SetStyleSheet(-1);
		ioFont.SetAutomatic(0);
	};
	switch (inNumber) {
	case 230: {
		// A style sheet of the manager wins over an automatic style of the same name; the font is
		// still untouched if neither is found.
		const VRefPtr<VStyleSheet> named(inSheets ? inSheets->RetainStyleSheetByName(inValue.fString) : nullptr, false);
		if (named) {
			ioFont.SetAutomatic(0);
			ioFont.SetStyleSheet(int16_t(named->GetID()));
		} else if (const sLONG automatic = FindAutomaticStyle(inValue.fString); automatic != 0) {
			ioFont.SetAutomatic(automatic);
			ioFont.SetStyleSheet(-1);
		} else {
			return 0;
		}
		// Name and size are in the mask although only the sheet and the automatic style are set
		// here, so a caller copying by the mask takes all four together.
		return VGridFont::kCopyStyleSheet | VGridFont::kCopyName | VGridFont::kCopySize | VGridFont::kCopyAutomatic;
	}
	case 231:
		if (inValue.fString.IsEmpty())
			return 0;
		ioFont.SetName(inValue.fString);
		ownFont();
		return VGridFont::kCopyStyleSheet | VGridFont::kCopyName | VGridFont::kCopyAutomatic;
	case 232:
		// Checked before the cast: 40000 would wrap to -25536 as an int16_t.
		if (inValue.fLong <= 0 || inValue.fLong > 0x7FFF)
			return 0;
		ioFont.SetSize(int16_t(inValue.fLong));
		ownFont();
		return VGridFont::kCopyStyleSheet | VGridFont::kCopySize | VGridFont::kCopyAutomatic;
	// Bold, italic and underline leave the style sheet and automatic style in place, unlike a name
	// or size edit.
	case 233: ioFont.SetBold(IsPropertyFlagSet(inValue)); return VGridFont::kCopyBold;
	case 234: ioFont.SetItalic(IsPropertyFlagSet(inValue)); return VGridFont::kCopyItalic;
	case 235: ioFont.SetUnderline(IsPropertyFlagSet(inValue)); return VGridFont::kCopyUnderline;
	case 236: ioFont.SetColor(VGridDynamicColor(ColorOfPropertyValue(inValue.fLong, kColorCodeAutomaticForeground))); return VGridFont::kCopyColor;
	// The edit carries a menu position, not an alignment: position 3 stores 1, position 1 stores
	// 7.
	case 237: ioFont.SetHorizontalAlignment(ChoiceToPropertyCode(237, inValue.fLong)); return VGridFont::kCopyHorizontalAlignment;
	case 580: ioFont.SetVerticalAlignment(ChoiceToPropertyCode(580, inValue.fLong)); return VGridFont::kCopyVerticalAlignment;
	default: return 0;
	}
}

bool ReadFontProperty(const VStyleSheetManager* inSheets, int32_t inNumber, const VGridFont& inFont, VLayoutPropertyValue& outValue)
{
	auto text = [&](const VString& inText) {
		outValue = VLayoutPropertyValue();
		outValue.fKind = VLayoutPropertyValue::kString;
		outValue.fString = inText;
	};
	switch (inNumber) {
	case 230: {
		// After a name or size edit the sheet is -1, so no lookup is made and the name comes from
		// the automatic style instead.
		const VRefPtr<VStyleSheet> sheet(inSheets && inFont.GetStyleSheet() > 0 ? inSheets->RetainStyleSheetByID(inFont.GetStyleSheet()) : nullptr, false);
		text(sheet ? sheet->GetName() : GetAutomaticStyleName(inFont.GetAutomatic()));
		return true;
	}
	case 231: text(inFont.GetName()); return true;
	case 232: outValue = VLayoutPropertyValue::Long(inFont.GetSize()); return true;
	case 233: outValue = VLayoutPropertyValue::Boolean(inFont.IsBold()); return true;
	case 234: outValue = VLayoutPropertyValue::Boolean(inFont.IsItalic()); return true;
	case 235: outValue = VLayoutPropertyValue::Boolean(inFont.IsUnderline()); return true;
	case 236: {
		VQzColor color;
		inFont.GetQzColor(color);
		outValue = VLayoutPropertyValue::Long(PropertyValueOfColor(color));
		return true;
	}
	case 237: outValue = VLayoutPropertyValue::Choice(MenuIndexFromValue(237, inFont.GetHorizontalAlignment())); return true;
	case 580: outValue = VLayoutPropertyValue::Choice(MenuIndexFromValue(580, inFont.GetVerticalAlignment())); return true;
	default: return false;
	}
}
