// The dialog's life: its record, the modal run and its close protocol, closing, the idle
// timer and the routines over its data-entry context.

#include "forms/dialogs/VQzDialog.h"

#include "forms/context/VFormContext.h"
#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/dialogs/DialogObjects.h"
#include "forms/entry/LoopFedDialogs.h"
#include "forms/entry/saisierec.h"
#include "runtime/windows/VQzCommand.h"
#include "runtime/windows/VQzEvent.h"
#include "runtime/windows/WindowLayer.h"
#include "runtime/windows/WindowSeams.h"
#include "forms/objects/VFormObject.h"

#include "platform/base/VSystem.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace ulmo;

namespace {

constexpr size_t kDialogObjectNameLength = 31;

} // namespace

VQzDialog::VQzDialog(IQzDialogDelegate* inDelegate)
	: fDelegate(inDelegate)
{}

VQzDialog::VQzDialog(DialQzRec* inRecord, IQzDialogDelegate* inDelegate)
	: fRecord(inRecord)
	, fDelegate(inDelegate)
{
	if (fRecord) {
		fRecord->SetOwnerDialog(this);
		fRecord->SetRunner(this);
	}
}

VQzDialog::~VQzDialog()
{
	if (fRecord) {
		UnregisterDialogRecord(fRecord.get());
		FinishAndCloseDialogWindow(fRecord.get());
		fRecord.reset();
	}
	if (IQzDialogDelegate* delegate = fDelegate) {
		fDelegate = nullptr;
		delegate->OnDialogDestroyed(this);
	}
}

// --- Running

void VQzDialog::RunModal()
{
	if (fInEventLoop || !fRecord || fClosed)
		return;
	// A dying task shows nothing more: its dialog ends cancelled before it runs.
	if (VTask::GetCurrent()->IsDying()) {
		fCloseRequested = true;
		fCancelled = true;
		return;
	}
	fCloseRequested = false;
	fCancelled = false;
	fInEventLoop = true;
	(void)fRecord->Run();
	fInEventLoop = false;
	// A run that ended without asking (the window gone, the application quitting) ends as
	// the record says.
	if (!fCloseRequested) {
		fCloseRequested = true;
		fCancelled = fRecord->IsCancelled();
	}
}

bool VQzDialog::RunOneStep()
{
	if (!IsDialogRunningInLoop(*this))
		return false;
	const VRefPtr<VQzDialog> held(this); // its end may let the last other reference go
	(void)VTask::GetCurrent()->ExecuteMessages(false);
	if (fInEventLoop || !IsDialogRunningInLoop(*this))
		return IsDialogRunningInLoop(*this);
	if (!fEntry->IsEndRequested()) {
		fInEventLoop = true;
		RunDialogPass(fRecord.get(), nullptr);
		fInEventLoop = false;
		RefreshIfChanged();
	}
	EndRunIfConfirmed();
	return IsDialogRunningInLoop(*this);
}

void VQzDialog::EndRunIfConfirmed()
{
	// Not from inside the run's own events: the context is still at work there.
	if (fInEventLoop || fClosingFromCallback || !fEntry || !fEntry->IsEndRequested() || fEntry->GetEventDepth() > 0)
		return;
	fClosingFromCallback = true;
	if (fRecord->IsFedByLoop()) {
		if (fRecord->ConfirmRunEnd()) {
			(void)fRecord->EndRun();
			if (fClosesWithRun)
				Close(false);
		}
	} else if (ConfirmClose()) {
		(void)fRecord->EndRun();
		Close(false);
	}
	fClosingFromCallback = false;
}

bool VQzDialog::OnFormObjectEvent(DialQzRec* inRecord, const VQzEvent* inEvent)
{
	if (!inRecord || inRecord != fRecord.get() || (!inEvent && fInEventLoop))
		return false;
	const VRefPtr<VQzDialog> held(this); // a close from here may let the last other reference go
	if (inEvent && inEvent->fKind == sLONG(kCommandEventKind) && fDelegate && fDelegate->OnCommand(this, GetEventCommand(*inEvent))) {
		RefreshIfChanged();
		return true;
	}
	VString name;
	bool activated = false;
	if (!RunDialogEventStep(inRecord, inEvent, name, activated, nullptr))
		return false;
	if (activated) {
		inRecord->CountActivation();
		SetActivatedName(name);
	}
	RefreshIfChanged();
	EndRunIfConfirmed();
	return true;
}

