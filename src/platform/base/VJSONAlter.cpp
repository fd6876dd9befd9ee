/*
 * Swaps a non-object value for an empty object first, so that the forwarded property call has an
 * object to reach.
 */
#include "platform/base/VJSONAlter.h"

#include "platform/base/VJSONObject.h"

namespace ulmo {

bool VJSONAlter::SetProperty(VJSONValue& ioValue, const VString& inName, const VJSONValue& inPropertyValue)
{
	if (!ioValue.IsObject())
		ioValue.SetObject(VRefPtr<VJSONObject>(new VJSONObject, false).Get());
	return ioValue.GetObject()->SetProperty(inName, inPropertyValue);
}

} // namespace ulmo
