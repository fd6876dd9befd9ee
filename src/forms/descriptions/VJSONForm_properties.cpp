// Readers of the property groups every JSON form object shares.

#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/records/VTipRef.h"
#include "widgets/painters/FormObjectKind.h"
#include "platform/base/VFile.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureProxyCache.h"
#include "resources/PictureFormats.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/VTree.h"
#include "forms/menus/ShortcutKeys.h"

#include <charconv>
#include <cmath>

using namespace ulmo;

namespace FormatBagKeys {
// The second argument is the key's default. ReadDisplayFormats removes an attribute whose new
// value equals that default, so a bag without the attribute stands for the default. The two
// StPackedDictionaryKey entries below carry no default and are written whenever a booleanFormat
// string is read.
const BagAttributeKey alpha("alpha", "");
const BagAttributeKey numeric("numeric", "");
const BagAttributeKey date("date", sLONG(1));
const BagAttributeKey time("time", sLONG(1));
const BagAttributeKey picture("picture", sLONG(1));
const BagAttributeKey blank_if_null("blank_if_null", false);
const StPackedDictionaryKey true_string("true_string");
const StPackedDictionaryKey false_string("false_string");
} // namespace FormatBagKeys

namespace {

// Leaves outValue untouched when the property is missing or no number, so ReadAxis can tell a
// given 0 from an absent edge by the result alone.
bool ReadFloat(const VJSONObject& inObject, const char* inName, double& outValue)
{
	VJSONValue value = inObject.GetProperty(inName);
	if (!value.IsNumber())
		return false;
	// Held as a float, as the toolkit's rectangles are; a double past the float range has no
	// float to become, so it is brought within first.
	double number = value.GetNumber();
	if (number > 1e30)
		number = 1e30;
	else if (number < -1e30)
		number = -1e30;
	outValue = double(float(number));
	return true;
}

// One axis: a start and its extent from the start, end and size properties.
void ReadAxis(const VJSONObject& inObject, const char* inStart, const char* inEnd, const char* inSize, double& outStart, double& outExtent)
{
	double start = 0, end = 0, size = 0;
	outStart = 0;
	outExtent = 0;
	// The start edge wins, and the end edge wins over the size: left 10, right 110 and width 50
	// give start 10 and extent 100, the width being ignored. Without a start the axis is laid out
	// backwards from the end: right 110 and width 50 give start 60 and extent 50. A size with
	// neither edge leaves both results at 0.
	if (ReadFloat(inObject, inStart, start)) {
		outStart = start;
		if (ReadFloat(inObject, inEnd, end))
			outExtent = end - start;
		else if (ReadFloat(inObject, inSize, size))
			outExtent = size;
	} else if (ReadFloat(inObject, inEnd, end)) {
		outExtent = ReadFloat(inObject, inSize, size) ? size : 0;
		outStart = end - outExtent;
	}
}

// Only with the text: the scroll bar mode words; -1 for another.
int16_t ScrollbarWord(const VJSONObject& inObject, const char* inName)
{
	VString text;
	if (!inObject.GetPropertyAsString(inName, text))
		return -1;
	if (text == "visible")
		return 1;
	if (text == "hidden")
		return 0;
	if (text == "automatic")
		return 2;
	return -1;
}

// 16-bit integers of a text ("2020-01-31"); false for a part that is no integer.
bool ParseShort(const VString& inText, int16_t& outValue)
{
	std::string digits = inText.ToUTF8();
	// The filter refuses spaces, which strtol would otherwise skip, but lets a sign stand
	// anywhere. A misplaced sign is caught below by where strtol stops: "1-2" ends at the second
	// sign and "-" alone converts nothing, so both return false.
	if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789-+") != std::string::npos)
		return false;
	char* end = nullptr;
	long value = std::strtol(digits.c_str(), &end, 10);
	if (!end || *end)
		return false;
	outValue = int16_t(value);
	return true;
}

} // namespace

