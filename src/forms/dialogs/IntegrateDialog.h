#pragma once

// The question "BackupIntegrat" of the opening: a journal holds operations its data file does
// not have; integrate them (choice 1) or keep the journal aside and start a new one (choice 2).

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VTypes.h"

constexpr ulmo::sLONG kIntegrateChoiceIntegrate = 1;
constexpr ulmo::sLONG kIntegrateChoiceReset = 2;

class VBackupIntegrateDelegate final : public IQzDialogDelegate {
public:
	// The caller's choice (not owned), set as the dialog opens and as it is accepted.
	explicit VBackupIntegrateDelegate(ulmo::sLONG& outChoice)
		: fChoice(outChoice)
	{}

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;
	// A click is the object's command.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	bool IsAccepted() const { return fAccepted; }

private:
	void TakeChoice(VQzDialog* inDialog);

	ulmo::sLONG& fChoice;
	bool fAccepted = false;
};

// The question run modally; whether it was accepted (outChoice 1 or 2).
bool RunIntegrateDialog(ulmo::sLONG& outChoice);
