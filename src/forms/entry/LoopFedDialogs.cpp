#include "forms/entry/LoopFedDialogs.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/VQzDialog.h"

using namespace ulmo;

bool StartDialogInLoop(VQzDialog& ioDialog, bool inClosesWithRun)
{
	DialQzRec* record = ioDialog.GetDialogRecord();
	if (!record || !record->GetRunner() || !record->HasForm() || !record->GetWindow() || record->IsFinished() || record->IsRunning())
		return false;
	if (ioDialog.IsClosed() || ioDialog.IsInEventLoop())
		return false;
	if (!record->StartRun(true))
		return false;
	ioDialog.SetClosesWithRun(inClosesWithRun);
	return true;
}

bool IsDialogRunningInLoop(const VQzDialog& inDialog)
{
	const DialQzRec* record = inDialog.GetDialogRecord();
	return record && record->IsFedByLoop();
}

void EndDialogInLoop(VQzDialog& ioDialog, bool inKeepWindow)
{
	// Held: the record's registration holds a reference that the close gives back.
	const VRefPtr<VQzDialog> held(&ioDialog);
	// A run ended from outside ends as a cancel.
	if (IsDialogRunningInLoop(ioDialog)) {
		ioDialog.Cancel();
		(void)ioDialog.GetDialogRecord()->EndRun();
	}
	ioDialog.Close(inKeepWindow);
}
