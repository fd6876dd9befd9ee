#pragma once

// The opening's question "LogFileNotFound" for a data file whose journal is missing: open
// another journal file (choice 1), create a new one (choice 2) or work without a journal
// (choice 3, the dialog cancelled); and the two file dialogs of journal files.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"

constexpr ulmo::sLONG kJournalChoiceNone = 0;
constexpr ulmo::sLONG kJournalChoiceOpen = 1;
constexpr ulmo::sLONG kJournalChoiceCreate = 2;
constexpr ulmo::sLONG kJournalChoiceWithout = 3;

class VJournalOpenCreateDelegate final : public IQzDialogDelegate {
public:
	// inMissing: the journal file not found (null: none), whose name the new file proposes.
	explicit VJournalOpenCreateDelegate(const ulmo::VFilePath* inMissing);

	// A click is the object's command.
	void OnObjectMouseEvent(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VPaneEvent& inEvent) override;
	void OnObjectCommand(VQzDialog* inDialog, VFormObject* inObject, const ulmo::VString& inObjectName) override;

	const ulmo::VString& GetDefaultName() const { return fDefaultName; }
	const ulmo::VFilePath& GetChosenPath() const { return fChosen; }
	ulmo::sLONG GetChoice() const { return fChoice; }
	// Closed through a file chosen.
	bool IsAccepted() const { return fAccepted; }

private:
	ulmo::VString fDefaultName;
	ulmo::VFilePath fChosen;
	ulmo::sLONG fChoice = kJournalChoiceNone;
	bool fAccepted = false;
};

// The question run modally; whether it was accepted. outPath: the file chosen; outChoice: the
// choice, also when cancelled.
bool RunLogFileNotFoundDialog(const ulmo::VFilePath* inMissing, ulmo::VFilePath& outPath, ulmo::sLONG& outChoice);
// The save dialog of a new journal file proposing inDefaultName; the path chosen always ends
// in ".journal". Whether a file was chosen.
bool AskNewJournalFile(const ulmo::VString& inDefaultName, ulmo::VFilePath& outPath);
// The open dialog of journal files; whether one was chosen.
bool AskExistingJournalFile(ulmo::VFilePath& outPath);
