#pragma once

// A page subform: the area that shows a detail form inside this one. Until subform contexts
// are built it draws its frame and the name of the form it shows; it takes no input.

#include "forms/objects/VFormObject_Subform.h"

class VFormObject_Subform_page : public VFormObject_Subform {
public:
	using VFormObject_Subform::VFormObject_Subform;
	const char* GetClassName() const override { return "VFormObject_Subform_page"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool HitTest(int16_t, int16_t) const override { return false; }
};
