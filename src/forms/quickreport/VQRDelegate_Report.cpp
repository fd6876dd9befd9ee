/*
 * Runs the quick report editor as a modal dialog, either on the form of the "Qz Report" component
 * or on the built-in "NQR_Dialog". RunReportEditor picks the form, opens it with a
 * VQRDelegate_Report and collects the resulting file, handle and path. The built-in form gets its
 * table and start document through one shared hand-over record, from which MakeReportArea builds a
 * controller; the component form gets them through dialog variables. Commands change the report
 * through the controller and then rebuild the column list with ShowReport. OnDialogClosing writes
 * the report into a handle and must run before OnDialogClosed deletes the controller.
 */
#include "forms/quickreport/VQRDelegate_Report.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/editors/DialogLists.h"
#include "forms/quickreport/VQRDelegate_CellBorder.h"
#include "forms/objects/VFormObject.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "printing/quickreport/VQRController.h"
#include "runtime/tasks/VQzTask.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeItem.h"

#include "platform/base/VFile.h"
#include "platform/base/VPtrStream.h"
#include "platform/panes/VPaneEvent.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr sLONG kEditorWindowType = 1;
constexpr sLONG kEditorWindowOption = 4;
constexpr const char* kFieldTypeCommand = "C_NQR_GET_FIELD_TYPE";
// These variables hold the references of the two lists, and the selection helpers find a list by
// the same names.
constexpr const char* kFields = "aFields";
constexpr const char* kColumns = "aColumns";
constexpr const char* kPathVariable = "C_QR_INITPATH";
constexpr int kListRowHeight = 20;

// 1 (table number, field number): the field's value type; undefined (5) for no such table.
void GetReportFieldTypeCommand(CommandCallBlock& ioBlock)
{
	// Each link may be missing, and each is tested before the next is followed; without a database
	// the answer is the undefined kind as well.
	VDBLanguageContext* context = ioBlock.frame ? ioBlock.frame->GetLanguageContext() : nullptr;
	VQRControllerFactory* factory = context ? context->GetQRControllerFactory() : nullptr;
	const IQRDatabase* database = factory ? factory->GetDatabase() : nullptr;
	const int32_t table = GetParamLong(ioBlock, 1), field = GetParamLong(ioBlock, 2);
	SetResultLong(ioBlock, database && database->TableExists(table) ? database->FieldKind(table, field) : kQRKindUndefined);
}

VQRControllerFactory* DialogFactory(VQzDialog* inDialog)
{
	// Follows dialog, record, context and factory, stopping at the first null, so callers have a
	// single pointer to test.
	DialQzRec* record = inDialog ? inDialog->GetDialogRecord() : nullptr;
	VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
	return context ? context->GetQRControllerFactory() : nullptr;
}

std::vector<char> HandleBytes(MemHandle inHandle)
{
	// The size is tested before the handle is dereferenced; an empty one gives an empty vector,
	// which MakeReportArea reads as no start document.
	const int32_t size = GetMemHandleSize(inHandle);
	if (size <= 0)
		return {};
	return std::vector<char>(*inHandle, *inHandle + size);
}

// The row of a column in the editor's list: its title, then its data when they differ.
VString ColumnItem(const VQRDocument& inDocument, int32_t inColumn)
{
	const VQRDocument_Column* column = inDocument.GetColumn(inColumn);
	const std::string source = inDocument.GetColumnSourceText(inColumn);
	// A column titled "Total" over "[Sales]Amount" shows as "Total ([Sales]Amount)"; with an empty
	// title the source stands alone and is not repeated in brackets.
	std::string item = column && !column->fTitle.empty() ? column->fTitle : source;
	if (item != source)
		item += " (" + source + ")";
	// Sort entries are column numbers counted from 1 with a sign: 3 sorts the third column
	// upwards, -3 downwards. That is why the 0-based column is raised by one.
	if (inDocument.FindSortEntry(inColumn + 1) >= 0)
		item += inDocument.GetSortEntry(inDocument.FindSortEntry(inColumn + 1)) > 0 ? " \u2191" : " \u2193";
	return VString(item.c_str());
}

