#pragma once

// A static text: its title in its font, colour and alignments, cut to its rectangle.

#include "forms/objects/VFormObject_Titled.h"

class VFormObject_StaticText : public VFormObject_Titled {
public:
	using VFormObject_Titled::VFormObject_Titled;
	const char* GetClassName() const override { return "VFormObject_StaticText"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool ComputeBestSize(int16_t& outWidth, int16_t& outHeight) override;

private:
	double LineTop(const ulmo::VRect& inRect, double inLineHeight) const;
};