// Accepts the four right angles only, after dropping the fraction: 90.7 counts as 90, while 45 or
// 450 returns false and leaves outAngle as the caller set it.
bool ReadTextAngle(const VJSONObject& inObject, int32_t& outAngle)
{
	const VJSONValue angle = inObject.GetProperty("textAngle");
	if (!angle.IsNumber())
		return false;
	// Compared as a real first: a number beyond the 32 bits is never converted.
	const double truncated = std::trunc(angle.GetNumber());
	for (int32_t right : { 0, 90, 180, 270 }) {
		if (truncated == double(right)) {
			outAngle = right;
			return true;
		}
	}
	return false;
}

// Packs both axes into one byte: the low two bits hold the horizontal behaviour and the next two
// the vertical one. sizingX "move" with sizingY "grow" gives 1 | 8 = 9. A missing property or
// another word adds no bit, so the result is then 0 for that axis.
uint8_t ReadSizingFlags(const VJSONObject& inObject)
{
	uint8_t flags = 0;
	VString word;
	if (inObject.GetPropertyAsString("sizingX", word))
		flags |= word == "move" ? 1 : word == "grow" ? 2 : 0;
	if (inObject.GetPropertyAsString("sizingY", word))
		flags |= word == "move" ? 4 : word == "grow" ? 8 : 0;
	return flags;
}

// Each axis is settled alone, so an object may give left and width but top and bottom. An end
// before its start makes a negative extent, which is passed on as it is: left 100 and right 40
// give -60.
MacRect VJSONForm::ReadObjectRect(const VJSONObject& inObject)
{
	double x, width, y, height;
	ReadAxis(inObject, "left", "right", "width", x, width);
	ReadAxis(inObject, "top", "bottom", "height", y, height);
	return ConvertVRectToMacRect(x, y, width, height);
}

// Name, sizing and rectangle are overwritten on each call, whereas the hidden flag and the row
// visibility keep their incoming values if "visibility" is absent or holds an unknown word.
void VJSONForm::ReadCommonProperties(VString& ioName, uint8_t& ioSizing, MacRect& ioRect, uint8_t& ioFlags, uint8_t& ioRowVisibility, const VJSONObject& inObject, const VString& inName)
{
	ioName = inName;
	ioSizing = ReadSizingFlags(inObject);
	ioRect = ReadObjectRect(inObject);
	VString visibility;
	if (!inObject.GetPropertyAsString("visibility", visibility))
		return;
	if (visibility == "hidden") {
		ioFlags |= kRecordFlagHidden;
		// Hidden and plainly visible objects both store 0 here, so the flag is what tells them
		// apart. The values 1 and 2 stand for selected and unselected rows.
		ioRowVisibility = 0;
	} else if (visibility == "visible" || visibility == "selectedRows" || visibility == "unselectedRows") {
		ioFlags &= uint8_t(~kRecordFlagHidden);
		ioRowVisibility = visibility == "visible" ? 0 : visibility == "selectedRows" ? 1 : 2;
	}
}

// The result speaks of "dataSource" alone. The kind is written whenever outKind is given, even
// without a source, and falls back to inDefaultKind if the hint is missing or MapTypeHint does not
// know it.
bool VJSONForm::ReadDataSource(const VJSONObject& inObject, uint8_t inDefaultKind, VString& outSource, uint8_t* outKind)
{
	bool present = inObject.GetPropertyAsString("dataSource", outSource);
	if (outKind) {
		VString hint;
		if (!inObject.GetPropertyAsString("dataSourceTypeHint", hint) || !MapTypeHint(hint, *outKind))
			*outKind = inDefaultKind;
	}
	return present;
}