// The built-in editor's title ends with the report package's document name when the
// database the editor runs for gave it.
void TitleWithDocumentName(VQzDialog* inDialog, const VQzDatabase* inDatabase)
{
	const VQRPackageDocumentName& named = GetQRPackageDocumentName();
	// The name is shared by the whole program, so comparing the structure file path keeps it off
	// an editor that runs for another database.
	if (named.fName.IsEmpty() || !inDatabase || named.fDatabase != inDatabase->GetStructureFilePath())
		return;
	VString title;
	inDialog->GetTitle(title);
	title += " - ";
	title += named.fName;
	inDialog->SetTitle(title);
}

// The editor's own context over the database of its form, hosted by the caller's: the form's
// variables are not the caller's process variables, while the process's windows, errors and
// reports (the controller factory) stay shared. The component's own context when the caller
// has one attached.
VRefPtr<VDBLanguageContext> MakeEditorContext(VDBLanguageContext* inCaller, VQzDatabase* inDatabase)
{
	// A null result makes RunReportEditor leave without opening a dialog.
	if (!inCaller || !inDatabase)
		return nullptr;
	if (VDBLanguageContext* attached = inCaller->FindContextForDatabase(inDatabase); attached && attached != inCaller)
		return VRefPtr<VDBLanguageContext>(attached);
	return VRefPtr<VDBLanguageContext>(inDatabase->CreateLanguageContext(inCaller->GetBaseContext(), GetEffectiveLanguageContext(inCaller)), false);
}

// The component's editor form "NQR": a stored form of that name, else its form file.
bool FindComponentEditorForm(VQzDatabase& inComponent, VString& outName)
{
	// outName is written only when a form was found, so it must not be used after false.
	VFormInfo form;
	for (const char* name : { "NQR", "Forms/NQR.json" })
		if (inComponent.FindFormInfo(nullptr, VString(name), form)) {
			outName = VString(name);
			return true;
		}
	return false;
}

} // namespace

VQRReportHandOver& GetReportHandOver()
{
	// One record serves all editors, so whoever fills it must clear it once it has been used, or
	// the next editor would start from old data.
	static VQRReportHandOver sHandOver;
	return sHandOver;
}

VQRDelegate_Report::VQRDelegate_Report(int16_t inTable, MemHandle inStart, const std::array<int32_t, 4>& inOptions, VDBLanguageContext* inCaller)
	: fTable(inTable)
	, fStart(inStart)
	, fOptions(inOptions)
	, fCaller(inCaller)
{
	VQRReportHandOver& handOver = GetReportHandOver();
	// Clearing first removes whatever an earlier editor left. The handle stored below is the
	// caller's own and not a copy, so the record must not outlive the call.
	handOver.Clear();
	handOver.fTable = inTable;
	handOver.fDocument = inStart;
}

VQRDelegate_Report::~VQRDelegate_Report()
{
	// Frees the written document when nobody took it; TakeDocumentHandle leaves null here, which
	// prevents a second release.
	if (fDocument)
		(void)DisposeMemHandle(fDocument);
	RegisterFieldTypeCommand(nullptr);
}

void VQRDelegate_Report::EnterComponentMode(const VString& inPath)
{
	// Must be called before the dialog opens, because OnDialogCreated chooses by this flag. The
	// constructor has already filled the hand-over, which this form does not use, so it is emptied
	// again.
	fComponentMode = true;
	fPath = inPath;
	GetReportHandOver().Clear();
}

void VQRDelegate_Report::RegisterFieldTypeCommand(VQzDatabase* inDatabase)
{
	// The command is removed from the previous database before the new one is recorded, so this
	// delegate holds one registration at most. Passing null just removes it, and doing so twice
	// has no further effect.
	if (fCommandDatabase)
		fCommandDatabase->RegisterInternalCommand(VString(kFieldTypeCommand), nullptr);
	fCommandDatabase = inDatabase;
	if (fCommandDatabase)
		fCommandDatabase->RegisterInternalCommand(VString(kFieldTypeCommand), &GetReportFieldTypeCommand);
}

