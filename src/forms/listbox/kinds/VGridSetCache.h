#pragma once

// The highlighted flags of the rows of a record list box's window, read from its set context
// as the window moves so that drawing asks no set.

#include <cstdint>
#include <deque>

class VGridSelectionContext;
class VGridSetContext;

class VGridSetCache {
public:
	// 0 outside the window.
	uint8_t Get(int32_t inRow) const;
	// The flags of the rows of [first, last] that lie in the window.
	void SetRange(int32_t inFirst, int32_t inLast, uint8_t inFlag);
	void ClearAll();
	bool HasSelectedRow() const;
	// No window.
	void Empty();
	int32_t GetFirstRow() const { return fFirstRow; }
	int32_t GetCount() const { return int32_t(fFlags.size()); }

	// The window becomes [first, last] (first >= 0, last >= first): a window that does not
	// meet the old one is read whole; otherwise the flags slide and only entering rows are read.
	void LoadRange(int32_t inFirst, int32_t inLast, VGridSetContext& inSet, const VGridSelectionContext& inSelection);
	// Slides the flags: a negative count drops flags at the front and appends 0s, a positive
	// one drops them at the end and inserts 0s in front; every flag 0 past the count.
	void Shift(int32_t inCount);
	// Flags inFirstSlot.. of rows from inFirstRow on read from the set.
	void Load(int32_t inFirstSlot, int32_t inCount, int32_t inFirstRow, VGridSetContext& inSet, const VGridSelectionContext& inSelection);
	void ReloadAll(VGridSetContext& inSet, const VGridSelectionContext& inSelection);

private:
	int32_t fFirstRow = -1;
	std::deque<uint8_t> fFlags;
};