// Returns a new object whose reference belongs to the caller; StartTextual takes it over with a
// VRefPtr built with false, which adds no second reference. Null means the object has no tooltip
// text.
VTipRef* VJSONForm::ReadTooltip(const VJSONObject& inObject)
{
	VString text;
	if (!inObject.GetPropertyAsString("tooltip", text))
		return nullptr;
	return new VTipRef(-1, 0, 0, text);
}

// The caller receives the list with the reference it was created with and has to release it. Null
// covers both an absent property and a value that cannot be read as a list.
VTree* VJSONForm::ReadChoiceList(const VJSONObject& inObject, const VString& inProperty)
{
	VJSONValue value = inObject.GetProperty(inProperty);
	if (value.IsUndefined())
		return nullptr;
	VTree* list = new VTree;
	if (!list->ReadFromJSON(value)) {
		// Nested too deep: no list, as for a value that is none.
		list->Release();
		return nullptr;
	}
	return list;
}

void VJSONForm::ReadEntryOptions(const VJSONObject& inObject, EntryOptions& ioRecord, bool& outFocusable, bool* outShowSelection, bool* outHideFocusRing, bool* outSpellCheck, bool* outAutomaticContextMenu)
{
	// The default is set before the read because the read's result is not checked: an object that
	// says nothing is enterable.
	bool enterable = true;
	inObject.GetPropertyAsBool("enterable", enterable);
	ioRecord.fEnterable = enterable;
	// "focusable" is consulted only for an object that is not enterable. An enterable one takes
	// the focus even if its description says "focusable": false.
	if (enterable) {
		outFocusable = true;
	} else {
		outFocusable = false;
		inObject.GetPropertyAsBool("focusable", outFocusable);
	}
	// A null pointer means the caller's object kind has no such option, and the property is then
	// not read at all. Otherwise the flag starts as false, so a value from an earlier read cannot
	// remain.
	auto readFlag = [&](const char* inName, bool* outFlag) {
		if (!outFlag)
			return;
		*outFlag = false;
		inObject.GetPropertyAsBool(inName, *outFlag);
	};
	readFlag("showSelection", outShowSelection);
	readFlag("hideFocusRing", outHideFocusRing);
	readFlag("spellcheck", outSpellCheck);
	if (outAutomaticContextMenu) {
		// Absent counts as automatic. Once the property is present, only the string "automatic"
		// does; another word or a value that is no string turns it off.
		VJSONValue menu = inObject.GetProperty("contextMenu");
		*outAutomaticContextMenu = menu.IsUndefined() || (menu.IsString() && menu.GetString() == "automatic");
	}
	// A negative mode means the word was missing or unknown, and the record then keeps the scroll
	// bar setting it came with. Zero is a real value, "hidden", hence the test for >= 0.
	int16_t mode = ScrollbarWord(inObject, "scrollbarHorizontal");
	if (mode >= 0)
		ioRecord.fHorizontalScrollbar = mode;
	mode = ScrollbarWord(inObject, "scrollbarVertical");
	if (mode >= 0)
		ioRecord.fVerticalScrollbar = mode;
}

// Without a "shortcutKey" string nothing changes, and the modifier properties are not looked at
// either. fKeyString is an owned pointer, so it must hold null or a string made with new when this
// is called.
void VJSONForm::ReadShortcut(const VJSONObject& inObject, ShortcutFields& ioFields)
{
	VString key;
	if (!inObject.GetPropertyAsString("shortcutKey", key))
		return;
	int32_t code = ShortcutKeyCodeFromName(key);
	// Both branches below assign a new string, so the deleted pointer does not stay in the record.
	// A key with a code stores that code and an empty string; another key stores its text and
	// leaves fKeyCode alone.
	delete ioFields.fKeyString;
	if (code != 0) {
		ioFields.fKeyCode = code;
		ioFields.fKeyString = new VString;
	} else {
		ioFields.fKeyString = new VString(key);
	}
	bool on = false;
	// Accel and Control share one bit. The comma expression sets "on" back to false before the
	// second read, so a value left by the first cannot count for it. Bits are only added: accel
	// with shift gives 0x10 | 0x02 = 0x12, on top of what fModifiers already held.
	if ((inObject.GetPropertyAsBool("shortcutAccel", on) && on) || (on = false, inObject.GetPropertyAsBool("shortcutControl", on) && on))
		ioFields.fModifiers |= 0x10;
	on = false;
	if (inObject.GetPropertyAsBool("shortcutShift", on) && on)
		ioFields.fModifiers |= 0x02;
	on = false;
	if (inObject.GetPropertyAsBool("shortcutAlt", on) && on)
		ioFields.fModifiers |= 0x08;
}

