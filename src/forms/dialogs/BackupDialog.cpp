/*
 * Shows the last backup's details and starts a backup, or wakes the one in progress, from a modal
 * dialog. OnDialogShown fills the texts and, when a backup already runs, sets the idle timer;
 * OnIdleTick then polls until that process is gone and cancels the dialog. Mouse releases and
 * commands meet in OnObjectCommand, which acts on the start button alone. The backup process
 * number, stored after a start, lets a later opening find the same process.
 */
#include "forms/dialogs/BackupDialog.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPeriodicCheck.h"
#include "backup/run/VBackupPref.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/BackupProcess.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VTask.h"
#include "platform/base/VTime.h"
#include "platform/panes/VPaneEvent.h"

#include <ctime>

using namespace ulmo;

namespace {

constexpr const char* kFormName = "BackupFromServer";
constexpr const char* kSave = "b_Save";
constexpr const char* kCancel = "b_Cancel";
constexpr sLONG kPeriodTicks = 15;

// The local date or time of a moment in the system's own conventions ("%x", "%X").
VString LocalText(const VTime& inTime, const char* inFormat)
{
	// GetLocalTime's full year and one-based month become std::tm's years since 1900 and months
	// from 0: March 2024 turns into 124 and 2.
	sWORD year, month, day, hour, minute, second, millisecond;
	inTime.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	std::tm parts{};
	parts.tm_year = year - 1900;
	parts.tm_mon = month - 1;
	parts.tm_mday = day;
	parts.tm_hour = hour;
	parts.tm_min = minute;
	parts.tm_sec = second;
	// Minus one leaves it to mktime to work out whether daylight saving applies.
	parts.tm_isdst = -1;
	(void)std::mktime(&parts); // the week day some formats show
	char text[128] = {};
	(void)std::strftime(text, sizeof text, inFormat, &parts);
	VString result;
	result.FromUTF8(text);
	return result;
}

// String 4 of list 1065: the start button's title while a backup runs.
VString StopTitle()
{
	VString title;
	if (VQzLocalizationManager* localization = GetApplicationLocalizationManager())
		(void)localization->GetListString(1065, 4, title);
	return title.IsEmpty() ? VString("Stop") : title;
}

} // namespace

// The stored number can outlast its process, so it counts only while a process is still found
// under it.
sLONG GetRunningBackupProcess()
{
	const sLONG number = GetBackupProcessNumber();
	if (number == 0)
		return 0;
	return VRefPtr<VQzTask>(FindProcessByNumber(number), false) ? number : 0;
}

void ShowLastBackupInfo(VBackupDialog& ioDelegate)
{
	VQzDialog* dialog = ioDelegate.GetDialog();
	const VBackupPref* pref = GetBackupPref();
	if (!dialog || !pref)
		return;
	const VBackupSettings& settings = pref->GetSettings();
	// Before any backup the two texts are left untouched, while the destination below is set
	// either way.
	if (settings.GetCurrentBackupSet() > 0 && !settings.GetLastBackupTime().IsNull()) {
		dialog->SetTextVariable("txt_LastSaveDate", LocalText(settings.GetLastBackupTime(), "%x"));
		dialog->SetTextVariable("txt_LastSaveTime", LocalText(settings.GetLastBackupTime(), "%X"));
	}
	dialog->SetTextVariable("txt_BackupFullName", settings.GetDestinationFolder());
}

void VBackupDialog::ShowRunning(VQzDialog* inDialog)
{
	inDialog->SetObjectsEnabled(kCancel, true, false);
	inDialog->SetObjectsTitle(kSave, true, StopTitle());
}

void VBackupDialog::OnDialogShown(VQzDialog* inDialog)
{
	// Must come first: ShowLastBackupInfo reaches the dialog through GetDialog and returns at once
	// on null.
	fDialog = inDialog;
	ShowLastBackupInfo(*this);
	if (GetRunningBackupProcess() != 0) {
		ShowRunning(inDialog);
		(void)inDialog->SetIdleTimer(kPeriodTicks);
	}
}

void VBackupDialog::OnIdleTick(VQzDialog* inDialog)
{
	if (GetRunningBackupProcess() != 0)
		return;
	// The timer ends before the dialog does, and the cancel button that ShowRunning disabled is
	// enabled again.
	inDialog->StopIdleTimer();
	inDialog->SetObjectsEnabled(kCancel, true, true);
	inDialog->Cancel();
}

void VBackupDialog::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VBackupDialog::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName != VString(kSave))
		return;
	// A press during a backup ends here, so it never starts a second one.
	if (const sLONG running = GetRunningBackupProcess()) {
		// The running backup wakes from its waits (a retry's delay among them).
		if (VRefPtr<VQzTask> process{ FindProcessByNumber(running), false }; process && process->GetTask())
			process->GetTask()->SetMessageQueueEvent();
		return;
	}
	// On 0 nothing started: the dialog stays open and the button can be pressed again.
	const sLONG started = StartBackupProcess();
	if (started == 0)
		return;
	SetBackupProcessNumber(started);
	ShowRunning(inDialog);
	// The backup goes on in its process with its own progress.
	inDialog->Cancel();
}

void OpenBackupDialog()
{
	VBackupDialog delegate;
	(void)RunInternalDialog(VString(kFormName), delegate, nullptr);
}
