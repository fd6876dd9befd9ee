#pragma once

// The backup dialog "BackupFromServer": the last backup's date, time and destination, and a
// button that starts "BackupProcess" now, or, while that process runs, wakes it. Opened while
// a backup runs, it waits for the end and closes by itself.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"

class VBackupDialog final : public IQzDialogDelegate {
public:
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	VQzDialog* GetDialog() const { return fDialog; }

private:
	void ShowRunning(VQzDialog* inDialog);

	VQzDialog* fDialog = nullptr;
};

// The dialog's texts from the backup settings: the last backup's local date and time (only
// once a backup was made) and the destination folder.
void ShowLastBackupInfo(VBackupDialog& ioDelegate);
// The number of the running "BackupProcess"; 0 when none runs.
ulmo::sLONG GetRunningBackupProcess();
// "BackupFromServer" run modally over its own delegate (the 'bckp' command).
void OpenBackupDialog();
