/*
 * Runs the maintenance centre's window: one object hosts the page forms in turn, fills their
 * variables and arrays, and turns clicks into backups, restores, verifications, compactions and
 * repairs. Clicks, data changes and selection changes all end in OnObjectCommand, which does the
 * work or posts a page command to the owner process. RunMaintenanceCentreWindow is that process's
 * event loop; it hands page commands to SelectPage, which swaps forms inside the one host window.
 * Long tasks are followed from the idle tick. The object deletes itself when its last page goes,
 * so callers must find it again through Get() after anything that can close it.
 */
#include "forms/dialogs/MaintenanceCentreDialog.h"

#include "backup/run/VBackupPeriodicCheck.h"
#include "backup/run/VBackupRun.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_dialqz.h"
#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"
#include "database/opening/DatabaseSwitch.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/entry/saisierec.h"
#include "forms/context/FormWindowServices.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/BackupDialog.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/MaintenanceCentreRestore.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/BackupProcess.h"
#include "language/context/VDBLanguageContext.h"
#include "resources/MacGeometry.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/localization/XliffDefaults.h"
#include "runtime/tasks/VQzTask.h"
#include "runtime/windows/VQzCommand.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/VWindowStack.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"

#include "platform/base/VTask.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VPaneEvent.h"
#include "platform/panes/VWindow.h"

#include <algorithm>
#include <filesystem>
#include <utility>

using namespace ulmo;

namespace {

// The one centre of the application: set by the constructor, cleared by the destructor. The event
// loop ends when this becomes null, so it also tells that the object is gone.
VMaintenanceCentreDialog* sCentre = nullptr;

constexpr int16_t kWindowWidth = 860;
constexpr int16_t kWindowHeight = 560;
constexpr int16_t kHostWindowKind = 8;
constexpr uint32_t kHostWindowFlags = 0x2;
// The page's periodic tick, in ticks: the record counts show within a second of their end.
constexpr sLONG kTimerTicks = 30;
// The longest wait for the process's next event, in ticks.
constexpr double kEventWaitTicks = 10;

// A page's form name is also the name of its toolbar button and of the variable behind that
// button.
std::string PageButtonName(sLONG inPage) { return GetMaintenancePageFormName(inPage).ToUTF8(); }

} // namespace

VMaintenanceCentreDialog::VMaintenanceCentreDialog(std::string inStructurePath, std::string inDataPath, sLONG inOpenMode, VValueBag* inOptions, VDBLanguageContext* inContext)
	: fCentre(std::move(inStructurePath), std::move(inDataPath), inOpenMode, inOptions)
	, fContext(inContext)
{
	// Page commands are posted to the process that builds the object, so the build must happen in
	// the process that runs the event loop.
	if (VQzTask* process = GetCurrentProcessContext())
		fOwnerProcess = process->GetNumber();
	sCentre = this;
}

VMaintenanceCentreDialog::~VMaintenanceCentreDialog()
{
	// Closed here too, for the paths that delete the object without the window having been closed.
	CloseHostWindow();
	if (sCentre == this)
		sCentre = nullptr;
}

VMaintenanceCentreDialog* VMaintenanceCentreDialog::Get() { return sCentre; }

VWindow* VMaintenanceCentreDialog::GetWindow() const { return fPage ? fPage->GetWindow() : nullptr; }

// Opens the form of a page with this object as its delegate, in the given language context or,
// without one, in the dialogs' own database. Null for a page number that has no form name. The
// caller takes over the reference returned, hence the false given to VRefPtr in SelectPage.
VQzDialog* VMaintenanceCentreDialog::OpenPageForm(sLONG inPage, VDBLanguageContext* inContext)
{
	const VString form = GetMaintenancePageFormName(inPage);
	if (form.IsEmpty())
		return nullptr;
	if (inContext)
		return OpenInternalDialogInContext(inContext, form, this, false);
	return OpenInternalDialog(VQzDatabase_dialqz::Get(), form, this, false);
}

// Opens the window that will host every page and notes its reference and its level in the
// context's window stack, which CloseHostWindow needs to take it down again.
VWindow* VMaintenanceCentreDialog::CreateHostWindow(VDBLanguageContext* inContext)
{
	// Centred on the first screen.
	const std::vector<VRect>& screens = VWindowMgr::Get().GetScreens();
	const VRect screen = screens.empty() ? VRect::FromSize(0, 0, kWindowWidth, kWindowHeight) : screens.front();
	// On a 1920 by 1080 screen at 0,0 this gives left (1920 - 860) / 2 = 530 and top (1080 - 560)
	// / 2 = 260. On a screen smaller than the window the max keeps the offset at 0, so the top
	// left corner stays visible.
	const auto left = int16_t(screen.fLeft + std::max<Real>(0, (screen.GetWidth() - kWindowWidth) / 2));
	const auto top = int16_t(screen.fTop + std::max<Real>(0, (screen.GetHeight() - kWindowHeight) / 2));
	const MacRect rect{ top, left, int16_t(top + kWindowHeight), int16_t(left + kWindowWidth) };
	const sLONG reference = FormWindowOpenerSlot().Get().OpenLanguageWindow(inContext, rect, kHostWindowKind, 1, false, kHostWindowFlags, VString(), VString());
	VWindow* window = reference != 0 ? GetWindowByReference(reference) : nullptr;
	VWindowStack* stack = inContext ? inContext->GetWindowStack() : nullptr;
	if (window && stack) {
		fHostContext = VRefPtr<VDBLanguageContext>(inContext);
		fHostReference = reference;
		// The count is read after the opening, so it includes the host: with two windows already
		// on the stack the host's level is 3.
		fHostLevel = stack->GetCount();
	}
	return window;
}

