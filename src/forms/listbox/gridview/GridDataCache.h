#pragma once

// A window of cell values for consecutive rows, which the column sources that show one value
// per record (field, expression, variable) read their cells from. The record list box sizes
// it, slides it as the view scrolls and stores each value it computes.

#include <cstdint>
#include <deque>
#include <memory>

class VGridCellValue;

class IGridDataCache {
public:
	IGridDataCache();
	virtual ~IGridDataCache();
	IGridDataCache(const IGridDataCache&) = delete;
	IGridDataCache& operator=(const IGridDataCache&) = delete;

	// A copy of the value of that row (1-based) or slot (0-based), null outside the window or
	// for a row not cached yet; the caller deletes it.
	void GetCachedValueForRow(int32_t inRow, VGridCellValue*& outValue) const;
	void GetCachedValueAt(int32_t inIndex, VGridCellValue*& outValue) const;
	// A copy of the value replaces the slot's; outside the window nothing happens.
	void StoreValueForRow(int32_t inRow, const VGridCellValue& inValue);
	void StoreValueAt(int32_t inIndex, const VGridCellValue& inValue);

	// The window begins at row inRow + 1.
	void SetFirstRow(int32_t inRow) { fFirstRow = inRow; }
	int32_t GetFirstRow() const { return fFirstRow; }
	int32_t GetCachedCount() const { return int32_t(fValues.size()); }
	// That many slots, the values beyond them deleted, new ones empty; negative: nothing.
	void Resize(int32_t inCount);
	// Moves the contents by that many slots, keeping the first row (the caller sets the new
	// one): negative toward later rows (the first slots dropped, empty ones appended), positive
	// toward earlier ones; beyond the slot count every slot is emptied.
	void Shift(int32_t inCount);

private:
	int32_t fFirstRow = 0;
	std::deque<std::unique_ptr<VGridCellValue>> fValues;
};
