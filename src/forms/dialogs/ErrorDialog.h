#pragma once

// The runtime error dialog: the errors running code left are shown in "ErrorRuntime" (the
// newest's description and action, the method and line, every error in the Error_ arrays),
// and the user's answer says what becomes of the code: abort, continue (with Alt, the same
// error at the same place is not shown again in this run), trace or edit (neither is offered
// without the debugger), or debug (hidden).

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/errors/TaskErrors.h"
#include "runtime/errors/VErrorQz.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"

// The description of the newest error of the context at the place ("errMess", "actionMess",
// "location", "locationLine", "errorIdentifier", "canTrace", "canEdit", "canAbort"; with
// "formula", "formulaError_begin" and "formulaError_end" when the error carries its formula).
ulmo::VJSONObject* BuildErrorDescription(const ulmo::VErrorContext& inErrors, const TaskErrorPlace& inPlace);

class VErrorDialogDelegate : public IQzDialogDelegate {
public:
	VErrorDialogDelegate(ulmo::VJSONObject* inDescription, const ulmo::VErrorContext& inErrors);
	ErrorActionCode GetAnswer() const { return fAnswer; }
	ulmo::VJSONObject* GetDescription() const { return fDescription.Get(); }

	void OnDialogShown(VQzDialog* inDialog) override;
	// A click on one of the answer buttons answers and cancels the dialog.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;

private:
	void FillErrorArrays(VQzDialog* inDialog) const;

	ulmo::VRefPtr<ulmo::VJSONObject> fDescription;
	ulmo::VRefPtr<ulmo::VErrorContext> fErrors;
	ErrorActionCode fAnswer = EAC_None;
};

// The formula as span text, the characters from inBegin up to inEnd (0-based) in red; all
// plain when the range is unknown (-1) or empty.
ulmo::VString HighlightFormulaError(const ulmo::VString& inFormula, ulmo::sLONG inBegin, ulmo::sLONG inEnd);
// Continue without showing when the description's error was ignored; else the dialog ("s_mess"
// for a description with a formula, shown in "Mes_C_mess1", else "ErrorRuntime"), on the
// main task. The answer.
ErrorActionCode RunErrorDialog(ulmo::VJSONObject* inDescription, const ulmo::VErrorContext& inErrors);
// Whether an error identifier was set aside with Alt and Continue.
bool IsIgnoredError(const ulmo::VString& inIdentifier);

// Installed for the runs that show dialogs.
class VInternalRuntimeErrorDialog : public IRuntimeErrorDialog {
public:
	TaskErrorsOutcome ShowRuntimeErrors(const ulmo::VErrorContext& inErrors, const TaskErrorPlace& inPlace) override;
};