// May be called more than once: the reference and context are cleared at the end, so a second call
// finds nothing to close.
void VMaintenanceCentreDialog::CloseHostWindow()
{
	VWindowStack* stack = fHostContext ? fHostContext->GetWindowStack() : nullptr;
	VWindow* window = fHostReference != 0 ? GetWindowByReference(fHostReference) : nullptr;
	// Closing down to one below the host's level takes the host and whatever was opened above it:
	// a level of 3 leaves 2 windows. The Contains test covers a host that has already left the
	// stack.
	if (stack && window && stack->Contains(window) && fHostLevel > 0)
		stack->CloseWindowsDownTo(fHostLevel - 1, true);
	fHostContext = nullptr;
	fHostReference = 0;
}

// Shows a page, opening the host window for the first one and swapping forms in it for the later
// ones. Answers whether a page is shown afterwards, which can be the old one when the asked page
// did not open. After a failed swap there is no page left, and the next Idle deletes the object.
bool VMaintenanceCentreDialog::SelectPage(sLONG inPage)
{
	// Read before OpenPage, which may change the number; comparing the two tells a request that
	// left the page as it was.
	const sLONG shown = GetPageNumber();
	if (!fCentre.OpenPage(inPage)) {
		// The page shown, or none that could open.
		if (fPage && shown == fCentre.GetPageNumber())
			fPage->BringToFront();
		return fPage != nullptr;
	}
	const sLONG page = fCentre.GetPageNumber();
	if (!fPage) {
		// Every page is hosted by one window, which outlives the pages' switches.
		VRefPtr<VQzDialog> form(OpenPageForm(page, fContext.Get()), false);
		DialQzRec* record = form ? form->GetDialogRecord() : nullptr;
		VWindow* host = record ? CreateHostWindow(record->GetLanguageContext()) : nullptr;
		if (!host)
			return false;
		fPage = form;
		// The form must be in its window before its dialog is started in the loop. If either step
		// fails the host goes too, so that no empty window stays.
		if (!fPage->OpenInWindow(host) || !StartDialogInLoop(*fPage)) {
			fPage = nullptr;
			CloseHostWindow();
			return false;
		}
	} else {
		// The next page opens in the closing one's window and language context.
		VWindow* window = fPage->GetWindow();
		// While this is not zero, OnDialogClosing and OnDialogDestroyed leave the object alone.
		// Without it, ending the old form would delete the centre in the middle of the switch.
		++fSwitching;
		DialQzRec* record = fPage->GetDialogRecord();
		// Holds its own reference, since the old page's record is not to be relied on once that
		// dialog has ended.
		VRefPtr<VDBLanguageContext> context(record ? record->GetLanguageContext() : nullptr);
		// Called directly because the delegate's OnDialogClosing returns early during a switch.
		// The page's tasks must stop while its dialog still exists.
		if (fAnalysisPage)
			fAnalysisPage->OnDialogClosing(fPage.Get());
		fAnalysisPage.reset();
		fRepairPage.reset();
		VRefPtr<VQzDialog> old = std::exchange(fPage, VRefPtr<VQzDialog>());
		EndDialogInLoop(*old, true);
		// The last reference held here is dropped before the count goes down again, so a
		// destruction it causes still counts as part of the switch.
		old = nullptr;
		VRefPtr<VQzDialog> form(OpenPageForm(page, context.Get()), false);
		if (form && window && form->OpenInWindow(window) && StartDialogInLoop(*form))
			fPage = form;
		--fSwitching;
		if (!fPage) {
			CloseHostWindow();
			return false;
		}
	}
	// A new form starts without the centre's values, so everything is written again after each
	// switch.
	ShowShared();
	if (page == kMaintenanceInformation)
		ShowCounts();
	ShowBackupPage();
	ShowRestorePage();
	// State 8 makes SetToolbarState write all the buttons even when the toolbar reports no change,
	// as the new form's buttons have not been set yet.
	SetToolbarState(8);
	SelectToolbarButton(page);
	(void)fPage->SetIdleTimer(kTimerTicks);
	if (page == kMaintenanceActivityAnalysis)
		fAnalysisPage = std::make_unique<MSC_ActivityAnalysis>(fCentre.GetStructurePath(), fCentre.GetDataPath(), fCentre.GetOpenMode());
	else if (page == kMaintenanceRollback)
		fAnalysisPage = std::make_unique<MSC_Rollback>(fCentre.GetStructurePath(), fCentre.GetDataPath(), fCentre.GetOpenMode(), fCentre.GetOptions());
	// MSC_Rollback goes through the same pointer as the analysis page, so the tick, the closing
	// and the commands below serve both.
	if (fAnalysisPage) {
		fAnalysisPage->OnDialogCreated(fPage.Get());
		fAnalysisPage->OnDialogOpened(fPage.Get());
	}
	if (page == kMaintenanceRepair) {
		fRepairPage = std::make_unique<MSC_Repair>();
		fRepairPage->OnDialogCreated(fPage.Get());
		// The analysis reads the files alone.
		fPage->SetObjectsEnabled("DT_AnalyseData", false, fCentre.GetOpenMode() == 0);
	}
	fPage->MarkVariablesChanged();
	fPage->RefreshIfChanged();
	return true;
}

// Answers whether the command was the page command, not whether the page opened, so the event loop
// does not dispatch it a second time.
bool VMaintenanceCentreDialog::HandleCommand(const VQzCommand& inCommand)
{
	if (inCommand.fCode != kMaintenancePageCommand)
		return false;
	(void)SelectPage(inCommand.fShortParameter);
	return true;
}

// The object may be deleted when this returns: directly if no page is open, otherwise through
// OnDialogDestroyed once the page's last reference goes. Nothing in it may be touched afterwards.
void VMaintenanceCentreDialog::CloseWindow()
{
	if (!fPage) {
		delete this;
		return;
	}
	// Held until the close is over: the page's last release deletes this window.
	VRefPtr<VQzDialog> page(fPage);
	EndDialogInLoop(*page, false);
}

