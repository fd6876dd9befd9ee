/*
 * Presents a pointer as a JSON object whose properties are read from the pointer on each request.
 * A field pointer shows table and field, any other shows name and scope; the lookup and the name
 * list branch on the same test, so they must change together.
 */
#include "language/values/VQzPointerJSON.h"

using namespace ulmo;

JSONImplStatus VQzPointerJSON::IJSON_GetProperty(const VJSONObject&, const VString& inName, VJSONValue& outValue) const
{
	std::u16string_view name = inName.View();
	if (fPointer->IsField()) {
		if (name == u"table")
			outValue.SetNumber(fPointer->GetTable());
		else if (name == u"field")
			outValue.SetNumber(fPointer->GetField());
		else
			return JSON_IMPL_DEFAULT;
		return JSON_IMPL_OK;
	}
	if (name == u"name")
		outValue.SetString(fPointer->GetName());
	else if (name == u"scope")
		outValue.SetNumber(fPointer->GetScope());
	else
		return JSON_IMPL_DEFAULT;
	return JSON_IMPL_OK;
}

void VQzPointerJSON::IJSON_GetPropertyNames(const VJSONObject&, std::vector<VString>& outNames) const
{
	if (fPointer->IsField()) {
		outNames.push_back(VString("table"));
		outNames.push_back(VString("field"));
	} else {
		outNames.push_back(VString("name"));
		outNames.push_back(VString("scope"));
	}
}

VJSONObject* MakeJSONObjectFromPointer(VQzPointer* inPointer)
{
	if (!inPointer)
		return nullptr;
	auto* view = new VQzPointerJSON(inPointer);
	auto* object = new VJSONObject(view);
	// The object holds the view from here on, so the creation reference is given up.
	view->Release();
	return object;
}

VJSONObject* MakeJSONObjectFromPointerRecord(const void* inRecord)
{
	if (!inRecord)
		return nullptr;
	VQzPointer* pointer = MakePointerToVariable(inRecord);
	VJSONObject* object = MakeJSONObjectFromPointer(pointer);
	// The null test matters: a null pointer has passed through above as a null object, with
	// nothing to release.
	if (pointer)
		pointer->Release();
	return object;
}

VQzPointer* GetPointerFromJSONObject(const VJSONObject* inObject)
{
	// An object with another implementation fails the cast and gives null.
	auto* view = inObject ? dynamic_cast<VQzPointerJSON*>(inObject->GetImplementation()) : nullptr;
	return view ? view->GetPointer() : nullptr;
}
