#pragma once

// The window of rows a record list box has computed the cells of. A row's cells exist only
// while its record is current, so the window's rows are loaded one by one, each column's value
// taken then and kept in the column's row value cache. The window slides as the view scrolls:
// rows kept are moved, only the rows that enter are loaded.

#include <cstdint>
#include <functional>
#include <vector>

class VGridData;
class VGridSelectionContext;
class IGridDataCache;

class VGridDataCache {
public:
	// Called with each row (0-based) while its record is current, before its cells are taken.
	using RowLoaded = std::function<void(int32_t inRow)>;

	VGridDataCache() = default;
	~VGridDataCache();
	VGridDataCache(const VGridDataCache&) = delete;
	VGridDataCache& operator=(const VGridDataCache&) = delete;

	void SetRowLoaded(RowLoaded inCallback) { fRowLoaded = std::move(inCallback); }
	// A source with a row value cache is retained and listed, its cache emptied; any other is
	// ignored.
	void AddColumnData(VGridData* inData);
	void RemoveColumnData(VGridData* inData);
	bool HasSources() const { return !fSources.empty(); }
	// The listed sources are those of the list, in order, less those without a row cache.
	bool ListsSources(const std::vector<VGridData*>& inData) const;
	// Every listed cache gets that many slots (the window's row count).
	void Resize(int32_t inCount);
	// The window's first row (0-based) for every listed cache.
	void SetFirstRow(int32_t inRow);
	// The contents slide by that many slots (IGridDataCache::Shift).
	void ShiftRows(int32_t inCount);
	void Reset();
	bool HasEmptyColumnCache() const;
	// The first and last rows of the window (-1 and -1 when empty); the answer is the count.
	int32_t GetRange(int32_t& outFirst, int32_t& outLast) const;
	// The window becomes [first, last] (the last cut at the source's last row); only the rows
	// not in the window before are loaded.
	void LoadRange(int32_t inFirst, int32_t inLast, const VGridSelectionContext& inSelection);
	// Slots first to last take the rows from inFirstRow on; the table context's record and
	// position are pushed before and popped after.
	void LoadRows(int32_t inFirstSlot, int32_t inLastSlot, int32_t inFirstRow, const VGridSelectionContext& inSelection);
	// The row's cached values taken again from its record, which is current (after a cell of
	// it was written); nothing for a row outside the window.
	void ReloadRow(int32_t inRow);
	// The rows loaded since the cache was made, for the object query and the tests.
	int64_t GetLoadedRowCount() const { return fLoadedRows; }

private:
	// The collection's elements of the rows, each This while the slot's values are taken.
	void LoadElements(int32_t inFirstSlot, int32_t inLastSlot, int32_t inFirstRow, const VGridSelectionContext& inSelection);
	// The current values of the sources stored at the slot.
	void StoreRow(int32_t inSlot);
	void ClearRow(int32_t inSlot);

	struct Source {
		VGridData* fData; // retained
		IGridDataCache* fCache;
	};
	std::vector<Source> fSources;
	int32_t fFirstRow = 0;
	int32_t fRowCount = 0;
	RowLoaded fRowLoaded;
	int32_t fBusy = 0;
	int64_t fLoadedRows = 0;
};
