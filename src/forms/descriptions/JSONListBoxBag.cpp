// The list box description bag: the list box object, its columns, headers and footers in
// the bag the list box runtime reads.

#include "forms/descriptions/VGridDynamicColor.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VRegexMatcher.h"
#include "platform/base/VValueBag.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/painters/VI_Manager.h"
#include "widgets/painters/VQzColor.h"

#include <charconv>
#include <cmath>

using namespace ulmo;

namespace {

// The size when neither "fontSize" nor a default font gives one.
constexpr sLONG kListBoxDefaultFontSize = 12;

// The list box's default font when "fontFamily" is absent: the screen painter's font of framed
// areas of kind 23, font kind 1 (the library's standard font before painters exist).
VFont ListBoxDefaultFont(bool& outFromPainter)
{
	// The flag tells ReadFontBag whether the font's size may serve as the default size; with the
	// library's font the constant 12 stays in force.
	VI_Manager* manager = VI_Manager::Get();
	outFromPainter = manager != nullptr;
	return manager ? manager->GetScreenPainter().RetainFont(kVIFieldFrame, 23, 0, 1) : VFont::RetainStdFont(2);
}

// A set-or-remove-default store: equal to the default leaves no attribute.
void SetLongOrRemove(VValueBag& ioBag, const char* inName, sLONG inValue, sLONG inDefault)
{
	// A missing attribute therefore stands for inDefault, and a value stored earlier under the
	// name is taken away too, not just left unwritten.
	if (inValue == inDefault)
		ioBag.RemoveAttribute(inName);
	else
		ioBag.SetLong(inName, inValue);
}

void SetBoolOrRemove(VValueBag& ioBag, const char* inName, bool inValue, bool inDefault)
{
	if (inValue == inDefault)
		ioBag.RemoveAttribute(inName);
	else
		ioBag.SetBool(inName, inValue);
}

void SetStringOrRemove(VValueBag& ioBag, const char* inName, const VString& inValue)
{
	if (inValue.IsEmpty())
		ioBag.RemoveAttribute(inName);
	else
		ioBag.SetString(inName, inValue);
}

// Adds a new bag as an element and drops the caller's reference.
void AddAndRelease(VValueBag& ioBag, const char* inName, VValueBag* inElement)
{
	if (!inElement)
		return;
	// The bag takes a reference of its own, so dropping the caller's leaves the element alive in
	// ioBag.
	ioBag.AddElement(inName, inElement);
	inElement->Release();
}

// The same for an element that holds something; an empty one is dropped.
void AddUnlessEmpty(VValueBag& ioBag, const char* inName, VValueBag* inElement)
{
	if (inElement && inElement->IsEmpty()) {
		// The reference has to be dropped here as well, since this path never reaches
		// AddAndRelease.
		inElement->Release();
		return;
	}
	AddAndRelease(ioBag, inName, inElement);
}

bool ReadJSONText(const VJSONObject& inObject, const char* inName, VString& outValue)
{
	VJSONValue value = inObject.GetProperty(inName);
	// Anything but a JSON string, a missing property included, leaves outValue as it was. A caller
	// that reuses a variable must test the answer or clear the variable first.
	if (!value.IsString())
		return false;
	outValue = value.GetString();
	return true;
}

bool ReadJSONBool(const VJSONObject& inObject, const char* inName, bool& outValue)
{
	VJSONValue value = inObject.GetProperty(inName);
	// Only a JSON true or false counts; the text "true" or the number 1 leaves outValue alone, so
	// BoolOr answers its default for them.
	if (!value.IsBool())
		return false;
	outValue = value.GetBool();
	return true;
}

bool BoolOr(const VJSONObject& inObject, const char* inName, bool inDefault)
{
	bool value = inDefault;
	ReadJSONBool(inObject, inName, value);
	return value;
}

sLONG TruncatedNumber(const VJSONObject& inObject, const char* inName, sLONG inDefault)
{
	VJSONValue value = inObject.GetProperty(inName);
	// Infinities and NaN are refused before the cast, which has no defined result for them.
	if (!value.IsNumber() || !std::isfinite(value.GetNumber()))
		return inDefault;
	double number = value.GetNumber();
	// The ends of the range are tested before the cast, as converting a double outside the 32-bit
	// range is undefined. 2.9 gives 2, -2.9 gives -2, and 1e12 gives 2147483647.
	return number >= 2147483647.0 ? 2147483647 : number <= -2147483648.0 ? sLONG(-2147483647 - 1) : sLONG(number);
}

// An element holding "kind" 2 and an "expression" element with the string.
VValueBag* MakeExpressionBag(const VString& inExpression)
{
	VValueBag* bag = new VValueBag;
	bag->SetLong("kind", 2);
	VValueBag* expression = bag->AddNewElement("expression");
	expression->SetString("string", inExpression);
	return bag;
}

// An element holding an "array" element with one "variable" element named so.
VValueBag* MakeArrayVariableBag(const VString& inName)
{
	VValueBag* bag = new VValueBag;
	bag->AddNewElement("array")->AddNewElement("variable")->SetString("name", inName);
	return bag;
}

// A list of the property (an array of items, or a list as lists write themselves) kept in the
// set; its reference (the 1-based position in the set), 0 without one.
sLONG AddChoiceList(const VJSONObject& inObject, const char* inProperty, std::vector<VRefPtr<VTree>>& ioLists)
{
	const VJSONValue value = inObject.GetProperty(inProperty);
	// A string or number is no list here and gives reference 0, like an absent property.
	if (!value.IsArray() && !value.IsObject())
		return 0;
	VTree* list = VJSONForm::ReadChoiceList(inObject, inProperty);
	if (!list)
		return 0;
	// The pointer takes over the reference that ReadChoiceList answered, without adding one.
	ioLists.emplace_back(list, false);
	// The size after the append is the new list's reference: the first list gets 1, which leaves 0
	// free for "no list". References already stored in bags depend on this order, so the set may
	// only grow at its end.
	return sLONG(ioLists.size());
}

// The column's display formats, word wrap and truncation (columns and footers).
void ReadFormatElement(VValueBag& ioFormat, const VJSONObject& inObject, bool* outHasBooleanFormat)
{
	ReadDisplayFormats(inObject, &ioFormat, outHasBooleanFormat);
	// Word wrap is on for every answer of ReadWordwrap except 2, and only "on" is written.
	SetBoolOrRemove(ioFormat, "wordwrap", ReadWordwrap(inObject) != 2, false);
	VString truncate;
	// An absent "truncateMode" and "withEllipsis" both mean true, the default, and leave no
	// attribute; any other word stores false.
	SetBoolOrRemove(ioFormat, "truncate_with_ellipsis", !(ReadJSONText(inObject, "truncateMode", truncate) && truncate != "withEllipsis"), true);
}

void AddVariableName(VValueBag& ioBag, const VJSONObject& inObject)
{
	VString source;
	if (ReadJSONText(inObject, "dataSource", source))
		ioBag.AddNewElement("variable")->SetString("name", source);
}

void AddTip(VValueBag& ioBag, const VJSONObject& inObject)
{
	VRefPtr<VTipRef> tip(VJSONForm::ReadTooltip(inObject), false);
	if (!tip)
		return;
	// The tip reference's own element: a tooltip is the tip's own text.
	if (!tip->GetTipText().IsEmpty())
		ioBag.AddNewElement("help_tip")->SetString("name", tip->GetTipText());
}

} // namespace

