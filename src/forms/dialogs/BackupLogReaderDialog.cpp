/*
 * Lists a journal's operations in a modal dialog while a task parses them, and lets the user
 * accept integration up to a chosen row. StartAnalysis creates the task and sets the idle timer,
 * each tick moves the operations parsed so far into the list, and EndAnalysis drops the task and
 * enables the buttons again. A non-null fTask marks an analysis under way; fReceived and fRows
 * count what it has delivered. The columns are parallel arrays in the dialog's record, made
 * together before rows are appended. The run functions at the end report the acceptance or keep
 * the backup scheduler stopped meanwhile.
 */
#include "forms/dialogs/BackupLogReaderDialog.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "backup/run/VParseJournalTask.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/listbox/VFormGridObject.h"
#include "forms/objects/VFormObject.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VFile.h"
#include "platform/panes/VPaneEvent.h"

#include <memory>

using namespace ulmo;

namespace {

// These names must match the form's. Some serve twice: kList is looked up as the list box and is
// also the name of the boolean array behind it.
constexpr const char* kFormName = "BackupLogReader";
constexpr const char* kList = "LB_Backup";
constexpr const char* kOperation = "Bkp_Operation";
constexpr const char* kAction = "Bkp_Action";
constexpr const char* kTable = "Bkp_Table";
constexpr const char* kRecord = "Bkp_RecordBlob";
constexpr const char* kProcess = "Bkp_Process";
constexpr const char* kSize = "Bkp_Size";
constexpr const char* kDate = "Bkp_Date";
constexpr const char* kHour = "Bkp_Hour";
constexpr const char* kUser = "Bkp_User";
constexpr const char* kValues = "Bkp_Values";
constexpr const char* kThermometer = "BAK_C_the_ThermoLog";
constexpr const char* kIntegrate = "b_Integrate";
constexpr const char* kAnalyse = "BAK_C_b_Analyse";
constexpr const char* kBrowse = "BAK_C_b_Browse";
constexpr const char* kExport = "BAK_C_b_ExportLog";
constexpr sLONG kPeriodTicks = 15;
// Item numbers in list 3100. The GetListString calls below pass the same 84 and 100 as literals,
// so a change here must be made there too.
constexpr sLONG kTitleItem = 84;
constexpr sLONG kConfirmItem = 100;

VString Text(const std::string& inUTF8)
{
	VString text;
	text.FromUTF8(inUTF8);
	return text;
}

// The list's chosen row: the list box's first selected one, else the array's current element.
sLONG ChosenRow(VQzDialog* inDialog)
{
	if (const auto* grid = dynamic_cast<const VFormGrid*>(inDialog->FindFormObject(kList)))
		if (const int32_t row = grid->GetCurrentRow(); row > 0)
			return row;
	return GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kList);
}

// A text of list 3100 read in the application's language, else the backup module's own.
VString OrBackupString(const VString& inRead, sLONG inItem, const char* inDefault) { return inRead.IsEmpty() ? GetBackupString(inItem, inDefault) : inRead; }

} // namespace

VRollbackDialogDelegate::VRollbackDialogDelegate(const std::string& inJournalPath, CDBQzDatabase* inBase)
	: fJournalPath(inJournalPath)
	, fBase(inBase)
{}

// Defaulted here, where VParseJournalTask is a complete type, as deleting the task held by fTask
// requires.
VRollbackDialogDelegate::~VRollbackDialogDelegate() = default;

void VRollbackDialogDelegate::InitLogList(VQzDialog* inDialog)
{
	MakeJournalListArrays(inDialog->GetDialogRecord(), { kRecord });
	inDialog->MarkVariablesChanged();
}

void VRollbackDialogDelegate::AppendOperations(const std::vector<VParsedJournalOp>& inOperations, uLONG8 inTotal, VQzDialog* inDialog)
{
	// The call advances fRows by the rows it adds, so the percentage below already includes this
	// take.
	AppendJournalListRows(inDialog->GetDialogRecord(), inOperations, { kRecord }, fRows);
	// A total of 0 would divide by zero, so the thermometer then keeps its value. The product is
	// computed in 64 bits before the division truncates: 50 rows of 200 give 25, 1 of 3 gives 33.
	if (inTotal > 0)
		inDialog->SetLongVariable(kThermometer, sLONG(uLONG8(fRows) * 100 / inTotal));
	inDialog->MarkVariablesChanged();
}

