#include "platform/base/VJSONIter.h"

#include "platform/base/VJSONArray.h"

#include <algorithm>
#include <vector>

namespace ulmo {

VJSONIter::VJSONIter(VJSONObject* inObject, sLONG inBegin, sLONG inEnd, bool inToEnd)
	: fObject(RetainRefCountable(inObject))
	, fNext(inBegin < 0 ? 0 : inBegin)
	, fEnd(inEnd)
	, fToEnd(inToEnd)
{
}

VJSONIter::VJSONIter(VJSONArray* inArray, sLONG inBegin, sLONG inEnd, bool inToEnd)
	: fArray(RetainRefCountable(inArray))
	, fNext(inBegin < 0 ? 0 : inBegin)
	, fEnd(inEnd)
	, fToEnd(inToEnd)
{
}

VJSONIter::~VJSONIter()
{
	ReleaseRefCountable(&fObject);
	ReleaseRefCountable(&fArray);
}

const VJSONValue* VJSONIter::PeekProperty(VJSONValue& ioHolder) const
{
	if (!fObject)
		return nullptr;
	if (!fObject->GetImplementation()) {
		const sLONG8 count = fObject->GetCount();
		const sLONG8 end = fToEnd ? count : std::min<sLONG8>(count, fEnd);
		return fNext < end ? &fObject->GetValueAt(fNext) : nullptr;
	}
	// The implementation's names come first and may change from step to step.
	std::vector<VString> names;
	fObject->GetPropertyNames(names);
	const sLONG8 count = sLONG8(names.size());
	const sLONG8 end = fToEnd ? count : std::min<sLONG8>(count, fEnd);
	if (fNext >= end)
		return nullptr;
	ioHolder = fObject->GetProperty(names[size_t(fNext)]);
	return &ioHolder;
}

bool VJSONIter::NextValue(VJSONValue& outValue)
{
	const VJSONValue* value = PeekValue(outValue);
	if (!value)
		return false;
	if (value != &outValue)
		outValue = *value;
	Advance();
	return true;
}

} // namespace ulmo
