#pragma once

// The related-record chooser as the internal dialog "Select Record": the first records of the
// candidates listed by one or two fields of their table, the count of all of them shown with
// a warning when the list leaves some out, the user's row the chosen record.

#include "database/access/RelatedRecordChooser.h"
#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/base/VString.h"

#include <vector>

// The rows of the first kRelatedChooserLimit records of inFound (records of the target's
// table): the first field's text, followed by "  (" the second field's text ")" when a second
// field (1 or more) is given and its text is not empty.
std::vector<ulmo::VString> ListRelatedRecordRows(const CDBQzSelection& inFound, VDBTableContext* inTarget, ulmo::sWORD inFirstField, ulmo::sWORD inSecondField);

// Fills "vTitre", "vNbRecords", "vWarning" and the rows of "tRecords", the first selected;
// "bok" is enabled exactly while a row is selected, and only then may the dialog be accepted.
class VSelectRecordDelegate : public IQzDialogDelegate {
public:
	VSelectRecordDelegate(const ulmo::VString& inTableName, std::vector<ulmo::VString> inRows, ulmo::sLONG inTotal);
	// The 0-based row accepted; -1 before acceptance or when cancelled.
	ulmo::sLONG GetChosen() const { return fChosen; }

	void OnDialogShown(VQzDialog* inDialog) override;
	void OnDataChange(VQzDialog* inDialog, VFormObject* inObject) override;
	bool CanAccept(VQzDialog* inDialog) override;
	void OnDialogClosed(VQzDialog* inDialog) override;

private:
	ulmo::VString fTableName;
	std::vector<ulmo::VString> fRows;
	ulmo::sLONG fTotal;
	ulmo::sLONG fChosen = -1;
};

// Installed for the runs that show dialogs; an empty list shows nothing and chooses nothing.
class VSelectRecordChooser : public VRelatedRecordChooser {
public:
	ulmo::sLONG ChooseRelatedRecord(const CDBQzSelection& inFound, VDBTableContext* inTarget, ulmo::sWORD inEndField, ulmo::sLONG inOptionA, ulmo::sLONG inOptionB) override;
};
