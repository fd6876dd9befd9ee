/*
 * Turns the packed values of form records (semicolon-separated format texts, numeric codes,
 * colours, picture references) into named properties on a JSON object the caller supplies. Codes
 * are mostly looked up in fixed tables through NameOf, and a code without a name generally leaves
 * its property absent. The button, picture button and indicator writers first split their text
 * with PackedFormat, whose numbered fields decide which properties appear, and the two button
 * writers pass picture references through ConvertReferenceToPath. Data sources go through
 * WriteFormula, and the record formats of GetFormatProperty through the format name functions. No
 * function keeps state between calls, so the writers do not depend on one another's order.
 */
#include "forms/descriptions/JSONPropertyWriters.h"

#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/VGridDynamicColor.h"
#include "forms/descriptions/VGridFont.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/parser/CTokens2Text.h"
#include "resources/PictureFormats.h"
#include "widgets/painters/FormObjectKind.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"
#include "forms/menus/ShortcutKeys.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// The fields of a ";"-separated format; a missing field reads as empty.
struct PackedFormat {
	// Splits at every semicolon and keeps empty fields, because callers address fields by
	// position: "a;;b" gives "a", "" and "b". An empty text gives one empty field.
	explicit PackedFormat(const VString& inFormat)
	{
		std::string text = inFormat.ToUTF8();
		size_t start = 0;
		for (;;) {
			size_t end = text.find(';', start);
			fFields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
			if (end == std::string::npos)
				break;
			// After a trailing semicolon, start equals the length of the text; substr accepts that
			// position and yields a last empty field.
			start = end + 1;
		}
	}
	std::string Text(size_t inField) const { return inField < fFields.size() ? fFields[inField] : std::string(); }
	// A missing field, or one that does not start with a number, reads as 0, so callers cannot
	// tell it from a written 0 without Has.
	double Number(size_t inField) const { return std::strtod(Text(inField).c_str(), nullptr); }
	// Parsing stops at the first character that is not a digit, so "1.5" reads as 1; fields that
	// may hold fractions go through Number.
	int32_t Integer(size_t inField) const { return int32_t(std::strtol(Text(inField).c_str(), nullptr, 10)); }
	bool Has(size_t inField) const { return inField < fFields.size() && !fFields[inField].empty(); }
	std::vector<std::string> fFields;
};

void SetTextProperty(VJSONObject& ioJSON, const char* inName, const char* inText) { ioJSON.SetPropertyAsString(inName, VString(inText)); }
void SetNumberProperty(VJSONObject& ioJSON, const char* inName, double inValue) { ioJSON.SetProperty(inName, VJSONValue(Real(inValue))); }

// Answers null both for a code outside the table and for a null entry inside it, so callers need a
// single test. inCount is passed by hand and must follow the length of the table when names are
// added.
const char* NameOf(const char* const* inNames, size_t inCount, int32_t inCode)
{
	return inCode >= 0 && size_t(inCode) < inCount ? inNames[inCode] : nullptr;
}

std::string HexRGB(uLONG inRGBA)
{
	// Exactly room for the hash sign, six digits and the terminator.
	char text[8];
	// The lowest byte of the RGBA value is shifted out and not written: 0x336699FF becomes
	// "#336699".
	std::snprintf(text, sizeof text, "#%06x", unsigned((inRGBA >> 8) & 0xFFFFFF));
	return text;
}

// Not being drawn wins over whatever colour is stored. Only a plain colour is written as digits;
// other codes take the caller's symbolic name, or "automatic" when that is null.
void WriteColor(const VQzColor& inColor, bool inNotDrawn, VJSONObject& ioJSON, const char* inProperty, const char* inSymbolicName)
{
	if (inColor.GetCode() == kColorCodeTransparent || inNotDrawn)
		SetTextProperty(ioJSON, inProperty, "transparent");
	else if (inColor.GetCode() == kColorCodePlain)
		ioJSON.SetPropertyAsString(inProperty, VString(HexRGB(inColor.GetRGBA())));
	else
		SetTextProperty(ioJSON, inProperty, inSymbolicName ? inSymbolicName : "automatic");
}

} // namespace

