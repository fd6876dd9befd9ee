/*
 * Runs the editor dialog for an import or an export: control events become changes to one shared
 * IE_Settings object, and the controls and column rows are then shown again from it. Mouse and
 * data events end in OnObjectCommand, which finds the operation by the control's name.
 * OnDialogCreated has to run before the others, because it stores the dialog and creates the lists
 * they fill. RebuildRows chooses where the rows come from, and fRowsFromSettings tells it to keep
 * the ones already there. The import subclass maps a file's fixed set of columns to fields and
 * reads the file again when options change; the export subclass adds and removes rows freely.
 */
#include "importexport/editor/ImportExportDelegate.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/editors/DialogLists.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "forms/objects/VFormObject_Tree.h"
#include "importexport/editor/FieldArea.h"
#include "importexport/editor/ImportExportRuns.h"
#include "importexport/engine/IE.h"
#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VPaneEvent.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"
#include "widgets/treeview/VTreeView.h"
#include "widgets/treeview/VTreeViewSelection.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

using namespace ulmo;

namespace {

// String lists of the editors: the page list's labels, the mode list's entries, the format
// names.
constexpr sLONG kPageLabelList = 432;
// Entry 1 is the choice by fields and entry 2 the choice by form. The same numbers are the
// references of the list items, and OnModeChoice tests for 2.
constexpr sLONG kModeList = 433;
// Read with the format code plus one, since list entries count from 1.
constexpr sLONG kFormatNameList = 435;
// The row height of the field and form lists.
constexpr int kListRowHeight = 16;

// A control's position in kDelimiterControls carries meaning: 0 to 2 go to DelimiterSetting, 3 to
// 5 to PaddingByte, and 1 is the record delimiter that is tied to the platform. Reordering the
// table means changing those functions and OnDelimiterControl too.
struct DelimiterControl {
	const char* fPopup;
	// Text variables start with 'v' and popups with 'a'; OnObjectCommand tells the two apart by
	// that first letter.
	const char* fText;
	const DelimiterTable* fTable;
};

// The popups and texts of the three delimiters and the three paddings, in that order.
constexpr DelimiterControl kDelimiterControls[] = {
	{ "a_EndField", "v_EndField", &kFieldDelimiterTable },
	{ "a_EndRec", "v_EndRec", &kRecordDelimiterTable },
	{ "a_EndFile", "v_EndFile", &kFileDelimiterTable },
	{ "a_PadAlpha", "v_PadAlpha", &kAlphaPaddingTable },
	{ "a_PadNum", "v_PadNum", &kNumericPaddingTable },
	{ "a_PadDate", "v_PadDate", &kDatePaddingTable },
};

// A key without a translation is shown as it is, so the control still gets a label.
VString Localized(const char* inKey)
{
	VString text;
	if (!LocalizeXliffKeyC(inKey, text))
		text = VString(inKey);
	return text;
}

VString ListString(sLONG inList, sLONG inIndex)
{
	VString text;
	(void)GetListStringOrId(inList, inIndex, text);
	return text;
}

// A padding setting kept as one byte, edited as a delimiter.
struct PaddingSetting {
	// Takes a reference to the settings' byte, which must outlive this object, and works on a copy
	// one character long, so that the delimiter functions taking a std::string can edit it.
	explicit PaddingSetting(uBYTE& ioByte)
		: fByte(ioByte)
		, fBytes(1, char(ioByte))
	{
	}
	// The byte reaches the settings only here, when the object goes out of scope. An empty text
	// becomes a space, and of a longer one the first byte alone would be kept.
	~PaddingSetting() { fByte = fBytes.empty() ? uBYTE(' ') : uBYTE(fBytes[0]); }
	// A copy would write its own bytes back at its end, over those of the first object.
	PaddingSetting(const PaddingSetting&) = delete;
	PaddingSetting& operator=(const PaddingSetting&) = delete;
	uBYTE& fByte;
	std::string fBytes;
};

// An index other than 0 or 1 gives the file delimiter, so callers must send paddings (3 and up) to
// PaddingByte instead.
std::string& DelimiterSetting(IE_Settings& ioSettings, size_t inControl)
{
	switch (inControl) {
	case 0:
		return ioSettings.fFieldDelimiter;
	case 1:
		return ioSettings.fRecordDelimiter;
	default:
		return ioSettings.fFileDelimiter;
	}
}

// Takes the index in kDelimiterControls, not one counted from the first padding: 3 is alpha, 4
// numeric, and anything else the date padding.
uBYTE& PaddingByte(IE_Settings& ioSettings, size_t inControl)
{
	return inControl == 3 ? ioSettings.fPaddingAlpha : inControl == 4 ? ioSettings.fPaddingNumeric : ioSettings.fPaddingDate;
}

bool IsTextFormat(sLONG inFormat) { return inFormat == kIEFormatText || inFormat == kIEFormatFixedText; }

// The file kind of settings files: XML documents.
constexpr const char* kSettingsFileKind = "xml";

// The path the user chooses to open or to save (of the kinds, a ';' list; none: any); empty
// when cancelled.
std::string AskFile(VQzDialog* inDialog, bool inSave, const char* inDefaultName, const char* inKinds)
{
	std::vector<VFilePath> paths;
	if (!RunFileDialog(nullptr, VString(inDefaultName), VString(inKinds), VString(), inSave ? kFileDialogSave : 0, paths, inDialog ? inDialog->GetWindow() : nullptr) || paths.empty())
		return std::string();
	// Of several paths, the first one counts.
	return paths.front().GetPath().ToUTF8();
}

} // namespace

// The order of the entries is the order of the tabs: the tab at position n shows the page of entry
// n - 1. An XML import thus has two tabs, the second leading to the XML page. A format not listed
// here, such as ODBC, gives an empty map, and GetPageOfListItem then stays on the fields page.
std::vector<IEPageEntry> GetIEPageMap(bool inImport, sLONG inFormat)
{
	switch (inFormat) {
	case kIEFormatText:
		return { { 1, 0, kIEPageFields }, { 2, 1, kIEPageOptions }, { 3, 2, kIEPageDelimiters } };
	case kIEFormatFixedText:
		return { { 1, 0, kIEPageFields }, { 2, 1, kIEPageOptions }, { 3, 2, kIEPageDelimiters } };
	case kIEFormatDIF:
	case kIEFormatSYLK:
	case kIEFormatDBF:
		return { { 1, 0, kIEPageFields }, { 2, 1, kIEPageOptions } };
	case kIEFormatOwnRecords:
		return { { 1, 0, kIEPageFields } };
	case kIEFormatXML:
		if (inImport)
			return { { 1, 0, kIEPageFields }, { 4, 3, kIEPageXML } };
		return { { 1, 0, kIEPageFields }, { 2, 1, kIEPageOptions }, { 4, 3, kIEPageXML } };
	default:
		return {};
	}
}

// --- ImportExportDelegate

ImportExportDelegate::ImportExportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings)
	: fUseVirtualStructure(inUseVirtualStructure)
	, fRowsFromSettings(inRowsFromSettings)
	, fSettings(inSettings)
	, fFieldArea(inSettings->IsImport() ? std::unique_ptr<IE_PlugIn>(std::make_unique<IE_ImportPlugIn>(*this)) : std::make_unique<IE_ExportPlugIn>(*this))
{
	// Runs while only the base part of the delegate has been constructed, so a virtual function of
	// the delegate called from here would reach the ImportExportDelegate version and not the
	// subclass's.
	fFieldArea->SyncRows();
}

ImportExportDelegate::~ImportExportDelegate() = default;

void ImportExportDelegate::UpdateRowsExtent() { fFieldArea->SyncRows(); }

bool ImportExportDelegate::CreatePlugInArea(VQzDialog* /*inDialog*/, const VString& inAreaName, void* inInitRecord)
{
	// The area's name has to fit the direction of the settings: an import dialog takes
	// "ImportView" and refuses "ExportView".
	if (inAreaName != VString(fSettings->IsImport() ? "ImportView" : "ExportView") || !inInitRecord)
		return false;
	// The untyped pointer is cast without a check, so the caller must pass the area's
	// VFormObject_Plugin.
	fFieldArea->AttachToArea(*static_cast<VFormObject_Plugin*>(inInitRecord), inAreaName);
	return true;
}

sLONG ImportExportDelegate::CountPreviewRecords() const
{
	if (!fSettings->IsImport())
		return CountRecordsToExport();
	// The engine's count is passed on with its sign. Users that need a size take its absolute
	// value, as LoadPreviewLines and UpdateRecordCount do.
	IE* engine = GetSourceEngine();
	return engine ? engine->GetRecordCount() : 0;
}

// Fills the rows' columns with preview data and returns how many of the wanted lines are there.
// outBlockStart receives the line at which the loaded block begins, which for an import may lie
// before inFirst.
sLONG ImportExportDelegate::LoadPreviewLines(sLONG inFirst, sLONG inCount, sLONG& outBlockStart)
{
	IE_FieldList& rows = GetRows();
	outBlockStart = std::max<sLONG>(0, inFirst);
	// Cuts the request at the last record: with 100 records, inFirst 95 and inCount 20 give 5. A
	// start past the end gives a count of zero or less, answered with 0 below.
	const sLONG count = std::min(inCount, std::abs(CountPreviewRecords()) - outBlockStart);
	if (rows.empty() || count <= 0)
		return 0;
	if (fSettings->IsImport()) {
		IE* engine = GetSourceEngine();
		if (!engine)
			return 0;
		// The engine's block outside a run holds the whole preview: it is read once from the
		// file's first line, whatever part is shown.
		const sLONG start = outBlockStart + count <= engine->GetBlockSize() ? 0 : outBlockStart;
		(void)engine->ReadBlock(start);
		// The columns may hold different numbers of values, so the longest one tells how many
		// lines were read.
		size_t read = 0;
		for (const auto& row : rows)
			read = std::max(read, row->CountRows());
		const sLONG first = outBlockStart;
		outBlockStart = start;
		// Counts the lines from the first wanted one on: start 0, 25 lines read, first 10 and
		// count 20 give 15. When the data ends before the first wanted line the difference is
		// negative and becomes 0.
		return std::clamp<sLONG>(start + sLONG(read) - first, 0, count);
	}
	if (!fRecords)
		return 0;
	// Values of the block shown before are dropped first, so the columns hold nothing but the new
	// block.
	for (auto& row : rows)
		row->EmptyColumn();
	// The load counts as a whole: an answer other than kIEOK reports no lines, even if some
	// columns were filled.
	return fRecords->LoadRecordBlock(rows, outBlockStart, count) == kIEOK ? count : 0;
}

sLONG ImportExportDelegate::CountRecordsToExport() const
{
	// Without a record source there is nothing to export, which also keeps the export's OK button
	// disabled.
	return fRecords ? std::abs(fRecords->CountRecords()) : 0;
}

void ImportExportDelegate::OnDialogCreated(VQzDialog* inDialog)
{
	// Stored first, because the fill functions called below reach the dialog through this member
	// and not through the parameter.
	fDialog = inDialog;
	fPageList = NewDialogList(inDialog, 0);
	fFieldList = NewDialogList(inDialog, kListRowHeight);
	fFormList = NewDialogList(inDialog, kListRowHeight);
	fModeList = NewDialogList(inDialog, 0);
	DialQzRec* record = inDialog->GetDialogRecord();
	for (const DelimiterControl& control : kDelimiterControls)
		FillArrayFromKeyTable(*inDialog, control.fPopup, *control.fTable);
	std::vector<VString> notations = { Localized("ImpExp_Notation_Characters"), Localized("ImpExp_Notation_Decimal"), Localized("ImpExp_Notation_Hexadecimal") };
	FillDialogTextArray(record, "a_FormDel", notations);
	FillDialogTextArray(record, "a_FormPad", notations);
	std::vector<VString> formats;
	// The popup lists the formats in the order of GetFormatChoices. FillFormatList and
	// OnFormatChoice turn positions into formats through the same function, so the list must not
	// be sorted or filtered here.
	for (sLONG format : GetFormatChoices())
		formats.push_back(ListString(kFormatNameList, format + 1));
	FillDialogTextArray(record, "a_Format", formats);
	FillFormatPopups(*inDialog, fForms ? fForms->ListNamedFormats() : std::vector<VString>());
	FillDateTimeFormatPopups();
	// Comes before UpdateDialogFromSettings because it may give an import without a table its
	// first one, and the field list, the form list and the rows all depend on the table.
	FillTableList();
	UpdateDialogFromSettings();
	UpdateRowsExtent();
	// The format popups have to be filled before they can be set to the rows' formats, so this
	// comes last.
	fFieldArea->SyncFormatControls();
}

