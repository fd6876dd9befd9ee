#pragma once

// The chain of resource files a database reads resources from: only the part that the
// localization uses, the raw bytes of a resource. The resource files themselves belong to
// the resources area, which implements this interface over them.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <vector>

class IResourceChain : public ulmo::IRefCountable {
public:
	// The bytes of the resource of that type and id in the first file of the chain that has
	// it; false when none has.
	virtual bool GetResourceData(ulmo::OsType inType, ulmo::sLONG inID, std::vector<ulmo::uBYTE>& outData) const = 0;
	// The name of that resource in the first file that has it; false when none has it.
	virtual bool GetResourceName(ulmo::OsType inType, ulmo::sLONG inID, ulmo::VString& outName) const = 0;

	// String inIndex (from 1) of the "STR#" resource inList; false when the resource or the
	// string is missing, or the resource is cut short.
	bool GetIndexedString(ulmo::sLONG inList, ulmo::sLONG inIndex, ulmo::VString& outText) const;
	// Every string of the "STR#" resource inList; false (and no string) when it is missing or
	// malformed.
	bool GetStringList(ulmo::sLONG inList, std::vector<ulmo::VString>& outTexts) const;
};

// The strings of "STR#" data: a big-endian 16-bit count, then that many strings of one
// length byte and the bytes, in the Mac character set. False when the data is cut short.
bool ParseStringListResource(const std::vector<ulmo::uBYTE>& inData, std::vector<ulmo::VString>& outTexts);
