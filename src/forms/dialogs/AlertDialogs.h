#pragma once

// The runtime's alerts, confirmations and text requests as internal dialogs: the controllers
// that fill and read "attention", "doconfirm" and "Ask2", and the standard dialog run, which
// always shows on the main task (a preemptive caller waits for its end).

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/dialogs/Alerts.h"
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
// Whether it showed: never for a dying task.
bool RunInternalDialog(const ulmo::VString& inFormName, IQzDialogDelegate& ioDelegate, ulmo::VWindow* inWindow);
// The delegate's form so run; whether it was accepted.
bool RunStandardDialog(VStandardDialogDelegate& ioDelegate, ulmo::VWindow* inWindow);

// "attention" with the text; the state of "bNoMore" when the box was asked for, else false.
bool ShowAlert(const ulmo::VString& inText, ulmo::VWindow* inWindow, bool inWithNoMore);
// The alert of a Pascal text in the Mac character set.
void ShowAlertPascal(const ulmo::uBYTE* inText, ulmo::VWindow* inWindow);
// The alert of strings 5 and 7 of list 56 (together at most 255 characters); the status form
// takes string 6 for the second and then sets the language error code to -9991.
void ShowListPairAlert();
void ShowListPairAlertWithStatus();
// Two texts joined as one Pascal string holds them: at most 255 characters, never ending
// inside a surrogate pair.
ulmo::VString JoinPascalTexts(const ulmo::VString& inFirst, const ulmo::VString& inSecond);
// "NoIconQuickAlert" with the text (with inLocalize an xliff key, shown as its text), in a
// window of its own, titled as given (null: the form's title).
void ShowQuickAlert(const ulmo::VString& inText, bool inLocalize, const ulmo::VString* inWindowTitle);

// "daccord" with the text; true only when accepted (a dialog that cannot show answers false).
bool ShowConfirmDialog(ulmo::VWindow* inWindow, const ulmo::VString& inText);
bool ShowConfirmFromList(ulmo::VWindow* inWindow, ulmo::sLONG inList, ulmo::sLONG inIndex);
bool ShowConfirmPascal(ulmo::VWindow* inWindow, const ulmo::uBYTE* inText);
// "areyousur"; its message the key's localized text (the key itself without one), or "Are
// you sure?" for no key.
bool ShowAreYouSureDialog(const ulmo::VString& inXliffKey, ulmo::VWindow* inWindow);
// "os_request": the title, the text to edit and a comment below it; the text is read back
// only when accepted.
bool RequestTextWithComment(const ulmo::VString& inTitle, const ulmo::VString& inComment, ulmo::VString& ioText, ulmo::VWindow* inWindow);

// The desktop notification of a server method's error (none for 0): string 11 of list 100
// with the error's text and the method's name of the current database.
void ShowMethodExecutionError(ulmo::sLONG inMethodID, ulmo::sLONG inError);

// The standard dialogs installed for the runs that show dialogs.
class VInternalStandardDialogs : public IStandardDialogs {
public:
	void ShowAlertWithButtonTitle(const ulmo::VString& inText, const ulmo::VString& inButtonTitle) override;
	bool ShowConfirmDialogWithTitles(const ulmo::VString& inText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) override;
	bool RequestTextDialog(const ulmo::VString& inMessage, ulmo::VString& ioText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) override;
};

// The runtime's alerts in "attention" (over their window while it is open) and its questions
// in "daccord" (titled as asked), for the
// runs that show dialogs; a dialog that cannot show (no form, no process, a dying task) leaves
// the headless answer.
class VInternalAlertDialogs : public IAlertDialogs {
public:
	void ShowAlertText(const ulmo::VString& inText, const void* inWindow) override;
	bool AskQuestion(const ulmo::VString& inTitle, const ulmo::VString& inText) override;
};