void ImportExportDelegate::FillDateTimeFormatPopups()
{
	if (fSettings->fFormat != kIEFormatXML) {
		FillArrayFromList(*fDialog, "a_FormDate", kDateFormatList);
		FillArrayFromList(*fDialog, "a_FormTime", kTimeFormatList);
		return;
	}
	// XML writes dates and times in the forms of its own settings, the first current.
	DialQzRec* record = fDialog->GetDialogRecord();
	// Without a localization manager both lists stay empty, and the popups end up with no elements
	// and no current one.
	std::vector<VString> dates;
	std::vector<VString> times;
	if (VQzLocalizationManager* manager = GetApplicationLocalizationManager()) {
		(void)manager->GetOrderedStringsOfGroup(VString("ExpDate"), dates);
		(void)manager->GetOrderedStringsOfGroup(VString("ExpTime"), times);
	}
	for (const auto& [popup, names] : { std::pair{ "a_FormDate", &dates }, std::pair{ "a_FormTime", &times } }) {
		// The array is made anew before elements are set, so names from another format do not
		// remain at its end.
		MakeDialogTextArray(record, popup);
		sLONG element = 0;
		for (const VString& name : *names)
			SetDialogArrayString(record, popup, ++element, name);
		SetDialogArrayCurrentElement(record, popup, element > 0 ? 1 : 0);
	}
}

void ImportExportDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	// With the title off, the variable is blank and OnTitleCheck has already put the text in the
	// settings. Reading the variable here would replace the kept title with an empty one.
	if (fHasTitle)
		fSettings->fTitle = inDialog->GetTextVariable("v_Title");
	fSettings->fHasTitle = fHasTitle;
	if (fSettings->fCreateTable)
		fSettings->fTableName = inDialog->GetTextVariable("v_TableName");
}

namespace {

// The form event of a double click.
constexpr int32_t kIEDoubleClickEvent = 13;

// The name the dialog recorded for the object an event came from.
VString ActivatedName(VQzDialog* inDialog, VFormObject* inObject)
{
	// The object's own name serves when there is no record or when the record's name is empty.
	// inObject must not be null.
	const DialQzRec* record = inDialog ? inDialog->GetDialogRecord() : nullptr;
	return record && !record->GetActivatedName().IsEmpty() ? record->GetActivatedName() : inObject->GetName();
}

} // namespace

void ImportExportDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// Acting on the release alone gives one command for a click, as the press that precedes it is
	// ignored.
	if (!inObject || inEvent.fType != kMouseUpEvent)
		return;
	const VString name = ActivatedName(inDialog, inObject);
	// A list the user clicked in: the item selected is the list's current one, which the
	// page, mode, form and field choices read.
	auto* shown = dynamic_cast<VFormObject_Tree*>(inObject);
	// Null for an object that is not a tree, and the list handling below is then skipped.
	VTreeViewArea* view = shown ? shown->GetTreeViewArea() : nullptr;
	// The view keeps its own selection apart from the list's current item, so the two are matched
	// here before a command reads the item. With none or several selected, the current item stays
	// as it was.
	if (VTree* list = GetListOfVariable(name); view && list && view->GetSelection().GetCount() == 1)
		list->SetCurrentItem(view->GetSelection().GetItem(1).Get());
	// A single click on the field list only moves the current item; a click on another control
	// runs its command at once.
	if (name != VString("l_Fields")) {
		OnObjectCommand(inDialog, inObject, name);
		return;
	}
	// A double click on the field list adds its field as "b_AddField" does, then shows the
	// next one selected.
	saisierec* entry = inDialog ? inDialog->GetEntryContext() : nullptr;
	if (!entry || entry->GetCurrentEvent() != kIEDoubleClickEvent)
		return;
	OnObjectCommand(inDialog, inObject, VString("b_AddField"));
	if (view && fFieldList) {
		// AddRowForSelectedField has already moved the list's current item on, but the view still
		// shows the old selection, so it is set again from the list. At the last field there is no
		// next item and the same one is selected again.
		view->GetSelection().Clear();
		if (VRefPtr<VTreeItem> next = fFieldList->GetCurrentItem())
			view->GetSelection().SetSelected(next.Get(), true);
		view->RedrawOwner();
	}
}

void ImportExportDelegate::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, ActivatedName(inDialog, inObject));
}

void ImportExportDelegate::OnDialogClosed(VQzDialog* /*inDialog*/)
{
	// RedrawFieldArea tests this pointer and leaves the area alone once it is null.
	// OnObjectCommand sets it again if a command comes with a dialog.
	fDialog = nullptr;
	// The window and its objects are gone.
	fFieldArea->DetachFromAreas();
}

void ImportExportDelegate::OnIdleTick(VQzDialog* inDialog)
{
	if (fIdleWork && inDialog)
		fIdleWork(*inDialog);
}

std::string ImportExportDelegate::AskSettingsFileToOpen() const
{
	return AskFile(fDialog, false, "", kSettingsFileKind);
}

std::string ImportExportDelegate::AskSettingsFileToSave() const
{
	return AskFile(fDialog, true, "Settings.xml", kSettingsFileKind);
}

void ImportExportDelegate::SaveSettingsFile()
{
	// The settings normally receive the title when the dialog is accepted or the title is switched
	// off, so the text now typed is fetched first. It is kept in the settings even if the file
	// choice is then cancelled.
	if (fHasTitle)
		fSettings->fTitle = fDialog->GetTextVariable("v_Title");
	fSettings->fHasTitle = fHasTitle;
	const std::string path = AskSettingsFileToSave();
	if (path.empty())
		return;
	VRefPtr<VValueBag> bag(new VValueBag, false);
	fSettings->WriteToBag(*bag);
	if (!WriteBagAsXMLFile(*bag, VString(kIESettingsRoot), path))
		(void)ReportIEError(fSettings->GetContext(), 11, VE_FILE_CANNOT_WRITE, VString(path.c_str()));
}

void ImportExportDelegate::LoadSettingsFile()
{
	const std::string path = AskSettingsFileToOpen();
	if (path.empty())
		return;
	VRefPtr<VFile> file(new VFile(VString(path.c_str())), false);
	VRefPtr<VValueBag> bag(ReadSettingsFile(file.Get(), fSettings->GetContext()), false);
	if (bag)
		ApplyLoadedSettings(*bag);
}

// Gives the table and field numbers of the item at a position counted from 1. When there is no
// such item it returns false and leaves both outputs untouched.
bool ImportExportDelegate::GetListItemTarget(sLONG inPosition, sWORD& outTable, sWORD& outField) const
{
	VTreeItem* item = fFieldList ? fFieldList->PeekItem(inPosition) : nullptr;
	if (!item)
		return false;
	// FillFieldsOfTable stores the table number itself in the user data pointer, and the field
	// number as the reference. It is an integer and must not be dereferenced. Items made by
	// BuildRowsForNewTable carry a null pointer and so read as table 0.
	outTable = sWORD(reinterpret_cast<intptr_t>(item->GetUserData()));
	outField = sWORD(item->GetReference());
	return true;
}

void ImportExportDelegate::AssignListItemToRow(sLONG inPosition, size_t inRow)
{
	sWORD table = 0;
	sWORD field = 0;
	if (GetListItemTarget(inPosition, table, field))
		AssignFieldToRow(table, field, inRow);
}

// Takes the rows from the first source that applies: those already in the settings, a new table,
// the chosen form, or the defaults. inMatchByType matters only for the defaults, where it selects
// pairing by type instead of by position.
void ImportExportDelegate::RebuildRows(bool inMatchByType)
{
	// The flag holds for one rebuild. Code that reads rows from a bag or wants to keep the current
	// ones sets it before calling this or UpdateDialogFromSettings; a second rebuild replaces
	// them.
	if (fRowsFromSettings)
		fRowsFromSettings = false; // the settings' items are the rows already
	else if (fSettings->fCreateTable)
		BuildRowsForNewTable();
	else if (UsesForm())
		BuildRowsFromForm();
	else
		BuildDefaultRows(inMatchByType);
	fCurrentRow = 0;
	UpdateOKButton();
}

void ImportExportDelegate::DiscardSettingsSnapshot()
{
	fSnapshot = nullptr;
}

// Keeps the rows as they are now, so it must be called before they are deleted or mapped anew. All
// settings are written, but only the items and the table number are read back.
void ImportExportDelegate::TakeSettingsSnapshot()
{
	fSnapshot = VRefPtr<VValueBag>(new VValueBag, false);
	fSettings->WriteToBag(*fSnapshot); // "table_no" among the rest
}

bool ImportExportDelegate::RestoreSettingsSnapshot()
{
	sLONG table = 0;
	// A snapshot taken for another table is refused, because its field numbers would point to
	// different fields in this one.
	if (!fSnapshot || !fSnapshot->GetLong("table_no", table) || table != fSettings->fTable)
		return false;
	if (fSettings->IsImport())
		fSettings->ReadImportItems(*fSnapshot);
	else
		fSettings->ReadExportItems(*fSnapshot);
	// Makes the next RebuildRows keep the items just read instead of building over them.
	fRowsFromSettings = true;
	return true;
}

void ImportExportDelegate::BuildPageList()
{
	// The dialog goes to the fields page before the tabs are replaced. It is the first entry of
	// every page map, so it agrees with the first tab selected further down, and it is the one
	// page left when the tabs are hidden.
	ShowPage(kIEPageFields, false);
	fPageList->RemoveAllItems(true, false, false, false, true);
	if (!fAdvancedMode) {
		fDialog->SetObjectsEnabled("t_Page", false, false);
		fDialog->SetObjectsVisible("t_Page", false, false);
		fDialog->SetLongVariable("ck_Advanced", 0);
		return;
	}
	const std::vector<IEPageEntry> map = GetIEPageMap(fSettings->IsImport(), fSettings->fFormat);
	// Entry i becomes the item at position i + 1, and GetPageOfListItem subtracts that 1 again.
	for (size_t i = 0; i < map.size(); ++i)
		(void)fPageList->InsertNewItem(ListString(kPageLabelList, map[i].fLabel), int32_t(i + 1), 430 + map[i].fIcon, nullptr, int32_t(i + 1));
	fDialog->SetLongVariable("t_Page", fPageList->GetListReference());
	if (VTreeItem* first = fPageList->PeekItem(1))
		fPageList->SetCurrentItem(first);
	fDialog->SetLongVariable("ck_Advanced", 1);
	fDialog->SetObjectsEnabled("t_Page", false, true);
	fDialog->SetObjectsVisible("t_Page", false, true);
}

sLONG ImportExportDelegate::GetPageOfListItem(sLONG inPosition) const
{
	if (!fAdvancedMode)
		return kIEPageFields;
	const std::vector<IEPageEntry> map = GetIEPageMap(fSettings->IsImport(), fSettings->fFormat);
	if (map.empty())
		return kIEPageFields;
	// An out-of-range position goes to the nearest tab: with three tabs, 5 becomes 3 and 0 becomes
	// 1.
	const size_t n = size_t(std::clamp<sLONG>(inPosition, 1, sLONG(map.size())));
	return map[n - 1].fPage;
}

