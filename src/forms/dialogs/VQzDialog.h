#pragma once

// A dialog built from one of the program's own forms, as far as its data-entry context
// uses it: the controller it hands the dialog's events to and its idle calls. The dialog
// never owns its controller.

#include "platform/base/VTypes.h"

class IQzDialogDelegate;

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

private:
	IQzDialogDelegate* fDelegate;
	ulmo::sLONG fIdlePeriod = 0;
	ulmo::uLONG fLastIdleTick = 0;
};
