#pragma once

// The related-record chooser: when a value relates a record to several one-records, the user
// picks one of them. The interface is installed at start-up by whoever shows the dialog;
// without one the first listed record is taken.

#include "platform/base/VTypes.h"

class CDBQzSelection;
class VDBTableContext;

// The chooser lists at most this many records.
constexpr ulmo::sLONG kRelatedChooserLimit = 1000;

class VRelatedRecordChooser {
public:
	virtual ~VRelatedRecordChooser() = default;
	// The 0-based index of the chosen record among the first kRelatedChooserLimit records of
	// inFound (every candidate of the target's table, so that the chooser can tell how many
	// there are), -1 when none was chosen. inOptionA and inOptionB are the caller's display
	// options.
	virtual ulmo::sLONG ChooseRelatedRecord(const CDBQzSelection& inFound, VDBTableContext* inTarget, ulmo::sWORD inEndField, ulmo::sLONG inOptionA, ulmo::sLONG inOptionB) = 0;
};

// Not owned; null puts back the default, which takes the first record.
void SetRelatedRecordChooser(VRelatedRecordChooser* inChooser);
VRelatedRecordChooser& GetRelatedRecordChooser();
