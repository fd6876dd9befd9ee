/*
 * Extracts a chosen archive in a process of its own and can then integrate journals into the
 * restored files. RunMaintenanceRestoreTask reads the catalogue, deselects the excluded entries
 * and extracts the rest, while the reader reports through ReportMaintenanceRestoreProgress, which
 * also carries the page's stop request back. The page is looked up again at each use, since it can
 * be switched or closed while the process runs. sRestoreTask limits the centre to one restore at a
 * time.
 */
#include "forms/dialogs/MaintenanceCentreRestore.h"

#include "backup/archive/VArchiveStreamWrapper.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VRestoreRun.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/MaintenanceCentreDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <filesystem>
#include <string>

using namespace ulmo;

namespace {

// Number of the running restore process, 0 for none. Read it through
// GetMaintenanceRestoreTaskNumber, which drops a number whose process is gone.
sLONG sRestoreTask = 0;

const std::string kExternalData = ".ExternalData/";

VString FolderText(const std::string& inFolder)
{
	VString text;
	text.FromUTF8(inFolder + "/");
	return text;
}

// The restore page while the centre shows it, else null.
MSC_Restore* ShownRestorePage()
{
	VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get();
	return centre && centre->GetPage() ? centre->GetCentre().GetRestorePage() : nullptr;
}

VQzDialog* ShownCentreDialog()
{
	VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get();
	return centre ? centre->GetPage() : nullptr;
}

VWindow* CentreWindow()
{
	VMaintenanceCentreDialog* centre = VMaintenanceCentreDialog::Get();
	return centre ? centre->GetWindow() : nullptr;
}

// The name an entry is deselected by: its own, the external data's folder for an "ED" entry.
std::string SelectionNameOf(const VArchiveCatalog& inEntry)
{
	const std::string name = inEntry.GetName().ToUTF8();
	if (inEntry.GetAttributes() != VString("ED"))
		return name;
	// Files under the external data folder share one name, so one unchecked row leaves them all
	// out: "Base.ExternalData/T1/a" becomes "Base.ExternalData/". A name without that folder is
	// kept whole.
	const size_t at = name.find(kExternalData);
	return at == std::string::npos ? name : name.substr(0, at + kExternalData.size());
}

// A journal or a log backup picked by the user, integrated into the restored data file; the
// user is asked again after each one taken in. Nothing opens without a data file.
void IntegrateChosenJournals(const VString& inStructure, const VString& inData, const VString& inJournalsFolder)
{
	std::error_code ec;
	// Both paths must name existing regular files. The error code form makes a failed lookup count
	// as false instead of throwing.
	if (inStructure.IsEmpty() || inData.IsEmpty() || !std::filesystem::is_regular_file(inStructure.ToUTF8(), ec) || !std::filesystem::is_regular_file(inData.ToUTF8(), ec))
		return;
	static const VString kinds = RegisterPrivateFileKinds({ { "com.qz.qz.backup.journalFile", "QZBL" }, { "com.qz.qz.journalFile", "journal" } });
	const VString prompt = GetBackupString(136, "Choose the journal to integrate into the restored database:");
	bool again = true;
	while (again) {
		std::vector<VFilePath> chosen;
		const VFilePath folder(inJournalsFolder);
		// Cancelling the file dialog is the normal way out of the loop.
		if (!RunFileDialog(&folder, VString(), kinds, prompt, 0, chosen, CentreWindow()) || chosen.empty())
			break;
		uLONG8 count = 0;
		// One journal is integrated per round, and a failure ends the loop without asking for
		// another.
		const VError err = IntegrateJournals(inStructure, inData, { chosen.front().GetPath() }, &count);
		if (err != VE_OK) {
			(void)ShowAlert(GetBackupString(83, "The restore failed."), CentreWindow(), false);
			break;
		}
		std::string text = GetBackupString(135, "{count} operations were integrated. Integrate another journal?").ToUTF8();
		const size_t at = text.find("{count}");
		// The 7 is the length of "{count}". A translated text without the placeholder is shown as
		// it is.
		if (at != std::string::npos)
			text.replace(at, 7, std::to_string(count));
		VString question;
		question.FromUTF8(text);
		again = ShowConfirmDialog(CentreWindow(), question);
	}
}

// The restore page's button and thermometer back as before the restore. The page's timer no
// longer follows a restore once it is not shown: the thermometer is hidden here.
void EndPageDisplay()
{
	MSC_Restore* page = ShownRestorePage();
	VQzDialog* dialog = ShownCentreDialog();
	if (!page || !dialog)
		return;
	page->SetRestoreShown(false);
	dialog->SetObjectsVisible("BAK_C_the_ThermoRe", false, false);
	VString title;
	// An absent or empty translation falls back to the English title, so the button is not left
	// blank.
	if (!LocalizeXliffKeyC("MSC6_restore", title) || title.IsEmpty())
		title = VString("Restore");
	dialog->SetObjectsTitle("BAK_C_b_Restore", false, title);
	dialog->MarkVariablesChanged();
}

} // namespace

sLONG GetMaintenanceRestoreTaskNumber()
{
	// A process that ended without clearing its number would block later restores, so a number
	// that no longer finds a process is forgotten.
	if (sRestoreTask != 0 && !VRefPtr<VQzTask>(FindProcessByNumber(sRestoreTask), false))
		sRestoreTask = 0;
	return sRestoreTask;
}