bool ConvertReferenceToPath(const VString& inReference, VString& outPath, const PicturePathMap* inPictureMap)
{
	// Cleared before anything can fail, so a false answer comes with an empty path.
	outPath.Clear();
	int32_t prefixLength = 0;
	const int32_t kind = FindPictureReferencePrefix(inReference, prefixLength);
	const std::string text = inReference.ToUTF8();
	const std::string rest = VString(inReference).GetSubString(prefixLength + 1, inReference.GetLength() - prefixLength).ToUTF8();
	switch (kind) {
	case kPictureReferenceFile:
		// One leading slash is dropped, so "/a.png" and "a.png" both give "/RESOURCES/a.png".
		outPath = VString(("/RESOURCES/" + (rest.rfind('/', 0) == 0 ? rest.substr(1) : rest)).c_str());
		return true;
	case kPictureReferencePath:
		// The longer prefix has to be tested first, since "path:" also matches it. The lengths are
		// 11 and 5: "path:/FORM/a.png" becomes "a.png", while "path:/RESOURCES/a.png" keeps
		// "/RESOURCES/a.png".
		outPath = VString(text.substr(text.rfind("path:/FORM/", 0) == 0 ? 11 : text.rfind("path:", 0) == 0 ? 5 : size_t(prefixLength)).c_str());
		return true;
	case kPictureReferenceVariable:
		outPath = VString(("var:" + rest).c_str());
		return true;
	case kPictureReferenceLibrary: {
		char* end = nullptr;
		const long number = std::strtol(rest.c_str(), &end, 10);
		// The whole remainder must be a number: "12a" stops before the terminator and is refused.
		// The test for an empty remainder is needed because strtol would read it as 0 and look up
		// picture 0.
		if (!inPictureMap || rest.empty() || *end != 0)
			return false;
		auto found = inPictureMap->find(int32_t(number));
		if (found == inPictureMap->end())
			return false;
		std::string path = found->second.ToUTF8();
		// Drops the six characters of "/FORM/", so a form's own picture is written the same way as
		// in the path case above.
		outPath = VString((path.rfind("/FORM/", 0) == 0 ? path.substr(6) : path).c_str());
		return true;
	}
	default:
		return false;
	}
}

// Fields 4 and 5 switch the title and the icon on, whatever fields 0 and 1 hold. For example
// "OK;;;3;1;0;2" writes text "OK", textPlacement "right" and style "regular", with no icon and no
// popup.
void WriteButtonFormat(const VString& inFormat, VJSONObject& ioJSON, const PicturePathMap* inPictureMap)
{
	PackedFormat format(inFormat);
	if (format.Integer(4) != 0)
		ioJSON.SetPropertyAsString("text", VString(format.Text(0)));
	if (format.Integer(5) != 0) {
		VString path;
		if (ConvertReferenceToPath(VString(format.Text(1)), path, inPictureMap))
			ioJSON.SetPropertyAsString("icon", path);
		int32_t frames = format.Integer(12);
		// Written even when the icon reference does not convert. A frame count that is missing or
		// 0 is written as 4.
		SetNumberProperty(ioJSON, "iconFrames", frames == 0 ? 4 : frames);
	}
	int32_t popup = format.Integer(10);
	if (popup == 1 || popup == 2)
		SetTextProperty(ioJSON, "popupPlacement", popup == 1 ? "linked" : "separated");
	// Entry 0 is null because a missing field reads as 0, which must not produce a placement.
	static const char* const kPlacements[] = { nullptr, "left", "top", "right", "bottom", "center" };
	if (const char* placement = NameOf(kPlacements, 6, format.Integer(3)))
		SetTextProperty(ioJSON, "textPlacement", placement);
	// Codes 0 and 4 share the name "custom", but only 4 goes on to write the background, borders
	// and offset below. Code 1 has no name and writes no style.
	static const char* const kStyles[] = { "custom", nullptr, "regular", "toolbar", "custom", "circular", "roundedDisclosure", "office", "bevel", "roundedBevel", "disclosure", "help", "texturedBevel", "gradientBevel" };
	// Without this test a missing style field would read as 0 and be written as "custom".
	if (!format.Has(6))
		return;
	int32_t style = format.Integer(6);
	if (const char* name = NameOf(kStyles, 14, style))
		SetTextProperty(ioJSON, "style", name);
	if (style == 4) {
		VString path;
		if (ConvertReferenceToPath(VString(format.Text(2)), path, inPictureMap))
			ioJSON.SetPropertyAsString("customBackgroundPicture", path);
		SetNumberProperty(ioJSON, "customBorderX", format.Integer(7));
		SetNumberProperty(ioJSON, "customBorderY", format.Integer(8));
		SetNumberProperty(ioJSON, "customOffset", format.Integer(9));
	}
}

