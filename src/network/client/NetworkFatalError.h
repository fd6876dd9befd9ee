#pragma once

// What a client shows once it lost its server: the internal dialog "alertrequest" with the
// error's text, whose Retry opens the database again and whose Quit quits.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

// Shows the dialog with the text of the error (its component's localizer, else the text of
// -10002) and waits until it closes; false when it could not be shown (headless without a
// control channel). Later calls while it shows only change its text.
bool ShowNetworkFatalErrorDialog(ulmo::sLONG inErrorNumber, ulmo::OsType inComponent);

// The dialog's controller: the text and the two buttons.
class VNetworkFatalErrorDelegate final : public IQzDialogDelegate {
public:
	explicit VNetworkFatalErrorDelegate(const ulmo::VString& inText)
		: fText(inText)
	{}
	void SetText(VQzDialog* inDialog, const ulmo::VString& inText);

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;
	void OnDialogAccepted(VQzDialog*) override {}
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

private:
	ulmo::VString fText;
	VQzDialog* fDialog = nullptr;
};

// What a client does once it lost its server (a critical network error): logs "Qz
// controller task, critical net error signal" and, unless the application is quitting, shows
// the dialog with the error's text (-10002's when the error has none of the runtime's); when
// no one can be asked the application quits.
void ShowCriticalNetError(ulmo::VError inError);

// The client's watch on its connection while a server's application is open: the network
// failure signal of a critical request is shown by ShowCriticalNetError in the failing
// request's task.
class VNetworkFailureWatch {
public:
	VNetworkFailureWatch();
	~VNetworkFailureWatch();
	VNetworkFailureWatch(const VNetworkFailureWatch&) = delete;
	VNetworkFailureWatch& operator=(const VNetworkFailureWatch&) = delete;

private:
	void OnFailure();
};
