#pragma once

// What the opening asks the user: the data file when it is missing, what to do when Alt is
// held as a database opens, whether to integrate a journal's operations, what to do without
// the data file's journal, and whether to restore a damaged one from its last backup. The dialogs are forms, which live above the database: the
// application installs them for the runs that show dialogs; until then (headless, tools,
// tests) nothing is asked and the opening reports what it could not decide.

#include "platform/base/VFilePath.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"
#include "runtime/ServiceSlot.h"

class VDatabaseStartupParameters;

class IOpeningDialogs {
public:
	virtual ~IOpeningDialogs() = default;
	// Whether someone can be asked.
	virtual bool CanAsk() = 0;
	// The missing-data-file dialog: the file chosen (outCreate when it is to be made); an
	// empty path when nothing was chosen. outNoData when the user chose to open without data;
	// outShown false when the dialog could not show.
	virtual ulmo::VFilePath ShowMissingDataFileDialog(const ulmo::VFilePath& inStructure, bool& outCreate, bool inOfferCreate, bool inMaintenance, bool& outNoData, bool& outShown) = 0;
	// Whether Alt is held at this moment.
	virtual bool IsAltKeyHeld() = 0;
	// The Alt-key dialog and its outcome applied to the parameters; whether the opening goes on.
	virtual bool RunAltKeyDialog(VDatabaseStartupParameters& ioParameters) = 0;
	// The integration question of a journal the data file lags behind: whether it was
	// accepted; outChoice 1 integrates, 2 keeps the journal aside and starts a new one.
	virtual bool AskIntegration(ulmo::sLONG& outChoice) = 0;
	// The journal file inMissing is not there: whether the user chose a file (outPath), to be
	// opened (outChoice 1) or made (2); cancelled, outChoice 3 means working without journal.
	virtual bool AskForJournal(const ulmo::VFilePath& inMissing, ulmo::VFilePath& outPath, ulmo::sLONG& outChoice) = 0;
	// The damaged data file replaced by the last backup's: whether the user accepted; outKeep
	// false when the damaged file is deleted rather than kept as inNewName.
	virtual bool AskManualRestore(const ulmo::VString& inNewName, bool& outKeep) = 0;
};

class VNoOpeningDialogs : public IOpeningDialogs {
public:
	bool CanAsk() override { return false; }
	ulmo::VFilePath ShowMissingDataFileDialog(const ulmo::VFilePath&, bool& outCreate, bool, bool, bool& outNoData, bool& outShown) override
	{
		outCreate = false;
		outNoData = false;
		outShown = false;
		return ulmo::VFilePath();
	}
	bool IsAltKeyHeld() override { return false; }
	bool RunAltKeyDialog(VDatabaseStartupParameters&) override { return true; }
	bool AskIntegration(ulmo::sLONG& outChoice) override
	{
		outChoice = 0;
		return false;
	}
	bool AskForJournal(const ulmo::VFilePath&, ulmo::VFilePath& outPath, ulmo::sLONG& outChoice) override
	{
		outPath = ulmo::VFilePath();
		outChoice = 0;
		return false;
	}
	bool AskManualRestore(const ulmo::VString&, bool& outKeep) override
	{
		outKeep = true;
		return false;
	}
};

ulmo::VServiceSlot<IOpeningDialogs>& OpeningDialogsSlot();