void WriteBorderStyle(int32_t inCode, VJSONObject& ioJSON)
{
	static const char* const kNames[] = { "none", "solid", "dotted", "raised", "sunken", "double", "system" };
	if (const char* name = NameOf(kNames, 7, inCode))
		SetTextProperty(ioJSON, "borderStyle", name);
}

// Works in two stages, tokenizing and then rendering, and falls back to the source text when
// either yields nothing. The property is written in every case, so a caller that wants none for an
// empty source must test first, as WriteDataSource does.
void WriteFormula(VQzDatabase* inDatabase, const VString& inSource, VJSONObject& ioJSON, const char* inProperty)
{
	VString text;
	if (!inSource.IsEmpty()) {
		MemHandle tokens = ParseFormulaText(nullptr, inSource, inDatabase, false, 0);
		if (tokens) {
			CTokens2Text renderer(tokens, 0, false, false);
			renderer.GetText(text);
			// Text rendered before an error is discarded, so that the fallback below writes the
			// complete source instead of a fragment.
			if (renderer.GetError() != 0)
				text.Clear();
			// The token handle belongs to this function once parsing succeeds, and is released
			// whether or not rendering worked.
			DisposeMemHandleAndClear(&tokens);
		}
		// What the parser refuses is kept as it was written rather than lost.
		if (text.IsEmpty())
			text = inSource;
	}
	ioJSON.SetPropertyAsString(inProperty, text);
}

void WriteChoiceList(VQzDatabase* inDatabase, int32_t inListReference, VJSONObject& ioJSON, const char* inProperty)
{
	if (inListReference == 0)
		return;
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	// Each lookup depends on the one before it, so lacking services, database, registry or list
	// all end in the same early return.
	VTreeCommands* registry = services && inDatabase ? services->GetTreeCommands(inDatabase) : nullptr;
	const VTree* list = registry ? registry->FindList(inListReference) : nullptr;
	if (!list)
		return;
	VJSONValue value;
	list->WriteToJSON(value);
	if (!value.IsUndefined())
		ioJSON.SetProperty(inProperty, value);
}

void WriteDataSource(VQzDatabase* inDatabase, const VString& inSource, int32_t inKind, VJSONObject& ioJSON)
{
	if (!inSource.IsEmpty())
		WriteFormula(inDatabase, inSource, ioJSON, "dataSource");
	// The hint does not depend on the source: an object with an empty source can still get one.
	// Kinds without a case below get none.
	const char* hint = nullptr;
	switch (inKind) {
	case 0: case 33: hint = "text"; break;
	case 1: hint = "number"; break;
	case 3: hint = "picture"; break;
	case 4: hint = "date"; break;
	case 6: hint = "boolean"; break;
	case 9: hint = "integer"; break;
	case 11: hint = "time"; break;
	case 12: hint = "undefined"; break;
	case 14: hint = "arrayNumber"; break;
	case 17: hint = "arrayDate"; break;
	case 18: case 34: hint = "arrayText"; break;
	case 32: hint = "arrayTime"; break;
	case 38: hint = "object"; break;
	case 42: hint = "collection"; break;
	default: break;
	}
	if (hint)
		SetTextProperty(ioJSON, "dataSourceTypeHint", hint);
}

void WriteFillColor(const VLayoutObjectDrawingSpec& inSpec, VJSONObject& ioJSON, const char* inSymbolicName)
{
	// An effective fill mode of 0 is written as "transparent" even if the specification holds a
	// plain colour.
	WriteColor(inSpec.GetFillColor(), inSpec.GetEffectiveFillMode() == 0, ioJSON, "fill", inSymbolicName);
}

