/*
 * Runs the rollback page, which analyses the current journal or an earlier log backup and can take
 * the database back to an operation of the current journal. A rollback puts the last backup's
 * files in place, then replays the journal up to the target operation. The target and paths travel
 * in the page's options bag, filled by the button or given at construction, and RunRollbackProcess
 * takes them out. The engine base is closed before that process starts and opened again by
 * OnRollbackDone, which OnTimer calls once the process is gone.
 */
#include "forms/dialogs/MaintenanceCentreRollback.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VRestoreRun.h"
#include "forms/dialogs/DialogVariables.h"
#include "forms/dialogs/MaintenanceCentreDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/listbox/VFormGridObject.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr const char* kOperationList = "LB_Backup";
// This name serves both the form object and its array of choices, as the thermometer's serves its
// object and its variable, so a rename must cover both uses.
constexpr const char* kJournalChoice = "BAK_C_b_BackupList";
constexpr const char* kRollbackButton = "BAK_C_b_Rollback";
constexpr const char* kRollbackThermometer = "BAK_C_the_ThermoRollBk";
// The page's timer is set to the smaller value while a task is followed and back to the larger one
// when the analysis ends.
constexpr sLONG kRollbackRunningTicks = 15;
constexpr sLONG kRollbackIdleTicks = 30;
constexpr sLONG kProcessStack = 32768;

// The same four keys are written by the button and read by RunRollbackProcess. The target's
// presence alone also tells OnDialogOpened to start a rollback.
const VValueBag::StKey kTargetKey("rollback_operation_number");
const VValueBag::StKey kBackupKey("rollback_backup_file");
const VValueBag::StKey kJournalKey("rollback_journal_file");
const VValueBag::StKey kTemporaryKey("rollback_tmp_dst_folder");

// Number of the running rollback process, 0 for none. IsRollingBack and OnTimer depend on it going
// back to 0.
sLONG sRollbackProcess = 0;

VString RollbackText(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	return text;
}

// The backup settings' destination, the structure's folder when they name none.
std::string BackupDestination(const std::string& inStructurePath)
{
	const VBackupPref* pref = GetBackupPref();
	std::string folder = pref ? pref->GetSettings().GetDestinationFolder().ToUTF8() : std::string();
	if (folder.empty())
		folder = fs::path(inStructurePath).parent_path().string();
	// The closing slash lets callers append a file name directly.
	if (!folder.empty() && folder.back() != '/')
		folder += '/';
	return folder;
}

// The page while the centre shows it, else null.
MSC_Rollback* ShownRollbackPage(VQzDialog** outDialog)
{
	VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get();
	*outDialog = centre ? centre->GetPage() : nullptr;
	// The centre's analysis page can also be a plain activity analysis, for which the cast gives
	// null.
	return centre && *outDialog ? dynamic_cast<MSC_Rollback*>(centre->GetAnalysisPage()) : nullptr;
}

} // namespace

sLONG GetRollbackProcessNumber()
{
	// A number whose process no longer exists is forgotten, or the page would wait for it and
	// refuse another rollback.
	if (sRollbackProcess != 0 && !VRefPtr<VQzTask>(FindProcessByNumber(sRollbackProcess), false))
		sRollbackProcess = 0;
	return sRollbackProcess;
}

MSC_Rollback::MSC_Rollback(std::string inStructurePath, std::string inDataPath, sLONG inOpenMode, VValueBag* inOptions)
	: MSC_ActivityAnalysis(std::move(inStructurePath), std::move(inDataPath), inOpenMode)
	, fOptions(inOptions)
{
	// The settings of this database: its destination, sets and last backup.
	if (!GetDataPath().empty())
		SetUpBackupSettings(VFilePath(RollbackText(GetStructurePath())), RollbackText(GetDataPath()));
}

MSC_Rollback::~MSC_Rollback() = default;

bool MSC_Rollback::IsRollingBack() const { return GetRollbackProcessNumber() != 0; }