// inSelectTab is for a page change that does not come from the tabs themselves, so that the tab
// follows it. A page the current format's map does not list leaves the tab as it is, while the
// dialog still goes to the page.
void ImportExportDelegate::ShowPage(sLONG inPage, bool inSelectTab)
{
	if (inSelectTab && fPageList) {
		const std::vector<IEPageEntry> map = GetIEPageMap(fSettings->IsImport(), fSettings->fFormat);
		for (size_t i = 0; i < map.size(); ++i) {
			if (map[i].fPage == inPage) {
				if (VTreeItem* item = fPageList->PeekItem(int32_t(i + 1)))
					fPageList->SetCurrentItem(item);
				break;
			}
		}
	}
	fDialog->GotoPage(inPage);
}

void ImportExportDelegate::RedoDefaultRows(bool inRestoreSnapshot)
{
	DeleteAllRows();
	// The assignment settles the flag after the restore has set it, so without a restored snapshot
	// RebuildRows makes the rows anew.
	fRowsFromSettings = inRestoreSnapshot && RestoreSettingsSnapshot();
	RebuildRows(true);
	UpdateRecordCount();
	// Taken last, so that a later way back from the form mode returns to these rows.
	TakeSettingsSnapshot();
}

void ImportExportDelegate::FillTableList()
{
	DialQzRec* record = fDialog->GetDialogRecord();
	const IE_Structure* structure = fSettings->GetStructure();
	struct Table {
		VString fName;
		sWORD fNumber;
	};
	std::vector<Table> tables;
	for (sWORD t = 1; structure && t <= structure->CountTables(); ++t) {
		VString name = structure->GetTableName(t);
		if (!name.IsEmpty())
			tables.push_back({ name, t });
	}
	// The stable sort leaves tables with equal names in the order of their numbers.
	std::stable_sort(tables.begin(), tables.end(), [&](const Table& inA, const Table& inB) { return fDialog->CompareStringsForSort(inA.fName, inB.fName) == CR_SMALLER; });
	std::vector<VString> names;
	// Runs parallel to "a_Table": the same element holds the name in one array and the table
	// number in the other.
	MakeDialogLongArray(record, "a_C_TableID");
	// Maps a table number to its position in the popup. The two differ because of the sort and
	// because tables without a name are skipped: with table 1 named "Zoo" and table 3 named "Ant",
	// 3 maps to 1 and 1 maps to 2.
	fTableMap.clear();
	for (size_t i = 0; i < tables.size(); ++i) {
		names.push_back(tables[i].fName);
		SetDialogArrayLong(record, "a_C_TableID", sLONG(i + 1), tables[i].fNumber);
		fTableMap[tables[i].fNumber] = sLONG(i + 1);
	}
	FillDialogTextArray(record, "a_Table", names);
	// An import that names no table goes to the first one listed.
	if (fSettings->IsImport() && fSettings->fTable == 0 && !tables.empty())
		fSettings->fTable = GetTableNumberOfElement(1);
	// A table that is not listed leaves the popup without a current element (0).
	auto found = fTableMap.find(fSettings->fTable);
	SetDialogArrayCurrentElement(record, "a_Table", found != fTableMap.end() ? found->second : 0);
}

sWORD ImportExportDelegate::GetTableNumberOfElement(sLONG inElement) const
{
	// The map is keyed by table, so the way back is a search. The 0 returned for an unknown
	// element cannot be mistaken for a table, since tables count from 1.
	for (const auto& [table, element] : fTableMap) {
		if (element == inElement)
			return table;
	}
	return 0;
}

// Kinds in the fixed list are accepted for every format, pictures and BLOBs depending on the
// current one, and all others refused. The answer changes with fFormat, so ask again after a
// format change.
bool ImportExportDelegate::IsFieldOfFormat(sWORD inKind) const
{
	static constexpr sWORD kColumnKinds[] = { 0, 1, 2, 4, 5, 6, 8, 9, 11, 24, 25, 27, 28, 35 };
	if (std::find(std::begin(kColumnKinds), std::end(kColumnKinds), inKind) != std::end(kColumnKinds))
		return true;
	// Pictures and BLOBs travel only in XML and the own record file.
	return (inKind == kIEKindPicture || inKind == kIEKindBlob) && (fSettings->fFormat == kIEFormatXML || fSettings->fFormat == kIEFormatOwnRecords);
}

void ImportExportDelegate::FillFieldsOfTable(bool inImport)
{
	fFieldList->RemoveAllItems(true, false, false, false, true);
	const IE_Structure* structure = fSettings->GetStructure();
	const sWORD table = fSettings->fTable;
	for (sWORD f = 1; structure && table > 0 && f <= structure->CountFields(table); ++f) {
		// Starts at -1 so that a field whose kind is not set by the structure is left out of the
		// list.
		sWORD kind = -1;
		sWORD length = 0;
		VString name;
		// An import lists each field that has a kind, while an export lists only those its format
		// can carry.
		if (!structure->GetField(table, f, &kind, &length, &name) || kind < 0 || (!inImport && !IsFieldOfFormat(kind)))
			continue;
		(void)fFieldList->InsertNewItem(name, f, 0, reinterpret_cast<void*>(intptr_t(table)), fFieldList->GetCount() + 1);
	}
	fDialog->SetLongVariable("l_Fields", fFieldList->GetListReference());
}

void ImportExportDelegate::FillFieldList()
{
	FillFieldsOfTable(fSettings->IsImport());
}

// The caller owns the row. Null means that the field does not exist or that the current format
// cannot carry its kind, so callers have to test the result.
std::unique_ptr<IE_Field> ImportExportDelegate::NewFieldRow(sWORD inTable, sWORD inField) const
{
	sWORD kind = -1;
	sWORD length = 0;
	VString name;
	const IE_Structure* structure = fSettings->GetStructure();
	if (!structure || !structure->GetField(inTable, inField, &kind, &length, &name) || !IsFieldOfFormat(kind))
		return nullptr;
	return NewExportItem(IE_Item(inTable, inField, VString()), kind, name, length);
}

std::vector<sLONG> ImportExportDelegate::GetFormatChoices() const
{
	// An import chooses how a text is read; the other formats are found in the file.
	if (fSettings->IsImport())
		return { kIEFormatText, kIEFormatFixedText, kIEFormatXML };
	return { kIEFormatText, kIEFormatFixedText, kIEFormatDIF, kIEFormatSYLK, kIEFormatDBF, kIEFormatOwnRecords, kIEFormatXML };
}

void ImportExportDelegate::FillFormatList()
{
	DialQzRec* record = fDialog->GetDialogRecord();
	const sLONG format = fSettings->fFormat;
	if (format == kIEFormatODBC) {
		// A data source's table has no file format, platform or destination to choose.
		for (const char* name : { "a_Format", "v_Format", "a_Platform", "destination.comment", "destination.label" })
			fDialog->SetObjectsVisible(name, false, false);
		return;
	}
	const std::vector<sLONG> choices = GetFormatChoices();
	auto found = std::find(choices.begin(), choices.end(), format);
	// The popup counts from 1. A format that is not among the choices, such as DIF found in an
	// import file, gives 0.
	SetDialogArrayCurrentElement(record, "a_Format", found != choices.end() ? sLONG(found - choices.begin() + 1) : 0);
	// An import whose format is not a text format shows its name as plain text in place of the
	// popup.
	if (fSettings->IsImport() && !IsTextFormat(format)) {
		fDialog->SetTextVariable("v_Format", ListString(kFormatNameList, format + 1));
		fDialog->SetObjectsVisible("v_Format", false, true);
		fDialog->SetObjectsVisible("a_Format", false, false);
	} else {
		fDialog->SetObjectsVisible("v_Format", false, false);
		fDialog->SetObjectsVisible("a_Format", false, true);
	}
	// The import side compares format codes by order, so it depends on SYLK being numbered after
	// the formats that have a platform. A new format code has to be placed with this in mind.
	const bool platform = fSettings->IsImport() ? format <= kIEFormatSYLK : (format != kIEFormatDBF && format != kIEFormatOwnRecords);
	fDialog->SetObjectsVisible("a_Platform", false, platform);
	fDialog->SetObjectsVisible("destination.comment", false, platform);
}

void ImportExportDelegate::FillEncodingPopup()
{
	const sLONG format = fSettings->fFormat;
	std::vector<VString> names;
	std::vector<CharSet> codes;
	VTextConverters::EnumCharsets(names, codes);
	std::vector<VString> shown;
	// fEncodingCodes runs parallel to the popup: element n stands for code n - 1. Every entry is
	// therefore added through the lambda below, which extends both.
	fEncodingCodes.clear();
	auto add = [&](const VString& inName, CharSet inCode) {
		shown.push_back(inName);
		fEncodingCodes.push_back(inCode);
	};
	bool visible = true;
	bool enabled = true;
	GetFormatEncodingChoices(!fSettings->IsImport(), format, enabled, visible);
	if (format == kIEFormatDIF || format == kIEFormatDBF) {
		// Their one character set, shown.
		fDefaultEncoding = GetDefaultCharSetForFormat(format);
		VString name;
		(void)VTextConverters::GetNameFromCharSet(fDefaultEncoding, name);
		add(name, fDefaultEncoding);
	} else if (!visible) {
		// No entry is added, so the code list stays empty. SelectEncodingInPopup and
		// FillEncodingPopupAndSelect then leave the popup and the encoding setting alone.
		fDefaultEncoding = format == kIEFormatXML ? VTC_UTF_8 : VTC_UNKNOWN;
	} else if (format == kIEFormatXML) {
		fDefaultEncoding = VTC_UTF_8;
		for (size_t i = 0; i < codes.size(); ++i) {
			// ISO-2022-JP is not offered for XML.
			if (codes[i] != VTC_ISO_2022_JP)
				add(names[i], codes[i]);
		}
	} else {
		fDefaultEncoding = VTC_UNKNOWN;
		// This entry stands for no named encoding: when it is chosen, OnEncodingChoice stores an
		// empty name.
		add(Localized("DefinedProgrammatically"), VTC_UNKNOWN);
		for (size_t i = 0; i < codes.size(); ++i) {
			// Leaves out the whole range of codes from UTF-16 to UTF-32, which depends on the
			// numeric order of the character set constants.
			if (codes[i] < VTC_UTF_16 || codes[i] > VTC_UTF_32)
				add(names[i], codes[i]);
		}
	}
	FillDialogTextArray(fDialog->GetDialogRecord(), "a_Encode", shown);
	fDialog->SetObjectsVisible("a_Encode", false, visible && !shown.empty());
	fDialog->SetObjectsVisible("encoding.label", false, visible && !shown.empty());
	// With fewer than two entries there is nothing to choose, so the popup is shown but disabled.
	fDialog->SetObjectsEnabled("a_Encode", false, enabled && shown.size() >= 2);
}

void ImportExportDelegate::SelectEncodingInPopup()
{
	if (fEncodingCodes.empty())
		return;
	const CharSet wanted = VTextConverters::GetCharSetFromName(fSettings->fEncoding);
	auto found = std::find(fEncodingCodes.begin(), fEncodingCodes.end(), wanted);
	// A wanted set that is not offered shows the default's entry, and only the popup changes here,
	// not the setting.
	if (found == fEncodingCodes.end())
		found = std::find(fEncodingCodes.begin(), fEncodingCodes.end(), fDefaultEncoding);
	if (found != fEncodingCodes.end())
		SetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_Encode", sLONG(found - fEncodingCodes.begin() + 1));
}

void ImportExportDelegate::FillEncodingPopupAndSelect()
{
	FillEncodingPopup();
	const CharSet wanted = VTextConverters::GetCharSetFromName(fSettings->fEncoding);
	// Unlike SelectEncodingInPopup, this changes the setting: an encoding the new format does not
	// offer is replaced by the name of the default, so that the settings agree with what the popup
	// shows.
	if (!fEncodingCodes.empty() && std::find(fEncodingCodes.begin(), fEncodingCodes.end(), wanted) == fEncodingCodes.end()) {
		VString name;
		(void)VTextConverters::GetNameFromCharSet(fDefaultEncoding, name);
		fSettings->fEncoding = name;
	}
	SelectEncodingInPopup();
}

