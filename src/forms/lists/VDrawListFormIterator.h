#pragma once

// The walk over the rows a list draws: each row's record is loaded (read-only) and its
// onDisplayDetail runs before the row's objects draw; the table context goes back to its
// record at the end of each row. A local application takes no prefetch cursor.

#include "platform/base/VRefCountable.h"

#include <cstdint>

class VDBTableContext;
class VFormListContext;

class VDrawListFormIterator {
public:
	VDrawListFormIterator(VFormListContext* inList, bool inIsSubformList, int32_t inFirstRow, int32_t inRowCount, bool inRunDisplayEvents);
	virtual ~VDrawListFormIterator();
	VDrawListFormIterator(const VDrawListFormIterator&) = delete;
	VDrawListFormIterator& operator=(const VDrawListFormIterator&) = delete;

	virtual int32_t RunRowDisplayEvent();
	virtual void LoadRow(int32_t inRow);
	virtual void EndRowRecord(int32_t inRow);

	void BeginRow(int32_t inRow);
	void EndRow(int32_t inRow);
	// The first non-zero answer of a display event; 0 until then.
	int16_t GetStopResult() const { return fStopResult; }
	bool IsInRange(int32_t inRow) const { return inRow >= fFirstRow && inRow < fFirstRow + fRowCount; }

protected:
	VFormListContext* fList;
	VDBTableContext* fTableContext;
	int32_t fFirstRow;
	int32_t fRowCount;
	int16_t fStopResult = 0;
	uint8_t fIsSubformList;
	uint8_t fRunDisplayEvents;
};
