/*
 * Translates the text and numbers of JSON properties into the codes and fields that form objects
 * store. Most translations search a small name table, and the helpers on top of that search differ
 * in what they do with an absent property or an unknown word: return a fallback, report false, or
 * leave the caller's value alone. That difference is part of each function's contract, since
 * callers often put their default in the variable before the call. Colours, dash patterns, formats
 * and document settings add some parsing of their own. The tables are constant and the functions
 * share no changeable state.
 */
#include "forms/descriptions/JSONPropertyValues.h"

#include "forms/layout/VLayoutObjectDrawingSpec.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/markup/VCSSUtil.h"
#include "platform/scribe/VDocClassStyle.h"
#include "widgets/painters/VQzColor.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

using namespace ulmo;

namespace {

struct NameCode {
	const char* fName;
	int32_t fCode;
};

// Linear search in which the first match wins. On a miss outCode is not touched;
// ReadSubformSelectionMode and ReadDropdownSaveMode rely on this to keep the caller's value.
template <size_t N>
bool LookUp(const NameCode (&inTable)[N], const VString& inName, int32_t& outCode)
{
	for (const NameCode& entry : inTable) {
		if (inName == entry.fName) {
			outCode = entry.fCode;
			return true;
		}
	}
	return false;
}

// Gives the fallback for an unknown name. A caller that must tell a miss from a hit needs a
// fallback the table does not contain.
template <size_t N>
int32_t LookUpOr(const NameCode (&inTable)[N], const VString& inName, int32_t inFallback)
{
	int32_t code = inFallback;
	return LookUp(inTable, inName, code) ? code : inFallback;
}

// The codes must stay within 0..255, because MapTypeHint narrows them to a byte. Several names may
// share a code, as "text" and "string" do with 33.
constexpr NameCode kTypeHints[] = { { "text", 33 }, { "string", 33 }, { "object", 38 }, { "number", 1 }, { "integer", 9 }, { "boolean", 6 }, { "picture", 10 }, { "date", 4 }, { "time", 11 }, { "arrayText", 34 }, { "arrayDate", 17 }, { "arrayTime", 32 }, { "arrayNumber", 14 }, { "collection", 42 }, { "undefined", 5 } };
// This numbering is separate from the type hints above: "number" is 3 here and 1 there, so codes
// from the two tables must not be mixed.
constexpr NameCode kListValueKinds[] = { { "string", 1 }, { "text", 2 }, { "number", 3 }, { "integer", 3 }, { "date", 4 }, { "time", 5 }, { "picture", 6 }, { "boolean", 7 }, { "object", 8 } };
constexpr NameCode kDateFormats[] = { { "systemShort", 1 }, { "systemMedium", 2 }, { "systemLong", 3 }, { "shortCentury", 4 }, { "long", 5 }, { "abbreviated", 6 }, { "short", 7 }, { "iso8601", 8 }, { "rfc822", 10 } };
// Some names differ only in case, such as "hh_mm" with 2 and "HH_MM" with 4, so the lookup depends
// on a comparison that tells case apart.
constexpr NameCode kTimeFormats[] = { { "hh_mm_ss", 1 }, { "hh_mm", 2 }, { "HH_MM_SS", 3 }, { "HH_MM", 4 }, { "hh_mm_am", 5 }, { "mm_ss", 6 }, { "MM_SS", 7 }, { "iso8601", 8 }, { "systemShort", 9 }, { "systemMedium", 10 }, { "systemLong", 11 } };
constexpr NameCode kPictureFormats[] = { { "truncatedCenter", 1 }, { "scaled", 2 }, { "truncatedTopLeft", 4 }, { "proportionalTopLeft", 5 }, { "proportionalCenter", 6 }, { "tiled", 7 } };
// Numbered differently from kPictureFormats: "scaled" is 0 here and 2 there, and "tiled" is 2 here
// and 7 there.
constexpr NameCode kStaticPictureFormats[] = { { "scaled", 0 }, { "truncatedCenter", 1 }, { "tiled", 2 }, { "truncatedTopLeft", 3 } };
constexpr NameCode kBorderStyles[] = { { "none", 0 }, { "solid", 1 }, { "dotted", 2 }, { "raised", 3 }, { "sunken", 4 }, { "double", 5 }, { "system", 6 } };
constexpr NameCode kFontAlignments[] = { { "left", 8 }, { "right", 9 }, { "center", 11 }, { "justify", 100 } };
constexpr NameCode kListAlignments[] = { { "", 7 }, { "automatic", 7 }, { "left", 0 }, { "top", 0 }, { "center", 1 }, { "middle", 1 }, { "right", 2 }, { "bottom", 2 } };
constexpr NameCode kFontThemes[] = { { "normal", 1 }, { "main", 2 }, { "additional", 3 } };
constexpr NameCode kMultiline[] = { { "yes", 1 }, { "no", 2 } };
constexpr NameCode kWordwrap[] = { { "normal", 1 }, { "none", 2 } };
constexpr NameCode kScrollbarModes[] = { { "visible", 1 }, { "hidden", 0 }, { "automatic", 2 } };
constexpr NameCode kSelectionModes[] = { { "none", 0 }, { "single", 1 }, { "", 3 }, { "multiple", 3 } };
// "multiple" is 2 for subforms but 3 in kSelectionModes, so the two tables cannot be merged.
constexpr NameCode kSubformSelection[] = { { "single", 1 }, { "multiple", 2 }, { "none", 0 } };
constexpr NameCode kDropdownSaveModes[] = { { "reference", 2 }, { "value", 1 } };
constexpr NameCode kFooterCalculations[] = { { "sum", 1 }, { "average", 2 }, { "maximum", 3 }, { "minimum", 4 }, { "sumSquares", 5 }, { "standardDeviation", 6 }, { "variance", 7 }, { "count", 8 } };
constexpr NameCode kListDataKinds[] = { { "array", 0 }, { "currentSelection", 1 }, { "namedSelection", 2 }, { "collection", 3 } };
constexpr NameCode kButtonStyles[] = { { "", 2 }, { "regular", 2 }, { "toolbar", 3 }, { "custom", 4 }, { "circular", 5 }, { "roundedDisclosure", 6 }, { "office", 7 }, { "bevel", 8 }, { "roundedBevel", 9 }, { "disclosure", 10 }, { "help", 11 }, { "texturedBevel", 12 }, { "gradientBevel", 13 } };
constexpr NameCode kTextPlacements[] = { { "left", 1 }, { "top", 2 }, { "right", 3 }, { "bottom", 4 }, { "center", 5 } };
constexpr NameCode kIconPlacements[] = { { "left", 1 }, { "right", 2 } };
constexpr NameCode kPopupPlacements[] = { { "linked", 1 }, { "separated", 2 } };
// Used in both directions: FindDashIndex goes from text to code, and GetDashArray parses the text
// back into numbers. Each pattern therefore has to be numbers separated by single spaces, with no
// space at the end.
constexpr NameCode kDashPatterns[] = { { "1 7", 1 }, { "1 3", 2 }, { "2 6", 3 }, { "2 2", 4 }, { "6 2", 5 }, { "3 5", 6 }, { "1 1", 7 }, { "1 2", 8 } };
constexpr NameCode kLayoutModes[] = { { "draft", 0 }, { "page", 1 }, { "embedded", 2 } };

// The text of a string property; false when absent or not a string.
bool StringOf(const VJSONObject& inObject, const char* inName, VString& outText)
{
	return inObject.GetPropertyAsString(inName, outText);
}

// A value that is not a string and a string that is not in the table give the same fallback, so
// callers cannot tell the two apart.
template <size_t N>
int32_t MapStringValue(const NameCode (&inTable)[N], const VJSONValue& inValue, int32_t inFallback)
{
	return inValue.IsString() ? LookUpOr(inTable, inValue.GetString(), inFallback) : inFallback;
}

// Splits an optional "blankIfNull" marker from the format name. "systemShort blankIfNull" loses
// the marker, is trimmed to "systemShort" and, with the date table, gives code 1 and blank true.
// Both outputs are written only on a match.
bool MapDateOrTime(const NameCode* inBegin, const NameCode* inEnd, const VString& inText, uint8_t& outCode, bool& outBlankIfNull)
{
	VString name = inText;
	bool blank = name.FindRawString("blankIfNull") > 0;
	if (blank)
		name.ExchangeRawString("blankIfNull", VString());
	// Taking the marker out leaves the space that separated it from the name, and the comparison
	// below would fail on that space.
	name.TrimeSpaces();
	for (const NameCode* entry = inBegin; entry != inEnd; ++entry) {
		if (name == entry->fName) {
			outCode = uint8_t(entry->fCode);
			outBlankIfNull = blank;
			return true;
		}
	}
	return false;
}

} // namespace

