#include "forms/dialogs/VQzDialog.h"

#include "forms/dialogs/IQzDialogDelegate.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr size_t kDialogObjectNameLength = 31;

} // namespace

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

bool VQzDialog::IsFinished() const { return !fEntry || fEntry->IsClosed(); }

void VQzDialog::SetActivatedName(const VString& inName)
{
	fActivatedName = inName.GetLength() > sLONG(kDialogObjectNameLength) ? inName.GetSubString(1, sLONG(kDialogObjectNameLength)) : inName;
}

void GotoDialogObject(VQzDialog& ioDialog, const char* inName)
{
	if (ioDialog.IsFinished() || !inName)
		return;
	saisierec& entry = *ioDialog.GetEntryContext();
	const std::string name(inName, std::min(std::strlen(inName), kDialogObjectNameLength));
	VRefPtr<VFormObjectRef> reference(new VFormObjectRef(VString(name.c_str()), false), false);
	entry.RequestGotoObject(reference.Get(), 0);
	entry.AfterAction();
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