void ImportExportDelegate::FillPlatformPopup()
{
	// The index of a key is the platform code, from 0 for automatic to 4 for custom.
	static const char* const kKeys[] = { "ImpExp_Platform_Automatic", "ImpExp_Platform_Mac", "ImpExp_Platform_Windows", "ImpExp_Platform_Unix", "ImpExp_Platform_Custom" };
	const sLONG format = fSettings->fFormat;
	const bool import = fSettings->IsImport();
	fPlatformCodes.clear();
	std::vector<VString> shown;
	for (sLONG code = 0; code <= 4; ++code) {
		// Codes that are not available are skipped, so popup positions and codes differ: if 0 is
		// missing, position 1 stands for code 1. fPlatformCodes keeps the code of each position.
		if (IsPlatformAvailable(!import, format, code)) {
			fPlatformCodes.push_back(code);
			shown.push_back(Localized(kKeys[code]));
		}
	}
	FillDialogTextArray(fDialog->GetDialogRecord(), "a_Platform", shown);
	const bool visible = format != kIEFormatDBF && format != kIEFormatOwnRecords && (format != kIEFormatXML || !import);
	fDialog->SetObjectsVisible("a_Platform", false, visible);
	fDialog->SetObjectsVisible("destination.comment", false, visible);
	fDialog->SetObjectsVisible("destination.label", false, visible);
}

void ImportExportDelegate::FillPlatformPopupAndCheck()
{
	FillPlatformPopup();
	auto offered = [&](sLONG inCode) { return std::find(fPlatformCodes.begin(), fPlatformCodes.end(), inCode) != fPlatformCodes.end(); };
	if (!offered(fSettings->fPlatform)) {
		// Falls back to automatic (0), then to Windows (2), and stays as it is when neither is
		// offered. The record delimiter follows the platform, so it is set and shown again with
		// it.
		fSettings->fPlatform = offered(0) ? 0 : offered(2) ? 2 : fSettings->fPlatform;
		(void)GetRecordDelimiterOfPlatform(fSettings->fPlatform, fSettings->fRecordDelimiter);
		ShowDelimiter("a_EndRec", "v_EndRec", fSettings->fRecordDelimiter, kRecordDelimiterTable);
	}
	SyncPlatformPopup();
}

void ImportExportDelegate::SyncPlatformPopup()
{
	auto found = std::find(fPlatformCodes.begin(), fPlatformCodes.end(), fSettings->fPlatform);
	if (found != fPlatformCodes.end())
		SetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_Platform", sLONG(found - fPlatformCodes.begin() + 1));
}

sLONG ImportExportDelegate::GetPlatformFromPopup() const
{
	const sLONG element = GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_Platform");
	// Answers Windows (2) when the popup has no valid current element.
	return element >= 1 && size_t(element) <= fPlatformCodes.size() ? fPlatformCodes[size_t(element - 1)] : 2;
}

void ImportExportDelegate::UpdateDTDOptions()
{
	const sLONG mode = fSettings->fDTDMode;
	fDialog->SetLongVariable("r_NoDTD", mode == kIEDTDNone ? 1 : 0);
	// "r_GenerateDTD" stays on for both generated modes; the inside and outside buttons beneath it
	// tell which of the two holds.
	fDialog->SetLongVariable("r_GenerateDTD", mode == kIEDTDInside || mode == kIEDTDOutside ? 1 : 0);
	fDialog->SetLongVariable("r_InsideDTD", mode == kIEDTDInside ? 1 : 0);
	fDialog->SetLongVariable("r_OutsideDTD", mode == kIEDTDOutside ? 1 : 0);
	fDialog->SetLongVariable("r_ReferExternalDTD", mode == kIEDTDReference ? 1 : 0);
	fDialog->SetObjectsEnabled("b_BrowseExternalDTD", false, mode == kIEDTDReference);
	// The name is shown in reference mode alone, but it stays in the settings and comes back when
	// that mode is chosen again.
	fDialog->SetTextVariable("v_ReferExternalDTD", mode == kIEDTDReference ? fSettings->fDTDName : VString());
}

void ImportExportDelegate::UpdateStyleSheetOptions()
{
	const sLONG mode = fSettings->fStyleSheetMode;
	const bool used = mode != kIEStyleSheetNone;
	fDialog->SetLongVariable("ck_ReferExternalXSL", used ? 1 : 0);
	fDialog->SetLongVariable("r_Insert_XSLT", mode == kIEStyleSheetReference ? 1 : 0);
	fDialog->SetLongVariable("r_Apply_XSLT", mode == kIEStyleSheetApply ? 1 : 0);
	fDialog->SetTextVariable("v_ReferExternalXSL", used ? fSettings->fStyleSheetName : VString());
	for (const char* name : { "b_BrowseExternalXSL", "r_Insert_XSLT", "r_Apply_XSLT" })
		fDialog->SetObjectsEnabled(name, false, used);
}

void ImportExportDelegate::UpdateValidationOptions()
{
	const bool validate = fSettings->fValidateXML;
	// An alternate DTD counts only while validation is on. Switching validation off keeps the
	// name, so switching it on again brings the DTD back.
	const bool alternate = validate && !fSettings->fAlternateDTD.IsEmpty();
	fDialog->SetLongVariable("ck_Validation", validate ? 1 : 0);
	fDialog->SetObjectsEnabled("ck_ReferAlternalDTD", false, validate);
	fDialog->SetLongVariable("ck_ReferAlternalDTD", alternate ? 1 : 0);
	fDialog->SetObjectsEnabled("b_BrowseAlternalDTD", false, alternate);
	fDialog->SetTextVariable("v_ReferAlternalDTD", alternate ? fSettings->fAlternateDTD : VString());
}

void ImportExportDelegate::OnStyleSheetControl(const std::string& inName)
{
	// A radio button reported as off changes nothing here, since the button switched on sets the
	// mode.
	const bool on = fDialog->GetLongVariable(inName.c_str()) != 0;
	if (inName == "ck_ReferExternalXSL")
		// A style sheet used is applied until the reference is chosen.
		fSettings->fStyleSheetMode = !on ? kIEStyleSheetNone : fSettings->fStyleSheetMode == kIEStyleSheetNone ? kIEStyleSheetApply : fSettings->fStyleSheetMode;
	else if (on && fSettings->fStyleSheetMode != kIEStyleSheetNone)
		fSettings->fStyleSheetMode = inName == "r_Insert_XSLT" ? kIEStyleSheetReference : kIEStyleSheetApply;
	// Shows the settings again in every case, so a control whose change was not taken returns to
	// the value in force.
	UpdateStyleSheetOptions();
}

void ImportExportDelegate::BrowseDocumentFile(const char* inKind)
{
	const std::string path = AskFile(fDialog, false, "", inKind);
	if (path.empty())
		return;
	const VString chosen(path.c_str());
	// Any kind other than "xsl" is handled as a DTD.
	if (std::string(inKind) == "xsl") {
		fSettings->fStyleSheetName = chosen;
		// Choosing a style sheet file also switches its use on, and a mode already chosen is kept.
		if (fSettings->fStyleSheetMode == kIEStyleSheetNone)
			fSettings->fStyleSheetMode = kIEStyleSheetApply;
		UpdateStyleSheetOptions();
	} else if (fSettings->IsImport()) {
		fSettings->fAlternateDTD = chosen;
		UpdateValidationOptions();
	} else {
		// The document refers to the DTD by its file name.
		VFilePath file(chosen);
		VString name;
		file.GetFileName(name);
		fSettings->fDTDName = name;
		UpdateDTDOptions();
	}
}

void ImportExportDelegate::ShowDelimiters()
{
	for (size_t i = 0; i < std::size(kDelimiterControls); ++i) {
		const DelimiterControl& control = kDelimiterControls[i];
		if (i < 3) {
			ShowDelimiter(control.fPopup, control.fText, DelimiterSetting(*fSettings, i), *control.fTable);
		} else {
			// Lives for one turn of the loop and writes its byte back unchanged, because
			// ShowDelimiter takes the text as const.
			PaddingSetting padding(PaddingByte(*fSettings, i));
			ShowDelimiter(control.fPopup, control.fText, padding.fBytes, *control.fTable);
		}
	}
}

// Sets every control from the settings and rebuilds the rows, after the dialog is created and
// after a change of format, file or loaded settings. Rows already in the settings survive only if
// fRowsFromSettings was set beforehand.
void ImportExportDelegate::UpdateDialogFromSettings()
{
	DialQzRec* record = fDialog->GetDialogRecord();
	BuildPageList();
	fDialog->SetLongVariable("rb_Create", fSettings->fImportMode == kIEImportCreate ? 1 : 0);
	fDialog->SetLongVariable("rb_Replace", fSettings->fImportMode == kIEImportReplace ? 1 : 0);
	fDialog->SetLongVariable("rb_Update", fSettings->fImportMode == kIEImportUpdate ? 1 : 0);
	SetDialogArrayCurrentElement(record, "a_FormDel", fSettings->fCharDisplay);
	SetDialogArrayCurrentElement(record, "a_FormPad", fSettings->fCharDisplay);
	ShowDelimiters();
	// May replace a platform the format does not offer, and with it the record delimiter. It then
	// shows that delimiter itself, as ShowDelimiters has already run.
	FillPlatformPopupAndCheck();
	fDialog->SetLongVariable("r_all", fSettings->fAllRecords ? 1 : 0);
	fDialog->SetLongVariable("r_Select", fSettings->fAllRecords ? 0 : 1);
	// Has to follow the platform popup, because both set its visibility and the later one wins.
	// This is what hides the platform for ODBC.
	FillFormatList();
	fModeList->RemoveAllItems(true, false, false, false, true);
	const bool canUseForm = CanUseForm();
	for (int32_t mode = 1; mode <= (canUseForm ? 2 : 1); ++mode)
		(void)fModeList->InsertNewItem(ListString(kModeList, mode), mode, 440 + mode, nullptr, mode);
	fDialog->SetLongVariable("t_Mode", fModeList->GetListReference());
	// A form name left in the settings is not enough: the table must still have forms, otherwise
	// the mode by fields is shown.
	const bool byForm = canUseForm && !fSettings->fFormName.IsEmpty();
	fModeList->SetCurrentItem(fModeList->PeekItem(byForm ? 2 : 1));
	ShowFormMode(byForm);
	fDialog->SetLongVariable("ck_Create", fSettings->fCreateTable ? 1 : 0);
	fDialog->SetObjectsVisible("a_Table", false, !fSettings->fCreateTable);
	fDialog->SetObjectsVisible("v_TableName", false, fSettings->fCreateTable);
	fDialog->SetTextVariable("v_TableName", fSettings->fTableName);
	fDialog->SetLongVariable("ck_Index", fSettings->fRebuildIndexes ? 1 : 0);
	// A title text without its flag also counts as a title, so such settings open with the box
	// checked.
	fHasTitle = fSettings->fHasTitle || !fSettings->fTitle.IsEmpty();
	fDialog->SetLongVariable("ck_Title", fHasTitle ? 1 : 0);
	fDialog->SetObjectsVisible("v_Title", false, fHasTitle);
	fDialog->SetObjectsEnabled("v_Title", false, fHasTitle);
	fDialog->SetTextVariable("v_Title", fHasTitle ? fSettings->fTitle : VString());
	// In XML the column titles can be chosen only together with a title.
	if (fSettings->fFormat == kIEFormatXML)
		fDialog->SetObjectsEnabled("ck_ColumnTitle", false, fHasTitle);
	fDialog->SetLongVariable("ck_ColumnTitle", fSettings->fWithColumnTitles ? 1 : 0);
	fDialog->SetLongVariable("ck_LineNumber", fSettings->fWithLineNumbers ? 1 : 0);
	fDialog->SetLongVariable("v_FirstLine", fSettings->fFirstImportedLine);
	FillEncodingPopupAndSelect();
	fDialog->SetLongVariable("ck_ReplaceSP", fSettings->fReplaceSpaces ? 1 : 0);
	fDialog->SetLongVariable("ck_Indented", fSettings->fWithIndentation ? 1 : 0);
	UpdateDTDOptions();
	UpdateStyleSheetOptions();
	UpdateValidationOptions();
	fDialog->SetLongVariable("ck_BOM", fSettings->fWithBOM ? 1 : 0);
	fDialog->SetObjectsVisible("ck_BOM", false, IsTextFormat(fSettings->fFormat));
	fDialog->SetLongVariable("ck_EncodePicture", fSettings->fPictureAsPNG ? 1 : 0);
	fDialog->SetLongVariable("ck_EncodeBinary", fSettings->fBinaryAsBase64 ? 1 : 0);
	if (byForm)
		FillFormListItems();
	// Must precede RebuildRows, since an import's default mapping looks for its fields in this
	// list.
	FillFieldList();
	ShowPathInVariable(*fDialog, "v_FileName", VString(fSettings->GetFilePath().c_str()));
	RebuildRows(true);
	UpdateRecordCount();
	UpdateOKButton();
}