// The backup found by the search comes first, and the path kept in the settings serves when the
// search fails or finds nothing. An empty path keeps the rollback button disabled.
VString MSC_Rollback::GetLastBackupPath() const
{
	VString path;
	StErrorContextInstaller silent(false);
	if (FindLastBackupPath(path) == VE_OK && !path.IsEmpty())
		return path;
	const VBackupPref* pref = GetBackupPref();
	return pref ? pref->GetSettings().GetLastBackupPath() : VString();
}

// The folder lies beside the data file: "/base/Data" gives "/base/rollback.tmp". OnDialogClosing
// deletes it with its whole content, so nothing lasting may be put there.
std::string MSC_Rollback::GetTemporaryFolder() const
{
	if (GetDataPath().empty())
		return {};
	return (fs::path(GetDataPath()).parent_path() / "rollback.tmp").string();
}

sLONG MSC_Rollback::CurrentChoice(VQzDialog* inDialog) const { return GetDialogArrayCurrentElement(inDialog->GetDialogRecord(), kJournalChoice); }

void MSC_Rollback::OnDialogCreated(VQzDialog* inDialog)
{
	MSC_ActivityAnalysis::OnDialogCreated(inDialog);
	MakeDialogTextArray(inDialog->GetDialogRecord(), kJournalChoice);
}

void MSC_Rollback::OnDialogOpened(VQzDialog* inDialog)
{
	// The controls stay disabled until the list is filled and a row can be rolled back to.
	inDialog->SetObjectsEnabled(kJournalChoice, false, false);
	inDialog->SetObjectsEnabled(kRollbackButton, false, false);
	inDialog->SetObjectsVisible(kRollbackThermometer, false, false);
	sLONG8 target = 0;
	if (fOptions && fOptions->GetLong8(kTargetKey, target)) {
		// Reopened for the rollback asked before the restart.
		CloseEngineBase();
		(void)StartRollbackProcess(inDialog, 0);
		// The journal list and its analysis wait for OnRollbackDone, as the files are about to be
		// replaced.
		return;
	}
	FillBackupList(inDialog);
	AnalyseSelectedJournal(inDialog);
}

void MSC_Rollback::FillBackupList(VQzDialog* inDialog)
{
	DialQzRec* record = inDialog->GetDialogRecord();
	VString current;
	if (!GetListStringOrDefault(8021, 1, current, "Current journal"))
		current = VString("Current journal");
	std::vector<VString> names{ current };
	const std::string folder = BackupDestination(GetStructurePath());
	std::vector<std::string> found;
	std::error_code ec;
	// A folder that cannot be opened gives no entries here instead of an exception.
	for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
		std::string extension = entry.path().extension().string();
		// Upper case makes ".qzbl" match as well. The unsigned char parameter keeps toupper
		// defined for bytes above 127.
		std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::toupper(c)); });
		if (extension == ".QZBL")
			found.push_back(entry.path().filename().string());
		VTask::Yield();
	}
	const VBackupPref* pref = GetBackupPref();
	sLONG set = pref ? pref->GetSettings().GetCurrentBackupSet() : 0;
	// Walks back from the set before the current one and stops at the first number without a file.
	// With current set 12 it looks for "[0011]", then "[0010]"; if "[0010]" is missing, older ones
	// are not listed even when present. A current set of 0 adds nothing.
	while (--set >= 0) {
		char bracket[16];
		std::snprintf(bracket, sizeof(bracket), "[%04d]", int(set));
		const auto it = std::find_if(found.begin(), found.end(), [&](const std::string& inName) { return inName.find(bracket) != std::string::npos; });
		if (it == found.end())
			break;
		names.push_back(RollbackText(*it));
	}
	FillDialogTextArray(record, kJournalChoice, names);
	SetDialogArrayCurrentElement(record, kJournalChoice, 1);
	// Choice 1 is the current journal. fChosen follows the preset so that OnObjectCommand reacts
	// only to a real change.
	fChosen = 1;
	inDialog->SetObjectsEnabled(kJournalChoice, false, names.size() > 1);
	inDialog->MarkVariablesChanged();
}

