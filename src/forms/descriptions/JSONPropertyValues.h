#pragma once

// The vocabulary of JSON form property values: each name and the code it stands for, with
// each table's fallback for names outside it. Names compare exactly and case-sensitively.

#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VJSONObject;
class VJSONValue;
} // namespace ulmo
class VDocClassStyle;
class VLayoutObjectDrawingSpec;
class VQzColor;

// Value kinds as form records keep them.
enum : uint8_t {
	kValueKindReal = 1,
	kValueKindDate = 4,
	kValueKindUndefined = 5,
	kValueKindBoolean = 6,
	kValueKindLong = 9,
	kValueKindPicture = 10,
	kValueKindTime = 11,
	kValueKindRealArray = 14,
	kValueKindLongArray = 16,
	kValueKindDateArray = 17,
	kValueKindTextArrayDefault = 18,
	kValueKindPictureArray = 19,
	kValueKindTimeArray = 32,
	kValueKindText = 33,
	kValueKindTextArray = 34,
	kValueKindObject = 38,
	kValueKindCollection = 42
};

// "automatic" -1 (foreground) or -2, "transparent" -16 (colour untouched), a CSS colour with
// code 0; false (the colour untouched) for an absent property or a text that does not parse.
bool ReadColor(const ulmo::VJSONObject& inObject, const ulmo::VString& inProperty, bool inForegroundSense, VQzColor& ioColor);

bool MapTypeHint(const ulmo::VString& inName, uint8_t& outKind);
// List box columns: 1 for a value that is not a string or a name outside the table.
int32_t MapValueKind(const ulmo::VJSONValue& inValue);
// "blankIfNull" anywhere in the text sets the flag; the rest, trimmed, is the name.
bool MapDateFormat(const ulmo::VString& inText, uint8_t& outCode, bool& outBlankIfNull);
bool MapTimeFormat(const ulmo::VString& inText, uint8_t& outCode, bool& outBlankIfNull);
bool MapPictureFormat(const ulmo::VString& inText, uint8_t& outCode);
// Static pictures' own codes; -1 for a name outside the table.
int32_t MapStaticPictureFormat(const ulmo::VString& inText);

// Format field of an object record: a format text, or a five-byte record (16-bit 4, the
// blank-if-null flag, the code, the format's kind) held as its bytes.
struct FormatField {
	bool fIsRecord = false;
	ulmo::VString fText;
	bool fBlankIfNull = false;
	uint8_t fCode = 0;
	uint8_t fKind = 0; // 4 date, 11 time, 3 picture
};
bool ParseFormat(const ulmo::VString& inText, uint8_t inValueKind, FormatField& outField);

// Object records: 0 for an unknown text; ioStyle untouched when absent.
void ReadBorderStyle(const ulmo::VJSONObject& inObject, int32_t& ioStyle);
// List box bags: 6 for an unknown text or a value that is not a string.
int32_t MapBorderStyleName(const ulmo::VJSONValue& inValue);
// Font specs' "textAlign": 8, 9, 11, 100, else 0.
int32_t MapFontTextAlign(const ulmo::VString& inText);
// List box bags' "textAlign" and "verticalAlign": 7 automatic, 0, 1, 2.
int32_t MapAlignment(const ulmo::VJSONValue& inValue);
// "fontTheme": 1, 2, 3, else 0; absent 1.
int32_t ReadFontTheme(const ulmo::VJSONObject& inObject);
int32_t ReadMultiline(const ulmo::VJSONObject& inObject);
int32_t ReadWordwrap(const ulmo::VJSONObject& inObject);
int32_t MapScrollbarMode(const ulmo::VJSONValue& inValue, int32_t inDefault);
int32_t MapSelectionMode(const ulmo::VJSONValue& inValue);
// Subforms: absent or "single" 1, "multiple" 2, "none" 0; others leave ioMode.
void ReadSubformSelectionMode(const ulmo::VJSONObject& inObject, int32_t& ioMode);
int32_t MapSaveMode(const ulmo::VJSONValue& inValue);
// Drop-down lists: "reference" 2, "value" 1, others leave ioMode.
void ReadDropdownSaveMode(const ulmo::VJSONObject& inObject, int32_t& ioMode);
int32_t MapFooterCalculation(const ulmo::VJSONValue& inValue);
int32_t MapListDataKind(const ulmo::VJSONValue& inValue);
int32_t MapButtonStyle(const ulmo::VString& inText);
int32_t MapTextPlacement(const ulmo::VString& inText);
int32_t MapIconPlacement(const ulmo::VString& inText);
int32_t MapPopupPlacement(const ulmo::VString& inText);

// "dragging" and "dropping": false when absent or another word.
bool ReadDragDrop(const ulmo::VJSONObject& inObject, const ulmo::VString& inProperty, bool& outEnabled, bool& outAutomatic);

// The dash index of a pattern ("1 7" 1 ... "1 2" 8); 0 for another pattern.
int16_t FindDashIndex(const ulmo::VString& inPattern);
// The numbers of the dash pattern of a drawing's dash index; false for an index without one.
bool GetDashArray(const VLayoutObjectDrawingSpec& inSpec, std::vector<double>& outNumbers);
// "strokeDashArray" as its pattern text (an array's numbers truncated, joined by spaces);
// false when absent.
bool ReadDashArrayText(const ulmo::VJSONObject& inObject, ulmo::VString& outPattern);

// The engine name kept by web and spreadsheet area records.
const char* GetWebAreaEngineName(const ulmo::VJSONObject& inObject, bool inSpreadsheet);

// "layoutMode": "draft" 0, "page" 1, "embedded" 2, others 2.
int32_t MapLayoutMode(const ulmo::VString& inText);
// The styled-document settings into a new document class style's settings.
void ReadDocumentSettings(const ulmo::VJSONObject& inObject, VDocClassStyle& ioStyle);

// "keyboardDialect": false (ioDialect untouched) for a code that is not known.
bool ReadKeyboardDialect(const ulmo::VJSONObject& inObject, ulmo::uLONG& ioDialect);