// Fills the limit according to the kind of the object's value. An absent property leaves ioLimit
// untouched, as do the value kinds that have no case here.
void VJSONForm::ReadLimit(const VJSONObject& inObject, uint8_t inValueKind, const VString& inProperty, LimitValue& ioLimit)
{
	VJSONValue value = inObject.GetProperty(inProperty);
	if (value.IsUndefined())
		return;
	switch (inValueKind) {
	case kValueKindReal:
	case kValueKindLong: {
		// The kind is set before the value is examined, so a text that does not parse still marks
		// the limit as numeric while fNumber keeps its earlier value.
		ioLimit.fKind = 1;
		if (value.IsNumber()) {
			ioLimit.fNumber = value.GetNumber();
		} else if (value.IsString()) {
			// "." is the decimal separator whatever the locale.
			std::string text = value.GetString().ToUTF8();
			// std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped
			// over by hand: " +3.5" is parsed from the "3".
			size_t start = text.find_first_not_of(" \t");
			double number = 0;
			if (start != std::string::npos) {
				const char* first = text.data() + start;
				if (*first == '+')
					++first;
				auto [end, ec] = std::from_chars(first, text.data() + text.size(), number);
				// Text after the number is ignored, so "12abc" gives 12. A number out of the range
				// of double reports an error and leaves fNumber as it was.
				if (ec == std::errc() && end != first)
					ioLimit.fNumber = number;
			}
		}
		break;
	}
	case kValueKindDate: {
		if (!value.IsString())
			return;
		ioLimit.fKind = 4;
		VectorOfVString parts;
		value.GetString().GetSubStrings('-', parts, true);
		int16_t day, month, year;
		// The parts come in the order year, month, day: "2020-01-31" gives day 31, month 1, year
		// 2020. They are parsed into locals first, so one bad part leaves all three stored fields
		// unchanged instead of mixing old and new.
		if (parts.size() == 3 && ParseShort(parts[2], day) && ParseShort(parts[1], month) && ParseShort(parts[0], year)) {
			ioLimit.fDay = day;
			ioLimit.fMonth = month;
			ioLimit.fYear = year;
		}
		break;
	}
	case kValueKindTime: {
		if (!value.IsString())
			return;
		ioLimit.fKind = 11;
		VectorOfVString parts;
		value.GetString().GetSubStrings(':', parts, true);
		int16_t h, m, s;
		// The time is kept as seconds: "01:30:15" gives 3600 + 1800 + 15 = 5415. Anything but
		// three integer parts leaves fNumber alone, though fKind is already 11.
		if (parts.size() == 3 && ParseShort(parts[0], h) && ParseShort(parts[1], m) && ParseShort(parts[2], s))
			ioLimit.fNumber = double(h) * 3600 + double(m) * 60 + double(s);
		break;
	}
	default:
		break;
	}
}

