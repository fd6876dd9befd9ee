#include "forms/dialogs/VQzDialog.h"

#include "forms/dialogs/IQzDialogDelegate.h"

using namespace ulmo;

void VQzDialog::SetIdlePeriod(sLONG inPeriod, uLONG inNow)
{
	fIdlePeriod = inPeriod;
	if (inPeriod != 0)
		fLastIdleTick = inNow;
}

void VQzDialog::TimerStep(uLONG inNow)
{
	if (!fDelegate || fIdlePeriod == 0)
		return;
	// The distance either way round (a tick read before the last call counts too); a
	// negative period is always past.
	const uLONG elapsed = inNow >= fLastIdleTick ? inNow - fLastIdleTick : fLastIdleTick - inNow;
	if (fIdlePeriod > 0 && elapsed <= uLONG(fIdlePeriod))
		return;
	fLastIdleTick = inNow;
	fDelegate->OnIdle(this);
}