void WriteStrokeColor(const VLayoutObjectDrawingSpec& inSpec, VJSONObject& ioJSON, const char* inSymbolicName)
{
	WriteColor(inSpec.GetLineColor(), inSpec.GetEffectiveLineMode() == 0, ioJSON, "stroke", inSymbolicName);
}

void WriteDashArray(const VLayoutObjectDrawingSpec& inSpec, VJSONObject& ioJSON)
{
	std::vector<double> numbers;
	// Only line mode 3 has dashes to write. An empty list is refused too, so the property is not
	// written as an empty text.
	if (inSpec.GetEffectiveLineMode() != 3 || !GetDashArray(inSpec, numbers) || numbers.empty())
		return;
	std::string text;
	for (double number : numbers) {
		char piece[32];
		// This format drops needless decimals, so 3.0 is written "3" and 0.5 stays "0.5".
		std::snprintf(piece, sizeof(piece), "%.15g", number);
		if (!text.empty())
			text += ' ';
		text += piece;
	}
	// Six equal lengths describe the same alternation of dash and gap as two, so the shorter form
	// is written. The comparison is with the whole text; other repeating patterns stay as they
	// are.
	if (text == "1 1 1 1 1 1")
		text = "1 1";
	ioJSON.SetPropertyAsString("strokeDashArray", VString(text.c_str()));
}

// Unlike WriteColor, transparency comes from the flag alone: a colour whose own code is
// transparent is written "automatic" here.
void WriteGridColor(VJSONObject& ioJSON, const char* inProperty, const VQzColor& inColor, bool inTransparent)
{
	if (inTransparent)
		SetTextProperty(ioJSON, inProperty, "transparent");
	else if (inColor.GetCode() != kColorCodePlain)
		SetTextProperty(ioJSON, inProperty, "automatic");
	else
		ioJSON.SetPropertyAsString(inProperty, VString(HexRGB(inColor.GetRGBA())));
}

void WriteGridColor(VJSONObject& ioJSON, const char* inProperty, const VGridDynamicColor& inColor, bool inTransparent)
{
	// Code 0 is the plain case. Every other code becomes the automatic foreground, which the
	// overload above writes as "automatic", so the colour value counts only for code 0.
	WriteGridColor(ioJSON, inProperty, VQzColor(inColor.GetCode() == 0 ? kColorCodePlain : kColorCodeAutomaticForeground, inColor.GetColor()), inTransparent);
}

void WriteGridFont(VJSONObject& ioJSON, const VGridFont& inFont)
{
	static const char* const kHorizontal[] = { "left", "center", "right", "justify" };
	static const char* const kVertical[] = { "top", "middle", "bottom" };
	int32_t horizontal = inFont.GetHorizontalAlignment();
	// The range is checked before the table is indexed, as the automatic value is not a table
	// position. Any other value writes no alignment.
	if (horizontal >= 0 && horizontal < 4)
		SetTextProperty(ioJSON, "textAlign", kHorizontal[horizontal]);
	else if (horizontal == VGridFont::kAutomaticAlignment)
		SetTextProperty(ioJSON, "textAlign", "automatic");
	int32_t vertical = inFont.GetVerticalAlignment();
	if (vertical >= 0 && vertical < 3)
		SetTextProperty(ioJSON, "verticalAlign", kVertical[vertical]);
	else if (vertical == VGridFont::kAutomaticAlignment)
		SetTextProperty(ioJSON, "verticalAlign", "automatic");
	if (!inFont.IsAutomatic()) {
		ioJSON.SetPropertyAsString("fontFamily", inFont.GetName());
		SetNumberProperty(ioJSON, "fontSize", inFont.GetSize());
	}
	if (inFont.IsBold())
		SetTextProperty(ioJSON, "fontWeight", "bold");
	if (inFont.IsItalic())
		SetTextProperty(ioJSON, "fontStyle", "italic");
	if (inFont.IsUnderline())
		SetTextProperty(ioJSON, "textDecoration", "underline");
}