// Picks the one format property that suits the value kind and has ParseFormat read it. The output
// is reset first, so an object without that property ends with an empty format rather than the
// previous one. Array kinds share the property of their scalar kind but are passed to ParseFormat
// as array kinds.
void ReadFormatString(const VJSONObject& inObject, uint8_t inValueKind, FormatField& outFormat)
{
	outFormat = FormatField();
	const char* property = nullptr;
	uint8_t kind = inValueKind;
	switch (inValueKind) {
	case kValueKindReal:
	case kValueKindLong:
	case kValueKindRealArray:
	case kValueKindLongArray:
		property = "numberFormat";
		break;
	case kValueKindDate:
	case kValueKindDateArray:
		property = "dateFormat";
		break;
	case kValueKindBoolean:
		property = "booleanFormat";
		kind = kValueKindBoolean;
		break;
	case kValueKindPicture:
		property = "pictureFormat";
		kind = kValueKindPicture;
		break;
	case kValueKindTime:
	case kValueKindTimeArray:
		property = "timeFormat";
		break;
	case kValueKindTextArrayDefault:
	case kValueKindTextArray:
	case kValueKindText:
		property = "textFormat";
		break;
	case kValueKindUndefined: {
		// With no known kind, the first property present in this order decides both the text and
		// the kind: an object with "numberFormat" and "dateFormat" is read as a number. The search
		// stops at presence, so if that property is no string the later ones are not tried. The
		// names are string literals, which is why "property" may outlive the table.
		constexpr std::pair<const char*, uint8_t> kChoices[] = { { "textFormat", 33 }, { "numberFormat", 1 }, { "dateFormat", 4 }, { "timeFormat", 11 }, { "pictureFormat", 10 }, { "booleanFormat", 6 } };
		for (const auto& [name, choiceKind] : kChoices) {
			if (inObject.HasProperty(name)) {
				property = name;
				kind = choiceKind;
				break;
			}
		}
		break;
	}
	default:
		break;
	}
	VString text;
	if (property && inObject.GetPropertyAsString(property, text))
		ParseFormat(text, kind, outFormat);
}

// Tells whether there is a boolean format even when no bag is given; the remaining properties
// matter only with a bag. Attributes of absent properties are left as they are.
void ReadDisplayFormats(const VJSONObject& inObject, VValueBag* ioBag, bool* outHasBooleanFormat)
{
	VString text;
	bool hasBoolean = inObject.GetPropertyAsString("booleanFormat", text);
	if (outHasBooleanFormat)
		*outHasBooleanFormat = hasBoolean;
	if (!ioBag)
		return;
	auto setString = [&](const BagAttributeKey& inKey, const VString& inText) {
		if (inText == inKey.GetDefaultString())
			ioBag->RemoveAttribute(inKey.GetName());
		else
			ioBag->SetString(inKey.GetName(), inText);
	};
	auto setLong = [&](const BagAttributeKey& inKey, sLONG inValue) {
		if (inValue == inKey.GetDefaultLong())
			ioBag->RemoveAttribute(inKey.GetName());
		else
			ioBag->SetLong(inKey.GetName(), inValue);
	};
	if (inObject.GetPropertyAsString("textFormat", text))
		setString(FormatBagKeys::alpha, text);
	if (inObject.GetPropertyAsString("numberFormat", text))
		setString(FormatBagKeys::numeric, text);
	uint8_t code = 0;
	bool blank = false;
	// MapDateFormat runs only once the text has been read, and an unknown format changes nothing
	// in the bag. The time format below writes the same blank_if_null attribute, so when both
	// formats are given the time format's choice is the one that stays.
	if (inObject.GetPropertyAsString("dateFormat", text) && MapDateFormat(text, code, blank)) {
		setLong(FormatBagKeys::date, code);
		SetBagBoolOrRemoveDefault(FormatBagKeys::blank_if_null, ioBag, blank);
	}
	if (inObject.GetPropertyAsString("timeFormat", text) && MapTimeFormat(text, code, blank)) {
		setLong(FormatBagKeys::time, code);
		SetBagBoolOrRemoveDefault(FormatBagKeys::blank_if_null, ioBag, blank);
	}
	if (inObject.GetPropertyAsString("pictureFormat", text) && MapPictureFormat(text, code))
		setLong(FormatBagKeys::picture, ScaleModeFromPictureFormat(code));
	if (inObject.GetPropertyAsString("booleanFormat", text)) {
		// Positions are 1-based and 0 means no semicolon. In "Yes;No" it stands at 4, so the true
		// text is 3 characters from 1 and the false text 6 - 4 = 2 characters from 5. Without a
		// semicolon the whole text is for true and the false text is empty.
		VIndex semicolon = text.FindUniChar(';');
		VString trueText = semicolon ? text.GetSubString(1, semicolon - 1) : text;
		VString falseText = semicolon ? text.GetSubString(semicolon + 1, text.GetLength() - semicolon) : VString();
		ioBag->SetString(FormatBagKeys::true_string, trueText);
		ioBag->SetString(FormatBagKeys::false_string, falseText);
	}
}

