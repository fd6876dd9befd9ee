#pragma once

// The standard dialogs of a conversion test: each alert's text kept, every question refused.

#include "runtime/dialogs/StandardDialogs.h"

#include <string>
#include <vector>

class RecordingDialogs : public IStandardDialogs {
public:
	void ShowAlertWithButtonTitle(const ulmo::VString& inText, const ulmo::VString&) override { fAlerts.push_back(inText.ToUTF8()); }
	bool ShowConfirmDialogWithTitles(const ulmo::VString&, const ulmo::VString&, const ulmo::VString&) override { return false; }
	bool RequestTextDialog(const ulmo::VString&, ulmo::VString&, const ulmo::VString&, const ulmo::VString&) override { return false; }
	std::vector<std::string> fAlerts;
};
