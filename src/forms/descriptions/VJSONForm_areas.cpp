// Object readers of areas and subforms: subform, web area, spreadsheet area, styled-document
// area and the list box record.

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/FormEvents.h"
#include "forms/layout/listbox/ListBoxObjectElements.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocClassStyle.h"

using namespace ulmo;

namespace {

// Common properties, events, method and border of the area kinds.
MemHandle StartArea(const VJSONForm& inForm, uint8_t inKind, const VString& inName, const VJSONObject& inObject, int32_t inBorderDefault)
{
	MemHandle h = NewObjectDescriptionRecord(inKind);
	if (!h)
		return nullptr;
	ReadRecordCommon(h, inName, inObject);
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	inObject.GetPropertyAsString("dataSource", record.fParts->fVariableName);
	ReadEvents(inObject, record.fEvents);
	record.fMethodReference = inForm.ReadMethodReference(inObject);
	// The default goes in first, because ReadBorderStyle gets the field afterwards and has the
	// last word.
	record.fBorder = inBorderDefault;
	ReadBorderStyle(inObject, record.fBorder);
	return h;
}

} // namespace

// Builds its record without StartArea, since a subform's data source is read as an object value,
// which also settles the value kind, and no border default is imposed.
MemHandle VJSONForm::ReadSubform(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindSubform);
	if (!h)
		return nullptr;
	ReadRecordCommon(h, inName, inObject);
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ObjectDescriptionParts& parts = *record.fParts;
	ReadDataSource(inObject, kValueKindObject, parts.fVariableName, &record.fValueKind);
	ReadEvents(inObject, record.fEvents);
	record.fMethodReference = ReadMethodReference(inObject);
	ReadBorderStyle(inObject, record.fBorder);
	// The sign tells what the number means: table 3 is stored as -3, while a subtable found below
	// overwrites it with its positive field number. Zero means that no table was found.
	record.fTable = -int32_t(FindTableNumber(inObject, "table"));
	// "subtable" names a subtable field of the form's table: the list shows its subrecords.
	VString subtable;
	if (fTable && inObject.GetPropertyAsString("subtable", subtable) && !subtable.IsEmpty()) {
		VString name;
		// Fields are numbered from 1. A field of the right name that is no subtable does not end
		// the search, and without a match the table reference set above stays.
		for (sWORD field = 1, count = fTable->GetFieldCount(); field <= count; ++field) {
			GetFieldName(fTable, field, name);
			if (name.EqualToStringRaw(subtable) && IsSubtableField(fTable, field)) {
				record.fTable = field;
				break;
			}
		}
	}
	CopyStringIfPresent(inObject, "detailForm", parts, &ObjectDescriptionParts::SetDetailForm);
	// The flags collect bits from independent properties, several of which default to on. A
	// description with none of them gives 128 + 2048 + 4096 + 256 + 8192 = 14720.
	int32_t flags = 0;
	VString word;
	if (inObject.GetPropertyAsString("listForm", word) && !word.IsEmpty())
		parts.SetListForm(word);
	else
		flags |= 128;
	if (ReadBoolOr(inObject, "focusable", true))
		flags |= 2048;
	// This bit has the opposite sense of its property: it is set when the focus ring is not to be
	// hidden.
	if (!ReadBoolOr(inObject, "hideFocusRing", true))
		flags |= 64;
	if (ReadBoolOr(inObject, "enterableInList", true))
		flags |= 4096;
	if (ReadBoolOr(inObject, "deletableInList", true))
		flags |= 256;
	// Exactly one of the three frame bits gets set; an absent or unknown word counts as 8192.
	if (inObject.GetPropertyAsString("printFrame", word))
		flags |= word == "fixed" ? 32768 : word == "variable" ? 16384 : 8192;
	else
		flags |= 8192;
	if (inObject.GetPropertyAsString("scrollbarHorizontal", word) && word == "visible")
		flags |= 1024;
	if (inObject.GetPropertyAsString("scrollbarVertical", word) && word == "visible")
		flags |= 512;
	record.fSubformFlags = flags;
	record.fRowDoubleClickAction = 0;
	// Words other than these two give 0, the same as no action.
	if (inObject.GetPropertyAsString("doubleClickInRowAction", word))
		record.fRowDoubleClickAction = word == "editSubrecord" ? 12 : word == "displaySubrecord" ? 30 : 0;
	if (inObject.GetPropertyAsString("doubleClickInEmptyAreaAction", word))
		record.fEmptyAreaDoubleClickAction = word == "addSubrecord" ? 14 : 0;
	record.fSelectionMode = 0;
	ReadSubformSelectionMode(inObject, record.fSelectionMode);
	return h;
}

// Both kinds share the web area record and differ in the context menu default, the engine name and
// the kind written at the end.
MemHandle VJSONForm::ReadWebOrSpreadsheetArea(const VString& inName, const VJSONObject& inObject, bool inSpreadsheet) const
{
	MemHandle h = StartArea(*this, kRecordKindWebArea, inName, inObject, 6);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ObjectDescriptionParts& parts = *record.fParts;
	VString word;
	// When the property is present, just "automatic" turns the menu on. When it is absent, a web
	// area has the menu and a spreadsheet has not.
	bool contextMenu = inObject.GetPropertyAsString("contextMenu", word) ? word == "automatic" : !inSpreadsheet;
	if (contextMenu)
		record.fOptions |= kObjectOptionContextMenu;
	VValueBag* settings = new VValueBag;
	// The record's parts take over the bag at once, so the pointer used below is borrowed and must
	// not be deleted here.
	parts.fBag.Adopt(settings);
	VString source;
	inObject.GetPropertyAsString("progressSource", source);
	settings->SetString("progression", source);
	// Cleared so that a missing "urlSource" yields an empty entry and not the progress variable
	// read just before.
	source.Clear();
	inObject.GetPropertyAsString("urlSource", source);
	settings->SetString("url", source);
	bool embedded = inObject.GetPropertyAsString("webEngine", word) && word == "embedded";
	settings->SetLong("useIntegratedWebkit", embedded ? 1 : 0);
	// Always present, so that no reader takes an absent attribute for permission.
	settings->SetBool("allowMethodAccess", inObject.GetPropertyAsString("methodsAccessibility", word) && word == "all");
	parts.SetEngineName(GetWebAreaEngineName(inObject, inSpreadsheet));
	// The record was started as a web area, so the spreadsheet kind has to be put into the header
	// afterwards.
	if (inSpreadsheet)
		record.fHeader.fKind = kRecordKindSpreadsheet;
	return h;
}