void MSC_Rollback::AnalyseSelectedJournal(VQzDialog* inDialog)
{
	const sLONG chosen = CurrentChoice(inDialog);
	std::string journal;
	// Choices from 2 on are log backups, whose journal must first be extracted to the temporary
	// folder. For choice 1 the path stays empty, which stands for the current journal.
	if (chosen >= 2) {
		VString name;
		GetDialogArrayElementString(inDialog->GetDialogRecord(), kJournalChoice, chosen, name);
		const std::string archivePath = BackupDestination(GetStructurePath()) + name.ToUTF8();
		std::error_code ec;
		if (fs::is_regular_file(archivePath, ec) && !GetTemporaryFolder().empty()) {
			StErrorContextInstaller silent(false);
			VArchiveUnStreamWrapper reader;
			VRefPtr<VFile> archive(new VFile(RollbackText(archivePath)), false);
			reader.SetArchiveFile(archive.Get());
			reader.SetDestinationPath(VFilePath(RollbackText(GetTemporaryFolder() + "/")));
			fs::create_directories(GetTemporaryFolder(), ec);
			// The journal is the archive's first entry, and its path is known once the catalogue
			// is read. A failed extraction clears it, so a partly written file is not analysed.
			if (reader.ReadCatalog() == VE_OK && !reader.GetCatalogEntries().empty() && reader.GetCatalogEntries().front()->GetFile()) {
				journal = reader.GetCatalogEntries().front()->GetFile()->GetPath().GetPath().ToUTF8();
				if (reader.ExtractFiles() != VE_OK)
					journal.clear();
			}
		}
	}
	ResetLists(inDialog, 0, true);
	// A log backup that does not read lists nothing rather than the current journal.
	if (chosen < 2 || !journal.empty()) {
		// The thermometer and the faster timer are set only if an analysis is still running after
		// the start.
		if (StartAnalysis(inDialog, journal) && IsAnalysing()) {
			inDialog->SetLongVariable(kRollbackThermometer, 0);
			inDialog->SetObjectsVisible(kRollbackThermometer, false, true);
			(void)inDialog->SetIdleTimer(kRollbackRunningTicks);
		}
	}
	inDialog->SetObjectsEnabled(kJournalChoice, false, CountDialogArrayElements(inDialog->GetDialogRecord(), kJournalChoice) > 1);
	inDialog->MarkVariablesChanged();
}

// Rows count from 1. A missing grid or no current row gives -1, so callers test for a value above
// 0.
sLONG MSC_Rollback::GetSelectedRow(VQzDialog* inDialog) const
{
	const auto* grid = dynamic_cast<const VFormGrid*>(inDialog->FindFormObject(kOperationList));
	if (!grid)
		return -1;
	const int32_t row = grid->GetCurrentRow();
	return row > 0 ? row : -1;
}

void MSC_Rollback::UpdateRollbackButton(VQzDialog* inDialog)
{
	// Only the current journal can be rolled back: the rows of a log backup can be viewed, but
	// choice 1 is required here.
	const bool enabled = CurrentChoice(inDialog) == 1 && !GetLastBackupPath().IsEmpty() && GetSelectedRow(inDialog) > 0 && !IsRollingBack();
	inDialog->SetObjectsEnabled(kRollbackButton, false, enabled);
}

void MSC_Rollback::OnTimer(VQzDialog* inDialog)
{
	// The rollback is tested before the analysis. While it runs, a tick only notes the fact; the
	// first tick after its end calls OnRollbackDone once, because the flag is cleared before the
	// call.
	if (IsRollingBack()) {
		fWasRolling = true;
		return;
	}
	if (fWasRolling) {
		fWasRolling = false;
		OnRollbackDone(inDialog);
		return;
	}
	if (!IsAnalysing())
		return;
	if (!inDialog->IsObjectVisible(kRollbackThermometer, false)) {
		// A negative progress is shown as 0.
		inDialog->SetLongVariable(kRollbackThermometer, std::max<sLONG>(GetProgress(), 0));
		inDialog->SetObjectsVisible(kRollbackThermometer, false, true);
	}
	// The page is put back to rest only when the drain reports the end. Until then each tick
	// returns here.
	if (!DrainParseTask(inDialog, kRollbackThermometer, false))
		return;
	(void)inDialog->SetIdleTimer(kRollbackIdleTicks);
	inDialog->SetObjectsVisible(kRollbackThermometer, false, false);
	inDialog->SetObjectsEnabled(kJournalChoice, false, CountDialogArrayElements(inDialog->GetDialogRecord(), kJournalChoice) > 1);
	StopParseTask();
	UpdateRollbackButton(inDialog);
	inDialog->MarkVariablesChanged();
}

