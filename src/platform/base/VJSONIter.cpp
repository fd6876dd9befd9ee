#include "platform/base/VJSONIter.h"

#include "platform/base/VJSONArray.h"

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

bool VJSONIter::NextValue(VJSONValue& outValue)
{
	std::vector<VString> names; // only for objects with a native implementation
	sLONG8 count = 0;
	if (fArray)
		count = sLONG8(fArray->GetCount());
	else if (fObject && fObject->GetImplementation()) {
		fObject->GetPropertyNames(names);
		count = sLONG8(names.size());
	} else if (fObject)
		count = fObject->GetCount();
	sLONG8 end = fToEnd ? count : std::min<sLONG8>(count, fEnd);
	if (fNext >= end)
		return false;
	if (fArray)
		outValue = fArray->GetNth(VSize(fNext));
	else if (!names.empty())
		outValue = fObject->GetProperty(names[size_t(fNext)]);
	else
		outValue = fObject->GetValueAt(fNext);
	++fNext;
	++fSteps;
	return true;
}

} // namespace ulmo