MemHandle VJSONForm::ReadWebArea(const VString& inName, const VJSONObject& inObject) const { return ReadWebOrSpreadsheetArea(inName, inObject, false); }

MemHandle VJSONForm::ReadTabulonArea(const VString& inName, const VJSONObject& inObject) const { return ReadWebOrSpreadsheetArea(inName, inObject, true); }

MemHandle VJSONForm::ReadQuillonArea(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartArea(*this, kRecordKindStyledDocument, inName, inObject, 6);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	record.fPainterLook = kScreenPainterLook;
	EntryOptions options;
	// These values are the defaults for a styled document; ReadEntryOptions receives them by
	// reference or pointer and can replace them before they become option bits.
	bool focusable = true, showSelection = true, hideFocusRing = true, spellCheck = false, contextMenu = true;
	ReadEntryOptions(inObject, options, focusable, &showSelection, &hideFocusRing, &spellCheck, &contextMenu);
	record.fOptions |= (focusable ? kObjectOptionFocusable : 0) | (showSelection ? kObjectOptionShowSelection : 0) | (hideFocusRing ? kObjectOptionHideFocusRing : 0)
		| (spellCheck ? kObjectOptionSpellCheck : 0) | (contextMenu ? kObjectOptionContextMenu : 0);
	record.fHorizontalScrollbar = options.fHorizontalScrollbar;
	record.fVerticalScrollbar = options.fVerticalScrollbar;
	// The entry control has to exist before its fields are read or written. On failure nobody else
	// owns the record yet, so it is disposed of here.
	if (!AllocateEntryControl(record)) {
		DisposeDescriptionRecord(h);
		return nullptr;
	}
	// The fields are fetched, changed and written back as a whole, which keeps those not touched
	// here.
	EntryControlFields fields = GetEntryControlFields(record.fEntryControl);
	fields.fEnterable = options.fEnterable;
	SetEntryControlFields(record.fEntryControl, fields);
	ReadKeyboardDialectInto(record, inObject);
	auto style = std::make_unique<VDocClassStyle>();
	// These settings come before ReadDocumentSettings so that the description can override them.
	style->SetResolution(72);
	style->SetLayoutMode(1);
	style->SetRulerStatus(1);
	ReadDocumentSettings(inObject, *style);
	record.fParts->SetDocumentStyle(std::move(style));
	record.fDragDrop = ReadDragDropSettings(inObject, true, options.fEnterable);
	VString word;
	// An absent mode counts as "automatic", so links are detected unless another word is given.
	if (!inObject.GetPropertyAsString("linkDetectionMode", word) || word == "automatic")
		record.fOptions |= kObjectOptionLinkDetection;
	// The option needs the property to be present: without "printFrame" the frame is not marked
	// variable.
	if (inObject.GetPropertyAsString("printFrame", word) && word != "fixed")
		record.fOptions |= kObjectOptionVariableFrame;
	return h;
}

// The settings end up in two places: fields of the record, and the bag that holds the list box's
// own description.
MemHandle VJSONForm::ReadListBox(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartArea(*this, kRecordKindListBox, inName, inObject, 6);
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	// Besides returning the bag, the call receives the record's list box kind and its lists to
	// change, so both belong to the same read. The bag must be in place before the elements are
	// written into it below.
	record.fParts->fBag.Adopt(ReadListBoxBag(inName, inObject, record.fListBoxKind, record.fParts->GetListsToChange()));
	// The object's own settings in the description, as a stored list box writes them.
	ListBoxObjectElements settings;
	// Copied from the record, which StartArea has already filled; a change to these record fields
	// further down would not reach the bag.
	settings.fRect = record.fRect;
	settings.fResizing = record.fSizing;
	VString mode;
	// Just the word "custom" makes the list box draggable or, on the next line, droppable.
	settings.fDraggable = inObject.GetPropertyAsString("dragging", mode) && mode == "custom";
	settings.fDroppable = inObject.GetPropertyAsString("dropping", mode) && mode == "custom";
	settings.fMethod = record.fMethodReference;
	settings.fEvents = record.fEvents;
	settings.fHidden = (record.fHeader.fFlags & kRecordFlagHidden) != 0;
	settings.fBorderStyle = record.fBorder;
	// List boxes of one link id select, scroll and size their rows together.
	sLONG link = 0;
	// Zero and negative ids are ignored, which leaves the list box unlinked.
	if (inObject.GetPropertyAsLong("linkID", link) && link > 0)
		settings.fLinkID = link;
	WriteListBoxObjectElements(*record.fParts->fBag, settings);
	record.fDragDrop = ReadDragDropSettings(inObject, true, true);
	record.fPainterLook = kScreenPainterLook;
	return h;
}