// Changes ioColor only when it returns true, which lets callers load it with a default first.
bool ReadColor(const VJSONObject& inObject, const VString& inProperty, bool inForegroundSense, VQzColor& ioColor)
{
	VString text;
	if (!inObject.GetPropertyAsString(inProperty, text))
		return false;
	if (text == "automatic") {
		// The automatic colour has one code for foreground and another for background, hence the
		// sense argument. "transparent" has a single code and ignores it.
		ioColor.SetCode(inForegroundSense ? kColorCodeAutomaticForeground : kColorCodeAutomaticBackground);
		return true;
	}
	if (text == "transparent") {
		ioColor.SetCode(kColorCodeTransparent);
		return true;
	}
	uLONG rgba = 0;
	if (!VCSSUtil::ParseColor(text, rgba))
		return false;
	// The plain code is set along with the parsed value so that an automatic or transparent code
	// held by the caller's default does not remain.
	ioColor.SetColorAndCode(rgba, kColorCodePlain);
	return true;
}

bool MapTypeHint(const VString& inName, uint8_t& outKind)
{
	int32_t code = 0;
	if (!LookUp(kTypeHints, inName, code))
		return false;
	outKind = uint8_t(code);
	return true;
}

// The fallback 1 is also the code of "string", so an unknown or missing kind is treated as a
// string.
int32_t MapValueKind(const VJSONValue& inValue) { return MapStringValue(kListValueKinds, inValue, 1); }