void MSC_Rollback::OnRollbackDone(VQzDialog* inDialog)
{
	// The thermometer shows again if the journal's analysis starts.
	inDialog->SetObjectsVisible(kRollbackThermometer, false, false);
	// StartRollbackProcess runs with the engine base closed, so it is opened before the journal is
	// analysed. The list is filled first because the analysis reads the choice it presets.
	OpenEngineBase();
	FillBackupList(inDialog);
	AnalyseSelectedJournal(inDialog);
	UpdateRollbackButton(inDialog);
}

bool MSC_Rollback::OnObjectCommand(VQzDialog* inDialog, const VString& inObjectName)
{
	if (inObjectName == VString(kOperationList)) {
		UpdateRollbackButton(inDialog);
		return true;
	}
	if (inObjectName == VString(kJournalChoice)) {
		const sLONG chosen = CurrentChoice(inDialog);
		// Choosing the same item again does not restart its analysis.
		if (chosen != fChosen) {
			fChosen = chosen;
			// The former choice's tasks are stopped before the new journal is analysed into the
			// same lists.
			StopTasks(inDialog);
			ClearStopping();
			AnalyseSelectedJournal(inDialog);
			UpdateRollbackButton(inDialog);
		}
		return true;
	}
	if (inObjectName == VString(kRollbackButton)) {
		ClearStopping();
		const VString backup = GetLastBackupPath();
		const std::string journal = GetCurrentJournalPath();
		const sLONG row = GetSelectedRow(inDialog);
		// The conditions are tested again at the click, since the state may have changed after the
		// button was enabled. The journal's path is tested here in addition.
		if (CurrentChoice(inDialog) != 1 || backup.IsEmpty() || journal.empty() || row <= 0 || IsRollingBack())
			return true;
		// The row's operation: its number is what the replay stops after.
		VString number;
		GetDialogArrayElementString(inDialog->GetDialogRecord(), "Bkp_Operation", row, number);
		// The leading "0" lets an empty cell read as 0 instead of throwing. It does not change a
		// number: "42" becomes "042", read in base 10 as 42.
		const sLONG8 target = std::stoll("0" + number.ToUTF8());
		// On the open database the files are in use, so the request goes along with a restart. On
		// files the same values are put into the options here and the process starts at once.
		if (GetOpenMode() == 1) {
			if (VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get()) {
				const RollbackInfos infos(backup, RollbackText(journal), target);
				(void)centre->RestartForMaintenance(kMaintenanceRollback, &infos);
			}
			return true;
		}
		fOptions = VRefPtr<VValueBag>(new VValueBag, false);
		fOptions->SetLong8(kTargetKey, target);
		fOptions->SetString(kBackupKey, backup);
		fOptions->SetString(kJournalKey, RollbackText(journal));
		fOptions->SetString(kTemporaryKey, RollbackText(GetTemporaryFolder()));
		// The base is closed before the process starts, because that process replaces the files.
		CloseEngineBase();
		(void)StartRollbackProcess(inDialog, kProcessEngineContextOption | 0x02 | kProcessDatabaseContext | kProcessLanguageContext);
		return true;
	}
	return MSC_ActivityAnalysis::OnObjectCommand(inDialog, inObjectName);
}

