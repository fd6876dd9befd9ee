#pragma once

// The dialogs and choosers of the opening: "MissingDataFile" when the data file of a structure
// is not there, "OpenWithAltKey" when Alt is held as a database opens, and the data file and
// structure choosers behind their buttons.

#include "database/opening/OpeningDialogs.h"
#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VFilePath.h"

class VQzApplication;

// The choosers' results.
constexpr ulmo::sLONG kChoiceMade = 2;
constexpr ulmo::sLONG kChoiceNone = 1;

// The name the create chooser proposes: the structure's with the data file extension, else
// with the first of 1 to 99 appended that is free, else the plain name again.
ulmo::VString ProposeDataFileName(const ulmo::VFilePath& inStructure);
// Whether the data file may open with the structure: their identifiers agree, or one has none.
bool DataFileBelongsToStructure(const ulmo::VFilePath& inStructure, const ulmo::VFilePath& inData);

// The data file chooser (the structure chooser for a structure that only opens structures),
// asking again after alert 169/1 while the identity check refuses the choice.
ulmo::sLONG SelectDataFile(const ulmo::VFilePath& inStructure, ulmo::VFilePath& outFile, bool inCheckIdentity);
// The plain choosers; an empty path when nothing was chosen.
ulmo::VFilePath ChooseDataFile(const ulmo::VFilePath* inFolder);
ulmo::VFilePath ChooseStructureFile(const ulmo::VFilePath* inFolder);
// The save chooser of a new data file beside the structure; its extension forced.
ulmo::sLONG CreateDataFile(const ulmo::VFilePath& inStructure, ulmo::VFilePath& outFile);

class VMissingDataFileDialog : public IQzDialogDelegate {
public:
	VMissingDataFileDialog(const ulmo::VFilePath& inStructure, bool inOfferCreate, bool inMaintenance);

	const ulmo::VFilePath& GetChosenFile() const { return fChosen; }
	bool GetCreate() const { return fCreate; }
	bool GetNoData() const { return fNoData; }

	void OnDialogCreated(VQzDialog* inDialog) override;
	void OnDialogShown(VQzDialog* inDialog) override;
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

private:
	ulmo::VFilePath fStructure;
	ulmo::VFilePath fChosen;
	bool fCreate = false;
	bool fOfferCreate;
	bool fNoData = false;
	ulmo::sLONG fMode;
};

// Outcomes of the Alt-key dialog.
enum EAltOpenOutcome : ulmo::sLONG {
	kAltOpenQuit = 1,
	kAltOpenContinue = 2,
	kAltOpenSelectOther = 3,
	kAltOpenCreateNew = 4,
	kAltOpenRestore = 5,
	kAltOpenMaintenance = 6
};

class VQzAltOpenDialog : public IQzDialogDelegate {
public:
	explicit VQzAltOpenDialog(const ulmo::VFilePath& inStructure)
		: fStructure(inStructure)
	{}
	// Runs "OpenWithAltKey", then the chooser its choice asks for: a choice not made quits.
	void Run(EAltOpenOutcome& outOutcome, ulmo::VFilePath& outChosen, bool& outQuitTold);

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDialogCancelled(VQzDialog* inDialog) override;
	void OnDialogAccepted(VQzDialog* inDialog) override;

private:
	ulmo::VFilePath fStructure;
	EAltOpenOutcome fOutcome = kAltOpenContinue;
	ulmo::VFilePath fChosen;
	bool fQuitTold = false;
};

// Installed when someone can answer: the dialogs above for the opening.
class VFormOpeningDialogs : public IOpeningDialogs {
public:
	explicit VFormOpeningDialogs(VQzApplication* inApplication)
		: fApplication(inApplication)
	{}
	bool CanAsk() override;
	ulmo::VFilePath ShowMissingDataFileDialog(const ulmo::VFilePath& inStructure, bool& outCreate, bool inOfferCreate, bool inMaintenance, bool& outNoData, bool& outShown) override;
	bool IsAltKeyHeld() override;
	bool RunAltKeyDialog(VDatabaseStartupParameters& ioParameters) override;
	bool AskIntegration(ulmo::sLONG& outChoice) override;
	bool AskForJournal(const ulmo::VFilePath& inMissing, ulmo::VFilePath& outPath, ulmo::sLONG& outChoice) override;
	bool AskManualRestore(const ulmo::VString& inNewName, bool& outKeep) override;

private:
	VQzApplication* fApplication;
};