bool MapDateFormat(const VString& inText, uint8_t& outCode, bool& outBlankIfNull)
{
	return MapDateOrTime(std::begin(kDateFormats), std::end(kDateFormats), inText, outCode, outBlankIfNull);
}

bool MapTimeFormat(const VString& inText, uint8_t& outCode, bool& outBlankIfNull)
{
	return MapDateOrTime(std::begin(kTimeFormats), std::end(kTimeFormats), inText, outCode, outBlankIfNull);
}

bool MapPictureFormat(const VString& inText, uint8_t& outCode)
{
	int32_t code = 0;
	if (!LookUp(kPictureFormats, inText, code))
		return false;
	outCode = uint8_t(code);
	return true;
}

// The fallback is -1 because 0 is already a real code here, that of "scaled".
int32_t MapStaticPictureFormat(const VString& inText) { return LookUpOr(kStaticPictureFormats, inText, -1); }

// The value kind decides how the text is understood. Date, time and picture kinds need a known
// format name and store its code with an empty text; the other listed kinds keep the text as
// written and accept anything. When the result is false, outField is unchanged.
bool ParseFormat(const VString& inText, uint8_t inValueKind, FormatField& outField)
{
	uint8_t code = 0;
	bool blank = false;
	switch (inValueKind) {
	case kValueKindDate:
	case kValueKindDateArray:
		if (!MapDateFormat(inText, code, blank))
			return false;
		outField = FormatField{ true, VString(), blank, code, 4 };
		return true;
	case kValueKindTime:
	case kValueKindTimeArray:
		if (!MapTimeFormat(inText, code, blank))
			return false;
		outField = FormatField{ true, VString(), blank, code, 11 };
		return true;
	case kValueKindPicture:
	case kValueKindPictureArray:
		if (!MapPictureFormat(inText, code))
			return false;
		// Picture formats have no "blankIfNull" marker, so the blank flag is fixed at false, and a
		// text that carries the marker is not recognised.
		outField = FormatField{ true, VString(), false, code, 3 };
		return true;
	case kValueKindReal:
	case kValueKindBoolean:
	case kValueKindLong:
	case kValueKindRealArray:
	case kValueKindText:
	case kValueKindTextArray:
		// No check is made on the text, so an empty or odd format is accepted here too.
		outField = FormatField{ false, inText, false, 0, 0 };
		return true;
	default:
		return false;
	}
}

void ReadBorderStyle(const VJSONObject& inObject, int32_t& ioStyle)
{
	VString text;
	// Absent and unknown differ: without the property the caller's style stays, while an unknown
	// word resets it to 0, the code of "none".
	if (StringOf(inObject, "borderStyle", text))
		ioStyle = LookUpOr(kBorderStyles, text, 0);
}

// The fallback here is 6, the code of "system", whereas ReadBorderStyle turns an unknown word into
// 0.
int32_t MapBorderStyleName(const VJSONValue& inValue) { return MapStringValue(kBorderStyles, inValue, 6); }
// The fallback 0 is not a code in the table, so an unknown alignment stays distinct from "left",
// which is 8.
int32_t MapFontTextAlign(const VString& inText) { return LookUpOr(kFontAlignments, inText, 0); }
int32_t MapAlignment(const VJSONValue& inValue) { return MapStringValue(kListAlignments, inValue, 7); }

