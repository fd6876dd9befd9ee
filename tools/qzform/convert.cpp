/*
 * Runs one of the form readers' conversions on a JSON value given as text and prints the result as
 * one line of JSON. A map built once ties each conversion's name to its help text, to the shape of
 * its input and to a function; the listing and the conversion both work from it. The value is
 * parsed, made into an object the readers can take, and passed to the function, which reads into
 * fresh locals, so nothing carries over between conversions. Two of the conversions also write a
 * chunk stream in memory and read it back. JSON null stands for no conversion and becomes exit
 * status 1.
 */
#include "QzForm.h"

#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocClassStyle.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/painters/VQzColor.h"

#include <cstdio>
#include <functional>
#include <map>

using namespace ulmo;
using Json = nlohmann::ordered_json;

namespace qzform {

namespace {

// Always eight digits, padded with zeros: 0xFF gives #000000ff. With the # and the closing zero
// that takes 10 of the 16 bytes.
std::string Hex(uLONG inRGBA)
{
	char text[16];
	std::snprintf(text, sizeof(text), "#%08x", unsigned(inRGBA));
	return text;
}

Json ColorToJSON(const VQzColor& inColor) { return { { "code", inColor.GetCode() }, { "rgba", Hex(inColor.GetRGBA()) } }; }

// Calls itself for sublists, so the JSON nests as deeply as the list does.
Json TreeToJSON(const VTree& inTree)
{
	Json items = Json::array();
	// Items are numbered from 1 up to and including the count.
	for (int32_t i = 1; i <= inTree.GetCount(); ++i) {
		const VTreeItem* item = inTree.PeekItem(i);
		Json entry = { { "text", item->GetTextRef().ToUTF8() }, { "ref", item->GetReference() }, { "editable", item->IsEditable() } };
		// Only an item with a sublist gets the "subTree" key; for the others it is absent, not
		// null.
		if (item->PeekSublist())
			entry["subTree"] = TreeToJSON(*item->PeekSublist());
		items.push_back(entry);
	}
	// An undefined line height prints as 0, while an undefined editable state prints as null so
	// that it can be told from false.
	return { { "lineHeight", inTree.IsLineHeightDefined() ? inTree.GetLineHeight() : 0 }, { "editable", inTree.IsEditableDefined() ? Json(inTree.IsEditable()) : Json() }, { "customDataInteger", inTree.GetCustomDataValue() }, { "items", items } };
}

// Two shapes: a format that is no record prints only its text, and a record prints its fields with
// "record" set to true and without the text.
Json FormatToJSON(const FormatField& inField)
{
	if (!inField.fIsRecord)
		return { { "text", inField.fText.ToUTF8() } };
	return { { "record", true }, { "blankIfNull", inField.fBlankIfNull }, { "code", inField.fCode }, { "kind", inField.fKind } };
}

// The kind is filled in by SaveToBag, so it can be read only after that call.
Json DrawingSpecToJSON(const VLayoutObjectDrawingSpec& inSpec)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)inSpec.SaveToBag(*bag, kind);
	return { { "kind", kind.ToUTF8() }, { "bag", BagToJSON(*bag) } };
}

// A new drawing spec with "strokeDashArray", "stroke" and "fill" read.
VLayoutObjectDrawingSpec DrawingSpecOf(const VJSONObject& inObject)
{
	VLayoutObjectDrawingSpec spec;
	// Without the property the dash reader is not called at all, and the spec keeps the line mode
	// and dash index it was made with.
	if (inObject.HasProperty("strokeDashArray"))
		ReadDashPattern(inObject, spec);
	// The readers start from the spec's own colours, and each colour is set only when its reader
	// answers true, so a missing or unreadable one leaves the default. The flag true reads in the
	// foreground sense, false in the background sense.
	VQzColor line = spec.GetLineColor(), fill = spec.GetFillColor();
	if (ReadColor(inObject, "stroke", true, line))
		spec.SetLineColor(line);
	if (ReadColor(inObject, "fill", false, fill))
		spec.SetFillColor(fill);
	return spec;
}

// The IDs of the chunks inside the stream's FORM.
Json ChunkIDs(MemHandle inHandle)
{
	// Stays an empty array when the stream does not open or does not begin with a FORM, so the
	// caller gets [] and not null.
	Json ids = Json::array();
	IFFContext root, group;
	if (IFFOpenHandleRoot(inHandle, 0, false, root) == 0 && IFFNextChunk(root) == kIFF_FORM && IFFOpenReadGroup(root, group) == 0) {
		// Any ID that is not positive stops the loop, so a read error ends the list just as the
		// end of the group does, and the IDs found so far are kept.
		for (int32_t id = IFFNextChunk(group); id > 0; id = IFFNextChunk(group)) {
			// Takes the ID apart from the high byte to the low one: 0x44524157 gives the text
			// DRAW. The fifth byte ends the string.
			char code[5] = { char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0 };
			ids.push_back(code);
		}
	}
	(void)IFFCloseRoot(root);
	return ids;
}