sLONG StartMaintenanceRestoreTask(VBackupRestoreTaskParam* inParameter)
{
	if (!inParameter || GetMaintenanceRestoreTaskNumber() != 0)
		return 0;
	const sLONG number = NewLanguageProcess(&RunMaintenanceRestoreTask, 0, VString("RestoreProcess"), kNewProcessType, 0, inParameter);
	// A negative result from the start is stored as 0, which reads as no restore running.
	sRestoreTask = std::max<sLONG>(number, 0);
	return sRestoreTask;
}

void ReportMaintenanceRestoreProgress(sLONG inPhase, uLONG8 inDone, uLONG8 inTotal, bool* ioCancel)
{
	MSC_Restore* page = ShownRestorePage();
	VQzDialog* dialog = ShownCentreDialog();
	if (page && dialog) {
		// Phase 0 prepares the page: the Restore button becomes Stop and the thermometer starts
		// from 0. Phases other than 0 and 2 only yield.
		if (inPhase == 0) {
			VString stop;
			if (!GetListStringOrDefault(1065, 4, stop, "Stop"))
				stop = VString("Stop");
			dialog->SetObjectsTitle("BAK_C_b_Restore", false, stop);
			page->OnRestoreStarted();
			dialog->SetLongVariable("BAK_C_the_ThermoRe", 0);
			dialog->SetObjectsVisible("BAK_C_the_ThermoRe", false, true);
			(void)dialog->SetIdleTimer(30);
		} else if (inPhase == 2) {
			// The stop is passed on only while the page is shown. Otherwise the reader's flag is
			// left untouched and the restore goes on.
			if (ioCancel)
				*ioCancel = page->IsStopRequested();
			// Percentage done, capped at 100: 50 of 200 gives 25, 300 of 200 gives 100. A total of
			// 0 gives 0 and avoids a division by zero.
			page->SetProgressValue(inTotal > 0 ? sLONG(std::min(inDone, inTotal) * 100 / inTotal) : 0);
		}
	}
	VTask::Yield();
}

void RunMaintenanceRestoreTask(VQzTask*, IRefCountable* inParameter)
{
	auto* request = dynamic_cast<VBackupRestoreTaskParam*>(inParameter);
	if (request) {
		bool integrate = request->fIntegrateLog;
		SetMaintenanceToolbarState(5);
		std::string destination = request->fDestination.ToUTF8();
		// The folder is given to the reader with a closing slash: "/tmp/out" becomes "/tmp/out/".
		if (!destination.empty() && destination.back() != '/')
			destination += '/';
		std::error_code ec;
		std::filesystem::create_directories(destination, ec);
		VString structure;
		VString data;
		VError err = VE_OK;
		{
			// This block ends the reader and the error context before the page is reset and the
			// alerts are shown.
			StErrorContextInstaller errors(false);
			VArchiveUnStreamWrapper reader;
			VRefPtr<VFile> archive(new VFile(request->fArchive), false);
			reader.SetArchiveFile(archive.Get());
			reader.SetDestinationPath(VFilePath(VString(destination.c_str())));
			err = reader.ReadCatalog();
			if (err == VE_OK) {
				for (const VRefPtr<VArchiveCatalog>& entry : reader.GetCatalogEntries()) {
					const VString& attributes = entry->GetAttributes();
					// Integration needs the data file, the structure and the external data, so
					// with it on these are extracted even when the user unchecked them.
					const bool kept = integrate && (attributes == VString("DataFile") || attributes == VString("StructFile") || attributes == VString("ED"));
					// The restored paths are noted during this pass because the reader and its
					// entries are gone when the journals are integrated.
					if (integrate && entry->GetFile() && attributes == VString("DataFile"))
						data = entry->GetFile()->GetPath().GetPath();
					if (integrate && entry->GetFile() && attributes == VString("StructFile"))
						structure = entry->GetFile()->GetPath().GetPath();
					if (kept)
						continue;
					const std::string name = SelectionNameOf(*entry);
					const bool excluded = std::any_of(request->fExcluded.begin(), request->fExcluded.end(), [&](const VString& inName) { return inName.ToUTF8() == name; });
					if (excluded)
						entry->SetExtract(false);
				}
				reader.SetProgressCallback(&ReportMaintenanceRestoreProgress);
				err = reader.ExtractFiles();
			}
		}
		EndPageDisplay();
		if (err != VE_OK) {
			// A stop by the user ends without an alert, since the user asked for it.
			if (err != VE_USER_ABORT)
				(void)ShowAlert(GetBackupString(83, "The restore failed."), CentreWindow(), false);
		} else if (!integrate) {
			(void)ShowAlert(GetBackupString(80, "The restore is complete."), CentreWindow(), false);
		} else {
			integrate = ShowConfirmDialog(CentreWindow(), GetBackupString(134, "The restore is complete. Integrate a journal into the restored database?"));
			if (integrate)
				// The dialog starts beside the centre's structure, where its journal lives.
				IntegrateChosenJournals(structure.IsEmpty() ? request->fStructure : structure, data, FolderText(std::filesystem::path(request->fStructure.ToUTF8()).parent_path().string()));
		}
		// The toolbar leaves state 5 only here, after the alerts and the journals, not at the end
		// of the extraction.
		SetMaintenanceToolbarState(0);
	}
	// Cleared outside the test, so that a parameter of another type does not leave the number set
	// either.
	sRestoreTask = 0;
}