// With inAllProperties the default values are spelled out; without it they are left out, so their
// absence stands for the default.
void WriteFontSpec(const VLayoutObjectFontSpec& inSpec, bool inAllProperties, VJSONObject& ioJSON)
{
	switch (inSpec.fJustification) {
	case 0: if (inAllProperties) SetTextProperty(ioJSON, "textAlign", "automatic"); break;
	case 8: SetTextProperty(ioJSON, "textAlign", "left"); break;
	case 9: SetTextProperty(ioJSON, "textAlign", "right"); break;
	case 11: SetTextProperty(ioJSON, "textAlign", "center"); break;
	case 100: SetTextProperty(ioJSON, "textAlign", "justify"); break;
	default: break;
	}
	// Theme 1 can be omitted because ReadFontTheme takes an absent "fontTheme" as 1. Family and
	// size are written only when the theme is none of 1, 2 and 3, since a themed font is described
	// by its theme name alone.
	if (inSpec.fTheme == 1) {
		if (inAllProperties)
			SetTextProperty(ioJSON, "fontTheme", "normal");
	} else if (inSpec.fTheme == 2) {
		SetTextProperty(ioJSON, "fontTheme", "main");
	} else if (inSpec.fTheme == 3) {
		SetTextProperty(ioJSON, "fontTheme", "additional");
	} else {
		ioJSON.SetPropertyAsString("fontFamily", inSpec.fName);
		SetNumberProperty(ioJSON, "fontSize", inSpec.fSize);
	}
	// The face is a set of bits: 1 bold, 2 italic, 4 underline, so a face of 5 is bold and
	// underlined.
	const bool bold = inSpec.fFace & 1, italic = inSpec.fFace & 2, underline = inSpec.fFace & 4;
	if (inAllProperties || bold)
		SetTextProperty(ioJSON, "fontWeight", bold ? "bold" : "normal");
	if (inAllProperties || italic)
		SetTextProperty(ioJSON, "fontStyle", italic ? "italic" : "normal");
	if (inAllProperties || underline)
		SetTextProperty(ioJSON, "textDecoration", underline ? "underline" : "none");
}

VString DateFormatName(int32_t inCode, bool inBlankIfNull)
{
	static const char* const kNames[] = { nullptr, "systemShort", "systemMedium", "systemLong", "shortCentury", "long", "abbreviated", "short", "iso8601", nullptr, "rfc822" };
	const char* name = NameOf(kNames, 11, inCode);
	VString text(name ? name : "");
	// The suffix is added only to a known name: code 8 with the flag gives "iso8601 blankIfNull",
	// while code 9 gives an empty text, which GetFormatProperty reports as nothing to write.
	if (name && inBlankIfNull)
		text.AppendString(VString(" blankIfNull"));
	return text;
}

VString TimeFormatName(int32_t inCode, bool inBlankIfNull)
{
	// Some names differ only in case, such as codes 1 and 3, and the vocabulary is case-sensitive,
	// so the spelling must not be normalised.
	static const char* const kNames[] = { nullptr, "hh_mm_ss", "hh_mm", "HH_MM_SS", "HH_MM", "hh_mm_am", "mm_ss", "MM_SS", "iso8601", "systemShort", "systemMedium", "systemLong" };
	const char* name = NameOf(kNames, 12, inCode);
	VString text(name ? name : "");
	if (name && inBlankIfNull)
		text.AppendString(VString(" blankIfNull"));
	return text;
}

VString PictureFormatName(int32_t inCode)
{
	// Codes 3 and 4 share one name, so the JSON text does not tell them apart.
	static const char* const kNames[] = { nullptr, "truncatedCenter", "scaled", "truncatedTopLeft", "truncatedTopLeft", "proportionalTopLeft", "proportionalCenter", "tiled" };
	const char* name = NameOf(kNames, 8, inCode);
	return VString(name ? name : "");
}

bool GetFormatProperty(int32_t inKind, const FormatField& inFormat, VString& outProperty, VString& outText)
{
	// For a plain text the value kind picks the property, and the answer is true even when the
	// text is empty. For a record, the format's own kind picks it and inKind is ignored.
	if (!inFormat.fIsRecord) {
		outProperty = (inKind == 1 || inKind == 8 || inKind == 9 || inKind == 14) ? "numberFormat" : inKind == 6 ? "booleanFormat" : "textFormat";
		outText = inFormat.fText;
		return true;
	}
	if (inFormat.fKind == 3) {
		outProperty = "pictureFormat";
		outText = PictureFormatName(inFormat.fCode);
	} else if (inFormat.fKind == 4) {
		outProperty = "dateFormat";
		outText = DateFormatName(inFormat.fCode, inFormat.fBlankIfNull);
	} else if (inFormat.fKind == 11) {
		outProperty = "timeFormat";
		outText = TimeFormatName(inFormat.fCode, inFormat.fBlankIfNull);
	} else {
		return false;
	}
	// A code without a name gives false here although outProperty is already set, so callers must
	// go by the answer.
	return !outText.IsEmpty();
}