// Turns a height text into a bag that the caller must release. "30" or "30px" gives dh_pixel 30
// and dh_height 30, and "3em" gives dh_unit 2 and dh_line 3. Values equal to a default are left
// out: "20px" gives an empty bag, and "1em" one with dh_unit alone.
VValueBag* VJSONForm::ReadDynamicHeightBag(const VString& inSizeText)
{
	VValueBag* bag = new VValueBag;
	// Compiled once a thread: a match runs to its end without yielding, so the processes of a
	// thread never share it mid-search.
	thread_local VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create("^(\\d+)\\s*(px|em)?$"), false);
	// Each pair is a start position and a length. Entry 0 is the whole match, 1 the digits and 2
	// the optional unit.
	std::vector<std::pair<VIndex, VIndex>> groups;
	if (!matcher || !matcher->Match(inSizeText, 1, VRegexMatcher::Anchor::kWholeText, groups) || groups.size() < 2)
		return bag;
	std::string digits = inSizeText.GetSubString(groups[1].first, groups[1].second).ToUTF8();
	// Held in 64 bits so that 2147483648 still parses and is then refused by the range test; a
	// number too long even for that makes from_chars report an error.
	int64_t number = 0;
	auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
	// Digits past 32 bits give the empty bag, like a text that does not match.
	if (error != std::errc() || end != digits.data() + digits.size() || number > 2147483647)
		return bag;
	// The unit group may be absent or of length 0 when the text has no unit, and the height is
	// then in pixels.
	bool lines = groups.size() > 2 && groups[2].second > 0 && inSizeText.GetSubString(groups[2].first, groups[2].second) == "em";
	if (lines) {
		bag->SetLong("dh_unit", 2);
		SetLongOrRemove(*bag, "dh_line", sLONG(number), 1);
	} else {
		SetLongOrRemove(*bag, "dh_pixel", sLONG(number), 20);
		SetLongOrRemove(*bag, "dh_height", sLONG(number), 20);
	}
	return bag;
}

