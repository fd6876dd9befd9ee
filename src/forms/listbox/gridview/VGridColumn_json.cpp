// The JSON form description of a list box's columns, headers and footers: one object for
// each, in the form format's own properties and values; and the grid view's "view" element
// rewritten by its own writer.

#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONPropertyWriters.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/gridview/VGridView.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "resources/PictureFormats.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/painters/VQzColor.h"

using namespace ulmo;

namespace {

// Events above 59 have no name in a column's description.
constexpr int32_t kLastColumnEvent = 59;

void SetText(VJSONObject& ioJSON, const char* inName, const VString& inText) { ioJSON.SetPropertyAsString(VString(inName), inText); }
void SetText(VJSONObject& ioJSON, const char* inName, const char* inText) { ioJSON.SetPropertyAsString(VString(inName), VString(inText)); }
void SetBool(VJSONObject& ioJSON, const char* inName, bool inValue) { ioJSON.SetPropertyAsBool(VString(inName), inValue); }
void SetNumber(VJSONObject& ioJSON, const char* inName, double inValue) { ioJSON.SetProperty(VString(inName), VJSONValue(Real(inValue))); }

// The four numeric types share one hint. A type without a case gives "undefined", the same text a
// column without a source gets.
const char* TypeHintOfValueType(GridValueType inType)
{
	switch (inType) {
	case kGridText: return "text";
	case kGridInteger: case kGridLongInteger: case kGridLong8: case kGridReal: return "number";
	case kGridDate: return "date";
	case kGridTime: return "time";
	case kGridPicture: return "picture";
	case kGridBoolean: return "boolean";
	case kGridObject: return "object";
	default: return "undefined";
	}
}

// Kinds 0 to 8 index the table, so 3 gives "number". Another kind gives null, on which the footer
// leaves the hint out instead of writing an empty one.
const char* TypeHintOfFooterKind(int32_t inKind)
{
	static constexpr const char* kNames[] = { "none", "string", "text", "number", "date", "time", "picture", "boolean", "object" };
	return inKind >= 0 && inKind <= 8 ? kNames[inKind] : nullptr;
}

// Kind 0 gives an empty text, which is still written, while a kind outside 0 to 8 gives null and
// the property is left out. Kind 2, for example, gives "average".
const char* CalculationName(int32_t inContent)
{
	static constexpr const char* kNames[] = { "", "sum", "average", "maximum", "minimum", "sumSquares", "standardDeviation", "variance", "count" };
	return inContent >= 0 && inContent <= 8 ? kNames[inContent] : nullptr;
}

// The format properties a column and a footer share.
void WriteFormat(VJSONObject& ioJSON, const VGridFormat& inFormat)
{
	SetText(ioJSON, "textFormat", inFormat.GetAlphaFormat());
	SetText(ioJSON, "numberFormat", inFormat.GetNumericFormat());
	SetText(ioJSON, "dateFormat", DateFormatName(inFormat.GetDateFormat(), inFormat.GetBlankIfNull()));
	SetText(ioJSON, "timeFormat", TimeFormatName(inFormat.GetTimeFormat(), inFormat.GetBlankIfNull()));
	// The format keeps the picture's scale mode.
	SetText(ioJSON, "pictureFormat", PictureFormatName(PictureFormatFromScaleMode(inFormat.GetPictureFormat())));
}

void WriteWrapping(VJSONObject& ioJSON, const VGridFormat& inFormat)
{
	SetText(ioJSON, "wordwrap", inFormat.GetWordwrap() ? "normal" : "none");
	SetText(ioJSON, "truncateMode", inFormat.GetTruncateWithEllipsis() ? "withEllipsis" : "none");
}

// The font writer's properties, then "fontSize" when it wrote none, then "stroke".
void WriteFontAndStroke(VJSONObject& ioJSON, const VGridFont& inFont, bool inStrokeAsColor)
{
	WriteGridFont(ioJSON, inFont);
	if (ioJSON.GetProperty(VString("fontSize")).IsUndefined())
		SetNumber(ioJSON, "fontSize", inFont.GetSize());
	// Columns pass the font's colour on as it is. Headers and footers pass false, and their colour
	// is rebuilt from its colour value alone with 0 as the first argument.
	if (inStrokeAsColor)
		WriteGridColor(ioJSON, "stroke", inFont.GetColor(), false);
	else
		WriteGridColor(ioJSON, "stroke", VQzColor(0, inFont.GetColor().GetColor()), false);
}

// A list the column holds as its own tree, else the database's list of the reference.
void WriteList(VQzDatabase* inDatabase, const VTree* inTree, int32_t inReference, VJSONObject& ioJSON, const char* inProperty)
{
	// The tree wins over the reference when both are there; the reference is looked up in the
	// database only without a tree.
	if (!inTree) {
		WriteChoiceList(inDatabase, inReference, ioJSON, inProperty);
		return;
	}
	VJSONValue value;
	inTree->WriteToJSON(value);
	// A tree that writes nothing leaves the property out of the object.
	if (!value.IsUndefined())
		ioJSON.SetProperty(VString(inProperty), value);
}

// A null source gives an empty text, so callers can pass a source that may not be set without
// testing it first.
VString SourceText(const VGridData* inData)
{
	VString text;
	if (inData)
		inData->GetDataName(text);
	return text;
}

} // namespace

