#pragma once

// What gives user-visible texts: error messages by number, strings by key. The application
// registers one per error component (VErrorBase::RegisterLocalizer).

#include "platform/base/VTypes.h"

namespace ulmo {

class VString;

class ILocalizer {
public:
	virtual ~ILocalizer() = default;

	// The message of an error code; false when this localizer has none.
	virtual bool LocalizeErrorMessage(VError inError, VString& outMessage) = 0;
	// The text of a localization key; false when unknown.
	virtual bool LocalizeStringWithKey(const VString& inKey, VString& outText) { return false; }
};

} // namespace ulmo