// Integration is disabled until a row is chosen again. A task that already exists is kept along
// with its counters; only a new one starts them from 0.
void VRollbackDialogDelegate::StartAnalysis(VQzDialog* inDialog)
{
	inDialog->SetObjectsEnabled(kIntegrate, false, false);
	if (!fTask) {
		fTask = std::make_unique<VParseJournalTask>(fJournalPath, fBase);
		(void)fTask->Run();
		fReceived = 0;
		fRows = 0;
	}
	inDialog->SetObjectsEnabled(kAnalyse, false, false);
	inDialog->SetObjectsEnabled(kBrowse, false, false);
	inDialog->SetObjectsEnabled(kExport, false, false);
	inDialog->SetLongVariable(kThermometer, 0);
	inDialog->SetObjectsVisible(kThermometer, false, true);
	fThermometerShown = true;
	(void)inDialog->SetIdleTimer(kPeriodTicks);
}

// Stopping the timer first means no further tick is asked for once the task is gone. The integrate
// button is left alone, since it depends on the chosen row and not on the analysis. Clearing fTask
// lets the analyse button start a new run.
void VRollbackDialogDelegate::EndAnalysis(VQzDialog* inDialog)
{
	inDialog->StopIdleTimer();
	inDialog->SetObjectsVisible(kThermometer, false, false);
	fThermometerShown = false;
	inDialog->SetObjectsEnabled(kAnalyse, false, true);
	inDialog->SetObjectsEnabled(kBrowse, false, true);
	inDialog->SetObjectsEnabled(kExport, false, true);
	fTask.reset();
}

void VRollbackDialogDelegate::OnDialogShown(VQzDialog* inDialog)
{
	VString title;
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
		(void)localization->GetListString(3100, 84, title);
	inDialog->SetTitle(OrBackupString(title, kTitleItem, "Journal"));
	// The arrays must exist before the first tick appends to them, hence before the analysis
	// starts.
	InitLogList(inDialog);
	StartAnalysis(inDialog);
}

void VRollbackDialogDelegate::OnIdleTick(VQzDialog* inDialog)
{
	// Without a task there is nothing to take, so the tick only stops the timer and restores the
	// controls.
	if (!fTask) {
		EndAnalysis(inDialog);
		return;
	}
	if (!fThermometerShown) {
		inDialog->SetLongVariable(kThermometer, 0);
		inDialog->SetObjectsVisible(kThermometer, false, true);
		fThermometerShown = true;
		inDialog->SetObjectsEnabled(kBrowse, false, false);
		inDialog->SetObjectsEnabled(kExport, false, false);
	}
	// The stop flag read before the take: once it is set nothing more is parsed, so this take
	// holds the last rows.
	const bool stopped = fTask->IsStopped();
	std::vector<VParsedJournalOp> taken;
	uLONG8 total = 0;
	fTask->TakeParsedOps(taken, total);
	// Only the first take that brings operations remakes the arrays, just before its rows go in.
	// Empty takes leave fReceived at 0, so the test holds until real rows arrive.
	if (fReceived == 0 && !taken.empty())
		InitLogList(inDialog);
	fReceived += taken.size();
	AppendOperations(taken, total, inDialog);
	// Tested after the append, so the last rows are in the list before the task that delivered
	// them is released.
	if (stopped)
		EndAnalysis(inDialog);
}

// Closing during an analysis kills the task before releasing it. After a finished one fTask is
// already null and only the timer call remains.
void VRollbackDialogDelegate::OnDialogClosing(VQzDialog* inDialog)
{
	inDialog->StopIdleTimer();
	if (fTask) {
		fTask->Kill();
		fTask.reset();
	}
}

// The outcome is copied into the delegate because RunBackupLogReader asks for it after the
// dialog's run has ended.
void VRollbackDialogDelegate::OnDialogClosed(VQzDialog* inDialog) { fAccepted = inDialog->IsAccepted(); }

void VRollbackDialogDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

// A change of selection goes through the same path as a click, so choosing a row by other means
// also updates the integrate button.
void VRollbackDialogDelegate::OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VRollbackDialogDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	const sLONG current = ChosenRow(inDialog);
	if (inObjectName == VString(kList)) {
		// Integration needs both a chosen row and the last backup's file still on disk; this is
		// evaluated anew at each selection change.
		inDialog->SetObjectsEnabled(kIntegrate, false, current > 0 && LastBackupFileExists());
	} else if (inObjectName == VString(kIntegrate)) {
		VString question;
		if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
			(void)localization->GetListString(3100, 100, question);
		// The row is tested first, so without one no question appears. Only a confirmed question
		// accepts the dialog; a refusal leaves it open with its list.
		if (current >= 1 && ShowConfirmDialog(inDialog->GetWindow(), OrBackupString(question, kConfirmItem, "Integrate the journal's operations up to the selected one?")))
			inDialog->Accept();
	} else if (inObjectName == VString(kAnalyse) && !fTask) {
		InitLogList(inDialog);
		StartAnalysis(inDialog);
	}
}