MemHandle VQRDelegate_Report::TakeDocumentHandle()
{
	// Ownership passes to the caller, who must dispose of the handle; a second call returns null.
	MemHandle handle = fDocument;
	fDocument = nullptr;
	return handle;
}

void VQRDelegate_Report::OnDialogCreated(VQzDialog* inDialog)
{
	if (fComponentMode) {
		// The variable takes over a copy: the start document stays the caller's.
		MemHandle copy = nullptr;
		if (fStart && DuplicateMemHandle(fStart, &copy) == 0)
			SetDialogVariableBlobHandle(inDialog->GetDialogRecord(), "C_QR_INITBLOB", copy);
		inDialog->SetTextVariable(kPathVariable, fPath);
	}
	inDialog->SetLongVariable("C_QR_MASTERTABLE", fTable);
	inDialog->SetLongVariable("nqr_hier", fOptions[0]);
	inDialog->SetLongVariable("nqr_wizard", fOptions[1]);
	inDialog->SetLongVariable("nqr_recherche", fOptions[2]);
	inDialog->SetLongVariable("nqr_ud", fOptions[3]);
	// The variable is the reverse of option 4: it is 1 when the option is 0, and 0 for any other
	// value.
	inDialog->SetLongVariable("Form_C_UseVirtualStructure", fOptions[3] == 0 ? 1 : 0);
	if (!fComponentMode) {
		// The lists are made before the form is shown, since MakeReportArea and ShowReport fill
		// them later. OnDialogClosed releases them.
		fFieldList = NewDialogList(inDialog, kListRowHeight);
		fColumnList = NewDialogList(inDialog, kListRowHeight);
		inDialog->SetLongVariable(kFields, fFieldList->GetListReference());
		inDialog->SetLongVariable(kColumns, fColumnList->GetListReference());
	}
}

void VQRDelegate_Report::OnDialogShown(VQzDialog* inDialog)
{
	// A report builder would take the document's take-table-from-file flag from option 3;
	// the built-in form's area has none and makes its report itself.
	if (!fComponentMode)
		MakeReportArea(inDialog);
}

void VQRDelegate_Report::MakeReportArea(VQzDialog* inDialog)
{
	VQRReportHandOver& handOver = GetReportHandOver();
	VQRControllerFactory* factory = DialogFactory(inDialog);
	// The area number doubles as a guard: a second showing finds it set and keeps the report as it
	// has been edited.
	if (factory && !fAreaID) {
		fAreaID = factory->NewController();
		VQRController* controller = factory->FindController(fAreaID);
		VQRDocument& document = controller->GetDocument();
		(void)controller->SetMasterTable(handOver.fTable);
		const std::vector<char> bytes = HandleBytes(handOver.fDocument);
		if (!bytes.empty()) {
			// Option 3: the start document's own table is the report's.
			document.fTakeTableFromFile = fOptions[2] != 0 ? 1 : 0;
			// The stream reads from bytes, which must stay alive until ReadDocument returns.
			VConstPtrStream input(bytes.data(), bytes.size());
			(void)controller->ReadDocument(input);
			// Reading the document can replace the master table set above, so the caller's table
			// is set again unless option 3 asks for the document's own.
			if (!document.fTakeTableFromFile)
				(void)controller->SetMasterTable(handOver.fTable);
		}
		controller->SetSelectionListener(nullptr);
		// Must be set before ShowReport is called below, because GetDialogReportController finds
		// the controller through this variable.
		inDialog->SetLongVariable("Lon_reportArea", fAreaID);
		inDialog->SetTextVariable(kPathVariable, fPath);
		const IQRDatabase* database = factory->GetDatabase();
		const int32_t table = document.GetMasterTable();
		// The report's table is read back from the document, since it may have come from the start
		// document. Without a database the count is 0 and the list stays empty.
		const int32_t fields = database ? database->CountFields(table) : 0;
		// Field numbers start at 1 and may have gaps, which are skipped. The field number becomes
		// the item's reference, and the item goes to the end of the list.
		for (int32_t field = 1; field <= fields && fFieldList; ++field)
			if (database->FieldExists(table, field))
				(void)fFieldList->InsertNewItem(VString(database->FieldName(table, field).c_str()), field, 0, nullptr, fFieldList->GetCount() + 1);
		if (fFieldList)
			SelectFirstDialogListItem(inDialog, kFields, *fFieldList);
		ShowReport(inDialog, 0);
	}
	// Also runs when no controller was made, so the start document does not linger in the shared
	// record.
	handOver.Clear();
}

