#include "runtime/dialogs/CacheAlert.h"

#include "runtime/dialogs/Alerts.h"

#include "platform/base/VString.h"

#include <string>

using namespace ulmo;

bool VHeadlessCacheAlert::ShowCacheAlert(uLONG8 inBestMiB, uLONG8 inObtainedMiB)
{
	const std::string text = "cache: " + std::to_string(inObtainedMiB) + " MB obtained of " + std::to_string(inBestMiB) + " MB asked, going on";
	ShowPlainAlert(VString(text.c_str()));
	return true;
}

QZ_DEFINE_SERVICE_SLOT(ICacheAlert, VHeadlessCacheAlert, CacheAlertSlot);