bool VQzDialog::SendCommand(OsType inCode, sWORD inParameter, sLONG inSecondParameter)
{
	if (!fRecord)
		return false;
	VQzCommand command;
	command.fCode = inCode;
	command.fShortParameter = inParameter;
	command.fLongParameter = inSecondParameter;
	command.fWindowReference = GetWindowReference(GetWindow());
	const VQzEvent event = MakeCommandEvent(command);
	return CallDialogStepCallback(fRecord.get(), &event);
}

bool VQzDialog::AskDelegateToClose()
{
	if (!fDelegate)
		return true;
	const bool accepting = !fCancelled;
	const bool agreed = fCancelled ? fDelegate->CanCancel(this) : fDelegate->CanAccept(this);
	RefreshIfChanged();
	if (!agreed) {
		fCloseRequested = false;
		fCancelled = false;
		if (fEntry) {
			fEntry->ClearEnd();
			// The accept ended the current object's editing: it takes the typing again.
			if (VFormObject* current = fEntry->GetCurrentObject(); current && accepting)
				current->OnFocusGained();
		}
	}
	return agreed;
}

bool VQzDialog::ConfirmClose()
{
	if (fEntry && fEntry->IsEndRequested()) {
		fCloseRequested = true;
		fCancelled = fEntry->IsEndCancel();
		// An accept takes the text being typed: the controller reads it in its variable.
		if (!fCancelled && !fEntry->CommitCurrentObject(1)) {
			fCloseRequested = false;
			fEntry->ClearEnd();
			return false;
		}
	}
	return AskDelegateToClose();
}

void VQzDialog::Accept()
{
	fCloseRequested = true;
	fCancelled = false;
	if (fEntry && !IsFinished())
		fEntry->SetEndFlags(kEndFlagsAccepted);
}

void VQzDialog::Cancel()
{
	fCloseRequested = true;
	fCancelled = true;
	if (fEntry && !IsFinished())
		fEntry->SetEndFlags(kEndFlagsCancelled);
}

void VQzDialog::ResetCloseRequest()
{
	fCloseRequested = false;
	fCancelled = false;
	if (fEntry && !IsFinished())
		fEntry->ClearEnd();
}

bool VQzDialog::HandlesCloseBox() { return fDelegate && fDelegate->HandlesCloseBox(this); }

void VQzDialog::Close(bool inKeepWindow)
{
	if (!fRecord || fInEventLoop || fClosed)
		return;
	fClosed = true;
	if (fDelegate)
		fDelegate->OnDialogClosing(this);
	UnregisterDialogRecord(fRecord.get());
	if (inKeepWindow)
		FinishDialogRecord(fRecord.get());
	else
		FinishAndCloseDialogWindow(fRecord.get());
	if (fDelegate) {
		if (fCancelled)
			fDelegate->OnDialogCancelled(this);
		else
			fDelegate->OnDialogAccepted(this);
		fDelegate->OnDialogClosed(this);
	}
	// Given back also when the record left the registry before (FinishDialogRecord).
	if (fRegisteredReference) {
		fRegisteredReference = false;
		Release();
	}
}

// --- The record's run

void VQzDialog::OnRunLoading(saisierec& ioEntry)
{
	Open(&ioEntry);
	ioEntry.SetDialogDelegate(fDelegate, this);
	ioEntry.SetDialogRecord(fRecord.get());
	if (VRefPtr<VFormGeometry> stored{ fRecord->TakeStoredGeometry(), false })
		ioEntry.GetFormContext()->SetGeometry(stored.Get());
}

// The objects take the settings kept for them before they first draw or take the focus: a
// hidden object does not show for a frame.
void VQzDialog::OnRunPrepared(saisierec&)
{
	ApplyResizable();
	ApplyDialogVariableLocks(fRecord.get());
	ApplyKeptObjectSettings();
	CreateAreaHandlers();
}

void VQzDialog::ApplyKeptObjectSettings()
{
	std::vector<ObjectSetting> settings;
	settings.swap(fObjectSettings);
	for (const ObjectSetting& setting : settings)
		ApplyObjectSetting(setting);
}

