#pragma once

// Pointers seen as JSON objects, so objects and collections can hold them: the object's
// implementation keeps the pointer, and reading it back gives the same pointer. Interim
// home of these services until the language contexts provide pointers of their own.

#include "language/contexts/VQzPointer.h"

#include "platform/base/VJSONObject.h"

class VQzPointerJSON : public ulmo::IJSONObject {
public:
	explicit VQzPointerJSON(VQzPointer* inPointer) : fPointer(inPointer) {}
	VQzPointer* GetPointer() const { return fPointer.Get(); }

	ulmo::JSONImplStatus IJSON_GetProperty(const ulmo::VJSONObject& inObject, const ulmo::VString& inName, ulmo::VJSONValue& outValue) const override;
	void IJSON_GetPropertyNames(const ulmo::VJSONObject& inObject, std::vector<ulmo::VString>& outNames) const override;
	ulmo::VString IJSON_GetClassName(const ulmo::VJSONObject& inObject) const override { return ulmo::VString("Pointer"); }

private:
	ulmo::VRefPtr<VQzPointer> fPointer;
};

// A new object (one reference) viewing the pointer; null without a pointer.
ulmo::VJSONObject* MakeJSONObjectFromPointer(VQzPointer* inPointer);
// A new object (one reference) for an older 42-byte record; null for an empty record.
ulmo::VJSONObject* MakeJSONObjectFromPointerRecord(const void* inRecord);
// The pointer behind a pointer's object (no reference added); null for any other object.
VQzPointer* GetPointerFromJSONObject(const ulmo::VJSONObject* inObject);