void VQRDelegate_Report::ShowReport(VQzDialog* inDialog, int32_t inChosen)
{
	VQRController* controller = GetDialogReportController(inDialog);
	if (!controller || !fColumnList)
		return;
	const VQRDocument& document = controller->GetDocument();
	// The list is rebuilt from the document each time, so titles, order and sort arrows cannot
	// drift from the report.
	fColumnList->RemoveAllItems(true, false, false, false, true);
	for (int32_t column = 0; column < document.CountColumns(); ++column)
		(void)fColumnList->InsertNewItem(ColumnItem(document, column), column + 1, 0, nullptr, column + 1);
	// inChosen is a row counted from 1, the same number the items carry as reference; 0 chooses
	// none.
	SelectDialogListItem(inDialog, kColumns, *fColumnList, inChosen);
	const bool cross = document.GetReportKind() == kQRCrossTable;
	// The two radio variables are set from the document, so they show its real kind even if a
	// change of kind did not take.
	inDialog->SetLongVariable("rList", cross ? 0 : 1);
	inDialog->SetLongVariable("rCross", cross ? 1 : 0);
	// A cross table keeps its three columns.
	inDialog->SetObjectsEnabled("bAdd", false, !cross);
	inDialog->SetObjectsEnabled("bRemove", false, !cross);
	inDialog->SetObjectsEnabled("bSort", false, !cross);
	inDialog->MarkVariablesChanged();
}

void VQRDelegate_Report::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VQRDelegate_Report::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	// Each branch either changes the report and falls through to the refresh at the end, or
	// returns and leaves the document unmarked.
	VQRController* controller = GetDialogReportController(inDialog);
	if (!controller)
		return;
	VQRDocument& document = controller->GetDocument();
	const std::string name = inObjectName.ToUTF8();
	// The chosen column, 0-based; -1 for none. It stays chosen.
	const VTreeItem* item = GetSelectedDialogListItem(inDialog, kColumns);
	// Items carry the column number counted from 1, the controller counts from 0: the third row
	// gives column 2.
	const int32_t column = item ? item->GetReference() - 1 : -1;
	// Guards against a selection that no longer matches a column.
	const bool hasColumn = column >= 0 && column < document.CountColumns();
	int32_t chosen = column + 1;
	if (name == "bAdd") {
		const VTreeItem* field = GetSelectedDialogListItem(inDialog, kFields);
		const IQRDatabase* database = document.GetDatabase();
		if (!field || !database)
			return;
		// The source is written as "[Table]Field". With 3 columns the new one goes in at index 3,
		// and the count of 4 taken afterwards is its row.
		controller->InsertColumn(document.CountColumns(), "[" + database->TableName(document.GetMasterTable()) + "]" + field->GetText().ToUTF8());
		chosen = document.CountColumns();
	} else if (name == "bRemove" && hasColumn && document.GetReportKind() == kQRListReport) {
		controller->DeleteColumn(column);
		chosen = 0;
	} else if (name == "bLeft" && hasColumn && column > 0) {
		controller->ShiftColumn(column, false);
		// The moved column stays chosen: index 2, shown in row 3, moves to index 1, which is row
		// 2, the value of column.
		chosen = column;
	} else if (name == "bSort" && hasColumn) {
		// The command toggles. With the sorts {1, -3}, choosing the third column removes -3, since
		// the sign is ignored in the search; choosing it again appends 3, as the last and
		// ascending criterion.
		std::vector<int16_t> sorts = document.GetSortList();
		const auto found = std::find_if(sorts.begin(), sorts.end(), [&](int16_t inEntry) { return std::abs(inEntry) == column + 1; });
		if (found != sorts.end())
			sorts.erase(found);
		else
			sorts.push_back(int16_t(column + 1));
		controller->SetSortOrder(sorts);
	} else if (name == "bBorders" && hasColumn) {
		// The chosen column's detail cell, one cell: no inner lines.
		VQRCellBorders borders;
		// Borders that cannot be read, or a dialog that was cancelled, end the command with
		// nothing changed.
		if (!document.GetCellBorders(column, kQRDetailRow, borders) || !RunCellBorderDialogForSet(borders, false, false))
			return;
		controller->SetCellBorders(column, kQRDetailRow, borders);
	} else if (name == "rList" || name == "rCross") {
		const int32_t kind = name == "rCross" ? kQRCrossTable : kQRListReport;
		// Choosing the kind already in force leaves the report's kind alone, but the refresh below
		// still sets both radio variables again.
		if (kind != document.GetReportKind())
			controller->SetReportKind(kind);
	} else {
		// Known commands whose conditions fail also end here, such as "bLeft" on the first column
		// or "bRemove" without a selection.
		return;
	}
	document.MarkStructureChanged();
	ShowReport(inDialog, chosen);
}

