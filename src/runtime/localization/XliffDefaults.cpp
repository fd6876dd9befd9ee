/*
 * Reads one text through the application's localization manager, replacing whatever a failed
 * lookup left in outText by the caller's default.
 */
#include "runtime/localization/XliffDefaults.h"

#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

void GetXliffStringOrDefault(const char* inKey, const char* inDefault, VString& outText)
{
	VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	if (!manager || !manager->GetXliffString(VString(inKey), outText) || outText.IsEmpty())
		outText = VString(inDefault);
}
