#include "forms/entry/LoopFedDialogs.h"

#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/entry/FormInputRuns.h"
#include "forms/entry/saisierec.h"

#include <functional>

using namespace ulmo;

namespace {

// A step of the dialog's record runner; the run holds the dialog while it lasts.
std::function<void(saisierec&)> RunnerStep(const VRefPtr<VQzDialog>& inDialog, void (IDialogRecordRunner::*inStep)(saisierec&))
{
	return [inDialog, inStep](saisierec& ioEntry) {
		if (IDialogRecordRunner* runner = inDialog->GetDialogRecord()->GetRunner())
			(runner->*inStep)(ioEntry);
	};
}

} // namespace

bool StartDialogInLoop(VQzDialog& ioDialog)
{
	DialQzRec* record = ioDialog.GetDialogRecord();
	if (!record || !record->GetRunner() || !record->HasForm() || !record->GetWindow() || record->IsFinished())
		return false;
	if (ioDialog.IsClosed() || ioDialog.IsInEventLoop() || IsDialogRunningInLoop(ioDialog))
		return false;
	const VRefPtr<VQzDialog> held(&ioDialog);
	FormDialogHooks hooks;
	hooks.fLoading = RunnerStep(held, &IDialogRecordRunner::OnRunLoading);
	hooks.fPrepared = RunnerStep(held, &IDialogRecordRunner::OnRunPrepared);
	hooks.fStarted = RunnerStep(held, &IDialogRecordRunner::OnRunStarted);
	hooks.fAfterEvent = RunnerStep(held, &IDialogRecordRunner::OnRunEvent);
	hooks.fEnded = RunnerStep(held, &IDialogRecordRunner::OnRunEnded);
	hooks.fMayEnd = [held](saisierec& ioEntry) {
		IDialogRecordRunner* runner = held->GetDialogRecord()->GetRunner();
		return !runner || runner->MayRunEnd(ioEntry);
	};
	return OpenHookedFormInFrontWindow(record->GetLanguageContext(), record->GetForm(), record->GetVariables(), std::move(hooks)) != nullptr;
}

bool IsDialogRunningInLoop(const VQzDialog& inDialog)
{
	const saisierec* entry = inDialog.GetEntryContext();
	return entry && IsModelessContextOpen(entry);
}

void EndDialogInLoop(VQzDialog& ioDialog, bool inKeepWindow)
{
	// Held: the run's reference goes with the run.
	const VRefPtr<VQzDialog> held(&ioDialog);
	// A run ended from outside ends as a cancel.
	if (IsDialogRunningInLoop(ioDialog)) {
		ioDialog.Cancel();
		CloseModelessContext(ioDialog.GetEntryContext());
	}
	ioDialog.Close(inKeepWindow);
}
