/*
 * Links page chains of object descriptions in place and measures the furthest edge over them.
 * GetPageObjects rewrites the link at the end of page 0's chain, so a list obtained for one page
 * changes as soon as another page is asked for.
 */
#include "forms/context/FormPageObjects.h"

#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <algorithm>

MemHandle GetPageObjects(MemHandle inFormRecord, int32_t inPage)
{
	FormHeaderRecord* form = GetFormHeader(inFormRecord);
	if (!form || form->fHeader.fKind != kRecordKindFormHeader || inPage < 0 || inPage > form->fPageCount)
		return nullptr;
	PageEntry* common = GetFormPage(inFormRecord, 0);
	PageEntry* page = GetFormPage(inFormRecord, inPage);
	if (!common->fFirst)
		return inPage == 0 ? nullptr : page->fFirst;
	RecordHeader* last = GetRecordHeader(common->fLast);
	// Page 0 asked for alone must be cut here, else its walk would run on into the page linked by
	// an earlier call.
	last->fNext = inPage == 0 ? nullptr : page->fFirst;
	return common->fFirst;
}

namespace {

int32_t GetFormComputedEdge(MemHandle inFormOrObjects, bool inWidth)
{
	int32_t edge = 1;
	auto walk = [&](MemHandle inFirst) {
		for (MemHandle description = inFirst; description; description = GetRecordHeader(description)->fNext)
			if (const ObjectDescriptionRecord* record = GetObjectRecord(description))
				edge = std::max<int32_t>(edge, inWidth ? record->fRect.fRight : record->fRect.fBottom);
	};
	const FormHeaderRecord* form = GetFormHeader(inFormOrObjects);
	if (form && form->fHeader.fKind == kRecordKindFormHeader) {
		// Page 0's chain may still be linked to another page; objects met twice don't alter a
		// maximum.
		for (int32_t page = 0; page <= form->fPageCount; ++page)
			if (const PageEntry* entry = GetFormPage(inFormOrObjects, page))
				walk(entry->fFirst);
	} else
		walk(inFormOrObjects);
	return edge;
}

} // namespace

int32_t GetFormComputedWidth(MemHandle inFormOrObjects) { return GetFormComputedEdge(inFormOrObjects, true); }
int32_t GetFormComputedHeight(MemHandle inFormOrObjects) { return GetFormComputedEdge(inFormOrObjects, false); }
