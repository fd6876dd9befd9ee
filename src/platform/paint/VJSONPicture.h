#pragma once

// A picture seen as a JSON object: the implementation behind the object holds its own copy
// of the picture, so objects and collections can carry pictures.

#include "platform/base/VJSONObject.h"
#include "platform/paint/VPicture.h"

namespace ulmo {

class VJSONPicture : public IJSONObject {
public:
	explicit VJSONPicture(const VPicture& inPicture)
		: fPicture(inPicture)
	{}

	// A new object (one reference) over a copy of the picture; null for an empty picture.
	static VJSONObject* CreateJSONObject(const VPicture& inPicture);
	// The picture implementation behind an object, or null for any other object.
	static VJSONPicture* CastJSONObject(const VJSONObject* inObject);

	const VPicture& GetPicture() const { return fPicture; }

	JSONImplStatus IJSON_GetProperty(const VJSONObject& inObject, const VString& inName, VJSONValue& outValue) const override;
	void IJSON_GetPropertyNames(const VJSONObject& inObject, std::vector<VString>& outNames) const override;
	VString IJSON_GetClassName(const VJSONObject& inObject) const override { return VString("Picture"); }

private:
	VPicture fPicture;
};

} // namespace ulmo
