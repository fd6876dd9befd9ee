#include "forms/dialogs/ManualRestoreDialog.h"

#include "backup/run/VBackupModule.h"
#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "platform/panes/VPaneEvent.h"

using namespace ulmo;

namespace {

constexpr const char* kFormName = "BackupRestoreManual";

} // namespace

void VBackupRestoreManualDelegate::OnDialogShown(VQzDialog* inDialog)
{
	inDialog->SetObjectsTitle("rd_Rename", false, fMessage);
	inDialog->SetLongVariable("rd_Rename", 1);
	inDialog->SetLongVariable("rd_Delete", 0);
	inDialog->SetObjectsVisible("thermo_Restore", false, false);
}

void VBackupRestoreManualDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VBackupRestoreManualDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName == "rd_Delete") {
		fChoice = kManualRestoreDelete;
	} else if (inObjectName == "rd_Rename") {
		fChoice = kManualRestoreRename;
	} else if (inObjectName == "b_next") {
		fAccepted = true;
		inDialog->Accept();
	}
}

void SetManualRestoreMessage(VBackupRestoreManualDelegate& ioDelegate, const VString& inFileName)
{
	VString message = GetBackupString(77, "Keep the damaged data file as \"{FileName}\"");
	message.ExchangeAll(VString("{FileName}"), inFileName);
	ioDelegate.SetMessage(message);
}

bool RunManualRestoreDialog(const VString& inFileName, bool& outKeep)
{
	VBackupRestoreManualDelegate delegate;
	SetManualRestoreMessage(delegate, inFileName);
	const bool accepted = RunInternalDialog(VString(kFormName), delegate, nullptr) && delegate.IsAccepted();
	outKeep = delegate.GetChoice() != kManualRestoreDelete;
	return accepted;
}
