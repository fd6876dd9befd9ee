#pragma once

// Keys of the database settings: an attribute under an element path of a settings bag,
// with the value a missing attribute reads as.

#include "platform/base/VTypes.h"

namespace ulmo {
class VValueBag;
}

struct VSettingsKeyLong {
	const char* fPath; // elements separated by "/", e.g. "com.qz/general"
	const char* fName;
	ulmo::sLONG fDefault;
};

// The attribute of the element at the key's path, as a 32-bit integer, and found set; the
// key's default and found cleared when the bag, the element or the attribute is missing.
ulmo::sLONG LookupLongSettingByPath(const VSettingsKeyLong& inKey, const ulmo::VValueBag* inBag, bool* outFound);