// Builds the column's object from its own fields, its data source, its displayer's format and its
// list provider. The object is made with new and handed to the caller. Some properties are written
// even when empty, others are left out when they do not apply, so a reader has to tell a missing
// property from an empty one.
VJSONObject* VGridColumn::WriteJSON() const
{
	VJSONObject* json = new VJSONObject;
	// The false makes the pointer take over the reference that new gives, instead of adding a
	// second one that nobody would release.
	VRefPtr<VJSONArray> events(new VJSONArray, false);
	for (int32_t n = 1; n <= kLastColumnEvent; ++n) {
		VString name;
		// The & binds tighter than the &&, so the bit is tested first and a name is asked for only
		// when it is set. A mask of 6 has bits 1 and 2 set and gives the names of events 1 and 2;
		// bit 0 is not read. An event without a name is skipped.
		if ((fEventMask >> n) & 1 && GetEventName(n, name))
			events->Push(VJSONValue(name));
	}
	json->SetProperty(VString("events"), VJSONValue(events.Get()));
	// The cast gives null both for a missing source and for one that is not an array, so the tests
	// of array below cover the two cases.
	auto* array = dynamic_cast<const VGridDataArray*>(fData);
	// An array of several levels writes its source as a list of names, one for each level in
	// order; other sources write a single text.
	if (array && array->GetLevelCount() > 1) {
		VRefPtr<VJSONArray> names(new VJSONArray, false);
		for (int32_t level = 0; level < array->GetLevelCount(); ++level) {
			VString name;
			array->GetLevelNameWithoutPrefix(name, level);
			names->Push(VJSONValue(name));
		}
		json->SetProperty(VString("dataSource"), VJSONValue(names.Get()));
	} else {
		SetText(*json, "dataSource", SourceText(fData));
	}
	// An array source without a name is the list box's own dynamic array: no source of the
	// column's.
	const bool hasSource = fData && (!SourceText(fData).IsEmpty() || (array && array->GetLevelCount() > 1));
	// hasSource is true only with a non-null fData, which is what allows the call on it here.
	SetText(*json, "dataSourceTypeHint", hasSource ? TypeHintOfValueType(fData->GetValueType()) : "undefined");
	SetText(*json, "name", fName);
	VQzDatabase* database = fView ? fView->GetDatabase() : nullptr;
	// The provider may be missing, and then neither "choiceList" nor "requiredList" is written.
	// The excluded list belongs to the column itself and does not depend on it.
	const VGridListDataProvider* lists = fDisplayer.FindListProvider();
	if (lists)
		WriteList(database, lists->GetChoiceListTree(), lists->GetChoiceListReference(), *json, "choiceList");
	const int32_t saveMode = fDisplayer.GetSaveMode();
	// A save mode other than these two leaves "saveAs" out.
	if (saveMode == VGridListDataProvider::kSaveValue || saveMode == VGridListDataProvider::kSaveReference)
		SetText(*json, "saveAs", saveMode == VGridListDataProvider::kSaveValue ? "value" : "reference");
	SetBool(*json, "automaticInsertion", fDisplayer.GetAutoInsert());
	double minimum = 0, maximum = 0;
	GetLimits(minimum, maximum);
	SetNumber(*json, "width", GetWidth());
	SetNumber(*json, "minWidth", minimum);
	SetNumber(*json, "maxWidth", maximum);
	SetBool(*json, "rowHeightAuto", fColumnModel.GetAutomaticRowHeight());
	SetBool(*json, "resizable", fResizable);
	SetBool(*json, "enterable", fEnterable);
	SetText(*json, "entryFilter", fDisplayer.GetEntryFilter());
	const VGridFormat& format = fDisplayer.GetDrawingFormat();
	// The automatic menu needs both a multistyle format and the column's own setting; otherwise
	// the property is written as an empty text.
	SetText(*json, "contextMenu", format.GetMultistyle() && fContextualMenu ? "automatic" : "");
	if (lists)
		WriteList(database, lists->GetRequiredListTree(), lists->GetRequiredListReference(), *json, "requiredList");
	// Unlike the two lists above, this one is left out when the column has neither a tree nor a
	// reference for it.
	if (fExcludedListTree || fExcludedListRef != 0)
		WriteList(database, fExcludedListTree.Get(), fExcludedListRef, *json, "excludedList");
	WriteFormat(*json, format);
	SetText(*json, "controlTitle", format.GetCheckboxTitle());
	if (format.GetBooleanKind() == VGridFormat::kBooleanTexts) {
		VString text;
		// The true text comes first: "Yes" and "No" give "Yes;No", and a lone false text gives
		// ";No". With both empty the separator is dropped too, so the property is an empty text
		// and not ";".
		if (!format.GetTrueText().IsEmpty() || !format.GetFalseText().IsEmpty()) {
			text = format.GetTrueText();
			text += VString(";");
			text += format.GetFalseText();
		}
		SetText(*json, "booleanFormat", text);
	}
	// Kind 1 chooses between a check box and an input by the format, kind 2 is a check box
	// whatever the format says, and other kinds write no control type.
	if (fFormatKind == 1)
		SetText(*json, "controlType", format.GetBooleanKind() == VGridFormat::kBooleanCheckbox ? "checkbox" : "input");
	else if (fFormatKind == 2)
		SetText(*json, "controlType", "checkbox");
	SetText(*json, "visibility", fVisibleSetting ? "visible" : "hidden");
	WriteWrapping(*json, format);
	const VGridColor color = fDisplayer.GetBackColor() ? *fDisplayer.GetBackColor() : VGridView::GetDefaultBackColor();
	// Transparency belongs to the view and replaces only the main fill; the alternate fill is
	// written from the colour in both cases.
	if (fView && fView->IsTransparent())
		SetText(*json, "fill", "transparent");
	else
		WriteGridColor(*json, "fill", color.GetEvenColor(), false);
	WriteGridColor(*json, "alternateFill", color.GetOddColor(), false);
	SetBool(*json, "styledText", format.GetMultistyle());
	VGridFont font;
	GetFont(font);
	WriteFontAndStroke(*json, font, true);
	// The numbers are positions in fStyleSources and do not follow the order of the properties:
	// style is 0, stroke 1 and fill 2. A position without a source writes an empty text.
	static constexpr std::pair<const char*, size_t> kSources[] = { { "rowFillSource", 2 }, { "rowStyleSource", 0 }, { "rowStrokeSource", 1 } };
	for (const auto& [property, index] : kSources)
		SetText(*json, property, SourceText(fStyleSources.Get(index)));
	return json;
}