int32_t ReadFontTheme(const VJSONObject& inObject)
{
	VString text;
	// No theme gives 1, the same as "normal"; a theme name that is not in the table gives 0.
	return StringOf(inObject, "fontTheme", text) ? LookUpOr(kFontThemes, text, 0) : 1;
}

int32_t ReadMultiline(const VJSONObject& inObject)
{
	VString text;
	// Absent and unknown both give 0, which differs from an explicit "yes" (1) or "no" (2).
	// ReadWordwrap follows the same pattern.
	return StringOf(inObject, "multiline", text) ? LookUpOr(kMultiline, text, 0) : 0;
}

int32_t ReadWordwrap(const VJSONObject& inObject)
{
	VString text;
	return StringOf(inObject, "wordwrap", text) ? LookUpOr(kWordwrap, text, 0) : 0;
}

// The only mapping of this group that takes its fallback from the caller, so different objects can
// have different scrollbar defaults.
int32_t MapScrollbarMode(const VJSONValue& inValue, int32_t inDefault) { return MapStringValue(kScrollbarModes, inValue, inDefault); }
int32_t MapSelectionMode(const VJSONValue& inValue) { return MapStringValue(kSelectionModes, inValue, 3); }

// An absent property sets 1, the code of "single", whatever the caller passed in. An unknown word
// is the case that keeps the caller's value.
void ReadSubformSelectionMode(const VJSONObject& inObject, int32_t& ioMode)
{
	VString text;
	if (!StringOf(inObject, "selectionMode", text)) {
		ioMode = 1;
		return;
	}
	LookUp(kSubformSelection, text, ioMode);
}

// Anything but the exact text "reference" counts as saving the value. ReadDropdownSaveMode below
// uses the same codes but leaves ioMode alone when the word is missing or unknown.
int32_t MapSaveMode(const VJSONValue& inValue) { return inValue.IsString() && inValue.GetString() == "reference" ? 2 : 1; }

void ReadDropdownSaveMode(const VJSONObject& inObject, int32_t& ioMode)
{
	VString text;
	if (StringOf(inObject, "saveAs", text))
		LookUp(kDropdownSaveModes, text, ioMode);
}

int32_t MapFooterCalculation(const VJSONValue& inValue) { return MapStringValue(kFooterCalculations, inValue, 0); }
// The fallback 0 is also the code of "array", so an unknown data kind is handled as an array.
int32_t MapListDataKind(const VJSONValue& inValue) { return MapStringValue(kListDataKinds, inValue, 0); }
int32_t MapButtonStyle(const VString& inText) { return LookUpOr(kButtonStyles, inText, 2); }
// The fallback 4 is "bottom". The icon and popup placements below fall back to 0 instead, a value
// outside their tables.
int32_t MapTextPlacement(const VString& inText) { return LookUpOr(kTextPlacements, inText, 4); }
int32_t MapIconPlacement(const VString& inText) { return LookUpOr(kIconPlacements, inText, 0); }
int32_t MapPopupPlacement(const VString& inText) { return LookUpOr(kPopupPlacements, inText, 0); }

// The three words cover enabled with automatic handling, enabled without it, and disabled. For a
// missing property or another word the result is false and neither output is written, so callers
// must initialise both.
bool ReadDragDrop(const VJSONObject& inObject, const VString& inProperty, bool& outEnabled, bool& outAutomatic)
{
	VString text;
	if (!inObject.GetPropertyAsString(inProperty, text))
		return false;
	if (text == "automatic") {
		outEnabled = true;
		outAutomatic = true;
	} else if (text == "custom") {
		outEnabled = true;
		outAutomatic = false;
	} else if (text == "none") {
		outEnabled = false;
		outAutomatic = false;
	} else {
		return false;
	}
	return true;
}

// The whole pattern must match: "6 2" gives 5, while "6  2" with two spaces gives 0. Since no
// pattern has code 0, it means that none was found.
int16_t FindDashIndex(const VString& inPattern) { return int16_t(LookUpOr(kDashPatterns, inPattern, 0)); }

