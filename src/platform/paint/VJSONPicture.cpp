/*
 * Wraps a picture as a JSON object with one property of its own, "size", the byte count of the
 * picture's data, and finds the picture again behind such an object.
 */
#include "platform/paint/VJSONPicture.h"

namespace ulmo {

VJSONObject* VJSONPicture::CreateJSONObject(const VPicture& inPicture)
{
	if (inPicture.IsEmpty())
		return nullptr;
	auto* implementation = new VJSONPicture(inPicture);
	auto* object = new VJSONObject(implementation);
	// Gives up the reference from new, so that the object alone keeps the implementation alive.
	implementation->Release();
	return object;
}

VJSONPicture* VJSONPicture::CastJSONObject(const VJSONObject* inObject)
{
	// The result is borrowed: no reference is added for the caller.
	return inObject ? dynamic_cast<VJSONPicture*>(inObject->GetImplementation()) : nullptr;
}

JSONImplStatus VJSONPicture::IJSON_GetProperty(const VJSONObject&, const VString& inName, VJSONValue& outValue) const
{
	if (inName.View() != u"size")
		return JSON_IMPL_DEFAULT;
	outValue.SetNumber(Real(fPicture.GetDataSize()));
	return JSON_IMPL_OK;
}

void VJSONPicture::IJSON_GetPropertyNames(const VJSONObject&, std::vector<VString>& outNames) const
{
	outNames.push_back(VString("size"));
}

} // namespace ulmo