void VQzDialog::OnRunStarted(saisierec&)
{
	ApplyKeptObjectSettings();
	if (fKeptTimerPeriod != -2) {
		(void)SetDialogTimer(*this, fKeptTimerPeriod, fKeptTimerStart);
		fKeptTimerPeriod = -2;
	}
	if (fKeptPage > 0)
		fEntry->RequestPage(std::exchange(fKeptPage, 0));
	fVariablesChanged = false; // the objects read the variables as the form shows
	if (!fTitle.IsEmpty())
		SetTitle(fTitle);
}

void VQzDialog::OnRunEvent(saisierec&) { RefreshIfChanged(); }

bool VQzDialog::MayRunEnd(saisierec&) { return ConfirmClose(); }

void VQzDialog::OnRunEnded(saisierec& ioEntry)
{
	// A modal dialog (kind 3) opens where its caller places it each time.
	if (fSaveGeometryOnClose && fRecord->GetWindowKind() != 3)
		StoreDialogWindowBounds(*fRecord);
	ioEntry.SetDialogDelegate(nullptr, nullptr);
	ioEntry.SetDialogRecord(nullptr);
	Finish();
}

// --- Timers

uLONG SetDialogTimer(VQzDialog& ioDialog, sLONG inPeriod, uLONG inStartTick)
{
	if (ioDialog.IsFinished()) {
		ioDialog.fKeptTimerPeriod = inPeriod;
		ioDialog.fKeptTimerStart = inStartTick;
		return inPeriod != 0 ? inStartTick : 0;
	}
	VFormContext* form = ioDialog.fEntry->GetFormContext();
	form->SetTimerPeriod(inPeriod);
	if (inPeriod == 0)
		return 0;
	const uLONG start = inStartTick != 0 ? inStartTick : VSystem::GetCurrentTicks();
	form->SetLastTimerTick(start);
	return start;
}

void VQzDialog::SetGeometryOption(uBYTE inOption)
{
	if (fRecord)
		fRecord->SetGeometryOption(inOption);
}

uBYTE VQzDialog::GetGeometryOption() const { return fRecord ? fRecord->GetGeometryOption() : 0; }

void VQzDialog::SetIdlePeriod(sLONG inPeriod, uLONG inNow)
{
	fIdlePeriod = inPeriod;
	if (inPeriod != 0)
		fLastIdleTick = inNow;
}

sLONG VQzDialog::SetIdleTimer(sLONG inPeriod)
{
	const sLONG old = fIdlePeriod;
	SetIdlePeriod(inPeriod, GetTicks());
	return old;
}

uLONG VQzDialog::GetTicks() const
{
	return fTicks ? fTicks() : VSystem::GetCurrentTicks();
}

bool VQzDialog::TimerStep(uLONG inNow)
{
	if (fIdlePeriod == 0)
		return false;
	// The distance either way round (a tick read before the last call counts too); a
	// negative period is always past.
	const uLONG elapsed = inNow >= fLastIdleTick ? inNow - fLastIdleTick : fLastIdleTick - inNow;
	if (fIdlePeriod > 0 && elapsed <= uLONG(fIdlePeriod))
		return false;
	fLastIdleTick = inNow;
	if (fDelegate)
		fDelegate->OnIdleTick(this);
	// Changed outside the form's events: the form's own code sees them too.
	if (fVariablesChanged && fRecord)
		RefreshDialog(fRecord.get());
	RefreshIfChanged();
	return true;
}

// --- The data-entry context

bool VQzDialog::IsFinished() const { return !fEntry || fEntry->IsClosed(); }

void VQzDialog::SetActivatedName(const VString& inName)
{
	fActivatedName = inName.GetLength() > sLONG(kDialogObjectNameLength) ? inName.GetSubString(1, sLONG(kDialogObjectNameLength)) : inName;
}

void GotoDialogObject(VQzDialog& ioDialog, const char* inName)
{
	if (!ioDialog.IsFinished())
		RequestDialogObjectFocus(*ioDialog.GetEntryContext(), inName);
}

bool ValidateDialogFocusedObject(VQzDialog& ioDialog, VString& outName)
{
	if (ioDialog.IsFinished())
		return true;
	ioDialog.SetActivatedName(VString());
	saisierec& entry = *ioDialog.GetEntryContext();
	const bool valid = !entry.GetCurrentObject() || entry.CommitCurrentObject(0);
	outName = ioDialog.GetActivatedName();
	return valid;
}

void AdaptDialogToWindowSize(VQzDialog& ioDialog)
{
	if (!ioDialog.IsFinished())
		(void)ioDialog.GetEntryContext()->AdaptToWindowSize(true);
}
