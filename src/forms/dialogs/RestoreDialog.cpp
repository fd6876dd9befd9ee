/*
 * Restores a backup archive into a folder through a dialog that stays open while a separate
 * process does the extraction. OpenRestoreDialog settles the archive and runs the dialog;
 * StartRestore creates the process, and OnIdleTick polls it by number, shows fProgress and closes
 * the dialog once the process is gone. Delegate and process share a VQzRestoreProcParam, kept in
 * RunningParameters so that the destructor can cut its link to the delegate. Stopping is a
 * request: fStopped is set and the dialog waits for the process to end. Success is read from
 * HasRestored, because the dialog closes by Cancel even after a complete restore.
 */
#include "forms/dialogs/RestoreDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/FileDialog.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VFileKind.h"
#include "platform/panes/VPaneEvent.h"

#include <utility>
#include <vector>

using namespace ulmo;

namespace {

constexpr const char* kFormName = "BackupRestoreP";
constexpr const char* kDestination = "var_DestinationFolder";
constexpr const char* kRunning = "varB_C_restoreIsRunning";
constexpr const char* kThermometer = "thermo_Restore";
constexpr const char* kChoose = "b_Choose";
constexpr const char* kCancel = "b_Cancel";
constexpr const char* kStart = "b_ok";
// Differs from kStart in case only: OnObjectCommand compares object names with kStart, while
// StartRestore sets the title through this one.
constexpr const char* kStartVariable = "b_Ok";
constexpr sLONG kPeriodTicks = 15;

// What the restore process is given. The dialog's controller leaves it when it goes, so that a
// process still running finds no controller to tell.
class VQzRestoreProcParam final : public IRefCountable {
public:
	VQzRestoreProcParam(VQzRestoreDelegate* inDelegate, const VString& inArchive, const VString& inDestination)
		: fDelegate(inDelegate)
		, fArchive(inArchive)
		, fDestination(inDestination)
	{}
	VQzRestoreDelegate* fDelegate;
	const VString fArchive;
	const VString fDestination;
};

// The restore process's body: the archive extracted into the destination; a failure stops the
// restore as the user's stop does.
void RunRestoreProcess(VQzTask*, IRefCountable* inParameters)
{
	auto* parameters = dynamic_cast<VQzRestoreProcParam*>(inParameters);
	if (!parameters)
		return;
	VString structure;
	VString data;
	const VError err = RestoreArchive(parameters->fArchive, parameters->fDestination, structure, data);
	if (err != VE_OK && parameters->fDelegate)
		parameters->fDelegate->StopRestore();
}

// Number 0 stands for no process and is answered without a lookup.
bool ProcessRuns(sLONG inNumber) { return inNumber != 0 && VRefPtr<VQzTask>(FindProcessByNumber(inNumber), false); }

// "/backups/Sales" becomes "/backups/Sales/"; a path that ends in a slash, or is empty, comes back
// unchanged.
VString WithSlash(const VString& inPath)
{
	std::string path = inPath.ToUTF8();
	if (!path.empty() && path.back() != '/')
		path += '/';
	VString result;
	result.FromUTF8(path);
	return result;
}

// The kinds of a backup archive and of a log backup, known to the file dialogs by their
// identifiers.
VString BackupArchiveKinds()
{
	// The static registers the kinds once, at the first call; later calls return the same text.
	static const VString kinds = RegisterPrivateFileKinds({ { "com.qz.qz.backup.database", "QZBK" }, { "com.qz.qz.backup.journalFile", "QZBL" } });
	return kinds;
}

VRefPtr<VQzRestoreProcParam>& RunningParameters()
{
	static VRefPtr<VQzRestoreProcParam> sParameters;
	return sParameters;
}

} // namespace

VFilePath DefaultRestoreFolder(const VString& inArchivePath)
{
	VFilePath path(inArchivePath);
	VString name;
	// The name has to be read before ToParent drops it from the path: "/backups/Sales.bak" gives
	// "Sales", then "/backups/", then "/backups/Sales/".
	path.GetFileName(name, false);
	path.ToParent();
	path.ToSubFolder(name);
	return path;
}

VQzRestoreDelegate::VQzRestoreDelegate(const VString& inArchivePath, const VFilePath* inDestination)
	: fArchivePath(inArchivePath)
	, fImposed(inDestination)
{
	SetShownRestoreDialog(this);
}

VQzRestoreDelegate::~VQzRestoreDelegate()
{
	// Compared with this, so that a delegate going away doesn't unregister another one registered
	// after it.
	if (GetShownRestoreDialog() == this)
		SetShownRestoreDialog(nullptr);
	if (RunningParameters() && RunningParameters()->fDelegate == this) {
		RunningParameters()->fDelegate = nullptr;
		RunningParameters() = VRefPtr<VQzRestoreProcParam>();
	}
}

void VQzRestoreDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetTextVariable(kDestination, (fImposed ? *fImposed : DefaultRestoreFolder(fArchivePath)).GetPath());
	inDialog->SetBoolVariable(kRunning, false);
	if (fImposed) {
		// The restore starts without waiting for the user.
		inDialog->SetObjectsEnabled(kChoose, true, false);
		// Goes the way of the start button, with fProcess still 0, so the command starts the
		// restore and doesn't stop one.
		OnObjectCommand(inDialog, nullptr, VString(kStart));
	}
}

void VQzRestoreDelegate::StartRestore(VQzDialog* inDialog)
{
	VString destination;
	if (fImposed) {
		destination = fImposed->GetPath();
		inDialog->SetTextVariable(kDestination, destination);
	} else {
		destination = inDialog->GetTextVariable(kDestination);
	}
	if (destination.IsEmpty())
		return;
	// Cleared before the process exists: a failure the new process reports through StopRestore
	// must not be wiped, and a stop left from an earlier attempt must not count.
	fStopped = false;
	fProgress = 0;
	fChosen = VFilePath(WithSlash(destination));
	VRefPtr<VQzRestoreProcParam> parameters(new VQzRestoreProcParam(this, fArchivePath, destination), false);
	const sLONG number = NewLanguageProcess(&RunRestoreProcess, 0, VString("RestoreProcess"), kNewProcessType, 0, parameters.Get());
	// Without a process the code below is skipped, so the start button keeps its title and still
	// starts a restore.
	if (number <= 0)
		return;
	RunningParameters() = parameters;
	fProcess = number;
	// The start button stays enabled, since OnObjectCommand makes it the stop button while the
	// process runs.
	inDialog->SetObjectsEnabled(kChoose, true, false);
	inDialog->SetObjectsEnabled(kCancel, true, false);
	VString stop;
	if (!LocalizeXliffKeyC("BackupDialogStringstop", stop) || stop.IsEmpty())
		stop = VString("Stop");
	inDialog->SetObjectsTitle(kStartVariable, true, stop);
	inDialog->SetBoolVariable(kRunning, true);
	(void)inDialog->SetIdleTimer(kPeriodTicks);
}

void VQzRestoreDelegate::OnIdleTick(VQzDialog* inDialog)
{
	inDialog->SetLongVariable(kThermometer, fProgress);
	if (ProcessRuns(fProcess))
		return;
	// Reset before Cancel, which closes the dialog only if CanCancel finds no running process.
	fProcess = 0;
	fRan = true;
	inDialog->SetBoolVariable(kRunning, false);
	inDialog->StopIdleTimer();
	if (RunningParameters() && RunningParameters()->fDelegate == this)
		RunningParameters() = VRefPtr<VQzRestoreProcParam>();
	inDialog->Cancel();
}

bool VQzRestoreDelegate::CanCancel(VQzDialog*)
{
	// While the restore runs a cancel only stops it: the dialog closes when the process ends.
	if (!ProcessRuns(fProcess))
		return true;
	fStopped = true;
	return false;
}

void VQzRestoreDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	// A mouse release on an object is passed on as a command under its name, so both routes share
	// one handling.
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VQzRestoreDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName == VString(kChoose)) {
		VFilePath folder;
		if (!ProcessRuns(fProcess) && RunFolderDialog(nullptr, VString(), folder, inDialog->GetWindow()))
			inDialog->SetTextVariable(kDestination, folder.GetPath());
	} else if (inObjectName == VString(kStart)) {
		if (ProcessRuns(fProcess))
			fStopped = true;
		else
			StartRestore(inDialog);
	} else if (inObjectName == VString(kCancel)) {
		if (ProcessRuns(fProcess))
			fStopped = true;
		else
			inDialog->Cancel();
	}
}

bool OpenRestoreDialog(VFilePath& outDestination, const VString* inArchivePath, const VFilePath* inDestination)
{
	outDestination = VFilePath();
	VString archive = inArchivePath ? *inArchivePath : VString();
	if (archive.IsEmpty()) {
		std::vector<VFilePath> chosen;
		if (!RunFileDialog(nullptr, VString(), BackupArchiveKinds(), VString(), 0, chosen, nullptr) || chosen.empty())
			return false;
		archive = chosen.front().GetPath();
	}
	VQzRestoreDelegate delegate(archive, inDestination);
	if (!RunInternalDialog(VString(kFormName), delegate, nullptr) && inDestination) {
		// A run without the internal dialogs: an imposed folder needs no one's answer, so the
		// restore runs here, as the dialog would have started it.
		VString structure;
		VString data;
		if (RestoreArchive(archive, inDestination->GetPath(), structure, data) != VE_OK || delegate.IsRestoreStopped())
			return false;
		outDestination = VFilePath(WithSlash(inDestination->GetPath()));
		return true;
	}
	// Set whatever the outcome: fChosen is filled before the process starts, so a stopped restore
	// leaves a folder here too and only the result tells whether it is complete.
	outDestination = delegate.GetChosenDestination();
	return delegate.HasRestored();
}
