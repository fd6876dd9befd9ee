#pragma once

// The print settings dialogs. The page setup dialog ("Page Setup"): the paper of the settings'
// printer, the orientation and the scale in percent. The print dialog ("Print"): copies, all
// pages or a range, and, when offered, the preview choice: a "Print Preview" box while a
// viewer can show previews, else a text saying the preview is disabled. An accept writes the
// choices into the settings.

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

class VPrintJobDelegate : public IQzDialogDelegate {
public:
	VPrintJobDelegate(ulmo::VPrintSettings& ioSettings, bool inOfferPreview, bool inPreview)
		: fSettings(ioSettings)
		, fOfferPreview(inOfferPreview)
		, fPreview(inPreview)
	{
	}

	// Copies, range and the preview control of the settings.
	void OnDialogShown(VQzDialog* inDialog) override;
	// The choices into the settings; copies within 1 to 999.
	void OnDialogAccepted(VQzDialog* inDialog) override;
	bool WasAccepted() const { return fAccepted; }
	bool IsPreviewChosen() const { return fPreview; }

private:
	ulmo::VPrintSettings& fSettings;
	bool fOfferPreview;
	bool fPreview;
	// The box shows: preview offered and a viewer there.
	bool fBoxShown = false;
	bool fAccepted = false;
};

// Each dialog over the settings; whether it was accepted.
bool RunPageSetupDialog(ulmo::VPrintSettings& ioSettings);
bool RunPrintJobDialog(ulmo::VPrintSettings& ioSettings, bool inOfferPreview, bool& ioPreview);
