#pragma once

// Settings of a value comparison: the regional settings whose collator orders texts, whether
// accents and case count, whether texts are matched as patterns, and the tolerance of numbers.

#include "platform/base/VIntlMgr.h"

namespace ulmo {

class VCompareOptions {
public:
	VCompareOptions() = default;

	// Null means the process's default manager.
	void SetIntlManager(VIntlMgr* inIntlMgr) { fIntlMgr = inIntlMgr; }
	VIntlMgr* GetIntlManager() const { return fIntlMgr ? fIntlMgr : VIntlMgr::GetDefaultMgr(); }

	void SetDiacritical(bool inDiacritical) { fDiacritical = inDiacritical; }
	bool IsDiacritical() const { return fDiacritical; }

	// With like set, the second text of a comparison is a pattern holding the wildcard character.
	void SetLike(bool inLike) { fLike = inLike; }
	bool IsLike() const { return fLike; }

	// Numbers closer than this compare equal.
	void SetEpsilon(Real inEpsilon) { fEpsilon = inEpsilon; }
	Real GetEpsilon() const { return fEpsilon; }

private:
	VIntlMgr* fIntlMgr = nullptr;
	Real fEpsilon = 0;
	bool fDiacritical = false;
	bool fLike = false;
};

} // namespace ulmo
