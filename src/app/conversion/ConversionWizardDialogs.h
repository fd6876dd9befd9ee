#pragma once

// The dialogs of the conversion of an older database: the wizard "DTC_Wizard" over the
// conversion's choices (the structure, the data file and what it is, the places of the replaced
// files and of the new data file, a new empty data file, the start-up method skipped), and the
// import's log shown in "FDDetails". Installed when the library loads; both ask only when
// someone can answer, else the proposed choices stand and the log stays in its file.

#include "database/conversion/VImportLegacyDataParser.h"
#include "database/legacy/ImportDetails.h"
#include "forms/dialogs/IQzDialogDelegate.h"

class VConversionWizardDelegate : public IQzDialogDelegate {
public:
	explicit VConversionWizardDelegate(VImportLegacyDataParser& ioChoices)
		: fChoices(ioChoices)
	{}
	bool IsAccepted() const { return fAccepted; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	// The second step of the dialog's set-up: the identity check and the data file's facts.
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;

	// What the data file is, into the dialog's variables.
	void RefreshDataFile(VQzDialog* inDialog);

private:
	VImportLegacyDataParser& fChoices;
	bool fAccepted = false;
};

// "FDDetails" showing a text in "vDetails".
class VImportDetailsDelegate : public IQzDialogDelegate {
public:
	explicit VImportDetailsDelegate(const ulmo::VString& inText)
		: fText(inText)
	{}
	void OnDialogCreated(VQzDialog* inDialog) override;

private:
	ulmo::VString fText;
};

class VFormConversionDialogs : public IConversionWizard, public IImportDetailsViewer {
public:
	bool RunWizard(VImportLegacyDataParser& ioChoices) override;
	void ShowDetails(const ulmo::VString& inText) override;
};
