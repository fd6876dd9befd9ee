#pragma once

// Rectangles, rounded rectangles, ovals and lines: drawn by their painter; a border style the
// painter leaves is drawn with the shape's plain pen (its fill, then its line colour and width).

#include "forms/objects/VFormObject.h"

class VFormObject_Shape : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject_Shape"; }
	void Draw(ulmo::VGraphicContext& inContext, ulmo::sLONG inFlags) override;
};
