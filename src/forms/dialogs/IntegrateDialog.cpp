#include "forms/dialogs/IntegrateDialog.h"

#include "forms/dialogs/AlertDialogs.h"
#include "forms/dialogs/VQzDialog.h"

using namespace ulmo;

namespace {

constexpr const char* kFormName = "BackupIntegrat";

} // namespace

void VBackupIntegrateDelegate::OnDialogShown(VQzDialog* inDialog)
{
	fChoice = kIntegrateChoiceIntegrate;
	inDialog->SetLongVariable("br_Integrate", 1);
	inDialog->SetLongVariable("br_Reset", 0);
}

void VBackupIntegrateDelegate::TakeChoice(VQzDialog* inDialog)
{
	fChoice = inDialog->GetLongVariable("br_Integrate") != 0 ? kIntegrateChoiceIntegrate : kIntegrateChoiceReset;
	fAccepted = true;
}

void VBackupIntegrateDelegate::OnDialogAccepted(VQzDialog* inDialog)
{
	TakeChoice(inDialog);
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
