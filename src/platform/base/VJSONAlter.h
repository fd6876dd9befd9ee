#pragma once

// Changes made to a JSON value as a whole.

#include "platform/base/VJSONValue.h"

namespace ulmo {

class VJSONAlter {
public:
	// Sets a property of the value, first making the value a new empty object when it holds
	// anything other than an object.
	static bool SetProperty(VJSONValue& ioValue, const VString& inName, const VJSONValue& inPropertyValue);
};

} // namespace ulmo
