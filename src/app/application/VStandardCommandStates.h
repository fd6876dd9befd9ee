#pragma once

// The application's edit menu items as the states of its standard commands.

#include "forms/entry/StandardCommandStates.h"

class VStandardCommandStates : public IStandardCommandStates {
public:
	// The item of the command in the edit menu shown is enabled; false without one.
	bool IsCommandEnabled(uint32_t inCode) override;
	// Enables or disables that item; nothing without one.
	void SetCommandEnabled(uint32_t inCode, bool inEnable) override;
};
