/*
 * Resolves an integer setting by recursing through parent levels until one has it.
 */
#include "database/access/ChainedSettings.h"

using namespace ulmo;

sLONG GetChainedLongSetting(const VSettingsLevel* inLevel, const VSettingsKeyLong& inKey)
{
	if (!inLevel)
		return inKey.fDefault;
	StLocker<VCriticalSection> lock(inLevel->fLock);
	bool found = false;
	sLONG value = LookupLongSettingByPath(inKey, inLevel->fSettings.Get(), &found);
	// Without a parent, the lookup's own answer for a missing setting stands.
	if (!found && inLevel->fParent)
		value = GetChainedLongSetting(inLevel->fParent, inKey);
	return value;
}
