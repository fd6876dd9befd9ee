#pragma once

// The login dialog a change of the current user runs when it is given no name and password.
// The application installs its internal dialog for runs someone can answer; headless, no
// dialog opens and the change is cancelled.

#include "runtime/ServiceSlot.h"

#include <cstdint>

class VQzDatabase;

// The status of a login dialog cancelled (or of none shown).
constexpr int32_t kLoginDialogCancelled = -128;

class IUserLoginDialog {
public:
	// 0 once a user logged in there and became the calling process's user;
	// kLoginDialogCancelled when the dialog was cancelled; else the error of the change.
	virtual int32_t RunUserLoginDialog(VQzDatabase* inDatabase) = 0;

protected:
	~IUserLoginDialog() = default;
};

class VNoUserLoginDialog : public IUserLoginDialog {
public:
	int32_t RunUserLoginDialog(VQzDatabase*) override { return kLoginDialogCancelled; }
};

VServiceSlot<IUserLoginDialog>& UserLoginDialogSlot();
