#pragma once

// Settings read along a chain of levels: a level that lacks an integer setting asks the
// next one, and the last one answers the key's default.

#include "database/application/SettingsKeys.h"
#include "platform/base/VCriticalSection.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VValueBag.h"

struct VSettingsLevel {
	// Guards the bag. Held while the parent is asked, so locks are taken from the level
	// asked first towards the last one.
	mutable ulmo::VCriticalSection fLock;
	ulmo::VRefPtr<ulmo::VValueBag> fSettings; // may be null
	VSettingsLevel* fParent = nullptr;
};

ulmo::sLONG GetChainedLongSetting(const VSettingsLevel* inLevel, const VSettingsKeyLong& inKey);