// A stream of one FORM whose chunks the routine writes.
template <class Write>
MemHandle WriteForm(Write inWrite)
{
	// The caller owns the handle and must dispose of it. It is null when the allocation fails, and
	// it is returned even when opening the root or starting the group failed.
	MemHandle h = NewMemHandle(0);
	IFFContext root, group;
	if (h && IFFOpenHandleRoot(h, 0, true, root) == 0) {
		// The size is left unknown because the routine passed in decides what is written. The
		// group has to be ended before the root is closed.
		if (IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("LAYO"), group) == 0) {
			inWrite(group);
			(void)IFFEndGroup(group);
		}
		(void)IFFCloseRoot(root);
	}
	return h;
}

// A table reads its value (wrapped as the property's value, or the object itself) and
// answers the result, or null for no conversion.
struct Table {
	bool fWrapped; // VALUE is the value of the property named after the table
	const char* fHelp;
	// The property is the table's own name, also for tables that take a whole object; those ignore
	// it.
	std::function<Json(const VJSONObject& inObject, const VString& inProperty)> fConvert;
};

// Built on the first call and kept for the rest of the run, so the reference stays valid. The map
// is ordered by name, and so is the printed list.
const std::map<std::string, Table>& Tables()
{
	static const std::map<std::string, Table> sTables = {
		{ "fill", { true, "a colour in the background sense", [](const VJSONObject& o, const VString& p) -> Json {
			  // White is only the reader's starting value: when ReadColor answers false the result
			  // is null, not white.
			  VQzColor color = VQzColor::White();
			  return ReadColor(o, p, false, color) ? ColorToJSON(color) : Json();
		  } } },
		{ "stroke", { true, "a colour in the foreground sense", [](const VJSONObject& o, const VString& p) -> Json {
			  VQzColor color = VQzColor::Black();
			  return ReadColor(o, p, true, color) ? ColorToJSON(color) : Json();
		  } } },
		{ "dataSourceTypeHint", { true, "a type hint as a value kind", [](const VJSONObject& o, const VString& p) -> Json {
			  VString name;
			  uint8_t kind = 0;
			  // The hint is mapped only if the property reads as a string; a failure of either
			  // step gives null.
			  return o.GetPropertyAsString(p, name) && MapTypeHint(name, kind) ? Json{ { "valueKind", kind } } : Json();
		  } } },
		{ "dateFormat", { true, "a date format name", [](const VJSONObject& o, const VString& p) -> Json {
			  FormatField field;
			  ReadFormatString(o, kValueKindDate, field);
			  // Only a format read as a record counts as converted here; one that stays plain text
			  // gives null. The time and picture tables do the same, while "format" prints both
			  // shapes.
			  return field.fIsRecord ? FormatToJSON(field) : Json();
		  } } },
		{ "timeFormat", { true, "a time format name", [](const VJSONObject& o, const VString& p) -> Json {
			  FormatField field;
			  ReadFormatString(o, kValueKindTime, field);
			  return field.fIsRecord ? FormatToJSON(field) : Json();
		  } } },
		{ "pictureFormat", { true, "a picture format name", [](const VJSONObject& o, const VString& p) -> Json {
			  FormatField field;
			  ReadFormatString(o, kValueKindPicture, field);
			  return field.fIsRecord ? FormatToJSON(field) : Json();
		  } } },
		{ "format", { false, "an object's format for its \"valueKind\"", [](const VJSONObject& o, const VString&) -> Json {
			  // Stays 0 when "valueKind" is missing. The kind is cut to 8 bits for the reader, so
			  // 256 would be read as 0.
			  sLONG kind = 0;
			  o.GetPropertyAsLong("valueKind", kind);
			  FormatField field;
			  ReadFormatString(o, uint8_t(kind), field);
			  return FormatToJSON(field);
		  } } },
		{ "displayFormats", { false, "the format bag of an object", [](const VJSONObject& o, const VString&) -> Json {
			  VRefPtr<VValueBag> bag(new VValueBag, false);
			  bool hasBoolean = false;
			  ReadDisplayFormats(o, bag.Get(), &hasBoolean);
			  return { { "bag", BagToJSON(*bag) }, { "booleanFormat", hasBoolean } };
		  } } },
		{ "picture", { true, "a picture reference", [](const VJSONObject& o, const VString& p) -> Json {
			  VString reference;
			  // The answer is printed as "found" beside the reference, so a reference that is not
			  // found still gives an object and exit status 0.
			  bool found = ReadPictureReference(o, p, reference);
			  return { { "reference", reference.ToUTF8() }, { "found", found } };
		  } } },
		{ "strokeDashArray", { true, "a dash pattern into a new drawing spec", [](const VJSONObject& o, const VString&) -> Json {
			  VLayoutObjectDrawingSpec spec;
			  ReadDashPattern(o, spec);
			  return { { "lineMode", spec.GetLineMode() }, { "dashIndex", spec.GetDashIndex() } };
		  } } },
		{ "layoutMode", { true, "styled-document page mode", [](const VJSONObject& o, const VString& p) -> Json {
			  // The wrapper object holds nothing but this one property, so the other settings have
			  // no input here.
			  VDocClassStyle style;
			  ReadDocumentSettings(o, style);
			  return { { "layoutMode", style.GetLayoutMode() } };
		  } } },
		{ "documentSettings", { false, "styled-document settings of a new document class style", [](const VJSONObject& o, const VString&) -> Json {
			  VDocClassStyle style;
			  ReadDocumentSettings(o, style);
			  return { { "resolution", style.GetResolution() }, { "zoom", style.GetZoom() }, { "layoutMode", style.GetLayoutMode() }, { "rulerStatus", style.GetRulerStatus() }, { "showFlags", style.GetShowFlags() } };
		  } } },
		{ "borderStyle", { true, "an object record's border style (default 0)", [](const VJSONObject& o, const VString&) -> Json {
			  int32_t style = 0;
			  ReadBorderStyle(o, style);
			  // The same property goes through two separate mappings, one for object records and
			  // one for list boxes, and both results are printed.
			  return { { "objectRecord", style }, { "listBox", MapBorderStyleName(o.GetProperty("borderStyle")) } };
		  } } },
		{ "textAlign", { true, "alignment of font specs and list box bags", [](const VJSONObject& o, const VString& p) -> Json {
			  // If the property does not read as a string the text stays empty and is mapped as
			  // such; the list box mapping gets the JSON value itself.
			  VString text;
			  o.GetPropertyAsString(p, text);
			  return { { "fontSpec", MapFontTextAlign(text) }, { "listBox", MapAlignment(o.GetProperty(p)) } };
		  } } },
		{ "style", { true, "a button style", [](const VJSONObject& o, const VString& p) -> Json {
			  VString text;
			  o.GetPropertyAsString(p, text);
			  return { { "style", MapButtonStyle(text) } };
		  } } },
		{ "events", { true, "an \"events\" array into an event set", [](const VJSONObject& o, const VString&) -> Json {
			  EventSet set;
			  // Printed as "array", so that an empty array can be told from a value that is no
			  // array, although both may list no events.
			  bool isArray = ReadEvents(o, set);
			  Json numbers = Json::array();
			  // Only the event numbers 0 to 63 are tested, so the list comes out in rising order
			  // whatever the order of the input.
			  for (int32_t n = 0; n < 64; ++n)
				  if (IsEventInSet(set, n))
					  numbers.push_back(n);
			  return { { "array", isArray }, { "events", numbers } };
		  } } },
		{ "rect", { false, "an object's rectangle", [](const VJSONObject& o, const VString&) -> Json {
			  MacRect rect = VJSONForm::ReadObjectRect(o);
			  return { { "top", rect.fTop }, { "left", rect.fLeft }, { "bottom", rect.fBottom }, { "right", rect.fRight } };
		  } } },
		{ "limit", { false, "\"min\" for an object of \"valueKind\"", [](const VJSONObject& o, const VString&) -> Json {
			  sLONG kind = 0;
			  o.GetPropertyAsLong("valueKind", kind);
			  LimitValue limit;
			  // The property read is fixed as "min"; "valueKind" tells the reader what sort of
			  // limit to expect and stays 0 when missing.
			  VJSONForm::ReadLimit(o, uint8_t(kind), "min", limit);
			  return { { "kind", limit.fKind }, { "number", limit.fNumber }, { "day", limit.fDay }, { "month", limit.fMonth }, { "year", limit.fYear } };
		  } } },
		{ "entryOptions", { false, "entry options of an input", [](const VJSONObject& o, const VString&) -> Json {
			  EntryOptions record;
			  // All flags start as false, so one the reader does not set is printed as false.
			  bool focusable = false, selection = false, ring = false, spell = false, menu = false;
			  VJSONForm::ReadEntryOptions(o, record, focusable, &selection, &ring, &spell, &menu);
			  return { { "enterable", record.fEnterable }, { "focusable", focusable }, { "showSelection", selection }, { "hideFocusRing", ring }, { "spellcheck", spell }, { "automaticContextMenu", menu }, { "scrollbarHorizontal", record.fHorizontalScrollbar }, { "scrollbarVertical", record.fVerticalScrollbar } };
		  } } },
		{ "shortcut", { false, "an object's shortcut", [](const VJSONObject& o, const VString&) -> Json {
			  ShortcutFields fields;
			  VJSONForm::ReadShortcut(o, fields);
			  // The key string is copied into the JSON before it is deleted below, as this
			  // function has to free it. Without a key string "key" is null, and deleting a null
			  // pointer does nothing.
			  Json out = { { "key", fields.fKeyString ? Json(fields.fKeyString->ToUTF8()) : Json() }, { "keyCode", fields.fKeyCode }, { "modifiers", fields.fModifiers } };
			  delete fields.fKeyString;
			  return out;
		  } } },
		{ "buttonFormat", { false, "the format text of a button of \"objectType\"", [](const VJSONObject& o, const VString&) -> Json {
			  sLONG type = 0;
			  o.GetPropertyAsLong("objectType", type);
			  VString format;
			  ReadButtonFormat(o, type, format);
			  return { { "format", format.ToUTF8() } };
		  } } },
		{ "choiceList", { true, "a hierarchical list", [](const VJSONObject& o, const VString& p) -> Json {
			  VRefPtr<VTree> list(VJSONForm::ReadChoiceList(o, p), false);
			  // A null list gives null and so exit status 1; an empty list still prints, with an
			  // empty "items" array.
			  return list ? TreeToJSON(*list) : Json();
		  } } },
		{ "sizing", { false, "sizing flags", [](const VJSONObject& o, const VString&) -> Json { return { { "flags", ReadSizingFlags(o) } }; } } },
		{ "tooltip", { true, "a tip given by its text", [](const VJSONObject& o, const VString&) -> Json {
			  VRefPtr<VTipRef> tip(VJSONForm::ReadTooltip(o), false);
			  return tip ? Json{ { "number", tip->GetNumber() }, { "text", tip->GetTipText().ToUTF8() } } : Json();
		  } } },
		{ "fontSpec", { false, "a font spec (null: the default one) and its bag", [](const VJSONObject& o, const VString&) -> Json {
			  VLayoutObjectFontSpec spec;
			  VRefPtr<VValueBag> in(new VValueBag, false);
			  // An empty object, which Convert also makes from a null VALUE, leaves the spec at
			  // its defaults.
			  if (o.GetCount() > 0) {
				  VString name;
				  sLONG number = 0;
				  if (o.GetPropertyAsString("font_name", name))
					  spec.fName = name;
				  // Size and face are cut to 16 bits, so a size of 65537 would become 1.
				  if (o.GetPropertyAsLong("font_size", number))
					  spec.fSize = uint16_t(number);
				  if (o.GetPropertyAsLong("font_face", number))
					  spec.fFace = uint16_t(number);
				  if (o.GetPropertyAsLong("font_stylesheet", number))
					  spec.SetStyleSheet(number);
				  // Applied last, after the name, size, face and style sheet, so whatever SetFont
				  // changes has the last word.
				  if (o.GetPropertyAsLong("font_automatic", number))
					  spec.SetFont(number);
			  }
			  VRefPtr<VValueBag> bag(new VValueBag, false);
			  VString kind;
			  spec.SaveToBag(*bag, kind);
			  // The bag is loaded into a second, new spec, so "loaded" shows what comes back from
			  // the bag and not what was put into the first spec.
			  VLayoutObjectFontSpec back;
			  back.LoadFromBag(bag.Get());
			  return { { "kind", kind.ToUTF8() }, { "bag", BagToJSON(*bag) }, { "loaded", { { "name", back.fName.ToUTF8() }, { "size", back.fSize }, { "styleSheet", back.fStyleSheet }, { "theme", back.fTheme } } } };
		  } } },
		{ "drawChunks", { false, "the chunks that the \"specs\" drawing specs written in a row give", [](const VJSONObject& o, const VString&) -> Json {
			  const VJSONArray* specs = o.GetProperty("specs").GetArray();
			  if (!specs)
				  return Json();
			  bool force = false;
			  o.GetPropertyAsBool("force", force);
			  // One writer serves all the specs, so it sees them in the order given. With a writer
			  // made inside the loop, each spec would be written as if it were the first.
			  LayoutSpecWriter writer;
			  MemHandle h = WriteForm([&](IFFContext& group) {
				  for (const VJSONValue& spec : *specs) {
					  // An entry that is not an object counts as an empty one and gives a drawing
					  // spec with its defaults, so it is still passed to the writer.
					  VRefPtr<VJSONObject> empty(new VJSONObject, false);
					  (void)WriteDrawingSpecChunk(writer, force, DrawingSpecOf(spec.GetObject() ? *spec.GetObject() : *empty), group);
				  }
			  });
			  Json ids = ChunkIDs(h);
			  DisposeMemHandle(h);
			  return { { "chunks", ids } };
		  } } },
		{ "legacyDraw", { true, "a \"DRAW\" chunk of the bytes given, read", [](const VJSONObject& o, const VString& p) -> Json {
			  const VJSONArray* bytes = o.GetProperty(p).GetArray();
			  if (!bytes)
				  return Json();
			  // Each number becomes one byte, so the numbers have to lie between 0 and 255.
			  std::vector<uint8_t> body;
			  for (const VJSONValue& b : *bytes)
				  body.push_back(uint8_t(b.GetNumber()));
			  MemHandle h = WriteForm([&](IFFContext& group) { (void)IFFPutChunk(group, kIFF_DRAW, int32_t(body.size()), body.data()); });
			  IFFContext root, group;
			  LayoutSpecReader reader;
			  // This is the status reported when the stream can't be opened or its first chunk
			  // inside the FORM is not the expected one; the reader's own status replaces it
			  // otherwise.
			  int32_t status = kIFFBadIFF;
			  if (IFFOpenHandleRoot(h, 0, false, root) == 0 && IFFNextChunk(root) == kIFF_FORM && IFFOpenReadGroup(root, group) == 0 && IFFNextChunk(group) == kIFF_DRAW)
				  status = ReadLegacyDrawingChunk(reader, group);
			  (void)IFFCloseRoot(root);
			  // The handle goes only after the root that reads from it is closed. The spec below
			  // refers into the reader, which lives until the result is built.
			  DisposeMemHandle(h);
			  const VLayoutObjectDrawingSpec& spec = reader.fDrawing;
			  return { { "status", status }, { "line", ColorToJSON(spec.GetLineColor()) }, { "fill", ColorToJSON(spec.GetFillColor()) }, { "lineMode", spec.GetLineMode() }, { "fillMode", spec.GetFillMode() }, { "lineWidth", spec.GetLineWidth() } };
		  } } },
		{ "drawingSpec", { false, "a new drawing spec with \"strokeDashArray\", \"stroke\" and \"fill\" read, and its bag", [](const VJSONObject& o, const VString&) -> Json {
			  return DrawingSpecToJSON(DrawingSpecOf(o));
		  } } },
	};
	return sTables;
}

} // namespace

