#pragma once

// The opening's offer "BackupRestoreManual": the damaged data file is replaced by the one of
// the last backup, the damaged file kept under a new name (choice 1) or deleted (choice 2).

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"

constexpr ulmo::sLONG kManualRestoreRename = 1;
constexpr ulmo::sLONG kManualRestoreDelete = 2;

class VBackupRestoreManualDelegate final : public IQzDialogDelegate {
public:
	void OnDialogShown(VQzDialog* inDialog) override;
	// A click is the object's command.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	void SetMessage(const ulmo::VString& inMessage) { fMessage = inMessage; }
	const ulmo::VString& GetMessage() const { return fMessage; }
	ulmo::sLONG GetChoice() const { return fChoice; }
	bool IsAccepted() const { return fAccepted; }

private:
	ulmo::VString fMessage;
	ulmo::sLONG fChoice = kManualRestoreRename;
	bool fAccepted = false;
};

// The message of item 77 of list 3100, "{FileName}" the name the damaged file gets.
void SetManualRestoreMessage(VBackupRestoreManualDelegate& ioDelegate, const ulmo::VString& inFileName);
// The offer run modally; whether it was accepted. outKeep: false when the damaged file is to
// be deleted.
bool RunManualRestoreDialog(const ulmo::VString& inFileName, bool& outKeep);
