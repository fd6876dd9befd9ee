#pragma once

// A form object that shows its title (a static text, a group box): a title holding
// references shows their values as they are now and follows them while the form runs, and
// in each record a form prints or lists.

#include "forms/objects/DynamicTitles.h"
#include "forms/objects/VFormObject.h"

class VFormObject_Titled : public VFormObject {
public:
	VFormObject_Titled(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	void Activate() override;
	void Idle() override;
	// The references are read again with the values: a printed or listed row shows its own
	// record's.
	void DataSourceChanged() override;
	bool WantsIdle() const override { return fDynamicTitle.WantsIdle(GetTitle()); }
	// A clone follows the references of its original.
	void CopyFrom(const VFormObject& inSource) override;

private:
	VDynamicTitle fDynamicTitle;
};
