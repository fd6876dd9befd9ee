#pragma once

// The restore dialog "BackupRestoreP": a destination folder chosen (or imposed by the caller)
// and the archive restored into it by the process "RestoreProcess", the thermometer following
// the extraction and the start button turned into its stop meanwhile. The dialog closes by
// itself when the process ends.

#include "backup/run/VRestoreRun.h"
#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

class VQzRestoreDelegate final : public IQzDialogDelegate, public ulmo::IRestoreWatcher {
public:
	// inDestination: the folder imposed by the caller (not owned; null to let the user choose).
	VQzRestoreDelegate(const ulmo::VString& inArchivePath, const ulmo::VFilePath* inDestination);
	~VQzRestoreDelegate();
	VQzRestoreDelegate(const VQzRestoreDelegate&) = delete;
	VQzRestoreDelegate& operator=(const VQzRestoreDelegate&) = delete;

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	bool CanCancel(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	void SetRestoreProgress(ulmo::sLONG inPercent) override { fProgress = inPercent; }
	bool IsRestoreStopped() const override { return fStopped; }
	// A restore that failed stops as one the user stopped.
	void StopRestore() { fStopped = true; }

	const ulmo::VString& GetArchivePath() const { return fArchivePath; }
	const ulmo::VFilePath& GetChosenDestination() const { return fChosen; }
	ulmo::sLONG GetProcessNumber() const { return fProcess; }
	// Whether a restore process ran to its end unstopped.
	bool HasRestored() const { return fRan && !fStopped; }

private:
	void StartRestore(VQzDialog* inDialog);

	const ulmo::VString fArchivePath;
	const ulmo::VFilePath* const fImposed;
	ulmo::VFilePath fChosen;
	ulmo::sLONG fProgress = 0;
	bool fStopped = false;
	bool fRan = false;
	ulmo::sLONG fProcess = 0;
};

// The folder a restore goes to by default: beside the archive, named after it without its
// extension.
ulmo::VFilePath DefaultRestoreFolder(const ulmo::VString& inArchivePath);
// The archive (chosen in the open dialog when inArchivePath is null or empty) restored through
// the dialog into the imposed folder or the one the user confirms; whether a restore ran and
// was not stopped. outDestination: the folder restored into.
bool OpenRestoreDialog(ulmo::VFilePath& outDestination, const ulmo::VString* inArchivePath, const ulmo::VFilePath* inDestination);
