/*
 * Makes form records as memory handles, finds and counts them, and frees them.
 * MakeDescriptionRecord takes a record from the current arena when it can, else from the heap, and
 * marks which in fReserved[0]. Disposal asks IsArenaRecord and takes the matching way, so a record
 * must be freed through these calls. A form is torn down chain by chain, its header last.
 */
#include "forms/records/FormRecords.h"

#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"

#include <cstring>
#include <new>

// On success *outParts may still be null, as it is for a record made outside an arena; the caller
// must then supply the parts.
MemHandle MakeDescriptionRecord(uint8_t inKind, int32_t inSize, ObjectDescriptionParts** outParts)
{
	if (outParts)
		*outParts = nullptr;
	if (inSize < int32_t(sizeof(RecordHeader)))
		return nullptr;
	// In a compilation the record's handle, its name and its parts take one request of the
	// form's arena.
	const bool inArena = VFormRecordArena::GetCurrent() != nullptr;
	// Object records, nearly every record made, share one size: their room is reckoned once.
	static const int32_t sObjectRoomSize = MemHandleRoomSize(int32_t(sizeof(ObjectDescriptionRecord)));
	// Zero outside an arena, which leaves name null below and so leads to the plain heap handle.
	const int32_t roomSize = !inArena ? 0 : inSize == int32_t(sizeof(ObjectDescriptionRecord)) ? sObjectRoomSize : MemHandleRoomSize(inSize);
	void* room = nullptr;
	ulmo::VString* name = roomSize > 0 ? NewArenaRecordStrings(size_t(roomSize), &room, outParts != nullptr, outParts) : nullptr;
	MemHandle h = name ? NewMemHandleInRoom(room, inSize) : NewMemHandleFilled(inSize, 0);
	// The strings were made but the handle was not, so they are given back; *outParts is then
	// cleared below so that the caller sees no destroyed parts.
	if (name && !h)
		DisposeArenaRecordStrings(name, outParts ? *outParts : nullptr);
	if (!h) {
		if (outParts)
			*outParts = nullptr;
		return nullptr;
	}
	// Noted before name may be replaced by a heap string, after which the two cases look alike.
	const bool fromArena = name != nullptr;
	if (!name)
		name = new (std::nothrow) ulmo::VString;
	if (!name) {
		DisposeMemHandle(h);
		return nullptr;
	}
	RecordHeader* header = GetRecordHeader(h);
	header->fKind = inKind;
	header->fFlags &= uint8_t(~0x07);
	header->fReserved[0] = fromArena ? kRecordFromArena : 0;
	header->fName = name;
	return h;
}

MemHandle NewDescriptionRecord(uint8_t inKind, int32_t inSize)
{
	return MakeDescriptionRecord(inKind, inSize, nullptr);
}

MemHandle NewRuntimeFormRecord(int16_t inPageCount)
{
	if (inPageCount < 0)
		return nullptr;
	// One entry more than the count, for page 0: a count of 3 needs four entries. The sum is done
	// in int, so 32767 does not overflow.
	int32_t size = int32_t(kFormHeaderPagesOffset + size_t(inPageCount + 1) * sizeof(PageEntry));
	MemHandle h = NewDescriptionRecord(kRecordKindFormHeader, size);
	if (!h)
		return nullptr;
	ulmo::VString* anchor = new (std::nothrow) ulmo::VString;
	if (!anchor) {
		DisposeDescriptionRecord(h);
		return nullptr;
	}
	FormHeaderRecord* form = GetFormHeader(h);
	form->fOptions = kFormHeaderDefaultOptions;
	form->fPageCount = inPageCount;
	form->fMaxWidth = 32767;
	form->fMaxHeight = 32767;
	form->fFormWidth = -1;
	form->fFormHeight = -1;
	form->fSizeAnchor = anchor;
	return h;
}

PageEntry* GetFormPage(MemHandle inFormHeader, int32_t inPage)
{
	FormHeaderRecord* form = GetFormHeader(inFormHeader);
	if (!form || inPage < 0 || inPage > form->fPageCount)
		return nullptr;
	return reinterpret_cast<PageEntry*>(*inFormHeader + kFormHeaderPagesOffset) + inPage;
}

int32_t CountRecordChain(MemHandle inFirst)
{
	int32_t count = 0;
	for (MemHandle h = inFirst; h; h = GetRecordHeader(h)->fNext)
		++count;
	return count;
}

void DisposeDescriptionRecord(MemHandle inRecord)
{
	if (!inRecord)
		return;
	if (IsArenaRecord(inRecord)) {
		DisposeArenaRecord(inRecord);
		return;
	}
	DisposeObjectRecordParts(inRecord);
	RecordHeader* header = GetRecordHeader(inRecord);
	delete header->fName;
	header->fName = nullptr;
	// Only a form header has fSizeAnchor; in another record that place holds other data.
	if (header->fKind == kRecordKindFormHeader) {
		FormHeaderRecord* form = GetFormHeader(inRecord);
		delete form->fSizeAnchor;
		form->fSizeAnchor = nullptr;
	}
	DisposeMemHandle(inRecord);
}

void DisposeFormHeaderRecord(MemHandle inFormHeader)
{
	FormHeaderRecord* form = GetFormHeader(inFormHeader);
	if (!form)
		return;
	for (int32_t page = 0; page <= form->fPageCount; ++page) {
		PageEntry* entry = GetFormPage(inFormHeader, page);
		MemHandle first = entry->fFirst;
		// The entry is emptied before its chain goes, so the header never points to freed records.
		entry->fFirst = entry->fLast = nullptr;
		DisposeRecordChain(first);
	}
	// Last, since the page count and entries lie in this block.
	DisposeDescriptionRecord(inFormHeader);
}