// Shares the format, wrapping and font writers with the column, but takes its source name from the
// footer's variable. The new object goes to the caller.
VJSONObject* VGridFooter::WriteJSON() const
{
	VJSONObject* json = new VJSONObject;
	SetText(*json, "name", fName);
	VString variable;
	fVariable->GetStoredName(variable);
	SetText(*json, "dataSource", variable);
	// Only a tip numbered -1 has its text written; a footer with another tip, or with none, gets
	// an empty text.
	SetText(*json, "tooltip", fTip && fTip->GetNumber() == -1 ? fTip->GetTipText() : VString());
	if (const char* hint = TypeHintOfFooterKind(fValueKind))
		SetText(*json, "dataSourceTypeHint", hint);
	if (const char* calculation = CalculationName(fContentKind))
		SetText(*json, "variableCalculation", calculation);
	const VGridColor color = fDisplayer.GetBackColor() ? *fDisplayer.GetBackColor() : VGridView::GetDefaultBackColor();
	WriteGridColor(*json, "fill", color.GetEvenColor(), false);
	const VGridFormat& format = fDisplayer.GetDrawingFormat();
	WriteFormat(*json, format);
	WriteWrapping(*json, format);
	VGridFont font;
	GetFont(font);
	if (!font.GetName().IsEmpty())
		SetText(*json, "fontFamily", font.GetName());
	WriteFontAndStroke(*json, font, false);
	return json;
}

