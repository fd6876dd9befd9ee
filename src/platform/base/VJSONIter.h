#pragma once

// An iterator over the property values of an object or the elements of an array, as a native
// object implementation so that the language can hold it in an object value. It reads the
// container live: changes made while iterating are seen by the next step.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <algorithm>

namespace ulmo {

class VJSONIter : public IJSONObject {
public:
	// Steps from inBegin (0-based, 0 at least) up to, not including, inEnd; with inToEnd the
	// walk goes to the end of the container whatever inEnd says.
	VJSONIter(VJSONObject* inObject, sLONG inBegin, sLONG inEnd, bool inToEnd);
	VJSONIter(VJSONArray* inArray, sLONG inBegin, sLONG inEnd, bool inToEnd);

	// The next value; false when the walk is over.
	bool NextValue(VJSONValue& outValue);
	// The next value without a copy and without stepping past it: the element itself (valid
	// until the container changes), or, for an object with a native implementation, a copy
	// in ioHolder; null when the walk is over.
	const VJSONValue* PeekValue(VJSONValue& ioHolder) const
	{
		if (fArray) {
			const sLONG8 count = sLONG8(fArray->GetCount());
			const sLONG8 end = fToEnd ? count : std::min<sLONG8>(count, fEnd);
			return fNext < end ? &fArray->GetValues()[size_t(fNext)] : nullptr;
		}
		return PeekProperty(ioHolder);
	}
	// PeekValue over an array, without a holder: the element; null past the end, and for an
	// object's properties (PeekValue gives those).
	const VJSONValue* PeekElement() const
	{
		if (!fArray)
			return nullptr;
		const VJSONArray::Values& values = fArray->GetValues();
		const size_t count = values.size();
		const size_t end = fToEnd ? count : std::min<size_t>(count, size_t(std::max<sLONG>(fEnd, 0)));
		return size_t(fNext) < end ? values.data() + fNext : nullptr;
	}
	// Steps past the value PeekValue gave.
	void Advance()
	{
		++fNext;
		++fSteps;
	}
	// Whether the container is shared (other tasks may change it, in its group's Use).
	bool IsOverShared() const { return (fArray && fArray->IsShared()) || (fObject && fObject->IsShared()); }
	// True until the first value was given.
	bool IsAtStart() const { return fSteps == 0; }
	// Position of the last value given (0-based), -1 before the first.
	sLONG GetIndex() const { return fSteps == 0 ? -1 : fNext - 1; }

	bool IJSON_IsEmpty(const VJSONObject&) const override { return false; }

protected:
	~VJSONIter() override;

private:
	// PeekValue over an object's properties.
	const VJSONValue* PeekProperty(VJSONValue& ioHolder) const;

	VJSONObject* fObject = nullptr; // retained
	VJSONArray* fArray = nullptr; // retained
	sLONG fNext;
	sLONG fEnd;
	bool fToEnd;
	sLONG fSteps = 0;
};

} // namespace ulmo