// Answers a new bag, owned by the caller, with the color of the first source that has the
// property: the object, then the fallback, then inDefault. Presence alone decides, so a property
// of the object hides the fallback's whatever its value is.
VValueBag* VJSONForm::ReadDynamicColorBag(const VJSONObject& inObject, const VString& inProperty, const VQzColor& inDefault, const VJSONObject* inFallback)
{
	VQzColor color = inDefault;
	const VJSONObject* source = inObject.HasProperty(inProperty) ? &inObject : (inFallback && inFallback->HasProperty(inProperty) ? inFallback : nullptr);
	if (source)
		ReadColor(*source, inProperty, true, color);
	VValueBag* bag = new VValueBag;
	VGridDynamicColor(color).SaveToBag(*bag);
	return bag;
}

// Builds a font bag for the caller to release. Each property is looked up on its own, in the
// object and then in the fallback, so a column can take its family from the list box and still set
// its own size.
VValueBag* VJSONForm::ReadFontBag(const VJSONObject& inObject, const VJSONObject* inFallback)
{
	VValueBag* bag = new VValueBag;
	auto text = [&](const char* inName, VString& outValue) { return ReadStringWithFallback(inObject, inFallback, inName, outValue); };
	VString word;
	bool ownFont = text("fontFamily", word);
	sLONG face = 0;
	sLONG defaultSize = kListBoxDefaultFontSize;
	if (ownFont) {
		bag->SetString("name", word);
	} else {
		bool fromPainter = false;
		const VFont font = ListBoxDefaultFont(fromPainter);
		// Marks a family that was not named in the JSON but comes from the default font.
		bag->SetBool("font_automatic", true);
		bag->SetString("name", font.GetFamily());
		// A painter font without a usable size leaves the default at 12.
		if (fromPainter && font.GetSize() >= 1)
			defaultSize = sLONG(font.GetSize());
		// The default font's style is the starting value, to which the words below add bits:
		// italic 1, bold 2, underline 4. Bold with underline gives 6. A named family starts from
		// 0.
		face = ((font.GetStyle() & kFontItalic) ? 1 : 0) | ((font.GetStyle() & kFontBold) ? 2 : 0);
	}
	if (text("fontStyle", word) && word == "italic")
		face |= 1;
	if (text("fontWeight", word) && word == "bold")
		face |= 2;
	if (text("textDecoration", word) && word == "underline")
		face |= 4;
	bag->SetLong("face", face);
	double size = 0;
	// The magnitude is tested before the cast, which truncates: 13.7 gives 13. A missing,
	// non-finite or too large number takes defaultSize.
	bag->SetLong("size", ReadNumberWithFallback(inObject, inFallback, "fontSize", size) && std::isfinite(size) && std::fabs(size) < 2147483647.0 ? sLONG(size) : defaultSize);
	auto alignment = [&](const char* inName) {
		VJSONValue value = inObject.GetProperty(inName);
		// Only an undefined value goes to the fallback; a null in the object is mapped as it
		// stands.
		if (value.IsUndefined() && inFallback)
			value = inFallback->GetProperty(inName);
		return MapAlignment(value);
	};
	SetLongOrRemove(*bag, "horizontal_alignment", alignment("textAlign"), 7);
	SetLongOrRemove(*bag, "vertical_alignment", alignment("verticalAlign"), 7);
	AddAndRelease(*bag, "dynColor", ReadDynamicColorBag(inObject, "stroke", VQzColor(kColorCodeAutomaticForeground, kRGBABlack), inFallback));
	return bag;
}

// Collects the per-row style sources. What a source text means depends on the data kind: for kind
// 0 it names an array variable, for the others it is an expression. The bag stays empty when no
// source applies, and the callers then drop it.
VValueBag* VJSONForm::ReadRowStyleBag(const VJSONObject& inObject, int32_t inDataKind)
{
	VValueBag* bag = new VValueBag;
	struct Source {
		const char* fProperty;
		const char* fElement;
		bool fArrayOnly;
		bool fCollectionOnly;
	};
	// The two flags limit a source by data kind: "rowControlSource" is taken only for kind 0 and
	// "metaSource" only for kind 3. The other three serve every kind.
	static constexpr Source kSources[] = {
		{ "rowFillSource", "back_color", false, false },
		{ "rowControlSource", "extra_properties", true, false },
		{ "rowStyleSource", "font_face", false, false },
		{ "rowStrokeSource", "font_color", false, false },
		{ "metaSource", "meta_info_exp", false, true },
	};
	for (const Source& source : kSources) {
		VString text;
		if (!ReadJSONText(inObject, source.fProperty, text))
			continue;
		if (inDataKind == 0) {
			if (!source.fCollectionOnly)
				AddAndRelease(*bag, source.fElement, MakeArrayVariableBag(text));
		} else if (!source.fArrayOnly && (!source.fCollectionOnly || inDataKind == 3)) {
			AddAndRelease(*bag, source.fElement, MakeExpressionBag(text));
		}
	}
	return bag;
}