VJSONObject* VGridHeader::WriteJSON() const
{
	VJSONObject* json = new VJSONObject;
	// The file's own writers, not the header's SetText.
	::SetText(*json, "text", fTitle);
	::SetText(*json, "name", fName);
	VString variable;
	fVariable->GetStoredName(variable);
	::SetText(*json, "dataSource", variable);
	::SetText(*json, "icon", fIconSource != 0 ? fIconName : VString());
	static constexpr const char* kPlacements[] = { "", "left", "right" };
	// Locations 0, 1 and 2 write an empty text, "left" and "right"; a larger one leaves the
	// property out and keeps the index inside the table.
	if (fIconLocation <= 2)
		::SetText(*json, "iconPlacement", kPlacements[fIconLocation]);
	::SetText(*json, "tooltip", fTip && fTip->GetNumber() == -1 ? fTip->GetTipText() : VString());
	VGridFont font;
	GetFont(font);
	WriteFontAndStroke(*json, font, false);
	return json;
}

namespace {

// The references to lists of the description's own set (a JSON form's record keeps the lists),
// which a view reads but never writes: each column's, by the element that holds it.
struct ListReference {
	// Path of the element below the column's element, its steps parted by slashes.
	const char* fElement;
	const char* fAttribute;
};
constexpr ListReference kListReferences[] = { { "display/list_data_provider", "choice_list_ref" }, { "display/list_data_provider", "required_list_ref" },
	{ "enterability", "excluded_list_ref" } };

} // namespace

// Turns the list numbers read from a description into lists, once the columns are loaded. Two
// owners are asked for each column: the column itself, and its displayer's provider for the choice
// and required lists. Columns count from 1.
void VGridView::ResolveDescriptionLists(const std::vector<VRefPtr<VTree>>& inLists)
{
	for (int32_t i = 1; i <= GetColumnCount(); ++i) {
		VGridColumn* column = GetGridColumn(i);
		column->ResolveDescriptionLists(inLists);
		if (VGridListDataProvider* lists = column->GetCellDisplayer().GetListProvider())
			lists->ResolveDescriptionLists(inLists);
	}
}

// Loads the element into a temporary view, saves that view into a new bag and then puts back the
// list references, which saving drops. The source bag is left as it was, and the new one goes to
// the caller.
VValueBag* VGridView::RewriteBag(const VValueBag& inBag)
{
	VGridView view(nullptr, nullptr, 0);
	view.LoadFromBag(inBag);
	VValueBag* bag = new VValueBag;
	view.SaveToBag(*bag);
	// The columns are written in the order they were read.
	for (VIndex i = 1; i <= inBag.GetElementsCount("column") && i <= bag->GetElementsCount("column"); ++i) {
		// Columns are paired by position, and the loop ends with the shorter of the two bags, so
		// both lookups have an element to find.
		const VValueBag& from = *inBag.GetNthElement("column", i);
		VValueBag& to = *bag->GetNthElement("column", i);
		for (const ListReference& reference : kListReferences) {
			VValueBag::StKeyPath path;
			VValueBag::GetKeysFromUTF8PathNoCopy(reference.fElement, path);
			const VValueBag* element = from.GetUniqueElementByPath(path);
			// A missing element or attribute counts as 0 and is skipped, so the new bag gets no
			// empty elements. A "choice_list_ref" of 3 creates "display/list_data_provider" in the
			// new column if needed and sets 3 there.
			if (const sLONG value = element ? element->GetLongOrDefault(reference.fAttribute, 0) : 0; value != 0)
				to.GetElementByPathAndCreateIfDontExists(path)->SetLong(reference.fAttribute, value);
		}
	}
	return bag;
}
