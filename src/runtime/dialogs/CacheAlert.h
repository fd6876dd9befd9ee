#pragma once

// The question of a database cache smaller than its settings ask for, as the opening asks
// it. The forms area shows it ("CacheAlert") once installed (runs with a display or a control
// channel); headless, the shortfall is printed through the alert sink and the opening goes on.

#include "runtime/ServiceSlot.h"

#include "platform/base/VTypes.h"

class ICacheAlert {
public:
	// The cache the settings ask for and the one obtained, in megabytes; whether the user
	// accepted to go on with it.
	virtual bool ShowCacheAlert(ulmo::uLONG8 inBestMiB, ulmo::uLONG8 inObtainedMiB) = 0;

protected:
	~ICacheAlert() = default;
};

class VHeadlessCacheAlert : public ICacheAlert {
public:
	bool ShowCacheAlert(ulmo::uLONG8 inBestMiB, ulmo::uLONG8 inObtainedMiB) override;
};

VServiceSlot<ICacheAlert>& CacheAlertSlot();
