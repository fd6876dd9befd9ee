#include "forms/dialogs/DialogFormSize.h"

#include "forms/context/FormPageObjects.h"
#include "forms/context/VFormContext.h"
#include "forms/records/FormRecords.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <algorithm>

namespace {

int16_t GetObjectsEdge(const VFormContext& inContext, MemHandle inFirst, bool inRight)
{
	int16_t edge = 1;
	for (MemHandle description = inFirst; description; description = GetRecordHeader(description)->fNext) {
		const RecordHeader* header = GetRecordHeader(description);
		if (header->fKind == kRecordKindFormHeader)
			continue;
		const ObjectDescriptionRecord* record = GetObjectRecord(description);
		if (!record)
			continue;
		const MacRect& r = record->fRect;
		if (header->fKind == kRecordKindLine)
			edge = std::max({ edge, inRight ? r.fLeft : r.fTop, inRight ? r.fRight : r.fBottom });
		else if (inContext.GetObjectOf(description))
			edge = std::max(edge, inRight ? r.fRight : r.fBottom);
	}
	return edge;
}

} // namespace

int16_t GetObjectsRightEdge(const VFormContext& inContext, MemHandle inFirst) { return GetObjectsEdge(inContext, inFirst, true); }

int16_t GetObjectsBottomEdge(const VFormContext& inContext, MemHandle inFirst) { return GetObjectsEdge(inContext, inFirst, false); }

bool GetDialogFormSize(const VFormContext& inContext, int16_t& outWidth, int16_t& outHeight)
{
	MemHandle formRecord = inContext.GetFormRecord();
	const FormHeaderRecord* form = GetFormHeader(formRecord);
	if (!form)
		return false;
	outWidth = form->fFormWidth;
	outHeight = form->fFormHeight;
	if (outWidth > 0 && outHeight > 0)
		return true;
	int16_t right = 1, bottom = 1;
	// Linking a page after page 0 changes page 0's tail: the current page's chain is put back.
	const int16_t pages = form->fPageCount;
	for (int32_t page = pages; page >= std::min<int32_t>(pages, 1); --page) {
		MemHandle objects = GetPageObjects(formRecord, page);
		right = std::max(right, GetObjectsRightEdge(inContext, objects));
		bottom = std::max(bottom, GetObjectsBottomEdge(inContext, objects));
	}
	(void)GetPageObjects(formRecord, std::clamp<int32_t>(inContext.GetCurrentPage(), 0, pages));
	if (outWidth <= 0)
		outWidth = right;
	if (outHeight <= 0)
		outHeight = bottom;
	return true;
}