void VQRDelegate_Report::SetDocumentFileFromPath()
{
	// An empty path leaves no file, so the caller can tell a report without a file from one that
	// has a path.
	fDocumentFile = nullptr;
	if (!fPath.IsEmpty())
		fDocumentFile = VRefPtr<VFile>(new VFile(fPath), false);
}

void VQRDelegate_Report::OnDialogClosing(VQzDialog* inDialog)
{
	VQRController* controller = GetDialogReportController(inDialog);
	if (!controller)
		return;
	// A document from an earlier closing is freed first, so that closing twice does not leak it.
	if (fDocument)
		(void)DisposeMemHandle(fDocument);
	fDocument = NewMemHandle(0);
	VPtrStream stream;
	// The order of the tests matters: the size is known only once WriteDocument has run, and
	// *fDocument is read after the resize, which may move the block. If a step fails nothing is
	// copied, and an allocated handle is still handed on.
	if (fDocument && controller->WriteDocument(stream) && SetMemHandleSize(fDocument, int32_t(stream.GetDataSize())) == 0 && stream.GetDataSize() > 0)
		std::memcpy(*fDocument, stream.GetDataPtr(), stream.GetDataSize());
	fPath = inDialog->GetTextVariable(kPathVariable);
	SetDocumentFileFromPath();
}

void VQRDelegate_Report::OnDialogAccepted(VQzDialog* inDialog)
{
	VQRControllerFactory* factory = DialogFactory(inDialog);
	// fAreaID comes from MakeReportArea, which OnDialogShown skips in component mode, so for that
	// form nothing is saved here. An empty path also saves nothing.
	VQRController* controller = factory && fAreaID ? factory->FindController(fAreaID) : nullptr;
	if (controller && !fPath.IsEmpty())
		(void)controller->SaveDocumentAs(fPath.ToUTF8());
}

void VQRDelegate_Report::OnDialogClosed(VQzDialog* inDialog)
{
	// The controller goes first, then the number is reset, so that it no longer names a deleted
	// area.
	if (fAreaID)
		if (VQRControllerFactory* factory = DialogFactory(inDialog))
			factory->DeleteController(fAreaID);
	fAreaID = 0;
	RegisterFieldTypeCommand(nullptr);
	ReleaseDialogList(fFieldList);
	ReleaseDialogList(fColumnList);
}