void ImportExportDelegate::UpdateRecordCount()
{
	// The engine's count may be negative, so its size is shown.
	if (IE* engine = GetSourceEngine(); engine && fSettings->IsImport())
		fDialog->SetLongVariable("v_SelRec", std::abs(engine->GetRecordCount()));
	else
		fDialog->SetLongVariable("v_SelRec", CountRecordsToExport());
}

void ImportExportDelegate::ShowDelimiter(const char* inPopup, const char* inText, const std::string& inSetting, const DelimiterTable& inTable)
{
	SetDialogArrayCurrentElement(fDialog->GetDialogRecord(), inPopup, sLONG(FindDelimiterEntry(inTable, inSetting)));
	fDialog->SetTextVariable(inText, FormatDelimiterText(inSetting, fSettings->fCharDisplay));
}

void ImportExportDelegate::SelectDelimiterFromPopup(const char* inPopup, const char* inText, std::string& ioSetting, const DelimiterTable& inTable)
{
	const sLONG element = GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), inPopup);
	// The popup counts from 1 and the table from 0. An entry without a value stands for a text of
	// the user's own: the setting stays as it is and the cursor goes to the text variable.
	if (element >= 1 && size_t(element) <= inTable.fCount && inTable.fEntries[element - 1].fValue) {
		ioSetting = inTable.fEntries[element - 1].fValue;
		fDialog->SetTextVariable(inText, FormatDelimiterText(ioSetting, fSettings->fCharDisplay));
	} else {
		fDialog->GotoObject(inText);
	}
}

// Returns whether the setting changed. The typed text is taken if it differs from the setting as
// shown and is either empty or within the range of the current notation.
bool ImportExportDelegate::ReadDelimiterText(const char* inPopup, const char* inText, std::string& ioSetting, const DelimiterTable& inTable)
{
	const VString typed = fDialog->GetTextVariable(inText);
	bool changed = false;
	// A text that gives no delimiter as it stands is refused: the setting is shown again.
	if (typed != FormatDelimiterText(ioSetting, fSettings->fCharDisplay) && (typed.IsEmpty() || IsDelimiterTextInRange(typed, fSettings->fCharDisplay))) {
		// The text is turned into bytes and then cut at the first NUL: the bytes 41 00 42 leave
		// 41. Without a NUL, find gives npos and the smaller value keeps the full length.
		std::string parsed = ParseDelimiterText(typed, fSettings->fCharDisplay);
		// A NUL ends the setting's bytes.
		parsed.resize(std::min(parsed.find('\0'), parsed.size()));
		changed = parsed != ioSetting;
		ioSetting = parsed;
	}
	ShowDelimiter(inPopup, inText, ioSetting, inTable);
	return changed;
}

void ImportExportDelegate::DeleteAllRows()
{
	IE_FieldList& rows = GetRows();
	// The rows of an import are the columns of its file, so they stay and lose only their fields.
	// The rows of an export are removed.
	if (fSettings->IsImport()) {
		for (auto& row : rows)
			row->SetItem(IE_Item());
	} else {
		fSettings->FreeExportItems();
	}
	fCurrentRow = 0;
	UpdateRowsExtent();
}

void ImportExportDelegate::RefreshRows()
{
	// An export has no source whose columns depend on the options.
	if (!fSettings->IsImport())
		return;
	IE* engine = GetSourceEngine();
	if (!engine)
		return;
	// The columns read again with the options in force.
	engine->ReleaseConverters();
	// Analyze makes the columns, so the old ones are removed first, as wherever it is called here.
	// The delimiters are prepared in between because they decide where a column ends.
	fSettings->FreeImportItems();
	engine->PrepareDelimiters();
	(void)engine->Analyze();
	// Cleared so that the new columns get a fresh mapping by type; a flag left over would keep
	// them without one.
	fRowsFromSettings = false;
	RebuildRows(true);
	UpdateRecordCount();
}

// Reads the source's columns again. With inKeepOptions each column position keeps its field,
// without it the mapping starts anew as in RefreshRows. Exports and an import without an engine
// are left alone.
void ImportExportDelegate::ReloadSettings(bool inKeepOptions)
{
	IE* engine = GetSourceEngine();
	if (!fSettings->IsImport() || !engine)
		return;
	if (!inKeepOptions) {
		RefreshRows();
		return;
	}
	// The fields the columns go to, by position: the columns read again take them.
	std::vector<IE_Item> mapped;
	for (const auto& column : fSettings->GetImportItems())
		mapped.push_back(column->GetItem());
	engine->ReleaseConverters();
	fSettings->FreeImportItems();
	engine->PrepareDelimiters();
	(void)engine->Analyze();
	IE_FieldList& columns = fSettings->GetImportItems();
	// Stops at the shorter list: when five columns become three, the first three fields are kept;
	// when three become five, the last two get no field here.
	for (size_t i = 0; i < columns.size() && i < mapped.size(); ++i)
		columns[i]->SetItem(mapped[i]);
	// Keeps RebuildRows from replacing the mapping just put back.
	fRowsFromSettings = true;
	RebuildRows(false);
	UpdateRowsExtent();
	UpdateRecordCount();
}

void ImportExportDelegate::OnTitleCheck()
{
	fHasTitle = fDialog->GetLongVariable("ck_Title") != 0;
	fDialog->SetObjectsEnabled("v_Title", false, fHasTitle);
	fDialog->SetObjectsVisible("v_Title", false, fHasTitle);
	// The text moves between the variable and the settings, so a title switched off and on again
	// is not lost.
	if (fHasTitle) {
		fDialog->SetTextVariable("v_Title", fSettings->fTitle);
	} else {
		fSettings->fTitle = fDialog->GetTextVariable("v_Title");
		fDialog->SetTextVariable("v_Title", VString());
	}
	if (fSettings->fFormat == kIEFormatXML)
		fDialog->SetObjectsEnabled("ck_ColumnTitle", false, fHasTitle);
}

void ImportExportDelegate::ShowFormMode(bool inByForm)
{
	for (const char* name : { "l_Fields", "b_AddField", "b_AddAll", "b_DelField", "b_DelAll", "b_DefaultFields" })
		fDialog->SetObjectsVisible(name, false, !inByForm);
	fDialog->SetObjectsVisible("ck_Create", false, !inByForm && fSettings->IsImport());
	fDialog->SetObjectsVisible("l_Form", false, inByForm);
	fDialog->SetObjectsVisible("Preview", false, inByForm);
}

void ImportExportDelegate::OnModeChoice()
{
	// The rows of a new table do not come from a form, and "t_Mode" is disabled meanwhile.
	if (fSettings->fCreateTable)
		return;
	VTreeItem* current = fModeList->GetCurrentItem().Get();
	const bool byForm = current && current->GetReference() == 2 && CanUseForm();
	if (byForm) {
		// The rows of the fields kept for the way back.
		TakeSettingsSnapshot();
		// Must come after the snapshot, which would otherwise hold no fields to return to.
		DeleteAllRows();
		FillFormListItems();
		// ReadFormChoice takes the name from the list's current item, so the first form is made
		// current before it is called. The form name must in turn be set before RebuildRows, which
		// picks the form as its source by that name.
		fFormList->SetCurrentItem(fFormList->PeekItem(1));
		ReadFormChoice();
		ShowFormMode(true);
		RebuildRows(false);
		return;
	}
	// Cleared before the rebuild, because a form name still set would lead RebuildRows back to the
	// form.
	fSettings->fFormName = VString();
	ShowFormMode(false);
	DeleteAllRows();
	(void)RestoreSettingsSnapshot();
	FillFieldList();
	// After a successful restore this keeps the restored rows. Otherwise, with no snapshot or one
	// of another table, it makes default rows, an import pairing columns and fields by position.
	RebuildRows(false);
}

bool ImportExportDelegate::CanUseForm() const
{
	return fForms && fSettings->fTable > 0 && fSettings->fFormat != kIEFormatODBC && !fForms->ListForms(fSettings->fTable).empty();
}

// The name may stay in the settings while forms cannot be used, for example with ODBC, so both
// conditions are needed.
bool ImportExportDelegate::UsesForm() const { return CanUseForm() && !fSettings->fFormName.IsEmpty(); }

void ImportExportDelegate::FillFormListItems()
{
	fFormList->RemoveAllItems(true, false, false, false, true);
	if (fForms && fSettings->fTable > 0) {
		const std::vector<VString> forms = fForms->ListForms(fSettings->fTable);
		for (size_t i = 0; i < forms.size(); ++i) {
			VRefPtr<VTreeItem> item = fFormList->InsertNewItem(forms[i], int32_t(i + 1), 501, nullptr, int32_t(i + 1));
			// Refilling the list loses its current item, so the form named in the settings is made
			// current again.
			if (forms[i] == fSettings->fFormName)
				fFormList->SetCurrentItem(item.Get());
		}
	}
	fDialog->SetLongVariable("l_Form", fFormList->GetListReference());
}

void ImportExportDelegate::ReadFormChoice()
{
	VTreeItem* current = fFormList->GetCurrentItem().Get();
	// With no current item the name becomes empty, which means that no form is used.
	fSettings->fFormName = current ? current->GetText() : VString();
}

void ImportExportDelegate::BuildRowsFromForm()
{
	if (!fForms || fSettings->fTable == 0)
		return;
	const std::vector<IE_FormObject> objects = fForms->ListFormObjects(fSettings->fTable, fSettings->fFormName);
	if (fSettings->IsImport()) {
		// The columns come from the file and stay; the form's objects only decide which fields
		// they go to.
		fSettings->MapImportItemsFromForm(objects);
		return;
	}
	// The objects a column of the format carries, in the form's order.
	std::vector<IE_FormObject> carried;
	for (const IE_FormObject& object : objects) {
		sWORD kind = object.fKind;
		sWORD length = 0;
		// An object without a table number belongs to the table of the settings.
		const sWORD table = object.fTable != 0 ? object.fTable : fSettings->fTable;
		// An object without a field passes this test with its own kind unchecked. One with a field
		// is dropped when the field is missing or the format cannot carry its kind.
		if (object.fField != 0 && (!fSettings->GetStructure()->GetField(table, object.fField, &kind, &length, nullptr) || !IsFieldOfFormat(kind)))
			continue;
		carried.push_back(object);
	}
	GetRows().clear();
	fSettings->BuildExportItemsFromForm(carried);
}

VTree* ImportExportDelegate::GetListOfVariable(const VString& inName) const
{
	const std::string name = inName.ToUTF8();
	// Null for a name that belongs to none of the four lists, which tells OnObjectMouseEvent that
	// there is no current item to set.
	return name == "t_Page" ? fPageList.Get() : name == "t_Mode" ? fModeList.Get() : name == "l_Fields" ? fFieldList.Get() : name == "l_Form" ? fFormList.Get() : nullptr;
}

