/*
 * Walks a description chain once and keeps the largest right or bottom coordinate it meets; the
 * two public functions differ only in the axis they ask for.
 */
#include "forms/dialogs/FormObjectLists.h"

#include "forms/context/VFormContext.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include <algorithm>

namespace {

int16_t GetObjectsEdge(const VFormContext& inContext, MemHandle inFirst, bool inRight)
{
	// Starting at 1 gives an empty chain, or one with nothing to measure, the answer 1.
	int16_t edge = 1;
	for (MemHandle description = inFirst; description; description = GetRecordHeader(description)->fNext) {
		const RecordHeader* header = GetRecordHeader(description);
		if (header->fKind == kRecordKindFormHeader)
			continue;
		const ObjectDescriptionRecord* record = GetObjectRecord(description);
		if (!record)
			continue;
		const MacRect& r = record->fRect;
		// A line needs no running object, and both its ends are compared because it may run
		// backwards: left 200 and right 50 give 200.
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