VQRController* GetDialogReportController(VQzDialog* inDialog)
{
	VQRControllerFactory* factory = DialogFactory(inDialog);
	// A null dialog ends here too, as DialogFactory gives null for it, so the delegate below can
	// be asked without another test.
	if (!factory)
		return nullptr;
	const auto* delegate = dynamic_cast<const VQRDelegate_Report*>(inDialog->GetDelegate());
	const bool component = delegate && delegate->IsComponentMode();
	// The component's form keeps its area number under another name than the built-in one; a
	// dialog with a different delegate is treated like the built-in form.
	return factory->FindController(inDialog->GetLongVariable(component ? "QR_area" : "Lon_reportArea"));
}

bool RunReportEditor(VRefPtr<VFile>* outFile, MemHandle* outHandle, int16_t inTable, MemHandle inStart, int32_t inOption1, int32_t inOption2, int32_t inOption3, int32_t inOption4, VString& ioPath, const VString* inText1, const VString* inText2, VDBLanguageContext* inCaller)
{
	VQzTask* process = GetCurrentCooperativeProcess();
	// Without a caller the current process supplies the context. If that is missing too, neither
	// form can be opened.
	VDBLanguageContext* context = inCaller ? inCaller : process ? process->GetLanguageContext() : nullptr;
	VQzDatabase* database = context ? context->GetDatabase() : nullptr;
	VQRDelegate_Report delegate(inTable, inStart, { inOption1, inOption2, inOption3, inOption4 }, inCaller);
	VQzDialog* dialog = nullptr;
	// Holds the editor's context for the whole run, so that it is still there when the dialog is
	// closed below.
	VRefPtr<VDBLanguageContext> dialogContext;
	VQzDatabase* component = VQzDatabase::FindDatabaseInListByName(database, VString("Qz Report"));
	VString componentForm;
	if (component && context && FindComponentEditorForm(*component, componentForm)) {
		// The mode and the path must be set before the dialog opens, since OnDialogCreated reads
		// both.
		delegate.EnterComponentMode(ioPath);
		dialogContext = MakeEditorContext(context, component);
		dialog = dialogContext ? OpenInternalDialogOfDatabase(component, dialogContext.Get(), componentForm, &delegate, false) : nullptr;
	} else {
		delegate.SetPath(ioPath);
		dialogContext = MakeEditorContext(context, VQzDatabase_dialqz::Get());
		dialog = dialogContext ? OpenInternalDialogInContext(dialogContext.Get(), VString("NQR_Dialog"), &delegate, true) : nullptr;
	}
	// On this way out outFile, outHandle and ioPath are left as they came.
	if (!dialog) {
		GetReportHandOver().Clear();
		return false;
	}
	// Possible only now, as the database comes from the opened dialog's record.
	delegate.RegisterFieldTypeCommand(dialog->GetDialogRecord()->GetDatabase());
	// The editor's context is hosted by the caller's, so their areas share one factory.
	VQRReportHandOver& handOver = GetReportHandOver();
	if (!delegate.IsComponentMode()) {
		handOver.fDialog = dialog;
		// The two texts are handed over as a pair; if either is missing, neither is set.
		if (inText1 && inText2) {
			handOver.fText1 = *inText1;
			handOver.fText2 = *inText2;
		}
	}
	bool accepted = false;
	if (dialog->OpenDefault(kEditorWindowType, kEditorWindowOption)) {
		if (!delegate.IsComponentMode())
			TitleWithDocumentName(dialog, database);
		dialog->RunModal();
		accepted = dialog->IsAccepted();
	}
	CloseAndReleaseDialog(&dialog, false);
	handOver.Clear();
	// The results are read after the close, so they include what OnDialogClosing stored. They are
	// handed out whether or not the user accepted; only the return value tells the two apart.
	if (outFile)
		*outFile = delegate.GetDocumentFile();
	// Taking the handle makes the caller its owner; without outHandle the delegate's destructor
	// frees it.
	if (outHandle)
		*outHandle = delegate.TakeDocumentHandle();
	ioPath = delegate.GetPath();
	return accepted;
}
