#pragma once

// A dialog built from one of the program's own forms, as far as its data-entry context
// uses it: the controller it hands the dialog's events to, its idle calls, and the routines
// its owner drives the dialog's form with. The dialog never owns its controller.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

class IQzDialogDelegate;
class saisierec;

class VQzDialog {
public:
	explicit VQzDialog(IQzDialogDelegate* inDelegate)
		: fDelegate(inDelegate)
	{}
	VQzDialog(const VQzDialog&) = delete;
	VQzDialog& operator=(const VQzDialog&) = delete;

	IQzDialogDelegate* GetDelegate() const { return fDelegate; }

	// Ticks between two OnIdle calls: 0 never, -1 at every idle pass, else only once more
	// than that many ticks passed. A period other than 0 starts counting at inNow.
	void SetIdlePeriod(ulmo::sLONG inPeriod, ulmo::uLONG inNow);
	ulmo::sLONG GetIdlePeriod() const { return fIdlePeriod; }
	// The dialog's step at an idle pass of its data-entry context: OnIdle when its period
	// elapsed at inNow, which then starts the next period.
	void TimerStep(ulmo::uLONG inNow);

	// --- The data-entry context the dialog's form runs in, set by the owner of both once the
	// form is loaded and cleared (Finish) before the context goes. Finished: none, or the
	// context closed.
	void Open(saisierec* inEntry) { fEntry = inEntry; }
	void Finish() { fEntry = nullptr; }
	bool IsFinished() const;
	saisierec* GetEntryContext() const { return fEntry; }
	// The name of the last object the context handed to the dialog (at most 31 characters).
	const ulmo::VString& GetActivatedName() const { return fActivatedName; }
	void SetActivatedName(const ulmo::VString& inName);

private:
	IQzDialogDelegate* fDelegate;
	ulmo::sLONG fIdlePeriod = 0;
	ulmo::uLONG fLastIdleTick = 0;
	saisierec* fEntry = nullptr;
	ulmo::VString fActivatedName;
};

// --- The dialog's routines; each does nothing once the dialog is finished.
// The object of that name (at most 31 bytes) takes the focus: a request run at once by the
// context's after-action work.
void GotoDialogObject(VQzDialog& ioDialog, const char* inName);
// The object with the focus validates its entry (true at once without one); the activated
// name is cleared first and copied into outName after.
bool ValidateDialogFocusedObject(VQzDialog& ioDialog, ulmo::VString& outName);
// The form follows its window's content size, onResize sent.
void AdaptDialogToWindowSize(VQzDialog& ioDialog);
