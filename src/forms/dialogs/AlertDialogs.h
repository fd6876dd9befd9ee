#pragma once

// The runtime's alerts, confirmations and text requests as internal dialogs: the controllers
// that fill and read "attention", "doconfirm" and "Ask2", and the standard dialog run, which
// always shows on the main task (a preemptive caller waits for its end).

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/dialogs/StandardDialogs.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VString.h"

namespace ulmo {
class VWindow;
} // namespace ulmo

// "attention": "mess0" the message, "mess1" a second one, "bOK" titled as given, "bNoMore"
// shown when asked; as the dialog closes the no-more flag takes the box's state.
class VAlertDelegate : public IQzDialogDelegate {
public:
	VAlertDelegate(const ulmo::VString& inMessage, const ulmo::VString& inSecondMessage, const ulmo::VString& inButtonTitle, bool inNoMore);
	bool GetNoMore() const { return fNoMore; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosing(VQzDialog* inDialog) override;

private:
	ulmo::VString fMessage;
	ulmo::VString fSecondMessage;
	ulmo::VString fButtonTitle;
	bool fHasSecondMessage = false;
	bool fNoMore;
};

// A dialog of any form filled from an object: each property a variable of that name (a text,
// a number or a boolean), "bOK" and "bCancel" also titling their buttons; when accepted (or
// always, when asked) the object reads the variables back in the kinds they had.
class VStandardDialogDelegate : public IQzDialogDelegate {
public:
	VStandardDialogDelegate(const ulmo::VString& inFormName, ulmo::VJSONObject* inVariables);
	const ulmo::VString& GetFormName() const { return fFormName; }
	ulmo::VJSONObject* GetVariables() const { return fVariables.Get(); }
	bool IsAccepted() const { return fAccepted; }
	void SetReadBackWhenCancelled(bool inReadBack) { fReadBackWhenCancelled = inReadBack; }

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;

private:
	ulmo::VString fFormName;
	ulmo::VRefPtr<ulmo::VJSONObject> fVariables;
	bool fAccepted = false;
	bool fReadBackWhenCancelled = false;
};

// The internal dialog of the form with its controller, shown over the window (none: the
// default parent) and run modally, on the main task: a cooperative caller runs it in its own
// process, a preemptive one has a process of the main task run it and waits for its end.
// Whether it showed.
bool RunInternalDialog(const ulmo::VString& inFormName, IQzDialogDelegate& ioDelegate, ulmo::VWindow* inWindow);
// The delegate's form so run; whether it was accepted.
bool RunStandardDialog(VStandardDialogDelegate& ioDelegate, ulmo::VWindow* inWindow);

// "attention" with the text; the state of "bNoMore" when the box was asked for, else false.
bool ShowAlert(const ulmo::VString& inText, ulmo::VWindow* inWindow, bool inWithNoMore);

// The standard dialogs installed for the runs that show dialogs.
class VInternalStandardDialogs : public IStandardDialogs {
public:
	void ShowAlertWithButtonTitle(const ulmo::VString& inText, const ulmo::VString& inButtonTitle) override;
	bool ShowConfirmDialogWithTitles(const ulmo::VString& inText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) override;
	bool RequestTextDialog(const ulmo::VString& inMessage, ulmo::VString& ioText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) override;
};
