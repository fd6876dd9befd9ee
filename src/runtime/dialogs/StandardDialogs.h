#pragma once

// The program's short dialogs as the lower areas and the language ask for them: an alert, a
// confirmation and a one-line text request. The forms area shows them as its internal
// dialogs once installed (runs with a display or a control channel); until then, headless,
// each goes to the alert sink (standard error), a confirmation answered no and a request left
// unanswered.

#include "runtime/ServiceSlot.h"

#include "platform/base/VString.h"

class IStandardDialogs {
public:
	// The alert with the text, its button titled as given (empty: the form's own title).
	virtual void ShowAlertWithButtonTitle(const ulmo::VString& inText, const ulmo::VString& inButtonTitle) = 0;
	// True when accepted. Empty titles keep the form's own.
	virtual bool ShowConfirmDialogWithTitles(const ulmo::VString& inText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) = 0;
	// The text edited whether accepted or not; true when accepted.
	virtual bool RequestTextDialog(const ulmo::VString& inMessage, ulmo::VString& ioText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) = 0;

protected:
	~IStandardDialogs() = default;
};

// The headless answers: each dialog printed through the alert sink.
class VHeadlessStandardDialogs : public IStandardDialogs {
public:
	void ShowAlertWithButtonTitle(const ulmo::VString& inText, const ulmo::VString& inButtonTitle) override;
	bool ShowConfirmDialogWithTitles(const ulmo::VString& inText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) override;
	bool RequestTextDialog(const ulmo::VString& inMessage, ulmo::VString& ioText, const ulmo::VString& inOKTitle, const ulmo::VString& inCancelTitle) override;
};

VServiceSlot<IStandardDialogs>& StandardDialogsSlot();