// Describes a column's header in a new bag that the caller releases. Only the font falls back on
// the list box's properties.
VValueBag* VJSONForm::ReadHeaderBag(const VJSONObject& inHeader, const VJSONObject& inListBox)
{
	VValueBag* bag = new VValueBag;
	VString text;
	ReadJSONText(inHeader, "text", text);
	// Written even when empty; text starts out empty, so a header without "text" gets an empty
	// title.
	bag->SetString("title", text);
	if (ReadJSONText(inHeader, "name", text))
		bag->SetString("object_name", text);
	AddVariableName(*bag, inHeader);
	AddTip(*bag, inHeader);
	VRefPtr<VValueBag> icon(new VValueBag, false);
	VString reference;
	if (ReadPictureReference(inHeader, "icon", reference)) {
		icon->SetLong("source", 7);
		icon->SetString("name_id", reference);
	}
	// Left is 1, the default, and leaves no attribute; right stores 2 and any other word 0. An
	// icon without a picture and with "left" therefore stays empty and is not added.
	if (ReadJSONText(inHeader, "iconPlacement", text))
		SetLongOrRemove(*icon, "location", text == "left" ? 1 : text == "right" ? 2 : 0, 1);
	// Written only when it holds something, as the grid view writes it.
	if (!icon->IsEmpty())
		bag->AddElement("icon", icon.Get());
	AddAndRelease(*bag, "font", ReadFontBag(inHeader, &inListBox));
	return bag;
}

// Describes a column's footer in a new bag that the caller releases. The fill falls back on the
// list box, but the font does not: a footer without font properties gets the default font.
VValueBag* VJSONForm::ReadFooterBag(const VJSONObject& inFooter, const VJSONObject& inListBox)
{
	VValueBag* bag = new VValueBag;
	VString text;
	if (ReadJSONText(inFooter, "name", text))
		bag->SetString("object_name", text);
	AddVariableName(*bag, inFooter);
	AddTip(*bag, inFooter);
	SetLongOrRemove(*bag, "value_kind", MapValueKind(inFooter.GetProperty("dataSourceTypeHint")), 1);
	SetLongOrRemove(*bag, "footercontent", MapFooterCalculation(inFooter.GetProperty("variableCalculation")), 0);
	// AddNewElement answers a bag that belongs to its parent. These pointers are not released
	// here, unlike bags made with new.
	VValueBag* display = bag->AddNewElement("display");
	VValueBag* backColor = display->AddNewElement("back_color");
	AddAndRelease(*backColor, "even_ulmo", ReadDynamicColorBag(inFooter, "fill", VQzColor(kColorCodeAutomaticBackground, kRGBAWhite), &inListBox));
	VValueBag* format = display->AddNewElement("format");
	ReadFormatElement(*format, inFooter, nullptr);
	AddAndRelease(*display, "font", ReadFontBag(inFooter, nullptr));
	return bag;
}