// Called by the event loop after an event. Closes the centre when its page is gone or its dialog
// no longer runs, and so may delete the object.
void VMaintenanceCentreDialog::Idle()
{
	if (!fPage || !IsDialogRunningInLoop(*fPage))
		CloseWindow();
}

// What the toolbar needs to know to decide which pages can be chosen. The journal is looked up on
// the open database alone; with files opened by path the field keeps its default.
MaintenanceToolbarContext VMaintenanceCentreDialog::ToolbarContext() const
{
	MaintenanceToolbarContext context;
	context.fDatabaseOpen = fCentre.GetOpenMode() == 1;
	context.fHasDataFile = !fCentre.GetDataPath().empty();
	if (context.fDatabaseOpen) {
		VQzDatabase* host = VQzDatabase::GetHostDatabase();
		CDBQzDatabase* engine = host ? host->GetEngineDatabase() : nullptr;
		context.fHasJournal = engine && engine->IsJournalOn() && !engine->GetJournalPath().empty();
	}
	return context;
}

// Passes the state with a fresh context to the toolbar and copies the resulting flags to the
// page's buttons.
void VMaintenanceCentreDialog::SetToolbarState(sLONG inState)
{
	VMaintenanceToolbar& toolbar = fCentre.GetToolbar();
	// When SetState answers false the buttons are left as they are, except for state 8, which
	// SelectPage uses to fill a form just opened.
	if (!toolbar.SetState(inState, ToolbarContext()) && inState != 8)
		return;
	for (sLONG page = 1; page <= kMaintenancePageCount; ++page)
		EnableToolbarButton(page, toolbar.GetEnabled()[size_t(page)]);
}

void VMaintenanceCentreDialog::EnableToolbarButton(sLONG inPage, bool inEnabled)
{
	if (fPage && inPage >= 1 && inPage <= kMaintenancePageCount)
		fPage->SetObjectsEnabled(PageButtonName(inPage).c_str(), false, inEnabled);
}

// Writes every button's variable, 1 or 0, so it also undoes the change a click made to a button
// whose page was not opened.
void VMaintenanceCentreDialog::SelectToolbarButton(sLONG inPage)
{
	if (!fPage)
		return;
	const MaintenanceToolbarButtons selection = VMaintenanceToolbar::Selection(inPage);
	for (sLONG page = 1; page <= kMaintenancePageCount; ++page)
		fPage->SetLongVariable(PageButtonName(page).c_str(), selection[size_t(page)] ? 1 : 0);
}

// Writes the values common to the pages into the current form. The arrays are made anew and then
// filled in step, so that one row number means the same file, table or index in each array of its
// group. Needs an open page.
void VMaintenanceCentreDialog::ShowShared()
{
	DialQzRec* record = fPage->GetDialogRecord();
	const MaintenanceCentreVariables& vars = fCentre.GetVariables();
	fPage->SetTextVariable("DT_Path", vars.fPath);
	fPage->SetTextVariable("DT_W_Action", vars.fAction);
	fPage->SetLongVariable("DT_W_Start", vars.fStart);
	FillDialogTextArray(record, "DT_SaveValues", vars.fSaveValues);
	MakeDialogTextArray(record, "DT_W_Path");
	MakeDialogLongArray(record, "DT_W_PathType");
	MakeDialogRealArray(record, "DT_W_FileSize");
	{
		// The appenders live in this block alone, so they are finished before the next arrays are
		// made.
		StDialogArrayAppender path(record, "DT_W_Path"), kind(record, "DT_W_PathType"), size(record, "DT_W_FileSize");
		for (const MaintenanceFileRow& row : vars.fFiles) {
			path.AppendString(row.fPath);
			kind.AppendLong(row.fKind);
			size.AppendReal(row.fSize);
		}
	}
	MakeDialogLongArray(record, "DT_W_TableIDs");
	MakeDialogTextArray(record, "DT_W_TableNames");
	MakeDialogLongArray(record, "DT_W_TableFields");
	MakeDialogLongArray(record, "DT_W_TableIndexes");
	{
		StDialogArrayAppender ids(record, "DT_W_TableIDs"), names(record, "DT_W_TableNames"), fields(record, "DT_W_TableFields"), indexes(record, "DT_W_TableIndexes");
		for (size_t i = 0; i < vars.fTableIDs.size(); ++i) {
			ids.AppendLong(vars.fTableIDs[i]);
			names.AppendString(vars.fTableNames[i]);
			// The counts may be shorter than the list of identifiers; missing ones show 0. With
			// three tables and field counts 5 and 7 the column reads 5, 7, 0, and the rows stay
			// aligned.
			fields.AppendLong(i < vars.fTableFields.size() ? vars.fTableFields[i] : 0);
			indexes.AppendLong(i < vars.fTableIndexes.size() ? vars.fTableIndexes[i] : 0);
		}
	}
	MakeDialogLongArray(record, "DT_W_IndexIDs");
	MakeDialogTextArray(record, "DT_W_IndexNames");
	MakeDialogLongArray(record, "DT_W_IndexTableRef");
	{
		StDialogArrayAppender ids(record, "DT_W_IndexIDs"), names(record, "DT_W_IndexNames"), tables(record, "DT_W_IndexTableRef");
		for (size_t i = 0; i < vars.fIndexIDs.size(); ++i) {
			ids.AppendLong(vars.fIndexIDs[i]);
			names.AppendString(vars.fIndexNames[i]);
			tables.AppendLong(vars.fIndexTableRef[i]);
		}
	}
}

