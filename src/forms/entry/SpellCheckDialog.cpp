#include "forms/entry/SpellCheckDialog.h"

using namespace ulmo;

namespace {

struct HeldSpellCheckDialog {
	VRefPtr<ISpellCheckDialog> fDialog;
	uintptr_t fCompanion = 0;
};

HeldSpellCheckDialog& SpellCheckDialogHolder()
{
	static HeldSpellCheckDialog sHeld;
	return sHeld;
}

} // namespace

VCriticalSection& GetSpellCheckDialogLock()
{
	static VCriticalSection sLock;
	return sLock;
}

void HoldSpellCheckDialog(ISpellCheckDialog* inDialog, uintptr_t inCompanion)
{
	StLocker<VCriticalSection> locked(&GetSpellCheckDialogLock());
	SpellCheckDialogHolder().fDialog = VRefPtr<ISpellCheckDialog>(inDialog);
	SpellCheckDialogHolder().fCompanion = inDialog ? inCompanion : 0;
}

bool HasSpellCheckDialog()
{
	StLocker<VCriticalSection> locked(&GetSpellCheckDialogLock());
	return SpellCheckDialogHolder().fDialog != nullptr;
}

void CloseSpellCheckDialog()
{
	VRefPtr<ISpellCheckDialog> dialog;
	{
		StLocker<VCriticalSection> locked(&GetSpellCheckDialogLock());
		dialog = std::move(SpellCheckDialogHolder().fDialog);
		SpellCheckDialogHolder().fDialog = nullptr;
		SpellCheckDialogHolder().fCompanion = 0;
	}
	// Closed outside the lock: the dialog's own closing may ask for it.
	if (dialog)
		dialog->CloseDialog();
}