// The kind of each array must agree with the Append call used for it in AppendJournalListRows; a
// new column needs a line in both. The caller names the columns that hold the record text, so
// several dialogs can share this layout.
void MakeJournalListArrays(DialQzRec* inRecord, const std::vector<const char*>& inRecordColumns)
{
	MakeDialogBooleanArray(inRecord, kList);
	MakeDialogStringArray(inRecord, kOperation);
	for (const char* name : { kAction, kTable, kHour, kUser, kValues })
		MakeDialogTextArray(inRecord, name);
	for (const char* name : inRecordColumns)
		MakeDialogTextArray(inRecord, name);
	MakeDialogLongArray(inRecord, kProcess);
	MakeDialogRealArray(inRecord, kSize);
	MakeDialogDateArray(inRecord, kDate);
}

void AppendJournalListRows(DialQzRec* inRecord, const std::vector<VParsedJournalOp>& inOperations, const std::vector<const char*>& inRecordColumns, sLONG& ioRows)
{
	// Each column read once for the whole take, however many rows it brings.
	StDialogArrayAppender list(inRecord, kList), number(inRecord, kOperation), action(inRecord, kAction), table(inRecord, kTable), process(inRecord, kProcess),
		size(inRecord, kSize), date(inRecord, kDate), hour(inRecord, kHour), user(inRecord, kUser), values(inRecord, kValues);
	std::vector<std::unique_ptr<StDialogArrayAppender>> records;
	for (const char* name : inRecordColumns)
		records.push_back(std::make_unique<StDialogArrayAppender>(inRecord, name));
	// Each operation adds exactly one element to every column, which keeps row n of all arrays
	// about the same operation. Skipping an append for one field would shift all later rows of
	// that column.
	for (const VParsedJournalOp& op : inOperations) {
		list.AppendBoolean(false);
		number.AppendString(Text(std::to_string(op.fNumber)));
		action.AppendString(Text(op.fAction));
		table.AppendString(Text(op.fTable));
		// Every record column the caller named receives the same text.
		for (const auto& column : records)
			column->AppendString(Text(op.fRecord));
		process.AppendLong(sLONG(op.fProcess));
		size.AppendReal(Real(op.fSize));
		DateFields day;
		day.fDay = op.fDay;
		day.fMonth = op.fMonth;
		day.fYear = op.fYear;
		date.AppendDate(day);
		hour.AppendString(Text(op.fHour));
		user.AppendString(Text(op.fUser));
		values.AppendString(Text(op.fValues));
		// Counts on from the caller's value, so the total runs across takes: 40 rows followed by a
		// take of 10 gives 50.
		++ioRows;
	}
}

// No settings or an empty path counts as no file, which keeps the integrate button disabled.
bool LastBackupFileExists()
{
	const VBackupPref* pref = GetBackupPref();
	if (!pref)
		return false;
	const VString& path = pref->GetSettings().GetLastBackupPath();
	if (path.IsEmpty())
		return false;
	VRefPtr<VFile> file(new VFile(path), false);
	return file->Exists();
}

bool RunBackupLogReader(const std::string& inJournalPath, CDBQzDatabase* inBase)
{
	// The delegate lives on this stack frame, which is enough because the run is modal and returns
	// only once the dialog is done.
	VRollbackDialogDelegate delegate(inJournalPath, inBase);
	(void)RunInternalDialog(VString(kFormName), delegate, nullptr);
	return delegate.WasAccepted();
}

void RunBackupLogReaderPausingScheduler(const std::string& inJournalPath, CDBQzDatabase* inBase)
{
	VBackupScheduler* scheduler = GetBackupScheduler();
	// Remembers whether the scheduler was running, so one that was already stopped is not started
	// by closing the dialog.
	const bool paused = scheduler && scheduler->IsStarted();
	if (paused)
		scheduler->Stop();
	(void)RunBackupLogReader(inJournalPath, inBase);
	if (paused)
		scheduler->Start();
}
