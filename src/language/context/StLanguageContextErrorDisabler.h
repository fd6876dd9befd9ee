#pragma once

// Evaluates language code without any error reaching the user: no error dialog, no error
// method, no error code left behind. Errors raised while the object lives are collected in a
// fresh error context and dropped with it. Disablers nest: each restores what it found.

#include "platform/base/VErrorContext.h"
#include "platform/base/VString.h"

#include <cstdint>

class VDBLanguageContext;

class StLanguageContextErrorDisabler {
public:
	explicit StLanguageContextErrorDisabler(VDBLanguageContext* inContext);
	~StLanguageContextErrorDisabler();
	StLanguageContextErrorDisabler(const StLanguageContextErrorDisabler&) = delete;
	StLanguageContextErrorDisabler& operator=(const StLanguageContextErrorDisabler&) = delete;

private:
	ulmo::StErrorContextInstaller fErrors;
	VDBLanguageContext* fContext;
	uint8_t fSavedCatchErrors = 0;
	bool fSavedDebuggerUpdate = false;
	ulmo::VString fSavedErrorMethod;
};
