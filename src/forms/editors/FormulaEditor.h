#pragma once

// The formula editor: the internal dialog "Calc Editor", in which the user writes one formula
// of a table, checked as it is typed ("vMessage" says what is wrong, "bOK" is enabled only
// when nothing is), and saves it to or loads it from a formula file ("bSave", "bLoad"). A
// loaded text is checked as typed text is and runs only once the dialog is accepted. Formulas
// name only what the program's formula filter allows; an accepted text that does not parse
// (or fails the check) is refused with an alert, the dialog left open.

#include "forms/dialogs/IQzDialogDelegate.h"
#include "runtime/memory/MemHandles.h"

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

namespace ulmo {
class VWindow;
}
class VDBQzTableProxy;

class VEditCalcDelegate : public IQzDialogDelegate {
public:
	VEditCalcDelegate(VDBQzTableProxy* inTable, ulmo::sLONG inPurpose, ulmo::sLONG inFlags, const ulmo::VString& inFormulaText);

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnAfterEdit(VQzDialog* inDialog, VFormObject* inObject) override;
	// A click of "bSave" or "bLoad"; after any click the text is checked again.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inMouse) override;
	void OnDialogClosed(VQzDialog* inDialog) override;
	bool CanAccept(VQzDialog* inDialog) override;

	bool IsAccepted() const { return fAccepted; }
	const ulmo::VString& GetFormulaText() const { return fText; }
	// The check of a text: its message (empty when the formula passes or does not parse).
	ulmo::VString CheckFormulaText(const ulmo::VString& inText) const;

private:
	void CheckFormula(VQzDialog* inDialog, const ulmo::VString& inText) const;
	void SaveFormulaFile(VQzDialog* inDialog) const;
	void LoadFormulaFile(VQzDialog* inDialog) const;

	VDBQzTableProxy* fTable;
	ulmo::sLONG fPurpose;
	ulmo::sLONG fFlags;
	ulmo::VString fText;
	bool fAccepted = false;
};

// The formula of the table edited in place (*ioFormula null: a new one; replaced by the
// edited one when accepted, an empty formula when the text does not parse). True when
// accepted.
bool EditFormula(VDBQzTableProxy* inTable, MemHandle* ioFormula, ulmo::sLONG inPurpose, ulmo::sLONG inFlags, ulmo::VWindow* inParent);

// The text edited in place as a formula of the table (the editor shows it as given); true
// when accepted, ioText then the accepted text (empty or one that parses).
bool EditFormulaText(VDBQzTableProxy* inTable, ulmo::VString& ioText, ulmo::sLONG inPurpose, ulmo::sLONG inFlags, ulmo::VWindow* inParent);

// The formula file's text when the file is one (its length the count plus 2); none else.
bool ReadFormulaFile(const ulmo::VString& inPath, ulmo::VString& outText);
// The text written as a formula file at the path given the extension "qzfr"; the path written.
bool WriteFormulaFile(const ulmo::VString& inChosenPath, const ulmo::VString& inText, ulmo::VString* outWritten = nullptr);