void ImportExportDelegate::OnCreateTableCheck()
{
	fSettings->fCreateTable = fDialog->GetLongVariable("ck_Create") != 0;
	fDialog->SetObjectsEnabled("t_Mode", false, !fSettings->fCreateTable);
	fDialog->SetObjectsVisible("ck_ColumnTitle", false, fSettings->fCreateTable || !fSettings->IsImport());
	fDialog->SetObjectsVisible("v_TableName", false, fSettings->fCreateTable);
	fDialog->SetObjectsVisible("a_Table", false, !fSettings->fCreateTable);
	fDialog->SetObjectsVisible("b_DefaultFields", false, !fSettings->fCreateTable);
	// BuildRowsForNewTable replaces the field list with names made from the columns. When the box
	// is unchecked, the list has to show the table's fields again before RebuildRows maps columns
	// to them.
	if (fSettings->fCreateTable)
		fDialog->SetTextVariable("v_TableName", fSettings->fTableName);
	else
		FillFieldList();
	DeleteAllRows();
	RebuildRows(true);
}

void ImportExportDelegate::OnFormatChoice()
{
	const sLONG element = GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_Format");
	const std::vector<sLONG> choices = GetFormatChoices();
	// Choosing the format already in force ends here, so the source is not read again and the rows
	// stay.
	if (element < 1 || size_t(element) > choices.size() || choices[size_t(element - 1)] == fSettings->fFormat)
		return;
	const sLONG format = choices[size_t(element - 1)];
	const sLONG old = fSettings->fFormat;
	// An import may refuse the new format; it then sets the popup back itself and fFormat keeps
	// the old value.
	ChangeFormat(old, format);
	UpdateRowsExtent();
	fFieldArea->SyncFormatControls();
}

void ImportExportDelegate::OnPlatformChoice()
{
	const sLONG platform = GetPlatformFromPopup();
	fSettings->fPlatform = platform;
	if (GetRecordDelimiterOfPlatform(platform, fSettings->fRecordDelimiter))
		ShowDelimiter("a_EndRec", "v_EndRec", fSettings->fRecordDelimiter, kRecordDelimiterTable);
	// A custom platform leaves the delimiter to the user, so the page where it is typed is opened.
	if (platform == 4)
		ShowPage(kIEPageDelimiters, true);
	// The record delimiter decides where lines end, so an import's columns have to be found again.
	RefreshRows();
}

void ImportExportDelegate::OnEncodingChoice()
{
	const sLONG element = GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_Encode");
	if (element < 1 || size_t(element) > fEncodingCodes.size())
		return;
	VString name;
	// The unknown set, and one that has no name, are stored as an empty name.
	if (fEncodingCodes[size_t(element - 1)] == VTC_UNKNOWN || !VTextConverters::GetNameFromCharSet(fEncodingCodes[size_t(element - 1)], name))
		name = VString();
	fSettings->fEncoding = name;
	// Another encoding changes how the text reads, so the file is read again while each column
	// position keeps its field.
	ReloadSettings(true);
}

namespace {

// The check boxes that only set their option.
struct OptionBox {
	const char* fName;
	// A pointer to the option's member: OnObjectCommand writes through it, so a box that does no
	// more than store its state needs just a line in the table.
	bool IE_Settings::*fOption;
};
constexpr OptionBox kOptionBoxes[] = {
	{ "ck_LineNumber", &IE_Settings::fWithLineNumbers },
	{ "ck_EncodePicture", &IE_Settings::fPictureAsPNG },
	{ "ck_EncodeBinary", &IE_Settings::fBinaryAsBase64 },
	{ "ck_BOM", &IE_Settings::fWithBOM },
	{ "ck_Index", &IE_Settings::fRebuildIndexes },
	{ "ck_ReplaceSP", &IE_Settings::fReplaceSpaces },
	{ "ck_Indented", &IE_Settings::fWithIndentation },
};

// The controls whose event is one operation of the controller.
struct ControlAction {
	const char* fName;
	// A call through a pointer to a virtual member reaches the subclass's version, so one entry
	// such as "b_Browse" serves both import and export.
	void (ImportExportDelegate::*fAction)();
};
constexpr ControlAction kControlActions[] = {
	{ "ck_Title", &ImportExportDelegate::OnTitleCheck },
	{ "ck_Create", &ImportExportDelegate::OnCreateTableCheck },
	{ "a_Format", &ImportExportDelegate::OnFormatChoice },
	{ "a_Platform", &ImportExportDelegate::OnPlatformChoice },
	{ "a_Encode", &ImportExportDelegate::OnEncodingChoice },
	{ "a_Table", &ImportExportDelegate::OnTableChoice },
	{ "t_Mode", &ImportExportDelegate::OnModeChoice },
	{ "b_AddField", &ImportExportDelegate::AddRowForSelectedField },
	{ "b_AddAll", &ImportExportDelegate::AddAllRows },
	{ "b_DelField", &ImportExportDelegate::DeleteSelectedRows },
	{ "b_DelAll", &ImportExportDelegate::DeleteAllRows },
	{ "b_Browse", &ImportExportDelegate::BrowseDestination },
	{ "b_Save", &ImportExportDelegate::SaveSettingsFile },
	{ "b_Load", &ImportExportDelegate::LoadSettingsFile },
	{ "b_DefaultDel", &ImportExportDelegate::ResetDelimiters },
};

// The delimiter (0 to 2) or padding (3 to 5) a popup or text variable edits; npos for none.
size_t DelimiterControlOf(const std::string& inName)
{
	for (size_t i = 0; i < std::size(kDelimiterControls); ++i) {
		if (inName == kDelimiterControls[i].fPopup || inName == kDelimiterControls[i].fText)
			return i;
	}
	return std::string::npos;
}

} // namespace