// Line mode 1 is set for an object without a dash array and 3 for one with it. A pattern for which
// FindDashIndex returns 0 still gets mode 3 but keeps the dash index the spec already had.
void ReadDashPattern(const VJSONObject& inObject, VLayoutObjectDrawingSpec& ioSpec)
{
	VString pattern;
	if (!ReadDashArrayText(inObject, pattern)) {
		ioSpec.SetLineMode(1);
		return;
	}
	ioSpec.SetLineMode(3);
	if (int16_t index = FindDashIndex(pattern))
		ioSpec.SetDashIndex(index);
}

// The three 3D kinds get a text of 13 fields parted by semicolons, other buttons just their title.
// A 3D button with the title "OK" and nothing else gives "OK;;;4;1;0;2;0;0;0;0;0;1".
void ReadButtonFormat(const VJSONObject& inObject, int32_t inObjectType, VString& outFormat)
{
	VString title, icon;
	inObject.GetPropertyAsString("text", title);
	ReadPictureReference(inObject, "icon", icon);
	using K = FormObjectKind;
	if (inObjectType != StoredKind(K::kThreeDButton) && inObjectType != StoredKind(K::kThreeDCheckBox) && inObjectType != StoredKind(K::kThreeDRadioButton)) {
		outFormat = title;
		return;
	}
	VString word;
	int32_t style = inObject.GetPropertyAsString("style", word) ? MapButtonStyle(word) : 2;
	int32_t titlePosition = inObject.GetPropertyAsString("textPlacement", word) ? MapTextPlacement(word) : 4;
	int32_t popup = inObject.GetPropertyAsString("popupPlacement", word) ? MapPopupPlacement(word) : 0;
	VString background;
	sLONG borderX = 0, borderY = 0, offset = 0;
	// The custom background, borders and offset are read for style 4 alone. For other styles they
	// stay empty or 0 even if the object gives them, yet their fields are still written below.
	if (style == 4) {
		ReadPictureReference(inObject, "customBackgroundPicture", background);
		inObject.GetPropertyAsLong("customBorderX", borderX);
		inObject.GetPropertyAsLong("customBorderY", borderY);
		inObject.GetPropertyAsLong("customOffset", offset);
	}
	int32_t showTitle = title.IsEmpty() ? 0 : 1;
	int32_t showIcon = icon.IsEmpty() ? 0 : 1;
	// These three styles show neither title, icon nor popup. Only the switches are cleared; the
	// title and icon texts stay in their fields.
	if (style == 6 || style == 10 || style == 11)
		showTitle = showIcon = popup = 0;
	sLONG frames = 1;
	inObject.GetPropertyAsLong("iconFrames", frames);

	outFormat = title;
	auto field = [&](const VString& inText) {
		outFormat.AppendUniChar(';');
		outFormat.AppendString(inText);
	};
	auto number = [&](sLONG inValue) {
		outFormat.AppendUniChar(';');
		outFormat.AppendLong(inValue);
	};
	// The fields are told apart by position alone, so their order and number are part of the
	// format and an empty one must still write its semicolon.
	field(icon);
	field(background);
	number(titlePosition);
	number(showTitle);
	number(showIcon);
	number(style);
	number(borderX);
	number(borderY);
	number(offset);
	number(popup);
	number(0);
	number(frames);
}

