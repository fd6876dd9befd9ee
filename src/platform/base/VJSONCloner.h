#pragma once

// Deep copies of JSON values. Each object or array is copied once per cloning: a part reached
// twice is one copy reached twice, and a structure that refers to itself is copied with the
// same loops.

#include "platform/base/VJSONValue.h"

#include <unordered_map>

namespace ulmo {

class VJSONObject;
class VJSONArray;

// Cloner options (bits).
enum EJSONClonerOptions : sLONG {
	JSON_CLONER_DEFAULT = 0,
	// Objects with a native implementation are cloned by their implementation (IJSON_Clone);
	// without it the copy shares the implementation and clones the object's own properties.
	JSON_CLONER_CALL_IMPLEMENTATIONS = 1
};

class VJSONCloner {
public:
	explicit VJSONCloner(sLONG inOptions = JSON_CLONER_DEFAULT)
		: fOptions(inOptions)
	{}
	virtual ~VJSONCloner() = default;
	VJSONCloner(const VJSONCloner&) = delete;
	VJSONCloner& operator=(const VJSONCloner&) = delete;

	sLONG GetOptions() const { return fOptions; }

	// Scalars are copied as they are; objects and arrays deeply. On failure outValue is undefined.
	[[nodiscard]] VError CloneValue(const VJSONValue& inValue, VJSONValue& outValue);
	// A null object gives null.
	[[nodiscard]] VError CloneObject(const VJSONObject* inObject, VJSONValue& outValue);
	[[nodiscard]] VError CloneArray(const VJSONArray* inArray, VJSONValue& outValue);

private:
	[[nodiscard]] VError DoClone(const VJSONValue& inValue, VJSONValue& outValue);
	[[nodiscard]] VError DoCloneObject(const VJSONObject* inObject, VJSONValue& outValue);
	[[nodiscard]] VError DoCloneArray(const VJSONArray* inArray, VJSONValue& outValue);

	sLONG fOptions;
	sLONG fDepth = 0;
	// Copies made so far in this cloning, by original.
	std::unordered_map<const void*, VJSONValue> fCopies;
};

} // namespace ulmo
