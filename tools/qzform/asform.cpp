// qzform dump --as-form: the records written back as a form description through the
// property writers.

#include "QzForm.h"

#include "forms/context/FormObjectMoves.h"

#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/JSONPropertyWriters.h"
#include "forms/descriptions/VGridDynamicColor.h"
#include "forms/descriptions/VGridFont.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"

#include <iterator>
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "resources/VQzPictureProxy.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "runtime/memory/IEntryControlList.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"

using namespace ulmo;

namespace qzform {

namespace {

// Turns a form's records back into form description JSON. HeaderToForm walks the pages and each
// page's chain of records; RecordToFormObject maps one record to an object by its kind, and by its
// object type when it is a variable. The object is filled by the shared property writers and, for
// list boxes, by the description bag and a temporary grid view built from it. A record whose kind
// or type has no name here yields null and is left out of its page. The two name tables and the
// switch in RecordToFormObject go together: types sharing a name are told apart by extra
// properties.
const char* VariableTypeName(int32_t inObjectType)
{
	switch (inObjectType) {
	case 0: case 1: return "input";
	case 2: case 7: case 18: case 28: return "button";
	case 3: case 20: return "radio";
	case 4: case 19: return "checkbox";
	case 11: return "plugin";
	case 16: return "tab";
	case 17: return "picturePopup";
	case 22: return "buttonGrid";
	case 23: return "list";
	case 24: case 26: return "dropdown";
	case 25: return "combo";
	case 27: return "pictureButton";
	case 29: return "splitter";
	default: return nullptr;
	}
}

// Used for the kinds other than variables. A kind missing here makes RecordToFormObject return
// null, so the whole object is dropped from the page, not just its type.
const char* KindTypeName(uint8_t inKind)
{
	switch (inKind) {
	case 2: case 3: return "rectangle";
	case 4: return "oval";
	case 5: return "text";
	case 6: return "line";
	case 10: return "picture";
	case 11: return "subform";
	case 20: return "groupBox";
	case 22: return "listbox";
	case 23: return "webArea";
	case 25: return "quillon";
	case 26: return "tabu";
	default: return nullptr;
	}
}

// The record kinds' value kinds in the writers' numbering (10 picture becomes 3, 5 undefined 12).
int32_t WriterValueKind(uint8_t inKind) { return inKind == kValueKindPicture ? 3 : inKind == kValueKindUndefined ? 12 : inKind; }

void SetNumberProperty(VJSONObject& ioJSON, const char* inName, double inValue) { ioJSON.SetProperty(inName, VJSONValue(Real(inValue))); }

// A font bag of a list box as the writers' cell font.
VGridFont GridFontOfBag(const VValueBag& inBag)
{
	VGridFont font;
	font.LoadFromBag(inBag);
	return font;
}

// A null bag gives a default-constructed colour, so callers can pass the result of a lookup
// unchecked. They then test GetCode() against 0, the code of a plain colour.
VGridDynamicColor GridColorOfBag(const VValueBag* inBag)
{
	VGridDynamicColor color;
	if (inBag)
		color.LoadFromBag(*inBag);
	return color;
}

// The list box's own colours and font, from its description bag: plain colours and
// transparency (symbolic ones are the defaults the reader gives again).
void WriteListBoxStyles(const VValueBag& inBag, VJSONObject& ioJSON)
{
	const VValueBag* view = inBag.GetUniqueElement("view");
	if (!view)
		return;
	const VValueBag* backColor = view->GetUniqueElement("back_color");
	const VGridDynamicColor even = GridColorOfBag(backColor ? backColor->GetUniqueElement("even_ulmo") : nullptr);
	const VGridDynamicColor odd = GridColorOfBag(backColor ? backColor->GetUniqueElement("odd_ulmo") : nullptr);
	// Transparency is written even when the even colour is symbolic, since no other property here
	// carries it.
	if (view->GetBoolOrDefault("transparent", false) || even.GetCode() == 0)
		WriteGridColor(ioJSON, "fill", even, view->GetBoolOrDefault("transparent", false));
	// The odd colour is written only where it differs from the even one: two equal plain colours
	// give "fill" alone, while a symbolic even with a plain odd gives "alternateFill" alone.
	if (odd.GetCode() == 0 && !(odd == even))
		WriteGridColor(ioJSON, "alternateFill", odd, false);
	if (const VValueBag* font = view->GetUniqueElement("font")) {
		WriteGridFont(ioJSON, GridFontOfBag(*font));
		const VGridDynamicColor stroke = GridColorOfBag(font->GetUniqueElement("dynColor"));
		if (stroke.GetCode() == 0)
			WriteGridColor(ioJSON, "stroke", stroke, false);
	}
}

// The list box's columns, each with its header and footer, from the grid view its description's
// "view" element builds.
void WriteListBoxColumns(const ObjectDescriptionParts& inParts, VJSONObject& ioJSON)
{
	// fBag is dereferenced unchecked; the caller tests it first.
	const VValueBag* settings = inParts.fBag->GetUniqueElement("view");
	// Without columns the "columns" property is absent, not an empty array.
	if (!settings || settings->GetElementsCount("column") == 0)
		return;
	// The view lives only for this call. It must be loaded before its lists are resolved, and both
	// come before the columns are written.
	VGridView view(nullptr, nullptr, 0);
	view.LoadFromBag(*settings);
	view.ResolveDescriptionLists(inParts.GetLists());
	VRefPtr<VJSONArray> columns(new VJSONArray, false);
	// Columns, headers and footers share one index, counted from 1 up to and including the count.
	for (int32_t i = 1; i <= view.GetColumnCount(); ++i) {
		VRefPtr<VJSONObject> column(view.GetGridColumn(i)->WriteJSON(), false);
		VRefPtr<VJSONObject> header(view.GetGridHeader(i)->WriteJSON(), false);
		VRefPtr<VJSONObject> footer(view.GetGridFooter(i)->WriteJSON(), false);
		column->SetProperty("header", VJSONValue(header.Get()));
		column->SetProperty("footer", VJSONValue(footer.Get()));
		columns->Push(VJSONValue(column.Get()));
	}
	ioJSON.SetProperty("columns", VJSONValue(columns.Get()));
}

// One record as a form object; null for a record without a type.
VRefPtr<VJSONObject> RecordToFormObject(VQzDatabase* inDatabase, MemHandle inRecord)
{
	const ObjectDescriptionRecord* record = GetObjectRecord(inRecord);
	if (!record)
		return nullptr;
	const ObjectDescriptionParts& parts = *record->fParts;
	const uint8_t kind = record->fHeader.fKind;
	const bool variable = kind == kRecordKindVariable;
	const int32_t type = record->fObjectType;
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	const char* typeName = variable ? VariableTypeName(type) : KindTypeName(kind);
	// Types 12 and 13 have no entry in VariableTypeName, so they must be caught before the null
	// name test below, which would drop them. This branch sets no "type" itself and leaves the
	// format to the indicator writer.
	if (variable && (type == 12 || type == 13))
		WriteIndicatorFormat(type, parts.fFormat ? parts.fFormat->fText : VString(), *json);
	else if (!typeName)
		return nullptr;
	else
		json->SetPropertyAsString("type", VString(typeName));
	SetNumberProperty(*json, "left", record->fRect.fLeft);
	SetNumberProperty(*json, "top", record->fRect.fTop);
	// The record keeps edges, the form a size: left 10 and right 110 give width 100.
	SetNumberProperty(*json, "width", record->fRect.fRight - record->fRect.fLeft);
	SetNumberProperty(*json, "height", record->fRect.fBottom - record->fRect.fTop);
	if (record->fHeader.fFlags & kRecordFlagHidden)
		json->SetPropertyAsString("visibility", VString("hidden"));
	// Variables and subforms go through the data source writer even with an empty name, with the
	// value kind renumbered for it. Other kinds get their name as it stands, and only when there
	// is one.
	if (variable || kind == kRecordKindSubform)
		WriteDataSource(inDatabase, parts.fVariableName, WriterValueKind(record->fValueKind), *json);
	else if (!parts.fVariableName.IsEmpty())
		json->SetPropertyAsString("dataSource", parts.fVariableName);
	WriteEvents(record->fEvents, *json);
	WriteBorderStyle(record->fBorder, *json);
	if (parts.fDrawingSpec && (variable || kind != kRecordKindStaticPicture)) {
		WriteFillColor(*parts.fDrawingSpec, *json, nullptr);
		WriteStrokeColor(*parts.fDrawingSpec, *json, nullptr);
		WriteDashArray(*parts.fDrawingSpec, *json);
	}
	if (parts.fFontSpec)
		WriteFontSpec(*parts.fFontSpec, false, *json);
	if (!parts.fText.IsEmpty() && (kind == kRecordKindStaticText || kind == kRecordKindGroupBox))
		json->SetPropertyAsString("text", parts.fText);
	// A format held as a record counts as empty here, so the button cases write no text from it.
	// The input case reads parts.fFormat itself and still sees it.
	const VString format = parts.fFormat && !parts.fFormat->fIsRecord ? parts.fFormat->fText : VString();
	// Other kinds switch on -1, so whatever their fObjectType holds cannot match a variable's
	// case.
	switch (variable ? type : -1) {
	case 7:
		// Type 7 is a button with "display" false; it falls through to share the title handling of
		// the other buttons.
		json->SetPropertyAsBool("display", false);
		[[fallthrough]];
	case 2: case 28: case 3: case 4:
		if (type == 28)
			json->SetPropertyAsBool("defaultButton", true);
		if (!format.IsEmpty())
			json->SetPropertyAsString("text", format);
		break;
	case 18: case 19: case 20:
		WriteButtonFormat(format, *json);
		break;
	case 17: case 27:
		WritePictureButtonFormat(type, format, *json);
		break;
	case 22:
		WritePictureButtonFormat(type, format, *json);
		break;
	case 0: case 1: {
		// Types 0 and 1 are both named "input"; this property alone keeps them apart.
		if (type == 1)
			json->SetPropertyAsBool("enterable", false);
		EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		VJSONValue limit;
		if (WriteLimitValue(fields.fMinimum, limit))
			json->SetProperty("min", limit);
		if (WriteLimitValue(fields.fMaximum, limit))
			json->SetProperty("max", limit);
		VString property, text;
		// The property that receives the format depends on the value kind, so both its name and
		// its text come back from the call.
		if (parts.fFormat && GetFormatProperty(WriterValueKind(record->fValueKind), *parts.fFormat, property, text) && !text.IsEmpty())
			json->SetPropertyAsString(property, text);
		break;
	}
	default:
		break;
	}
	if (!parts.GetAction().IsEmpty())
		json->SetPropertyAsString("action", parts.GetAction());
	if (variable)
		WriteShortcut(parts.GetShortcutKey(), record->fShortcutCode, record->fShortcutModifiers, *json);
	if (kind == kRecordKindRoundRect && parts.fDrawingSpec)
		SetNumberProperty(*json, "borderRadius", parts.fDrawingSpec->GetCornerRadius());
	// The rectangle alone cannot tell which diagonal the line follows, so the starting corner is
	// written too.
	if (kind == kRecordKindLine)
		json->SetPropertyAsString("startPoint", VString(IsLineBottomToTop(record->fLineDirection) ? "bottomLeft" : "topLeft"));
	if (kind == kRecordKindStaticPicture) {
		WriteStaticPictureFormat(record->fPictureFormat, *json);
		if (parts.GetPicture())
			json->SetPropertyAsString("picture", parts.GetPicture()->GetPictureProxyName());
	}
	// The entry control's list, under the property its reader took it from.
	if (const char* listProperty = !variable ? nullptr : type == 23 ? "list" : type == 16 ? "labels" : (type <= 1 || (type >= 24 && type <= 26)) ? "choiceList" : nullptr) {
		// Skipped when the record has no entry control or its list is not a VTree. A type 25
		// combo, for instance, gets its list as "choiceList", a type 16 tab as "labels".
		if (auto* list = record->fEntryControl ? dynamic_cast<VTree*>(GetEntryControlList(record->fEntryControl, kEntryControlChoiceListOffset)) : nullptr) {
			VJSONValue value;
			list->WriteToJSON(value);
			if (!value.IsUndefined())
				json->SetProperty(listProperty, value);
		}
	}
	if (kind == kRecordKindListBox && parts.fBag) {
		// The rows' source when they are not arrays: the columns' sources read by it.
		static constexpr const char* kListBoxTypes[] = { nullptr, "currentSelection", "namedSelection", "collection" };
		const sLONG dataKind = parts.fBag->GetLongOrDefault("data_kind", 0);
		// Index 0 of the table is a null pointer and must not reach VString. A data_kind of 2
		// gives "namedSelection"; 0, negative numbers and 4 or more write no "listboxType".
		if (dataKind > 0 && dataKind < sLONG(std::size(kListBoxTypes)))
			json->SetPropertyAsString(VString("listboxType"), VString(kListBoxTypes[dataKind]));
		WriteListBoxStyles(*parts.fBag, *json);
		WriteListBoxColumns(parts, *json);
	}
	if (kind == kRecordKindSubform) {
		if (!parts.GetListForm().IsEmpty())
			json->SetPropertyAsString("listForm", parts.GetListForm());
		if (!parts.GetDetailForm().IsEmpty())
			json->SetPropertyAsString("detailForm", parts.GetDetailForm());
	}
	return json;
}

} // namespace

nlohmann::ordered_json HeaderToForm(VQzDatabase* inDatabase, MemHandle inHeader)
{
	VRefPtr<VJSONObject> form(new VJSONObject, false);
	VRefPtr<VJSONArray> pages(new VJSONArray, false);
	// The bound is inclusive because page 0 comes on top of the counted pages: a count of 2 gives
	// three entries. A page without objects still gets its entry, which keeps array positions
	// equal to page numbers.
	for (int32_t page = 0; page <= GetFormHeader(inHeader)->fPageCount; ++page) {
		VRefPtr<VJSONObject> objects(new VJSONObject, false);
		for (MemHandle record = GetFormPage(inHeader, page)->fFirst; record; record = GetRecordHeader(record)->fNext) {
			// Objects are keyed by record name, so names need to be unique within a page for each
			// object to keep its own entry.
			if (VRefPtr<VJSONObject> object = RecordToFormObject(inDatabase, record))
				objects->SetProperty(*GetRecordHeader(record)->fName, VJSONValue(object.Get()));
		}
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetProperty("objects", VJSONValue(objects.Get()));
		pages->Push(VJSONValue(entry.Get()));
	}
	form->SetProperty("pages", VJSONValue(pages.Get()));
	VString text;
	// The tree passes to the other JSON library as text. A failed Stringify gives a JSON null,
	// whereas text that does not parse would throw from parse.
	if (VJSONValue(form.Get()).Stringify(text) != VE_OK)
		return nullptr;
	return nlohmann::ordered_json::parse(text.ToUTF8());
}

} // namespace qzform
