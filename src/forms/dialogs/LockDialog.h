#pragma once

// The design-lock dialog "alreadyedit" and the cache question "CacheAlert" as internal
// dialogs: who holds the objects and why the edit waits, Retry (or a retry every second)
// trying the lock again until it is granted or the user closes the dialog; the cache asked
// for and obtained, accepted or refused.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/dialogs/CacheAlert.h"
#include "runtime/dialogs/LockDialogs.h"

namespace ulmo {
class VWindow;
}

// The controller of "alreadyedit": Retry clicked sets the retry flag, which stays set. With
// a retry of its own (SetRetry) it also tries the lock at each Retry and, when asked, every
// second, and a granted lock accepts the dialog; only a granted lock accepts, closing
// otherwise cancels. It owns the dialog ShowLockDialog opened and closes it as it goes.
class VQzUserLockDelegate final : public IQzDialogDelegate {
public:
	explicit VQzUserLockDelegate(const ulmo::VValueBag& inRequest);
	~VQzUserLockDelegate();
	VQzUserLockDelegate(const VQzUserLockDelegate&) = delete;
	VQzUserLockDelegate& operator=(const VQzUserLockDelegate&) = delete;

	const ulmo::VValueBag& GetRequest() const { return *fRequest; }
	// The dialog it owns (null before ShowLockDialog gives it one).
	VQzDialog* GetDialog() const { return fDialog; }
	void AdoptDialog(VQzDialog* inDialog) { fDialog = inDialog; }
	bool IsRetryRequested() const { return fRetryRequested; }
	// What the dialog shows as it opens.
	void SetTexts(const ulmo::VString& inMessage, const ulmo::VString& inExplanation, bool inShowRetry)
	{
		fMessage = inMessage;
		fExplanation = inExplanation;
		fShowRetry = inShowRetry;
	}
	void SetRetry(const LockRetry& inRetry, bool inRetryByItself);
	bool IsGranted() const { return fGranted; }
	// The dialog takes one step (RunOneStep), which, once Retry was clicked, tries the lock;
	// whether it is still open.
	bool Step();

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	void OnIdleTick(VQzDialog* inDialog) override;
	bool CanAccept(VQzDialog*) override { return fGranted; }

private:
	void Retry(VQzDialog* inDialog);

	ulmo::VRefPtr<ulmo::VValueBag> fRequest;
	VQzDialog* fDialog = nullptr;
	ulmo::VString fMessage;
	ulmo::VString fExplanation;
	bool fShowRetry = false;
	bool fRetryRequested = false;
	LockRetry fRetry;
	bool fRetryByItself = false;
	bool fGranted = false;
};

// "alreadyedit" over the parent window (null: the front one) as a modal window fed by the
// calling process's loop: "mess0" the first key's text formatted with the request and then
// the holder, "mess1" the second key's, "bRetry" shown when asked. The controller that owns
// the open dialog (deleting it closes the dialog); null when the dialog cannot open (no
// form, no process to show it in, a dying task).
VQzUserLockDelegate* ShowLockDialog(const ulmo::VValueBag& inRequest, const ulmo::VValueBag* inHolder, const ulmo::VString* inFirstKey, const ulmo::VString* inSecondKey, ulmo::VWindow* inParent, bool inShowRetry);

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
