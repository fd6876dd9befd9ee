#pragma once

// A static text: its title in its font, colour and alignments, cut to its rectangle.

#include "forms/objects/VFormObject.h"

#include <optional>

class VFormObject_StaticText : public VFormObject {
public:
	VFormObject_StaticText(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource);
	const char* GetClassName() const override { return "VFormObject_StaticText"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool ComputeBestSize(int16_t& outWidth, int16_t& outHeight) override;
	// A title holding references shows their values as they are now, and follows them.
	void Activate() override;
	void Idle() override;
	// Also a title given references since (a method set it).
	bool WantsIdle() const override;

	const std::optional<ulmo::VString>& GetTitleTemplate() const { return fTitleTemplate; }

private:
	double LineTop(const ulmo::VRect& inRect, double inLineHeight) const;
	// The title resolved anew (a title set since from outside is taken as the new template).
	void RefreshTitle();

	std::optional<ulmo::VString> fTitleTemplate;
	// What the template last resolved to.
	ulmo::VString fShownTitle;
};
