/*
 * Deep-copies graphs of values while parts that are shared stay shared. CloneObject and CloneArray
 * wrap their argument and go through CloneValue, which starts the recursion of DoClone into
 * DoCloneObject or DoCloneArray. The recursion is guided by one table from original to copy.
 * fDepth limits the nesting and also tells the outermost call, which empties the table, from calls
 * made while it runs.
 */
#include "platform/base/VJSONCloner.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStackCheck.h"

namespace ulmo {

// The outermost call owns the table of copies; calls made by implementations while it runs
// (IJSON_Clone, CloneProperties) share it.
VError VJSONCloner::CloneValue(const VJSONValue& inValue, VJSONValue& outValue)
{
	bool outermost = fDepth == 0;
	VError err = DoClone(inValue, outValue);
	if (outermost)
		fCopies.clear();
	// Only the outermost call raises, so an error that passes through nested calls is raised once.
	// Codes other than these two are returned without being raised here.
	if (err != VE_OK) {
		outValue.SetUndefined();
		if (outermost && (err == VE_JSON_TOO_DEEP || err == VE_MEMORY_FULL))
			vThrowError(err);
	}
	return err;
}

VError VJSONCloner::CloneObject(const VJSONObject* inObject, VJSONValue& outValue)
{
	if (!inObject) {
		outValue.SetNull();
		return VE_OK;
	}
	return CloneValue(VJSONValue(const_cast<VJSONObject*>(inObject)), outValue);
}

VError VJSONCloner::CloneArray(const VJSONArray* inArray, VJSONValue& outValue)
{
	if (!inArray) {
		outValue.SetNull();
		return VE_OK;
	}
	return CloneValue(VJSONValue(const_cast<VJSONArray*>(inArray)), outValue);
}

VError VJSONCloner::DoClone(const VJSONValue& inValue, VJSONValue& outValue)
{
	if (inValue.IsObject() || inValue.IsArray()) {
		const void* key = inValue.IsObject() ? static_cast<const void*>(inValue.GetObject()) : static_cast<const void*>(inValue.GetArray());
		// The lookup comes before the depth test, so a loop ends here: for an object with a
		// property that refers to itself, the second visit finds the copy registered by the first
		// and goes no deeper.
		auto it = fCopies.find(key);
		if (it != fCopies.end()) {
			outValue = it->second;
			return VE_OK;
		}
		if (fDepth >= kJSONMaxDepth || !HasStackForRecursion())
			return VE_JSON_TOO_DEEP;
		++fDepth;
		VError err = inValue.IsObject() ? DoCloneObject(inValue.GetObject(), outValue) : DoCloneArray(inValue.GetArray(), outValue);
		--fDepth;
		return err;
	}
	outValue = inValue;
	outValue.SetStamp(0);
	return VE_OK;
}

VError VJSONCloner::DoCloneObject(const VJSONObject* inObject, VJSONValue& outValue)
{
	IJSONObject* impl = inObject->GetImplementation();
	if (impl && (fOptions & JSON_CLONER_CALL_IMPLEMENTATIONS)) {
		VError err = VE_OK;
		VJSONValue clone;
		JSONImplStatus status = impl->IJSON_Clone(*inObject, *this, clone, err);
		// A status that is neither error nor OK falls through to the ordinary copy below.
		if (status == JSON_IMPL_ERROR)
			return err != VE_OK ? err : VE_JSON_NOT_SERIALIZABLE;
		if (status == JSON_IMPL_OK) {
			fCopies[inObject] = clone;
			outValue = std::move(clone);
			return VE_OK;
		}
	}
	VRefPtr<VJSONObject> copy(VJSONObject::New(inObject->GetCount(), impl), false);
	copy->SetClassName(inObject->GetOwnClassName());
	// Registered before the properties, so that a property leading back here finds the copy.
	fCopies[inObject] = VJSONValue(copy.Get());
	VError err = inObject->CloneProperties(*this, *copy);
	if (err != VE_OK)
		return err;
	outValue.SetObject(copy.Get());
	return VE_OK;
}

VError VJSONCloner::DoCloneArray(const VJSONArray* inArray, VJSONValue& outValue)
{
	VRefPtr<VJSONArray> copy(new VJSONArray, false);
	copy->SetClassName(inArray->GetOwnClassName());
	// In the table before any element is cloned, for an array that contains itself.
	fCopies[inArray] = VJSONValue(copy.Get());
	copy->Reserve(inArray->GetCount());
	for (VSize i = 0; i < inArray->GetCount(); ++i) {
		VJSONValue element;
		VError err = DoClone(inArray->GetNth(i), element);
		if (err != VE_OK)
			return err;
		if (!copy->Push(std::move(element)))
			return VE_MEMORY_FULL;
	}
	outValue.SetArray(copy.Get());
	return VE_OK;
}

} // namespace ulmo