// Each line holds the name, then VALUE or OBJECT for the input the table takes, a tab and the help
// text.
int ListTables(std::ostream& outStream)
{
	for (const auto& [name, table] : Tables())
		outStream << name << (table.fWrapped ? " VALUE" : " OBJECT") << "\t" << table.fHelp << "\n";
	return 0;
}

// An unknown table, text that is not JSON and a wrong kind of value throw UsageError before
// anything is printed.
int Convert(const std::string& inTable, const std::string& inValue, std::ostream& outStream)
{
	auto found = Tables().find(inTable);
	if (found == Tables().end())
		throw UsageError("no table " + inTable + " (qzform convert list)");
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(inValue, value) != VE_OK)
		throw UsageError("VALUE is not JSON: " + inValue);
	VRefPtr<VJSONObject> object;
	VString property(inTable.c_str());
	if (found->second.fWrapped) {
		// The value becomes the only property of a new object, named after the table: for "stroke"
		// the value "#ff0000" is passed on as {"stroke": "#ff0000"}. The readers can then look it
		// up as they would in a form object.
		object.Adopt(new VJSONObject);
		object->SetProperty(property, value);
	} else if (value.IsObject()) {
		// This object comes out of the parsed value, which stays in scope until the conversion is
		// done.
		object.Set(value.GetObject());
	} else if (value.IsNull()) {
		// For a table that takes an object, null means an object without properties, which shows
		// what the reader gives by default.
		object.Adopt(new VJSONObject);
	} else {
		throw UsageError(inTable + " takes a JSON object");
	}
	Json result = found->second.fConvert(*object, property);
	// A null result is printed too, so the caller gets one line of JSON as well as exit status 1.
	outStream << result.dump() << "\n";
	return result.is_null() ? 1 : 0;
}

} // namespace qzform
