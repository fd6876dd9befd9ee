#include "platform/base/VJSONArray.h"

#include <new>

namespace ulmo {

std::atomic<sLONG> VJSONArray::sInstanceCount{ 0 };

namespace {
const VString kCollectionClassName("Collection");
}

VJSONArray::VJSONArray()
{
	sInstanceCount.fetch_add(1, std::memory_order_relaxed);
}

VJSONArray::~VJSONArray()
{
	fValues.clear();
	sInstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

VString VJSONArray::getClassName() const
{
	return fClassName.IsEmpty() ? kCollectionClassName : fClassName;
}

bool VJSONArray::TypeOf(const VString& inClassName) const
{
	return inClassName == kCollectionClassName || inClassName == getClassName();
}

bool VJSONArray::SetNth(VSize inIndex, const VJSONValue& inValue)
{
	if (inIndex >= fValues.size() && !Resize(inIndex + 1, JSON_null))
		return false;
	// Keep the old value alive until the new one is in place: it may own inValue.
	VJSONValue old(std::move(fValues[inIndex]));
	fValues[inIndex] = inValue;
	return true;
}

bool VJSONArray::Push(const VJSONValue& inValue)
{
	return Push(VJSONValue(inValue));
}

bool VJSONArray::Push(VJSONValue&& inValue)
{
	if (fValues.size() >= kMaxCount)
		return false;
	try {
		fValues.push_back(std::move(inValue));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

bool VJSONArray::Insert(VSize inIndex, const VJSONValue& inValue)
{
	if (fValues.size() >= kMaxCount)
		return false;
	try {
		VJSONValue copy(inValue);	// inValue may be one of our elements
		if (inIndex >= fValues.size())
			fValues.push_back(std::move(copy));
		else
			fValues.insert(fValues.begin() + std::ptrdiff_t(inIndex), std::move(copy));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

void VJSONArray::Remove(VSize inIndex, VSize inCount)
{
	if (inIndex >= fValues.size() || inCount == 0)
		return;
	inCount = std::min(inCount, fValues.size() - inIndex);
	// Released after the array is consistent again.
	Values removed(std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inIndex)), std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inIndex + inCount)));
	fValues.erase(fValues.begin() + std::ptrdiff_t(inIndex), fValues.begin() + std::ptrdiff_t(inIndex + inCount));
}

bool VJSONArray::Resize(VSize inCount, JSONType inFillType)
{
	if (inCount > kMaxCount)
		return false;
	if (inCount <= fValues.size()) {
		Values removed(std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inCount)), std::make_move_iterator(fValues.end()));
		fValues.resize(inCount);
		return true;
	}
	JSONType fill = (inFillType == JSON_true || inFillType == JSON_false || inFillType == JSON_undefined) ? inFillType : JSON_null;
	try {
		fValues.resize(inCount, VJSONValue(fill));
	} catch (const std::bad_alloc&) {
		return false;
	}
	return true;
}

}	// namespace ulmo
