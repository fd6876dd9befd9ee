/*
 * Runs a two-way question as a modal dialog and writes the answer straight into the caller's
 * variable, to which the delegate holds a reference. Acceptance by the dialog and a click on b_OK
 * both go through TakeChoice.
 */
#include "forms/dialogs/IntegrateDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "platform/panes/VPaneEvent.h"

using namespace ulmo;

namespace {

constexpr const char* kFormName = "BackupIntegrat";

} // namespace

void VBackupIntegrateDelegate::OnDialogShown(VQzDialog* inDialog)
{
	// The choice is preset with the variables, so a dialog cancelled after being shown can leave 1
	// in outChoice; the return value tells whether it was accepted.
	fChoice = kIntegrateChoiceIntegrate;
	inDialog->SetLongVariable("br_Integrate", 1);
	inDialog->SetLongVariable("br_Reset", 0);
}

void VBackupIntegrateDelegate::TakeChoice(VQzDialog* inDialog)
{
	// Only br_Integrate decides: nonzero gives 1, zero gives 2, whatever br_Reset holds.
	fChoice = inDialog->GetLongVariable("br_Integrate") != 0 ? kIntegrateChoiceIntegrate : kIntegrateChoiceReset;
	fAccepted = true;
}

void VBackupIntegrateDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	TakeChoice(inDialog);
}

void VBackupIntegrateDelegate::OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const VPaneEvent& inEvent)
{
	if (inObject && inEvent.fType == kMouseUpEvent)
		OnObjectCommand(inDialog, inObject, inObject->GetName());
}

void VBackupIntegrateDelegate::OnObjectCommand(VQzDialog* inDialog, VFormObject*, const VString& inObjectName)
{
	if (inObjectName == "b_OK") {
		TakeChoice(inDialog);
		inDialog->Accept();
	}
}

bool RunIntegrateDialog(sLONG& outChoice)
{
	outChoice = 0;
	VBackupIntegrateDelegate delegate(outChoice);
	return RunInternalDialog(VString(kFormName), delegate, nullptr) && delegate.IsAccepted();
}
