#pragma once

// A group box: its frame and title drawn by its painter; it takes no input.

#include "forms/objects/VFormObject_Titled.h"

class VFormObject_GroupBox : public VFormObject_Titled {
public:
	using VFormObject_Titled::VFormObject_Titled;
	const char* GetClassName() const override { return "VFormObject_GroupBox"; }
	bool HitTest(int16_t, int16_t) const override { return false; }
};
