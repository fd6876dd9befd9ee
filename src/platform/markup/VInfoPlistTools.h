#pragma once

// Reads the keys of a property list ("Info.plist"): the <dict> under <plist>, each <key>
// followed by its value element. The file is read with external entities off (see
// VXMLElementTree); a missing or malformed file reads as one without keys.

#include "platform/base/VFilePath.h"
#include "platform/markup/VXMLElementTree.h"

namespace ulmo {

// The value element that follows the <key> named inKey in a <dict>, null when none.
const VXMLElement* FindDictValue(const VXMLElement& inDict, const char* inKey);

class VInfoPlistTools {
public:
	// False when the file is missing or is not a property list with a <dict>.
	bool Load(const VFilePath& inFile);
	bool IsLoaded() const { return fLoaded; }

	// Each answers false, leaving the value untouched, when the key is absent or its value is
	// of another kind: strings are <string>, booleans <true/> or <false/>, integers <integer>
	// in decimal within 32 bits.
	bool GetString(const char* inKey, VString& outValue) const;
	bool GetBool(const char* inKey, bool& outValue) const;
	bool GetLong(const char* inKey, sLONG& outValue) const;

private:
	VXMLElement fRoot;
	bool fLoaded = false;
};

} // namespace ulmo