// Rebuilds the two count columns, on opening the information page and again each time the centre's
// timer reports news.
void VMaintenanceCentreDialog::ShowCounts()
{
	DialQzRec* record = fPage->GetDialogRecord();
	const MaintenanceCentreVariables& vars = fCentre.GetVariables();
	MakeDialogLongArray(record, "DT_W_TableRecords");
	MakeDialogLongArray(record, "DT_W_AdressTableSize");
	StDialogArrayAppender records(record, "DT_W_TableRecords"), sizes(record, "DT_W_AdressTableSize");
	for (size_t i = 0; i < vars.fTableRecords.size(); ++i) {
		records.AppendLong(vars.fTableRecords[i]);
		// A size not known yet shows as -1, which keeps it apart from a real size of 0.
		sizes.AppendLong(i < vars.fAdressTableSize.size() ? vars.fAdressTableSize[i] : -1);
	}
}

// Copies the backup page's values to the form and sets its buttons from fBackupRunning, so that
// flag must be up to date before the call. Does nothing when the centre has no backup page.
void VMaintenanceCentreDialog::ShowBackupPage()
{
	const MSC_Backup* backup = fCentre.GetBackupPage();
	if (!backup)
		return;
	const MaintenanceBackupVariables& vars = backup->GetVariables();
	DialQzRec* record = fPage->GetDialogRecord();
	FillDialogTextArray(record, "BAK_C_ContentName", vars.fContentName);
	FillDialogTextArray(record, "BAK_C_sca_ContentName", vars.fScaContentName);
	const std::pair<const char*, const VString*> texts[] = { { "BAK_C_txt_DestFolderBK", &vars.fDestFolder }, { "BAK_C_txt_UsedSize", &vars.fUsedSize },
		{ "BAK_C_txt_FreeSize", &vars.fFreeSize }, { "txt_LastBkStatusNr", &vars.fStatusNr }, { "txt_LastBkStatusExpl", &vars.fStatusExpl },
		{ "BAK_C_txt_LastDate", &vars.fLastDate }, { "BAK_C_txt_LastTime", &vars.fLastTime }, { "txt_NextSaveDate", &vars.fNextDate },
		{ "txt_NextSaveTime", &vars.fNextTime } };
	for (const auto& [name, text] : texts)
		fPage->SetTextVariable(name, *text);
	fPage->SetLongVariable("BAK_C_the_ThermoBK", 0);
	fPage->SetObjectsVisible("BAK_C_the_ThermoBK", false, fBackupRunning);
	fPage->SetObjectsEnabled("BAK_C_b_Prefs", false, !fBackupRunning);
	// A backup runs only on the open database.
	fPage->SetObjectsEnabled("BAK_C_b_Backup", false, !fBackupRunning && fCentre.GetOpenMode() == 1);
}

// Starts a backup process and leaves the following to the tick. Needs the open database, and
// refuses while a backup runs, whether this window started it or not.
void VMaintenanceCentreDialog::StartBackup()
{
	if (fBackupRunning || fCentre.GetOpenMode() != 1 || GetRunningBackupProcess() != 0)
		return;
	const sLONG started = StartBackupProcess();
	if (started == 0)
		return;
	SetBackupProcessNumber(started);
	// Set before the toolbar and page are redrawn: ShowBackupPage reads it to show the thermometer
	// and disable the buttons, and OnIdleTick to call FollowBackup.
	fBackupRunning = true;
	SetToolbarState(4);
	ShowBackupPage();
	fPage->MarkVariablesChanged();
}

// Called on each tick while a backup is followed, whichever page is shown. A running process
// number of 0 is taken as the end of the backup.
void VMaintenanceCentreDialog::FollowBackup()
{
	if (GetRunningBackupProcess() != 0) {
		// The thermometer belongs to the backup page; on another page the backup is still
		// followed, without a display.
		if (fCentre.GetPageNumber() == kMaintenanceBackup)
			fPage->SetLongVariable("BAK_C_the_ThermoBK", GetBackupProgressPercent());
		return;
	}
	// Cleared before ShowBackupPage, which would otherwise leave the thermometer shown and the
	// buttons disabled.
	fBackupRunning = false;
	SetToolbarState(0);
	if (MSC_Backup* backup = fCentre.GetBackupPage()) {
		backup->RefreshSettings();
		ShowBackupPage();
	}
	fPage->MarkVariablesChanged();
}

// Writes the restore page's archive list, details and content choices to the form, and sets its
// buttons. Does nothing without a restore page.
void VMaintenanceCentreDialog::ShowRestorePage()
{
	const MSC_Restore* restore = fCentre.GetRestorePage();
	if (!restore)
		return;
	const MaintenanceRestoreVariables& vars = restore->GetVariables();
	DialQzRec* record = fPage->GetDialogRecord();
	FillDialogTextArray(record, "BAK_X_Backup_list", vars.fBackupList);
	SetDialogArrayCurrentElement(record, "BAK_X_Backup_list", vars.fSelected);
	fPage->SetTextVariable("BAK_C_txt_Path", vars.fPath);
	fPage->SetTextVariable("BAK_C_txt_DateTime", vars.fDateTime);
	fPage->SetTextVariable("BAK_C_txt_DestFolderRe", vars.fDestFolder);
	fPage->SetBoolVariable("BAK_C_b_IntegrateLog", vars.fIntegrateLog);
	FillDialogTextArray(record, "BAK_C_ContentName", vars.fContentName);
	MakeDialogBooleanArray(record, "BAK_C_ContentSel");
	{
		StDialogArrayAppender selected(record, "BAK_C_ContentSel");
		for (bool on : vars.fContentSel)
			selected.AppendBoolean(on);
	}
	fPage->SetObjectsEnabled("BAK_C_b_View", false, vars.fViewEnabled);
	const bool running = GetMaintenanceRestoreTaskNumber() != 0;
	// The restore button stays enabled during a restore because it then serves to stop it. The
	// comparison goes through std::string to compare the text and not the two pointers.
	for (const char* name : { "BAK_C_b_Restore", "BAK_C_b_CheckAll", "BAK_C_b_UncheckAll" })
		fPage->SetObjectsEnabled(name, false, vars.fRestoreEnabled || (running && name == std::string("BAK_C_b_Restore")));
	fPage->SetLongVariable("BAK_C_the_ThermoRe", restore->GetProgress());
	fPage->SetObjectsVisible("BAK_C_the_ThermoRe", false, restore->IsRestoreShown());
}

