#pragma once

// The base of the areas a component runs (plug-in areas): no component is hosted, so the area
// is an empty frame that takes no input.

#include "forms/objects/VFormObject.h"

class VFormObject_CPlugin : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject_CPlugin"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
	bool CanTakeFocus(int32_t, int32_t, const void*, bool) const override { return false; }
};
