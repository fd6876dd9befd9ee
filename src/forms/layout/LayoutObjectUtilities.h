#pragma once

// Small operations the layout kinds share: the event mask as text, display formats told apart,
// and the entry properties of older binary records.

#include "forms/layout/LayoutObject.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VString.h"
#include "widgets/painters/VQzColor.h"

#include <array>
#include <cstdint>
#include <span>

class EditableObject;

namespace ulmo {
class VGraphicContext;
struct VRect;
} // namespace ulmo

// Events as properties: property 370 + n is bit n of the mask, 370 to 429 the ones the property
// list shows.
constexpr int32_t kFirstEventProperty = 370;
constexpr int32_t kLastEventProperty = 429;
inline bool IsEventProperty(int32_t inNumber) { return inNumber >= kFirstEventProperty && inNumber <= kLastEventProperty; }
// The bit of the property as a boolean; false for a number that is no event.
bool GetEventProperty(const EventSet& inEvents, int32_t inNumber, VLayoutPropertyValue& outValue);
// The bit set to "value = 1" (a boolean, or a long); with the Control key down every event the
// object shows (HasProperty 1) takes that state and the list is marked changed. False for a
// number that is no event.
bool SetEventProperty(const LayoutObject& inObject, EventSet& ioEvents, int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outListChanged);

// A data source's value kind (its low byte) as its place in the value-type pop-up, and back:
// 0 for a kind the pop-up lacks; kinds 1, 8 and 9 share the number entry.
int32_t TypeHintToMenuIndex(int32_t inKind);
int32_t MenuIndexToTypeHint(int32_t inIndex);

// The height rounded down to whole lines of the line height, one line at least (the height as
// it is for a line height of 0).
int16_t WholeLinesOf(int16_t inHeight, int16_t inLineHeight);

// A list item reference, ":list,item" (spaces around the numbers allowed): false unless the
// text begins with ":" and has a "," after it.
bool ParseListItemReference(const ulmo::VString& inText, int16_t& outList, int16_t& outItem);
// The same of a length-prefixed text: false for an empty one, one not beginning with ":" or
// one without ","; the numbers are read as the language reads a Pascal string's.
bool ParsePascalListItemReference(const uint8_t* inText, int32_t& outList, int32_t& outItem);

// 64 characters, "1" for a set bit and "0" for a clear one, bit 0 first.
void EventMaskToText(const EventSet& inEvents, ulmo::VString& outText);
// For the first 64 characters at most: "1" sets the bit of its place, "0" clears it, any other
// character leaves it.
void TextToEventMask(const ulmo::VString& inText, EventSet& ioEvents);

// Whether a display format (its bytes, the length byte aside) is text: a one-byte format whose
// byte is below 32 or in 101..131 is an older numeric format's code, a four-byte one whose first
// byte is 0 a coded value.
bool IsTextualPascalFormat(const uint8_t* inText, size_t inLength);
// The text of a chunk's display format bytes (UTF-8 when the stored form's string flags have 8,
// else Mac characters); empty for one that is not text.
// A reading's text cache, when given, shares the texts of formats met before.
ulmo::VString DisplayFormatOfBytes(std::span<const uint8_t> inText, uint16_t inStringFlags, LayoutTextCache* inTexts = nullptr);

// The 68 bytes of an older record's entry properties into the object's entry record (made
// when it has none): the list numbers and their flags (bytes 0, 2, 3, 6, 8 and the word at 4;
// byte 7 cleared), the two bounds at 10 and 22 (a kind byte, a pad byte, a value; kinds 1 and
// 11 hold an 80-bit extended real, turned into a double), the bytes at 34 and 35, and the
// default value, a Mac string of at most 31 bytes at 36. False when no record can be made.
constexpr size_t kStoredEntryPropertiesSize = 68;
bool CopyEntryProperties(EditableObject& ioObject, const uint8_t inRecord[kStoredEntryPropertiesSize]);
// The 68 bytes as this program's older records hold them: a record of the other byte order has
// its word at 4 and the words of its date bounds turned (the extended reals are high byte
// first in either order).
std::array<uint8_t, kStoredEntryPropertiesSize> StoredEntryPropertiesInProgramOrder(const uint8_t inRecord[kStoredEntryPropertiesSize], bool inSwapped);

// The colour of an older record's colour number (LegacyColorIndexToLong), 0 and 1 exchanged
// when the swap flag's low byte is 1, as for a background.
VQzColor& MakeColorFromIndex(VQzColor& outColor, int32_t inIndex, int32_t inSwap);

// The placeholder an area draws while its content cannot be shown: the picture (a file of the
// program's resources, or the database's picture of the number) from the rectangle's corner over
// white, then the text on its first line after the picture. Either may be missing.
void DrawPlaceholderPicture(ulmo::VGraphicContext& ioContext, const ulmo::VString& inPicturePath, const ulmo::VString& inText, const ulmo::VRect& inRect);
void DrawPlaceholderPictureNumber(ulmo::VGraphicContext& ioContext, int32_t inPictureNumber, const ulmo::VString& inText, const ulmo::VRect& inRect);
