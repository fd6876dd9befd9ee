/*
 * Shares one reference-counted object between the source, its clones and its readers. The source
 * keeps one reference from construction to destruction, and a write swaps it for a reference to
 * the written object. A clone starts on the same object, but a later write to either source leaves
 * the other on the old one.
 */
#include "language/datasources/VDataSource_object.h"

#include "platform/base/VJSONObject.h"

using namespace ulmo;

VDataSource_object::VDataSource_object(VJSONObject* inObject, uint32_t inFlags)
	: VDataSource(inFlags)
	, fObject(RetainRefCountable(inObject))
{}

VDataSource_object::VDataSource_object(const VDataSource_object& inModel)
	: VDataSource(inModel.GetOptionFlags())
	, fObject(RetainRefCountable(inModel.fObject))
{}

VDataSource_object::~VDataSource_object()
{
	ReleaseRefCountable(&fObject);
}

int32_t VDataSource_object::GetValue(LanguageValue& outCell)
{
	outCell.fKind = lkObject;
	outCell.fMode = 0;
	// The caller clears what it reads: it gets a reference of its own.
	SetCellReference(outCell, RetainRefCountable(fObject));
	return kDsOK;
}

int32_t VDataSource_object::SetValue(LanguageValue& ioCell, int32_t inMode)
{
	if (ioCell.fKind != lkObject) {
		// A refused value is still freed when handed over; the held object stays.
		if (inMode & kHandOver)
			ClearLanguageValue(ioCell);
		return kDsWrongKind;
	}
	auto* written = static_cast<VJSONObject*>(GetCellReference(ioCell));
	VJSONObject* old = fObject;
	// Retaining before releasing keeps the object alive when the written one is already held.
	fObject = RetainRefCountable(written);
	ReleaseRefCountable(&old);
	if (inMode & kHandOver)
		ClearLanguageValue(ioCell); // the cell's reference goes; ours stays
	return kDsOK;
}

uBYTE VDataSource_object::GetKind(int16_t* outLength)
{
	if (outLength)
		*outLength = 0;
	return lkObject;
}
