#pragma once

// The quick report dialogs the report commands run, which the forms area shows. Until it
// installs itself no dialog runs and none is accepted.

#include "runtime/ServiceSlot.h"

#include <cstdint>

class VQRController;

class IQuickReportDialogs {
public:
	// The break spacing dialog over a subtotal row's spacing, which an accept replaces.
	// Whether it was accepted.
	virtual bool RunBreakSpacingDialog(int16_t& ioValue) = 0;
	// The cell border dialog over the controller's selected cells.
	virtual bool RunCellBorderDialog(VQRController& ioController) = 0;
	// The page header and footer dialog over the controller's document.
	virtual bool RunHeaderFooterDialog(VQRController& ioController) = 0;
	// The automatic format dialog over the controller's report.
	virtual bool RunAutoFormatDialog(VQRController& ioController) = 0;

protected:
	~IQuickReportDialogs() = default;
};

class VNoQuickReportDialogs : public IQuickReportDialogs {
public:
	bool RunBreakSpacingDialog(int16_t&) override { return false; }
	bool RunCellBorderDialog(VQRController&) override { return false; }
	bool RunHeaderFooterDialog(VQRController&) override { return false; }
	bool RunAutoFormatDialog(VQRController&) override { return false; }
};

ulmo::VServiceSlot<IQuickReportDialogs>& QuickReportDialogsSlot();