bool MSC_Rollback::StartRollbackProcess(VQzDialog* inDialog, sLONG inOptions)
{
	VRefPtr<JournalBatchProcessParams> parameters(new JournalBatchProcessParams(this), false);
	const sLONG number = NewLanguageProcess(&RunRollbackProcess, kProcessStack, VString("Rollback"), kNewProcessType, inOptions, parameters.Get());
	// A negative result counts as not started, and the page is then left as it was.
	sRollbackProcess = std::max<sLONG>(number, 0);
	if (sRollbackProcess == 0)
		return false;
	// A rollback may end before the page's next tick sees it run: its end is followed all the same.
	fWasRolling = true;
	inDialog->SetObjectsEnabled(kRollbackButton, false, false);
	inDialog->SetLongVariable(kRollbackThermometer, 0);
	inDialog->SetObjectsVisible(kRollbackThermometer, false, true);
	(void)inDialog->SetIdleTimer(kRollbackRunningTicks);
	return true;
}

void MSC_Rollback::OnDialogClosing(VQzDialog* inDialog)
{
	// The tasks are stopped before the folder is removed, since an analysis may be reading a
	// journal extracted there.
	StopTasks(inDialog);
	std::error_code ec;
	if (const std::string temporary = GetTemporaryFolder(); !temporary.empty() && fs::exists(temporary, ec))
		fs::remove_all(temporary, ec);
	// Without options, a rollback process that has not yet begun its work finds nothing to do.
	fOptions = nullptr;
}

void RunRollbackProcess(VQzTask*, IRefCountable* inParameter)
{
	// Holds the parameters for the whole run, including the yield that follows.
	VRefPtr<IRefCountable> held(inParameter);
	VTask::Yield();
	auto* parameters = dynamic_cast<JournalBatchProcessParams*>(inParameter);
	VQzDialog* dialog = nullptr;
	MSC_Rollback* page = parameters ? parameters->fPage : nullptr;
	// The page may have been closed during the yield, so its pointer is only compared with the
	// page shown, and used once they match.
	if (page && page == ShownRollbackPage(&dialog) && page->GetOptions()) {
		VValueBag& options = *page->GetOptions();
		sLONG8 target = 0;
		VString backup;
		VString journal;
		VString temporary;
		(void)options.GetLong8(kTargetKey, target);
		(void)options.GetString(kBackupKey, backup);
		(void)options.GetString(kJournalKey, journal);
		(void)options.GetString(kTemporaryKey, temporary);
		// The values are now in local variables. Removing the keys keeps the same request from
		// starting a second rollback from this bag.
		for (const VValueBag::StKey* key : { &kTargetKey, &kBackupKey, &kJournalKey, &kTemporaryKey })
			options.RemoveAttribute(*key);
		SetMaintenanceToolbarState(3);
		// The record count reads the data file: it ends before the file is replaced.
		if (VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get())
			centre->GetCentre().WaitForCounts();
		const std::string structure = page->GetStructurePath();
		const std::string data = page->GetDataPath();
		VError err = VE_OK;
		// Without a data file there is no folder to put the backup's files in, so the run ends as
		// a failure before anything is replaced.
		if (data.empty())
			err = VE_FILE_NOT_FOUND;
		else
			err = ReplaceFilesFromArchive(backup, RollbackText(fs::path(data).parent_path().string() + "/"), temporary.IsEmpty() ? RollbackText(page->GetTemporaryFolder()) : temporary, true, MakeTimestampSuffix());
		// Without the backup's files in place nothing is replayed.
		if (err == VE_OK) {
			// A negative target is taken as 0, since the unsigned cast would turn it into a huge
			// number. The count is required by the call and not shown.
			uLONG8 count = 0;
			StErrorContextInstaller silent(false);
			(void)IntegrateJournals(RollbackText(structure), RollbackText(data), { journal }, &count, uLONG8(std::max<sLONG8>(target, 0)));
		}
	}
	// Both resets also run when the page was gone or the files could not be replaced, so the
	// toolbar is released and OnTimer sees the end.
	SetMaintenanceToolbarState(0);
	sRollbackProcess = 0;
}
