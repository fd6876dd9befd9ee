#pragma once

// The quick report dialogs the report commands run, which the forms area shows. Until it
// installs itself no dialog runs and none is accepted.

#include "runtime/ServiceSlot.h"

#include <cstdint>

class IQuickReportDialogs {
public:
	// The break spacing dialog over a subtotal row's spacing, which an accept replaces.
	// Whether it was accepted.
	virtual bool RunBreakSpacingDialog(int16_t& ioValue) = 0;

protected:
	~IQuickReportDialogs() = default;
};

class VNoQuickReportDialogs : public IQuickReportDialogs {
public:
	bool RunBreakSpacingDialog(int16_t&) override { return false; }
};

ulmo::VServiceSlot<IQuickReportDialogs>& QuickReportDialogsSlot();
