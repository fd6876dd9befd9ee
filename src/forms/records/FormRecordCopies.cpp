// Copies of description records and of whole form headers, with parts of their own.

#include "forms/records/ObjectDescriptionRecord.h"

#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/records/VFormRecordArena.h"
#include "forms/records/VTipRef.h"
#include "platform/base/VValueBag.h"
#include "platform/scribe/VDocClassStyle.h"
#include "resources/VQzPictureProxy.h"
#include "widgets/hierlist/VTree.h"

#include <cstring>

using namespace ulmo;

namespace {

template <typename T>
std::unique_ptr<T> CopyOwnedPart(const std::unique_ptr<T>& inPart)
{
	// Copies through T's copy constructor, so the two records never own the same object; a null
	// source gives null, which clears the target's part when assigned.
	return inPart ? std::make_unique<T>(*inPart) : nullptr;
}

// The part is made for inRecord, the record that will own it, and not for the source's. *inPart
// reads the value alone, so settings shared in the source become separate ones here.
template <typename T>
VRecordSettings<T> CopyRecordPartOf(MemHandle inRecord, const VRecordSettings<T>& inPart)
{
	return inPart ? VRecordSettings<T>(MakeRecordPart<T>(inRecord, *inPart)) : VRecordSettings<T>();
}

// A list of its own for each list of the source; one list named twice stays one.
std::vector<VRefPtr<VTree>> CopyLists(const std::vector<VRefPtr<VTree>>& inLists)
{
	std::vector<VRefPtr<VTree>> copies;
	copies.reserve(inLists.size());
	for (size_t i = 0; i < inLists.size(); ++i) {
		VTree* source = inLists[i].Get();
		VRefPtr<VTree> copy;
		// Looks back for the same list: sources A, B, A give A', B' and A' again, not a third
		// clone. A null entry stays null, so the copies keep the source's positions.
		for (size_t j = 0; j < i && !copy; ++j)
			if (inLists[j].Get() == source)
				copy = copies[j];
		if (!copy && source)
			copy = VRefPtr<VTree>(static_cast<VTree*>(source->CloneEntryControlList()), false);
		copies.push_back(copy);
	}
	return copies;
}

} // namespace

void CopyObjectDescriptionParts(MemHandle inTarget, const ObjectDescriptionParts& inSource, ObjectDescriptionParts& ioTarget, bool inOwnLists)
{
	ioTarget.fVariableName = inSource.fVariableName;
	ioTarget.fText = inSource.fText;
	ioTarget.CopyTextsFrom(inSource);
	ioTarget.fFormat = CopyOwnedPart(inSource.fFormat);
	ioTarget.fDrawingSpec = CopyRecordPartOf(inTarget, inSource.fDrawingSpec);
	ioTarget.fFontSpec = CopyRecordPartOf(inTarget, inSource.fFontSpec);
	// A null style or picture passed to its setter creates no extras block, so a record without
	// such parts stays without the block; where the target has one, the null clears the old value.
	ioTarget.SetDocumentStyle(inSource.GetDocumentStyle() ? std::make_unique<VDocClassStyle>(*inSource.GetDocumentStyle()) : nullptr);
	ioTarget.SetPicture(inSource.GetPicture() ? std::make_unique<VQzPictureProxy>(*inSource.GetPicture()) : nullptr);
	// Shared: the tip is read only; the copy's settings bag is its own.
	ioTarget.SetTip(inSource.GetTip());
	if (inSource.fBag)
		ioTarget.fBag.Adopt(inSource.fBag->Clone());
	// GetListsToChange creates the extras block, so it is called only when there is something to
	// copy or old target lists to replace.
	if (!inSource.GetLists().empty() || !ioTarget.GetLists().empty())
		ioTarget.GetListsToChange() = inOwnLists ? CopyLists(inSource.GetLists()) : inSource.GetLists();
}

