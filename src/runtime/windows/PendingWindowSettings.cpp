/*
 * Holds the single shared settings object, built on first use.
 */
#include "runtime/windows/PendingWindowSettings.h"

void VPendingWindowSettings::Reset()
{
	fWidth = -1;
	fHeight = -1;
	fTitle.Clear();
}

VPendingWindowSettings& PendingWindowSettings()
{
	static VPendingWindowSettings sSettings;
	return sSettings;
}
