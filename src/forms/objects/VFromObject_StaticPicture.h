#pragma once

// A static picture: the picture its description names, scaled into its rectangle; an empty
// frame when the picture cannot be read.

#include "forms/objects/VFormObject.h"

class VFromObject_StaticPicture : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFromObject_StaticPicture"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
};
