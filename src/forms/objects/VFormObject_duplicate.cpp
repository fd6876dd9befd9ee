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

namespace {

template <typename T>
std::unique_ptr<T> CopyPart(const std::unique_ptr<T>& inPart)
{
	return inPart ? std::make_unique<T>(*inPart) : nullptr;
}

template <typename T>
VRecordPart<T> CopyRecordPart(const VRecordPart<T>& inPart)
{
	return inPart ? VRecordPart<T>(new T(*inPart)) : VRecordPart<T>();
}

void CopyParts(const ObjectDescriptionParts& inSource, ObjectDescriptionParts& ioTarget)
{
	ioTarget.fVariableName = inSource.fVariableName;
	ioTarget.fText = inSource.fText;
	ioTarget.CopyTextsFrom(inSource);
	ioTarget.fFormat = CopyPart(inSource.fFormat);
	ioTarget.fDrawingSpec = CopyRecordPart(inSource.fDrawingSpec);
	ioTarget.fFontSpec = CopyRecordPart(inSource.fFontSpec);
	ioTarget.fDocumentStyle = CopyPart(inSource.fDocumentStyle);
	ioTarget.fPicture = CopyPart(inSource.fPicture);
	// Shared: the tip is read only; the copy's settings bag is its own.
	ioTarget.fTip = inSource.fTip;
	if (inSource.fBag)
		ioTarget.fBag.Adopt(inSource.fBag->Clone());
	ioTarget.fLists = inSource.fLists;
}

} // namespace

MemHandle VFormObject::DuplicateDescription() const
{
	const ObjectDescriptionRecord* source = GetRecord();
	if (!source || !source->fParts)
		return nullptr;
	MemHandle copy = NewObjectDescriptionRecord(source->fHeader.fKind);
	ObjectDescriptionRecord* target = GetObjectRecord(copy);
	if (!target) {
		DisposeDescriptionRecord(copy);
		return nullptr;
	}
	// The plain fields as they are; the header's links, name and the owned parts the copy's own.
	const RecordHeader header = target->fHeader;
	ObjectDescriptionParts* parts = target->fParts;
	std::memcpy(static_cast<void*>(target), source, sizeof(ObjectDescriptionRecord));
	target->fHeader = header;
	target->fHeader.fFlags = source->fHeader.fFlags;
	target->fHeader.fReserved[1] = source->fHeader.fReserved[1];
	if (source->fHeader.fName && target->fHeader.fName)
		*target->fHeader.fName = *source->fHeader.fName;
	target->fParts = parts;
	target->fEntryControl = source->fEntryControl ? DuplicateEntryControlHandle(source->fEntryControl) : nullptr;
	CopyParts(*source->fParts, *parts);
	return copy;
}

std::unique_ptr<VFormObject> VFormObject::Duplicate(const VDuplicateFromObjectParam& inParams) const
{
	MemHandle description = DuplicateDescription();
	RecordHeader* header = GetRecordHeader(description);
	if (!header)
		return nullptr;
	if (header->fName)
		*header->fName = inParams.fNewName;
	if (inParams.fRect)
		GetObjectRecord(description)->fRect = *inParams.fRect;
	if (inParams.fDataSource)
		inParams.fDataSource->Retain();
	std::unique_ptr<VFormObject> copy = MakeFormObject(fContext, description, fPage, inParams.fDataSource);
	if (!copy) {
		DisposeDescriptionRecord(description);
		return nullptr;
	}
	copy->CopyFrom(*this);
	if (inParams.fRect)
		copy->SetQDRect(*inParams.fRect);
	return copy;
}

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