// Handles the restore page's objects. False lets OnObjectCommand try the name elsewhere, as it
// must for the toolbar's page buttons.
bool VMaintenanceCentreDialog::OnRestoreCommand(const VString& inObjectName)
{
	MSC_Restore* restore = fCentre.GetRestorePage();
	if (!restore)
		return false;
	DialQzRec* record = fPage->GetDialogRecord();
	if (inObjectName == VString("BAK_X_Backup_list_LB")) {
		const sLONG row = GetDialogArrayCurrentElement(record, "BAK_X_Backup_list");
		// Choosing the row already selected ends here, without selecting the backup again.
		if (row == restore->GetVariables().fSelected)
			return true;
		restore->SelectBackup(row);
	} else if (inObjectName == VString("BAK_C_b_BrowseArchive")) {
		static const VString kinds = RegisterPrivateFileKinds({ { "com.qz.qz.backup.database", "QZBK" } });
		std::vector<VFilePath> chosen;
		if (!RunFileDialog(nullptr, VString(), kinds, VString(), 0, chosen, GetWindow()) || chosen.empty())
			return true;
		restore->BrowseArchive(chosen.front().GetPath());
		ShowRestorePage();
		fPage->MarkVariablesChanged();
		return true;
	} else if (inObjectName == VString("BAK_C_b_Restore")) {
		StartOrStopRestore(*restore);
		return true;
	} else if (inObjectName == VString("BAK_C_b_IntegrateLog")) {
		// Nothing to do on the click: StartOrStopRestore reads the box from its page variable when
		// the restore starts.
		return true;
	} else if (inObjectName == VString("BAK_C_b_View")) {
		return true;
	}
	if (!restore->OnObjectCommand(inObjectName))
		return false;
	ShowRestorePage();
	fPage->MarkVariablesChanged();
	return true;
}

// One button with two uses: with a restore task running it asks for a stop and returns without
// waiting; otherwise it collects the page's choices and starts a task.
void VMaintenanceCentreDialog::StartOrStopRestore(MSC_Restore& ioRestore)
{
	if (GetMaintenanceRestoreTaskNumber() != 0) {
		ioRestore.SetStopRequested(true);
		return;
	}
	// A stop asked for during an earlier restore would otherwise still be set for the new one.
	ioRestore.SetStopRequested(false);
	VRefPtr<VFile> archive = ioRestore.GetSelectedArchive();
	const VString destination = fPage->GetTextVariable("BAK_C_txt_DestFolderRe");
	// Without an archive or a destination the click is ignored.
	if (!archive || destination.IsEmpty())
		return;
	DialQzRec* record = fPage->GetDialogRecord();
	std::vector<bool> selection;
	// The dialog's arrays count from 1 and the vector from 0: element 1 goes to index 0.
	for (sLONG i = 1; i <= CountDialogArrayElements(record, "BAK_C_ContentSel"); ++i)
		selection.push_back(GetDialogArrayBoolean(record, "BAK_C_ContentSel", i));
	// The selection is stored first, as GetDeselectedNames below is asked for the names to
	// exclude.
	ioRestore.SetContentSelection(std::move(selection));
	VRefPtr<VBackupRestoreTaskParam> request(new VBackupRestoreTaskParam(), false);
	request->fIntegrateLog = fPage->GetBoolVariable("BAK_C_b_IntegrateLog");
	request->fArchive = archive->GetPath().GetPath();
	request->fStructure = VString(fCentre.GetStructurePath().c_str());
	request->fDestination = destination;
	request->fExcluded = ioRestore.GetDeselectedNames();
	(void)StartMaintenanceRestoreTask(request.Get());
}

// Follows the restore from the tick, as long as its thermometer is shown or its task runs. The
// progress is written before the end is tested, so the last value reaches the page.
void VMaintenanceCentreDialog::FollowRestore()
{
	MSC_Restore* restore = fCentre.GetRestorePage();
	if (!restore || (!restore->IsRestoreShown() && GetMaintenanceRestoreTaskNumber() == 0))
		return;
	fPage->SetLongVariable("BAK_C_the_ThermoRe", restore->GetProgress());
	if (GetMaintenanceRestoreTaskNumber() == 0) {
		restore->SetRestoreShown(false);
		fPage->SetObjectsVisible("BAK_C_the_ThermoRe", false, false);
		(void)fPage->SetIdleTimer(kTimerTicks);
	}
	fPage->MarkVariablesChanged();
}

// --- Dialog delegate

void VMaintenanceCentreDialog::OnDialogShown(VQzDialog* inDialog)
{
	VString title;
	if (!LocalizeXliffKeyC("WinTitle_MaintenanceCenter", title) || title.IsEmpty())
		title = VString("Maintenance");
	const std::string structure = fCentre.GetStructurePath();
	const size_t slash = structure.find_last_of('/');
	// The title ends with the file name alone: "/db/Sales.qz" gives "Maintenance - Sales.qz" when
	// the title has no translation. A path without a slash is used whole.
	const std::string name = slash == std::string::npos ? structure : structure.substr(slash + 1);
	if (!name.empty())
		title = VString((title.ToUTF8() + " - " + name).c_str());
	inDialog->SetTitle(title);
}

