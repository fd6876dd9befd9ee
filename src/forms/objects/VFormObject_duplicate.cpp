// Duplication of form objects: the description copied with parts of its own, a new object of
// the kind made on it, the source's state copied.

#include "forms/objects/VFormObject.h"

#include "language/datasources/VDataSource.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/FormRecords.h"
#include "forms/records/VTipRef.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/memory/MemHandles.h"
#include "widgets/hierlist/VTree.h"

#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocClassStyle.h"

#include <cstring>

using namespace ulmo;

MemHandle VFormObject::DuplicateDescription() const
{
	const ObjectDescriptionRecord* source = GetRecord();
	// Without a record or its parts there is nothing to copy, and Duplicate makes no object.
	return source && source->fParts ? DuplicateObjectDescriptionRecord(fDescription, false) : nullptr;
}

std::unique_ptr<VFormObject> VFormObject::Duplicate(const VDuplicateFromObjectParam& inParams) const
{
	MemHandle description = DuplicateDescription();
	RecordHeader* header = GetRecordHeader(description);
	if (!header)
		return nullptr;
	// Name and rectangle are changed in the copied description before MakeFormObject, so the new
	// object is built on its final values and the source's description stays as it was.
	if (header->fName)
		*header->fName = inParams.fNewName;
	if (inParams.fRect)
		GetObjectRecord(description)->fRect = *inParams.fRect;
	if (inParams.fDataSource)
		inParams.fDataSource->Retain();
	std::unique_ptr<VFormObject> copy = MakeFormObject(fContext, description, fPage, inParams.fDataSource);
	if (!copy) {
		// No object took over the copied description, so it is disposed of here.
		DisposeDescriptionRecord(description);
		return nullptr;
	}
	copy->CopyFrom(*this);
	// Must follow CopyFrom, which has just set the source's rectangle on the copy.
	if (inParams.fRect)
		copy->SetQDRect(*inParams.fRect);
	return copy;
}

// Copies the state the source has now, which may differ from its description; name, description
// and data source are left alone.
void VFormObject::CopyFrom(const VFormObject& inSource)
{
	fRect = inSource.fRect;
	fTitle = inSource.fTitle;
	fHidden = inSource.fHidden;
	fEnabled = inSource.fEnabled;
	fOverlay = inSource.fOverlay;
	fRecordState = inSource.fRecordState;
	fRowStateMask = inSource.fRowStateMask;
}