// Finds the pattern by its code and parses its text. Index 5 selects "6 2" and yields the numbers
// 6 and 2. An index without an entry, such as 0, returns false with the vector emptied.
bool GetDashArray(const VLayoutObjectDrawingSpec& inSpec, std::vector<double>& outNumbers)
{
	outNumbers.clear();
	for (const NameCode& entry : kDashPatterns) {
		if (entry.fCode != inSpec.GetDashIndex())
			continue;
		char* next = nullptr;
		for (const char* p = entry.fName; *p; p = next) {
			// strtod skips leading white space, so the space between two numbers needs no
			// handling, and next ends up just behind the number read.
			outNumbers.push_back(std::strtod(p, &next));
			// When nothing could be parsed, next equals p and the loop would never advance, so it
			// stops here.
			if (next == p)
				return false;
		}
		return true;
	}
	return false;
}

// Brings both JSON forms to the text that FindDashIndex compares: the array [6, 2] and the string
// "6 2" both become "6 2". True means only that the property exists; a value that is neither
// string nor array gives an empty pattern.
bool ReadDashArrayText(const VJSONObject& inObject, VString& outPattern)
{
	VJSONValue value = inObject.GetProperty("strokeDashArray");
	if (value.IsUndefined())
		return false;
	outPattern.Clear();
	if (value.IsString()) {
		outPattern = value.GetString();
	} else if (const VJSONArray* array = value.GetArray()) {
		for (const VJSONValue& element : *array) {
			// Elements that are not numbers are skipped without leaving an extra space, so [6,
			// "x", 2] still becomes "6 2".
			if (!element.IsNumber())
				continue;
			double number = std::trunc(element.GetNumber());
			if (!outPattern.IsEmpty())
				outPattern.AppendUniChar(' ');
			// Infinities, NaN and numbers of 9e18 or more in size are written as 0, because
			// casting them to a 64-bit integer could be undefined. Fractions were cut before, so
			// 6.9 is written as 6.
			outPattern.AppendLong8(std::isfinite(number) && std::fabs(number) < 9e18 ? sLONG8(number) : 0);
		}
	}
	return true;
}

// A spreadsheet wins over the "webEngine" property, which is then not read. Otherwise only
// "embedded" selects "!webk", and a missing or different engine gives "!webv". The names are
// string literals, so callers must not free them.
const char* GetWebAreaEngineName(const VJSONObject& inObject, bool inSpreadsheet)
{
	if (inSpreadsheet)
		return "!webc";
	VString engine;
	return inObject.GetPropertyAsString("webEngine", engine) && engine == "embedded" ? "!webk" : "!webv";
}

// An unknown mode becomes 2, the code of "embedded".
int32_t MapLayoutMode(const VString& inText) { return LookUpOr(kLayoutModes, inText, 2); }

// Applies only the settings the object contains, so the style passed in supplies all the others.
void ReadDocumentSettings(const VJSONObject& inObject, VDocClassStyle& ioStyle)
{
	sLONG number = 0;
	if (inObject.GetPropertyAsLong("dpi", number))
		ioStyle.SetResolution(number);
	if (inObject.GetPropertyAsLong("zoom", number))
		ioStyle.SetZoom(number);
	VString mode;
	if (inObject.GetPropertyAsString("layoutMode", mode))
		ioStyle.SetLayoutMode(MapLayoutMode(mode));
	constexpr std::pair<const char*, uLONG> kShowFlags[] = {
		{ "showHTMLWysiwyg", kDocShowHTMLWysiwyg }, { "showHiddenChars", kDocShowHiddenChars }, { "showPageFrames", kDocShowPageFrames }, { "showHeaders", kDocShowHeaders }, { "showFooters", kDocShowFooters }, { "showBackground", kDocShowBackground }, { "showReferences", kDocShowReferences }
	};
	bool flag = false;
	for (const auto& [name, bit] : kShowFlags) {
		VJSONValue value = inObject.GetProperty(name);
		// Only a real boolean changes a flag. An absent property leaves the style's current
		// setting rather than turning it off.
		if (value.IsBool())
			ioStyle.SetShowFlag(bit, value.GetBool());
	}
	if (inObject.GetPropertyAsBool("showHorizontalRuler", flag))
		ioStyle.SetRulerStatus(flag ? (ioStyle.GetRulerStatus() | 1) : (ioStyle.GetRulerStatus() & ~sLONG(1)));
}

// The code is looked up into a local value first, so ioDialect keeps its content when the property
// is missing or the language code is not recognised.
bool ReadKeyboardDialect(const VJSONObject& inObject, uLONG& ioDialect)
{
	VString code;
	if (!inObject.GetPropertyAsString("keyboardDialect", code))
		return false;
	DialectCode dialect{};
	if (!VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(code, dialect))
		return false;
	ioDialect = uLONG(dialect);
	return true;
}
