#pragma once

// What the list box of a form definition and its columns, headers and footers share in the
// property list: the pop-up properties' menu positions and the font edits.

#include "forms/layout/LayoutObject.h"

class VGridFont;
class VStyleSheetManager;

// The menu position a stored value of the pop-up property shows (1-based).
int32_t MenuIndexFromValue(int32_t inNumber, int32_t inValue);
// The stored value a menu position of the pop-up property gives.
int32_t ChoiceToPropertyCode(int32_t inNumber, int32_t inPosition);

// A font edit of properties 230 to 237 and 580 made on the font: the mask of the attributes
// it changed (VGridFont::kCopy...), 0 for another number or a style sheet name that names
// neither a style sheet of the manager nor an automatic style.
uint32_t ApplyFontPropertyEdit(const VStyleSheetManager* inSheets, int32_t inNumber, const VLayoutPropertyValue& inValue, VGridFont& ioFont);
// The font's value of those properties into outValue; false for another number.
bool ReadFontProperty(const VStyleSheetManager* inSheets, int32_t inNumber, const VGridFont& inFont, VLayoutPropertyValue& outValue);
// The property list's true for a boolean or a non-zero long.
inline bool IsPropertyFlagSet(const VLayoutPropertyValue& inValue) { return inValue.fBoolean || inValue.fLong != 0; }

class VQzColor;
// A colour of the property list: a value above 0xFFFFFF whose low 24 bits are 1 is the
// automatic colour (of that code), any other its low 24 bits as RGB.
VQzColor ColorOfPropertyValue(int32_t inValue, int16_t inAutomaticCode);
// The other way: an automatic colour (a negative code) is 0xFF000001.
int32_t PropertyValueOfColor(const VQzColor& inColor);
// The grid font's horizontal alignment of a layout object's justification code.
int32_t GridAlignmentOfJustification(int32_t inJustification);