void ImportExportDelegate::OnTableChoice()
{
	const sWORD table = GetTableNumberOfElement(GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_Table"));
	if (table <= 0 || table == fSettings->fTable)
		return;
	// Done while the old table is still set, since the rows refer to its fields. The field list is
	// then filled for the new table before the rebuild, because an import maps its columns to the
	// fields in that list.
	DeleteAllRows();
	fSettings->fTable = table;
	FillFieldList();
	RebuildRows(true);
	UpdateRecordCount();
}

void ImportExportDelegate::AddRowForSelectedField()
{
	VTreeItem* current = fFieldList ? fFieldList->GetCurrentItem().Get() : nullptr;
	if (!current)
		return;
	const int32_t position = fFieldList->GetItemPosition(current);
	ChooseListItem(position);
	// Moving on lets repeated clicks add one field after another. At the end of the list the last
	// field stays current.
	if (VTreeItem* next = fFieldList->PeekItem(position + 1))
		fFieldList->SetCurrentItem(next);
	UpdateRowsExtent();
}

void ImportExportDelegate::AddAllRows()
{
	for (int32_t i = 1; fFieldList && i <= fFieldList->GetCount(); ++i)
		ChooseListItem(i);
	UpdateRowsExtent();
}

void ImportExportDelegate::DeleteSelectedRows()
{
	IE_FieldList& rows = GetRows();
	// The selection is read from the area's item views by row position, so the area is matched to
	// the rows first.
	fFieldArea->SyncRows();
	std::vector<size_t> chosen;
	for (size_t i = 0; i < fFieldArea->CountRows(); ++i)
		if (fFieldArea->GetItemView(i).IsSelected())
			chosen.push_back(i);
	// Without a selection the current row is the one deleted.
	if (chosen.empty() && fCurrentRow < rows.size())
		chosen.push_back(fCurrentRow);
	// From the last, so that the positions of the others stay.
	for (auto row = chosen.rbegin(); row != chosen.rend(); ++row) {
		// Of rows 1 and 3, row 3 goes first and row 1 keeps its position. An export removes the
		// row, a fixed width import merges the column into its neighbour, and another import keeps
		// the column and clears its field.
		if (!fSettings->IsImport())
			rows.erase(rows.begin() + std::ptrdiff_t(*row));
		else if (fSettings->fFormat == kIEFormatFixedText)
			(void)SetRowWidth(*row, 0);
		else
			MapListItem(rows, *row, IE_Item());
	}
	fFieldArea->DeselectAll();
	UpdateRowsExtent();
	// Keeps the current row within the rows left, or at 0 when there are none.
	fCurrentRow = std::min(fCurrentRow, rows.empty() ? 0 : rows.size() - 1);
}

// Changes a column's width in fixed width text and returns false, with nothing changed, when the
// width cannot be taken. An export's widths are independent of one another. An import's columns
// divide the file's line between them, so what one gains its neighbour loses.
bool ImportExportDelegate::SetRowWidth(size_t inRow, sLONG inWidth)
{
	constexpr sLONG kMaxWidth = 32767;
	IE_FieldList& rows = GetRows();
	if (fSettings->fFormat != kIEFormatFixedText || inRow >= rows.size() || inWidth < 0 || inWidth > kMaxWidth)
		return false;
	// A column without a width counts as 10 wide.
	auto widthOf = [&](size_t inIndex) { return sLONG(rows[inIndex]->GetWidth() > 0 ? rows[inIndex]->GetWidth() : 10); };
	const sLONG old = widthOf(inRow);
	if (!fSettings->IsImport()) {
		if (inWidth < 1)
			return false;
		rows[inRow]->SetWidth(sWORD(inWidth));
		return true;
	}
	if (inWidth == 0) {
		// The column's characters go to the column before it (after it for the first); one
		// column stays.
		if (rows.size() < 2)
			return false;
		// With widths 10, 5 and 8, removing either the first or the second column leaves 15 and 8.
		// The merged width is capped at kMaxWidth.
		const size_t neighbour = inRow > 0 ? inRow - 1 : 1;
		rows[neighbour]->SetWidth(sWORD(std::min(kMaxWidth, widthOf(neighbour) + old)));
		rows.erase(rows.begin() + std::ptrdiff_t(inRow));
		fCurrentRow = std::min(fCurrentRow, rows.size() - 1);
		return true;
	}
	if (inRow + 1 < rows.size()) {
		// The sum of the two stays the same, so the columns after them keep their place: 10 and 5
		// with the first set to 12 become 12 and 3. A width of 15 is refused, as it would leave
		// the second with nothing.
		const sLONG next = widthOf(inRow + 1);
		if (inWidth >= old + next)
			return false;
		rows[inRow]->SetWidth(sWORD(inWidth));
		rows[inRow + 1]->SetWidth(sWORD(old + next - inWidth));
		return true;
	}
	// The last column: narrower only, the rest a new column.
	if (inWidth >= old)
		return false;
	// Narrowing a last column of 10 to 4 adds a column of 6 after it, so no characters of the line
	// are lost.
	rows[inRow]->SetWidth(sWORD(inWidth));
	(void)fSettings->AddImportItem(kIEKindAlpha, VString(), sWORD(old - inWidth));
	return true;
}

void ImportExportDelegate::ResetDelimiters()
{
	fSettings->fFieldDelimiter = "\t";
	(void)GetRecordDelimiterOfPlatform(fSettings->fPlatform == 4 ? 0 : fSettings->fPlatform, fSettings->fRecordDelimiter);
	fSettings->fFileDelimiter.clear();
	// A custom platform (4) has no standard delimiter to go back to, so automatic (0) is asked for
	// instead. The platform is then worked out from the delimiter obtained, which keeps the popup
	// and the text in agreement.
	fSettings->fPlatform = ClassifyRecordDelimiter(fSettings->fRecordDelimiter);
	SyncPlatformPopup();
	ShowDelimiters();
	RefreshRows();
}

// Handles a change in the popup or the text of one delimiter or padding. inControl must be a valid
// index of kDelimiterControls, and inFromText tells which of the two controls the value comes
// from.
void ImportExportDelegate::OnDelimiterControl(size_t inControl, bool inFromText)
{
	const DelimiterControl& control = kDelimiterControls[inControl];
	if (inControl >= 3) {
		// A padding: one byte, a space when none is given.
		PaddingSetting padding(PaddingByte(*fSettings, inControl));
		// Kept so that a text of another length can be undone. The byte in the settings changes
		// when padding goes out of scope at the return.
		const std::string before = padding.fBytes;
		if (inFromText)
			(void)ReadDelimiterText(control.fPopup, control.fText, padding.fBytes, *control.fTable);
		else
			SelectDelimiterFromPopup(control.fPopup, control.fText, padding.fBytes, *control.fTable);
		if (padding.fBytes.size() != 1) {
			// A padding is one character: another text is refused.
			padding.fBytes = before;
			ShowDelimiter(control.fPopup, control.fText, padding.fBytes, *control.fTable);
		}
		return;
	}
	// A reference into the settings, so the calls below change them directly; the copy beside it
	// is what shows whether anything changed.
	std::string& setting = DelimiterSetting(*fSettings, inControl);
	const std::string before = setting;
	if (inFromText)
		(void)ReadDelimiterText(control.fPopup, control.fText, setting, *control.fTable);
	else
		SelectDelimiterFromPopup(control.fPopup, control.fText, setting, *control.fTable);
	// Reading the file again makes a new mapping of the columns, so it is spared when the value is
	// the same.
	if (setting == before)
		return;
	if (inControl == 1) {
		// A record delimiter typed or picked may belong to another platform, so the platform
		// follows it.
		fSettings->fPlatform = ClassifyRecordDelimiter(fSettings->fRecordDelimiter);
		SyncPlatformPopup();
	}
	RefreshRows();
}

// Finds the operation of a control by its name: the option boxes first, then the action table,
// then the delimiters, and last the controls that need code of their own. An unknown name changes
// no setting but still refreshes the OK button and the field area.
void ImportExportDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject* /*inObject*/, const VString& inObjectName)
{
	if (!fDialog)
		fDialog = inDialog;
	const std::string name = inObjectName.ToUTF8();
	auto flag = [&](const char* inName) { return fDialog->GetLongVariable(inName) != 0; };
	const auto box = std::find_if(std::begin(kOptionBoxes), std::end(kOptionBoxes), [&](const OptionBox& inBox) { return name == inBox.fName; });
	const auto action = std::find_if(std::begin(kControlActions), std::end(kControlActions), [&](const ControlAction& inAction) { return name == inAction.fName; });
	const size_t delimiter = DelimiterControlOf(name);
	if (box != std::end(kOptionBoxes)) {
		fSettings->*(box->fOption) = flag(box->fName);
	} else if (action != std::end(kControlActions)) {
		(this->*(action->fAction))();
	} else if (delimiter != std::string::npos) {
		// Names in "v_" are the text variables and those in "a_" the popups.
		OnDelimiterControl(delimiter, name[0] == 'v');
	} else if (name == "r_all" || name == "r_Select") {
		fSettings->fAllRecords = flag("r_all");
		UpdateRecordCount();
	} else if (name == "ck_ColumnTitle") {
		fSettings->fWithColumnTitles = flag("ck_ColumnTitle");
		if (fSettings->IsImport() && GetSourceEngine()) {
			// The title line is not data, so the first imported line moves with the box: 1 becomes
			// 2 when it is checked and 1 again when it is cleared. It does not go below 1.
			fSettings->fFirstImportedLine = std::max<sLONG>(1, fSettings->fFirstImportedLine + (fSettings->fWithColumnTitles ? 1 : -1));
			fDialog->SetLongVariable("v_FirstLine", fSettings->fFirstImportedLine);
			// The columns are read again; each keeps the field the user gave it (a new
			// table's rows are named after the titles, so they are made anew).
			ReloadSettings(!fSettings->fCreateTable);
		}
	} else if (name == "b_OK" || name == "bOK") {
		OnDialogAccepted(fDialog);
	} else if (name == "rb_Create" || name == "rb_Replace" || name == "rb_Update") {
		// The button of the group that goes off can send an event as well; only the one that is on
		// sets the mode.
		if (flag(name.c_str()))
			fSettings->fImportMode = name == "rb_Create" ? kIEImportCreate : name == "rb_Replace" ? kIEImportReplace : kIEImportUpdate;
	} else if (name == "t_Page") {
		VTreeItem* current = fPageList ? fPageList->GetCurrentItem().Get() : nullptr;
		ShowPage(GetPageOfListItem(current ? fPageList->GetItemPosition(current) : 1), false);
	} else if (name == "a_FormDel" || name == "a_FormPad") {
		const sLONG notation = GetDialogArrayCurrentElement(fDialog->GetDialogRecord(), name.c_str());
		// Both popups edit the one notation setting, so each is set to the choice made in the
		// other, and all delimiters and paddings are written again in it.
		if (notation >= kDelimiterAsCharacters && notation <= kDelimiterAsHexadecimal) {
			fSettings->fCharDisplay = notation;
			SetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_FormDel", notation);
			SetDialogArrayCurrentElement(fDialog->GetDialogRecord(), "a_FormPad", notation);
			ShowDelimiters();
		}
	} else if (IsFormatPopup(inObjectName)) {
		fFieldArea->ApplyFormatToSelectedRows(name.c_str());
		fFieldArea->SyncFormatControls();
	} else if (name == "b_DefaultFields") {
		RedoDefaultRows(false);
	} else if (name == "l_Form") {
		// The form name has to be read before the rows are built from it. Deleting the rows in
		// between clears what the form chosen before had put there.
		ReadFormChoice();
		DeleteAllRows();
		BuildRowsFromForm();
	} else if (name == "r_NoDTD" || name == "r_GenerateDTD" || name == "r_ReferExternalDTD") {
		// Generating a DTD starts with the one inside the document; the buttons below it switch to
		// an outside one.
		if (flag(name.c_str()))
			fSettings->fDTDMode = name == "r_NoDTD" ? kIEDTDNone : name == "r_GenerateDTD" ? kIEDTDInside : kIEDTDReference;
		UpdateDTDOptions();
	} else if (name == "r_InsideDTD" || name == "r_OutsideDTD") {
		fSettings->fDTDMode = name == "r_InsideDTD" ? kIEDTDInside : kIEDTDOutside;
		UpdateDTDOptions();
	} else if (name == "ck_ReferExternalXSL" || name == "r_Insert_XSLT" || name == "r_Apply_XSLT") {
		OnStyleSheetControl(name);
	} else if (name == "b_BrowseExternalXSL" || name == "b_BrowseExternalDTD" || name == "b_BrowseAlternalDTD") {
		BrowseDocumentFile(name == "b_BrowseExternalXSL" ? "xsl" : "dtd");
	} else if (name == "ck_Validation") {
		fSettings->fValidateXML = flag("ck_Validation");
		UpdateValidationOptions();
	} else if (name == "ck_ReferAlternalDTD") {
		// On, the DTD is to be chosen; off, the document's own validates.
		if (flag("ck_ReferAlternalDTD")) {
			// Checking the box only enables the button. The setting stays empty until a file is
			// picked, so a later refresh clears the box if none was.
			fDialog->SetObjectsEnabled("b_BrowseAlternalDTD", false, true);
		} else {
			fSettings->fAlternateDTD = VString();
			UpdateValidationOptions();
		}
	} else if (name == "v_FirstLine") {
		const sLONG line = fDialog->GetLongVariable("v_FirstLine");
		// The snapshot must precede RefreshRows, which frees the columns and maps the new ones
		// afresh.
		if (line >= 1 && line != fSettings->fFirstImportedLine) {
			TakeSettingsSnapshot();
			fSettings->fFirstImportedLine = line;
			RefreshRows();
		} else if (line < 1) {
			// A line below 1 is not taken, and the value in force is shown again.
			fDialog->SetLongVariable("v_FirstLine", fSettings->fFirstImportedLine);
		}
	}
	UpdateOKButton();
	RedrawFieldArea();
}

void ImportExportDelegate::RedrawFieldArea()
{
	if (fDialog)
		fFieldArea->GetPaneContent()->Invalidate();
}

bool WriteBagAsXMLFile(const VValueBag& inBag, const VString& inRoot, const std::string& inPath)
{
	VString xml;
	inBag.DumpXML(xml, inRoot, true);
	// Binary mode writes the line ends as they are in the text, and an existing file is emptied
	// first.
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml.ToUTF8();
	// Closing flushes what is still buffered, so a write that fails at that point is also seen by
	// the test below.
	out.close();
	return !out.fail();
}

// --- IE_ImportDelegate

IE_ImportDelegate::IE_ImportDelegate(bool inUseVirtualStructure, IE_Settings* inSettings, bool inRowsFromSettings)
	: ImportExportDelegate(inUseVirtualStructure, inSettings, inRowsFromSettings)
{
	TakeDetectedFileProperties();
}

void IE_ImportDelegate::TakeDetectedFileProperties()
{
	IE* engine = fSettings->GetEngine();
	// The detected encoding is used for the two text formats, and only when the engine does not
	// read through filtered converters.
	if (!engine || !IsTextFormat(fSettings->fFormat) || engine->UsesFilteredConverters())
		return;
	const CharSet detected = engine->GetCharSet();
	// Compared by character set and not by name, so another name for the same set stays in the
	// settings.
	if (detected != VTC_UNKNOWN && detected != VTextConverters::GetCharSetFromName(fSettings->fEncoding)) {
		VString name;
		if (VTextConverters::GetNameFromCharSet(detected, name))
			fSettings->fEncoding = name;
	}
}

void IE_ImportDelegate::AssignFieldToRow(sWORD inTable, sWORD inField, size_t inRow)
{
	IE_FieldList& rows = GetRows();
	if (inRow >= rows.size())
		return;
	// A field receives at most one column: a column that held it before loses it, and the given
	// row then takes it.
	for (size_t i = 0; i < rows.size(); ++i) {
		const IE_Item& item = rows[i]->GetItem();
		if (i != inRow && item.GetTableNumber() == inTable && item.GetField() == inField)
			MapListItem(rows, i, IE_Item());
	}
	MapListItem(rows, inRow, IE_Item(inTable, inField, VString()));
}

void IE_ImportDelegate::ChooseListItem(sLONG inPosition)
{
	if (fSettings->fFormat == kIEFormatFixedText) {
		// The current column is split, its new part taking the field.
		if (GetFieldArea().SplitCurrentRow())
			AssignListItemToRow(inPosition, fCurrentRow);
		return;
	}
	sWORD table = 0;
	sWORD field = 0;
	if (GetListItemTarget(inPosition, table, field))
		(void)GetFieldArea().InsertRow(table, field, VString());
}

void IE_ImportDelegate::BuildDefaultRows(bool inMatchByType)
{
	if (!GetSourceEngine()) {
		MakeDialogTextArray(fDialog->GetDialogRecord(), "a_TableName");
		return;
	}
	const IE_Structure* structure = fSettings->GetStructure();
	IE_FieldList& rows = GetRows();
	// Positions in the field list count from 1, so there is one element more than fields and index
	// 0 is unused.
	std::vector<bool> held(size_t(fFieldList->GetCount() + 1), false);
	for (size_t c = 0; c < rows.size(); ++c) {
		IE_Item mapped;
		// Each column takes the first compatible field no earlier column holds. With a text and a
		// number column and the fields number, text, number, and only equal types compatible, the
		// first column goes to field 2 and the second to field 1.
		if (inMatchByType) {
			for (int32_t i = 1; i <= fFieldList->GetCount(); ++i) {
				VTreeItem* item = fFieldList->PeekItem(i);
				const sWORD table = sWORD(reinterpret_cast<intptr_t>(item->GetUserData()));
				sWORD kind = -1;
				sWORD length = 0;
				if (held[size_t(i)] || !structure->GetField(table, sWORD(item->GetReference()), &kind, &length, nullptr) || !AreTypesCompatible(rows[c]->GetKind(), kind))
					continue;
				held[size_t(i)] = true;
				mapped = IE_Item(table, sWORD(item->GetReference()), VString());
				break;
			}
		} else if (VTreeItem* item = fFieldList->PeekItem(int32_t(c + 1))) {
			// By position, the first column goes to the first field in the list, the second to the
			// second, and so on.
			mapped = IE_Item(sWORD(reinterpret_cast<intptr_t>(item->GetUserData())), sWORD(item->GetReference()), VString());
		}
		// Also runs when nothing was found: the empty item then clears a field left from an
		// earlier mapping.
		MapListItem(rows, c, mapped);
	}
}