// Units other than 1 and 2 give the bare number: unit 1 with 12 is "12px", unit 0 with 12 is "12".
VString FormatSize(int32_t inUnit, int32_t inNumber)
{
	VString text;
	text.AppendLong(inNumber);
	if (inUnit == 1)
		text.AppendString(VString("px"));
	else if (inUnit == 2)
		text.AppendString(VString("em"));
	return text;
}

bool WriteLimitValue(const EntryLimit& inValue, VJSONValue& outValue)
{
	char text[48];
	switch (inValue.fKind) {
	case 1:
		outValue = VJSONValue(Real(inValue.fNumber));
		return true;
	case 4:
		std::snprintf(text, sizeof text, "%04d-%02d-%02d", inValue.fYear, inValue.fMonth, inValue.fDay);
		outValue = VJSONValue(text);
		return true;
	case 11: {
		// Fractions of a second are cut off. Hours are not wrapped at a day: 90061 seconds gives
		// "25:01:01".
		long long seconds = (long long)inValue.fNumber;
		std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
		outValue = VJSONValue(text);
		return true;
	}
	default:
		// outValue has not been touched at this point.
		return false;
	}
}

void WriteMultiline(int32_t inMultiline, int32_t inWordwrap, VJSONObject& ioJSON)
{
	SetTextProperty(ioJSON, "multiline", inMultiline == 1 ? "yes" : inMultiline == 2 ? "no" : "automatic");
	// Word wrapping is written only when multiline is "yes"; for the other two settings inWordwrap
	// is ignored.
	if (inMultiline == 1)
		SetTextProperty(ioJSON, "wordwrap", inWordwrap == 1 ? "normal" : inWordwrap == 2 ? "none" : "automatic");
}

void WritePictureButtonFormat(int32_t inObjectType, const VString& inFormat, VJSONObject& ioJSON, const PicturePathMap* inPictureMap)
{
	PackedFormat format(inFormat);
	SetNumberProperty(ioJSON, "columnCount", format.Number(0));
	SetNumberProperty(ioJSON, "rowCount", format.Number(1));
	VString path;
	if (ConvertReferenceToPath(VString(format.Text(2)), path, inPictureMap))
		ioJSON.SetPropertyAsString("picture", path);
	// Columns, rows and picture are common to all object types that come here; the flags and the
	// delay belong to picture buttons alone.
	if (inObjectType != StoredKind(FormObjectKind::kPictureButton))
		return;
	int32_t flags = format.Integer(3);
	static constexpr struct {
		const char* fName;
		int32_t fBit;
	} kFlags[] = { { "switchContinuously", 1 }, { "loopBackToFirstFrame", 2 }, { "switchWhenRollover", 16 }, { "switchBackWhenReleased", 32 }, { "useLastFrameAsDisabled", 128 } };
	// Each flag is written as true or false instead of being omitted when clear. A value of 18
	// sets "loopBackToFirstFrame" (2) and "switchWhenRollover" (16).
	for (const auto& flag : kFlags)
		ioJSON.SetPropertyAsBool(flag.fName, (flags & flag.fBit) != 0);
	// The stored delay is divided by 60 as a floating-point number, so 30 is written as 0.5.
	SetNumberProperty(ioJSON, "frameDelay", format.Number(4) / 60);
}

void WriteStaticPictureFormat(int32_t inCode, VJSONObject& ioJSON)
{
	// This numbering is separate from that of PictureFormatName: "scaled" is code 0 here and code
	// 2 there, so the two tables cannot be merged.
	static const char* const kNames[] = { "scaled", "truncatedCenter", "tiled", "truncatedTopLeft" };
	if (const char* name = NameOf(kNames, 4, inCode))
		SetTextProperty(ioJSON, "pictureFormat", name);
}