// Describes one column in a new bag that the caller releases. Up to three lists are appended to
// ioLists, in the order choice, required, excluded, and the bag keeps only their references, so it
// has meaning only together with that set.
VValueBag* VJSONForm::ReadColumnBag(const VJSONObject* inColumn, int32_t inDataKind, std::vector<VRefPtr<VTree>>& ioLists, const VJSONObject& inListBox) const
{
	VValueBag* bag = new VValueBag;
	// An entry that is no object gives an empty column.
	if (!inColumn)
		return bag;
	const VJSONObject& column = *inColumn;
	VString text;
	if (ReadJSONText(column, "name", text))
		bag->SetString("object_name", text);

	VValueBag* language = bag->AddNewElement("language");
	EventSet events;
	ReadEvents(column, events);
	VString mask;
	// The events become a comma-separated text of their numbers in rising order: events 4 and 12
	// give "4,12". Without events the text is empty but still written.
	for (int32_t number = 0; number < 64; ++number) {
		if (IsEventInSet(events, number)) {
			if (!mask.IsEmpty())
				mask.AppendUniChar(',');
			mask.AppendLong(number);
		}
	}
	language->SetString("script_flags", mask);
	// A method that is not a string is not looked up, and the column has no "script".
	if (column.GetProperty("method").IsString())
		SetLongOrRemove(*language, "script", ReadMethodReference(column), 0);

	VValueBag* source = bag->AddNewElement("datasource");
	sLONG valueKind = MapValueKind(column.GetProperty("dataSourceTypeHint"));
	// Every kind but 0 reads the source as one expression. Kind 0 reads it as one array name or a
	// list of them.
	if (inDataKind != 0) {
		source->SetLong("kind", 2);
		VValueBag* expression = source->AddNewElement("expression");
		VString expr;
		ReadJSONText(column, "dataSource", expr);
		SetStringOrRemove(*expression, "string", expr);
		SetLongOrRemove(*expression, "value_kind", valueKind, 1);
	} else {
		VValueBag* array = source->AddNewElement("array");
		VJSONValue names = column.GetProperty("dataSource");
		// A list gives one "variable" element for each string and passes over other entries. A
		// single string becomes the array's own name and adds no "variable"; ReadListBoxViewBag
		// relies on this difference when it looks for a hierarchy.
		if (const VJSONArray* list = names.GetArray()) {
			for (const VJSONValue& name : *list) {
				if (name.IsString())
					array->AddNewElement("variable")->SetString("name", name.GetString());
			}
		} else if (names.IsString()) {
			array->SetString("name", names.GetString());
		}
		SetLongOrRemove(*array, "value_kind", valueKind, 1);
	}

	VValueBag* display = bag->AddNewElement("display");
	if (ReadJSONText(column, "visibility", text))
		SetBoolOrRemove(*display, "visible", text != "hidden", true);
	VString controlType, title;
	bool hasTitle = ReadJSONText(column, "controlTitle", title);
	bool hasBooleanFormat = column.HasProperty("booleanFormat");
	// formatKind 1 and booleanCode 2 are the values a bag without the attributes stands for, as
	// the stores below show.
	sLONG formatKind = 1, booleanCode = 2;
	if (ReadJSONText(column, "controlType", controlType) && controlType == "checkbox") {
		formatKind = 2;
		booleanCode = 2;
	} else if (controlType == "input" || controlType == "popup") {
		formatKind = 1;
		booleanCode = 1;
	} else {
		// Without a known control type the other properties decide. A title gives kind 2 and code
		// 2; a "booleanFormat" without a title gives 1 and 1; neither gives 1 and 2, which leaves
		// no attributes.
		formatKind = hasTitle ? 2 : 1;
		booleanCode = hasBooleanFormat && !hasTitle ? 1 : 2;
	}
	SetLongOrRemove(*display, "format_kind", formatKind, 1);
	AddAndRelease(*display, "font", ReadFontBag(column, &inListBox));
	VValueBag* backColor = display->AddNewElement("back_color");
	// This reference is kept past the first AddElement because the same bag may be added again for
	// the odd rows. It is released after both uses.
	VValueBag* even = ReadDynamicColorBag(column, "fill", VQzColor(kColorCodeAutomaticBackground, kRGBAWhite), &inListBox);
	backColor->AddElement("even_ulmo", even);
	// The list box's own "alternateFill" is enough, since the color is then read through the
	// fallback. Without one in either place the odd rows take the even rows' color.
	if (column.HasProperty("alternateFill") || inListBox.HasProperty("alternateFill"))
		AddAndRelease(*backColor, "odd_ulmo", ReadDynamicColorBag(column, "alternateFill", VQzColor(kColorCodeAutomaticBackground, kRGBAWhite), &inListBox));
	else
		backColor->AddElement("odd_ulmo", even);
	even->Release();
	VValueBag* format = display->AddNewElement("format");
	ReadFormatElement(*format, column, nullptr);
	SetLongOrRemove(*format, "boolean", booleanCode, 2);
	SetStringOrRemove(*format, "checkbox_title", title);
	SetBoolOrRemove(*format, "multistyle", BoolOr(column, "styledText", false), false);
	VValueBag* provider = display->AddNewElement("list_data_provider");
	// The three list references use 0 as "no list", so a column without lists gets no attribute.
	SetLongOrRemove(*provider, "choice_list_ref", AddChoiceList(column, "choiceList", ioLists), 0);
	SetLongOrRemove(*provider, "required_list_ref", AddChoiceList(column, "requiredList", ioLists), 0);
	// The property is tested first, so that an absent "saveAs" gives 0 without going through
	// MapSaveMode.
	SetLongOrRemove(*provider, "choice_list_savemode", column.HasProperty("saveAs") ? MapSaveMode(column.GetProperty("saveAs")) : 0, 0);
	SetBoolOrRemove(*provider, "choice_list_autoinsert", BoolOr(column, "automaticInsertion", false), false);

	VValueBag* entry = bag->AddNewElement("enterability");
	SetBoolOrRemove(*entry, "enterable", BoolOr(column, "enterable", true), true);
	VString filter;
	ReadJSONText(column, "entryFilter", filter);
	SetStringOrRemove(*entry, "entry_filter", filter);
	// An absent property counts as "automatic". Since the default is false, that common case
	// writes the attribute and another word removes it.
	SetBoolOrRemove(*entry, "contextualmenu", !ReadJSONText(column, "contextMenu", text) || text == "automatic", false);
	SetLongOrRemove(*entry, "excluded_list_ref", AddChoiceList(column, "excludedList", ioLists), 0);

	VValueBag* sizing = bag->AddNewElement("sizing");
	// The three widths are stored as 16-bit values, with fractions dropped: 120.7 gives 120. A
	// width of 0 leaves no attribute.
	SetLongOrRemove(*sizing, "width", sWORD(TruncatedNumber(column, "width", 0)), 0);
	SetLongOrRemove(*sizing, "min_width", sWORD(TruncatedNumber(column, "minWidth", 0)), 0);
	SetLongOrRemove(*sizing, "max_width", sWORD(TruncatedNumber(column, "maxWidth", 0)), 0);
	SetBoolOrRemove(*sizing, "automatic_row_height", BoolOr(column, "rowHeightAuto", false), false);
	SetBoolOrRemove(*sizing, "resizable", BoolOr(column, "resizable", true), true);

	const VJSONObject* header = column.GetProperty("header").GetObject();
	// The header element exists even when the column describes none, and is then empty; a footer
	// element is added only for a footer object.
	AddAndRelease(*bag, "header", header ? ReadHeaderBag(*header, inListBox) : new VValueBag);
	if (const VJSONObject* footer = column.GetProperty("footer").GetObject())
		AddAndRelease(*bag, "footer", ReadFooterBag(*footer, inListBox));
	AddUnlessEmpty(*bag, "data_style", ReadRowStyleBag(column, inDataKind));
	return bag;
}

