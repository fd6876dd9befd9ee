#pragma once

// The design-lock dialog "alreadyedit" and the cache question "CacheAlert" as internal
// dialogs: who holds the objects and why the edit waits, Retry (or a retry every second)
// trying the lock again until it is granted or the user closes the dialog; the cache asked
// for and obtained, accepted or refused.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/dialogs/CacheAlert.h"
#include "runtime/dialogs/LockDialogs.h"

// "mess0" and "mess1" the texts, "bRetry" shown when asked; a click on it, and with a retry
// of its own every second, asks inRetry, whose grant accepts the dialog.
class VLockDialogDelegate : public IQzDialogDelegate {
public:
	VLockDialogDelegate(const ulmo::VString& inMessage, const ulmo::VString& inExplanation, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry);
	bool IsGranted() const { return fGranted; }

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	// Only a granted lock accepts; closing otherwise cancels.
	bool CanAccept(VQzDialog* inDialog) override { return fGranted; }

private:
	void Retry(VQzDialog* inDialog);

	ulmo::VString fMessage;
	ulmo::VString fExplanation;
	bool fShowRetry;
	bool fRetryByItself;
	LockRetry fRetry;
	bool fGranted = false;
};

// Installed for the runs that show dialogs.
class VInternalLockDialogs : public ILockDialogs {
public:
	bool RunLockDialog(const ulmo::VValueBag& inRequest, const ulmo::VValueBag* inHolder, const ulmo::VString& inFirstKey, const ulmo::VString& inSecondKey, bool inShowRetry, bool inRetryByItself, const LockRetry& inRetry) override;
};

// "CacheAlert" with "bestcachesize" and "realcache"; whether accepted.
class VInternalCacheAlert : public ICacheAlert {
public:
	bool ShowCacheAlert(ulmo::uLONG8 inBestMiB, ulmo::uLONG8 inObtainedMiB) override;
};