// Releases the page when the dialog closes for good. If the application was started for
// maintenance, it then asks process 1 to quit.
void VMaintenanceCentreDialog::OnDialogClosing(VQzDialog*)
{
	if (fSwitching != 0)
		return;
	// Before fPage is cleared, since the page's tasks are stopped with the dialog as argument.
	if (fAnalysisPage)
		fAnalysisPage->OnDialogClosing(fPage.Get());
	fPage = nullptr;
	if (fStartedForMaintenance && !saisierec::IsQuittingNow()) {
		// Cleared before the alert, so that the quit is asked for once.
		fStartedForMaintenance = false;
		ShowQuickAlert(VString("AltKeyPressed_NowQuitting"), true, nullptr);
		VQzCommand quit;
		quit.fCode = MakeOsType("QUIT");
		quit.fLongParameter = -1;
		VQzEvent event = MakeCommandEvent(quit);
		event.fProcess = 1;
		ProcessEventsSlot().Get().PostEventToProcess(1, event);
	}
}

// The end of the object's life: outside a switch, the destruction of its dialog deletes it.
void VMaintenanceCentreDialog::OnDialogDestroyed(VQzDialog*)
{
	if (fSwitching == 0)
		delete this;
}

// The page's periodic work: backup, restore, analysis, then record counts. Ticks from a dialog
// other than the current page are ignored.
void VMaintenanceCentreDialog::OnIdleTick(VQzDialog* inDialog)
{
	if (inDialog != fPage.Get())
		return;
	if (fBackupRunning)
		FollowBackup();
	FollowRestore();
	if (fAnalysisPage)
		fAnalysisPage->OnTimer(inDialog);
	// False means there is nothing new to show, so the counts are not rebuilt on each tick.
	if (!fCentre.OnTimer())
		return;
	if (fCentre.GetPageNumber() == kMaintenanceInformation) {
		ShowCounts();
		inDialog->MarkVariablesChanged();
	}
}

