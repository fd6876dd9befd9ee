/*
 * Turns a project form into text on an output stream: JSON of its records, XML of its list box
 * bags, or form JSON rebuilt from its header record. Dump loads the form, has it build a header
 * record whose pages hold linked chains of records, then walks or converts that header and
 * disposes of it before returning. The helpers that take a handle only read through it and leave
 * ownership with the caller. Optional parts of a record become keys that appear only when the part
 * exists, so readers must test for them. Pages count from 0 up to and including the stored page
 * count.
 */
#include "QzForm.h"

#include "app/ProgramEntry.h"
#include "database/application/VQzDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "resources/VQzPictureProxy.h"
#include "forms/records/VTipRef.h"
#include "runtime/memory/IEntryControlList.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "runtime/text/MacText.h"

#include <filesystem>

using namespace ulmo;
namespace fs = std::filesystem;

namespace qzform {

namespace {

// Gives an array that can mix strings and integers: an event goes in by name when GetEventName
// finds a non-empty one, otherwise by its number. No set bit is lost that way; if number 5 had no
// name, the array would hold 5 itself. Entries come out in ascending event number, whatever order
// the form listed them in.
nlohmann::ordered_json EventsToJSON(const EventSet& inEvents)
{
	nlohmann::ordered_json events = nlohmann::ordered_json::array();
	for (int32_t number = 0; number < 64; ++number) {
		if (!IsEventInSet(inEvents, number))
			continue;
		VString name;
		if (GetEventName(number, name) && !name.IsEmpty())
			events.push_back(name.ToUTF8());
		else
			events.push_back(number);
	}
	return events;
}

// Reads a length-prefixed string: byte 0 is the count and the characters start at byte 1, so the
// text is at most 255 bytes and needs no terminator. The bytes are Mac text and have to be
// converted before they can go into UTF-8 JSON.
std::string PascalText(const uBYTE* inPascal)
{
	VString text;
	CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return text.ToUTF8();
}

// Writes the form-wide properties plus, for each page, just the object names. The full records are
// written separately, in the same page and chain order, so entry n of a page's "objects" matches
// entry n of that page's list in "records".
nlohmann::ordered_json HeaderToJSON(MemHandle inHeader)
{
	FormHeaderRecord* form = GetFormHeader(inHeader);
	nlohmann::ordered_json header;
	header["windowTitle"] = form->fHeader.fName->ToUTF8();
	header["pageCount"] = form->fPageCount;
	header["fixedWidth"] = form->fFixedWidth != 0;
	header["fixedHeight"] = form->fFixedHeight != 0;
	header["minWidth"] = form->fMinWidth;
	header["minHeight"] = form->fMinHeight;
	header["maxWidth"] = form->fMaxWidth;
	header["maxHeight"] = form->fMaxHeight;
	header["width"] = form->fFormWidth;
	header["height"] = form->fFormHeight;
	header["sizeAnchor"] = form->fSizeAnchor->ToUTF8();
	header["memorizeGeometry"] = form->fMemorizeGeometry != 0;
	header["inheritedForm"] = PascalText(form->fInheritedName);
	header["inheritedFormTable"] = form->fInheritedTable;
	header["runtimeFlags"] = { form->fRuntimeFlags[0], form->fRuntimeFlags[1] };
	header["events"] = EventsToJSON(form->fEvents);
	nlohmann::ordered_json pages = nlohmann::ordered_json::array();
	// The bound is inclusive because page 0 is not part of fPageCount: a form with fPageCount 2
	// yields three entries, for pages 0, 1 and 2.
	for (int32_t page = 0; page <= form->fPageCount; ++page) {
		const PageEntry* entry = GetFormPage(inHeader, page);
		nlohmann::ordered_json objects = nlohmann::ordered_json::array();
		// Records of a page form a singly linked chain that ends at a null fNext; a page with no
		// records has a null fFirst and gives an empty array.
		for (MemHandle record = entry->fFirst; record; record = GetRecordHeader(record)->fNext)
			objects.push_back(GetRecordHeader(record)->fName->ToUTF8());
		pages.push_back({ { "objects", objects } });
	}
	header["pages"] = pages;
	return header;
}

// Kind 4 is the one kind that keeps its value in the day, month and year fields, so it is written
// with those keys; every other kind is written with a single "value" taken from fNumber. Readers
// must look at "kind" before choosing keys.
nlohmann::ordered_json LimitToJSON(const EntryLimit& inLimit)
{
	if (inLimit.fKind == 4)
		return { { "kind", 4 }, { "day", inLimit.fDay }, { "month", inLimit.fMonth }, { "year", inLimit.fYear } };
	return { { "kind", inLimit.fKind }, { "value", inLimit.fNumber } };
}

} // namespace

// Writes one record as a JSON object whose keys keep insertion order, since ordered_json does not
// sort them; moving a line here changes the output order. Text fields that are unset come out as
// empty strings, while the optional blocks further down leave their key out.
nlohmann::ordered_json RecordToJSON(MemHandle inRecord)
{
	const RecordHeader* header = GetRecordHeader(inRecord);
	nlohmann::ordered_json out;
	out["name"] = header->fName->ToUTF8();
	out["recordKind"] = header->fKind;
	out["flags"] = header->fFlags;
	const ObjectDescriptionRecord* record = GetObjectRecord(inRecord);
	// A record that has no object description stops here with only name, recordKind and flags, so
	// consumers can't count on "rect" or any later key being present. Past this point fParts is
	// dereferenced without a test, so an object record must carry its parts.
	if (!record)
		return out;
	const ObjectDescriptionParts& parts = *record->fParts;
	// Written as left, top, right, bottom: edges, not a width and height. An object from 10,20 to
	// 110,50 gives [10, 20, 110, 50].
	out["rect"] = { record->fRect.fLeft, record->fRect.fTop, record->fRect.fRight, record->fRect.fBottom };
	out["sizing"] = record->fSizing;
	out["rowVisibility"] = record->fRowVisibility;
	out["objectType"] = record->fObjectType;
	out["valueKind"] = record->fValueKind;
	out["constantFlags"] = { record->fConstantFlags[0], record->fConstantFlags[1], record->fConstantFlags[2], record->fConstantFlags[3] };
	out["options"] = record->fOptions;
	out["events"] = EventsToJSON(record->fEvents);
	out["methodReference"] = record->fMethodReference;
	out["border"] = record->fBorder;
	out["painterLook"] = record->fPainterLook;
	out["textAngle"] = record->fTextAngle;
	out["multiline"] = record->fMultiline;
	out["wordwrap"] = record->fWordwrap;
	out["pictureFormat"] = record->fPictureFormat;
	out["lineDirection"] = record->fLineDirection;
	out["listBoxKind"] = record->fListBoxKind;
	out["splitterMode"] = record->fSplitterMode;
	out["subformFlags"] = record->fSubformFlags;
	out["selectionMode"] = record->fSelectionMode;
	out["rowDoubleClickAction"] = record->fRowDoubleClickAction;
	out["emptyAreaDoubleClickAction"] = record->fEmptyAreaDoubleClickAction;
	out["table"] = record->fTable;
	out["shortcut"] = { { "key", parts.GetShortcutKey().ToUTF8() }, { "code", record->fShortcutCode }, { "modifiers", record->fShortcutModifiers } };
	out["scrollbars"] = { record->fHorizontalScrollbar, record->fVerticalScrollbar };
	out["keyboardDialect"] = record->fKeyboardDialect;
	out["dragDrop"] = { record->fDragDrop.fDragEnabled, record->fDragDrop.fDragAutomatic, record->fDragDrop.fDropEnabled, record->fDragDrop.fDropAutomatic };
	out["variable"] = parts.fVariableName.ToUTF8();
	out["text"] = parts.fText.ToUTF8();
	out["action"] = parts.GetAction().ToUTF8();
	out["radioGroup"] = parts.GetRadioGroup().ToUTF8();
	out["placeholder"] = parts.GetPlaceholder().ToUTF8();
	out["entryFilter"] = parts.GetEntryFilter().ToUTF8();
	out["detailForm"] = parts.GetDetailForm().ToUTF8();
	out["listForm"] = parts.GetListForm().ToUTF8();
	out["engine"] = parts.GetEngineName().ToUTF8();
	out["picturePath"] = parts.GetPicture() ? parts.GetPicture()->GetPictureProxyName().ToUTF8() : std::string();
	// "format" has two shapes: an object with kind, code and blankIfNull when the format is a
	// record, or a plain string otherwise. A consumer has to check the JSON type first.
	if (parts.fFormat) {
		if (parts.fFormat->fIsRecord)
			out["format"] = { { "kind", parts.fFormat->fKind }, { "code", parts.fFormat->fCode }, { "blankIfNull", parts.fFormat->fBlankIfNull } };
		else
			out["format"] = parts.fFormat->fText.ToUTF8();
	}
	if (parts.fDrawingSpec) {
		const VLayoutObjectDrawingSpec& spec = *parts.fDrawingSpec;
		out["drawing"] = { { "lineColor", spec.GetLineColorCode() }, { "lineRGBA", spec.GetLineColor().GetRGBA() }, { "fillColor", spec.GetFillColorCode() }, { "fillRGBA", spec.GetFillColor().GetRGBA() },
			{ "lineWidth", spec.GetLineWidth() }, { "hairline", spec.IsHairline() }, { "lineMode", spec.GetLineMode() }, { "dashIndex", spec.GetDashIndex() }, { "cornerRadius", spec.GetCornerRadius() } };
	}
	if (parts.fFontSpec) {
		const VLayoutObjectFontSpec& font = *parts.fFontSpec;
		out["font"] = { { "name", font.fName.ToUTF8() }, { "theme", font.fTheme }, { "size", font.fSize }, { "face", font.fFace }, { "alignment", font.fJustification } };
	}
	if (parts.GetTip())
		out["tip"] = { { "number", parts.GetTip()->GetNumber() }, { "text", parts.GetTip()->GetTipText().ToUTF8() } };
	if (record->fEntryControl) {
		EntryControlFields fields = GetEntryControlFields(record->fEntryControl);
		nlohmann::ordered_json entry = { { "enterable", fields.fEnterable }, { "saveMode", fields.fSaveMode }, { "automaticInsertion", fields.fAutomaticInsertion },
			{ "modes", { fields.fModes[0], fields.fModes[1] } }, { "min", LimitToJSON(fields.fMinimum) }, { "max", LimitToJSON(fields.fMaximum) } };
		// Pairs each output key with the offset that GetEntryControlList needs, so a further list
		// takes one more row. Only whether a list exists is reported, as true or false; its
		// contents are not dumped.
		static constexpr struct {
			const char* fName;
			int32_t fOffset;
		} kLists[] = { { "choiceList", kEntryControlChoiceListOffset }, { "requiredList", kEntryControlRequiredListOffset }, { "excludedList", kEntryControlExcludedListOffset } };
		for (const auto& list : kLists)
			entry[list.fName] = GetEntryControlList(record->fEntryControl, list.fOffset) != nullptr;
		out["entryControl"] = entry;
	}
	if (parts.fBag)
		out["bag"] = BagToJSON(*parts.fBag);
	return out;
}

// Gives the same "header" and "records" pair that Dump writes in its default mode, for a caller
// that already holds a header. The two walks are separate code, so a change to the layout belongs
// in both. The header is not disposed of here and stays with the caller.
nlohmann::ordered_json FormRecordToJSON(MemHandle inHeader)
{
	nlohmann::ordered_json out;
	out["header"] = HeaderToJSON(inHeader);
	nlohmann::ordered_json records = nlohmann::ordered_json::array();
	for (int32_t page = 0; page <= GetFormHeader(inHeader)->fPageCount; ++page) {
		nlohmann::ordered_json list = nlohmann::ordered_json::array();
		for (MemHandle record = GetFormPage(inHeader, page)->fFirst; record; record = GetRecordHeader(record)->fNext)
			list.push_back(RecordToJSON(record));
		records.push_back(list);
	}
	out["records"] = records;
	return out;
}

// Returns 0 on success and 1 on failure. Messages go to stderr and nothing is written to outStream
// on a failing path, so the stream holds either a document or nothing.
int Dump(const std::string& inFormPath, const std::string& inProjectFolder, std::ostream& outStream, DumpMode inMode)
{
	std::error_code ec;
	fs::path file = fs::absolute(inFormPath, ec);
	// With no project folder given, the form file's own folder stands in for it: "/p/a/form.json"
	// then makes the structure path "/p/a/structure.qzs". The path is set on the database before
	// the form is loaded with it.
	fs::path project = inProjectFolder.empty() ? file.parent_path() : fs::absolute(inProjectFolder, ec);
	VQzDatabase database(nullptr);
	database.SetStructureFilePath(VString((project / "structure.qzs").string()));

	VRefPtr<VFolder> folder(new VFolder(VString(file.parent_path().string() + "/")), false);
	VRefPtr<VFormInfo> info(LoadProjectFormByPath(&database, nullptr, folder.Get(), VString(file.filename().string())), false);
	if (!info) {
		std::fprintf(stderr, "qzform: %s gives no form\n", inFormPath.c_str());
		return 1;
	}
	if (inMode == DumpMode::kBags) {
		// Every list box's bag as a "listbox" element, in page and chain order.
		VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bags>\n");
		MemHandle header = info->BuildFormHeader();
		// The header test sits in the loop condition, so a form that builds no header still
		// produces a well-formed, empty <bags> document and returns 0, unlike the kAsForm branch,
		// which reports an error.
		for (int32_t page = 0; header && page <= GetFormHeader(header)->fPageCount; ++page) {
			for (MemHandle record = GetFormPage(header, page)->fFirst; record; record = GetRecordHeader(record)->fNext) {
				const ObjectDescriptionRecord* object = GetObjectRecord(record);
				if (object && object->fHeader.fKind == kRecordKindListBox && object->fParts->fBag)
					object->fParts->fBag->DumpXML(xml, "listbox", true);
			}
		}
		DisposeFormHeaderRecord(header);
		xml.AppendString("</bags>\n");
		outStream << xml.ToUTF8();
		return 0;
	}
	if (inMode == DumpMode::kAsForm) {
		MemHandle header = info->BuildFormHeader();
		if (!header) {
			std::fprintf(stderr, "qzform: %s gives no form header\n", inFormPath.c_str());
			return 1;
		}
		// The header already exists at this point, so the failure path has to dispose of it before
		// returning.
		if (!StartRuntime()) {
			std::fprintf(stderr, "qzform: cannot start the language (grammar file or texts missing)\n");
			DisposeFormHeaderRecord(header);
			return 1;
		}
		VListCodeDatabase code;
		code.SetAcceptsDotSyntax(true);
		// The host code database is swapped only for the conversion. Because code is a local
		// object, the previous pointer must be put back before this block ends, or the host would
		// keep a pointer to a destroyed object.
		ICodeDatabase* previous = GetHostCodeDatabase();
		SetHostCodeDatabase(&code);
		outStream << HeaderToForm(&database, header).dump(1, '\t') << "\n";
		SetHostCodeDatabase(previous);
		DisposeFormHeaderRecord(header);
		return 0;
	}
	nlohmann::ordered_json out;
	out["name"] = info->fName.ToUTF8();
	out["kind"] = info->fRecord.fKind;
	out["methodID"] = info->fRecord.fMethodID;
	nlohmann::ordered_json markers = nlohmann::ordered_json::array();
	for (int i = 0; i < kFormMarkerSlots; ++i)
		markers.push_back(info->fRecord.fMarkers[i]);
	out["markers"] = markers;
	out["breakCount"] = info->fRecord.fBreakCount;
	out["headerCount"] = info->fRecord.fHeaderCount;
	MemHandle header = info->BuildFormHeader();
	// Without a header the output still succeeds, with "header" set to null and no "records" key
	// at all.
	if (header) {
		out["header"] = HeaderToJSON(header);
		nlohmann::ordered_json records = nlohmann::ordered_json::array();
		for (int32_t page = 0; page <= GetFormHeader(header)->fPageCount; ++page) {
			nlohmann::ordered_json list = nlohmann::ordered_json::array();
			for (MemHandle record = GetFormPage(header, page)->fFirst; record; record = GetRecordHeader(record)->fNext)
				list.push_back(RecordToJSON(record));
			records.push_back(list);
		}
		out["records"] = records;
		DisposeFormHeaderRecord(header);
	} else {
		out["header"] = nullptr;
	}
	VString description;
	// The form's own JSON description is turned into text and parsed again to move it from the
	// VJSON types into the nlohmann tree, where it nests as real JSON rather than as a quoted
	// string. If there is no description or Stringify fails, the key is left out.
	if (info->GetJSONForm() && info->GetJSONForm()->GetDescription()) {
		VJSONValue value(info->GetJSONForm()->GetDescription());
		if (value.Stringify(description) == VE_OK)
			out["description"] = nlohmann::ordered_json::parse(description.ToUTF8());
	}
	outStream << out.dump(1, '\t') << "\n";
	return 0;
}

// Flattens a bag into one object: attributes become scalar values and each element name becomes an
// array of nested bags, converted by recursion. An element name always maps to an array, even with
// a single element. Both share one key space, and elements are written second, so an element named
// like an attribute replaces its value.
nlohmann::ordered_json BagToJSON(const VValueBag& inBag)
{
	nlohmann::ordered_json out = nlohmann::ordered_json::object();
	// Bag attributes, element names and array items are all numbered from 1, hence the inclusive
	// bounds in these loops.
	for (VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* value = inBag.GetNthAttribute(i, &name);
		if (!value)
			continue;
		// Booleans, integers and reals keep their JSON type, with the integer widths all read as
		// 64-bit; any other kind falls back to its string form. A VK_WORD of 12 is written as 12,
		// while a text value "12" stays quoted.
		switch (value->GetValueKind()) {
		case VK_BOOLEAN:
			out[name.ToUTF8()] = value->GetBoolean();
			break;
		case VK_BYTE:
		case VK_WORD:
		case VK_LONG:
		case VK_LONG8:
			out[name.ToUTF8()] = value->GetLong8();
			break;
		case VK_REAL:
			out[name.ToUTF8()] = value->GetReal();
			break;
		default: {
			VString text;
			value->GetString(text);
			out[name.ToUTF8()] = text.ToUTF8();
		}
		}
	}
	for (VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		VString name;
		const VBagArray* elements = inBag.GetNthElementName(i, &name);
		nlohmann::ordered_json list = nlohmann::ordered_json::array();
		// A null array skips the loop, so its name still appears in the output with an empty list.
		for (VIndex j = 1; elements && j <= elements->GetCount(); ++j) {
			if (const VValueBag* element = elements->GetNth(j))
				list.push_back(BagToJSON(*element));
		}
		out[name.ToUTF8()] = list;
	}
	return out;
}

} // namespace qzform
