#pragma once

// The automatic format dialog ("NQR_Formatting"): the report of a controller, named to the
// form by its area ID in "Lon_reportArea", takes one of a few looks when the dialog is
// accepted: plain cells, a grid of hairlines, or bold titles over rows striped in grey.

#include "forms/dialogs/IQzDialogDelegate.h"

class VQRController;

class VQRDelegate_AutoFormat : public IQzDialogDelegate {
public:
	explicit VQRDelegate_AutoFormat(VQRController& ioController)
		: fController(ioController)
	{
	}

	// "Lon_reportArea" names the report; the first look is chosen.
	void OnDialogCreated(VQzDialog* inDialog) override;
	// The chosen look is given to every cell of the report.
	void OnDialogAccepted(VQzDialog* inDialog) override;
	bool WasAccepted() const { return fAccepted; }

private:
	VQRController& fController;
	bool fAccepted = false;
};

// The dialog over the controller's report; whether it was accepted.
bool RunAutoFormatDialog(VQRController& ioController);
