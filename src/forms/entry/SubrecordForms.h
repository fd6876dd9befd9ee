#pragma once

// The form a sub-record is entered in: the input form its table context names (by number or
// by file) in the database of the form that opens it. The application installs the
// database's lookup at start-up.

#include "runtime/ServiceSlot.h"

class VDBTableContext;
class VFormContext;
struct VFormInfo;

class ISubrecordForms {
public:
	// The input form of the table context's records for a sub-record of the parent's form;
	// false when there is none.
	virtual bool FindInputForm(VFormContext& inParent, VDBTableContext& inTable, VFormInfo& outForm) = 0;

protected:
	~ISubrecordForms() = default;
};

class VDatabaseSubrecordForms : public ISubrecordForms {
public:
	bool FindInputForm(VFormContext& inParent, VDBTableContext& inTable, VFormInfo& outForm) override;
};

VServiceSlot<ISubrecordForms>& SubrecordFormsSlot();