int32_t WriteIndicatorFormat(int32_t inObjectType, const VString& inFormat, VJSONObject& ioJSON)
{
	PackedFormat format(inFormat);
	const bool progress = inObjectType == StoredKind(FormObjectKind::kProgressIndicator);
	int32_t variant = progress ? 0 : 1;
	// A nonzero field 6 turns a progress indicator into a spinner and any other indicator into a
	// stepper. The variant indexes kTypes and steers the early returns below.
	if (format.Integer(6) != 0)
		variant = progress ? 3 : 2;
	int32_t flags = format.Integer(4);
	static const char* const kTypes[] = { "progress", "ruler", "stepper", "spinner" };
	SetTextProperty(ioJSON, "type", kTypes[variant]);
	// A spinner has no range or steps, so only its type is written.
	if (variant == 3)
		return variant;
	ioJSON.SetPropertyAsBool("continuousExecution", (flags & 32) != 0);
	SetNumberProperty(ioJSON, "min", format.Number(0));
	// A stepper ends here, with its range and step but without graduations, labels or number
	// format.
	if (variant == 2) {
		SetNumberProperty(ioJSON, "max", format.Number(1));
		SetNumberProperty(ioJSON, "step", format.Number(3));
		return variant;
	}
	ioJSON.SetPropertyAsBool("showGraduations", (flags & 16) != 0);
	// If both label bits are set, the top placement wins; with neither, the property stays absent.
	if (flags & 1)
		SetTextProperty(ioJSON, "labelsPlacement", "top");
	else if (flags & 2)
		SetTextProperty(ioJSON, "labelsPlacement", "bottom");
	// Bit 128 suppresses the maximum of a progress indicator only; a ruler writes it regardless.
	if (variant == 1 || !(flags & 128))
		SetNumberProperty(ioJSON, "max", format.Number(1));
	SetNumberProperty(ioJSON, "graduationStep", format.Number(2));
	SetNumberProperty(ioJSON, "step", format.Number(3));
	ioJSON.SetPropertyAsString("numberFormat", VString(format.Text(5)));
	return variant;
}

void WriteEvents(const EventSet& inEvents, VJSONObject& ioJSON)
{
	if (inEvents.IsEmpty())
		return;
	VRefPtr<VJSONArray> events(new VJSONArray, false);
	for (int32_t number = 0; number < 64; ++number) {
		VString name;
		// Numbers without a name are skipped. A set that holds nothing else still writes an empty
		// array, whereas an empty set writes no property at all.
		if (IsEventInSet(inEvents, number) && GetEventName(number, name) && !name.IsEmpty())
			events->Push(VJSONValue(name));
	}
	ioJSON.SetProperty("events", VJSONValue(events.Get()));
}

void WriteScrollbars(int32_t inHorizontal, int32_t inVertical, VJSONObject& ioJSON)
{
	static const char* const kModes[] = { "hidden", "visible", "automatic" };
	// The two directions are looked up separately, so an unknown code for one does not keep the
	// other from being written.
	if (const char* name = NameOf(kModes, 3, inVertical))
		SetTextProperty(ioJSON, "scrollbarVertical", name);
	if (const char* name = NameOf(kModes, 3, inHorizontal))
		SetTextProperty(ioJSON, "scrollbarHorizontal", name);
}

void WriteShortcut(const VString& inKeyText, int32_t inKeyCode, uint16_t inModifiers, VJSONObject& ioJSON)
{
	// A nonzero key code takes precedence over the key text, which is used only when the code is
	// 0.
	VString key = inKeyCode != 0 ? ShortcutKeyName(inKeyCode) : inKeyText;
	// Modifiers mean nothing without a key, so they are not written either.
	if (key.IsEmpty())
		return;
	ioJSON.SetPropertyAsString("shortcutKey", key);
	// Only modifiers that are set are written: 0x12 gives "shortcutAccel" and "shortcutShift", and
	// "shortcutAlt" stays absent.
	if (inModifiers & 0x10)
		ioJSON.SetPropertyAsBool("shortcutAccel", true);
	if (inModifiers & 0x02)
		ioJSON.SetPropertyAsBool("shortcutShift", true);
	if (inModifiers & 0x08)
		ioJSON.SetPropertyAsBool("shortcutAlt", true);
}