void VMaintenanceCentreDialog::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// The release of the button counts as the click; the other mouse events pass without effect.
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VMaintenanceCentreDialog::OnDataChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VMaintenanceCentreDialog::OnSelectionChange(VQzDialog* inDialog, VFormObject* inObject)
{
	if (inObject)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

// Offers the name to each handler in turn: backup, restore, data tools, analysis, and last the
// toolbar. The order matters because the first one that accepts it ends the search.
void VMaintenanceCentreDialog::OnObjectCommand(VQzDialog*, VFormObject*, const VString& inObjectName)
{
	if (inObjectName == VString("BAK_C_b_Backup") && fCentre.GetPageNumber() == kMaintenanceBackup) {
		StartBackup();
		return;
	}
	if (fCentre.GetPageNumber() == kMaintenanceRestore && OnRestoreCommand(inObjectName))
		return;
	if (OnDataToolsCommand(inObjectName))
		return;
	// 0 for an object that is not a page button.
	const sLONG page = GetMaintenancePageOfObjectName(inObjectName);
	// The shown page's own button skips the analysis page, since nothing is being left. Another
	// page's button goes through it first, so that it can ask its question and keep the user
	// there.
	if (fAnalysisPage && (page == 0 || page != GetPageNumber()) && fAnalysisPage->OnObjectCommand(fPage.Get(), inObjectName)) {
		// The page stays: its button shows it chosen again.
		if (page != 0)
			SelectToolbarButton(GetPageNumber());
		return;
	}
	if (page == 0)
		return;
	// The click changed the button's own state, so it is set again although the page does not
	// change.
	if (page == GetPageNumber()) {
		SelectToolbarButton(page);
		return;
	}
	// The switch closes the page whose event this is: the owner process makes it between
	// events.
	VQzCommand command;
	command.fCode = kMaintenancePageCommand;
	command.fShortParameter = sWORD(page);
	VQzEvent event = MakeCommandEvent(command);
	event.fProcess = fOwnerProcess;
	ProcessEventsSlot().Get().PostEventToProcess(fOwnerProcess, event);
}

// The page shown, or -1 when there is no centre or it has no page.
sLONG GetMaintenanceCentrePageNumber()
{
	const VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get();
	return centre && centre->GetPage() ? centre->GetPageNumber() : -1;
}

void SetMaintenanceToolbarState(sLONG inState)
{
	if (VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get(); centre && centre->GetPage())
		centre->SetToolbarState(inState);
}

// Runs the centre in the calling process until it closes. If one already exists, its page is
// changed and the call returns at once. Otherwise the loop handles one event or one idle step a
// pass. inEachPass may be empty; when it answers false the window closes.
bool RunMaintenanceCentreWindow(VDBLanguageContext* inContext, sLONG inPage, const std::string& inStructurePath, const std::string& inDataPath, sLONG inOpenMode, VValueBag* inOptions,
	const std::function<bool(VMaintenanceCentreDialog&)>& inEachPass)
{
	if (VMaintenanceCentreDialog* shown = VMaintenanceCentreDialog::Get())
		return shown->SelectPage(inPage);
	// Not owned here: the object deletes itself through CloseWindow or with its last page.
	auto* centre = new VMaintenanceCentreDialog(inStructurePath, inDataPath, inOpenMode, inOptions, inContext);
	if (!centre->SelectPage(inPage)) {
		// Without a page CloseWindow deletes the object straight away, which also clears the
		// pointer Get() returns.
		centre->CloseWindow();
		return false;
	}
	while (VMaintenanceCentreDialog* shown = VMaintenanceCentreDialog::Get()) {
		// A process asked to die closes the window itself, as no later pass will come to do it.
		if (VTask::GetCurrent()->IsDying()) {
			shown->CloseWindow();
			break;
		}
		VQzEvent event;
		if (ProcessEventsSlot().Get().GetNextProcessEvent(kEventWaitTicks, event)) {
			const VQzCommand command = GetEventCommand(event);
			// A page command is finished here: the pass ends without the dispatch, Idle or
			// inEachPass.
			if (event.fKind == sLONG(kCommandEventKind) && shown->HandleCommand(command))
				continue;
			if (!DispatchEventToDialogDelegate(event))
				(void)DispatchEventToEntryContext(event);
		} else {
			// With no event within the wait, the dialogs are stepped so that their ticks go on.
			StepRegisteredDialogsOfProcess();
		}
		// Looked up again, as the dispatch may have closed and deleted the centre; and once more
		// below, as Idle can do the same.
		if (VMaintenanceCentreDialog* still = VMaintenanceCentreDialog::Get())
			still->Idle();
		if (VMaintenanceCentreDialog* still = VMaintenanceCentreDialog::Get(); still && inEachPass && !inEachPass(*still))
			still->CloseWindow();
	}
	return true;
}

// Opens the centre in a process of its own, or posts a page command to the one that is shown. With
// a host database open, its own paths replace the ones passed. False for a remote application, an
// engine that is not open, an empty structure path or a process that did not start.
bool OpenMaintenanceCentre(sLONG inPage, const std::string& inStructurePath, const std::string& inDataPath, VValueBag* inOptions)
{
	if (VMaintenanceCentreDialog* shown = VMaintenanceCentreDialog::Get()) {
		VQzCommand command;
		command.fCode = kMaintenancePageCommand;
		command.fShortParameter = sWORD(inPage);
		VQzEvent event = MakeCommandEvent(command);
		event.fProcess = shown->GetOwnerProcess();
		ProcessEventsSlot().Get().PostEventToProcess(shown->GetOwnerProcess(), event);
		return true;
	}
	std::string structure = inStructurePath;
	std::string data = inDataPath;
	sLONG mode = 0;
	if (VQzDatabase* host = VQzDatabase::GetHostDatabase()) {
		if (host->IsApplicationRemote())
			return false;
		CDBQzDatabase* engine = host->GetEngineDatabase();
		if (!engine || !engine->IsOpen())
			return false;
		structure = engine->GetStructurePath();
		// An empty data path stands for a database without a data file; ToolbarContext reads it
		// that way.
		data = engine->HasDataFile() ? engine->GetDataPath() : std::string();
		mode = 1;
	}
	if (structure.empty())
		return false;
	VRefPtr<VValueBag> options(inOptions);
	// The new process can run after this function has returned, so the lambda holds copies of the
	// paths and its own reference to the options.
	const sLONG number = NewLanguageProcess(
		[=](VQzTask* inProcess, IRefCountable*) { (void)RunMaintenanceCentreWindow(inProcess->GetLanguageContext(), inPage, structure, data, mode, options.Get()); }, 0,
		VString("Maintenance"), kNewProcessType, kProcessEngineContextOption | kProcessDatabaseContext | kProcessLanguageContext, nullptr);
	return number > 0;
}

namespace {

// OnDataToolsCommand looks for "Structure" in these names to choose the structure file over the
// data file, so a name added here or below must contain it exactly when it means the structure.
const char* const kCompactObjects[] = { "DT_CompactDataFileBasic", "DT_CompactDataFileAdvanced", "DT_CompactStructureFileBasic", "DT_CompactStructureFileAdvanced" };
const char* const kRepairObjects[] = { "DT_RepairData", "DT_RepairStructure" };

bool IsOneOf(const std::string& inName, const char* const* inNames, size_t inCount)
{
	return std::any_of(inNames, inNames + inCount, [&](const char* inEach) { return inName == inEach; });
}

} // namespace

// Runs the verify, compact and repair buttons, each on its own page alone. True means that the
// name was one of them, even if nothing ran because the user refused the restart or the analysis
// needs a closed database.
bool VMaintenanceCentreDialog::OnDataToolsCommand(const VString& inObjectName)
{
	const sLONG page = fCentre.GetPageNumber();
	const std::string name = inObjectName.ToUTF8();
	if (page == kMaintenanceVerify && name == "DT_VerifyAll") {
		RunVerification();
		return true;
	}
	if (page == kMaintenanceRepair && name == "DT_AnalyseData") {
		if (fCentre.GetOpenMode() == 0)
			RunRepairAnalysis();
		return true;
	}
	const bool compact = page == kMaintenanceCompact && IsOneOf(name, kCompactObjects, std::size(kCompactObjects));
	const bool repair = page == kMaintenanceRepair && IsOneOf(name, kRepairObjects, std::size(kRepairObjects));
	if (!compact && !repair)
		return false;
	// The open database's files are compacted or repaired only once it is closed.
	if (fCentre.GetOpenMode() == 1)
		(void)RestartForMaintenance(page);
	else
		RunCompaction(name.find("Structure") != std::string::npos, repair);
	return true;
}

// Writes the outcome and the log's path to the page. A user's stop is tested before the other
// errors, since it is an error code too. inSound counts only when there is no error, and an empty
// log path clears the line.
void VMaintenanceCentreDialog::ShowDataToolsResult(VError inError, bool inSound, const std::string& inLogPath)
{
	VString result;
	if (inError == VE_USER_ABORT) {
		GetXliffStringOrDefault("MSC_DataToolsStopped", "Stopped.", result);
	} else if (inError != VE_OK) {
		GetXliffStringOrDefault("MSC_DataToolsFailed", "The operation failed: error", result);
		// Builds, for a native code of 12, "The operation failed: error 12."
		result.FromUTF8(result.ToUTF8() + " " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(inError)) + ".");
	} else if (inSound) {
		GetXliffStringOrDefault("MSC_DataToolsSound", "Done: no error found.", result);
	} else {
		GetXliffStringOrDefault("MSC_DataToolsErrors", "Done: errors were found, the log lists them.", result);
	}
	fPage->SetTextVariable("DT_W_Result", result);
	VString log;
	log.FromUTF8(inLogPath);
	fPage->SetTextVariable("DT_W_LogPath", log);
	fPage->MarkVariablesChanged();
}

