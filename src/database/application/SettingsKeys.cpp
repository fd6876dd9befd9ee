/*
 * Reads one integer setting by walking a key's path into a bag, falling back to the key's default.
 */
#include "database/application/SettingsKeys.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

sLONG LookupLongSettingByPath(const VSettingsKeyLong& inKey, const VValueBag* inBag, bool* outFound)
{
	if (outFound)
		*outFound = false;
	if (!inBag)
		return inKey.fDefault;
	VValueBag::StKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy(inKey.fPath, path);
	// An empty path reads the attribute from the bag itself.
	const VValueBag* element = path.empty() ? inBag : inBag->GetUniqueElementByPath(path);
	sLONG value = inKey.fDefault;
	if (!element || !element->GetLong(inKey.fName, value))
		return inKey.fDefault;
	if (outFound)
		*outFound = true;
	return value;
}
