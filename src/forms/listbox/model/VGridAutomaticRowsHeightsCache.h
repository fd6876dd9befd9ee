#pragma once

// Rows sized to their tallest cell, between the automatic minimum and maximum, for the
// columns of an array list box that ask for it. Only rows around the visible part are
// measured: a sliding window of cached rows keeps, for each, the height of each column's
// cell; it grows towards newly visible rows and forgets rows more than a view height away.
// Measured heights go into the row heights as pixel heights. Rows are 1-based here; offsets
// are pixels in the rows' content.

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace ulmo {
class VString;
}
class VGridRowsHeights;
class VGridView;

class VGridAutomaticRowsHeightsCache {
public:
	explicit VGridAutomaticRowsHeightsCache(VGridRowsHeights& inOwner)
		: fOwner(inOwner)
	{}

	// Some column of an array list box asks for automatic row height.
	bool IsOn() const;
	// Each slot the height of its column's cell in the row (0 for a column that does not
	// take part); the tallest, or the default height when none measured anything, held within
	// the limits.
	int32_t ComputeRowHeight(std::vector<int32_t>& ioEntry, int32_t inRow, int32_t inMinimum, int32_t inMaximum) const;
	// The window grown up to the row at inTop and down past inBottom, each new row measured;
	// whether a row's height changed.
	bool MeasureRange(double inTop, double inBottom, int32_t inMinimum, int32_t inMaximum);
	// Rows whose offset lies below inLow (from the front) or above inHigh (from the back)
	// are forgotten.
	void Trim(double inLow, double inHigh);
	// Every cached row measured again when columns are dirty; whether a height changed.
	bool RemeasureDirty(int32_t inMinimum, int32_t inMaximum);
	// The columns whose content changed (all after MarkAllDirty) become dirty; their flags
	// are cleared.
	void CollectDirtyColumns();
	// The window brought over [inTop, inBottom) with a view height of margin each side; the
	// view relayouts when a height changed. Whether anything changed.
	bool UpdateForView(double inTop, double inBottom);
	// A row outside the window: the range that shows it (from its top with inToTop, else from
	// whichever side it lies) is measured.
	void EnsureRowMeasured(int32_t inRow, bool inToTop);
	// The setting or the columns changed: on, the visible rows are measured; off, everything
	// cached is forgotten and the heights go back to the array's or the default.
	void Refresh();
	void InsertColumns(int32_t inColumn, int32_t inCount);
	void RemoveColumns(int32_t inColumn, int32_t inCount);
	void MarkAllDirty() { fAllDirty = true; }

	int32_t GetFirst() const { return fFirst; }
	int32_t GetCachedCount() const { return int32_t(fRows.size()); }
	// One line a cached row: "row:\t[h1, h2, ]".
	void DumpText(ulmo::VString& outText) const;

private:
	VGridView* GetView() const;
	// The row's (1-based) top offset.
	double RowOffset(int32_t inRow) const;
	int32_t SlotCount() const;
	void GetLimits(int32_t& outMinimum, int32_t& outMaximum) const;
	bool MeasureRow(int32_t inRow, int32_t inMinimum, int32_t inMaximum);

	VGridRowsHeights& fOwner;
	std::deque<std::vector<int32_t>> fRows;
	std::set<int32_t> fDirty;
	int32_t fFirst = 1;
	bool fAllDirty = true;
	bool fWindowSetUp = false;
};
