#pragma once

// Asks the user for a user name and a password when a server the program calls answers with
// an authentication challenge: the internal dialog "HTTPAuthentication" with the realm and
// the domain shown. The callback of the program's HTTP clients.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "platform/base/VString.h"
#include "platform/base/VSyncEvent.h"

namespace ulmo {
class VAuthInfos;
class VWindow;
} // namespace ulmo

class VHTTPAuthenticationDialog : public IQzDialogDelegate {
public:
	VHTTPAuthenticationDialog(const ulmo::VString& inRealm, const ulmo::VString& inDomain);

	// Whether the user accepted; a preemptive process has the main task open the dialog and
	// waits for its end. False when the dialog cannot be opened.
	bool Run(ulmo::VWindow* inParent);

	const ulmo::VString& GetUserName() const { return fUserName; }
	const ulmo::VString& GetPassword() const { return fPassword; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	bool CanAccept(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;

private:
	bool Open(ulmo::VWindow* inParent, bool inModal);

	ulmo::VString fRealm;
	ulmo::VString fDomain;
	ulmo::VString fUserName;
	ulmo::VString fPassword;
	bool fAccepted = false;
	ulmo::VSyncEvent fClosed;
};

// When the user accepts, the infos get the user name and the password entered; otherwise they
// are left as they are. inParent: the parent window, or null.
bool AskHTTPCredentials(ulmo::VAuthInfos& ioInfos, void* inParent);
