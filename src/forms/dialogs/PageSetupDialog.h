#pragma once

// The page setup dialog ("Page Setup"): the paper of the settings' printer, the orientation
// and the scale in percent; an accept writes them into the settings.

#include "forms/dialogs/IQzDialogDelegate.h"

#include "platform/paint/print/VPrintSettings.h"

#include <vector>

class VPageSetupDelegate : public IQzDialogDelegate {
public:
	explicit VPageSetupDelegate(ulmo::VPrintSettings& ioSettings);

	// The papers of the printer (the standard ones for a printer that lists none).
	void OnDialogCreated(VQzDialog* inDialog) override;
	// The settings' paper, orientation and scale.
	void OnDialogShown(VQzDialog* inDialog) override;
	// The choices into the settings; the scale is kept within 1 to 1000 percent.
	void OnDialogAccepted(VQzDialog* inDialog) override;
	bool WasAccepted() const { return fAccepted; }

private:
	ulmo::VPrintSettings& fSettings;
	std::vector<ulmo::VPaper> fPapers;
	bool fAccepted = false;
};

// The dialog over the settings; whether it was accepted.
bool RunPageSetupDialog(ulmo::VPrintSettings& ioSettings);