// Verifies in the calling process and returns when it is over.
void VMaintenanceCentreDialog::RunVerification()
{
	SetToolbarState(1);
	// Drawn now, because no event is handled until the tool returns and the toolbar must show its
	// new state during the work.
	fPage->RefreshIfChanged();
	VerifyDataTools tool(fCentre.GetStructurePath(), fCentre.GetDataPath());
	tool.SetObjects(12);
	tool.SetUsesOpenDatabase(fCentre.GetOpenMode() == 1);
	std::string log;
	VError err = tool.GetLogFilePath(log);
	// Without a log path the tool is not run, and the error is shown instead.
	if (err == VE_OK)
		err = tool.Run();
	SetToolbarState(0);
	// Sound takes three things: no error, a positive feedback from the tool and no error seen on
	// the way.
	ShowDataToolsResult(err, err == VE_OK && tool.GetFeedback() && !tool.HasSeenErrors(), log);
}

// Compacts or repairs one file in the calling process. OnDataToolsCommand calls it when the centre
// opened the files by path, not on the open database.
void VMaintenanceCentreDialog::RunCompaction(bool inStructure, bool inRepair)
{
	// The count task reads the data file: it ends before the file is replaced.
	fCentre.WaitForCounts();
	SetToolbarState(inRepair ? 6 : 2);
	fPage->RefreshIfChanged();
	DataFileCompactRequest request;
	request.fStructurePath = fCentre.GetStructurePath();
	request.fDataPath = fCentre.GetDataPath();
	// The two bits combine: repairing the structure passes 0x2200, compacting the data passes 0.
	request.fOptions = (inRepair ? 0x200 : 0) | (inStructure ? 0x2000 : 0);
	const VError err = CompactDataFile(request);
	SetToolbarState(0);
	// The information is gathered again for the next page shown.
	fCentre.SetResetEntries(true);
	ShowDataToolsResult(err, err == VE_OK, request.fLogPath);
}

// Runs the compaction tool with its repair and analysis options, and lists the tallies on the
// page. Needs the repair page, where the lists are kept.
void VMaintenanceCentreDialog::RunRepairAnalysis()
{
	if (!fRepairPage)
		return;
	fCentre.WaitForCounts();
	SetToolbarState(6);
	fPage->RefreshIfChanged();
	CompactDataTools tool(fCentre.GetStructurePath(), fCentre.GetDataPath(), std::string());
	tool.SetRepairOption(true);
	tool.SetAnalysisOption(true);
	tool.SetWriteLog(false);
	const VError err = tool.Run();
	SetToolbarState(0);
	// After an error the lists keep what they showed, and the message alone changes.
	if (err == VE_OK) {
		VRefPtr<VValueBag> result = MakeRepairResultBag(tool.GetTallies());
		fRepairPage->SetResultBag(result.Get());
		const MaintenanceCentreVariables& vars = fCentre.GetVariables();
		fRepairPage->FillRepairLists(fPage.Get(), *result, vars.fTableIDs, vars.fTableNames);
	}
	// The tool was told to write no log, so the path shown is empty.
	ShowDataToolsResult(err, err == VE_OK, std::string());
}

// Asks to close the open database and reopen it for maintenance on the given page, carrying the
// page's values in the request's options. inInfos, given for a rollback, adds its target and
// files. False when the switch is not possible or the user refuses.
bool VMaintenanceCentreDialog::RestartForMaintenance(sLONG inPage, const RollbackInfos* inInfos)
{
	// Page 1 is noted first, so a refusal below does not leave an earlier choice to be reopened;
	// the asked page replaces it once the user agrees.
	SetMaintenancePageToReopen(1);
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	IDatabaseSwitch& switcher = DatabaseSwitchSlot().Get();
	if (fCentre.GetOpenMode() != 1 || !host || host->IsApplicationRemote() || !switcher.AcceptsDatabaseSwitch())
		return false;
	VString question;
	GetXliffStringOrDefault("MSC4_ConfirmRestart", "The database must be closed for this operation. Restart it for maintenance?", question);
	if (!ShowConfirmDialog(GetWindow(), question)) {
		// The action noted for the restart is dropped, as it will not take place.
		fPage->SetTextVariable("DT_W_Action", VString());
		return false;
	}
	SetMaintenancePageToReopen(inPage);
	VRefPtr<VValueBag> options(new VValueBag, false);
	if (inInfos) {
		options->SetLong8("rollback_operation_number", inInfos->GetTarget());
		options->SetString("rollback_backup_file", inInfos->GetBackupPath());
		options->SetString("rollback_journal_file", inInfos->GetJournalPath());
		VString temporary;
		// The temporary folder lies beside the data file: "/db/Sales.data" gives
		// "/db/rollback.tmp".
		temporary.FromUTF8((std::filesystem::path(fCentre.GetDataPath()).parent_path() / "rollback.tmp").string());
		options->SetString("rollback_tmp_dst_folder", temporary);
	}
	options->SetString("which_operation", fPage->GetTextVariable("DT_W_Action"));
	DialQzRec* record = fPage->GetDialogRecord();
	// Each saved value becomes a bag of its own under one name, in the array's order, so repeated
	// or empty values are kept.
	for (sLONG i = 1; i <= CountDialogArrayElements(record, "DT_SaveValues"); ++i) {
		VString text;
		GetDialogArrayElementString(record, "DT_SaveValues", i, text);
		VRefPtr<VValueBag> element(new VValueBag, false);
		element->SetString("extra_array_elem", text);
		options->AddElement("extra_array", element.Get());
	}
	VRefPtr<VApplicationOpenRequest> request(new VApplicationOpenRequest(VFilePath(VString(fCentre.GetStructurePath().c_str())), VFilePath(VString(fCentre.GetDataPath().c_str()))), false);
	request->fOpenTools = true;
	request->fOptions = options;
	// Cleared before the switch: if it closes this window, OnDialogClosing must not ask the
	// application to quit.
	fStartedForMaintenance = false;
	switcher.SwitchDatabase(request.Get());
	return true;
}
