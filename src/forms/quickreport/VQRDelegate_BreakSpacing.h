#pragma once

// The break spacing dialog of a list report's subtotal row ("NQR Break Properties"): nothing
// after the row, a page break, or extra space in points or in percent of the row's height.
// The spacing is kept as the document keeps it: 0 nothing, 30000 or more a page break (32000
// written), 1 to 29999 points, below 0 minus the percent.

#include "forms/dialogs/IQzDialogDelegate.h"

#include <cstdint>

class VQRDelegate_BreakSpacing : public IQzDialogDelegate {
public:
	explicit VQRDelegate_BreakSpacing(int16_t inValue)
		: fResult(inValue)
		, fInitial(inValue)
	{
	}

	// The choices of the initial spacing.
	void OnDialogShown(VQzDialog* inDialog) override;
	// The spacing of the choices.
	void OnDialogAccepted(VQzDialog* inDialog) override;
	int16_t GetResult() const { return fResult; }
	bool WasAccepted() const { return fAccepted; }

private:
	int16_t fResult;
	int16_t fInitial;
	bool fAccepted = false;
};

// The dialog over the spacing; the accepted spacing replaces it. Whether it was accepted.
bool RunBreakSpacingDialog(int16_t& ioValue);