// Adds one "column" element for each entry of the array, in its order, and answers their number.
// An entry that is no object still adds its empty column, so the count and the elements agree.
int32_t VJSONForm::ReadColumns(const VJSONObject& inObject, VValueBag& ioViewBag, int32_t inDataKind, std::vector<VRefPtr<VTree>>& ioLists) const
{
	const VJSONArray* columns = inObject.GetProperty("columns").GetArray();
	if (!columns)
		return 0;
	for (const VJSONValue& column : *columns)
		AddAndRelease(ioViewBag, "column", ReadColumnBag(column.GetObject(), inDataKind, ioLists, inObject));
	return int32_t(columns->GetCount());
}

// Builds the view part of the list box in a new bag that the caller releases. The columns are read
// first, because the test for a hierarchy looks at the first column's finished bag.
VValueBag* VJSONForm::ReadListBoxViewBag(const VJSONObject& inObject, int32_t inDataKind, std::vector<VRefPtr<VTree>>& ioLists) const
{
	VValueBag* view = new VValueBag;
	view->SetLong("bag_version", 1);
	view->SetLong("columns", ReadColumns(inObject, *view, inDataKind, ioLists));
	SetLongOrRemove(*view, "fixed_columns", TruncatedNumber(inObject, "staticColumnCount", 0), 0);
	SetLongOrRemove(*view, "locked_columns", TruncatedNumber(inObject, "lockedColumnCount", 0), 0);
	// An absent mode leaves the attribute out, and so does one that maps to 3.
	if (inObject.HasProperty("selectionMode"))
		SetLongOrRemove(*view, "selection", MapSelectionMode(inObject.GetProperty("selectionMode")), 3);
	SetBoolOrRemove(*view, "sortable", BoolOr(inObject, "sortable", true), true);
	SetBoolOrRemove(*view, "moveable_rows", BoolOr(inObject, "movableRows", true), true);
	SetBoolOrRemove(*view, "focusable", BoolOr(inObject, "focusable", true), true);
	VString text;
	SetBoolOrRemove(*view, "gotopage", ReadJSONText(inObject, "action", text) && IsGotoPageAction(text), false);
	if (inDataKind == 0) {
		bool hierarchical = false;
		// Elements count from 1. A first column whose "dataSource" is ["Country", "City"] holds
		// two variables, which makes the list box hierarchical; a single name holds none.
		if (VValueBag* first = view->GetNthElement("column", 1)) {
			if (VValueBag* array = first->GetUniqueElementByPath("datasource/array"))
				hierarchical = array->GetElementsCount("variable") > 1;
		}
		SetBoolOrRemove(*view, "hierarchical", hierarchical, false);
	}
	view->SetLong("column_resizing", 2);
	// The element is added even when the height equals the default and its bag is empty; here and
	// for the headers and footers, its presence shows that a height was given.
	if (ReadJSONText(inObject, "rowHeight", text))
		AddAndRelease(*view, "rows_dynamic_height", ReadDynamicHeightBag(text));
	VValueBag* font = ReadFontBag(inObject, nullptr);
	if (!font->IsEmpty())
		view->AddElement("font", font);
	font->Release();

	VValueBag* display = view->AddNewElement("display");
	// Only a string is mapped; with any other value the bag has no mode for that scrollbar.
	if (inObject.GetProperty("scrollbarHorizontal").IsString())
		display->SetLong("h_scrollbar_mode", MapScrollbarMode(inObject.GetProperty("scrollbarHorizontal"), 2));
	if (inObject.GetProperty("scrollbarVertical").IsString())
		display->SetLong("v_scrollbar_mode", MapScrollbarMode(inObject.GetProperty("scrollbarVertical"), 1));
	SetBoolOrRemove(*display, "show_headers", BoolOr(inObject, "showHeaders", true), true);
	// Both footer attributes are written whatever their value, unlike "show_headers", which is
	// left out when true.
	display->SetBool("has_footers", true);
	display->SetBool("show_footers", BoolOr(inObject, "showFooters", false));
	if (ReadJSONText(inObject, "headerHeight", text))
		AddAndRelease(*display, "headers_dynamic_height", ReadDynamicHeightBag(text));
	if (ReadJSONText(inObject, "footerHeight", text))
		AddAndRelease(*display, "footers_dynamic_height", ReadDynamicHeightBag(text));

	VValueBag* grid = view->AddNewElement("grid");
	for (const char* property : { "horizontalLineStroke", "verticalLineStroke" }) {
		VValueBag* line = ReadDynamicColorBag(inObject, property, VQzColor(kColorCodeAutomaticForeground, kRGBABlack), nullptr);
		if (ReadJSONText(inObject, property, text) && text == "transparent")
			line->SetBool("visible", false);
		// The first letter of the property tells the horizontal line from the vertical one, so a
		// name added to the loop must keep to that.
		grid->AddElement(property[0] == 'h' ? "h_grid_ulmo" : "v_grid_ulmo", line);
		line->Release();
	}
	VValueBag* backColor = view->AddNewElement("back_color");
	// The rows' colors work as in ReadColumnBag, but there is nothing to fall back on at this
	// level.
	VValueBag* even = ReadDynamicColorBag(inObject, "fill", VQzColor(kColorCodeAutomaticBackground, kRGBAWhite), nullptr);
	backColor->AddElement("even_ulmo", even);
	if (inObject.HasProperty("alternateFill"))
		AddAndRelease(*backColor, "odd_ulmo", ReadDynamicColorBag(inObject, "alternateFill", VQzColor(kColorCodeAutomaticBackground, kRGBAWhite), nullptr));
	else
		backColor->AddElement("odd_ulmo", even);
	even->Release();
	SetBoolOrRemove(*view, "transparent", ReadJSONText(inObject, "fill", text) && text == "transparent", false);
	AddUnlessEmpty(*view, "data_style", ReadRowStyleBag(inObject, inDataKind));
	SetBoolOrRemove(*view, "memorize_value", BoolOr(inObject, "memorizeValue", false), false);
	return view;
}

