#pragma once

// A group box: its frame and title drawn by its painter; it takes no input.

#include "forms/objects/VFormObject.h"

class VFormObject_GroupBox : public VFormObject {
public:
	using VFormObject::VFormObject;
	const char* GetClassName() const override { return "VFormObject_GroupBox"; }
	bool HitTest(int16_t, int16_t) const override { return false; }
};