bool ReadPictureReference(const VJSONObject& inObject, const VString& inProperty, VString& outReference)
{
	// Cleared before anything can fail, so a false result leaves an empty reference.
	// ReadButtonFormat relies on this, since it ignores the result and tests the text.
	outReference.Clear();
	VString text;
	if (!inObject.GetPropertyAsString(inProperty, text))
		return false;
	text.TrimeSpaces();
	if (text.IsEmpty())
		return false;
	// A variable reference is kept as written. "/RESOURCES/a.png" becomes "path:/RESOURCES/a.png",
	// and a relative "a.png" is placed under the form: "path:/FORM/a.png".
	if (text.GetSubString(1, 4) == "var:")
		outReference = text;
	else if (text.GetUniChar(1) == '/')
		outReference = VString("path:") + text;
	else
		outReference = VString("path:/FORM/") + text;
	return true;
}

// The second object is asked only if the first lacks the property. A value of the wrong type in
// the first one hides the second: the result is false and outValue is unchanged.
bool ReadNumberWithFallback(const VJSONObject& inFirst, const VJSONObject* inSecond, const VString& inProperty, double& outValue)
{
	VJSONValue value = inFirst.GetProperty(inProperty);
	if (value.IsUndefined() && inSecond)
		value = inSecond->GetProperty(inProperty);
	if (!value.IsNumber())
		return false;
	outValue = value.GetNumber();
	return true;
}

// Follows the same rule as ReadNumberWithFallback: absence falls back, a wrong type does not.
bool ReadStringWithFallback(const VJSONObject& inFirst, const VJSONObject* inSecond, const VString& inProperty, VString& outValue)
{
	VJSONValue value = inFirst.GetProperty(inProperty);
	if (value.IsUndefined() && inSecond)
		value = inSecond->GetProperty(inProperty);
	if (!value.IsString())
		return false;
	outValue = value.GetString();
	return true;
}

bool IsGotoPageAction(const VString& inAction) { return inAction == "gotoPage"; }

void SetBagLongAttribute(VValueBag* ioBag, const StPackedDictionaryKey& inKey, sLONG inValue)
{
	if (ioBag)
		ioBag->SetLong(inKey, inValue);
}

void SetBagBooleanAttribute(VValueBag* ioBag, const StPackedDictionaryKey& inKey, bool inValue)
{
	if (ioBag)
		ioBag->SetBool(inKey, inValue);
}

bool EqualStringsBinary(const VString& inFirst, const VString& inSecond)
{
	return inFirst.GetLength() == inSecond.GetLength() && inFirst.View() == inSecond.View();
}

// Returns a new proxy that the caller owns, or null for an empty path, a path that gives no file
// and a file that does not decode.
VQzPictureProxy* LoadPictureFromPath(const VString& inPath, const VFolder* inFolder, const VFileSystemNamespace* inNamespace)
{
	if (inPath.IsEmpty())
		return nullptr;
	VRefPtr<VFile> file(VFileSystemNamespace::CreateFileFromFileSystemPath(inPath, inFolder, inNamespace), false);
	if (!file)
		return nullptr;
	VString posix;
	file->GetPath().GetPosixPath(posix);
	VPicture picture;
	uLONG8 stamp = 0;
	VRefPtr<VImage> image;
	StErrorContextInstaller silent(false); // a file that does not decode gives no picture, no error
	// The image is fetched only to prove that the picture decodes; it is dropped on return, and
	// the proxy is built from the picture itself.
	if (!ReadPictureFile(posix, picture, stamp) || picture.GetImage(image) != VE_OK)
		return nullptr;
	return new VQzPictureProxy(picture, inPath);
}
