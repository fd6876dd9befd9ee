#pragma once

// The print dialogs the printing commands run over print settings, which the forms area shows.
// Until it installs itself no dialog runs and none is accepted.

#include "platform/base/VServiceSlot.h"

namespace ulmo {
class VPrintSettings;
}

class IPrintDialogs {
public:
	// The page setup dialog: paper, orientation and scale of the settings, which an accept
	// changes. Whether it was accepted.
	virtual bool RunPageSetupDialog(ulmo::VPrintSettings& ioSettings) = 0;
	// The print dialog: copies and page range of the settings, which an accept changes, and
	// with inOfferPreview the preview choice, which starts as ioPreview and ends as chosen.
	// Whether it was accepted.
	virtual bool RunPrintJobDialog(ulmo::VPrintSettings& ioSettings, bool inOfferPreview, bool& ioPreview) = 0;

protected:
	~IPrintDialogs() = default;
};

class VNoPrintDialogs : public IPrintDialogs {
public:
	bool RunPageSetupDialog(ulmo::VPrintSettings&) override { return false; }
	bool RunPrintJobDialog(ulmo::VPrintSettings&, bool, bool&) override { return false; }
};

ulmo::VServiceSlot<IPrintDialogs>& PrintDialogsSlot();
