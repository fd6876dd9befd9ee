#pragma once

// A group box: its frame and title drawn by its painter; it takes no input.

#include "forms/objects/DynamicTitles.h"
#include "forms/objects/VFormObject.h"

class VFormObject_GroupBox : public VFormObject {
public:
	VFormObject_GroupBox(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	const char* GetClassName() const override { return "VFormObject_GroupBox"; }
	bool HitTest(int16_t, int16_t) const override { return false; }
	// A title holding references shows their values as they are now, and follows them.
	void Activate() override;
	// A clone follows the references of its original.
	void CopyFrom(const VFormObject& inSource) override;
	void Idle() override { fDynamicTitle.Refresh(*this); }
	bool WantsIdle() const override { return fDynamicTitle.WantsIdle(GetTitle()); }

private:
	VDynamicTitle fDynamicTitle;
};