// Makes a fresh record first, copies the whole struct over it, then puts back or replaces each
// pointer that the struct copy took from the source.
MemHandle DuplicateObjectDescriptionRecord(MemHandle inSource, bool inOwnLists)
{
	const ObjectDescriptionRecord* source = GetObjectRecord(inSource);
	if (!source || !source->fParts)
		return nullptr;
	const VString* name = source->fHeader.fName;
	const VIndex nameLength = name ? name->GetLength() : 0;
	UniChar* nameRoom = nullptr;
	MemHandle copy = NewObjectDescriptionRecordWithNameRoom(source->fHeader.fKind, nameLength, nameRoom);
	ObjectDescriptionRecord* target = GetObjectRecord(copy);
	// A null copy ends here too: GetObjectRecord answers null for it, and DisposeDescriptionRecord
	// ignores a null handle.
	if (!target) {
		DisposeDescriptionRecord(copy);
		return nullptr;
	}
	// The plain fields as they are; the header's links, name and the owned parts the copy's own.
	const RecordHeader header = target->fHeader;
	// Saved before the memcpy overwrites it with the source's pointer; otherwise the new block
	// would be lost and both records would own the source's parts.
	ObjectDescriptionParts* parts = target->fParts;
	std::memcpy(static_cast<void*>(target), source, sizeof(ObjectDescriptionRecord));
	// Brings back the copy's name, null links and fReserved[0]. That byte tells how this copy was
	// allocated, which may differ from the source, so only fFlags and fReserved[1] are taken over.
	target->fHeader = header;
	target->fHeader.fFlags = source->fHeader.fFlags;
	target->fHeader.fReserved[1] = source->fHeader.fReserved[1];
	target->fParts = parts;
	// After the memcpy this field holds the source's handle; left so, both records would dispose
	// of the same one.
	target->fEntryControl = source->fEntryControl ? DuplicateEntryControlHandle(source->fEntryControl) : nullptr;
	if (nameRoom) {
		std::memcpy(nameRoom, name->View().data(), size_t(nameLength) * sizeof(UniChar));
		SetRecordNameInRoom(copy, nameRoom, nameLength);
	} else if (name && target->fHeader.fName) {
		*target->fHeader.fName = *name;
	}
	CopyObjectDescriptionParts(copy, *source->fParts, *parts, inOwnLists);
	return copy;
}

// Copies the header struct, then rebuilds each page's chain record by record. A failure at any
// record disposes of all that was built and answers null.
MemHandle DuplicateFormHeaderRecord(MemHandle inSource)
{
	const FormHeaderRecord* source = GetFormHeader(inSource);
	// GetFormHeader only casts, so the kind byte is what keeps an object record from being read as
	// a form header.
	if (!source || source->fHeader.fKind != kRecordKindFormHeader)
		return nullptr;
	// Opened before the first allocation, because MakeDescriptionRecord looks for the current
	// arena each time it is called.
	VFormRecordArenaScope arenaScope;
	MemHandle copy = NewRuntimeFormRecord(source->fPageCount);
	FormHeaderRecord* target = GetFormHeader(copy);
	if (!target)
		return nullptr;
	const RecordHeader header = target->fHeader;
	VString* anchor = target->fSizeAnchor;
	// Covers the struct only. The page entries behind it stay zero until the loop below fills
	// them, so they never point to the source's records.
	std::memcpy(static_cast<void*>(target), source, sizeof(FormHeaderRecord));
	target->fHeader = header;
	target->fHeader.fFlags = source->fHeader.fFlags;
	target->fHeader.fReserved[1] = source->fHeader.fReserved[1];
	target->fSizeAnchor = anchor;
	if (source->fHeader.fName)
		*target->fHeader.fName = *source->fHeader.fName;
	if (source->fSizeAnchor)
		*target->fSizeAnchor = *source->fSizeAnchor;
	for (int32_t page = 0; page <= source->fPageCount; ++page) {
		const PageEntry* from = GetFormPage(inSource, page);
		MemHandle first = nullptr, last = nullptr;
		// A page's own slice, from its first to its last record.
		for (MemHandle record = from->fFirst; record; record = GetRecordHeader(record)->fNext) {
			MemHandle duplicate = DuplicateObjectDescriptionRecord(record, true);
			if (!duplicate) {
				// This page's records are not yet in the header, so they are disposed of here; the
				// pages already finished go with DisposeFormHeaderRecord.
				DisposeRecordChain(first);
				GetFormPage(copy, page)->fFirst = GetFormPage(copy, page)->fLast = nullptr;
				DisposeFormHeaderRecord(copy);
				return nullptr;
			}
			if (last)
				GetRecordHeader(last)->fNext = duplicate;
			else
				first = duplicate;
			last = duplicate;
			// The last duplicate keeps its null link even if the source chain runs on: A, B, C
			// with fLast at B gives A', B' and an end.
			if (record == from->fLast)
				break;
		}
		PageEntry* to = GetFormPage(copy, page);
		to->fFirst = first;
		to->fLast = last;
	}
	return copy;
}
