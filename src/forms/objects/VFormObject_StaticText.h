#pragma once

// A static text: its title in its font, colour and alignments, cut to its rectangle.

#include "forms/objects/DynamicTitles.h"
#include "forms/objects/VFormObject.h"

class VFormObject_StaticText : public VFormObject {
public:
	VFormObject_StaticText(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	const char* GetClassName() const override { return "VFormObject_StaticText"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool ComputeBestSize(int16_t& outWidth, int16_t& outHeight) override;
	// A title holding references shows their values as they are now, and follows them.
	void Activate() override;
	// A clone follows the references of its original.
	void CopyFrom(const VFormObject& inSource) override;
	void Idle() override;
	bool WantsIdle() const override { return fDynamicTitle.WantsIdle(GetTitle()); }

private:
	double LineTop(const ulmo::VRect& inRect, double inLineHeight) const;

	VDynamicTitle fDynamicTitle;
};
