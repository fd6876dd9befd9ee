#pragma once

// The help of a form, opened by the F1 and Help keys of its data entry. The application's
// help viewer fills the slot; without one no help shows.

#include "platform/base/VServiceSlot.h"

class VQzDatabase;
struct VFormInfo;

class IFormHelp {
public:
	virtual ~IFormHelp() = default;
	// The help for the form of the database; whether help was shown.
	virtual bool ShowHelpForForm(VQzDatabase* inDatabase, const VFormInfo& inForm) = 0;
};

class VNoFormHelp final : public IFormHelp {
public:
	bool ShowHelpForForm(VQzDatabase*, const VFormInfo&) override { return false; }
};

ulmo::VServiceSlot<IFormHelp>& FormHelpSlot();
