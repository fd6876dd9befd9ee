#pragma once

// The spell checker's dialog, one for the whole program: the spell checker hands it over while
// it shows (with the value that goes with it, the text view it checks) and the closing of a
// process's windows closes it. Both happen under the dialog's lock, which the spell checker
// shares.

#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VTypes.h"

class ISpellCheckDialog : public ulmo::IRefCountable {
public:
	virtual void CloseDialog() = 0;
};

ulmo::VCriticalSection& GetSpellCheckDialogLock();
// Retained; the one held before is released without being closed.
void HoldSpellCheckDialog(ISpellCheckDialog* inDialog, uintptr_t inCompanion);
bool HasSpellCheckDialog();
// The dialog held is closed and released, its companion cleared; nothing without one.
void CloseSpellCheckDialog();