void IE_ImportDelegate::BuildRowsForNewTable()
{
	if (!GetSourceEngine()) {
		MakeDialogTextArray(fDialog->GetDialogRecord(), "a_TableName");
		return;
	}
	// Each column makes a field of the new table, named after its title.
	fFieldList->RemoveAllItems(true, false, false, false, true);
	IE_FieldList& rows = GetRows();
	for (size_t c = 0; c < rows.size(); ++c) {
		VString name = rows[c]->GetTitle();
		if (name.IsEmpty()) {
			// A column without a title is named by its position, so the third becomes "Field3".
			name = VString("Field");
			name.AppendLong(sLONG(c + 1));
		}
		// The column gets no field yet. Its entry in the field list carries the column's number as
		// the reference and no table.
		MapListItem(rows, c, IE_Item());
		(void)fFieldList->InsertNewItem(name, int32_t(c + 1), 0, nullptr, int32_t(c + 1));
	}
	fDialog->SetLongVariable("l_Fields", fFieldList->GetListReference());
}

void IE_ImportDelegate::ChangeFormat(sLONG /*inOld*/, sLONG inNew)
{
	// The same file read by the engine of the new format; refused when it does not accept it.
	// A probe engine asks first, so that a refusal leaves the engine, its rows and the
	// options as they were.
	const sLONG old = fSettings->fFormat;
	// The values below are saved because the probe works on the shared settings; after a refusal
	// they are put back one by one.
	const sLONG platform = fSettings->fPlatform;
	const std::string fieldDelimiter = fSettings->fFieldDelimiter;
	const std::string recordDelimiter = fSettings->fRecordDelimiter;
	const sLONG firstLine = fSettings->fFirstImportedLine;
	// Set before the probe is made, since the probe receives these settings and has to see the new
	// format and its field delimiter.
	fSettings->fFormat = inNew;
	if (inNew == kIEFormatText)
		fSettings->fFieldDelimiter = "\t";
	else if (inNew == kIEFormatFixedText)
		fSettings->fFieldDelimiter.clear();
	// Fixed width chosen takes a file shorter than the probe's sample (the probe answers that
	// the file ran out).
	const auto accepts = [inNew](sLONG inAnswer) { return inAnswer == kIEOK || (inNew == kIEFormatFixedText && inAnswer == kIEEndOfData); };
	std::unique_ptr<IE> probe = NewEngineOfFormat(inNew, *fSettings);
	const bool accepted = probe && accepts(probe->OpenInput());
	// The probe ends before the options it was given are put back, and before the real engine
	// opens the same file.
	probe.reset();
	if (!accepted) {
		fSettings->fFormat = old;
		fSettings->fFieldDelimiter = fieldDelimiter;
		fSettings->fRecordDelimiter = recordDelimiter;
		fSettings->fFirstImportedLine = firstLine;
		fSettings->fPlatform = platform;
		// The popup already shows the refused format, so it is set back to the one in force.
		FillFormatList();
		return;
	}
	if (!fSettings->SetFileAndFormat(fSettings->GetFilePath(), inNew) || !accepts(fSettings->GetEngine()->OpenInput())) {
		// The file changed under the probe: the old format reads it again.
		fSettings->fFormat = old;
		fSettings->fFieldDelimiter = fieldDelimiter;
		(void)fSettings->SetFileAndFormat(fSettings->GetFilePath(), old);
		(void)fSettings->GetEngine()->OpenInput();
		fSettings->FreeImportItems();
		(void)fSettings->GetEngine()->Analyze();
		fSettings->fPlatform = platform;
		FillFormatList();
		UpdateDialogFromSettings();
		return;
	}
	// The platform chosen before the change is put back after the file has been opened, and before
	// the analysis and the refresh use it. UpdateDialogFromSettings still replaces it if the new
	// format does not offer it.
	fSettings->fPlatform = platform;
	fSettings->FreeImportItems();
	(void)fSettings->GetEngine()->Analyze();
	UpdateDialogFromSettings();
}

void IE_ImportDelegate::BrowseDestination()
{
	// Cancelled: nothing changes. A file no format reads leaves the source read before, its
	// columns to be read again.
	if (!fSettings->ChooseImportSource(fDialog ? fDialog->GetWindow() : nullptr) && !fSettings->GetImportItems().empty())
		return;
	if (IE* engine = fSettings->GetEngine()) {
		// Columns that are already there are not analysed a second time.
		if (fSettings->GetImportItems().empty())
			(void)engine->Analyze();
	}
	// Comes before the refresh, which shows the encoding and chooses its popup entry from the
	// settings.
	TakeDetectedFileProperties();
	fRowsFromSettings = false;
	UpdateDialogFromSettings();
}

void IE_ImportDelegate::UpdateOKButton()
{
	// An import needs a source, at least one column and at least one field to put it in.
	fDialog->SetObjectsEnabled("b_OK", false, GetSourceEngine() && !GetRows().empty() && fFieldList && fFieldList->GetCount() > 0);
}

void IE_ImportDelegate::UpdateDialogFromSettings()
{
	ImportExportDelegate::UpdateDialogFromSettings();
	fDialog->SetObjectsVisible("ck_ColumnTitle", false, fSettings->fCreateTable || IsTextFormat(fSettings->fFormat));
}

void IE_ImportDelegate::ApplyLoadedSettings(const VValueBag& inBag)
{
	// The loaded settings are applied to the file now open, so its path is saved before the bag is
	// read and put back afterwards.
	const std::string file = fSettings->GetFilePath();
	DeleteAllRows();
	const bool read = fSettings->ReadFromBag(inBag);
	fSettings->SetFilePath(file);
	const IE_Structure* structure = fSettings->GetStructure();
	// Settings that create a table cannot be used with a structure that does not allow it. The
	// user is told, and the rows are mapped to the existing table instead.
	if (fSettings->fCreateTable && (!structure || !structure->CanCreateTables())) {
		(void)ReportIEError(fSettings->GetContext(), 16, VE_OK, VString());
		fSettings->fCreateTable = false;
		fDialog->SetLongVariable("ck_Create", 0);
		RebuildRows(false);
		return;
	}
	// The file read again, in the loaded format when it is another: a file it does not take
	// leaves the editor without a source (and "b_OK" disabled).
	if (!fSettings->SetFileAndFormat(file, fSettings->fFormat) || fSettings->GetEngine()->OpenInput() != kIEOK) {
		// The old engine goes together with its columns, so that no row is left that belongs to a
		// file no longer read.
		fSettings->DeleteEngine();
		fSettings->FreeImportItems();
		FillFormatList();
		fDialog->SetTextVariable("v_FileName", VString());
		UpdateOKButton();
		return;
	}
	fSettings->FreeImportItems();
	fSettings->GetEngine()->PrepareDelimiters();
	(void)fSettings->GetEngine()->Analyze();
	if (read && inBag.GetElementsCount("field") > 0) {
		// Read after the analysis has made the file's columns, and followed by the flag, so that
		// the rebuild during the refresh keeps the loaded mapping. A bag without fields gets the
		// default one.
		fSettings->ReadImportItems(inBag);
		fRowsFromSettings = true;
	}
	UpdateDialogFromSettings();
}

// --- IE_ExportDelegate

void IE_ExportDelegate::AssignFieldToRow(sWORD inTable, sWORD inField, size_t inRow)
{
	std::unique_ptr<IE_Field> row = NewFieldRow(inTable, inField);
	if (!row)
		return;
	IE_FieldList& rows = GetRows();
	// A row that exists is replaced; any position past the end appends, so with three rows
	// position 7 gives the fourth.
	if (inRow < rows.size())
		rows[inRow] = std::move(row);
	else
		rows.push_back(std::move(row));
}

void IE_ExportDelegate::ChooseListItem(sLONG inPosition)
{
	sWORD table = 0;
	sWORD field = 0;
	if (GetListItemTarget(inPosition, table, field))
		(void)GetFieldArea().InsertRow(table, field, VString());
}

void IE_ExportDelegate::RebuildRows(bool inMatchByType)
{
	// Without a table there are no fields to make rows from. A pending fRowsFromSettings is not
	// used up and still holds for the next rebuild.
	if (fSettings->fTable == 0) {
		UpdateOKButton();
		return;
	}
	ImportExportDelegate::RebuildRows(inMatchByType);
	// A field chosen next follows the rows made (a data source's columns take it from the
	// first).
	if (fSettings->fFormat != kIEFormatODBC && !GetRows().empty())
		fCurrentRow = GetRows().size() - 1;
}

void IE_ExportDelegate::BuildDefaultRows(bool /*inMatchByType*/)
{
	IE_FieldList& rows = GetRows();
	rows.clear();
	const IE_Structure* structure = fSettings->GetStructure();
	for (sWORD f = 1; structure && f <= structure->CountFields(fSettings->fTable); ++f) {
		// Fields the format cannot carry give no row and are passed over, so row and field numbers
		// may differ.
		if (std::unique_ptr<IE_Field> row = NewFieldRow(fSettings->fTable, f))
			rows.push_back(std::move(row));
	}
}

// Always answers false, so that RedoDefaultRows clears the flag and makes the rows anew. The base
// version has still set fRowsFromSettings when it succeeded, and OnModeChoice, which ignores the
// answer, keeps the restored rows through it.
bool IE_ExportDelegate::RestoreSettingsSnapshot()
{
	(void)ImportExportDelegate::RestoreSettingsSnapshot();
	return false;
}

void IE_ExportDelegate::ChangeFormat(sLONG inOld, sLONG inNew)
{
	fSettings->fFormat = inNew;
	(void)fSettings->SetFileAndFormat(fSettings->GetFilePath(), inNew);
	if (inNew == kIEFormatText)
		fSettings->fFieldDelimiter = "\t";
	else if (inNew == kIEFormatFixedText)
		fSettings->fFieldDelimiter.clear();
	// Depends on fFormat already holding the new format. The rows removed do not return when the
	// format is changed back.
	DeletePictureAndBlobRows();
	// The remaining rows are the user's choice and are kept through the rebuild in the refresh
	// below.
	fRowsFromSettings = true;
	UpdateDialogFromSettings();
	// XML offers its own date and time forms, and the rows take the ones shown.
	if ((inOld == kIEFormatXML || inNew == kIEFormatXML) && fFieldArea) {
		// UpdateDialogFromSettings does not fill these two popups, so they are changed here when
		// XML is entered or left. Until the rows take the new entries, they would hold formats the
		// popups no longer offer.
		FillDateTimeFormatPopups();
		fFieldArea->ApplyFormatToSelectedRows("a_FormDate");
		fFieldArea->ApplyFormatToSelectedRows("a_FormTime");
	}
}

void IE_ExportDelegate::DeletePictureAndBlobRows()
{
	// Pictures, BLOBs and objects, and any other kind a column of the format cannot carry.
	IE_FieldList& rows = GetRows();
	rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const std::unique_ptr<IE_Field>& inRow) { return !IsFieldOfFormat(inRow->GetKind()); }), rows.end());
}

void IE_ExportDelegate::ApplyLoadedSettings(const VValueBag& inBag)
{
	DeleteAllRows();
	if (fSettings->ReadFromBag(inBag))
		fSettings->ReadExportItems(inBag);
	// The bag's file, none when it names none.
	(void)fSettings->SetFileAndFormat(fSettings->GetFilePath(), fSettings->fFormat);
	// A bag without items leaves the flag off, and the refresh then builds rows from the form or
	// the table.
	fRowsFromSettings = !fSettings->GetExportItems().empty();
	UpdateDialogFromSettings();
}

void IE_ExportDelegate::BrowseDestination()
{
	// Nothing changes when no file is chosen.
	if (!fSettings->ChooseExportFileForFormat(fDialog->GetWindow()))
		return;
	const std::string path = fSettings->GetFilePath();
	(void)fSettings->SetFileAndFormat(path, fSettings->fFormat);
	ShowPathInVariable(*fDialog, "v_FileName", VString(path.c_str()));
}

void IE_ExportDelegate::UpdateOKButton()
{
	// An export needs at least one row and at least one record.
	fDialog->SetObjectsEnabled("b_OK", false, !GetRows().empty() && CountRecordsToExport() != 0);
}