// Assembles the whole description in a new root bag that the caller releases. The data kind, read
// first, decides which sources are taken and which elements exist. The view is built by
// ReadListBoxViewBag and rewritten by the grid view before it is added, while "common" and
// "variable" are filled along the way and added at the end.
VValueBag* VJSONForm::ReadListBoxBag(const VString& inObjectName, const VJSONObject& inObject, uint8_t& outListBoxKind, std::vector<VRefPtr<VTree>>& ioLists) const
{
	VValueBag* root = new VValueBag;
	root->SetString("object_name", inObjectName);
	root->SetLong("version", 1);
	int32_t dataKind = MapListDataKind(inObject.GetProperty("listboxType"));
	SetLongOrRemove(*root, "data_kind", dataKind, 0);
	// Kind 0, the array list box, answers 34; every other data kind answers 35.
	outListBoxKind = dataKind == 0 ? 34 : 35;
	VString text;
	VRefPtr<VValueBag> variable(new VValueBag, false);
	// For kind 3 the same property is read further down, as the expression of the "collection"
	// element.
	if (dataKind != 3 && ReadJSONText(inObject, "dataSource", text))
		variable->SetString("name", text);
	bool hide = false;
	// The property is the reverse of the attribute: only a true "hideSystemHighlight" stores
	// false.
	SetBoolOrRemove(*root, "highlight_mode", !(ReadJSONBool(inObject, "hideSystemHighlight", hide) && hide), true);
	VRefPtr<VValueBag> common(new VValueBag, false);
	SetBoolOrRemove(*common, "hide_empty_rows", BoolOr(inObject, "hideExtraBlankRows", false), false);
	if (ReadJSONText(inObject, "rowHeightSource", text)) {
		// A data source element of kind 0 (an array), as the grid view writes it.
		VValueBag* heights = root->AddNewElement("rows_heights_array");
		heights->SetLong("kind", 0);
		heights->AddNewElement("array")->AddNewElement("variable")->SetString("name", text);
	}
	struct AutomaticHeight {
		const char* fProperty;
		const char* fElement;
		sLONG fLines;
	};
	// The lines apply when an array list box gives no limit of its own. The minimum of 1 equals
	// the default, so its element holds only dh_unit 2; the maximum also holds dh_line 1600.
	for (const AutomaticHeight& height : { AutomaticHeight { "rowHeightAutoMin", "automaticMin", 1 }, AutomaticHeight { "rowHeightAutoMax", "automaticMax", 1600 } }) {
		if (ReadJSONText(inObject, height.fProperty, text)) {
			// A selection list box's limit at its default is left out.
			if (dataKind == 0)
				AddAndRelease(*root, height.fElement, ReadDynamicHeightBag(text));
			else
				AddUnlessEmpty(*root, height.fElement, ReadDynamicHeightBag(text));
		} else if (dataKind == 0) {
			VValueBag* bag = root->AddNewElement(height.fElement);
			bag->SetLong("dh_unit", 2);
			SetLongOrRemove(*bag, "dh_line", height.fLines, 1);
		}
	}
	// Each expression of a collection in an element of its own ("collection" the collection's).
	std::vector<std::pair<const char*, VRefPtr<VValueBag>>> collection;
	if (dataKind == 3) {
		static constexpr const char* kExpressions[][3] = { { "collection", "collection_expr", "dataSource" }, { "selected_expr", "selected_expr", "currentItemSource" },
			{ "selected_pos_expr", "selected_pos_expr", "currentItemPositionSource" }, { "multisel_expr", "multisel_expr", "selectedItemsSource" } };
		for (const auto& expression : kExpressions) {
			VString value;
			ReadJSONText(inObject, expression[2], value);
			// The element is kept even when its expression is empty, so a collection list box ends
			// up with all four elements.
			VRefPtr<VValueBag> element(new VValueBag, false);
			SetStringOrRemove(*element, expression[1], value);
			collection.emplace_back(expression[0], element);
		}
	}
	SetBoolOrRemove(*common, "single_click_edit", BoolOr(inObject, "singleClickEdit", false), false);
	VRefPtr<VValueBag> database;
	if (dataKind == 1 || dataKind == 2) {
		database.Adopt(new VValueBag);
		// Cleared because ReadJSONText leaves the variable alone when the property is missing; a
		// row height read above would otherwise end up as the set's name.
		text.Clear();
		ReadJSONText(inObject, "highlightSet", text);
		database->SetString("set_name", text);
		if (ReadJSONText(inObject, "doubleClickInRowAction", text))
			database->SetString("doubleclic_action_name", text);
		// Cleared for the same reason, so that a missing "detailForm" gives an empty name and not
		// the previous text.
		text.Clear();
		ReadJSONText(inObject, "detailForm", text);
		database->SetString("inputform_name", text);
		if (dataKind == 2 && ReadJSONText(inObject, "selectionName", text))
			SetStringOrRemove(*database, "selection_name", text);
		// A JSON number is taken as the table's number itself; anything else is left to
		// FindTableNumber.
		VJSONValue table = inObject.GetProperty("table");
		database->SetLong("table", table.IsNumber() ? TruncatedNumber(inObject, "table", 0) : sLONG(FindTableNumber(inObject, "table")));
	}
	// The properties in the grid view's element, then that element as the grid view writes it.
	VRefPtr<VValueBag> read(ReadListBoxViewBag(inObject, dataKind, ioLists), false);
	// The rewritten bag is a separate one: AddAndRelease drops its reference further down, and the
	// bag it was made from goes with its smart pointer.
	VValueBag* view = VGridView::RewriteBag(*read);
	// Set only for data kinds 1 and 2, so the others have no "database" element.
	if (database)
		root->AddElement("database", database.Get());
	for (const auto& [name, element] : collection)
		root->AddElement(name, element.Get());
	if (dataKind == 0)
		root->AddNewElement("arrays");
	AddAndRelease(*root, "view", view);
	root->AddElement("common", common.Get());
	// Without a "dataSource", and for kind 3, no "variable" element is written; "common" is added
	// even when empty.
	if (!variable->IsEmpty())
		root->AddElement("variable", variable.Get());
	return root;
}
